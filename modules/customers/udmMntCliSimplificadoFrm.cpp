/*
 * Backs a short customer registration form: it supplies the form's lists and defaults, checks
 * fields as the user leaves them, and writes a new customer with its dependent rows.
 * RetornaOnCreate and RetornaOnShow prepare the form, and the edt...Exit methods answer single
 * fields. btnOKClick checks all the input again in a fixed order, draws the customer code, builds
 * the main rows in memory and inserts them in one transaction. Results go back as value objects
 * whose datasets belong to the module through Copia. Company, branch and user come from the shared
 * Aplicacao, where btnOKClick also leaves the new code. Loyalty service failures are logged and do
 * not stop the registration.
 */
#include "modules/customers/udmMntCliSimplificadoFrm.h"

#include <QStringList>
#include <nlohmann/json.hpp>

#include "core/utils/QORUtils.h"
#include "core/utils/QORUtilsDocumentos.h"
#include "core/messages/QORUtilsMensagens.h"
#include "core/context/uAplicacao.h"
#include "core/connection/udmConexao.h"
#include "modules/billing/udmFaturamento2.h"
#include "modules/crm/udmFaturamento.h"
#include "modules/customers/GerPalvinMetodos.h"
#include "modules/customers/uServicosClientes.h"
#include "modules/general/functions/udmFuncoesGerais.h"
#include "modules/general/functions/udmFuncoesGeraisServer.h"
#include "modules/general/session/udmGeral.h"
#include "platform/data/Field.h"
#include "platform/sql/SQLConnection.h"
#include "platform/text/TextUtils.h"

TdmMntCliSimplificadoFrm* dmMntCliSimplificadoFrm = nullptr;

namespace {

// Any answer other than Yes counts as a refusal, so closing the question in another way stops the
// step that asked.
bool Confirma(const QString& pergunta) {
    return ExibeMensagem(pergunta, mtConfirmation, {mbYes, mbNo}) == mrYes;
}

// The text is taken by value, so the caller's string stays as it was. Each listed character is
// removed wherever it occurs: "123.456-7" without ".-" gives "1234567". An empty list returns the
// text unchanged.
QString SemCaracteres(QString texto, const QString& caracteres) {
    for (const QChar c : caracteres) {
        texto.remove(c);
    }
    return texto;
}

QString Sessao(const QString& coluna, const QString& tabela) {
    return ParametroRevenda(coluna, tabela);
}

// A row being put together: its values by column, in the order they were set.
class TLinha {
public:
    void Texto(const QString& coluna, const QString& valor) { Define(coluna).SetAsString(valor); }
    void Inteiro(const QString& coluna, qint64 valor) { Define(coluna).SetAsInteger(valor); }
    void Numero(const QString& coluna, double valor) { Define(coluna).SetAsFloat(valor); }
    void Data(const QString& coluna, TDateTime valor) { Define(coluna).SetAsDateTime(valor); }
    void Nulo(const QString& coluna) {
        if (TParam* param = valores_.Params.FindParam(coluna)) {
            param->Clear();
        }
    }
    // An empty value: the column not set, null, or a blank text.
    bool Vazio(const QString& coluna) const {
        // Missing, null and blank are treated alike because btnOKClick leaves a column unset when
        // the input cannot be used. A phone that is not a whole number therefore counts as empty
        // in the mandatory check, just as a blank street does.
        const TParam* param = valores_.Params.FindParam(coluna);
        return param == nullptr || param->IsNull() || param->AsString().trimmed().isEmpty();
    }
    void Insere(const QString& tabela) const { InsereLinha(tabela, valores_); }

private:
    // Finds the column before creating it, so setting the same column twice replaces the value
    // instead of listing the column twice in the insert. btnOKClick relies on this: ENVIADO_H3S
    // can be set at two places for one customer.
    TParam& Define(const QString& coluna) {
        TParam* param = valores_.Params.FindParam(coluna);
        return param ? *param : valores_.Params.CreateParam(ftUnknown, coluna);
    }
    // Holds just the columns that were set. The same list feeds the mandatory check and the
    // insert, so what is checked is what is written.
    TValoresSQL valores_;
};

// The descriptions of the mandatory fields of a table that the row leaves empty, among the fields
// the registration fills.
void CamposObrigatorios(const QString& tabela, const TLinha& linha, const QStringList& preenchidos,
                        bool foneObrigatorio, QStringList& faltando) {
    // VerificaCamposObr must run first: it prepares the list for this table in cdsCamposObr2, a
    // dataset shared through dmFaturamento2. A second call for another table uses the same
    // dataset, so the loop has to finish before the next call.
    dmFaturamento2->VerificaCamposObr(tabela);
    TClientDataSet& campos = *dmFaturamento2->cdsCamposObr2;
    for (campos.First(); !campos.Eof(); campos.Next()) {
        const QString nome = campos.FieldByName(QStringLiteral("NOME_CAMPO")).AsString();
        // The main phone is demanded only when the caller asks for it. This test comes before the
        // general one, so the field is skipped even if it were among the filled ones.
        if (nome == QLatin1String("FONE_PRINCIPAL") && !foneObrigatorio) {
            continue;
        }
        // A mandatory field that this form does not fill is ignored, since the user would have no
        // way to supply it here. Missing descriptions are appended, not replaced, so calls for
        // several tables build up one message.
        if (preenchidos.contains(nome) && linha.Vazio(nome)) {
            faltando.append(campos.FieldByName(QStringLiteral("DESCRICAO_CAMPO")).AsString());
        }
    }
}

// The number of the telephone call in progress, area code first; empty without one.
QString NumeroLigacao() {
    // Returns empty both when the session module does not exist and when the call has no positive
    // number, so the caller needs a single test for "no call".
    if (dmGeral == nullptr || dmGeral->NroLigacaoTelefonica() <= 0) {
        return {};
    }
    const int ddd = dmGeral->DDDLigacaoTelefonica();
    // An area code of 0 or less is left out instead of written as a zero. Area code 11 with number
    // 987654321 gives "11987654321"; without the area code the text is just "987654321".
    return (ddd > 0 ? QString::number(ddd) : QString()) + QString::number(dmGeral->NroLigacaoTelefonica());
}

}  // namespace

TdmMntCliSimplificadoFrm::TdmMntCliSimplificadoFrm(QObject* owner) : TdmModeloPadrao(owner) {
    setObjectName(QStringLiteral("dmMntCliSimplificadoFrm"));
}

// Hands the dataset from the unique_ptr to this module. The Qt parent is set before release, so
// the object has an owner at each moment and is destroyed with the module at the latest. The raw
// pointers in the result objects depend on this: a caller must not use them after the module is
// gone.
TClientDataSet* TdmMntCliSimplificadoFrm::Copia(std::unique_ptr<TClientDataSet> dataSet) {
    dataSet->setParent(this);
    return dataSet.release();
}

std::optional<TClientePalvinResult> TdmMntCliSimplificadoFrm::BuscaClientePalvin(const QString& pCpf,
                                                                                 int pTenantId, int pEmpresa,
                                                                                 int pRevenda) {
    // A failed lookup is logged and answered with nullopt, so the form goes on as it would without
    // loyalty data. The caller cannot tell a service failure from a lookup that was not made.
    try {
        TGerPalvinMetodos palvin;
        TClientePalvinResult cliente = palvin.ConsultaClientePalvin(pCpf, pEmpresa, pRevenda, pTenantId);
        return cliente;
    } catch (const std::exception& e) {
        qWarning("Consulta ao serviço de fidelidade falhou: %s", e.what());
        return std::nullopt;
    }
}

