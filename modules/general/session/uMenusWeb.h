#pragma once
// The suite's web menus as this program sees them: the menus the web API releases to a user, the
// external-login token that opens one already logged in, and the menus that exist only on the web.

#include <QString>
#include <nlohmann/json.hpp>
#include <vector>

#include "core/messages/DlgFrontend.h"

// One released web menu as the web API returns it.
struct TMenuUsuario {
    QString menu;
    QString menuPai;
    QString desMenu;
    QString rota;
    QString aplicacao;
};

struct TListaMenus {
    std::vector<TMenuUsuario> Menus;

    // Reads {"Menus": [...]}; a member given as a number is kept as its text. Raises on text that is
    // not such an object.
    static TListaMenus FromJson(const QString& texto);
};

class TUsuarioExternalLogin : public TObjetoSerializavel {
public:
    nlohmann::ordered_json ToJson(bool SomenteLinhaDataSet = false) const override;

    QString login;
    QString senha;
};

// The external-login data of the web application; the automaker-portal application takes the same
// members.
class TDadosExternalLogin : public TObjetoSerializavel {
public:
    nlohmann::ordered_json ToJson(bool SomenteLinhaDataSet = false) const override;

    int empresa = 0;
    int revenda = 0;
    TUsuarioExternalLogin user;
    QString pathFrontend;
    // The page's own data: none (null) for a menu, the payment request for the payment page.
    nlohmann::ordered_json data;
};

// The head of a QR payment request of the web payment page.
class TPagamentoQRVornCapa : public TObjetoSerializavel {
public:
    nlohmann::ordered_json ToJson(bool SomenteLinhaDataSet = false) const override;

    int Empresa = 0;
    int Revenda = 0;
    int Contato = 0;
    int Cliente = 0;
    QChar TipoAtendimento;  // code 0 when the attendance type is blank
    QString TipoServicoOS;
    QString SolicitacoesOs;
};

class TInicializaPagamentoQRVorn : public TPagamentoQRVornCapa {
public:
    nlohmann::ordered_json ToJson(bool SomenteLinhaDataSet = false) const override;

    QString Tipo;
    QString Subtipo;
    double Valor = 0;
    int Departamento = 0;
    int Usuario = 0;
    double ValorTotal = 0;
};

// The browser the web pages open in: the configured one, else "chrome.exe".
QString NavegadorWeb();
// The external-login data of the session (company, branch, login, password) for a page route.
TDadosExternalLogin DadosExternalLoginSessao(const QString& pathFrontend);
// The address of the web application's page that logs in by the token of dados.
QString EnderecoExternalLogin(const QString& endereco, const TDadosExternalLogin& dados);
// The token carries the session's password, and a command line is readable by every local user:
// the address goes into a page of the user's own (mode 0600 in a folder of mode 0700) that forwards
// the browser to it, and only that page's path reaches the command line. The page is removed two
// minutes later, and with its folder when the program ends. Returns the page's path; raises when
// the address is not a web one or the page cannot be written.
QString PaginaExternalLogin(const QString& endereco);
// The browser's argument that opens an external-login address through such a page.
QString LinhaExternalLogin(const QString& endereco);

// Whether the menu exists only on the web, so its desktop window is refused.
bool MenuSomenteWeb(int menu);
