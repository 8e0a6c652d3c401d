/*
 * Turns two-taxation requests into JSON and the web API's reply into objects. ordered_json keeps
 * the members of a request in the order they are listed. On the way back AssignFromJSON parses the
 * text and Lista builds each row through the FromJson of its type. A missing or null member
 * becomes a default, while one of the wrong type makes the JSON library throw. Member names are
 * matched case by case, so a name changed here without the API is read as missing.
 */
#include "modules/general/taxes/uBitributacaoClasses.h"

#include "core/net/QORUtilsRest.h"
#include "platform/text/Exceptions.h"

namespace {

// toStdString gives UTF-8, the encoding the JSON library requires of its strings.
std::string Texto(const QString& valor) {
    return valor.toStdString();
}

std::string DataHora(TDateTime valor) {
    return DataHoraIso(valor).toStdString();
}

// A member of the reply, or the field's default when the reply leaves it out or sends null.
template <typename T>
T Membro(const nlohmann::json& json, const char* nome, T padrao = T()) {
    const auto membro = json.find(nome);
    // get throws when the kinds do not fit, as for the text "5" where an int is expected.
    return membro == json.end() || membro->is_null() ? padrao : membro->get<T>();
}

QString TextoDe(const nlohmann::json& json, const char* nome) {
    return QString::fromStdString(Membro<std::string>(json, nome));
}

TDateTime DataHoraDe(const nlohmann::json& json, const char* nome) {
    const QString texto = TextoDe(json, nome);
    // Absent, null and empty dates all become 0, the value the date fields start with.
    if (texto.isEmpty()) {
        return 0;
    }
    const QDateTime valor = QDateTime::fromString(texto, Qt::ISODateWithMs);
    if (!valor.isValid()) {
        throw Exception(QStringLiteral("Data inválida em ") + QLatin1String(nome) + QStringLiteral(": ") + texto);
    }
    // A time with a zone is moved to the station's clock: 12:00 UTC becomes 09:00 at UTC-3. A text
    // without a zone is already taken as local time and does not shift.
    return QDateTimeToDateTime(valor.toLocalTime());
}

template <typename T>
std::vector<T> Lista(const nlohmann::json& json, const char* nome) {
    std::vector<T> itens;
    const auto membro = json.find(nome);
    // Missing and null lists both give an empty vector.
    if (membro == json.end() || membro->is_null()) {
        return itens;
    }
    // Asking for array_t makes an object or a plain value throw; iterating the member directly
    // would walk an object's values as if they were rows.
    for (const nlohmann::json& item : membro->get<nlohmann::json::array_t>()) {
        itens.push_back(T::FromJson(item));
    }
    return itens;
}

}  // namespace

// Each inner pair starts with a string, which is what makes the library build an object here and
// not an array. The flag is not used.
nlohmann::ordered_json TNFRequest_bitributacao::ToJson(bool) const {
    return {{"Empresa", Empresa},
            {"Revenda", Revenda},
            {"NumeroNotaFiscal", NumeroNotaFiscal},
            {"SerieNotaFiscal", Texto(SerieNotaFiscal)},
            {"TipoTransacao", Texto(TipoTransacao)},
            {"Contador", Contador},
            {"TipoAtendimento", Texto(TipoAtendimento)},
            {"StatusBitributacao", Texto(StatusBitributacao)},
            {"DataEmissaoInicio", DataHora(DataEmissaoInicio)},
            {"DataEmissaoFim", DataHora(DataEmissaoFim)}};
}

