/*
 * Turns results and datasets into ordered JSON, whose members come out in the order they are
 * written. TResposta::ToJson writes its texts through JsonTexto, and JsonDataSet builds its array
 * one row at a time with Linha.
 */
#include "modules/general/session/uResposta.h"

#include "platform/data/DataSet.h"
#include "platform/datetime/DateTime.h"

namespace {

// Null is tested before the type, so an empty field gives JSON null and not 0 or an empty text.
// Dates go out as DateTimeToStr writes them.
nlohmann::ordered_json Linha(const TDataSet& dataSet) {
    nlohmann::ordered_json linha = nlohmann::ordered_json::object();
    for (int i = 0; i < dataSet.FieldCount(); ++i) {
        const TField& campo = dataSet.Fields(i);
        const std::string nome = campo.FieldName().toStdString();
        const TFieldType tipo = campo.DataType();
        if (campo.IsNull()) {
            linha[nome] = nullptr;
        } else if (tipo == ftBoolean) {
            linha[nome] = campo.AsBoolean();
        } else if (IsIntegerType(tipo)) {
            linha[nome] = campo.AsLargeInt();
        } else if (IsFloatType(tipo)) {
            linha[nome] = campo.AsFloat();
        } else if (IsDateTimeType(tipo)) {
            linha[nome] = DateTimeToStr(campo.AsDateTime()).toStdString();
        } else {
            linha[nome] = campo.AsString().toStdString();
        }
    }
    return linha;
}

}  // namespace

void JsonTexto(nlohmann::ordered_json& objeto, const char* nome, const QString& valor) {
    if (valor != kNaoGerarJson) {
        objeto[nome] = valor.toStdString();
    }
}

// A null pointer gives JSON null, not an empty array.
nlohmann::ordered_json JsonDataSet(TDataSet* dataSet, bool SomenteLinha) {
    nlohmann::ordered_json linhas = nlohmann::ordered_json::array();
    if (dataSet == nullptr) {
        return nullptr;
    }
    if (dataSet->FieldCount() == 0) {
        linhas.push_back(nlohmann::ordered_json::object());
        return linhas;
    }
    if (SomenteLinha) {
        linhas.push_back(Linha(*dataSet));
        return linhas;
    }
    // Moves the dataset: reading starts at the first row, whatever the current one was, and leaves
    // it at the end.
    for (dataSet->First(); !dataSet->Eof(); dataSet->Next()) {
        linhas.push_back(Linha(*dataSet));
    }
    return linhas;
}

nlohmann::ordered_json TResposta::ToJson(bool) const {
    nlohmann::ordered_json objeto = nlohmann::ordered_json::object();
    JsonTexto(objeto, "Status", Status);
    objeto["Acao"] = static_cast<int>(Acao);
    JsonTexto(objeto, "MensagemErro", MensagemErro);
    return objeto;
}
