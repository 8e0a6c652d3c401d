// The billing parameter tables kept by the billing screens: each dataset audited with its own
// key, the neutral defaults of the commission cross references, the formula and variable
// commission details, the Z reduction that takes its tax-substitution rows with it, and the
// expense processes.
#include "core/messages/QORUtilsMensagens.h"
#include "core/context/uAplicacao.h"
#include "core/connection/udmConexao.h"
#include "modules/billing/udmFaturamento2.h"
#include "platform/data/Field.h"
#include "platform/data/Params.h"
#include "platform/sql/SQLConnection.h"
#include "platform/text/Exceptions.h"

namespace {

struct TCadastro {
    // Holds the client dataset's name, which PreparaCadastros passes to DataSetPorNome and also
    // looks up in its antesDoPost map. It must match the component name exactly, because a
    // different spelling would find neither the dataset nor its hook.
    const char* dataSet;
    const char* tabela;
    // These are field names of the dataset, handed to UsaAuditoria as the key that identifies the
    // audited record.
    QStringList chave;  // in the audit's order
    // Two entries set this to false, cdsRefCruzVendas and cdsRefCruzChefia. Their tables appear a
    // second time under the cdsMnt datasets, where the default true applies.
    bool auditaExclusao = true;
};

// Returns a QStringList so that keys can be built by concatenation: kEmpresaRevenda +
// Nomes({"FORMULA"}) gives EMPRESA, REVENDA, FORMULA in that order.
QStringList Nomes(std::initializer_list<const char*> nomes) {
    QStringList lista;
    for (const char* nome : nomes) {
        lista.append(QLatin1String(nome));
    }
    return lista;
}

const QStringList kEmpresaRevenda = Nomes({"EMPRESA", "REVENDA"});

// Builds the list that PreparaCadastros walks. A table that needs auditing gets one entry here,
// plus an entry in the antesDoPost map if its records need values filled in before the post.
std::vector<TCadastro> Cadastros() {
    const QStringList reducao = kEmpresaRevenda + Nomes({"IMPRESSORA", "DTA_REDUCAO"});
    // Thirteen fields form this key, two from kEmpresaRevenda and eleven more. It is shared by the
    // two datasets over FAT_COMISSAO_VENDAS, so both identify a record in the same way.
    const QStringList cruzVendas =
        kEmpresaRevenda + Nomes({"DEPARTAMENTO", "SECAO", "MODALIDADE", "TIPO_ITEM", "CATEGORIA_ITEM", "VEI_NOVO_USADO",
                                 "TIPO_TRANSACAO", "CATEGORIA", "CODFISCAL_OPERACAO", "GRUPO_DESCONTO", "VENDEDOR"});
    const QStringList cruzChefia = kEmpresaRevenda + Nomes({"TIPO_FUNCIONARIO", "DEPARTAMENTO", "SECAO", "TIPO_ITEM",
                                                            "CATEGORIA_ITEM", "VEI_NOVO_USADO"});
    return {
        {"cdsImpressoraFiscal", "FAT_IMPRESSORA_FISCAL", kEmpresaRevenda + Nomes({"IMPRESSORA"})},
        {"cdsReducaoZ", "FAT_IMP_FISCAL_REDUCAOZ", reducao},
        {"cdsReducaoBase", "FAT_IMP_FISCAL_BASE", reducao + Nomes({"POSICAO_IMPRESSORA"})},
        {"cdsReducaoST", "FAT_IMP_FISCAL_REDZ_ST", reducao + Nomes({"CODFISCAL_OPERACAO_ST"})},
        {"cdsImpFiscalAliq", "FAT_IMP_FISCAL_ALIQUOTA",
         kEmpresaRevenda + Nomes({"IMPRESSORA", "POSICAO_IMPRESSORA", "CODIGO_TRIBUTACAO"})},
        {"cdsRefCruzadaAliq", "FAT_IMP_FISCAL_REFERENCIA", kEmpresaRevenda + Nomes({"IMPRESSORA", "POSICAO_IMPRESSORA"})},
        {"cdsCodFiscalOperacao2", "FAT_CODFISCAL_OPERACAO", kEmpresaRevenda + Nomes({"CODFISCAL_OPERACAO"})},
        {"cdsCodigoContabil", "FAT_CODIGO_CONTABIL", kEmpresaRevenda + Nomes({"CODIGO_CONTABIL"})},
        {"cdsRefCSTPisCofins", "FAT_CST_PIS_COFINS",
         kEmpresaRevenda + Nomes({"TIPO_TRANSACAO", "CODFISCAL_OPERACAO", "PESSOA_FISICA_JURIDICA",
                                  "COM_SEM_BASE_PIS_COFINS", "COM_SEM_VALOR_PIS_COFINS", "POSICAO_FISCAL1",
                                  "POSICAO_FISCAL2"})},
        {"cdsRefNCMCodTribCFOP", "FAT_REF_NCM_COD_TRIB",
         kEmpresaRevenda +
             Nomes({"NCM_INICIAL", "NCM_FINAL", "TIPO_TRANSACAO", "CATEGORIA", "UF", "COD_TRIBUTACAO_ORI"})},
        {"cdsImpostoNcmNbs", "FAT_IMPOSTO_NCM_NBS", Nomes({"UF", "TABELA_NCM_NBS", "CODIGO_NCM_NBS"})},
        {"cdsInscrEstadST", "GER_INSCR_ESTADUAL_ST", kEmpresaRevenda + Nomes({"UF"})},
        {"cdsModeloNFUsoFiscal", "FAT_MODELO_NF_USOFISCAL", Nomes({"COD_MODELO_NF_USOFISCAL"})},
        {"cdsFormulaComissao", "FAT_FORMULA_COMISSAO", kEmpresaRevenda + Nomes({"FORMULA"})},
        {"cdsLinhaFormula", "FAT_LINHA_FORMULA_COMIS", kEmpresaRevenda + Nomes({"FORMULA", "SEQUENCIA"})},
        {"cdsComissaoVariavel", "FAT_COMISSAO", kEmpresaRevenda + Nomes({"COD_COMISSAO"})},
        {"cdsComissaoSequencia", "FAT_COMISSAO_VARIAVEL", kEmpresaRevenda + Nomes({"COD_COMISSAO", "SEQUENCIA"})},
        {"cdsRefCruzVendas", "FAT_COMISSAO_VENDAS", cruzVendas, false},
        {"cdsMntRefCruzVendas", "FAT_COMISSAO_VENDAS", cruzVendas},
        {"cdsRefCruzChefia", "FAT_COMISSAO_CHEFIA", cruzChefia, false},
        {"cdsMntRefCruzChefia", "FAT_COMISSAO_CHEFIA", cruzChefia},
        {"cdsMntRefCruzMecanico", "FAT_COMISSAO_MECANICO",
         kEmpresaRevenda + Nomes({"TIPO_OS", "CATEGORIA_OS", "CATEGORIA_SERVICO", "MECANICO"})},
    };
}

// Replaces a null only. A value already entered stays, including a zero or an empty text.
void SeNulo(TDataSet& dataSet, const char* campo, const QVariant& valor) {
    TField& f = dataSet.FieldByName(QLatin1String(campo));
    if (f.IsNull()) {
        f.SetValue(valor);
    }
}

// Tests the text instead of the null state, so a field holding an empty string is filled as well.
// Spaces are not trimmed and count as a value.
void SeVazio(TDataSet& dataSet, const char* campo, const QString& valor) {
    TField& f = dataSet.FieldByName(QLatin1String(campo));
    if (f.AsString().isEmpty()) {
        f.SetAsString(valor);
    }
}

// The neutral values that stand for "any" in the cross references.
void PadroesChefia(TDataSet& dataSet) {
    // SECAO, CATEGORIA_ITEM and VEI_NOVO_USADO belong to the key of both cross-reference tables,
    // so they need values before the record is identified. A row posted with the three blank is
    // stored with 0, 0 and T.
    SeNulo(dataSet, "SECAO", 0);
    SeNulo(dataSet, "CATEGORIA_ITEM", 0);
    SeVazio(dataSet, "VEI_NOVO_USADO", QStringLiteral("T"));
}

void PadroesVendas(TDataSet& dataSet) {
    // The sales table carries the same three neutral key fields, so a change to PadroesChefia
    // changes both tables.
    PadroesChefia(dataSet);
    SeNulo(dataSet, "PADRAO", QStringLiteral("N"));
    // GRUPO_DESCONTO is part of the sales key too. A blank group becomes ** here, while a group
    // typed by the user is kept.
    SeVazio(dataSet, "GRUPO_DESCONTO", QStringLiteral("**"));
}

// Reopens a detail with the master's key values as parameters.
void AbreDetalhe(TClientDataSet& detalhe, const std::vector<std::pair<const char*, QVariant>>& parametros) {
    // The dataset is closed first so that Open runs the statement again with the new key. Clearing
    // the parameters keeps those of the previous master row from piling up on each scroll.
    detalhe.Close();
    detalhe.Params.Clear();
    for (const auto& [nome, valor] : parametros) {
        detalhe.Params.CreateParam(ftBCD, QLatin1String(nome)).SetAsBCD(valor.toDouble());
    }
    detalhe.Open();
}

// Branches that check expenses against their budget need each process's origin.
bool ExigeOrigemDaDespesa() {
    TParams params;
    params.CreateParam(ftInteger, QStringLiteral("EMPRESA")).SetAsInteger(Aplicacao->Empresa);
    params.CreateParam(ftInteger, QStringLiteral("REVENDA")).SetAsInteger(Aplicacao->Revenda);
    auto revenda = dmConexao->SQLConnection->OpenCursor(
        QStringLiteral("select VER_ORCAMENTO_DESPESA from GER_REVENDA where EMPRESA = :EMPRESA and REVENDA = :REVENDA"),
        &params);
    // A branch with no row in GER_REVENDA counts as not requiring the origin, and so does any
    // value other than S. Next must succeed before Value is read.
    return revenda->Next() && revenda->Value(0).toString() == QLatin1String("S");
}

// A process without description or value is not posted, with no message; a new one is pending,
// registered by the session's user on the processing date.
void ProcessoDespesaAntesDoPost(TDataSet& processo) {
    // The flag is read from the database at every post, so a change to the branch takes effect
    // without reopening the dataset. ORIGEM is examined only when the branch requires it.
    if (ExigeOrigemDaDespesa() && processo.FieldByName(QStringLiteral("ORIGEM")).IsNull()) {
        ExibeMensagem(QStringLiteral("Falta informar o campo [%1].").arg(QStringLiteral("Origem")), mtWarning, {mbOK});
        Abort();
    }
    // Both fields are trimmed first, so a description made of spaces is refused like an empty one.
    // Abort stops the post and leaves the record for the user to complete.
    if (processo.FieldByName(QStringLiteral("DESCRICAO")).AsString().trimmed().isEmpty() ||
        processo.FieldByName(QStringLiteral("VAL_PROCESSO")).AsString().trimmed().isEmpty()) {
        Abort();
    }
    // Runs after the checks, so a refused record is not stamped. An edit skips this block and
    // keeps the user, date and status stored when the process was created.
    if (processo.State() == dsInsert) {
        processo.FieldByName(QStringLiteral("EMPRESA")).SetAsInteger(Aplicacao->Empresa);
        processo.FieldByName(QStringLiteral("REVENDA")).SetAsInteger(Aplicacao->Revenda);
        processo.FieldByName(QStringLiteral("SITUACAO")).SetAsString(QStringLiteral("P"));
        processo.FieldByName(QStringLiteral("USUARIO")).SetAsInteger(Aplicacao->Usuario);
        processo.FieldByName(QStringLiteral("DTA_OCORRENCIA")).SetAsDateTime(Aplicacao->DataProcessamento);
    }
}

}  // namespace

