/*
 * Supports opening the web front end from the desktop program. It reads the menu list from JSON,
 * tells which menus exist only on the web, and turns login and payment data into JSON. For a
 * login, DadosExternalLoginSessao collects the session's values and LinhaExternalLogin packs them
 * into the browser's command line, to be used with the program named by NavegadorWeb.
 */
#include "modules/general/uMenusWeb.h"

#include "core/QORUtilsRest.h"
#include "core/uAplicacao.h"

#include <algorithm>
#include <array>

namespace {

// An absent or null member gives an empty string. Other non-string values are written as their
// JSON text, so the number 15020 becomes "15020" and true becomes "true".
QString TextoMembro(const nlohmann::json& objeto, const char* nome) {
    const auto membro = objeto.find(nome);
    if (membro == objeto.end() || membro->is_null()) {
        return QString();
    }
    return membro->is_string() ? QString::fromStdString(membro->get<std::string>())
                               : QString::fromStdString(membro->dump());
}

// In ascending order. The suite's menu tree gives more web-only entries inside these ranges; only
// those known here are listed.
constexpr std::array<int, 18> kMenusSomenteWeb = {15020, 15030, 15040, 18350,  18500,  20300,
                                                  20996, 30805, 30920, 52300,  60918,  70241,
                                                  71611, 82201, 99215, 111010, 113010, 113020};

}  // namespace

// Invalid JSON or a document without "Menus" throws, whereas a null "Menus" gives an empty list.
TListaMenus TListaMenus::FromJson(const QString& texto) {
    const nlohmann::json documento = nlohmann::json::parse(texto.toStdString());
    const nlohmann::json& menus = documento.at("Menus");
    TListaMenus lista;
    if (menus.is_null()) {
        return lista;
    }
    // The conversion to a vector throws if "Menus" is not an array; entries inside it that are not
    // objects are skipped.
    for (const nlohmann::json& item : menus.get<std::vector<nlohmann::json>>()) {
        if (!item.is_object()) {
            continue;
        }
        lista.Menus.push_back({TextoMembro(item, "menu"), TextoMembro(item, "menuPai"),
                               TextoMembro(item, "desMenu"), TextoMembro(item, "rota"),
                               TextoMembro(item, "aplicacao")});
    }
    return lista;
}

nlohmann::ordered_json TUsuarioExternalLogin::ToJson(bool) const {
    return {{"login", login.toStdString()}, {"senha", senha.toStdString()}};
}

nlohmann::ordered_json TDadosExternalLogin::ToJson(bool SomenteLinhaDataSet) const {
    nlohmann::ordered_json json;
    json["empresa"] = empresa;
    json["revenda"] = revenda;
    json["user"] = user.ToJson(SomenteLinhaDataSet);
    json["pathFrontend"] = pathFrontend.toStdString();
    json["data"] = data;
    return json;
}

// The ordered JSON type keeps the members in the order written here.
nlohmann::ordered_json TPagamentoQRVornCapa::ToJson(bool) const {
    return {{"Empresa", Empresa},
            {"Revenda", Revenda},
            {"Contato", Contato},
            {"Cliente", Cliente},
            {"TipoAtendimento", QString(TipoAtendimento).toStdString()},
            {"TipoServicoOS", TipoServicoOS.toStdString()},
            {"SolicitacoesOs", SolicitacoesOs.toStdString()}};
}

// Starts from the base class's members and appends its own, so the shared fields come first in the
// output.
nlohmann::ordered_json TInicializaPagamentoQRVorn::ToJson(bool SomenteLinhaDataSet) const {
    nlohmann::ordered_json json = TPagamentoQRVornCapa::ToJson(SomenteLinhaDataSet);
    json["Tipo"] = Tipo.toStdString();
    json["Subtipo"] = Subtipo.toStdString();
    json["Valor"] = Valor;
    json["Departamento"] = Departamento;
    json["Usuario"] = Usuario;
    json["ValorTotal"] = ValorTotal;
    return json;
}

QString NavegadorWeb() {
    return Aplicacao->NavegadorPadrao.isEmpty() ? QStringLiteral("chrome.exe") : Aplicacao->NavegadorPadrao;
}

// Aplicacao must be set, as its current values are copied. The data member is not filled here and
// keeps its initial value unless the caller sets it.
TDadosExternalLogin DadosExternalLoginSessao(const QString& pathFrontend) {
    TDadosExternalLogin dados;
    dados.empresa = Aplicacao->Empresa;
    dados.revenda = Aplicacao->Revenda;
    dados.user.login = Aplicacao->LoginUsuario;
    dados.user.senha = Aplicacao->sPbSenhaUsuario;
    dados.pathFrontend = pathFrontend;
    return dados;
}

// The whole login object is written as compact JSON, encoded in Base64 and appended as the token.
QString LinhaExternalLogin(const QString& endereco, const TDadosExternalLogin& dados) {
    return QStringLiteral("--app=") + endereco + QStringLiteral("/#/externallogin?token=") +
           CodificaBase64(QString::fromStdString(dados.ToJson().dump()));
}

// The binary search relies on the ascending order of the table: 20300 is found and 20301 is not,
// but an entry added out of order could be missed. Raise the array size with each entry; a size
// too large would leave zeros at the end and break the order.
bool MenuSomenteWeb(int menu) {
    return std::binary_search(kMenusSomenteWeb.begin(), kMenusSomenteWeb.end(), menu);
}
