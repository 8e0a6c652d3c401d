#pragma once
// Window skins of the user: the list of skins on offer (name "=" resource) and the controller that
// paints every window with the loaded skin. Qt style sheets stand in for the skin library.

#include <QString>
#include <QStringList>

// The skin controller of the general module.
struct TSkinController {
    QString SkinName;       // "UserSkin" while a user skin is chosen
    bool UseSkins = false;  // skins painted
    QString SkinCarregada;  // resource name of the loaded skin, empty for none
};

TSkinController& dxSkinController1();

// The skin library: fills the list with one "name=resource" entry per skin it offers.
void AssignSkins(QStringList& lista);

// Rebuilds the list and applies the stored skin of the session's user.
void VerificaSkin();
// Applies a skin by name; "Padrão" is the standard look.
void TrocaSkin(const QString& pSkin);
// The list kept by the module.
const QStringList& RetornaListaSkins();