bool TdmMntCliSimplificadoFrm::RealizaCadastroPalvin(int pCliente, int pTenantId, int pEmpresa,
                                                     int pRevenda) {
    // The error stops here and becomes false. btnOKClick calls this after its commit, when the
    // customer already exists, so an exception leaving this method would report a failure for a
    // customer that was saved.
    try {
        TGerPalvinMetodos().CadastraClientePalvin(pEmpresa, pRevenda, pCliente, pTenantId);
        return true;
    } catch (const std::exception& e) {
        qWarning("Cadastro no serviço de fidelidade falhou: %s", e.what());
        return false;
    }
}

TResultadoRetornaOnCreate TdmMntCliSimplificadoFrm::RetornaOnCreate() {
    TResultadoRetornaOnCreate resultado;
    // The loyalty settings are optional for the form. If reading them fails, ConfiguracaoPalvin
    // keeps its initial value and the remaining settings are still filled.
    try {
        resultado.ConfiguracaoPalvin =
            TGerPalvinMetodos().GetConfiguracaoPalvin(Aplicacao->Empresa, Aplicacao->Revenda);
    } catch (const std::exception& e) {
        qWarning("Configuração do serviço de fidelidade não lida: %s", e.what());
    }
    resultado.UsaConsultaCliDataLake =
        Sessao(QStringLiteral("CONS_ONLINE_CLI"), QStringLiteral("GER_REVENDA")) == QLatin1String("S");
    // The user's own setting is read too, but the branch's decides the panel.
    PrimeiroValorSQL(QStringLiteral("select HABILITAR_PJ_PROSPECT from GER_USUARIO where USUARIO = :USUARIO"),
                     TValoresSQL().Inteiro(QStringLiteral("USUARIO"), Aplicacao->Usuario).Params);
    const bool obrigaCPF = Sessao(QStringLiteral("OBRIGA_CPF_CLI_SIMPLIFICADO"),
                                  QStringLiteral("CAC_PARAMETRO")) == QLatin1String("S");
    resultado.pnlDadosAdicionaisVisible = obrigaCPF;
    resultado.UsaSMS = UsaSMS(Aplicacao->Empresa, Aplicacao->Revenda);
    // Permission 83 lets the branch setting decide whether the document is required. A user
    // without it must give one even where the branch does not ask for it: with the setting at "N",
    // the result is false with the permission and true without it. The panel's visibility above
    // follows the setting alone.
    resultado.ObrigaCPF = dmGeral->PermissaoFuncao(Aplicacao->Usuario, 83) ? obrigaCPF : true;
    if (resultado.UsaSMS) {
        const int pais =
            Sessao(QStringLiteral("PAIS_CELULAR_PADRAO"), QStringLiteral("CAC_PARAMETRO")).toInt();
        // toInt gives 0 for an empty or non-numeric setting, so the form's own initial value stays
        // in place in that case.
        if (pais > 0) {
            resultado.edtPaisCelularValue = pais;
        }
    }
    resultado.edt_ICMS_Como_DescontoVisible = Sessao(QStringLiteral("ICMSDESONERADO_NOVAFORMULA"),
                                                     QStringLiteral("GER_REVENDA")) == QLatin1String("S");
    return resultado;
}

TResultadoRetornaOnShow TdmMntCliSimplificadoFrm::RetornaOnShow() {
    TResultadoRetornaOnShow resultado;
    auto parametros = ConsultaDataSet(
        QStringLiteral(
            "Select REQUISITAR_TELEFONE, CATEGORIA_PADRAO, REQUISITAR_CATEGORIA from CAC_PARAMETRO "
            "where EMPRESA = :EMPRESA and REVENDA = :REVENDA"),
        TValoresSQL()
            .Inteiro(QStringLiteral("EMPRESA"), Aplicacao->Empresa)
            .Inteiro(QStringLiteral("REVENDA"), Aplicacao->Revenda)
            .Params);
    // Without a parameter row for the branch these three results keep their initial values. The
    // fallback below then depends on the initial value of iPVCategoria.
    if (!parametros->IsEmpty()) {
        resultado.REQUISITAR_TELEFONE =
            parametros->FieldByName(QStringLiteral("REQUISITAR_TELEFONE")).AsString();
        resultado.BPVCategoria =
            parametros->FieldByName(QStringLiteral("REQUISITAR_CATEGORIA")).AsString() == QLatin1String("S");
        const TField& padrao = parametros->FieldByName(QStringLiteral("CATEGORIA_PADRAO"));
        // -1 marks "no default category". It is kept apart from a stored value so that the
        // fallback below can pick one from the category list.
        resultado.iPVCategoria = padrao.IsNull() ? -1 : padrao.AsFloat();
    }
    resultado.cdsPvCategoriaCliente =
        Copia(ConsultaDataSet(QStringLiteral("select * from FAT_CATEGORIA_CLIENTE order by CATEGORIA")));
    // With no default configured, the first category in code order is proposed. The list is sorted
    // by CATEGORIA, so that is the lowest code: with 3, 5 and 8 registered, 3 is chosen. An empty
    // list leaves -1.
    if (resultado.iPVCategoria == -1 && !resultado.cdsPvCategoriaCliente->IsEmpty()) {
        resultado.cdsPvCategoriaCliente->First();
        resultado.iPVCategoria =
            resultado.cdsPvCategoriaCliente->FieldByName(QStringLiteral("CATEGORIA")).AsFloat();
    }
    resultado.cdsPvTipoVia =
        Copia(ConsultaDataSet(QStringLiteral("select * from GER_TIPOVIA order by TIPOVIA")));
    resultado.cdsPvSegmento = Copia(ConsultaDataSet(
        QStringLiteral("select * from FAT_SEGMENTO where SEGMENTO IS NOT NULL order by SEGMENTO")));
    resultado.cdsPvEstado = Copia(ConsultaDataSet(QStringLiteral("select * from GER_ESTADO order by UF")));
    // Asking for code -1 is meant to match no row: the form gets the table's columns without
    // loading the postal codes. The customer dataset at the end of this method is opened in the
    // same way.
    resultado.cdsPvCEP = Copia(ConsultaDataSet(QStringLiteral("select * from FAT_CEP where CEP = -1")));
    resultado.cdsPvRegiao = Copia(
        ConsultaDataSet(QStringLiteral("select * from FAT_REGIAO where REGIAO IS NOT NULL order by REGIAO")));
    resultado.cdsPvRamoAtividade = Copia(
        ConsultaDataSet(QStringLiteral("select * from CAC_RAMO_ATIVIDADE order by DES_RAMO_ATIVIDADE")));
    resultado.cdsPvProfissoes = Copia(ConsultaDataSet(
        QStringLiteral("select * from FAT_PROFISSAO where PROFISSAO > 0 order by DES_PROFISSAO")));
    // Builds one text key from the three columns that identify a seller. SQL Server needs explicit
    // conversion and joins text with +, while the other branch uses the || operator. Company 1,
    // branch 2, seller 35 gives "1.2.35", the same column order and dot that btnSelVendedorClick
    // sets for its keys.
    const QString chave = Aplicacao->BancoDados == QLatin1String("SQLSERVER")
                              ? QStringLiteral(
                                    "convert(varchar,EMPRESA,103) + '.' + convert(varchar,REVENDA,103) + "
                                    "'.' + convert(varchar,VENDEDOR,103)")
                              : QStringLiteral("(EMPRESA || '.' || REVENDA || '.' || VENDEDOR)");
    resultado.cdsPvVendedor = Copia(ConsultaDataSet(
        QStringLiteral(" select FAT_VENDEDOR.EMPRESA, FAT_VENDEDOR.REVENDA, FAT_VENDEDOR.VENDEDOR, "
                       "FAT_VENDEDOR.NOME, FAT_VENDEDOR.DEPARTAMENTO, ") +
        chave + QStringLiteral(" CHAVE from FAT_VENDEDOR order by NOME")));
    resultado.cdsPvCadastro =
        Copia(ConsultaDataSet(QStringLiteral("select * from FAT_CLIENTE where cliente = -1 ")));
    return resultado;
}

