// quelta-gera-notas <model.xml> <folder> <count> [first number]
// Writes <count> distinct invoices made from one model file: each with its own number, numeric code,
// access key and check digit, everything else as in the model (supplier, recipient, items). Used by
// the import benchmarks to feed the batch with files it has never seen.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QString>
#include <cstdio>

#include "fiscal/nfe/uNotaFiscalEletronicaObj.h"

namespace {

int Falha(const QString& texto) {
    std::fprintf(stderr, "%s\n", qPrintable(texto));
    return 1;
}

QString ComZeros(long long valor, int largura) {
    return QStringLiteral("%1").arg(valor, largura, 10, QLatin1Char('0'));
}

// The model's key with another number and numeric code: state, month, issuer, model, series and
// emission type stay; the check digit follows.
QString NovaChave(const QString& Chave, long long Numero, long long Codigo) {
    const QString corpo = Chave.left(25) + ComZeros(Numero, 9) + Chave.mid(34, 1) + ComZeros(Codigo, 8);
    return corpo + CalculaModulo11(corpo, 9, false);
}

QString TrocaTag(QString Texto, const QString& Tag, const QString& Valor) {
    const QRegularExpression tag(QStringLiteral("<%1>[^<]*</%1>").arg(Tag));
    return Texto.replace(tag, QStringLiteral("<%1>%2</%1>").arg(Tag, Valor));
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc < 4) {
        return Falha(
            QStringLiteral("uso: quelta-gera-notas <modelo.xml> <pasta> <quantidade> [primeiro número]"));
    }
    QFile modelo(QString::fromLocal8Bit(argv[1]));
    if (!modelo.open(QIODevice::ReadOnly)) {
        return Falha(QStringLiteral("Não abriu %1: %2").arg(modelo.fileName(), modelo.errorString()));
    }
    const QString texto = QString::fromUtf8(modelo.readAll());
    const QRegularExpressionMatch id = QRegularExpression(QStringLiteral("Id=\"NFe(\\d{44})\"")).match(texto);
    if (!id.hasMatch()) {
        return Falha(QStringLiteral("O modelo não tem a chave de acesso em infNFe/@Id."));
    }
    const QString chave = id.captured(1);
    const QDir pasta(QString::fromLocal8Bit(argv[2]));
    if (!QDir().mkpath(pasta.path())) {
        return Falha(QStringLiteral("Não criou a pasta %1").arg(pasta.path()));
    }
    const long long quantidade = QString::fromLatin1(argv[3]).toLongLong();
    const long long primeiro = argc > 4 ? QString::fromLatin1(argv[4]).toLongLong() : 900000001LL;
    if (quantidade < 1 || primeiro < 1 || primeiro + quantidade > 999999999LL) {
        return Falha(QStringLiteral("Quantidade ou primeiro número fora da faixa de nove dígitos."));
    }
    const QString base = QFileInfo(modelo.fileName()).completeBaseName();
    for (long long i = 0; i < quantidade; ++i) {
        const long long numero = primeiro + i;
        // A numeric code of eight digits that differs from the number, as issuers draw it.
        const long long codigo = (numero * 7919LL + 13LL) % 100000000LL;
        const QString nova = NovaChave(chave, numero, codigo);
        QString nota = texto;
        nota.replace(chave, nova);
        nota = TrocaTag(nota, QStringLiteral("nNF"), QString::number(numero));
        nota = TrocaTag(nota, QStringLiteral("cNF"), ComZeros(codigo, 8));
        nota = TrocaTag(nota, QStringLiteral("cDV"), nova.right(1));
        QFile saida(pasta.filePath(QStringLiteral("%1-%2.xml").arg(base, ComZeros(numero, 9))));
        if (!saida.open(QIODevice::WriteOnly | QIODevice::Truncate) || saida.write(nota.toUtf8()) < 0) {
            return Falha(QStringLiteral("Não gravou %1: %2").arg(saida.fileName(), saida.errorString()));
        }
    }
    return 0;
}
