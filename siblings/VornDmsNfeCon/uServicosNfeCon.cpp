/*
 * Builds the request document of each authority operation, sends it and gives back the reply text.
 * Status, key query and distribution documents go out unsigned through one shared exchange; events
 * and voidings are signed first. Key queries, events and voidings marked for the middleware leave
 * before any certificate is opened and return its reply untouched. On the authority's path the
 * certificate is checked before signing and before sending, so a wrong file, password or serial
 * stops the call without a request. No state is kept between calls.
 */
#include "siblings/VornDmsNfeCon/uServicosNfeCon.h"

#include "platform/text/Exceptions.h"
#include "siblings/VornDmsNfeCon/uAssinaturaNfeCon.h"
#include "siblings/VornDmsNfeCon/uIntermediarioNfeCon.h"
#include "siblings/VornDmsNfeCon/uRetornoNfeCon.h"
#include "siblings/VornDmsNfeCon/uSoapNfeCon.h"

namespace {

const QString kNamespaceNfe = QStringLiteral("http://www.portalfiscal.inf.br/nfe");
const QString kNamespaceCte = QStringLiteral("http://www.portalfiscal.inf.br/cte");
const QString kWsdl = QStringLiteral("http://www.portalfiscal.inf.br/nfe/wsdl/");

// The last member stays empty for these services; the two distribution services fill it, so
// DistribuiDocumentos builds its own descriptions.
TServicoSoap Servico(const QString& nome, const QString& operacao) {
    return {kWsdl + nome, operacao, QStringLiteral("nfeDadosMsg"), {}};
}

// A blank version falls back to "4.00".
QString Versao(const TCabecalhoNfe& cabecalho) {
    return cabecalho.Versao.trimmed().isEmpty() ? QStringLiteral("4.00") : cabecalho.Versao.trimmed();
}

QString Escapa(QString texto) {
    return texto.replace(QLatin1Char('&'), QLatin1String("&amp;"))
        .replace(QLatin1Char('<'), QLatin1String("&lt;"))
        .replace(QLatin1Char('>'), QLatin1String("&gt;"));
}

// Escapes its content, so it suits plain values only; fragments that are already XML are joined by
// hand in the callers.
QString Elemento(const QString& tag, const QString& conteudo) {
    return QLatin1Char('<') + tag + QLatin1Char('>') + Escapa(conteudo) + QStringLiteral("</") + tag +
           QLatin1Char('>');
}

// The fiscal middleware takes NFC-e ("MD") and CF-e ("SS") requests in place of the authority.
bool PeloIntermediario(const TCabecalhoNfe& cabecalho) {
    // Case and outer blanks do not count: " md " is taken as "MD".
    const QString tipo = cabecalho.TipoServico.trimmed().toUpper();
    return tipo == QLatin1String("MD") || tipo == QLatin1String("SS");
}

// The parameter resposta names the document TrocaSoap is to find in the answer, and resultado the
// element whose status is reported, null for the answer's own. The bytes sent are kept in Env, so
// the caller gets exactly what went out.
QString Troca(const QString& url, const TServicoSoap& servico, const QByteArray& documento,
              const TCertificadoNfe& certificado, const char* resposta, const char* resultado) {
    VerificaCertificado(certificado);
    TRetornoNfe retorno = RetornoDaResposta(TrocaSoap(url, servico, documento, certificado, resposta), resultado);
    retorno.Env = documento;
    return retorno.Texto();
}

// The text between the element's start tag and its end tag.
QByteArray Interior(const QByteArray& xml, const QByteArray& tag) {
    const qsizetype inicio = xml.indexOf("<" + tag);
    const qsizetype fimInicio = inicio < 0 ? -1 : xml.indexOf('>', inicio);
    const qsizetype fim = xml.lastIndexOf("</" + tag + ">");
    if (fimInicio < 0 || fim < fimInicio)
        return {};
    return xml.mid(fimInicio + 1, fim - fimInicio - 1);
}

}  // namespace

QString ConsultaStatusServico(const TCabecalhoNfe& cabecalho, const QString& url, const TCertificadoNfe& certificado) {
    // The elements stand in the order the authority's layout fixes, so a new one cannot go just
    // anywhere.
    const QByteArray documento =
        (QStringLiteral("<consStatServ xmlns=\"%1\" versao=\"%2\">").arg(kNamespaceNfe, Versao(cabecalho)) +
         Elemento(QStringLiteral("tpAmb"), QString::number(cabecalho.Ambiente)) +
         Elemento(QStringLiteral("cUF"), QString::number(cabecalho.CodigoUF)) +
         Elemento(QStringLiteral("xServ"), QStringLiteral("STATUS")) + QStringLiteral("</consStatServ>"))
            .toUtf8();
    return Troca(url, Servico(QStringLiteral("NFeStatusServico4"), QStringLiteral("nfeStatusServicoNF")), documento,
                 certificado, "retConsStatServ", nullptr);
}

QString ConsultaProtocolo(const TCabecalhoNfe& cabecalho, const QString& url, const TCertificadoNfe& certificado,
                          const QString& chave) {
    const QByteArray documento =
        (QStringLiteral("<consSitNFe xmlns=\"%1\" versao=\"%2\">").arg(kNamespaceNfe, Versao(cabecalho)) +
         Elemento(QStringLiteral("tpAmb"), QString::number(cabecalho.Ambiente)) +
         Elemento(QStringLiteral("xServ"), QStringLiteral("CONSULTAR")) +
         Elemento(QStringLiteral("chNFe"), chave.trimmed()) + QStringLiteral("</consSitNFe>"))
            .toUtf8();
    // On this path url and certificado are not used; the address comes from the header data.
    if (PeloIntermediario(cabecalho))
        return PostaAoIntermediario(cabecalho.UrlWebService, documento);
    return Troca(url, Servico(QStringLiteral("NFeConsultaProtocolo4"), QStringLiteral("nfeConsultaNF")), documento,
                 certificado, "retConsSitNFe", nullptr);
}