TResultadoedtCEPExit TdmMntCliSimplificadoFrm::edtCEPExit(qint64 pCEP) {
    TResultadoedtCEPExit resultado;
    resultado.cdsCEP = Copia(ConsultaDataSet(QStringLiteral("SELECT * FROM FAT_CEP WHERE CEP = :Cep"),
                                             TValoresSQL().Inteiro(QStringLiteral("Cep"), pCEP).Params));
    // The permission is looked up only for a postal code that is not registered. When the code is
    // found, the field keeps its initial value and says nothing about the user's rights.
    if (resultado.cdsCEP->IsEmpty()) {
        resultado.PermissaoMenu58050 = dmGeral->PermissaoMenu(58050, Aplicacao->Empresa, Aplicacao->Revenda);
    }
    return resultado;
}

TResultadoedtCNPJExit TdmMntCliSimplificadoFrm::edtCNPJExit(const TParametrosedtCNPJExit& pFiltros) {
    TResultadoedtCNPJExit resultado;
    // Blanks and both slashes are removed as well as the usual punctuation, so the validators and
    // the registration lookup get the bare document: "12.345.678/0001-90" becomes
    // "12345678000190".
    const QString digitos = SemCaracteres(pFiltros.FedtCNPJText, QStringLiteral(" -./\\"));
    if (pFiltros.FradTipoPessoaItemIndex == 0 && !pFiltros.FedtCNPJText.isEmpty()) {
        resultado.CPFValido = ValidaCPF(digitos, false);
        if (resultado.CPFValido) {
            resultado.cpfs = digitos;
            resultado.edtCNPJText = FormataCPF(digitos);
            // The loyalty service is asked only after the CPF has passed validation, which spares
            // a remote call for mistyped numbers. The tenant, company and branch come from the
            // form, not from the session.
            if (pFiltros.FUtilizaPalvin == QLatin1String("S")) {
                resultado.ClientePalvin =
                    BuscaClientePalvin(digitos, pFiltros.FTenantId, pFiltros.FEmpresa, pFiltros.FRevenda);
            }
        }
    } else if (pFiltros.FradTipoPessoaItemIndex == 1 && !pFiltros.FedtCNPJText.isEmpty()) {
        resultado.CGCValido = ValidaCNPJ(digitos);
    }
    // Runs whatever the validation said, and also for an empty field. The answer is not used here,
    // so the result object does not show whether the document is already registered. Any kind of
    // person other than index 0 is looked up as "J".
    if (dmFaturamento != nullptr) {
        dmFaturamento->VerificaCpfCnpjCadastrado(
            digitos, pFiltros.FradTipoPessoaItemIndex == 0 ? QStringLiteral("F") : QStringLiteral("J"), 0);
    }
    return resultado;
}

