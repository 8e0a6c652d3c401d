#include "platform/net/NetSettings.h"

#include <QCoreApplication>
#include <QFileInfo>

QString TNetSettings::DefaultCaBundle() {
    const QString named = qEnvironmentVariable(TrustChainSetting);
    if (!named.isEmpty())
        return named;
    if (QCoreApplication::instance() == nullptr)
        return {};
    const QString besideProgram =
        QCoreApplication::applicationDirPath() + QStringLiteral("/cadeia-confianca.pem");
    return QFileInfo::exists(besideProgram) ? besideProgram : QString();
}

TNetSettings& NetSettings() {
    static TNetSettings settings;
    return settings;
}