// Lista calls this by name on its row type, so a new row type needs a static FromJson of the same
// form.
TPecPecaDuasTributacoes TPecPecaDuasTributacoes::FromJson(const nlohmann::json& json) {
    TPecPecaDuasTributacoes p;
    p.Empresa = Membro<int>(json, "Empresa");
    p.Revenda = Membro<int>(json, "Revenda");
    p.ItemEstoque = Membro<int>(json, "ItemEstoque");
    p.ItemEstoquePublico = TextoDe(json, "ItemEstoquePublico");
    p.DataHoraEntradaSaida = DataHoraDe(json, "DataHoraEntradaSaida");
    p.OperacaoEntradaSaida = TextoDe(json, "OperacaoEntradaSaida");
    p.TipoOperacao = TextoDe(json, "TipoOperacao");
    p.DataHoraDocumento = DataHoraDe(json, "DataHoraDocumento");
    p.NumeroNotaFiscal = Membro<int>(json, "NumeroNotaFiscal");
    p.SerieNotaFiscal = TextoDe(json, "SerieNotaFiscal");
    p.TipoTransacao = TextoDe(json, "TipoTransacao");
    p.Contador = Membro<int>(json, "Contador");
    p.OrdemItemNf = Membro<int>(json, "OrdemItemNf");
    p.CodigoFci = TextoDe(json, "CodigoFci");
    p.NfeChaveAcesso = TextoDe(json, "NfeChaveAcesso");
    p.AliquotaIcms = Membro<double>(json, "AliquotaIcms");
    p.AliquotaIcmsRetido = Membro<double>(json, "AliquotaIcmsRetido");
    p.CodigoTributacaoItem = Membro<int>(json, "CodigoTributacaoItem");
    p.CodigoFiscalOperacao = Membro<int>(json, "CodigoFiscalOperacao");
    p.QuantidadeNota = Membro<double>(json, "QuantidadeNota");
    p.QuantidadeSaldo = Membro<double>(json, "QuantidadeSaldo");
    p.Status = TextoDe(json, "Status");
    return p;
}

TNotasPendentes TNotasPendentes::FromJson(const nlohmann::json& json) {
    TNotasPendentes n;
    n.Empresa = Membro<int>(json, "Empresa");
    n.Revenda = Membro<int>(json, "Revenda");
    n.NumeroNotaFiscal = Membro<int>(json, "NumeroNotaFiscal");
    n.SerieNotaFiscal = TextoDe(json, "SerieNotaFiscal");
    n.TipoTransacao = TextoDe(json, "TipoTransacao");
    n.Contador = Membro<int>(json, "Contador");
    // The pending invoices name this date DataEntradaSaida, while the balance rows use
    // DataHoraEntradaSaida.
    n.DataEntradaSaida = DataHoraDe(json, "DataEntradaSaida");
    n.TipoAtendimento = TextoDe(json, "TipoAtendimento");
    n.TipoNota = TextoDe(json, "TipoNota");
    n.SubTipoTransacao = TextoDe(json, "SubTipoTransacao");
    n.StatusBitributacao = TextoDe(json, "StatusBitributacao");
    return n;
}

void TRetornoBitributacao::AssignFromJSON(const QString& JSON) {
    // Invalid JSON throws here, before any field has changed.
    const nlohmann::json json = nlohmann::json::parse(JSON.toStdString());
    // On an array or a number find() would find nothing, and the reply would pass for an object
    // with every member left out.
    if (!json.is_object()) {
        throw Exception(QStringLiteral("Retorno da bitributação não é um objeto JSON."));
    }
    // The present value is the default, so a reply without a code leaves a new object at 1 and
    // does not turn into success. The members below are reset to empty or false when missing. A
    // member that throws leaves the ones before it already assigned.
    Codigo = Membro<int>(json, "Codigo", Codigo);
    Mensagem = TextoDe(json, "Mensagem");
    ItensNota = Lista<TPecPecaDuasTributacoes>(json, "ItensNota");
    ItensNotaEntradaReferenciada = Lista<TPecPecaDuasTributacoes>(json, "ItensNotaEntradaReferenciada");
    PermiteCancelarExcluirNota = Membro<bool>(json, "PermiteCancelarExcluirNota");
    ItensComMovimentacao = Lista<TPecPecaDuasTributacoes>(json, "ItensComMovimentacao");
    NotasPendentes = Lista<TNotasPendentes>(json, "NotasPendentes");
}

// Unset filters are sent too, as -1 or empty text; no member is left out.
nlohmann::ordered_json TFiltrosConsultaMovimentoBiTributacao::ToJson(bool) const {
    return {{"Empresa", Empresa},
            {"Revenda", Revenda},
            {"NumeroNotaFiscal", NumeroNotaFiscal},
            {"SerieNotaFiscal", Texto(SerieNotaFiscal)},
            {"TipoTransacao", Texto(TipoTransacao)},
            {"Contador", Contador},
            {"ItemEstoque", ItemEstoque},
            {"ItemEstoquePublico", Texto(ItemEstoquePublico)},
            {"ItemDescricao", Texto(ItemDescricao)},
            {"DataInicial", DataHora(DataInicial)},
            {"DataFinal", DataHora(DataFinal)}};
}