// Checks run from cheap field tests to database lookups, and the first failure ends the call. The
// parameter object is changed on the way: the name loses its quotes and a blank registration is
// emptied, so a caller that reuses it sees the cleaned values. Some exits carry no Status, such as
// a declined question; the caller must then rely on ModalResultOK, which is set to true only when
// a customer was chosen or saved.
TResultadobtnOKClick TdmMntCliSimplificadoFrm::btnOKClick(TParametrosbtnOKClick& pFiltros) {
    TResultadobtnOKClick resultado;
    resultado.edtInscricaoEstadualText = pFiltros.FedtInscricaoEstadualText;
    // Captures the result by reference and returns a copy, so anything already filled, such as the
    // registration text, goes back together with the error.
    const auto falha = [&resultado](const QString& status, const QString& mensagem) {
        resultado.Status = status;
        resultado.MensagemErro = mensagem;
        return resultado;
    };
    const int pessoa = pFiltros.FradTipoPessoaItemIndex;
    // Check 1.
    if (pFiltros.FObrigaCPF && pFiltros.FedtCNPJEnabled && pFiltros.FedtCNPJText.trimmed().isEmpty()) {
        return falha(QStringLiteral("00001"), QStringLiteral("Cadastro de CPF é obrigatório."));
    }
    // Checks 2 to 4: the postal code against its register.
    if (!pFiltros.FedtCEPText.trimmed().isEmpty()) {
        bool ok = false;
        const qint64 cep = pFiltros.FedtCEPText.trimmed().toLongLong(&ok);
        // Text that is not a whole number is looked up as -1, which takes it down the same path as
        // an unregistered code. The field must hold digits alone: "12345-678" does not parse,
        // "12345678" does.
        auto linha = ConsultaDataSet(QStringLiteral("Select UF, CIDADE from FAT_CEP where CEP = :CEP"),
                                     TValoresSQL().Inteiro(QStringLiteral("CEP"), ok ? cep : -1).Params);
        const QString cidade =
            linha->IsEmpty() ? QString() : linha->FieldByName(QStringLiteral("CIDADE")).AsString();
        const QString uf = linha->IsEmpty() ? QString() : linha->FieldByName(QStringLiteral("UF")).AsString();
        // An unregistered code yields an empty city, so any typed city is refused here with 00002.
        // The comparison is exact, including case and accents, which means the form should carry
        // the city as the register has it.
        if (cidade != pFiltros.FedtCidadeText) {
            return falha(QStringLiteral("00002"),
                         QStringLiteral("Nome da cidade diferente do cadastro de CEP"));
        }
        if (uf != pFiltros.FcbxUFText) {
            return falha(QStringLiteral("00003"), QStringLiteral("UF diferente do cadastro de CEP"));
        }
        // Even when city and state agree with the register, the code must lie in the range of the
        // state. The message shows the accepted range so the user can correct either field.
        if (!ChecaCEP(cep, pFiltros.FcbxUFText)) {
            return falha(
                QStringLiteral("00004"),
                QStringLiteral("CEP [%1] inválido para o estado [%2].\r\nFaixa de CEP válidos para este "
                               "estado [%3].")
                    .arg(pFiltros.FedtCEPText, pFiltros.FcbxUFText, FaixaCEPValidos(pFiltros.FcbxUFText)));
        }
    }
    // Step 1.
    if (!pFiltros.FedtCNPJText.trimmed().isEmpty() &&
        pFiltros.FedtInscricaoEstadualText.trimmed().isEmpty()) {
        pFiltros.FedtInscricaoEstadualText.clear();
        resultado.edtInscricaoEstadualText.clear();
    }
    // Both quote characters are dropped from the name before it is stored: D'Avila becomes DAvila.
    // It runs before the name check further down, so a name made of quotes alone is refused as
    // empty.
    pFiltros.FedtNometext = SemCaracteres(pFiltros.FedtNometext, QStringLiteral("'\""));
    // Checks 5 to 8.
    if (!pFiltros.FedtCelularText.isEmpty() && pFiltros.FedtCelularText.length() <= 8) {
        return falha(QStringLiteral("00005"), QStringLiteral("Número de celular deve possuir 9 dígitos."));
    }
    // One of the two numbers is enough: the error comes only when both phone and mobile are blank.
    if (pFiltros.FVerificaTelefone && pFiltros.FedtTelefoneText.trimmed().isEmpty() &&
        pFiltros.FedtCelularText.trimmed().isEmpty()) {
        return falha(
            QStringLiteral("00006"),
            QStringLiteral("Campo requerido não informado. [%1]").arg(QStringLiteral("Telefone/Celular")));
    }
    // Two forms of the document are kept. This one, without the usual punctuation, goes to the
    // validators; the fully unmasked and trimmed one below is used for the database comparison and
    // for the CGC column, so stored and searched values have the same shape.
    const QString documento = SemCaracteres(pFiltros.FedtCNPJText, QStringLiteral(".-/"));
    const QString digitos = RetiraMascara(pFiltros.FedtCNPJText).trimmed();
    if (pessoa == 0 && !pFiltros.FedtCNPJText.isEmpty() && !ValidaCPF(documento, true)) {
        return falha(QStringLiteral("00007"), QStringLiteral("CPF informado não é válido."));
    }
    if (pessoa == 1 && !pFiltros.FedtCNPJText.isEmpty() && !ValidaCNPJ(documento)) {
        return falha(QStringLiteral("00008"), QStringLiteral("CNPJ informado não é válido."));
    }
    // Step 2.
    const QString fisJur = pessoa == 0   ? QStringLiteral("F")
                           : pessoa == 1 ? QStringLiteral("J")
                                         : QStringLiteral("O");
    // A person of the third kind is neither CPF nor CNPJ, so the lookup in step 4 does not cover
    // it. A positive answer here ends the call with no Status and nothing written.
    if (fisJur == QLatin1String("O") && dmFaturamento != nullptr &&
        dmFaturamento->VerificaCpfCnpjCadastrado(digitos, QStringLiteral("O"), 0)) {
        return resultado;
    }
    // Check 9: it answers the same code as the CPF check, which callers read.
    if (pFiltros.FBPVCategoria && pFiltros.FcbxCategoriaText.isEmpty()) {
        return falha(QStringLiteral("00007"),
                     QStringLiteral("Campo requerido não informado. [%1]").arg(QStringLiteral("Categoria")));
    }
    // Step 3: phones and e-mails of other customers.
    resultado.Nome_Cliente = Procura_Telefones(pFiltros.FedtDDDText, pFiltros.FedtTelefoneText,
                                               pFiltros.FedtDDD_CelularText, pFiltros.FedtCelularText, 0);
    if (!resultado.Nome_Cliente.isEmpty() &&
        !Confirma(QStringLiteral(
                      "Telefone Informado está Cadastrado para Cliente\r\n[%1]\r\nProsseguir mesmo assim?")
                      .arg(resultado.Nome_Cliente))) {
        return resultado;
    }
    resultado.Nome_Cliente = Procura_Email(pFiltros.FedtEmailCasaText, pFiltros.FedtEmailTrabalhoText, 0);
    if (!resultado.Nome_Cliente.isEmpty() &&
        !Confirma(QStringLiteral(
                      "Email informado está cadastrado para o cliente\r\n[%1]\r\nProsseguir mesmo assim?")
                      .arg(resultado.Nome_Cliente))) {
        return resultado;
    }
    // Step 4: the document already registered, compared as digits.
    if (!digitos.isEmpty() && (pessoa == 0 || pessoa == 1)) {
        auto existente =
            pessoa == 0
                ? ConsultaDataSet(
                      QStringLiteral(
                          "Select FC.CLIENTE, FC.NOME, FPF.CPF from FAT_CLIENTE FC, "
                          "FAT_PESSOA_FISICA FPF where FC.CLIENTE = FPF.CLIENTE AND FPF.CPF = :DOC"),
                      TValoresSQL().Texto(QStringLiteral("DOC"), digitos).Params)
                : ConsultaDataSet(
                      QStringLiteral(
                          "Select FC.CLIENTE, FC.NOME, FPJ.CGC from FAT_CLIENTE FC, "
                          "FAT_PESSOA_JURIDICA FPJ where FC.CLIENTE = FPJ.CLIENTE AND FPJ.CGC = :DOC"),
                      TValoresSQL().Texto(QStringLiteral("DOC"), digitos).Params);
        // A registered document ends the call either way, so no second customer is created for it.
        // Yes returns the existing code as the choice, and No returns with nothing chosen. The
        // session's Codigo_do_Cliente is not changed on this path.
        if (!existente->IsEmpty()) {
            const QString nome = existente->FieldByName(QStringLiteral("NOME")).AsString();
            if (Confirma(
                    QStringLiteral(
                        "Cliente [%1] já cadastrado com o CPF/CNPJ [%2]. Deseja usar o cliente existente? ")
                        .arg(nome, pFiltros.FedtCNPJText))) {
                resultado.nr_cliente = existente->FieldByName(QStringLiteral("CLIENTE")).AsInteger();
                resultado.Nome_Cliente = nome;
                resultado.ModalResultOK = true;
            }
            return resultado;
        }
    }
    // Step 5: the new code (the customer numerator lives under company 1, branch 1).
    const qint64 codigo =
        dmGeral->BuscaProximoNumero(1, 1, QStringLiteral("FAT_CLIENTE"), QStringLiteral("CLIENTE"), 1);
    // Guards against a numerator that lags behind the table: if it gives 120 while customer 120
    // exists, the insert is not attempted. A code of 0 or less is refused without a query. This
    // shares code 00008 with the CNPJ check, so the message is what tells them apart.
    if (codigo <= 0 ||
        PrimeiroValorSQL(QStringLiteral("select CLIENTE from FAT_CLIENTE WHERE CLIENTE = :CLIENTE"),
                         TValoresSQL().Inteiro(QStringLiteral("CLIENTE"), codigo).Params)
            .isValid()) {
        return falha(QStringLiteral("00008"),
                     QStringLiteral("O código informado no cadastro de numeradores já foi "
                                    "utilizado em outro cliente."));
    }
    // Step 6.
    const QString tipoCRM = Sessao(QStringLiteral("TIPO_CLIENTE"), QStringLiteral("CAC_PARAMETRO"));
    // The type from the branch settings replaces the initial Tipo only when one is configured.
    // This value decides below whether the person or company fields are checked as mandatory.
    if (!tipoCRM.isEmpty()) {
        resultado.Tipo = tipoCRM;
    }
    // Step 7.
    auto faturamento = ConsultaDataSet(
        QStringLiteral(
            "select BLOQUEIO_CREDITO, MARCAR_INCIDE_PIS_ST, MARCAR_INCIDE_COFINS_ST, MARCAR_INCIDE_CSLL, "
            "MARCAR_TRIBUTA_PCC_PECAS, VALOR_INICIAL_BASE_PCC from FAT_PARAMETRO where EMPRESA = :EMPRESA "
            "and REVENDA = :REVENDA"),
        TValoresSQL()
            .Inteiro(QStringLiteral("EMPRESA"), Aplicacao->Empresa)
            .Inteiro(QStringLiteral("REVENDA"), Aplicacao->Revenda)
            .Params);
    // The fallback applies to a missing parameter row and to a null column. A column holding an
    // empty text is returned as it is, without the fallback.
    const auto padrao = [&faturamento](const char* coluna, const QString& seNulo) {
        if (faturamento->IsEmpty() || faturamento->FieldByName(QString::fromLatin1(coluna)).IsNull()) {
            return seNulo;
        }
        return faturamento->FieldByName(QString::fromLatin1(coluna)).AsString();
    };
    const QString bloqueio = padrao("BLOQUEIO_CREDITO", QStringLiteral("1"));
    const QString pisST = padrao("MARCAR_INCIDE_PIS_ST", QStringLiteral("N"));
    const QString cofinsST = padrao("MARCAR_INCIDE_COFINS_ST", QStringLiteral("N"));
    const QString csll = padrao("MARCAR_INCIDE_CSLL", QStringLiteral("N"));
    const QString pcc = padrao("MARCAR_TRIBUTA_PCC_PECAS", QStringLiteral("N"));
    // 0 stands for "no base configured"; the company row then leaves VAL_BASE_PCC unset instead of
    // storing a zero.
    const double basePCC = faturamento->IsEmpty()
                               ? 0
                               : faturamento->FieldByName(QStringLiteral("VALOR_INICIAL_BASE_PCC")).AsFloat();
    // Step 8: the header.
    const bool sms = UsaSMS(Aplicacao->Empresa, Aplicacao->Revenda);
    TLinha cabecalho;
    cabecalho.Inteiro(QStringLiteral("CLIENTE"), codigo);
    // A new customer is its own holder, so both columns get the same code. With code 501, CLIENTE
    // and CLIENTE_TITULAR are both 501.
    cabecalho.Inteiro(QStringLiteral("CLIENTE_TITULAR"), codigo);
    cabecalho.Texto(QStringLiteral("FISJUR"), fisJur);
    // Fixed starting values for a new customer, mixed with three computed ones: the credit block
    // from the billing parameters, the type from the form and the SMS consent, which follows
    // whether the branch uses SMS.
    for (const auto& [coluna, valor] : std::initializer_list<std::pair<const char*, QString>>{
             {"CLIFOR", QStringLiteral("C")},
             {"SITUACAO_CREDITO", QStringLiteral("0")},
             {"BLOQUEIO_CREDITO", bloqueio},
             {"PRODUTOR_RURAL", QStringLiteral("N")},
             {"PRODUTOR_RURAL_SEM_CONTRA_NOTA", QStringLiteral("N")},
             {"TIPOCLI", pFiltros.FTipo},
             {"COBRA_TAXA", QStringLiteral("N")},
             {"RECEBE_EMAIL", QStringLiteral("S")},
             {"RECEBE_MALADIRETA", QStringLiteral("S")},
             {"ACEITA_CONTATADO", QStringLiteral("S")},
             {"ACEITA_SMS", sms ? QStringLiteral("S") : QStringLiteral("N")},
             {"TIPO_DEPENDENTE", QStringLiteral("T")},
             {"EMITE_CUPOM", QStringLiteral("S")},
             {"EMITE_NOTAS_FISCAIS", QStringLiteral("S")},
             {"NOME_PAIS", QStringLiteral("BRASIL")},
             {"CLIENTE_ESTRANGEIRO", QStringLiteral("N")},
             {"SITUACAO_IRREGULAR", QStringLiteral("N")}}) {
        cabecalho.Texto(QString::fromLatin1(coluna), valor);
    }
    cabecalho.Inteiro(QStringLiteral("ENDERECO_MALA"), 1);
    cabecalho.Inteiro(QStringLiteral("CODIGO_PAIS"), 1058);
    // Present only when the customer was already known to the loyalty service; otherwise the
    // column is left out of the insert.
    if (pFiltros.FIdPalvin > 0) {
        cabecalho.Inteiro(QStringLiteral("ID_PALVIN"), pFiltros.FIdPalvin);
    }
    if (pFiltros.FbUtilizaNissanDI) {
        cabecalho.Texto(QStringLiteral("ENVIADO_H3S"), QStringLiteral("N"));
    }
    // Check 10 with step 9.
    if (pFiltros.FedtNometext.isEmpty()) {
        return falha(
            QStringLiteral("00009"),
            QStringLiteral("O campo %1 deve ser preenchido.").arg(QStringLiteral("nome do cliente")));
    }
    cabecalho.Texto(QStringLiteral("NOME"), pFiltros.FedtNometext);
    // These columns are written as integers, so the texts are parsed together in one loop.
    // Pointers are used to avoid copying the strings.
    const std::pair<const char*, const QString*> numeros[] = {
        {"DDD_TELEFONE", &pFiltros.FedtDDDText},        {"RAMAL", &pFiltros.FedtRamalText},
        {"DDD_CELULAR", &pFiltros.FedtDDD_CelularText}, {"PAIS_CELULAR", &pFiltros.FedtPaisCelularText},
        {"CEP_ENTREGA", &pFiltros.FedtCEPText},         {"TELEFONE", &pFiltros.FedtTelefoneText},
        {"CELULAR", &pFiltros.FedtCelularText},
    };
    for (const auto& [coluna, texto] : numeros) {
        // Whole numbers of any length: a nine-digit mobile keeps every digit.
        bool ok = false;
        const qint64 valor = texto->trimmed().toLongLong(&ok);
        // Text that does not parse leaves the column unset and raises no error here. A phone typed
        // as "3456-7890" is therefore not stored, and if TELEFONE is mandatory, step 10 reports it
        // as missing.
        if (ok) {
            cabecalho.Inteiro(QString::fromLatin1(coluna), valor);
        }
    }
    // The form passes the description of the street type but the customer stores its code. An
    // unknown description leaves the column unset, which the mandatory check can then report.
    const QVariant tipoVia =
        PrimeiroValorSQL(QStringLiteral("select TIPOVIA from GER_TIPOVIA where DES_TIPOVIA = :DESCRICAO"),
                         TValoresSQL().Texto(QStringLiteral("DESCRICAO"), pFiltros.FcbxTipoViaText).Params);
    if (tipoVia.isValid()) {
        cabecalho.Texto(QStringLiteral("TIPOVIA_ENTREGA"), tipoVia.toString());
    }
    cabecalho.Texto(QStringLiteral("LOGRADOURO_ENTREGA"), pFiltros.FedtEnderecoText);
    cabecalho.Texto(QStringLiteral("COMPLEMENTO_ENTREGA"), pFiltros.FedtComplementoText);
    cabecalho.Texto(QStringLiteral("BAIRRO_ENTREGA"), pFiltros.FedtBairroText);
    cabecalho.Texto(QStringLiteral("MUNICIPIO_ENTREGA"), pFiltros.FedtCidadeText);
    cabecalho.Texto(QStringLiteral("E_MAIL_TRABALHO"), pFiltros.FedtEmailTrabalhoText);
    cabecalho.Texto(QStringLiteral("E_MAIL_CASA"), pFiltros.FedtEmailCasaText);
    if (!pFiltros.FcbxUFText.isEmpty()) {
        cabecalho.Texto(QStringLiteral("UF_ENTREGA"), pFiltros.FcbxUFText);
    }
    if (pFiltros.FcbxRegiaoKeyValue > 0) {
        cabecalho.Inteiro(QStringLiteral("REGIAO"), pFiltros.FcbxRegiaoKeyValue);
    }
    if (!pFiltros.FedtOrigemCadastroText.isEmpty()) {
        cabecalho.Texto(QStringLiteral("MAILING"), pFiltros.FedtOrigemCadastroText);
    }
    // The text decides whether a category was chosen, and the key is what gets stored, so the form
    // must keep the two in step.
    if (!pFiltros.FcbxCategoriaText.isEmpty()) {
        cabecalho.Inteiro(QStringLiteral("CATEGORIA"), pFiltros.FcbxCategoriaKeyValue);
    }
    cabecalho.Data(QStringLiteral("DTA_CADASTRO"), Aplicacao->DataProcessamento);
    cabecalho.Data(QStringLiteral("DTA_ULTIMA_ALTERACAO"), Aplicacao->DataProcessamento);
    cabecalho.Texto(QStringLiteral("ICMS_COMO_DESCONTO"),
                    pFiltros.FbICMS_COMO_DESCONTO ? QStringLiteral("S") : QStringLiteral("N"));
    if (Aplicacao->Marca() == QLatin1String("MITS") || Aplicacao->Marca() == QLatin1String("SUZU")) {
        cabecalho.Texto(QStringLiteral("ENVIADO_DBM"), QStringLiteral("N"));
    }
    if (Aplicacao->Marca() != QLatin1String("HON") && Aplicacao->Marca() != QLatin1String("HOND") &&
        Aplicacao->Marca() != QLatin1String("HONDA")) {
        cabecalho.Texto(QStringLiteral("ENVIADO_H3S"), QStringLiteral("N"));
    }
    // Step 10: mandatory header fields.
    QStringList faltando;
    QStringList abas;
    const bool foneObrigatorio = false;  // the telephony integration's main-phone flag is not present here
    // The customer type from the form decides whether the header fields are checked at all. The
    // tab name is recorded at the same time, so the final message names the places that were
    // checked.
    if (dmFaturamento2->VerificaTipoClienteObr(pFiltros.FTipo)) {
        abas.append(QStringLiteral("Cadastro de Cliente"));
        QStringList preenchidos = {QStringLiteral("DDD_TELEFONE"),
                                   QStringLiteral("TELEFONE"),
                                   QStringLiteral("RAMAL"),
                                   QStringLiteral("DDD_CELULAR"),
                                   QStringLiteral("CELULAR"),
                                   QStringLiteral("CEP_ENTREGA"),
                                   QStringLiteral("TIPOVIA_ENTREGA"),
                                   QStringLiteral("LOGRADOURO_ENTREGA"),
                                   QStringLiteral("COMPLEMENTO_ENTREGA"),
                                   QStringLiteral("BAIRRO_ENTREGA"),
                                   QStringLiteral("MUNICIPIO_ENTREGA"),
                                   QStringLiteral("E_MAIL_TRABALHO"),
                                   QStringLiteral("E_MAIL_CASA"),
                                   QStringLiteral("UF_ENTREGA"),
                                   QStringLiteral("REGIAO"),
                                   QStringLiteral("MAILING"),
                                   QStringLiteral("CATEGORIA")};
        // The mobile's country code is demanded only in branches that use SMS.
        if (sms) {
            preenchidos.append(QStringLiteral("PAIS_CELULAR"));
        }
        CamposObrigatorios(QStringLiteral("FAT_CLIENTE"), cabecalho, preenchidos, foneObrigatorio, faltando);
    }
    // Step 11: the prospect rule.
    const QString cpfSemRG = Sessao(QStringLiteral("CPF_SEM_RG_PROSPECT"), QStringLiteral("CAC_PARAMETRO"));
    // All three conditions are needed: the branch forbids it, the customer is of type P, and no
    // identity or state registration was given. The user is warned on the spot and the call ends
    // without Status, so the caller has no second message to show.
    if (cpfSemRG == QLatin1String("N") && pFiltros.FedtInscricaoEstadualText.isEmpty() &&
        pFiltros.FTipo == QLatin1String("P")) {
        ExibeMensagem(
            QStringLiteral("Não foi informado a [Identidade] ou [Inscrição Estadual] para cadastro.\r\n\r\n"
                           "Conforme parâmetro em: [Brolle - Parâmetros - Módulo - Aba Geral - SubAba "
                           "Inclusão de Clientes] campo [Cadastrar CPF/CNPJ de clientes prospect sem "
                           "RG/Inscrição Estadual]."),
            mtWarning, {mbOK});
        return resultado;
    }
    // Steps 12 and 13: the person or company row.
    std::optional<TLinha> fisica;
    std::optional<TLinha> juridica;
    // The separator goes into the item itself because the list is later joined with nothing
    // between. The header tab and a person tab give "Cadastro de Cliente e Pessoa Física"; a
    // person tab alone gets no " e " in front.
    const auto junta = [&abas](const QString& aba) {
        abas.append(abas.isEmpty() ? aba : QStringLiteral(" e ") + aba);
    };
    if (pessoa == 0 && !pFiltros.FedtCNPJText.isEmpty()) {
        fisica.emplace();
        fisica->Inteiro(QStringLiteral("CLIENTE"), codigo);
        fisica->Texto(QStringLiteral("CPF"), SemCaracteres(pFiltros.FedtCNPJText, QStringLiteral(".-")));
        fisica->Texto(QStringLiteral("IDENTIDADE"), pFiltros.FedtInscricaoEstadualText);
        fisica->Texto(QStringLiteral("CARTEIRA_HABILITACAO"), pFiltros.FedtCNHText);
        // The list position counts from 0 and the stored code from 1: position 0 is stored as 1,
        // position 2 as 3. With nothing selected the position is -1, the sum is 0 and the column
        // stays unset.
        if (pFiltros.FedtEstadoCivilItemIndex + 1 >= 1) {
            fisica->Inteiro(QStringLiteral("ESTADO_CIVIL"), pFiltros.FedtEstadoCivilItemIndex + 1);
        }
        fisica->Inteiro(QStringLiteral("CONTADOR"), 0);
        // The same selection field serves both kinds of person: its key is stored as the
        // profession here and as RAMO_ATIVIDADE in the company row, so the form must load it with
        // the list that fits the kind chosen.
        if (pFiltros.FcbxRamoAtividadeKeyValue > 0) {
            fisica->Inteiro(QStringLiteral("PROFISSAO"), pFiltros.FcbxRamoAtividadeKeyValue);
        }
        // A date of 0 or less is taken as "not informed" and leaves the column unset.
        if (pFiltros.FedtDataNascimentoDate > 0) {
            fisica->Data(QStringLiteral("DTA_NASCIMENTO"), pFiltros.FedtDataNascimentoDate);
        }
        if (resultado.Tipo != QLatin1String("P")) {
            junta(QStringLiteral("Pessoa Física"));
            CamposObrigatorios(QStringLiteral("FAT_PESSOA_FISICA"), *fisica,
                               {QStringLiteral("CPF"), QStringLiteral("IDENTIDADE"),
                                QStringLiteral("CARTEIRA_HABILITACAO"), QStringLiteral("PROFISSAO")},
                               foneObrigatorio, faltando);
        }
    }
    if (pessoa == 1 && !pFiltros.FedtCNPJText.isEmpty()) {
        juridica.emplace();
        juridica->Inteiro(QStringLiteral("CLIENTE"), codigo);
        // Digits only, as every CNPJ is compared.
        juridica->Texto(QStringLiteral("CGC"), digitos);
        // A company without a state registration is stored as ISENTO. Because the column then has
        // a value, the mandatory check below does not report it as missing.
        juridica->Texto(QStringLiteral("INSCRICAO_ESTADUAL"), pFiltros.FedtInscricaoEstadualText.isEmpty()
                                                                  ? QStringLiteral("ISENTO")
                                                                  : pFiltros.FedtInscricaoEstadualText);
        if (pFiltros.FcbxRamoAtividadeKeyValue > 0) {
            juridica->Inteiro(QStringLiteral("RAMO_ATIVIDADE"), pFiltros.FcbxRamoAtividadeKeyValue);
        }
        juridica->Inteiro(QStringLiteral("CONTADOR"), 0);
        juridica->Texto(QStringLiteral("INCIDE_PIS_ST"), pisST);
        juridica->Texto(QStringLiteral("INCIDE_COFINS_ST"), cofinsST);
        juridica->Texto(QStringLiteral("INCIDE_CSLL"), csll);
        juridica->Texto(QStringLiteral("CALCULA_PCC_PECAS"), pcc);
        if (basePCC > 0) {
            juridica->Numero(QStringLiteral("VAL_BASE_PCC"), basePCC);
        }
        if (resultado.Tipo != QLatin1String("P")) {
            junta(QStringLiteral("Pessoa Jurídica"));
            CamposObrigatorios(QStringLiteral("FAT_PESSOA_JURIDICA"), *juridica,
                               {QStringLiteral("CGC"), QStringLiteral("INSCRICAO_ESTADUAL"),
                                QStringLiteral("RAMO_ATIVIDADE")},
                               foneObrigatorio, faltando);
        }
    }
    // Check 11 with step 14.
    if (!faltando.isEmpty()) {
        return falha(
            QStringLiteral("00010"),
            QStringLiteral("[Erro 2544] É necessário preencher o(s) campo(s) [%1], conforme definido em "
                           "[Faturamento - Parâmetros - Aba [%2]]. ")
                .arg(faltando.join(QStringLiteral(", ")), abas.join(QString())));
    }
    // The person or company row, and the loyalty registration, only when the branch registers
    // documents without RG/IE or one was given.
    const bool gravaDocumento =
        cpfSemRG == QLatin1String("S") || !pFiltros.FedtInscricaoEstadualText.isEmpty();
    // Steps 15 and 16, one transaction: no partial customer stays behind.
    TSQLConnection& conexao = *dmConexao->SQLConnection;
    conexao.StartTransaction();
    try {
        // The header goes in first because each row that follows carries its customer code.
        cabecalho.Insere(QStringLiteral("FAT_CLIENTE"));
        // A chosen segment is recorded twice: as a row of the customer's segments and as the
        // default on the header. The update can use the same parameter list because its statement
        // names the same two parameters, CLIENTE and SEGMENTO.
        if (pFiltros.FcbxSegmentoKeyValue > 0) {
            const TValoresSQL segmento =
                TValoresSQL()
                    .Inteiro(QStringLiteral("CLIENTE"), codigo)
                    .Inteiro(QStringLiteral("SEGMENTO"), pFiltros.FcbxSegmentoKeyValue);
            InsereLinha(QStringLiteral("FAT_CLIENTE_SEGMENTO"), segmento);
            ExecutaSQL(
                QStringLiteral("UPDATE FAT_CLIENTE SET SEGMENTO_PADRAO = :SEGMENTO WHERE CLIENTE = :CLIENTE"),
                segmento.Params);
        }
        if (gravaDocumento && juridica) {
            juridica->Insere(QStringLiteral("FAT_PESSOA_JURIDICA"));
        }
        if (gravaDocumento && fisica) {
            fisica->Insere(QStringLiteral("FAT_PESSOA_FISICA"));
        }
        TValoresSQL vendedor;
        vendedor.Inteiro(QStringLiteral("CLIENTE"), codigo);
        // The seller picked in the form wins, with the company and branch that seller belongs to.
        // Otherwise the user's own seller code is used, with the session's company and branch. If
        // neither exists, the list keeps CLIENTE alone.
        if (pFiltros.FcbxVendedorKeyValue > 0) {
            vendedor.Inteiro(QStringLiteral("EMPRESA"), pFiltros.FcdsVendedorEMPRESA)
                .Inteiro(QStringLiteral("REVENDA"), pFiltros.FcdsVendedorREVENDA)
                .Inteiro(QStringLiteral("VENDEDOR"), pFiltros.FcdsVendedorVENDEDOR)
                .Inteiro(QStringLiteral("DEPARTAMENTO"), pFiltros.FcdsVendedorDEPARTAMENTO);
        } else if (Aplicacao->VendedorUsuario > 0) {
            vendedor.Inteiro(QStringLiteral("EMPRESA"), Aplicacao->Empresa)
                .Inteiro(QStringLiteral("REVENDA"), Aplicacao->Revenda)
                .Inteiro(QStringLiteral("VENDEDOR"), Aplicacao->VendedorUsuario)
                .Inteiro(QStringLiteral("DEPARTAMENTO"), Aplicacao->DepartamentoUsuario);
        }
        // A count of 1 means that only CLIENTE was set and there is no seller to link, so no row
        // is written. With a seller the count is 5 at this point.
        if (vendedor.Params.Count() > 1) {
            vendedor.Data(QStringLiteral("DTA_INCLUSAO"), Aplicacao->DataProcessamento);
            InsereLinha(QStringLiteral("FAT_CLIENTE_VENDEDOR"), vendedor);
        }
        conexao.Commit();
    } catch (const Exception& e) {
        // Undoes each insert made since StartTransaction, then reports the database's own message
        // under 00012, so the user can correct the cause and confirm again.
        conexao.Rollback();
        return falha(QStringLiteral("00012"), QStringLiteral("Cliente não gravado.\r\n") + e.Message());
    }
    // After the customer is written: the loyalty registration and the after-sales contact are
    // follow-ups of their own; a failure of either is logged and leaves the customer in place.
    if (gravaDocumento && pFiltros.FUtilizaPalvin == QLatin1String("S") && pFiltros.FTenantId > 0) {
        RealizaCadastroPalvin(static_cast<int>(codigo), pFiltros.FTenantId, pFiltros.FEmpresa,
                              pFiltros.FRevenda);
    }
    // Step 17.
    resultado.Nome_Cliente = pFiltros.FedtNometext;
    try {
        dmGeral->GravaContatoPosVenda(Aplicacao->Empresa, Aplicacao->Revenda, static_cast<int>(codigo), 0,
                                      Aplicacao->Usuario, QStringLiteral("M"), Aplicacao->BancoDados,
                                      QString(), QString(), QString());
    } catch (const Exception& e) {
        qWarning("Contato de pós-venda do cliente %lld não gravado: %s", codigo, qUtf8Printable(e.Message()));
    }
    // The new code goes into the session only once the customer is committed, and also when the
    // contact above could not be written. Other code that reads Codigo_do_Cliente therefore does
    // not get a code from a rolled-back insert.
    Aplicacao->Codigo_do_Cliente = static_cast<int>(codigo);
    resultado.nr_cliente = static_cast<int>(codigo);
    resultado.ModalResultOK = true;
    return resultado;
}

