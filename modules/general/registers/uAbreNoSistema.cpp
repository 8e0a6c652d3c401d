/*
 * Judges by Qt's platform name whether there is a screen: an empty name, "offscreen" or "minimal"
 * logs the path, others hand it to the desktop.
 */
#include "modules/general/registers/uAbreNoSistema.h"

#include <QDebug>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QUrl>

void AbreNoSistema(const QString& caminho) {
    const QString plataforma = QGuiApplication::platformName();
    if (plataforma.isEmpty() || plataforma == QLatin1String("offscreen") || plataforma == QLatin1String("minimal")) {
        qInfo().noquote() << "Sem tela para abrir:" << caminho;
        return;
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(caminho));
}
