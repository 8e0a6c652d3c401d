#include "bench/NotaDistinta.h"

#include <QRegularExpression>

#include "fiscal/nfe/uNotaFiscalEletronicaObj.h"

namespace {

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

TModeloNota::TModeloNota(QString Texto) : texto_(std::move(Texto)) {
    const QRegularExpressionMatch id =
        QRegularExpression(QStringLiteral("Id=\"NFe(\\d{44})\"")).match(texto_);
    if (id.hasMatch()) {
        chave_ = id.captured(1);
    }
}

QString TModeloNota::Nota(long long Numero) const {
    // A numeric code of eight digits that differs from the number, as issuers draw it.
    const long long codigo = (Numero * 7919LL + 13LL) % 100000000LL;
    const QString nova = NovaChave(chave_, Numero, codigo);
    QString nota = texto_;
    nota.replace(chave_, nova);
    nota = TrocaTag(nota, QStringLiteral("nNF"), QString::number(Numero));
    nota = TrocaTag(nota, QStringLiteral("cNF"), ComZeros(codigo, 8));
    return TrocaTag(nota, QStringLiteral("cDV"), nova.right(1));
}