TResultadoedtCodClienteChange TdmMntCliSimplificadoFrm::edtCodClienteChange(
    const QString& pedtCodClienteText) {
    TResultadoedtCodClienteChange resultado;
    bool ok = false;
    const qint64 cliente = pedtCodClienteText.trimmed().toLongLong(&ok);
    // The customer's kind is not known at this point, so both tables are searched and FISJUR tells
    // which one answered. Column aliases give both halves the same shape. Text that is not a whole
    // number searches for -1, so the caller still gets a dataset with its columns.
    resultado.cdsDigitro = Copia(ConsultaDataSet(
        QStringLiteral(
            " select 'F' FISJUR, FPI.TELEFONE_COMERCIAL TELEFONE, FPI.DDD_COMERCIAL DDD from "
            "FAT_PESSOA_FISICA FPI where FPI.CLIENTE = :CLIENTE union select 'J' FISJUR, "
            "FPJ.TELEFONE_LOCADOR TELEFONE, FPJ.DDD_LOCADOR DDD from FAT_PESSOA_JURIDICA FPJ where "
            "FPJ.CLIENTE = :CLIENTE"),
        TValoresSQL().Inteiro(QStringLiteral("CLIENTE"), ok ? cliente : -1).Params));
    return resultado;
}

TResultadoBtnAtualizaClienteClick TdmMntCliSimplificadoFrm::BtnAtualizaClienteClick(
    const TParametrosBtnAtualizaClienteClick& pFiltros) {
    TResultadoBtnAtualizaClienteClick resultado;
    bool ok = false;
    const qint64 cliente = pFiltros.FedtCodClienteText.trimmed().toLongLong(&ok);
    // Both a phone type and a numeric customer code are needed, and the two cases share one
    // message. This is checked before any call data is read.
    if ((!pFiltros.FrbtTelefoneChecked && !pFiltros.FrbtCelularChecked && !pFiltros.FrbtFaxChecked &&
         !pFiltros.FrbtComercialChecked) ||
        !ok) {
        resultado.Status = QStringLiteral("00001");
        resultado.MensagemErro =
            QStringLiteral("Selecione um cliente e o tipo de telefone para atualização.");
        return resultado;
    }
    try {
        const QString ligacao = NumeroLigacao();
        // The area code is the first two digits; the number is all the rest, so a nine-digit
        // mobile keeps every digit.
        const bool semDDD = ligacao.length() < 5;
        const QString numero = semDDD ? ligacao : ligacao.mid(2);
        // With no call in progress nothing is updated, yet the method still ends normally and
        // returns the customer code.
        if (!numero.isEmpty()) {
            TValoresSQL valores;
            valores.InteiroDoTexto(QStringLiteral("NUMERO"), numero)
                .Inteiro(QStringLiteral("CLIENTE"), cliente);
            if (semDDD) {
                // The area code is written as null instead of being left out: the statements below
                // name :DDD in any case, and an old area code must not stay beside the new number.
                valores.Nulo(QStringLiteral("DDD"), ftLargeint);
            } else {
                valores.InteiroDoTexto(QStringLiteral("DDD"), ligacao.left(2));
            }
            QString sql;
            // If more than one option arrives checked, the first in this order wins and one number
            // is updated. The commercial phone comes last and is the one kept outside FAT_CLIENTE:
            // kind "F" goes to the person table, any other value to the company table.
            if (pFiltros.FrbtTelefoneChecked) {
                sql = QStringLiteral("update FAT_CLIENTE set TELEFONE = :NUMERO, DDD_TELEFONE = :DDD");
            } else if (pFiltros.FrbtCelularChecked) {
                sql = QStringLiteral("update FAT_CLIENTE set CELULAR = :NUMERO, DDD_CELULAR = :DDD");
            } else if (pFiltros.FrbtFaxChecked) {
                sql = QStringLiteral("update FAT_CLIENTE set FAX = :NUMERO, DDD_FAX = :DDD");
            } else if (pFiltros.FsPvFisJur == QLatin1String("F")) {
                sql = QStringLiteral(
                    "update FAT_PESSOA_FISICA set TELEFONE_COMERCIAL = :NUMERO, DDD_COMERCIAL = :DDD");
            } else {
                sql = QStringLiteral(
                    "update FAT_PESSOA_JURIDICA set TELEFONE_LOCADOR = :NUMERO, DDD_LOCADOR = :DDD");
            }
            // The customer filter is added here for all five statements. A statement added above
            // must not bring its own where, and must use the same NUMERO and DDD parameters.
            ExecutaSQL(sql + QStringLiteral(" where CLIENTE = :CLIENTE"), valores.Params);
        }
        resultado.FCodigo_do_Cliente = pFiltros.FedtCodClienteText;
    } catch (const Exception& e) {
        resultado.Status = QStringLiteral("00002");
        resultado.MensagemErro = e.Message();
        // "-1" replaces the customer code on failure, so a caller that reads just this field can
        // still tell that the update did not go through.
        resultado.FCodigo_do_Cliente = QStringLiteral("-1");
    }
    return resultado;
}

