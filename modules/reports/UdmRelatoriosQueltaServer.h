#pragma once
// The server half of the report pair: the report datasets of the suite on the program's
// connection, and the ad-hoc query that answers one SELECT as a data packet from a connection of
// its own.

#include <QString>

#include "core/connection/uDataModulePair.h"
#include "platform/data/DataPacket.h"
#include "platform/data/DataSource.h"
#include "platform/sql/SQLDataSet.h"

class TdmRelatoriosQueltaServer : public TDataModuleServer {
    Q_OBJECT
public:
    explicit TdmRelatoriosQueltaServer(QObject* owner = nullptr);
    ~TdmRelatoriosQueltaServer() override;

    // The rows of one SELECT, read on a clone of the connection so that the shared connection's
    // open datasets are not disturbed. Anything but a single SELECT is refused, and so is a result
    // that could not be copied whole.
    TDataPacket RetornaDataOleVariant(const QString& pSelect);
    // Completes a report's title rows (a packet, in and out) with the sums of their cheque
    // devolutions, devolutions and payments; the dates bound the period when both read as dates.
    // A failing statement raises and the packet stays as it came.
    void BuscaDevolucoesCheques(TDataPacket& pcdsFin, const QString& pDataIni, const QString& pDataFim);
    void BuscaDevolucoesEfetuados(TDataPacket& pcdsFin, const QString& pDataIni, const QString& pDataFim);
    void BuscaLancamentosEfetuados(TDataPacket& pcdsFin, bool pBonus, bool pFloorPlan, bool pHoldBack,
                                   bool pContribuicao, const QString& pDataIni, const QString& pDataFim);
    // Issued payables' vehicle values; the follow-ups of each title appended to the history packet.
    void BuscaValoresAdicionais(TDataPacket& pcdsFin);
    void BuscaHistoricoTitulos(TDataPacket& pcdsFin, TDataPacket& pcdsHisTit);
    // Parts (pConsiderar 0), vehicles (1), services (2) or all three (3) with the approximate tax
    // of their public price for the state; a failure gives the rows so far and its text in pErro.
    TDataPacket ValImpostoIBPT(const QString& pSituacoes, const QString& pUF, int pConsiderar, QString& pErro);
    // The position of the titles the caller's SELECT returns, as of pDataFim (read as a date and
    // time) or the processing date: a "G" row per title unless pSomenteRes, and an "R" row of
    // ageing totals per summary group. A failure gives the rows so far and its text in pErro.
    TDataPacket PosicaoTitulos(bool pSomenteRes, const QString& pComando, int pQuebraCont, const QString& pQuebras,
                               int pTipoData, int pIdentificacao, bool pTipo2, bool pTipo5, int pVencerVencido,
                               const QString& pDataFim, int pNroDias1, int pNroDias2, int pNroDias3, int pNroDias4,
                               QString& pErro, bool ConsiderarTitulosFinalSemana, bool ImprimeHistorico);
    // The rows of the caller's vehicle-stock SELECT in the managerial stock's columns, the first
    // row of a chassis kept; the financing columns only when pFinanceira is not empty.
    TDataPacket EstoqueGerencialVei(const QString& pComando, const QString& pFinanceira, QString& pErro);

    // Closes the SQL dataset of that component name; raises when the module has none.
    void FechaSds(const QString& pNomeSds);
    void DSServerModuleDestroy();
    void CriadmServer() {}

    TSQLDataSet* sdsConsultaLoc;
    TSQLDataSet* sdsAgenda;
    TDataSource* dtsTitulosResumo;
};

// Whether the text is one SELECT statement (an ending ";" allowed, none inside).
bool ComandoSelectUnico(const QString& texto);

extern TdmRelatoriosQueltaServer* dmRelatoriosQueltaServer;
