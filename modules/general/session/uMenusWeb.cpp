/*
 * Prepares the web application's pages for a user who is already logged in here. The session's
 * data are packed as JSON into a Base64 token, the token goes into an address, and the address is
 * written to a short-lived forwarding page whose path becomes the browser's argument:
 * DadosExternalLoginSessao, EnderecoExternalLogin and LinhaExternalLogin are used in that order.
 * Beside this path stand the reading of the released menus from JSON, the payment request's JSON
 * and a lookup in a fixed list of menus.
 */
#include "modules/general/session/uMenusWeb.h"

#include <QCoreApplication>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <array>

#include "core/net/QORUtilsRest.h"
#include "core/context/uAplicacao.h"
#include "platform/text/Exceptions.h"

namespace {

// Takes a member of whatever JSON type: 15020 and "15020" both give the text 15020. A missing or
// null member gives an empty text instead of raising.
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

// Long enough for a browser to start and read its page; the folder goes with the program anyway.
constexpr int kVidaPaginaMs = 120000;

// The user's own folder (mode 0700) for the pages of one run: the session's runtime folder, which
// only the user can enter, or else the temporary one.
QString BasePaginas() {
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return runtime.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::TempLocation) : runtime;
}

// Made at the first call and kept as a static, so the pages of one run share one folder, which
// QTemporaryDir removes with its contents when the program ends.
QTemporaryDir& PastaPaginas() {
    static QTemporaryDir pasta(BasePaginas() + QStringLiteral("/quelta-paginas-XXXXXX"));
    return pasta;
}

// The address stands inside a quoted attribute, so its quotes and ampersands are escaped; the
// browser undoes this before it follows the refresh.
QByteArray Encaminhamento(const QString& endereco) {
    const QString destino = endereco.toHtmlEscaped();
    return QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">"
                          "<meta name=\"referrer\" content=\"no-referrer\">"
                          "<meta http-equiv=\"refresh\" content=\"0;url=%1\"></head><body></body></html>\n")
        .arg(destino)
        .toUtf8();
}

}  // namespace

// Raises when the text is not JSON, when Menus is missing, or when it is neither null nor an
// array. A null Menus gives an empty list, and items that are not objects are passed over.
TListaMenus TListaMenus::FromJson(const QString& texto) {
    const nlohmann::json documento = nlohmann::json::parse(texto.toStdString());
    const nlohmann::json& menus = documento.at("Menus");
    TListaMenus lista;
    if (menus.is_null()) {
        return lista;
    }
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

nlohmann::ordered_json TPagamentoQRVornCapa::ToJson(bool) const {
    return {{"Empresa", Empresa},
            {"Revenda", Revenda},
            {"Contato", Contato},
            {"Cliente", Cliente},
            {"TipoAtendimento", QString(TipoAtendimento).toStdString()},
            {"TipoServicoOS", TipoServicoOS.toStdString()},
            {"SolicitacoesOs", SolicitacoesOs.toStdString()}};
}

// The base class writes the head first, so head and payment members end up side by side in one
// flat object.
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

TDadosExternalLogin DadosExternalLoginSessao(const QString& pathFrontend) {
    TDadosExternalLogin dados;
    dados.empresa = Aplicacao->Empresa;
    dados.revenda = Aplicacao->Revenda;
    dados.user.login = Aplicacao->LoginUsuario;
    dados.user.senha = Aplicacao->sPbSenhaUsuario;
    dados.pathFrontend = pathFrontend;
    return dados;
}

// The token stands after the #, in the address's fragment, which a browser keeps to itself when it
// requests the page.
QString EnderecoExternalLogin(const QString& endereco, const TDadosExternalLogin& dados) {
    return endereco + QStringLiteral("/#/externallogin?token=") +
           CodificaBase64(QString::fromStdString(dados.ToJson().dump()));
}

QString PaginaExternalLogin(const QString& endereco) {
    const QString esquema = QUrl(endereco).scheme().toLower();
    if (esquema != QLatin1String("http") && esquema != QLatin1String("https")) {
        throw Exception(QStringLiteral("O endereço do Vorn DMS não é um endereço web."));
    }
    QTemporaryDir& pasta = PastaPaginas();
    QTemporaryFile pagina(pasta.filePath(QStringLiteral("login-XXXXXX.html")));
    // The file has to outlive this object, because the browser opens it after the function has
    // returned; the timer below removes it instead.
    pagina.setAutoRemove(false);
    const QByteArray conteudo = Encaminhamento(endereco);
    // The folder is tested before the file is opened. A short write or a failed flush counts as a
    // failure too, and the partial page is removed before raising.
    if (!pasta.isValid() || !pagina.open() || pagina.write(conteudo) != conteudo.size() || !pagina.flush()) {
        pagina.remove();
        throw Exception(QStringLiteral("Não foi possível preparar a página de acesso ao Vorn DMS."));
    }
    pagina.close();
    const QString caminho = pagina.fileName();
    if (QCoreApplication* aplicacao = QCoreApplication::instance()) {
        QTimer::singleShot(kVidaPaginaMs, aplicacao, [caminho] { QFile::remove(caminho); });
    }
    return caminho;
}

QString LinhaExternalLogin(const QString& endereco) {
    return QStringLiteral("--app=") + QUrl::fromLocalFile(PaginaExternalLogin(endereco)).toString();
}

// The binary search relies on kMenusSomenteWeb being in ascending order: an entry put out of place
// could be missed.
bool MenuSomenteWeb(int menu) {
    return std::binary_search(kMenusSomenteWeb.begin(), kMenusSomenteWeb.end(), menu);
}