TResultadobtnSelOrigemClick TdmMntCliSimplificadoFrm::btnSelOrigemClick(const QString& pSelecionados) {
    TResultadoSelecao resultado;
    // SelRegistro is one selection dialog shared with btnSelVendedorClick, so its settings carry
    // over between uses. The columns are cleared before being added, or those of the previous
    // selection would remain. The key must name a column title, and the columns follow the order
    // of the select list.
    SelRegistro->Connection = dmConexao->SQLConnection;
    SelRegistro->SetCampoChave(QStringLiteral("Descrição"));
    SelRegistro->Caption = QStringLiteral("Seleção de Origens");
    SelRegistro->ChaveTipoString = false;
    SelRegistro->Columns.Clear();
    SelRegistro->Columns.Add(QStringLiteral("Origem"), 5);
    SelRegistro->Columns.Add(QStringLiteral("Descrição"), 50);
    SelRegistro->CommandText = QStringLiteral(
        "Select ORIGEM_CADASTRO, DES_ORIGEM_CADASTRO from FAT_ORIGEM_CADASTRO where ATIVO = 'S' order by "
        "DES_ORIGEM_CADASTRO");
    SelRegistro->Indice = 0;
    SelRegistro->MultiplaEscolha = false;
    SelRegistro->ExecutaSelRegistro = ExecutaSelRegistroAplicacao;
    SelRegistro->Selecionados = pSelecionados;
    // The selection is read back after Execute because the same property carries the initial
    // choice in and the user's choice out. Execute's answer is returned beside it so the caller
    // can tell whether to apply it.
    resultado.Execute = SelRegistro->Execute(true);
    resultado.Selecionados = SelRegistro->Selecionados;
    return resultado;
}

