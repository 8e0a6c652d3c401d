/*
 * Declares the contract between the registration form and its logic module. The form copies what
 * its controls hold into a parameter class, calls the method named after the event, and reads the
 * answer from a result class derived from TResposta. The simpler events take plain arguments
 * instead. Lists come back as raw TClientDataSet pointers, so who owns them matters to both sides.
 */
#pragma once
// Logic of the simplified customer registration: checks the typed data against the postal codes
// and the branch's parameters, finds duplicates, and writes the customer header, its person or
// company row, segment, salesperson and after-sales contact in one transaction; also the lists,
// look-ups and selections the form needs.

#include <QString>
#include <memory>
#include <optional>

#include "modules/crm/udmModeloPadrao.h"
#include "modules/customers/GerPalvinClasses.h"
#include "modules/general/session/uResposta.h"
#include "platform/data/ClientDataSet.h"
#include "platform/datetime/DateTime.h"

// A snapshot of the form at the moment of confirming, so the logic needs no access to the
// controls. Phone, area code and document fields stay as text, which keeps leading zeros and tells
// an empty box from a zero. The key values are plain integers that start at 0, so 0 alone cannot
// say whether an entry was picked.
class TParametrosbtnOKClick {
public:
    bool FObrigaCPF = false, FedtCNPJEnabled = true;
    QString FedtCNPJText, FedtCEPText, FedtCidadeText, FcbxUFText, FedtInscricaoEstadualText, FedtNometext,
        FedtCelularText;
    bool FVerificaTelefone = false;
    QString FedtTelefoneText;
    // -1 stands for no option chosen, because 0 is already the first option. The same holds for
    // the marital status index further down.
    int FradTipoPessoaItemIndex = -1;
    bool FBPVCategoria = false;
    QString FcbxCategoriaText;
    int FcbxCategoriaKeyValue = 0;
    QString FcbxTipoViaText, FedtDDDText, FedtDDD_CelularText, FedtEmailCasaText, FedtEmailTrabalhoText,
        FTipo, FedtCNHText;
    int FcbxRamoAtividadeKeyValue = 0;
    QString FedtRamalText, FedtPaisCelularText, FedtEnderecoText, FedtComplementoText, FedtBairroText;
    int FcbxRegiaoKeyValue = 0;
    QString FedtOrigemCadastroText;
    int FcbxSegmentoKeyValue = 0, FcbxVendedorKeyValue = 0, FcdsVendedorEMPRESA = 0, FcdsVendedorREVENDA = 0,
        FcdsVendedorVENDEDOR = 0, FcdsVendedorDEPARTAMENTO = 0;
    TDateTime FedtDataNascimentoDate = 0;
    int FedtEstadoCivilItemIndex = -1;
    bool FbUtilizaNissanDI = false;
    int FIdPalvin = 0, FTenantId = 0;
    QString FUtilizaPalvin;
    int FEmpresa = 0, FRevenda = 0;
    bool FbICMS_COMO_DESCONTO = false;
};

class TParametrosedtCNPJExit {
public:
    QString FedtCNPJText;
    int FradTipoPessoaItemIndex = -1, FTenantId = 0;
    QString FUtilizaPalvin;
    int FEmpresa = 0, FRevenda = 0;
};

class TParametrosBtnAtualizaClienteClick {
public:
    QString FedtCodClienteText;
    // Four independent flags: the type itself does not stop two from being true, or none.
    bool FrbtTelefoneChecked = false, FrbtCelularChecked = false, FrbtFaxChecked = false,
         FrbtComercialChecked = false;
    QString FsPvFisJur;
};

// The defaults describe an unconfirmed registration: customer number 0 and ModalResultOK false. A
// result returned early therefore does not read as a success.
class TResultadobtnOKClick : public TResposta {
public:
    QString edtInscricaoEstadualText, Nome_Cliente;
    int nr_cliente = 0;
    QString Tipo;
    bool ModalResultOK = false;
};

class TResultadoRetornaOnCreate : public TResposta {
public:
    bool pnlDadosAdicionaisVisible = false, ObrigaCPF = false, UsaSMS = false, UsaConsultaCliDataLake = false;
    double edtPaisCelularValue = 0;
    bool edt_ICMS_Como_DescontoVisible = false;
    // None when the branch's configuration could not be read.
    std::optional<TPalvinConfiguracaoModel> ConfiguracaoPalvin;
};

