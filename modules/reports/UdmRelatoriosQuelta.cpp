/*
 * Sets up the report datasets by name when the module is constructed, so that report code can find
 * them by that name later. Construction runs in a fixed order: the datasets first, then their
 * columns and formats, then the pointers and handlers that depend on them, and last the server
 * twin. Ad-hoc queries are passed straight to that twin, so they need a fully constructed module.
 * A global pointer gives access to the module constructed last.
 */
#include "modules/reports/UdmRelatoriosQuelta.h"

#include "modules/reports/UdmRelatoriosQueltaServer.h"
#include "platform/data/Field.h"

TdmRelatoriosQuelta* dmRelatoriosQuelta = nullptr;

TdmRelatoriosQuelta::TdmRelatoriosQuelta(QObject* owner) : TDataModuleClient(owner) {
    setObjectName(QStringLiteral("dmRelatoriosQuelta"));
    // Set before DataModuleCreate, so code that runs during the setup can already reach the module
    // through the global.
    dmRelatoriosQuelta = this;
    DataModuleCreate();
}

TdmRelatoriosQuelta::~TdmRelatoriosQuelta() {
    // A module constructed later may have taken over the global; destroying the older one must not
    // clear it.
    if (dmRelatoriosQuelta == this) {
        dmRelatoriosQuelta = nullptr;
    }
}

void TdmRelatoriosQuelta::DataModuleCreate() {
    for (const char* nome : {"cdsAplicacao",
                             "cdsEquipe",
                             "cdsMecanico",
                             "cdsRazaoTitulos",
                             "cdsControleHoras",
                             "cdsAuxiliar",
                             "cdsDIRFDespesas",
                             "cdsDemoReceita",
                             "cdsPosicaoTitulos",
                             "cdsOrdemServico",
                             "cdsVendasWEBEST",
                             "cdsVendasWEBESTResumo",
                             "cdsAux",
                             "cdsAux1",
                             "cdsAux2",
                             "cdsAux3",
                             "cdsAux4",
                             "cdsAux5",
                             "cdsAux6",
                             "cdsParametroCDT",
                             "cdsMKLS35",
                             "cdsSecao",
                             "cdsTipoServico",
                             "cdsRelGer9",
                             "cdsIndiceFinanceiro",
                             "cdsValorIndice",
                             "cdsAgenda",
                             "cdsVendedoresAgrupados",
                             "cdsTotMecanico",
                             "cdsTotServico",
                             "cdsConVeiculo",
                             "cdsRelAnaliseVendas",
                             "cdsAuxItem"}) {
        ClientDataSet(QString::fromLatin1(nome));
    }
    for (const char* nome :
         {"sdsAuxiliar", "sdsAux", "sdsAux1", "sdsAux2", "sdsAux3", "sdsAux4", "sdsAux5", "sdsAux6"}) {
        // These names get the TSQLDataSetVorn type instead of the default one.
        ClientDataSet<TSQLDataSetVorn>(QString::fromLatin1(nome));
    }
    // In-memory sets their users fill.
    for (const char* nome :
         {"cdsResVendaServico", "cdsCamposArquivo", "cdsFamo1",   "cdsFamo2",   "cdsFamo3",
          "cdsFamo4",           "cdsFamo5",         "cdsFamo6",   "cdsFamo7",   "cdsTotFamo3",
          "cdsTotFamo4",        "cdsRelGer1",       "cdsRelGer2", "cdsRelGer3", "cdsRelGer4",
          "cdsRelGer5",         "cdsRelGer6",       "cdsRelGer7", "cdsRelGer8", "cdsRelGer10",
          "cdsGiroEstoque",     "cdsIndicadoresDQ"}) {
        ClientDataSet(QString::fromLatin1(nome));
    }
    DeclaraDataSetsRelatorio();
    FormatosDataSetsRelatorio();
    // The lookup goes by object name, so it must follow the creation above; a missing name would
    // give null, and cdsAgenda is dereferenced below.
    cdsAgenda = DataSetPorNome(QStringLiteral("cdsAgenda"));
    cdsCamposArquivo = DataSetPorNome(QStringLiteral("cdsCamposArquivo"));
    // Owned by the module through its Qt parent, so no explicit delete is needed.
    DtsCamposArquivo = new TDataSource(this);
    DtsCamposArquivo->setObjectName(QStringLiteral("DtsCamposArquivo"));
    DtsCamposArquivo->SetDataSet(cdsCamposArquivo);

    UsaHandlersPadrao(*cdsAgenda);
    cdsAgenda->SetIndexFieldNames(QStringLiteral("CONTADOR"));
    cdsAgenda->AfterOpen = [](TDataSet& dataSet) {
        // The column is looked up at each opening and skipped when absent. The mask takes hours
        // and minutes, and its escaped zeros fix the seconds at 00.
        if (TField* hora = dataSet.FindField(QStringLiteral("HORA_GERACAO"))) {
            hora->EditMask = QStringLiteral("!90:00:\\0\\0;1;_");
        }
    };
    CriaServidorPar<TdmRelatoriosQueltaServer>();
}

// Searches direct children only and gives null when no client dataset has the name, so callers
// must check names they did not create here.
TClientDataSet* TdmRelatoriosQuelta::DataSetPorNome(const QString& nome) const {
    return findChild<TClientDataSet*>(nome, Qt::FindDirectChildrenOnly);
}

TDataPacket TdmRelatoriosQuelta::RetornaDataOleVariant(const QString& pSelect) {
    // The cast relies on DataModuleCreate having created the twin with exactly this type.
    return static_cast<TdmRelatoriosQueltaServer*>(Servidor())->RetornaDataOleVariant(pSelect);
}
