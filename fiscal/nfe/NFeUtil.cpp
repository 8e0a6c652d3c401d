/*
 * Unpacks compressed documents and strips CDATA markers: DescompactaXML decodes Base64 text and
 * passes the bytes to DescompactaGzip, which inflates them block by block under a size cap, while
 * RetiraCDATA works on plain text alone.
 */
#include "fiscal/nfe/NFeUtil.h"

#include <zlib.h>

#include "core/net/QORUtilsRest.h"
#include "platform/net/NetSettings.h"
#include "platform/text/Exceptions.h"

QByteArray DescompactaGzip(const QByteArray& dados) {
    z_stream fluxo{};
    // Adding 16 to the window bits makes zlib accept a gzip wrapper only, so a bare zlib or raw
    // deflate stream fails in inflate.
    if (inflateInit2(&fluxo, 16 + MAX_WBITS) != Z_OK)
        throw EConvertError(QStringLiteral("Falha ao descompactar"));
    fluxo.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(dados.constData()));
    fluxo.avail_in = uInt(dados.size());
    const qint64 limite = NetSettings().MaxInflatedBytes;
    QByteArray saida;
    char bloco[16384];
    int resultado = Z_OK;
    while (resultado == Z_OK) {
        fluxo.next_out = reinterpret_cast<Bytef*>(bloco);
        fluxo.avail_out = sizeof bloco;
        resultado = inflate(&fluxo, Z_NO_FLUSH);
        const qsizetype produzido = qsizetype(sizeof bloco - fluxo.avail_out);
        // Checked before the append, so the output never grows past the cap: with a limit of
        // 20000, a second full block would reach 32768 and raises.
        if (saida.size() + produzido > limite) {
            inflateEnd(&fluxo);
            throw EConvertError(
                QStringLiteral("O documento compactado passa de %1 bytes ao descompactar e foi recusado.")
                    .arg(limite));
        }
        saida.append(bloco, produzido);
        if (resultado == Z_BUF_ERROR && fluxo.avail_in == 0)
            break;
    }
    inflateEnd(&fluxo);
    // Only the end marker counts as success; a truncated or empty input stops with Z_BUF_ERROR and
    // raises here.
    if (resultado != Z_STREAM_END)
        throw EConvertError(QStringLiteral("Dados compactados inválidos"));
    return saida;
}

QString DescompactaXML(const QString& Texto) {
    return QString::fromLatin1(DescompactaGzip(DecodificaBase64(QString::fromLatin1(Texto.toLatin1()))));
}

QString RetiraCDATA(const QString& Texto) {
    QString texto = Texto;
    texto.remove(QStringLiteral("<![CDATA["), Qt::CaseInsensitive);
    texto.remove(QStringLiteral("]]>"), Qt::CaseInsensitive);
    return texto;
}
