/*
 * Builds the JSON of the personal data log from the inside out: the container's ToJson calls that
 * of its entries, which call those of the header and the item, down to the sent records. The JSON
 * member names are spelled out here, apart from the C++ field names, so renaming a field does not
 * alter the output. One class, the sent record, can also be read back from JSON.
 */
#include "modules/general/registers/uGerLogLgpdClasses.h"

namespace {

// The JSON library expects UTF-8 in its strings, which toStdString delivers, accents included.
std::string Texto(const QString& valor) {
    return valor.toStdString();
}

}  // namespace

nlohmann::ordered_json TGerLogLgpdDadosEnviadosModel::ToJson() const {
    // ordered_json keeps the members in the order written here; plain json would sort them by
    // name.
    return {{"Nome", Texto(Nome)},         {"Endereco", Texto(Endereco)}, {"Cidade", Texto(Cidade)},
            {"Bairro", Texto(Bairro)},     {"UF", Texto(UF)},             {"Cep", Texto(Cep)},
            {"Telefone", Texto(Telefone)}};
}

bool TGerLogLgpdDadosEnviadosModel::FromJson(const QString& texto, TGerLogLgpdDadosEnviadosModel& dado) {
    // With exceptions turned off, broken text gives a discarded value, which is not an object and
    // so ends in false.
    const nlohmann::json json = nlohmann::json::parse(texto.toStdString(), nullptr, false);
    if (!json.is_object()) {
        return false;
    }
    const std::pair<const char*, QString*> membros[] = {
        {"Nome", &dado.Nome}, {"Endereco", &dado.Endereco}, {"Cidade", &dado.Cidade}, {"Bairro", &dado.Bairro},
        {"UF", &dado.UF},     {"Cep", &dado.Cep},           {"Telefone", &dado.Telefone}};
    // Members that are missing or not strings leave the field as it was: {"Nome":"Ana","Cep":123}
    // sets Nome and keeps the old Cep. Pass a fresh object when old values must not show through.
    for (const auto& [nome, campo] : membros) {
        if (const auto membro = json.find(nome); membro != json.end() && membro->is_string()) {
            *campo = QString::fromStdString(membro->get<std::string>());
        }
    }
    return true;
}

nlohmann::ordered_json TGerLogLgpdCapaModel::ToJson() const {
    return {{"Sequencia", Sequencia}, {"Empresa", Empresa},           {"Revenda", Revenda},
            {"Usuario", Usuario},     {"DataEnvio", Texto(DataEnvio)}, {"Cliente", Cliente},
            {"Processo", Texto(Processo)}};
}

void TGerLogInformacaoModel::AdicionaDadosEnviados(const TGerLogLgpdDadosEnviadosModel& Dado) {
    DadosEnviados.push_back(Dado);
}

void TGerLogInformacaoModel::AdicionaDadosEnviados(const QList<TGerLogLgpdDadosEnviadosModel>& Lista) {
    for (const TGerLogLgpdDadosEnviadosModel& dado : Lista) {
        AdicionaDadosEnviados(dado);
    }
}

nlohmann::ordered_json TGerLogInformacaoModel::ToJson() const {
    // Starting from array() makes a list without records come out as [] and not as null.
    nlohmann::ordered_json dados = nlohmann::ordered_json::array();
    for (const TGerLogLgpdDadosEnviadosModel& dado : DadosEnviados) {
        dados.push_back(dado.ToJson());
    }
    return {{"DadosEnviados", dados},
            {"Instituicao", Texto(Instituicao)},
            {"Cnpj", Texto(Cnpj)},
            {"TipoDeInformacao", Texto(TipoDeInformacao)}};
}

nlohmann::ordered_json TGerLogLgpd::ToJson() const {
    return {{"Capa", Capa.ToJson()}, {"Item", Item.ToJson()}};
}

void TGerLogLgpdContainer::AdicionaLog(const TGerLogLgpd& Info) {
    Filtro.push_back(Info);
}

void TGerLogLgpdContainer::AdicionaLog(const TGerLogLgpdCapaModel& Capa, const TGerLogInformacaoModel& Info) {
    Filtro.push_back({Capa, Info});
}

void TGerLogLgpdContainer::AdicionaLog(const QList<TGerLogLgpd>& Lista) {
    for (const TGerLogLgpd& log : Lista) {
        AdicionaLog(log);
    }
}

nlohmann::ordered_json TGerLogLgpdContainer::ToJson() const {
    // An explicit array here too, so a container without logs gives {"Filtro":[]}.
    nlohmann::ordered_json filtro = nlohmann::ordered_json::array();
    for (const TGerLogLgpd& log : Filtro) {
        filtro.push_back(log.ToJson());
    }
    return {{"Filtro", filtro}};
}
