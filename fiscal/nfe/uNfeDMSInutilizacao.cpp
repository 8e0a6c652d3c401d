/*
 * Voids a range of invoice numbers: it builds the request from the object's properties, runs it
 * through the connector and joins request and answer into one document. The identifier and the XML
 * draw on the same fields, so all of these, together with the certificate and address data of the
 * base class, are set before Executa. Executa then picks its values out of the raw reply before
 * the base class's parser replaces that reply.
 */
#include "fiscal/nfe/uNfeDMSInutilizacao.h"

#include "core/utils/QORUtilsTexto.h"
#include "platform/text/NumberText.h"

namespace {

const QString kNamespaceNfe = QStringLiteral("http://www.portalfiscal.inf.br/nfe");

// Only the value is escaped, so the tag must already be a valid name. An empty value still writes
// the opening and closing pair.
QString E(const QString& tag, const QString& valor) {
    return QLatin1Char('<') + tag + QLatin1Char('>') + valor.toHtmlEscaped() + QStringLiteral("</") + tag +
           QLatin1Char('>');
}

}  // namespace

void TInutilizaNfe::Setano(int valor) {
    // 2025 becomes 25 and 2005 becomes 5; the lost zero returns where the year is written with the
    // mask "00".
    ano_ = QString::number(valor).right(2).toInt();
}

QString TInutilizaNfe::ChaveDeAcesso() {
    // The widths are 2+2+14+2+3+9+9 = 41. Series 1 with numbers 10 to 12 ends in "001",
    // "000000010" and "000000012". The masks pad but do not cut, so a wider number would lengthen
    // the identifier.
    chaveDeAcesso_ = FormatFloat(QStringLiteral("00"), CodigoUF) + FormatFloat(QStringLiteral("00"), ano_) + Cnpj() +
                     FormatFloat(QStringLiteral("00"), modNF) + FormatFloat(QStringLiteral("000"), serie) +
                     FormatFloat(QStringLiteral("000000000"), nNFIni) + FormatFloat(QStringLiteral("000000000"), nNFFin);
    return chaveDeAcesso_;
}

QString TInutilizaNfe::MontaXmlInutilizacao() {
    // The Id carries the padded values, while serie and the two numbers are written again below
    // without leading zeros. The justification is cleaned first and escaped afterwards, so that
    // the cleaning never sees the entities.
    return QStringLiteral("<infInut Id=\"ID%1\">").arg(ChaveDeAcesso()) +
           E(QStringLiteral("tpAmb"), QString::number(Ambiente)) + E(QStringLiteral("xServ"), QStringLiteral("INUTILIZAR")) +
           E(QStringLiteral("cUF"), QString::number(CodigoUF)) + E(QStringLiteral("ano"), FormatFloat(QStringLiteral("00"), ano_)) +
           E(QStringLiteral("CNPJ"), Cnpj()) + E(QStringLiteral("mod"), QString::number(modNF)) +
           E(QStringLiteral("serie"), QString::number(serie)) + E(QStringLiteral("nNFIni"), FormatFloat(QStringLiteral("0"), nNFIni)) +
           E(QStringLiteral("nNFFin"), FormatFloat(QStringLiteral("0"), nNFFin)) +
           E(QStringLiteral("xJust"), TrocaCaracteresEspeciaisPadrao(xJust)) + QStringLiteral("</infInut>");
}

bool TInutilizaNfe::Executa() {
    // The XML is built inside the call, so a platform exception raised while building it also
    // becomes the error reply.
    ChamaConector([&] { return ConectorNfe::InutilizaNfe(Chamada(), urlInutilizacao, MontaXmlInutilizacao()); });
    // These reads, and those of the protocol and the moment below, must come before TrataRetorno,
    // which overwrites xmlRetorno_ with the content of NfeXml.
    const QString pedido = RetornaTagXML(xmlRetorno_, QStringLiteral("inutNFe"), false);
    const QString resposta = RetornaTagXML(xmlRetorno_, QStringLiteral("retInutNFe"), false);
    XmlInutilizacao = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") +
                      QStringLiteral("<ProcInutNFe versao=\"4.00\" xmlns=\"%1\">").arg(kNamespaceNfe) +
                      QStringLiteral("<inutNFe xmlns=\"%1\" versao=\"4.00\">").arg(kNamespaceNfe) + pedido +
                      QStringLiteral("</inutNFe>") +
                      QStringLiteral("<retInutNFe versao=\"4.00\" xmlns=\"%1\">").arg(kNamespaceNfe) + resposta +
                      QStringLiteral("</retInutNFe></ProcInutNFe>");
    protocolo_ = RetornaTagXML(xmlRetorno_, QStringLiteral("NfeProtocolo"), false);
    dtHrRecebimento_ = LeDtHrProcessamento(xmlRetorno_);
    TrataRetorno();
    return Sucesso();
}
