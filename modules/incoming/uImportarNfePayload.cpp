/*
 * Turns the holders exchanged during an invoice import into JSON, and builds the payload that one
 * import carries from call to call. Each ToJson writes its keys in a fixed order, and the mapping
 * list asks its records to serialise themselves in turn. A small date helper at the end counts
 * whole days.
 */
#include "modules/incoming/uImportarNfePayload.h"

#include <cmath>

#include "fiscal/nfe/uNotaFiscalEletronicaObj.h"

namespace {

std::string Texto(const QString& texto) {
    return texto.toStdString();
}

}  // namespace

nlohmann::ordered_json TRegMntItemXML::ToJson(bool) const {
    nlohmann::ordered_json json;
    json["ItemEstoqueXml"] = Texto(ItemEstoqueXml);
    json["DesItemEstoqueXml"] = Texto(DesItemEstoqueXml);
    json["ItemEstoque"] = Texto(ItemEstoque);
    json["DesItemEstoque"] = Texto(DesItemEstoque);
    json["CestXml"] = CestXml;
    json["CestCad"] = CestCad;
    json["NcmXml"] = NcmXml;
    json["NcmCad"] = NcmCad;
    json["ExtipiXml"] = ExtipiXml;
    json["ExtipiCad"] = ExtipiCad;
    return json;
}

nlohmann::ordered_json TMntItemXML::ToJson(bool SomenteLinhaDataSet) const {
    nlohmann::ordered_json lista = nlohmann::ordered_json::array();
    for (const auto& registro : ListaMntItemXML) {
        lista.push_back(registro->ToJson(SomenteLinhaDataSet));
    }
    nlohmann::ordered_json json;
    json["ListaMntItemXML"] = lista;
    return json;
}

void TMntItemXML::AddRegMntItemXML(std::unique_ptr<TRegMntItemXML> Novo) {
    ListaMntItemXML.push_back(std::move(Novo));
}

// The holder is dereferenced without a check. The constructor creates it, so a caller may replace
// the object but must not leave the pointer null.
nlohmann::ordered_json TMntItemEstoque::ToJson(bool) const {
    const TNovoItemEstoque& item = *MntItemEstoque;
    nlohmann::ordered_json novo;
    novo["ItemEstoqueXml"] = Texto(item.ItemEstoqueXml);
    novo["DesItemEstoque"] = Texto(item.DesItemEstoque);
    novo["PosicaoFiscal"] = Texto(item.PosicaoFiscal);
    novo["CodigoExtarifario"] = Texto(item.CodigoExtarifario);
    novo["AliquotaIPI"] = item.AliquotaIPI;
    novo["CodEAN_GTIN"] = Texto(item.CodEAN_GTIN);
    novo["CodEAN_Trib_GTIN"] = Texto(item.CodEAN_Trib_GTIN);
    novo["UnidadeMedida"] = Texto(item.UnidadeMedida);
    novo["BasePIS"] = item.BasePIS;
    novo["BaseCOFINS"] = item.BaseCOFINS;
    nlohmann::ordered_json json;
    json["MntItemEstoque"] = novo;
    return json;
}

// RefNotaImportada follows the same rule: filled or with its defaults, it must exist when this
// runs.
nlohmann::ordered_json TNotaImportada::ToJson(bool) const {
    const TRefNotaImportada& ref = *RefNotaImportada;
    nlohmann::ordered_json nota;
    nota["Empresa"] = ref.Empresa;
    nota["Revenda"] = ref.Revenda;
    nota["Numero"] = ref.Numero;
    nota["Serie"] = Texto(ref.Serie);
    nota["Transacao"] = Texto(ref.Transacao);
    nota["Contador"] = ref.Contador;
    nlohmann::ordered_json json;
    json["RefNotaImportada"] = nota;
    return json;
}

TImportarNfePayload::TImportarNfePayload()
    : NotaFiscalEletronica(std::make_unique<TNotaFiscalEletronica>()),
      RespostaPreNotaXML(QChar(0)),
      RespostaNotaComNovoContador(QChar(0)),
      RespostaAtualizaNFcomXML(QChar(0)) {}

// Defined here because the header only forward-declares TNotaFiscalEletronica, and the unique_ptr
// needs the complete type to delete it.
TImportarNfePayload::~TImportarNfePayload() = default;

void TImportarNfePayload::AddRegMntItemXML(std::unique_ptr<TRegMntItemXML> Novo) {
    ListaMntItemXML.push_back(std::move(Novo));
}

int DiasEntreDatas(TDateTime DataLimite, TDateTime DataBase) {
    const double base = std::trunc(DataBase);
    if (base > DataLimite) {
        return -1;
    }
    return static_cast<int>(std::trunc(DataLimite - base));
}