void TdmFaturamento2::PreparaCadastros() {
    // Maps a dataset name to the step that completes its record before the post. A dataset absent
    // from the map is audited with no such step.
    const std::map<QString, TDataSet::TDataSetNotifyEvent> antesDoPost = {
        {QStringLiteral("cdsRefCruzVendas"), &PadroesVendas},
        {QStringLiteral("cdsMntRefCruzVendas"), &PadroesVendas},
        {QStringLiteral("cdsRefCruzChefia"), &PadroesChefia},
        {QStringLiteral("cdsMntRefCruzChefia"), &PadroesChefia},
        {QStringLiteral("cdsMntRefCruzMecanico"), [](TDataSet& d) { SeNulo(d, "PADRAO", QStringLiteral("N")); }},
        {QStringLiteral("cdsReducaoST"),
         [this](TDataSet& d) {
             // The reduction's key is copied again at post time, so the row belongs to the
             // reduction that is current now, even if the cursor moved after the insert.
             CopiaChaveDaReducao(d);
             TClientDataSet* cfop = DataSetPorNome(QStringLiteral("cdsCodFiscalOperacao2"));
             // The operation code comes from the current row of cdsCodFiscalOperacao2 and replaces
             // what the field held: with the cursor on 5405, the row is stored with 5405. When
             // that dataset is closed or empty, the field keeps its value.
             if (cfop->Active() && !cfop->IsEmpty()) {
                 d.FieldByName(QStringLiteral("CODFISCAL_OPERACAO_ST"))
                     .SetValue(cfop->FieldByName(QStringLiteral("CODFISCAL_OPERACAO")).Value());
             }
         }},
    };
    // The lookup result is dereferenced at once, so the client datasets must exist before this
    // method runs. Only cdsReducaoZ passes a cascade, and the other entries pass nullptr.
    for (const TCadastro& cadastro : Cadastros()) {
        const QString nome = QLatin1String(cadastro.dataSet);
        const auto antes = antesDoPost.find(nome);
        UsaAuditoria(*DataSetPorNome(nome), QLatin1String(cadastro.tabela), cadastro.chave, cadastro.auditaExclusao,
                     antes == antesDoPost.end() ? nullptr : antes->second,
                     nome == QLatin1String("cdsReducaoZ")
                         ? TDataSet::TDataSetNotifyEvent([this](TDataSet& d) { ExcluiSubstituicaoDaReducao(d); })
                         : nullptr);
    }

    TClientDataSet* reducaoZ = DataSetPorNome(QStringLiteral("cdsReducaoZ"));
    dtsReducaoZ->SetDataSet(reducaoZ);
    DataSetPorNome(QStringLiteral("cdsImpressoraFiscal"))->AfterOpen = [](TDataSet& d) {
        d.FieldByName(QStringLiteral("IMPRESSORA")).DisplayFormat = QStringLiteral("#0");
    };
    // Fills the key as soon as a detail row is created, so the user enters only the remaining
    // fields.
    for (const char* nome : {"cdsReducaoBase", "cdsReducaoST"}) {
        DataSetPorNome(QLatin1String(nome))->OnNewRecord = [this](TDataSet& d) { CopiaChaveDaReducao(d); };
    }
    DataSetPorNome(QStringLiteral("cdsReducaoST"))->AfterInsert = [this](TDataSet& d) { CopiaChaveDaReducao(d); };

    TClientDataSet* formulas = DataSetPorNome(QStringLiteral("cdsFormulaComissao"));
    TClientDataSet* linhas = DataSetPorNome(QStringLiteral("cdsLinhaFormula"));
    // Each move in the formulas closes and reopens the lines, so linhas holds the lines of the
    // current formula only.
    formulas->AfterScroll = [linhas](TDataSet& f) {
        AbreDetalhe(*linhas, {{"EMPRESA", f.FieldByName(QStringLiteral("EMPRESA")).Value()},
                              {"REVENDA", f.FieldByName(QStringLiteral("REVENDA")).Value()},
                              {"FORMULA", f.FieldByName(QStringLiteral("FORMULA")).Value()}});
    };
    // A new line takes its formula from the row the master stands on, and its company and branch
    // from the session.
    linhas->AfterInsert = [formulas](TDataSet& d) {
        d.FieldByName(QStringLiteral("EMPRESA")).SetAsInteger(Aplicacao->Empresa);
        d.FieldByName(QStringLiteral("REVENDA")).SetAsInteger(Aplicacao->Revenda);
        d.FieldByName(QStringLiteral("FORMULA")).SetValue(formulas->FieldByName(QStringLiteral("FORMULA")).Value());
    };

    TClientDataSet* comissoes = DataSetPorNome(QStringLiteral("cdsComissaoVariavel"));
    TClientDataSet* faixas = DataSetPorNome(QStringLiteral("cdsComissaoSequencia"));
    // The parameter is called CODCOMISSAO, as in the provider's statement, while the column is
    // COD_COMISSAO. Using the column's name here would leave the statement's parameter without a
    // value.
    comissoes->AfterScroll = [faixas](TDataSet& c) {
        AbreDetalhe(*faixas, {{"EMPRESA", c.FieldByName(QStringLiteral("EMPRESA")).Value()},
                              {"REVENDA", c.FieldByName(QStringLiteral("REVENDA")).Value()},
                              {"CODCOMISSAO", c.FieldByName(QStringLiteral("COD_COMISSAO")).Value()}});
    };
    // All three key values come from the current master row, so the new band falls within the set
    // that AfterScroll opened.
    faixas->AfterInsert = [comissoes](TDataSet& d) {
        for (const char* campo : {"EMPRESA", "REVENDA", "COD_COMISSAO"}) {
            d.FieldByName(QLatin1String(campo)).SetValue(comissoes->FieldByName(QLatin1String(campo)).Value());
        }
    };
    // cdsProcessoDespesa is not in the Cadastros list, so its handler is assigned directly instead
    // of through UsaAuditoria.
    DataSetPorNome(QStringLiteral("cdsProcessoDespesa"))->BeforePost = &ProcessoDespesaAntesDoPost;
    DataSetPorNome(QStringLiteral("cdsInfRegCSTCTB"))->AfterInsert = [](TDataSet& d) {
        d.FieldByName(QStringLiteral("EMPRESA")).SetAsInteger(Aplicacao->Empresa);
        d.FieldByName(QStringLiteral("REVENDA")).SetAsInteger(Aplicacao->Revenda);
    };
}

