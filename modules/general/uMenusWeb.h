#pragma once
// The suite's web menus as this program sees them: the menus the web API releases to a user, the
// external-login token that opens one already logged in, and the menus that exist only on the web.

#include <QString>
#include <nlohmann/json.hpp>
#include <vector>

#include "core/DlgFrontend.h"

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
    // data: always none, written as null.
};

// Whether the menu exists only on the web, so its desktop window is refused.
bool MenuSomenteWeb(int menu);