class TResultadoRetornaOnShow : public TResposta {
public:
    QString REQUISITAR_TELEFONE;
    bool BPVCategoria = false;
    double iPVCategoria = 0;
    // Owned by the logic module until the form takes them over.
    TClientDataSet *cdsPvCategoriaCliente = nullptr, *cdsPvTipoVia = nullptr, *cdsPvSegmento = nullptr,
                   *cdsPvEstado = nullptr, *cdsPvCEP = nullptr, *cdsPvRegiao = nullptr,
                   *cdsPvRamoAtividade = nullptr, *cdsPvProfissoes = nullptr, *cdsPvVendedor = nullptr,
                   *cdsPvCadastro = nullptr;
};

class TResultadoedtCEPExit : public TResposta {
public:
    // Plain pointer: destroying or copying this result neither frees nor duplicates the data set.
    // It is null unless a method fills it, so test it before use.
    TClientDataSet* cdsCEP = nullptr;
    bool PermissaoMenu58050 = false;
};

class TResultadoedtCNPJExit : public TResposta {
public:
    bool CPFValido = false, CGCValido = false;
    QString edtCNPJText, cpfs;
    // Empty unless a customer was filled in; check has_value() before reading it.
    std::optional<TClientePalvinResult> ClientePalvin;
};

class TResultadoedtCodClienteChange : public TResposta {
public:
    TClientDataSet* cdsDigitro = nullptr;
};

class TResultadoBtnAtualizaClienteClick : public TResposta {
public:
    QString FCodigo_do_Cliente;
};

// Shared by the origin and salesperson selections through the two aliases below, so a field added
// here appears in both.
class TResultadoSelecao : public TResposta {
public:
    bool Execute = false;
    QString Selecionados;
};
using TResultadobtnSelOrigemClick = TResultadoSelecao;
using TResultadobtnSelVendedorClick = TResultadoSelecao;

class TResultadobtnBuscaClienteDataLakeClick : public TResposta {
public:
    bool Execute = false;
    QString Genero, Cpf, Ddd, Telefone, Nome, Email, Cidade, Endereco, Bairro, Estado, Pais, Complemento,
        Numero, Cep;
};

class TdmMntCliSimplificadoFrm : public TdmModeloPadrao {
    Q_OBJECT
public:
    explicit TdmMntCliSimplificadoFrm(QObject* owner = nullptr);

    TResultadoRetornaOnCreate RetornaOnCreate();
    TResultadoRetornaOnShow RetornaOnShow();
    // Takes the parameters by non-const reference, unlike edtCNPJExit and BtnAtualizaClienteClick,
    // so callers must allow for their object being changed by the call.
    TResultadobtnOKClick btnOKClick(TParametrosbtnOKClick& pFiltros);
    // The postal code travels as a number, which drops leading zeros: 01001000 arrives as 1001000.
    // Turning it back into text means padding to eight digits.
    TResultadoedtCEPExit edtCEPExit(qint64 pCEP);
    TResultadoedtCNPJExit edtCNPJExit(const TParametrosedtCNPJExit& pFiltros);
    TResultadoedtCodClienteChange edtCodClienteChange(const QString& pedtCodClienteText);
    TResultadoBtnAtualizaClienteClick BtnAtualizaClienteClick(
        const TParametrosBtnAtualizaClienteClick& pFiltros);
    TResultadobtnSelOrigemClick btnSelOrigemClick(const QString& pSelecionados);
    TResultadobtnSelVendedorClick btnSelVendedorClick(const QString& pSelecionados);
    TResultadobtnBuscaClienteDataLakeClick btnBuscaClienteDataLakeClick(const QString& pCpfCnpj);
    std::optional<TClientePalvinResult> BuscaClientePalvin(const QString& pCpf, int pTenantId, int pEmpresa,
                                                           int pRevenda);
    bool RealizaCadastroPalvin(int pCliente, int pTenantId, int pEmpresa, int pRevenda);

private:
    // Takes the data set by value, so the caller has to move it in and no longer holds it
    // afterwards; what comes back is a raw pointer.
    TClientDataSet* Copia(std::unique_ptr<TClientDataSet> dataSet);
};

extern TdmMntCliSimplificadoFrm* dmMntCliSimplificadoFrm;
