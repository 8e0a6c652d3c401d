// The branch's NF-e settings loaded into the application context, and the check that the chosen
// route to the authority answers. The certificate's password is deciphered into the context
// only: it is never logged.

#include <QDate>
#include <utility>

#include "core/utils/QORUtils.h"
#include "core/utils/QORUtilsTexto.h"
#include "core/context/uAplicacao.h"
#include "fiscal/nfe/uNfeDMSServer.h"
#include "fiscal/nfe/uNotaFiscalEletronicaObj.h"
#include "modules/general/session/uValoresSQL.h"
#include "modules/general/functions/udmFuncoesGeraisServer.h"

namespace {

// The order is a contract: VerificaServidoNFeQOR matches these names by position with its lists of
// destinations, and the contingency query takes just the first eight. Each name needs a PRO_ and a
// HOM_ column in GER_NFE_WEBSERVICE.
const QStringList kServicos = {QStringLiteral("NFERECEPCAO"),       QStringLiteral("NFERETRECEPCAO"),
                               QStringLiteral("NFECANCELAMENTO"),   QStringLiteral("NFEINUTILIZACAO"),
                               QStringLiteral("NFECONSULTAPROTOCOLO"), QStringLiteral("NFESTATUSSERVICO"),
                               QStringLiteral("NFEEVENTO"),         QStringLiteral("CARTA_CORRECAO"),
                               QStringLiteral("MANIFESTO_DEST"),    QStringLiteral("DISTRIBUICAO_NFE"),
                               QStringLiteral("DISTRIBUICAO_CTE")};

// Colunas("HOM_", 2) gives "WEB.HOM_NFERECEPCAO, WEB.HOM_NFERETRECEPCAO". quantas must not exceed
// the size of kServicos.
QString Colunas(const QString& ambiente, int quantas) {
    QStringList colunas;
    for (int i = 0; i < quantas; ++i) {
        colunas.append(QStringLiteral("WEB.") + ambiente + kServicos.at(i));
    }
    return colunas.join(QStringLiteral(", "));
}

TValoresSQL EmpresaRevenda(int empresa, int revenda) {
    return TValoresSQL().Inteiro(QStringLiteral("EMPRESA"), empresa).Inteiro(QStringLiteral("REVENDA"), revenda);
}

// The branch's columns, read first: which environment's addresses apply depends on them.
QVariantList Revenda(int empresa, int revenda) {
    // The caller reads these columns by index, 0 to 19, so a new one belongs at the end. The joins
    // are inner: a branch whose state or normal authorizer has no matching row yields no data.
    return PrimeiraLinhaSQL(
        QStringLiteral(
            "select REV.TIPO_UTILIZACAO_NFE, REV.WS_INTEGRACAO_NFE, REV.PATH_SCHEMA_NFE, REV.NFE_AMBIENTE, EST.COD_UF, "
            "REV.NFE_CERTIFICADO, REV.PASTA_NFE_EMITIDA, REV.PATH_CERTIFICADO, REV.PASSWORD_CERTIFICADO, REV.USA_NFCE, "
            "REV.SISTEMA_SAT, REV.NFCE_ENDERECO, REV.NFE_TIPO_CONTINGENCIA, WEB.VERSAO, WEB.TIPO_SINCRONIA, "
            "REV.DIR_ARQUIVOS_TXT, REV.WS_RECEPCAO_DPEC_PRO, REV.WS_RECEPCAO_DPEC_HOM, EMP.TIPOINT_NFE, REV.CNPJ "
            "from GER_REVENDA REV, GER_ESTADO EST, GER_NFE_WEBSERVICE WEB, GER_EMPRESA EMP where REV.UF = EST.UF and "
            "REV.NFE_UF_NORMAL = WEB.WS_UF and EMP.EMPRESA = REV.EMPRESA and REV.EMPRESA = :EMPRESA and REV.REVENDA = "
            ":REVENDA"),
        EmpresaRevenda(empresa, revenda).Params);
}

// extra is placed before the addresses and must end in a comma; each column in it moves the
// addresses one index up. uf names the GER_REVENDA column that picks the authorizer row.
QVariantList Enderecos(int empresa, int revenda, const QString& ambiente, const QString& uf, int quantas,
                       const QString& extra = QString()) {
    return PrimeiraLinhaSQL(QStringLiteral("select ") + extra + Colunas(ambiente, quantas) +
                                QStringLiteral(" from GER_REVENDA REV, GER_NFE_WEBSERVICE WEB where REV.") + uf +
                                QStringLiteral(" = WEB.WS_UF and REV.EMPRESA = :EMPRESA and REV.REVENDA = :REVENDA"),
                            EmpresaRevenda(empresa, revenda).Params);
}

// The middleware's NFC-e service, asked about a made-up key of the branch: its status and reason.
std::pair<QString, QString> ConsultaStatusKelb() {
    TConsultaNFe consulta;
    consulta.UrlConsultaNfe.clear();
    consulta.Ambiente = Aplicacao->NfeAmbiente;
    consulta.CodigoUF = Aplicacao->NfeCodigoUf;
    consulta.UrlWebService = Aplicacao->UrlKelbClient;
    consulta.SetCnpj(QString());
    consulta.TipoServico = QStringLiteral("MD");
    consulta.Versao = Aplicacao->VersaoNfeOrigem;
    // Builds a key of 44 digits: state code 2, year and month 4, CNPJ 14 and the fixed part 23
    // make 43, and the check digit completes it. The fixed part begins with 65, which lands on
    // characters 21 and 22, where the model is read.
    const QString chave = QString::number(Aplicacao->NfeCodigoUf) + QDate::currentDate().toString(QStringLiteral("yyMM")) +
                          PreencheTexto(Aplicacao->CNPJ, 14, true, QLatin1Char('0')) +
                          QStringLiteral("65871000000009101089178");
    consulta.ChaveNfe = chave + CalculaModulo11(chave, 9, false);
    consulta.Executa();
    return {consulta.Status(), consulta.Motivo()};
}

}  // namespace

