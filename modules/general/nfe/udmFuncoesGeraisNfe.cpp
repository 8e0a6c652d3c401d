/*
 * Fills in what the NF-e server operations need beyond the caller's arguments and forwards the
 * calls to NfeServer. Two lookups do most of the work: the time zone, from the branch row or the
 * system clock, and the receiving body, from the authorizer row with the state's own as fallback.
 * Some events look these up for the branch they are given, others for the branch Aplicacao holds,
 * so check which one a function uses before changing it. Results come back through the reference
 * parameters, which the server operations fill.
 */
#include "modules/general/nfe/udmFuncoesGeraisNfe.h"

#include <QDateTime>

#include "core/context/uAplicacao.h"
#include "modules/general/nfe/uConsultaNfe.h"
#include "modules/general/nfe/udmFuncoesGeraisServerDFe.h"
#include "modules/general/session/udmGeral.h"

namespace NfeCliente {

namespace {

// Event types whose receiving body is read from the MANDEST columns; BuscaOrgaoEventoNFe sends any
// other type to the EVENTO columns.
const QStringList kManifestacoes = {QStringLiteral("210200"), QStringLiteral("210210"), QStringLiteral("210220"),
                                    QStringLiteral("210240")};

// A pair of receiving-body columns of the branch's authorizer row, by environment.
QString OrgaoDoPar(int empresa, int revenda, const QString& par) {
    // A column name cannot be a bound parameter, so it is spliced into the SQL, and par must stay
    // one of this file's own literals. Environment 1 with EVENTO gives PRO_ORGAO_EVENTO; any other
    // environment value gives HOM_ORGAO_EVENTO.
    const QString coluna = (Aplicacao->NfeAmbiente == 1 ? QStringLiteral("PRO_ORGAO_") : QStringLiteral("HOM_ORGAO_")) + par;
    // The branch reaches its authorizer row through the state in NFE_UF_NORMAL. A branch whose
    // state has no row there gives an empty text, which the callers take as not configured.
    return ValorNfe(QStringLiteral("select WEB.%1 from GER_REVENDA REV, GER_NFE_WEBSERVICE WEB  where REV.NFE_UF_NORMAL "
                                   "= WEB.WS_UF    and REV.EMPRESA = :EMPRESA    and REV.REVENDA = :REVENDA")
                        .arg(coluna),
                    ParametrosNfe({{QStringLiteral("EMPRESA"), empresa}, {QStringLiteral("REVENDA"), revenda}}));
}

// The state is the one Aplicacao holds, whatever branch the calling lookup was asked about.
QString OrgaoDoEstado() {
    return ValorNfe(QStringLiteral("select ORGAO_RECEPCAO_EVENTO_NFE from GER_ESTADO where UF = :UF"),
                    ParametrosNfe({{QStringLiteral("UF"), Aplicacao->UFRevenda}}));
}

// Fetched at each call, because dmGeral may not exist yet; the server operation then gets a null
// callback. The callback stays owned by dmGeral.
TJSONCallback* Mensagens() {
    return dmGeral ? dmGeral->cbMensagemGeral.get() : nullptr;
}

}  // namespace

int BuscaFusoHorarioWindows() {
    // Qt gives seconds, positive east, hence the sign change and the division: three hours behind
    // UTC is -10800 and becomes 180. The offset is that of the current moment, so daylight saving
    // time counts while it is in force.
    return -QDateTime::currentDateTime().offsetFromUtc() / 60;
}

int BuscaFusoHorario(int empresa, int revenda) {
    // toInt turns an empty text into 0, so a branch that is not found ends like one with no value
    // set.
    const int fuso = ValorNfe(QStringLiteral("select FUSO_HORARIO from GER_REVENDA where EMPRESA = :EMPRESA and "
                                             "REVENDA = :REVENDA"),
                              ParametrosNfe({{QStringLiteral("EMPRESA"), empresa}, {QStringLiteral("REVENDA"), revenda}}))
                         .toInt();
    // Both results go into the same server argument, so the stored value has to follow the same
    // unit and sign as the system's: minutes, positive west.
    return fuso == 0 ? BuscaFusoHorarioWindows() : fuso;
}

QString BuscaOrgaoRecepcaoEvento(int empresa, int revenda) {
    // Only the presence of a correction address matters here, not its content: it switches the
    // lookup from the EVENTO column to the CCORRECAO one.
    const QString orgao = OrgaoDoPar(empresa, revenda, Aplicacao->WsNfeCartaCorrecao.isEmpty()
                                                           ? QStringLiteral("EVENTO")
                                                           : QStringLiteral("CCORRECAO"));
    // Both an empty text and "0" count as not configured; a real code ends the search here and
    // spares the second query.
    if (!orgao.isEmpty() && orgao != QLatin1String("0"))
        return orgao;
    const QString tipo = ValorNfe(QStringLiteral("select WEB.TIPO_AUTORIZADO from GER_REVENDA REV, GER_NFE_WEBSERVICE "
                                                 "WEB  where REV.NFE_UF_NORMAL = WEB.WS_UF    and REV.EMPRESA = "
                                                 ":EMPRESA    and REV.REVENDA = :REVENDA"),
                                  ParametrosNfe({{QStringLiteral("EMPRESA"), empresa}, {QStringLiteral("REVENDA"), revenda}}));
    // Any other authorizer type, and also a branch without an authorizer row, falls through to the
    // code kept in GER_ESTADO.
    return tipo == QLatin1String("SV") ? QStringLiteral("91") : OrgaoDoEstado();
}

QString BuscaOrgaoEventoNFe(int empresa, int revenda, const QString& tipoEvento) {
    // The event type chooses the column: "210210" is in the list and reads MANDEST, a type outside
    // it reads EVENTO.
    const QString orgao = OrgaoDoPar(empresa, revenda,
                                     kManifestacoes.contains(tipoEvento) ? QStringLiteral("MANDEST") : QStringLiteral("EVENTO"));
    // Only an empty text falls back to the state. Unlike BuscaOrgaoRecepcaoEvento, this lookup
    // returns a stored "0" as it is and does not look at the authorizer type.
    return orgao.isEmpty() ? OrgaoDoEstado() : orgao;
}

void ConsultaNfe(const QString& pChaveNFe, QString& pStatus, QString& pMotivo, QString& pProtoco,
                 TDateTime& pDtHrProcessamento) {
    // The server operation takes the moment as text, in and out. It is written and read back with
    // the default format settings, so the text the server puts there has to follow that same
    // format.
    QString momento = DateTimeToStr(pDtHrProcessamento);
    NfeServer::ConsultaNfe(pChaveNFe, pStatus, pMotivo, pProtoco, momento, Mensagens(), 0);
    // The outcome of the parse is not passed on; callers judge the query by pStatus and pMotivo.
    TryStrToDateTime(momento, pDtHrProcessamento);
}

bool InutilizaNFE(int pAno, int pModelo, int pSerie, const QString& pJustificativa, double pNroInicial,
                  double pNroFinal, QString& pStatus, QString& pMotivo, QString& pProtocolo,
                  QString& pXmlInutilizacao) {
    // No authorizer settings are passed here; InutilizaNFEServer is the form for a caller that
    // supplies the state code, environment, addresses and certificate itself.
    return NfeServer::InutilizaNFE(pAno, pModelo, pSerie, pJustificativa, pNroInicial, pNroFinal, pStatus, pMotivo,
                                   pProtocolo, pXmlInutilizacao);
}

bool InutilizaNFEServer(int pAno, int pModelo, int pSerie, const QString& pJustificativa, double pNroInicial,
                        double pNroFinal, int pNfeCodigoUf, int pNfeAmbiente, const QString& pWsNfeInutilizacao,
                        const QString& pNfeTipoUtilizacao, const QString& pWsIntegracaoNfe, const QString& pCNPJ,
                        const QString& pNfeCertificado, const QString& pPathCertificado,
                        const QString& pPasswordCertificado, QString& pStatus, QString& pMotivo,
                        QString& pProtocolo, QString& pXmlInutilizacao) {
    // Long runs of neighbouring arguments share a type, so a swapped pair would still compile;
    // keep this order in step with the server's declaration.
    return NfeServer::InutilizaNFEServer(pAno, pModelo, pSerie, pJustificativa, pNroInicial, pNroFinal, pNfeCodigoUf,
                                         pNfeAmbiente, pWsNfeInutilizacao, pNfeTipoUtilizacao, pWsIntegracaoNfe, pCNPJ,
                                         pNfeCertificado, pPathCertificado, pPasswordCertificado, pStatus, pMotivo,
                                         pProtocolo, pXmlInutilizacao);
}

bool EventoNFe(int pEmpresa, int pRevenda, int pSequencia, const QString& pTipoEvento, const QString& pChaveAcesso,
               const QString& pWebService, const QString& MotivoEvento, double PNrRequisicao,
               NfeServer::TRetornoEvento& r, const QString& pCNPJ) {
    // Time zone and receiving body are those of the branch in the arguments, not of the one
    // Aplicacao holds, and the event type decides which column the body comes from.
    return NfeServer::EventoNFe(pEmpresa, pRevenda, pSequencia, pTipoEvento, pChaveAcesso, pWebService, MotivoEvento,
                                PNrRequisicao, r, BuscaFusoHorario(pEmpresa, pRevenda),
                                BuscaOrgaoEventoNFe(pEmpresa, pRevenda, pTipoEvento), pCNPJ);
}

// The receiving body is looked up with the fixed type 210200, so it comes from the MANDEST column
// whatever pTipoEvento says; the event itself still goes out with pTipoEvento.
bool EventoAtorInteressado(int pEmpresa, int pRevenda, int pSequencia, const QString& pTipoEvento,
                           const QString& pChaveAcesso, const QString& pWebService, const QString& MotivoEvento,
                           double PNrRequisicao, NfeServer::TRetornoEvento& r, const QString& pCNPJ,
                           const QString& pCNPJAutorizado, const QString& pTpAutorizacao) {
    // Time zone 0: the command object reads the system's.
    return NfeServer::EventoAtorInteressado(pEmpresa, pRevenda, pSequencia, pTipoEvento, pChaveAcesso, pWebService,
                                            MotivoEvento, PNrRequisicao, r, 0,
                                            BuscaOrgaoEventoNFe(pEmpresa, pRevenda, QStringLiteral("210200")), pCNPJ,
                                            pCNPJAutorizado, pTpAutorizacao);
}

bool EventoECONF(int pEmpresa, int pRevenda, int pSequencia, const QString& pTipoEvento, const QString& pChaveAcesso,
                 const QString& pWebService, const QString& sPfMotivoEvento, double PNrRequisicao,
                 NfeServer::TRetornoEvento& r, const QString& pCNPJ, const NfeServer::TPagamentoECONF& pagamento) {
    // pEmpresa and pRevenda still go to the server as the event's branch; only the two lookups use
    // the branch from Aplicacao.
    return NfeServer::EventoECONF(pEmpresa, pRevenda, pSequencia, pTipoEvento, pChaveAcesso, pWebService,
                                  sPfMotivoEvento, PNrRequisicao, r,
                                  BuscaFusoHorario(Aplicacao->Empresa, Aplicacao->Revenda),
                                  BuscaOrgaoRecepcaoEvento(Aplicacao->Empresa, Aplicacao->Revenda), pCNPJ, pagamento);
}

bool EventoProrrogSuspICMS(int pEmpresa, int pRevenda, int pSequencia, const QString& pTipoEvento,
                           const QString& pChaveAcesso, const QString& pWebService, const QString& sPfMotivoEvento,
                           const QString& sPfProtAutNFe, double PNrRequisicao, NfeServer::TRetornoEvento& r,
                           const QString& pCNPJ) {
    // Same lookups as EventoECONF, with the authorization protocol of the note passed along as an
    // extra argument.
    return NfeServer::EventoProrrogSuspICMS(pEmpresa, pRevenda, pSequencia, pTipoEvento, pChaveAcesso, pWebService,
                                            sPfMotivoEvento, sPfProtAutNFe, PNrRequisicao, r,
                                            BuscaFusoHorario(Aplicacao->Empresa, Aplicacao->Revenda),
                                            BuscaOrgaoRecepcaoEvento(Aplicacao->Empresa, Aplicacao->Revenda), pCNPJ);
}

bool CartaCorrecaoNFe(int pEmpresa, int pRevenda, int pSequencia, const QString& pChaveAcesso, const QString& MotivoCC,
                      double PNrRequisicao, NfeServer::TRetornoEvento& r) {
    // Looks up time zone and body for the branch Aplicacao holds, as EventoECONF does. With a
    // correction address set, the body comes from the CCORRECAO column.
    return NfeServer::CartaCorrecaoNFe(pEmpresa, pRevenda, pSequencia, pChaveAcesso, MotivoCC, PNrRequisicao, r,
                                       BuscaFusoHorario(Aplicacao->Empresa, Aplicacao->Revenda),
                                       BuscaOrgaoRecepcaoEvento(Aplicacao->Empresa, Aplicacao->Revenda));
}

bool CancelaNFe(int pEmpresa, int pRevenda, const QString& pChaveAcesso, const QString& pProtocoloEmissao,
                const QString& pJustificativa, double PNrRequisicao, QString& pDescrStatusNFE,
                QString& pProtocoloCancel, int& pStatus, QString& pXmlCancel, QString& pDanfe,
                const QString& sPfTipoEvento, int iPfSequencia) {
    // The two arguments after the justification are passed empty, as callers here have no way to
    // give them. The time zone is looked up, but no receiving body is handed over.
    return NfeServer::CancelaNFe(pEmpresa, pRevenda, pChaveAcesso, pProtocoloEmissao, pJustificativa, QString(),
                                 QString(), PNrRequisicao, pDescrStatusNFE, pProtocoloCancel, pStatus, pXmlCancel,
                                 BuscaFusoHorario(Aplicacao->Empresa, Aplicacao->Revenda), pDanfe, sPfTipoEvento,
                                 iPfSequencia);
}

bool DistribuicaoDFe(int pEmpresa, int pRevenda, int pNSU, QString& pStatus, QString& pMotivo, const QString& pCNPJ) {
    // A pNSU of 0 lets the server go on from the branch's stored counter; another value is where
    // the download starts instead.
    return NfeServer::DistribuicaoDFe(pEmpresa, pRevenda, pNSU, Mensagens(), pStatus, pMotivo, pCNPJ);
}

bool DistribuicaoCTe(int pEmpresa, int pRevenda, int pNSU, QString& pStatus, QString& pMotivo, const QString& pCNPJ) {
    // Treats pNSU as DistribuicaoDFe does, but against the separate counter kept for CT-e.
    return NfeServer::DistribuicaoCTe(pEmpresa, pRevenda, pNSU, Mensagens(), pStatus, pMotivo, pCNPJ);
}

}  // namespace NfeCliente
