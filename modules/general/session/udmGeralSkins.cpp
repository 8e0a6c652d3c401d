/*
 * Chooses a colour scheme for the session's user and paints it as one application-wide style
 * sheet. VerificaSkin refills the shared list and reads the user's stored name, TrocaSkin turns a
 * name into a resource through that list, and AplicaController paints from the one shared
 * controller. VerificaSkin has to run before TrocaSkin, which finds no named skin in an empty
 * list.
 */
#include "modules/general/session/udmGeralSkins.h"

#include <QApplication>
#include <map>

#include "core/messages/QORUtilsMensagens.h"
#include "core/context/uAplicacao.h"
#include "core/connection/udmConexao.h"
#include "platform/text/Exceptions.h"

namespace {

// The skins held by the library, by resource name.
const std::map<QString, QString>& RecursosSkins() {
    static const std::map<QString, QString> recursos = {
        {QStringLiteral("SKIN_CLARO"), QStringLiteral("QWidget { background-color: #f4f6f8; color: #1d2630; }"
                                                      "QStatusBar { background-color: #dfe5ec; }")},
        {QStringLiteral("SKIN_ESCURO"),
         QStringLiteral("QWidget { background-color: #2b2f36; color: #e6e6e6; }"
                        "QLineEdit, QComboBox { background-color: #3a3f47; }"
                        "QStatusBar { background-color: #22262c; }")},
        {QStringLiteral("SKIN_AZUL"), QStringLiteral("QWidget { background-color: #e8f0fb; color: #0f2a4a; }"
                                                     "QStatusBar { background-color: #c6d8f2; }")},
    };
    return recursos;
}

QStringList& ListaSkins() {
    static QStringList lista;
    return lista;
}

// Paints the application with the controller's state.
void AplicaController() {
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    // Without a QApplication, as in a console process, there is nothing to paint and the
    // controller merely keeps its state.
    if (!app) {
        return;
    }
    const TSkinController& controller = dxSkinController1();
    QString folha;
    if (controller.UseSkins && !controller.SkinCarregada.isEmpty()) {
        // The at call throws on an unknown key; CarregaSkinRecurso stores a name only after
        // finding it in this map. When skins are off, the sheet stays empty, which brings back the
        // default look.
        folha = RecursosSkins().at(controller.SkinCarregada);
    }
    app->setStyleSheet(folha);
}

void CarregaSkinRecurso(const QString& recurso) {
    if (RecursosSkins().count(recurso) == 0) {
        throw Exception(QStringLiteral("Resource %1 not found").arg(recurso));
    }
    dxSkinController1().SkinCarregada = recurso;
}

}  // namespace

TSkinController& dxSkinController1() {
    static TSkinController controller;
    return controller;
}

void AssignSkins(QStringList& lista) {
    lista << QStringLiteral("Claro=SKIN_CLARO") << QStringLiteral("Escuro=SKIN_ESCURO")
          << QStringLiteral("Azul=SKIN_AZUL");
}

void VerificaSkin() {
    // AssignSkins appends, so without the clear a second call would list each skin twice.
    ListaSkins().clear();
    AssignSkins(ListaSkins());
    const QString skin =
        dmConexao->ExecutaSQLString(QStringLiteral("select SKIN from GER_USUARIO where USUARIO = ") +
                                    QString::number(Aplicacao->Usuario));
    if (!skin.isEmpty()) {
        dxSkinController1().SkinName = QStringLiteral("UserSkin");
        TrocaSkin(skin);
    } else {
        dxSkinController1().SkinName.clear();
        dxSkinController1().UseSkins = false;
        AplicaController();
    }
}

void TrocaSkin(const QString& pSkin) {
    TSkinController& controller = dxSkinController1();
    if (pSkin == QStringLiteral("Padrão")) {
        // SkinCarregada is kept; UseSkins alone stops it from being painted.
        controller.UseSkins = false;
        controller.SkinName.clear();
        AplicaController();
        return;
    }
    controller.SkinName = QStringLiteral("UserSkin");
    for (const QString& entrada : ListaSkins()) {
        // For "Claro=SKIN_CLARO" the sign is at 5: the first five characters are the name, and the
        // text from 6 on is the resource.
        const int igual = entrada.indexOf(QLatin1Char('='));
        if (entrada.left(igual) != pSkin) {
            continue;
        }
        // The resource is checked before it is assigned, so a failed load leaves the earlier
        // SkinCarregada in place.
        try {
            CarregaSkinRecurso(entrada.mid(igual + 1));
        } catch (const Exception& erro) {
            ExibeMensagem(
                QStringLiteral("Error loading skin ") + pSkin + QStringLiteral(": ") + erro.Message(),
                mtError, {mbOK});
        }
        break;
    }
    controller.UseSkins = true;
    AplicaController();
}

const QStringList& RetornaListaSkins() {
    return ListaSkins();
}
