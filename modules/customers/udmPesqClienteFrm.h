#pragma once
// Logic of the customer filter search: builds the query from the filled filters (every typed
// value bound), runs it into the caller's dataset, works out each customer's available credit
// when a balance range is given, and tries companies when an "all kinds" search finds nothing.

#include <QString>

#include "modules/crm/udmModeloPadrao.h"
#include "modules/general/session/uResposta.h"
#include "platform/data/ClientDataSet.h"
#include "platform/datetime/DateTime.h"

class TParametrosBtnPesquisarClick {
public:
    QString FEdtCGCCPFText, Fprocura, FEdtNomeText, FedtEnderecoText, FEdtCidadeText, FEdtUfText, FEdtCepText,
        FEdtDDDText, FEdtTelefoneText, FEdtDDDCelularText, FEdtCelularText, FDBCbxCategoriaText, FEdtRGText,
        FDBramo1Text, FDBramo2Text, FUltimo_Contato, FEdtValorBuscaText, FEdtValorBusca2Text;
    int FRgpPessoaItemIndex = 0, FDBCbxCategoriaKeyValue = 0, FRgpClassificaItemIndex = 0,
        FDBramo1KeyValue = 0, FDBramo2KeyValue = 0;
    bool FchkCategoriaCliChecked = false, FEdtRGEnabled = false, FChkNascimentoEnabled = false,
         FChkNascimentoChecked = false, FBuscaPossivelConjugeDependente = false,
         FBuscaFornecedoreServicoTerceiro = false;
    TDateTime FDtpIniDate = 0, FDtpFimDate = 0;
};

class TResultadoBtnPesquisarClick : public TResposta {
public:
    TClientDataSet* cdsConCliente = nullptr;
    bool Fechar = false;
};

class TResultadoBuscaOnCreate : public TResposta {
public:
    TClientDataSet* cdsCategoriaCli = nullptr;
    TClientDataSet* cdsRamoAtividade = nullptr;
};

class TdmPesqClienteFrm : public TdmModeloPadrao {
    Q_OBJECT
public:
    explicit TdmPesqClienteFrm(QObject* owner = nullptr);

    // Private copies of the customer categories and of the business lines (owned by the module).
    TResultadoBuscaOnCreate BuscaOnCreate();
    // cdsConsulta null: a dataset of the module's own.
    TResultadoBtnPesquisarClick BuscaBtnPesquisarClick(TParametrosBtnPesquisarClick& pFiltros,
                                                       TClientDataSet* cdsConsulta);

    // The query and its values; condicao tells whether any condition was written.
    QString MontaSQLPesquisa(const TParametrosBtnPesquisarClick& pFiltros, TParams& valores,
                             bool& condicao) const;

private:
    void Consulta(const TParametrosBtnPesquisarClick& pFiltros, TClientDataSet& cds) const;
    // SALDO of every row and the balance range on the rows; false when no range was given.
    bool FiltraSaldo(const TParametrosBtnPesquisarClick& pFiltros, TClientDataSet& cds) const;
    TClientDataSet* cdsPvConsulta = nullptr;
};

extern TdmPesqClienteFrm* dmPesqClienteFrm;