QString EnviaEvento(const TCabecalhoNfe& cabecalho, const QString& url, const TCertificadoNfe& certificado,
                    const QString& evento) {
    // Events have their own layout version, whatever the invoice's.
    const QByteArray documento = QString(evento).replace(QStringLiteral("@Versao@"), QStringLiteral("1.00")).toUtf8();
    // The middleware gets the event without a signature, but with its version already filled in.
    if (PeloIntermediario(cabecalho))
        return PostaAoIntermediario(cabecalho.UrlWebService, documento);
    // Checked here as well as in Troca, so that a certificate with the wrong serial is refused
    // before its key signs anything.
    VerificaCertificado(certificado);
    // From here on the bytes must stay as they are: a change inside infEvento would no longer
    // match the signed digest.
    const QByteArray assinado = AssinaElementos(documento, "infEvento", certificado);
    return Troca(url, Servico(QStringLiteral("NFeRecepcaoEvento4"), QStringLiteral("nfeRecepcaoEvento")), assinado,
                 certificado, "retEnvEvento", "infEvento");
}

QString InutilizaNumeracao(const TCabecalhoNfe& cabecalho, const QString& url, const TCertificadoNfe& certificado,
                           const QString& infInut) {
    // The caller's infInut goes in as XML, not escaped, so it must be well formed and, for the
    // authority, carry the Id that AssinaElementos looks for. Its "@Versao@" takes the same
    // version as the element around it.
    const QByteArray documento =
        (QStringLiteral("<inutNFe xmlns=\"%1\" versao=\"%2\">").arg(kNamespaceNfe, Versao(cabecalho)) +
         QString(infInut).replace(QStringLiteral("@Versao@"), Versao(cabecalho)) + QStringLiteral("</inutNFe>"))
            .toUtf8();
    if (PeloIntermediario(cabecalho))
        return PostaAoIntermediario(cabecalho.UrlWebService, documento);
    VerificaCertificado(certificado);
    const QByteArray assinado = AssinaElementos(documento, "infInut", certificado);
    // Troca is not used because it gives only the finished reply text, while RetInutNFe below has
    // to be cut from the raw answer.
    const QByteArray resposta =
        TrocaSoap(url, Servico(QStringLiteral("NFeInutilizacao4"), QStringLiteral("nfeInutilizacaoNF")), assinado,
                  certificado, "retInutNFe");
    TRetornoNfe retorno = RetornoDaResposta(resposta, "infInut");
    retorno.Env = assinado;
    retorno.Inutilizacao = true;
    // Taken from the signed document, so it holds infInut and the Signature placed right after it.
    retorno.InutNFe = Interior(assinado, "inutNFe");
    retorno.RetInutNFe = Interior(resposta, "retInutNFe");
    return retorno.Texto();
}

QString DistribuiDocumentos(const TCabecalhoNfe& cabecalho, int ultNSU, const QString& cnpj, const QString& url,
                            const TCertificadoNfe& certificado, bool cte) {
    // The distribution layout has its own version: a header with "1.00" is sent as "1.01", and
    // other values go through the usual rule.
    const QString versao = cabecalho.Versao.trimmed() == QLatin1String("1.00") ? QStringLiteral("1.01")
                                                                                : Versao(cabecalho);
    // The number goes out with fifteen digits, filled with zeros: 1234 becomes "000000000001234".
    // A negative one is raised to 0 first, so no sign gets among the digits and the query starts
    // from the beginning.
    const QByteArray documento =
        (QStringLiteral("<distDFeInt xmlns=\"%1\" versao=\"%2\">").arg(cte ? kNamespaceCte : kNamespaceNfe, versao) +
         Elemento(QStringLiteral("tpAmb"), QString::number(cabecalho.Ambiente)) +
         Elemento(QStringLiteral("cUFAutor"), QString::number(cabecalho.CodigoUF)) +
         Elemento(QStringLiteral("CNPJ"), cnpj.trimmed()) + QStringLiteral("<distNSU>") +
         Elemento(QStringLiteral("ultNSU"), QStringLiteral("%1").arg(qMax(ultNSU, 0), 15, 10, QLatin1Char('0'))) +
         QStringLiteral("</distNSU></distDFeInt>"))
            .toUtf8();
    // Both kinds share the body's layout and the answer's name; the namespace, the operation and
    // the message element differ, so they must be switched together.
    const TServicoSoap servico =
        cte ? TServicoSoap{QStringLiteral("http://www.portalfiscal.inf.br/cte/wsdl/CTeDistribuicaoDFe"),
                           QStringLiteral("cteDistDFeInteresse"), QStringLiteral("cteDadosMsg"),
                           QStringLiteral("cteDistDFeInteresse")}
            : TServicoSoap{kWsdl + QStringLiteral("NFeDistribuicaoDFe"), QStringLiteral("nfeDistDFeInteresse"),
                           QStringLiteral("nfeDadosMsg"), QStringLiteral("nfeDistDFeInteresse")};
    return Troca(url, servico, documento, certificado, "retDistDFeInt", nullptr);
}
