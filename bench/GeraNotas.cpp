// quelta-gera-notas <model.xml> <folder> <count> [first number]
// Writes <count> distinct invoices made from one model file (TModeloNota), named
// <model>-<number>.xml. Used by the import benchmarks to feed the batch with files it has never seen.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <cstdio>

#include "bench/NotaDistinta.h"

namespace {

// Returns the exit status, so that a failed check in main can report and leave in one statement.
int Falha(const QString& texto) {
    std::fprintf(stderr, "%s\n", qPrintable(texto));
    return 1;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc < 4) {
        return Falha(
            QStringLiteral("uso: quelta-gera-notas <modelo.xml> <pasta> <quantidade> [primeiro número]"));
    }
    QFile arquivo(QString::fromLocal8Bit(argv[1]));
    if (!arquivo.open(QIODevice::ReadOnly)) {
        return Falha(QStringLiteral("Não abriu %1: %2").arg(arquivo.fileName(), arquivo.errorString()));
    }
    const TModeloNota modelo(QString::fromUtf8(arquivo.readAll()));
    // Checked before the folder is created, so an unusable model leaves nothing behind.
    if (!modelo.Valido()) {
        return Falha(QStringLiteral("O modelo não tem a chave de acesso em infNFe/@Id."));
    }
    const QDir pasta(QString::fromLocal8Bit(argv[2]));
    if (!QDir().mkpath(pasta.path())) {
        return Falha(QStringLiteral("Não criou a pasta %1").arg(pasta.path()));
    }
    // Text that is not a number converts to 0, which the range check below refuses.
    const long long quantidade = QString::fromLatin1(argv[3]).toLongLong();
    const long long primeiro = argc > 4 ? QString::fromLatin1(argv[4]).toLongLong() : 900000001LL;
    // The last number written is primeiro + quantidade - 1. From the default 900000001 up to
    // 99999998 files fit, ending at 999999998.
    if (quantidade < 1 || primeiro < 1 || primeiro + quantidade > 999999999LL) {
        return Falha(QStringLiteral("Quantidade ou primeiro número fora da faixa de nove dígitos."));
    }
    const QString base = QFileInfo(arquivo.fileName()).completeBaseName();
    for (long long numero = primeiro; numero < primeiro + quantidade; ++numero) {
        // Padding to nine digits makes the names sort in numeric order: number 42 of nota.xml
        // becomes nota-000000042.xml.
        QFile saida(
            pasta.filePath(QStringLiteral("%1-%2.xml").arg(base).arg(numero, 9, 10, QLatin1Char('0'))));
        // An existing file of the same name is overwritten. The first failure ends the run, and
        // the files already written stay in the folder.
        if (!saida.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            saida.write(modelo.Nota(numero).toUtf8()) < 0) {
            return Falha(QStringLiteral("Não gravou %1: %2").arg(saida.fileName(), saida.errorString()));
        }
    }
    return 0;
}
