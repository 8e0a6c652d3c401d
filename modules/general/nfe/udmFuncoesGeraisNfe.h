#pragma once
// The client side of the NF-e services and downloads: what the server needs but the caller does
// not give (the local time zone, the receiving body of the event, the general message callback),
// forwarded to the server operations.

#include <QString>

#include "modules/general/nfe/udmFuncoesGeraisServerNfe.h"

namespace NfeCliente {

// FUSO_HORARIO of the branch (null as 0); 0 gives the system's offset.
int BuscaFusoHorario(int empresa, int revenda);
// The system's current offset from UTC in minutes, positive west.
int BuscaFusoHorarioWindows();
// The receiving body of the branch's events: the correction pair when a correction address is set,
// else the event pair, of the environment; empty or "0" gives "91" for the virtual authorizer, else
// the state's own.
QString BuscaOrgaoRecepcaoEvento(int empresa, int revenda);
// The manifestation pair for the four manifestation types, else the event pair; empty gives the state's.
QString BuscaOrgaoEventoNFe(int empresa, int revenda, const QString& tipoEvento);

void ConsultaNfe(const QString& pChaveNFe, QString& pStatus, QString& pMotivo, QString& pProtoco,
                 TDateTime& pDtHrProcessamento);
bool InutilizaNFE(int pAno, int pModelo, int pSerie, const QString& pJustificativa, double pNroInicial,
                  double pNroFinal, QString& pStatus, QString& pMotivo, QString& pProtocolo,
                  QString& pXmlInutilizacao);
bool InutilizaNFEServer(int pAno, int pModelo, int pSerie, const QString& pJustificativa, double pNroInicial,
                        double pNroFinal, int pNfeCodigoUf, int pNfeAmbiente, const QString& pWsNfeInutilizacao,
                        const QString& pNfeTipoUtilizacao, const QString& pWsIntegracaoNfe, const QString& pCNPJ,
                        const QString& pNfeCertificado, const QString& pPathCertificado,
                        const QString& pPasswordCertificado, QString& pStatus, QString& pMotivo,
                        QString& pProtocolo, QString& pXmlInutilizacao);
bool EventoNFe(int pEmpresa, int pRevenda, int pSequencia, const QString& pTipoEvento, const QString& pChaveAcesso,
               const QString& pWebService, const QString& MotivoEvento, double PNrRequisicao,
               NfeServer::TRetornoEvento& r, const QString& pCNPJ);
bool EventoAtorInteressado(int pEmpresa, int pRevenda, int pSequencia, const QString& pTipoEvento,
                           const QString& pChaveAcesso, const QString& pWebService, const QString& MotivoEvento,
                           double PNrRequisicao, NfeServer::TRetornoEvento& r, const QString& pCNPJ,
                           const QString& pCNPJAutorizado, const QString& pTpAutorizacao);
// These two take the time zone and the receiving body of the logged-in branch.
bool EventoECONF(int pEmpresa, int pRevenda, int pSequencia, const QString& pTipoEvento, const QString& pChaveAcesso,
                 const QString& pWebService, const QString& sPfMotivoEvento, double PNrRequisicao,
                 NfeServer::TRetornoEvento& r, const QString& pCNPJ, const NfeServer::TPagamentoECONF& pagamento);
bool EventoProrrogSuspICMS(int pEmpresa, int pRevenda, int pSequencia, const QString& pTipoEvento,
                           const QString& pChaveAcesso, const QString& pWebService, const QString& sPfMotivoEvento,
                           const QString& sPfProtAutNFe, double PNrRequisicao, NfeServer::TRetornoEvento& r,
                           const QString& pCNPJ);
bool CartaCorrecaoNFe(int pEmpresa, int pRevenda, int pSequencia, const QString& pChaveAcesso, const QString& MotivoCC,
                      double PNrRequisicao, NfeServer::TRetornoEvento& r);
bool CancelaNFe(int pEmpresa, int pRevenda, const QString& pChaveAcesso, const QString& pProtocoloEmissao,
                const QString& pJustificativa, double PNrRequisicao, QString& pDescrStatusNFE,
                QString& pProtocoloCancel, int& pStatus, QString& pXmlCancel, QString& pDanfe,
                const QString& sPfTipoEvento, int iPfSequencia);
bool DistribuicaoDFe(int pEmpresa, int pRevenda, int pNSU, QString& pStatus, QString& pMotivo, const QString& pCNPJ);
bool DistribuicaoCTe(int pEmpresa, int pRevenda, int pNSU, QString& pStatus, QString& pMotivo, const QString& pCNPJ);

}  // namespace NfeCliente