// Fills Aplicacao for the branch and then tests the route, so it has to run before the NF-e
// operations that read those settings. The context stays changed even when the result is false.
// Later blocks override earlier ones: table addresses, middleware, SAT, then contingency. The CNPJ
// in Aplicacao is not loaded here, though the status checks use it.
bool TdmFuncoesGeraisServer::VerificaServidoNFeQOR(int pEmpresa, int pRevenda, QString& PDescrStatusNFE,
                                                   QString& PStatusNFE, bool pEmissaoNfe, const QString& pTipoNota) {
    TAplicacao& a = *Aplicacao;
    const QVariantList rev = Revenda(pEmpresa, pRevenda);
    auto texto = [&rev](int i) { return rev.value(i).toString(); };
    a.NfeTipoUtilizacao = texto(0);
    a.WsIntegracaoNfe = texto(1);
    a.PathSchemaNfe = texto(2);
    a.NfeAmbiente = rev.value(3).toInt();
    a.NfeCodigoUf = rev.value(4).toInt();
    a.NfeCertificado = texto(5);
    a.PathNfeEmitida = texto(6);
    a.PathCertificado = texto(7);
    // An empty column skips DeCript and leaves the password empty.
    a.PasswordCertificado = texto(8).isEmpty() ? QString() : DeCript(texto(8));
    a.UsaNFCe = texto(9) == QLatin1String("S");
    a.SistemaSAT = rev.value(10).toInt();
    a.UrlKelbClient = texto(11);
    a.TipoContingenciaNFe = texto(12);
    a.VersaoNfeOrigem = texto(13);
    a.SincroniaNfeOrigem = texto(14);
    a.DiretorioTxtContigencia = texto(15);
    // Production addresses, except for the one firm whose production branch works on homologation.
    const bool producao = a.NfeAmbiente == 1 && texto(19).left(8) != sPbRaizCnpjHomologacao;
    // Follows producao rather than NfeAmbiente: for the excepted firm NfeAmbiente stays 1 while
    // the homologation address is taken.
    a.WsRecepcaoDpec = producao ? texto(16) : texto(17);
    const QVariantList web = Enderecos(pEmpresa, pRevenda, producao ? QStringLiteral("PRO_") : QStringLiteral("HOM_"),
                                       QStringLiteral("NFE_UF_NORMAL"), static_cast<int>(kServicos.size()));
    // One destination for each entry of kServicos, in the same order. The loop below runs to the
    // size of kServicos, so a shorter list here would be read past its end.
    QString* destinos[] = {&a.WsNfeRecepcao,      &a.WsNfeRetRecepcao,     &a.WsNfeCancelamento,
                           &a.WsNfeInutilizacao,  &a.WsNfeConsultaProtocolo, &a.WsNfeStatusServico,
                           &a.WsNfeEvento,        &a.WsNfeCartaCorrecao,   &a.WsNfeManifestoDest,
                           &a.WsNfeDistribuicaoDFe, &a.WsNfeDistribuicaoCTe};
    for (int i = 0; i < static_cast<int>(kServicos.size()); ++i) {
        *destinos[i] = web.value(i).toString();
    }
    // Must follow the loop above, which would otherwise overwrite these addresses. The paths are
    // joined without a separator, so UrlKelbClient has to end in a slash. Clearing
    // TipoContingenciaNFe also skips the contingency block below. WsNfeDistribuicaoCTe keeps its
    // table address.
    if (texto(18) == QLatin1String("M") && pTipoNota == QLatin1String("NFe")) {
        a.NfeTipoUtilizacao = QStringLiteral("MI");
        a.WsRecepcaoDpec.clear();
        a.WsNfeRetRecepcao.clear();
        a.WsNfeEvento.clear();
        a.TipoContingenciaNFe.clear();
        const QString base = a.UrlKelbClient;
        a.WsNfeRecepcao = base + QStringLiteral("NFe/Autoriza");
        a.WsNfeCancelamento = base + QStringLiteral("NFe/CancelaXML");
        a.WsNfeInutilizacao = base + QStringLiteral("NFe/Inutiliza");
        a.WsNfeConsultaProtocolo = base + QStringLiteral("NFe/Consulta");
        a.WsNfeStatusServico = base + QStringLiteral("Kelb/Consulta_Status");
        a.WsNfeCartaCorrecao = base + QStringLiteral("NFe/CartaCorrecaoXML");
        a.WsNfeManifestoDest = base + QStringLiteral("NFEntrada/ManifestaXml");
        a.WsNfeDistribuicaoDFe = base + QStringLiteral("NFe/GetChaves_Destinacao");
    }
    if ((pTipoNota == QLatin1String("NFCe") || pTipoNota == QLatin1String("CFe")) && a.SistemaSAT > 0) {
        a.NfeTipoUtilizacao = QStringLiteral("SS");
    }
    // Reads the contingency authorizer's row into separate SVC fields, leaving the normal
    // addresses as they are. Three extra columns come first, so the eight addresses sit at indexes
    // 3 to 10.
    if (a.TipoContingenciaNFe == QLatin1String("S")) {
        const QVariantList svc =
            Enderecos(pEmpresa, pRevenda, a.NfeAmbiente == 1 ? QStringLiteral("PRO_") : QStringLiteral("HOM_"),
                      QStringLiteral("NFE_UF_CONTINGENCIA"), 8,
                      QStringLiteral("REV.NFE_TIPO_SVC, WEB.VERSAO, WEB.TIPO_SINCRONIA, "));
        a.TipoContingenciaSVC = svc.value(0).toString();
        a.VersaoNfeSVC = svc.value(1).toString();
        a.SincroniaNfeSVC = svc.value(2).toString();
        QString* contingencia[] = {&a.WsNfeRecepcaoSVC,         &a.WsNfeRetRecepcaoSVC,   &a.WsNfeCancelamentoSVC,
                                   &a.WsNfeInutilizacaoSVC,     &a.WsNfeConsultaProtocoloSVC, &a.WsNfeStatusServicoSVC,
                                   &a.WsNfeEventoSVC,           &a.WsNfeCartaCorrecaoSVC};
        for (int i = 0; i < 8; ++i) {
            *contingencia[i] = svc.value(i + 3).toString();
        }
    }
    // NFC-e through the middleware ends here. M9999 is the one status that refuses; any other
    // returns true and leaves PStatusNFE and PDescrStatusNFE untouched.
    if (pTipoNota == QLatin1String("NFCe") && a.UsaNFCe && a.SistemaSAT < 1) {
        const auto [status, motivo] = ConsultaStatusKelb();
        if (status != QLatin1String("M9999")) {
            return true;
        }
        PStatusNFE = status;
        PDescrStatusNFE = QStringLiteral("Vorn Kelb-e Retornou: [") + motivo + QStringLiteral("]");
        return false;
    }
    // MI and SS skip the internet test and go straight to the status query, even when nothing is
    // being issued.
    const bool direto = a.NfeTipoUtilizacao != QLatin1String("MI") && a.NfeTipoUtilizacao != QLatin1String("SS");
    if (direto) {
        QString erro;
        if (!VerificaAcessoInternet(a.NfeTipoUtilizacao, a.WsIntegracaoNfe, erro)) {
            PStatusNFE = QStringLiteral("9909");
            PDescrStatusNFE = QStringLiteral("Sem acesso a internet.");
            return false;
        }
        // Outside issuing, reaching the service is enough; the status outputs keep the caller's
        // values.
        if (!pEmissaoNfe) {
            return true;
        }
    }
    // The result is false only for MC009 on the SS route. Any other status returns true, even one
    // that reports trouble, so the caller still has to read PStatusNFE.
    ConsultaStatusServico(a.VersaoNfeOrigem, a.WsNfeStatusServico, a.NfeAmbiente, a.NfeCodigoUf, a.WsIntegracaoNfe,
                          a.CNPJ, a.NfeCertificado, a.PathCertificado, a.PasswordCertificado, a.NfeTipoUtilizacao,
                          PStatusNFE, PDescrStatusNFE);
    return !(PStatusNFE == QLatin1String("MC009") && a.NfeTipoUtilizacao == QLatin1String("SS"));
}
