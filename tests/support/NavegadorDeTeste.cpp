/*
 * Writes a shell script that stands in for a browser and reads back what it recorded. The script
 * and this class meet only through files in the test's folder: linha.txt holds the argument and
 * pagina.html the copied page. Argumento takes both files and keeps the page in memory, so
 * Endereco has to be called after it.
 */
#include "support/NavegadorDeTeste.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QThread>

namespace {

QString Le(const QString& caminho) {
    QFile arquivo(caminho);
    return arquivo.open(QIODevice::ReadOnly) ? QString::fromUtf8(arquivo.readAll()) : QString();
}

}  // namespace

TNavegadorDeTeste::TNavegadorDeTeste(const QString& pasta, const QByteArray& depois)
    : pasta_(pasta), programa_(QDir(pasta).filePath(QStringLiteral("navegador.sh"))) {
    QFile arquivo(programa_);
    if (arquivo.open(QIODevice::WriteOnly)) {
        // The page is copied before the argument appears, so that a test reading the argument finds both.
        arquivo.write(QByteArrayLiteral(
                          "#!/bin/sh\nd=\"$(dirname \"$0\")\"\n"
                          "p=\"${1#--app=}\"; p=\"${p#file://}\"\n"
                          "[ -f \"$p\" ] && cp \"$p\" \"$d/pagina.html\"\n"
                          "printf '%s' \"$1\" > \"$d/linha.tmp\"\nmv \"$d/linha.tmp\" \"$d/linha.txt\"\n") +
                      depois + '\n');
        arquivo.close();
        arquivo.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
}

QString TNavegadorDeTeste::Argumento(int milissegundos) {
    const QString linha = QDir(pasta_).filePath(QStringLiteral("linha.txt"));
    QElapsedTimer relogio;
    relogio.start();
    while (!QFile::exists(linha) && relogio.elapsed() < milissegundos) {
        QThread::msleep(20);
    }
    const QString argumento = Le(linha);
    QFile::remove(linha);
    const QString copia = QDir(pasta_).filePath(QStringLiteral("pagina.html"));
    pagina_ = Le(copia);
    QFile::remove(copia);
    return argumento;
}

QString TNavegadorDeTeste::Endereco() const {
    static const QRegularExpression refresh(
        QStringLiteral("http-equiv=\"refresh\" content=\"0;url=([^\"]*)\""));
    // Without a match the capture is empty, and so is the result.
    QString endereco = refresh.match(pagina_).captured(1);
    endereco.replace(QLatin1String("&quot;"), QLatin1String("\""));
    endereco.replace(QLatin1String("&lt;"), QLatin1String("<"));
    endereco.replace(QLatin1String("&gt;"), QLatin1String(">"));
    // The ampersand is decoded last: "&amp;lt;" must end as "&lt;", not as "<".
    return endereco.replace(QLatin1String("&amp;"), QLatin1String("&"));
}
