#pragma once
// The NF-e services of the general-functions server module: protocol query, number voiding, the
// events and the cancellation, each through one command object of the NF-e connector filled from
// the branch's NF-e settings in TAplicacao. Replies with their saving status are kept in the
// branch's folder of issued documents.

#include <QString>

#include "platform/datetime/DateTime.h"

class TJSONCallback;
class TNfeObjeto;

namespace NfeServer {

// The common setup of a command object from the branch's NF-e settings in TAplicacao.
void PreparaObjetoNfe(TNfeObjeto& objeto);

// The status as a number; 99 when it is not one.
int StatusInteiro(const QString& status);

// Saves the XML as folder/<key>[<seq>]-<suffix>.xml, replacing a file of that name. False, with
// the reason in Erro, when the name does not begin with a 44-digit key or the file cannot be
// written: a lost proof of an event must not go unnoticed.
bool GravaXmlEvento(const QString& Pasta, const QString& Nome, const QString& Xml, const QString& Sufixo,
                    QString& Erro);

void ConsultaNfe(const QString& pChaveNFe, QString& pStatus, QString& pMotivo, QString& pProtoco,
                 QString& pDtHrProcessamento, TJSONCallback* cbPfMensagem, int pRequisicao);

bool InutilizaNFE(int pAno, int pModelo, int pSerie, const QString& pJustificativa, double pNroInicial,
                  double pNroFinal, QString& pStatus, QString& pMotivo, QString& pProtocolo,
                  QString& pXmlInutilizacao);
bool InutilizaNFEServer(int pAno, int pModelo, int pSerie, const QString& pJustificativa, double pNroInicial,
                        double pNroFinal, int pNfeCodigoUf, int pNfeAmbiente, const QString& pWsNfeInutilizacao,
                        const QString& pNfeTipoUtilizacao, const QString& pWsIntegracaoNfe, const QString& pCNPJ,
                        const QString& pNfeCertificado, const QString& pPathCertificado,
                        const QString& pPasswordCertificado, QString& pStatus, QString& pMotivo,
                        QString& pProtocolo, QString& pXmlInutilizacao);

// What every event operation hands back.
struct TRetornoEvento {
    QString pDescrStatus;
    QString pProtocoloEvento;
    int pStatus = 0;
    QString pXmlEvento;
    QString pXmlEnvioEvento;
};

bool EventoNFe(int pEmpresa, int pRevenda, int pSequencia, const QString& pTipoEvento, const QString& pChaveAcesso,
               const QString& pWebService, const QString& MotivoEvento, double PNrRequisicao, TRetornoEvento& r,
               int pFusoLocal, const QString& POrgao, const QString& pCNPJ);
bool EventoAtorInteressado(int pEmpresa, int pRevenda, int pSequencia, const QString& pTipoEvento,
                           const QString& pChaveAcesso, const QString& pWebService, const QString& MotivoEvento,
                           double PNrRequisicao, TRetornoEvento& r, int pFusoLocal, const QString& POrgao,
                           const QString& pCNPJ, const QString& pCNPJAutorizado, const QString& pTpAutorizacao);

struct TPagamentoECONF {
    QString sPfTPAG, sPfIndPag, sPfCNPJPag, sPfUFPag, sPfCNPJIF, sPftBand, sPfcAut, sPfCNPJReceb, sPfUFReceb;
    double dPfValor = 0;
    TDateTime dtPfDataRec = 0;
};

bool EventoECONF(int pEmpresa, int pRevenda, int pSequencia, const QString& pTipoEvento, const QString& pChaveAcesso,
                 const QString& pWebService, const QString& MotivoEvento, double PNrRequisicao, TRetornoEvento& r,
                 int pFusoLocal, const QString& POrgao, const QString& pCNPJ, const TPagamentoECONF& pagamento);
bool EventoProrrogSuspICMS(int pEmpresa, int pRevenda, int pSequencia, const QString& pTipoEvento,
                           const QString& pChaveAcesso, const QString& pWebService, const QString& MotivoEvento,
                           const QString& sPfProtAutNFe, double PNrRequisicao, TRetornoEvento& r, int pFusoLocal,
                           const QString& POrgao, const QString& pCNPJ);
bool CartaCorrecaoNFe(int pEmpresa, int pRevenda, int pSequencia, const QString& pChaveAcesso, const QString& MotivoCC,
                      double PNrRequisicao, TRetornoEvento& r, int pFusoLocal, const QString& POrgao);

bool CancelaNFe(int pEmpresa, int pRevenda, const QString& pChaveAcesso, const QString& pProtocoloEmissao,
                const QString& pJustificativa, const QString& pWebService, const QString& pVersao,
                double PNrRequisicao, QString& pDescrStatusNFE, QString& pProtocoloCancel, int& pStatus,
                QString& pXmlCancel, int pFusoLocal, QString& pDanfe, const QString& sPfTipoEvento,
                int iPfSequencia);

}  // namespace NfeServer
