/*
 * Carries out the NF-e operations: protocol query, number voiding, events and cancellation. Each
 * fills one command object with the branch's settings and its own data, may redirect it to the
 * middleware according to the document model, runs Executa and copies the reply to the output
 * parameters. Later steps overwrite fields set by earlier ones, so their order matters. Aplicacao
 * must already hold the branch's settings and addresses. Event and cancellation replies with a
 * saving status also go to disk, and a failed write only adds a warning to the reason text.
 */
#include "modules/general/nfe/udmFuncoesGeraisServerNfe.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include "core/context/uAplicacao.h"
#include "fiscal/nfe/uNfeDMSEvento.h"
#include "fiscal/nfe/uNfeDMSInutilizacao.h"
#include "fiscal/nfe/uNfeDMSServer.h"
#include "modules/general/nfe/uConsultaNfe.h"

namespace NfeServer {

namespace {

// Event types that EventoNFe sends to WsNfeManifestoDest when that address is filled; other types
// go to the ordinary event address.
const QStringList kManifestacoes = {QStringLiteral("210200"), QStringLiteral("210210"), QStringLiteral("210220"),
                                    QStringLiteral("210240")};

// Characters 21 and 22 of the access key hold the document model, such as 55 or 65. A key too
// short gives an empty text.
QString Modelo(const QString& chave) {
    return chave.mid(20, 2);
}

// Replaces the service type and address written by PreparaObjetoNfe, so the routes must run after
// it.
void Intermediario(TNfeObjeto& objeto, const QString& tipo) {
    objeto.TipoServico = tipo;
    objeto.UrlWebService = Aplicacao->UrlKelbClient;
}

// NFC-e to the middleware as "MD", CF-e as "SS".
void RotaA(TNfeObjeto& objeto, const QString& modelo) {
    if (!Aplicacao->UsaNFCe)
        return;
    if (modelo == QLatin1String("65"))
        Intermediario(objeto, QStringLiteral("MD"));
    else if (modelo == QLatin1String("59"))
        Intermediario(objeto, QStringLiteral("SS"));
}

// Redirects model 65 alone: unlike in RotaA, a 59 key keeps the ordinary route.
void RotaB(TNfeObjeto& objeto, const QString& modelo) {
    if (Aplicacao->UsaNFCe && modelo == QLatin1String("65"))
        Intermediario(objeto, QStringLiteral("MD"));
}

// The address changes for every model but 55, the service type for 65 and 59 alone. A key with
// another model, or too short to have one, goes to UrlKelbClient with the service type it had.
void RotaC(TNfeObjeto& objeto, const QString& modelo) {
    if (!Aplicacao->UsaNFCe || modelo == QLatin1String("55"))
        return;
    objeto.UrlWebService = Aplicacao->UrlKelbClient;
    if (modelo == QLatin1String("65"))
        objeto.TipoServico = QStringLiteral("MD");
    else if (modelo == QLatin1String("59"))
        objeto.TipoServico = QStringLiteral("SS");
}

// The event object with the common setup and the event's own data.
void PreparaEvento(TEvento& evento, const QString& tipo, const QString& chave, int sequencia, double lote, int fuso,
                   const QString& cnpj) {
    // Comes first because it writes the CNPJ too, and the event's own CNPJ, set last, has to win.
    // UrlEvento is left to the caller, as the events choose their address differently.
    PreparaObjetoNfe(evento);
    evento.TipoEvento = tipo;
    evento.ChaveNfe = chave;
    evento.FusoLocal = fuso;
    evento.DtHrRequisicao = Aplicacao->DataHora(false, true);
    evento.Sequencia = sequencia;
    evento.Lote = lote;
    evento.SetCnpj(cnpj.isEmpty() ? Aplicacao->CNPJ : cnpj);
}

// A file that could not be written leaves the status alone: the request was already answered, so
// the failure only shows as text after the reason.
QString ComAviso(const QString& motivo, const QString& erro) {
    return erro.isEmpty() ? motivo : motivo + QStringLiteral(" - ") + erro;
}

// Runs the event and hands back its reply; the reply is kept when its status is the row's.
bool ExecutaEvento(TEvento& evento, const QString& statusGravar, const QString& sufixo, TRetornoEvento& r) {
    // When Executa fails, the XMLs and protocol in r keep what the caller had there, while reason
    // and status are still filled. The file name is the key plus a two-digit sequence: sequence 3
    // with suffix eve gives the 44 digits followed by 03-eve.xml. A sequence of 100 has three
    // digits, which GravaXmlEvento rejects.
    const bool ok = evento.Executa();
    QString erro;
    if (ok) {
        r.pXmlEvento = evento.XmlRetorno();
        r.pXmlEnvioEvento = evento.XmlEnvioEvento();
        r.pProtocoloEvento = evento.ProtocoloEvento();
        if (evento.Status() == statusGravar)
            GravaXmlEvento(Aplicacao->PathNfeEmitida,
                           evento.ChaveNfe + QStringLiteral("%1").arg(evento.Sequencia, 2, 10, QLatin1Char('0')),
                           evento.XmlRetorno(), sufixo, erro);
    }
    r.pDescrStatus = ComAviso(evento.Motivo(), erro);
    r.pStatus = StatusInteiro(evento.Status());
    return ok;
}

// Column names cannot be bound as SQL parameters, so they are put into the text as %1 and %2. The
// second one decides whether the row of the branch's normal or contingency state is read.
const QString kSqlWebService = QStringLiteral(
    "select WEB.%1 from GER_REVENDA REV, GER_NFE_WEBSERVICE WEB  where REV.%2 = WEB.WS_UF    and REV.EMPRESA = "
    ":EMPRESA    and REV.REVENDA = :REVENDA");

// A column of the branch's authorizer row; the column names are this unit's own.
QString ColunaWebService(int empresa, int revenda, const QString& coluna, const QString& ufDaRevenda) {
    return ValorNfe(kSqlWebService.arg(coluna, ufDaRevenda),
                    ParametrosNfe({{QStringLiteral("EMPRESA"), empresa}, {QStringLiteral("REVENDA"), revenda}}));
}

// Prefix of the address columns: 1 reads PRO_NFEEVENTO, any other environment HOM_NFEEVENTO.
QString Ambiente() {
    return Aplicacao->NfeAmbiente == 1 ? QStringLiteral("PRO_") : QStringLiteral("HOM_");
}

// "90" when the branch's state is served by the national virtual authorizer.
QString BuscaTipoAutorizado(int empresa, int revenda) {
    return ColunaWebService(empresa, revenda, QStringLiteral("TIPO_AUTORIZADO"), QStringLiteral("NFE_UF_NORMAL")) ==
                   QLatin1String("SV")
               ? QStringLiteral("90")
               : QString();
}

// The contingency state's cancellation and event addresses take the place of the normal ones.
void BuscaUrlsEventoContingencia(int empresa, int revenda) {
    // Writes to the shared context, so the caller must hold a TRestauraEnderecos first. An address
    // that comes back empty here makes CancelaNFe fall back from the cancellation address to the
    // event one.
    Aplicacao->WsNfeCancelamento = ColunaWebService(empresa, revenda, Ambiente() + QStringLiteral("NFECANCELAMENTO"),
                                                    QStringLiteral("NFE_UF_CONTINGENCIA"));
    Aplicacao->WsNfeEvento = ColunaWebService(empresa, revenda, Ambiente() + QStringLiteral("NFEEVENTO"),
                                              QStringLiteral("NFE_UF_CONTINGENCIA"));
}

// Puts the two addresses a cancellation may switch back when it ends, however it ends.
class TRestauraEnderecos {
public:
    // Takes its copies at construction, so it must exist before BuscaUrlsEventoContingencia runs;
    // created later, it would restore the contingency addresses.
    TRestauraEnderecos() : evento_(Aplicacao->WsNfeEvento), cancelamento_(Aplicacao->WsNfeCancelamento) {}
    ~TRestauraEnderecos() {
        Aplicacao->WsNfeEvento = evento_;
        Aplicacao->WsNfeCancelamento = cancelamento_;
    }

private:
    QString evento_;
    QString cancelamento_;
};

// The protocol may arrive as the word null, which counts as none; the comparison is
// case-sensitive.
bool ProtocoloVazio(const QString& protocolo) {
    return protocolo.isEmpty() || protocolo == QLatin1String("null");
}

}  // namespace

// Base values that later steps replace: the routes change UrlWebService and TipoServico,
// PreparaEvento the CNPJ, CancelaNFe the CodigoUF. Called again on a filled object, it would undo
// those.
void PreparaObjetoNfe(TNfeObjeto& objeto) {
    objeto.Ambiente = Aplicacao->NfeAmbiente;
    objeto.CodigoUF = Aplicacao->NfeCodigoUf;
    objeto.UrlWebService = Aplicacao->WsIntegracaoNfe;
    objeto.SetCnpj(Aplicacao->CNPJ);
    objeto.SerialCertificado = Aplicacao->NfeCertificado;
    objeto.PathCertificado = Aplicacao->PathCertificado;
    objeto.PasswordCertificado = Aplicacao->PasswordCertificado;
    objeto.TipoServico = Aplicacao->NfeTipoUtilizacao;
    objeto.Versao = Aplicacao->VersaoNfeOrigem;
}

// Read as decimal after trimming, so leading zeros vanish: "07000" gives 7000, while "M9999" or an
// empty status gives 99.
int StatusInteiro(const QString& status) {
    bool ok = false;
    const int valor = status.trimmed().toInt(&ok);
    return ok ? valor : 99;
}

bool GravaXmlEvento(const QString& Pasta, const QString& Nome, const QString& Xml, const QString& Sufixo,
                    QString& Erro) {
    // The whole name must be digits, 44 for a bare key or 46 with a sequence, which also keeps
    // folder separators out of the path.
    static const QRegularExpression kNome(QStringLiteral("^\\d{44}(\\d{2})?$"));
    Erro.clear();
    const QString caminho = QDir(Pasta).filePath(Nome + QLatin1Char('-') + Sufixo + QStringLiteral(".xml"));
    if (!kNome.match(Nome).hasMatch()) {
        Erro = QStringLiteral("XML do evento não gravado: chave de acesso inválida [%1].").arg(Nome);
        return false;
    }
    QFile arquivo(caminho);
    // QDir takes an empty folder as the current one, so it is refused before anything is created.
    // The flush brings errors of the buffered write out here, where they can still be reported;
    // left to the destructor, they would go unnoticed.
    if (Pasta.isEmpty() || !QDir().mkpath(Pasta) || !arquivo.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        arquivo.write(Xml.toLocal8Bit()) < 0 || !arquivo.flush()) {
        Erro = QStringLiteral("Não foi possível gravar o XML do evento em [%1].").arg(caminho);
        return false;
    }
    return true;
}

void ConsultaNfe(const QString& pChaveNFe, QString& pStatus, QString& pMotivo, QString& pProtoco,
                 QString& pDtHrProcessamento, TJSONCallback*, int) {
    // The outputs are copied whether or not Executa succeeds and nothing is returned, so the
    // caller has to judge the query by pStatus.
    TConsultaNFe consulta;
    PreparaObjetoNfe(consulta);
    consulta.UrlConsultaNfe = Aplicacao->WsNfeConsultaProtocolo;
    consulta.ChaveNfe = pChaveNFe;
    RotaA(consulta, Modelo(pChaveNFe));
    consulta.Executa();
    pStatus = consulta.Status();
    pMotivo = consulta.Motivo();
    pProtoco = consulta.Protocolo();
    pDtHrProcessamento = DateTimeToStr(consulta.DtHrProcessamento());
}

bool InutilizaNFE(int pAno, int pModelo, int pSerie, const QString& pJustificativa, double pNroInicial,
                  double pNroFinal, QString& pStatus, QString& pMotivo, QString& pProtocolo,
                  QString& pXmlInutilizacao) {
    return InutilizaNFEServer(pAno, pModelo, pSerie, pJustificativa, pNroInicial, pNroFinal, Aplicacao->NfeCodigoUf,
                              Aplicacao->NfeAmbiente, Aplicacao->WsNfeInutilizacao, Aplicacao->NfeTipoUtilizacao,
                              Aplicacao->WsIntegracaoNfe, Aplicacao->CNPJ, Aplicacao->NfeCertificado,
                              Aplicacao->PathCertificado, Aplicacao->PasswordCertificado, pStatus, pMotivo,
                              pProtocolo, pXmlInutilizacao);
}

bool InutilizaNFEServer(int pAno, int pModelo, int pSerie, const QString& pJustificativa, double pNroInicial,
                        double pNroFinal, int pNfeCodigoUf, int pNfeAmbiente, const QString& pWsNfeInutilizacao,
                        const QString& pNfeTipoUtilizacao, const QString& pWsIntegracaoNfe, const QString& pCNPJ,
                        const QString& pNfeCertificado, const QString& pPathCertificado,
                        const QString& pPasswordCertificado, QString& pStatus, QString& pMotivo,
                        QString& pProtocolo, QString& pXmlInutilizacao) {
    // Takes its setup from the parameters in place of PreparaObjetoNfe. Only the version and what
    // RotaA reads still come from Aplicacao.
    TInutilizaNfe inutiliza;
    inutiliza.Ambiente = pNfeAmbiente;
    inutiliza.CodigoUF = pNfeCodigoUf;
    inutiliza.UrlWebService = pWsIntegracaoNfe;
    inutiliza.SetCnpj(pCNPJ);
    inutiliza.SerialCertificado = pNfeCertificado;
    inutiliza.PathCertificado = pPathCertificado;
    inutiliza.PasswordCertificado = pPasswordCertificado;
    inutiliza.TipoServico = pNfeTipoUtilizacao;
    inutiliza.Versao = Aplicacao->VersaoNfeOrigem;
    inutiliza.urlInutilizacao = pWsNfeInutilizacao;
    inutiliza.Setano(pAno);
    inutiliza.modNF = pModelo;
    inutiliza.serie = pSerie;
    inutiliza.xJust = pJustificativa;
    inutiliza.nNFIni = pNroInicial;
    inutiliza.nNFFin = pNroFinal;
    // Voiding has no key to read a model from, so the number becomes text. With UsaNFCe on, 65
    // overrides the service type and address received as parameters.
    RotaA(inutiliza, QString::number(pModelo));
    const bool ok = inutiliza.Executa();
    pStatus = inutiliza.Status();
    pMotivo = inutiliza.Motivo();
    pProtocolo = inutiliza.Protocolo();
    pXmlInutilizacao = inutiliza.XmlInutilizacao;
    return ok;
}

bool EventoNFe(int, int, int pSequencia, const QString& pTipoEvento, const QString& pChaveAcesso, const QString&,
               const QString& MotivoEvento, double PNrRequisicao, TRetornoEvento& r, int pFusoLocal,
               const QString& POrgao, const QString& pCNPJ) {
    TEvento evento;
    PreparaEvento(evento, pTipoEvento, pChaveAcesso, pSequencia, PNrRequisicao, pFusoLocal, pCNPJ);
    // Both conditions must hold: a 210200 event with an empty WsNfeManifestoDest still goes to
    // WsNfeEvento.
    evento.UrlEvento = kManifestacoes.contains(pTipoEvento) && !Aplicacao->WsNfeManifestoDest.isEmpty()
                           ? Aplicacao->WsNfeManifestoDest
                           : Aplicacao->WsNfeEvento;
    evento.MotivoOUCorrecao = MotivoEvento;
    evento.OrgaoRecepcaoEve = POrgao;
    RotaA(evento, Modelo(pChaveAcesso));
    return ExecutaEvento(evento, QStringLiteral("135"), QStringLiteral("eve"), r);
}

// Uses WsNfeManifestoDest with no fallback, so that address has to be configured. The reply is
// saved on status 128, where EventoNFe waits for 135.
bool EventoAtorInteressado(int, int, int pSequencia, const QString& pTipoEvento, const QString& pChaveAcesso,
                           const QString&, const QString& MotivoEvento, double PNrRequisicao, TRetornoEvento& r,
                           int pFusoLocal, const QString& POrgao, const QString& pCNPJ,
                           const QString& pCNPJAutorizado, const QString& pTpAutorizacao) {
    TEvento evento;
    PreparaEvento(evento, pTipoEvento, pChaveAcesso, pSequencia, PNrRequisicao, pFusoLocal, pCNPJ);
    evento.UrlEvento = Aplicacao->WsNfeManifestoDest;
    evento.MotivoOUCorrecao = MotivoEvento;
    evento.OrgaoRecepcaoEve = POrgao;
    evento.SetCpfCnpjAutorizado(pCNPJAutorizado);
    evento.TpAutorizacao = pTpAutorizacao;
    RotaB(evento, Modelo(pChaveAcesso));
    return ExecutaEvento(evento, QStringLiteral("128"), QStringLiteral("eve"), r);
}

bool EventoECONF(int, int, int pSequencia, const QString& pTipoEvento, const QString& pChaveAcesso, const QString&,
                 const QString& MotivoEvento, double PNrRequisicao, TRetornoEvento& r, int pFusoLocal,
                 const QString& POrgao, const QString& pCNPJ, const TPagamentoECONF& p) {
    TEvento evento;
    PreparaEvento(evento, pTipoEvento, pChaveAcesso, pSequencia, PNrRequisicao, pFusoLocal, pCNPJ);
    evento.UrlEvento = Aplicacao->WsNfeEvento;
    evento.MotivoOUCorrecao = MotivoEvento.trimmed();
    evento.OrgaoRecepcaoEve = POrgao;
    evento.IndPag = p.sPfIndPag;
    evento.TPag = p.sPfTPAG;
    evento.VPag = p.dPfValor;
    evento.DPag = p.dtPfDataRec;
    evento.CNPJPag = p.sPfCNPJPag;
    evento.UFPag = p.sPfUFPag;
    evento.CNPJIF = p.sPfCNPJIF;
    evento.tBand = p.sPftBand;
    evento.cAut = p.sPfcAut;
    evento.CNPJReceb = p.sPfCNPJReceb;
    evento.UFReceb = p.sPfUFReceb;
    RotaC(evento, Modelo(pChaveAcesso));
    return ExecutaEvento(evento, QStringLiteral("128"), QStringLiteral("eve"), r);
}

// Calls no route function, so the request stays on the address and service type of
// PreparaObjetoNfe, whatever the model.
bool EventoProrrogSuspICMS(int, int, int pSequencia, const QString& pTipoEvento, const QString& pChaveAcesso,
                           const QString&, const QString& MotivoEvento, const QString& sPfProtAutNFe,
                           double PNrRequisicao, TRetornoEvento& r, int pFusoLocal, const QString& POrgao,
                           const QString& pCNPJ) {
    TEvento evento;
    PreparaEvento(evento, pTipoEvento, pChaveAcesso, pSequencia, PNrRequisicao, pFusoLocal, pCNPJ);
    evento.UrlEvento = Aplicacao->WsNfeEvento;
    evento.MotivoOUCorrecao = MotivoEvento.trimmed();
    evento.OrgaoRecepcaoEve = POrgao;
    evento.ProtAutNFe = sPfProtAutNFe;
    return ExecutaEvento(evento, QStringLiteral("128"), QStringLiteral("eve"), r);
}

// The event type is fixed and the empty CNPJ makes PreparaEvento use the context's. Suffix cce
// keeps the file apart from an eve file with the same key and sequence.
bool CartaCorrecaoNFe(int, int, int pSequencia, const QString& pChaveAcesso, const QString& MotivoCC,
                      double PNrRequisicao, TRetornoEvento& r, int pFusoLocal, const QString& POrgao) {
    TEvento evento;
    PreparaEvento(evento, QStringLiteral("110110"), pChaveAcesso, pSequencia, PNrRequisicao, pFusoLocal, QString());
    evento.UrlEvento = Aplicacao->WsNfeCartaCorrecao.isEmpty() ? Aplicacao->WsNfeEvento : Aplicacao->WsNfeCartaCorrecao;
    evento.MotivoOUCorrecao = MotivoCC.trimmed();
    evento.OrgaoRecepcaoEve = POrgao;
    RotaC(evento, Modelo(pChaveAcesso));
    return ExecutaEvento(evento, QStringLiteral("135"), QStringLiteral("cce"), r);
}

bool CancelaNFe(int pEmpresa, int pRevenda, const QString& pChaveAcesso, const QString& pProtocoloEmissao,
                const QString& pJustificativa, const QString&, const QString&, double PNrRequisicao,
                QString& pDescrStatusNFE, QString& pProtocoloCancel, int& pStatus, QString& pXmlCancel,
                int pFusoLocal, QString& pDanfe, const QString& sPfTipoEvento, int iPfSequencia) {
    TRestauraEnderecos restaura;
    // The 35th character of the key is the emission type. Types 6 and 7 were issued through the
    // contingency authorizers, so their cancellation goes there too; restaura has already recorded
    // the normal addresses.
    const QString emissao = pChaveAcesso.mid(34, 1);
    if (emissao == QLatin1String("6") || emissao == QLatin1String("7"))
        BuscaUrlsEventoContingencia(pEmpresa, pRevenda);
    TEvento evento;
    QString orgao;
    // Address and receiving body are chosen as a pair: ORGAO_CANCEL goes with the cancellation
    // address, ORGAO_EVENTO with the event one. The test must follow the contingency switch, since
    // that may change or empty the address.
    if (!Aplicacao->WsNfeCancelamento.isEmpty()) {
        evento.UrlEvento = Aplicacao->WsNfeCancelamento;
        orgao = ColunaWebService(pEmpresa, pRevenda, Ambiente() + QStringLiteral("ORGAO_CANCEL"),
                                 QStringLiteral("NFE_UF_NORMAL"));
    } else {
        evento.UrlEvento = Aplicacao->WsNfeEvento;
        orgao = ColunaWebService(pEmpresa, pRevenda, Ambiente() + QStringLiteral("ORGAO_EVENTO"),
                                 QStringLiteral("NFE_UF_NORMAL"));
    }
    // Must precede the CodigoUF choice below, because PreparaObjetoNfe writes the branch's state
    // code into that field. The sequence starts at 0 and changes only when iPfSequencia is not 0.
    PreparaEvento(evento, sPfTipoEvento.isEmpty() ? QStringLiteral("110111") : sPfTipoEvento, pChaveAcesso, 0,
                  PNrRequisicao, pFusoLocal, QString());
    // The command object takes CodigoUF as the cancellation's receiving body.
    if (orgao.isEmpty() || orgao == QLatin1String("0")) {
        // With no body configured, a branch on the virtual authorizer sends 90 and any other its
        // own state code.
        const QString virtualAutorizado = BuscaTipoAutorizado(pEmpresa, pRevenda);
        evento.CodigoUF = virtualAutorizado.isEmpty() ? Aplicacao->NfeCodigoUf : virtualAutorizado.toInt();
    } else {
        evento.CodigoUF = orgao.toInt();
    }
    if (iPfSequencia != 0)
        evento.Sequencia = iPfSequencia;
    // pProtocoloCancel works both ways: a value passed in is sent and comes back unchanged; when
    // it is empty or null, pProtocoloEmissao is sent and the parameter receives the event's
    // protocol.
    evento.Protocolo = ProtocoloVazio(pProtocoloCancel) ? pProtocoloEmissao : pProtocoloCancel;
    evento.MotivoOUCorrecao = pJustificativa;
    const QString modelo = Modelo(pChaveAcesso);
    RotaA(evento, modelo);
    const bool ok = evento.Executa();
    QString erro;
    if (ok) {
        // The same condition under which RotaA redirected the request: the middleware's reply
        // brings its own XML and DANFE and is not written to disk. pDanfe is filled in this branch
        // alone.
        if ((modelo == QLatin1String("59") || modelo == QLatin1String("65")) && Aplicacao->UsaNFCe) {
            pXmlCancel = evento.XmlCompactado;
            pDanfe = evento.Danfe;
        } else {
            pXmlCancel = evento.XmlRetorno();
            // Compared as text, since as a number 07000 would lose its zero. The file carries the
            // key without a sequence, so a second saved cancellation of that key replaces the
            // first.
            static const QStringList kGravar = {QStringLiteral("101"), QStringLiteral("135"), QStringLiteral("151"),
                                                QStringLiteral("155"), QStringLiteral("07000")};
            if (kGravar.contains(evento.Status()))
                GravaXmlEvento(Aplicacao->PathNfeEmitida, pChaveAcesso, evento.XmlRetorno(), QStringLiteral("can"),
                               erro);
        }
        if (ProtocoloVazio(pProtocoloCancel))
            pProtocoloCancel = evento.ProtocoloEvento();
    }
    pDescrStatusNFE = ComAviso(evento.Motivo(), erro);
    pStatus = StatusInteiro(evento.Status());
    return ok;
}

}  // namespace NfeServer