TResultadobtnSelVendedorClick TdmMntCliSimplificadoFrm::btnSelVendedorClick(const QString& pSelecionados) {
    TResultadoSelecao resultado;
    SelRegistro->Connection = dmConexao->SQLConnection;
    SelRegistro->SeparadorCampos = QStringLiteral(".");
    // A seller is identified by company, branch and code together, since the code alone may repeat
    // between branches. The titles listed here must match those added below. With the dot as
    // separator, the parts follow the same pattern as the CHAVE column of RetornaOnShow.
    SelRegistro->SetCampoChave(QStringLiteral("Emp.;Rev.;Cód."));
    SelRegistro->Caption = QStringLiteral("Seleção de Vendedores");
    SelRegistro->ChaveTipoString = false;
    SelRegistro->Columns.Clear();
    SelRegistro->Columns.Add(QStringLiteral("Emp."), 6);
    SelRegistro->Columns.Add(QStringLiteral("Rev."), 6);
    SelRegistro->Columns.Add(QStringLiteral("Cód."), 6);
    SelRegistro->Columns.Add(QStringLiteral("Vendedor"), 45);
    SelRegistro->Columns.Add(QStringLiteral("Dep."), 6);
    SelRegistro->CommandText =
        QStringLiteral(" select EMPRESA, REVENDA, VENDEDOR, NOME, DEPARTAMENTO from FAT_VENDEDOR     ");
    SelRegistro->Indice = 0;
    SelRegistro->MultiplaEscolha = false;
    SelRegistro->ExecutaSelRegistro = ExecutaSelRegistroAplicacao;
    SelRegistro->Selecionados = pSelecionados;
    resultado.Execute = SelRegistro->Execute(true);
    resultado.Selecionados = SelRegistro->Selecionados;
    return resultado;
}

