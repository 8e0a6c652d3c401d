#pragma once
// The client half of the report pair: the report datasets that the suite's report programs open,
// bound to the twin's providers, and the ad-hoc query they call.

#include <QString>
#include <functional>

#include "core/connection/SQLDataSetVorn.h"
#include "core/connection/uDataModulePair.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataPacket.h"
#include "platform/data/DataSource.h"
#include "platform/datetime/DateTime.h"

class TdmRelatoriosQueltaServer;

// Loads the detail rows of the master's current row for an export.
using GetFuncaoCarregaTabelaDetalhe = std::function<void()>;
// Text appended to each master line of an export.
using TFunWriteLn = std::function<QString(TDataSet&)>;

class TdmRelatoriosQuelta : public TDataModuleClient {
    Q_OBJECT
public:
    explicit TdmRelatoriosQuelta(QObject* owner = nullptr);
    ~TdmRelatoriosQuelta() override;

    // The rows of one SELECT as a data packet (see the server half).
    TDataPacket RetornaDataOleVariant(const QString& pSelect);
    // Forwarders of the title lookups: the caller's dataset is replaced by the completed rows only
    // once the twin answered.
    void BuscaDevolucoesCheques(TClientDataSet& pcdsFin, const QString& pDataIni, const QString& pDataFim);
    void BuscaDevolucoesEfetuados(TClientDataSet& pcdsFin, const QString& pDataIni, const QString& pDataFim);
    void BuscaLancamentosEfetuados(TClientDataSet& pcdsFin, bool pBonus, bool pFloorPlan, bool pHoldBack,
                                   bool pContribuicao, const QString& pDataIni, const QString& pDataFim);
    void BuscaValoresAdicionais(TClientDataSet& pcdsFin);
    void BuscaHistoricoTitulos(TClientDataSet& pcdsFin, TClientDataSet& pcdsHisTit);
    TDataPacket ValImpostoIBPT(const QString& pSituacoes, const QString& pUF, int pConsiderar, QString& pErro);
    TDataPacket PosicaoTitulos(bool pSomenteRes, const QString& pComando, int pQuebraCont, const QString& pQuebras,
                               int pTipoData, int pIdentificacao, bool pTipo2, bool pTipo5, int pVencerVencido,
                               TDateTime pDataFim, int pNroDias1, int pNroDias2, int pNroDias3, int pNroDias4,
                               QString& pErro, bool ConsiderarTitulosFinalSemana, bool ImprimeHistorico);
    TDataPacket EstoqueGerencialVei(const QString& pComando, const QString& pFinanceira, QString& pErro);
    // The user codes of a comma-separated list of seller codes, joined by ", "; anything but a
    // list of numbers is refused.
    QString BuscarVendedor(const QString& pCodigo, int pEmpresa, int pRevenda);

    // Export of report rows to a ";"-separated text file. The chosen columns are the names in
    // CamposTabelaMaster and CamposTabelaDetalhe, each in single quotes, joined by commas.
    void CriaDatasetCamposArquivo();
    // Lets the user pick the columns of dtsTabela to export (the master's or the detail's list);
    // a cancelled pick stores "Cancelou". The column list is recreated by the caller before each.
    void SelecionaCamposArquivo(TDataSet& dtsTabela, bool TabelaMaster, const QString& NomeTabela);
    static bool EncontrouCampo(const QString& lista, const QString& Campo);
    static QString RemoveCRLF(const QString& pLinha);
    // Master rows with the detail rows of each on lines of their own.
    void GeraTextoRelatorios(TDataSet& dtsTabelaMaster, bool TabelaDetalhe, TDataSet* dtsTabelaDetalhe,
                             const GetFuncaoCarregaTabelaDetalhe& FuncaoCarregaTabelaDetalhe,
                             bool EscreveDetalheVazio, const TFunWriteLn& FuncaoWriteLn);
    // Master rows only, appended to an existing file when asked.
    void GeraTextoRelatorios(TDataSet& dtsTabelaMaster, bool TabelaDetalhe, const TFunWriteLn& FuncaoWriteLn,
                             bool FazAppend, bool ExibeMensagem);

    // Master and detail on common lines: with pRepeteCapa one line per detail row that starts with
    // its master's values, otherwise one line per master row with the groups of all its detail
    // rows (the header names iLcNumeroOpcional groups). Without a detail table, the master rows.
    void GeraTextoRelatoriosUmaLinha(TDataSet& dtsTabelaMaster, bool TabelaDetalhe, TDataSet* dtsTabelaDetalhe,
                                     const GetFuncaoCarregaTabelaDetalhe& FuncaoCarregaTabelaDetalhe,
                                     int iLcNumeroOpcional, bool pRepeteCapa);

    // The client dataset of that name, or none.
    TClientDataSet* DataSetPorNome(const QString& nome) const;

    TClientDataSet* cdsAgenda;
    TClientDataSet* cdsCamposArquivo;
    TDataSource* DtsCamposArquivo;
    QString CamposTabelaMaster;
    QString CamposTabelaDetalhe;
    GetFuncaoCarregaTabelaDetalhe vGetFuncaoCarregaTabelaDetalhe;

private:
    void DataModuleCreate();
    // The report datasets' declared columns, orders and display formats.
    void DeclaraDataSetsRelatorio();
    void FormatosDataSetsRelatorio();
    TdmRelatoriosQueltaServer& Gemeo() const;
};

extern TdmRelatoriosQuelta* dmRelatoriosQuelta;
