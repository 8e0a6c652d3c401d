/*
 * Pins down the JSON that TResposta and its derived results produce. A derived ToJson takes the
 * base's object and appends its own fields, and the tests compare the whole dumped text, so the
 * order of the keys counts as well as their values.
 */
#include <gtest/gtest.h>

#include "modules/general/session/uResposta.h"
#include "platform/data/ClientDataSet.h"

namespace {

// A result in the manner of the form-logic modules: its own fields after the base's.
class TResultadoExemplo : public TResposta {
public:
    nlohmann::ordered_json ToJson(bool SomenteLinhaDataSet = false) const override {
        nlohmann::ordered_json objeto = TResposta::ToJson(SomenteLinhaDataSet);
        JsonTexto(objeto, "edtNomeText", edtNomeText);
        objeto["cdsConCliente"] = JsonDataSet(cdsConCliente);
        return objeto;
    }
    QString edtNomeText;
    // Not owned: the dataset must outlive the calls to ToJson.
    TClientDataSet* cdsConCliente = nullptr;
};

TEST(Resposta, AnUntouchedResultReportsSuccess) {
    const TResposta resposta;

    EXPECT_EQ(resposta.ToJson().dump(), R"({"Status":"00000","Acao":0,"MensagemErro":""})");
}

TEST(Resposta, ADatasetFieldIsWrittenWholeAndAFieldHoldingTheMarkIsLeftOut) {
    TClientDataSet clientes;
    clientes.FieldDefs.Add(QStringLiteral("CLIENTE"), ftInteger);
    clientes.FieldDefs.Add(QStringLiteral("NOME"), ftString, 40);
    clientes.CreateDataSet();
    for (int cliente : {1, 2, 3}) {
        clientes.Append();
        clientes.FieldByName(QStringLiteral("CLIENTE")).SetAsInteger(cliente);
        clientes.FieldByName(QStringLiteral("NOME")).SetAsString(QStringLiteral("C%1").arg(cliente));
        clientes.Post();
    }
    // Leaves the cursor on row 1, so a current-row result would differ visibly from the three rows
    // expected.
    clientes.First();
    TResultadoExemplo resultado;
    resultado.Status = QStringLiteral("00001");
    resultado.Acao = arRetry;
    // This value in a text field removes the whole key, not just its content.
    resultado.MensagemErro = kNaoGerarJson;
    resultado.edtNomeText = QStringLiteral("ACME");
    resultado.cdsConCliente = &clientes;

    // Both settings give the same text, because the derived ToJson passes the flag to the base but
    // not to JsonDataSet.
    for (bool somenteLinha : {false, true}) {
        EXPECT_EQ(
            resultado.ToJson(somenteLinha).dump(),
            R"({"Status":"00001","Acao":2,"edtNomeText":"ACME","cdsConCliente":[{"CLIENTE":1,"NOME":"C1"},)"
            R"({"CLIENTE":2,"NOME":"C2"},{"CLIENTE":3,"NOME":"C3"}]})");
    }
}

TEST(Resposta, ADatasetWithoutFieldsIsOneEmptyObjectAndADatasetAloneMayGiveItsCurrentRow) {
    TClientDataSet vazio;
    EXPECT_EQ(JsonDataSet(&vazio).dump(), "[{}]");

    TClientDataSet um;
    um.FieldDefs.Add(QStringLiteral("CODIGO"), ftInteger);
    um.CreateDataSet();
    for (int codigo : {7, 8}) {
        um.Append();
        um.FieldByName(QStringLiteral("CODIGO")).SetAsInteger(codigo);
        um.Post();
    }
    um.First();
    // The cursor moves from 7 to 8, and the current-row flag then yields that row, still inside an
    // array.
    um.Next();
    EXPECT_EQ(JsonDataSet(&um, true).dump(), R"([{"CODIGO":8}])");
}

}  // namespace