void TdmFaturamento2::CopiaChaveDaReducao(TDataSet& dataSet) {
    TClientDataSet* reducaoZ = DataSetPorNome(QStringLiteral("cdsReducaoZ"));
    // With no current reduction there is nothing to copy, and returning here keeps the key values
    // the row already has instead of overwriting them with nulls.
    if (!reducaoZ->Active() || reducaoZ->IsEmpty()) {
        return;
    }
    for (const char* campo : {"EMPRESA", "REVENDA", "IMPRESSORA", "DTA_REDUCAO"}) {
        dataSet.FieldByName(QLatin1String(campo)).SetValue(reducaoZ->FieldByName(QLatin1String(campo)).Value());
    }
}

// The reduction's own tax-substitution rows, by the reduction's key.
void TdmFaturamento2::ExcluiSubstituicaoDaReducao(TDataSet& reducao) {
    // Deletes by statement on the connection, so it reaches the rows in the table whether or not
    // cdsReducaoST has them loaded. A reduction without such rows simply deletes none.
    TParams params;
    params.CreateParam(ftInteger, QStringLiteral("EMPRESA"))
        .SetAsInteger(reducao.FieldByName(QStringLiteral("EMPRESA")).AsInteger());
    params.CreateParam(ftInteger, QStringLiteral("REVENDA"))
        .SetAsInteger(reducao.FieldByName(QStringLiteral("REVENDA")).AsInteger());
    params.CreateParam(ftInteger, QStringLiteral("IMPRESSORA"))
        .SetAsInteger(reducao.FieldByName(QStringLiteral("IMPRESSORA")).AsInteger());
    // The date is passed as a date and time and compared for equality, so a stored time part has
    // to match too.
    params.CreateParam(ftDateTime, QStringLiteral("DTA_REDUCAO"))
        .SetAsDateTime(reducao.FieldByName(QStringLiteral("DTA_REDUCAO")).AsDateTime());
    dmConexao->SQLConnection->Execute(
        QStringLiteral("DELETE FROM FAT_IMP_FISCAL_REDZ_ST WHERE EMPRESA = :EMPRESA AND REVENDA = :REVENDA AND "
                       "IMPRESSORA = :IMPRESSORA AND DTA_REDUCAO = :DTA_REDUCAO"),
        &params);
}