TResultadobtnBuscaClienteDataLakeClick TdmMntCliSimplificadoFrm::btnBuscaClienteDataLakeClick(
    const QString& pCpfCnpj) {
    TResultadobtnBuscaClienteDataLakeClick resultado;
    const QString resposta = dmFuncoesGerais->dmFuncoesGeraisServer->BuscaClienteDataLake(
        pCpfCnpj, Aplicacao->LoginUsuario, Aplicacao->CNPJ, QString());
    // An empty answer means there is no data to show: the result goes back with its initial values
    // and Execute is not set.
    if (resposta.isEmpty()) {
        return resultado;
    }
    // Tells that an answer arrived, not that it could be read. If the text is not valid JSON,
    // Execute stays true and the fields come out empty.
    resultado.Execute = true;
    // The last argument turns parse exceptions off: invalid text gives a discarded value, which is
    // not an object, so the reader below returns empty texts instead of throwing.
    const nlohmann::json objeto = nlohmann::json::parse(resposta.toStdString(), nullptr, false);
    // Reads one member and tolerates its absence: a missing name, a null or a value that is not a
    // string gives an empty text. A house number sent as 120 is therefore left empty, while "120"
    // is read. The flag converts to upper case; the document and the e-mail are kept as received.
    const auto texto = [](const nlohmann::json& origem, const char* nome, bool maiusculas) {
        if (!origem.is_object()) {
            return QString();
        }
        const auto item = origem.find(nome);
        if (item == origem.end() || !item->is_string()) {
            return QString();
        }
        const QString valor = QString::fromStdString(item->get<std::string>());
        return maiusculas ? AnsiUpperCase(valor) : valor;
    };
    resultado.Genero = texto(objeto, "gender", true);
    resultado.Cpf = texto(objeto, "cpf", false);
    resultado.Telefone = texto(objeto, "phone", true);
    resultado.Nome = texto(objeto, "name", true);
    resultado.Email = texto(objeto, "email", false);
    // The address is a nested object. When it is missing, a null value takes its place, so the
    // address fields below come out empty without tests of their own.
    const nlohmann::json endereco =
        objeto.is_object() && objeto.contains("address") ? objeto["address"] : nlohmann::json();
    resultado.Cidade = texto(endereco, "city", true);
    resultado.Endereco = texto(endereco, "street", true);
    resultado.Bairro = texto(endereco, "district", true);
    resultado.Estado = texto(endereco, "state", true);
    resultado.Pais = texto(endereco, "country", true);
    resultado.Complemento = texto(endereco, "complement", true);
    resultado.Numero = texto(endereco, "number", true);
    resultado.Cep = texto(endereco, "zipcode", true);
    return resultado;
}
