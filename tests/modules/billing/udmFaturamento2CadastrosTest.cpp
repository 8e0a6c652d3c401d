// The billing parameter tables through the client datasets, over rows of the tests' own keys
// (branch 81): audit keys with the neutral defaults, the Z reduction with its tax-substitution
// rows as one unit, the accounting codes written back by their key and the formula details.
#include <gtest/gtest.h>

#include <QStringList>
#include <memory>

#include "core/context/uAplicacao.h"
#include "modules/billing/udmFaturamento2.h"
#include "modules/general/functions/udmFuncoesGerais.h"
#include "modules/general/session/udmGeral.h"
#include "platform/data/Field.h"
#include "platform/datetime/DateTime.h"
#include "platform/text/Exceptions.h"
#include "support/ConexaoDeTeste.h"
#include "support/PrintQString.h"
#include "support/ScriptedDialogs.h"

namespace {

class CadastrosFaturamentoTest : public ConexaoDeTeste {
protected:
    CadastrosFaturamentoTest() : ConexaoDeTeste(true) {}
    void SetUp() override {
        ConexaoDeTeste::SetUp();
        geral = std::make_unique<TdmGeral>();
        funcoes = std::make_unique<TdmFuncoesGerais>();
        faturamento = std::make_unique<TdmFaturamento2>();
    }
    void TearDown() override {
        // Released in the reverse order of SetUp and before the connection, so that no module
        // outlives one created before it.
        faturamento.reset();
        funcoes.reset();
        geral.reset();
        ConexaoDeTeste::TearDown();
    }
    // Opens a dataset of the billing module for company 1 and the given branch, with its
    // parameters built anew while it is closed. The reference is to the module's own dataset, not
    // a copy: a second call with the same name reopens the one the caller already holds.
    TClientDataSet& Abre(const char* nome, int revenda = 81) {
        TClientDataSet& cds = *faturamento->DataSetPorNome(QLatin1String(nome));
        cds.Close();
        cds.Params.Clear();
        cds.Params.CreateParam(ftInteger, QStringLiteral("EMPRESA")).SetAsInteger(1);
        cds.Params.CreateParam(ftInteger, QStringLiteral("REVENDA")).SetAsInteger(revenda);
        cds.Open();
        return cds;
    }
    QStringList Auditoria(const char* tabela) {
        return Linhas(QStringLiteral("select distinct C.TIPO_ALTERACAO, I.CONTEUDO_CHAVE from GER_LOG_CADASTROS C, "
                                     "GER_LOG_CADASTROS_ITENS I where I.LOG_CADASTROS = C.LOG_CADASTROS and C.TABELA "
                                     "= '%1' order by C.LOG_CADASTROS")
                          .arg(QLatin1String(tabela)));
    }

    ScriptedDialogs dialogos;
    std::unique_ptr<TdmGeral> geral;
    std::unique_ptr<TdmFuncoesGerais> funcoes;
    std::unique_ptr<TdmFaturamento2> faturamento;
};

TEST_F(CadastrosFaturamentoTest, SalesCrossReferenceTakesNeutralDefaultsBeforeItsAudit) {
    TClientDataSet& cds = Abre("cdsRefCruzVendas");
    cds.Insert();
    // SECAO, CATEGORIA_ITEM, VEI_NOVO_USADO, PADRAO and GRUPO_DESCONTO are left out on purpose:
    // the post has to fill them in.
    const std::pair<const char*, QVariant> valores[] = {
        {"EMPRESA", 1},          {"REVENDA", 81},      {"DEPARTAMENTO", 3},        {"MODALIDADE", "V"},
        {"TIPO_ITEM", "P"},      {"TIPO_TRANSACAO", "Z1"}, {"CATEGORIA", 2},      {"CODFISCAL_OPERACAO", 5102},
        {"VENDEDOR", 9},         {"FORMULA", 901}};
    for (const auto& [campo, valor] : valores) {
        cds.FieldByName(QLatin1String(campo)).SetValue(valor);
    }
    cds.Post();
    EXPECT_EQ(Linhas(QStringLiteral("select SECAO, CATEGORIA_ITEM, VEI_NOVO_USADO, PADRAO, GRUPO_DESCONTO from "
                                    "FAT_COMISSAO_VENDAS where REVENDA = 81")),
              QStringList{QStringLiteral("0|0|T|N|**")});
    // The key must already hold the defaults: the 0 after department 3 is SECAO, the 0 and T after
    // type P are CATEGORIA_ITEM and VEI_NOVO_USADO, and ** before seller 9 is GRUPO_DESCONTO. An
    // audit written before the defaults would have gaps there and would not identify the stored
    // row.
    EXPECT_EQ(Auditoria("FAT_COMISSAO_VENDAS"), QStringList{QStringLiteral("I|1-81-3-0-V-P-0-T-Z1-2-5102-**-9")});
}

TEST_F(CadastrosFaturamentoTest, ZReductionTakesItsTaxSubstitutionRowsOnlyWhenItsDeleteIsApplied) {
    // Two reductions of the same printer, one per day, each with one tax-substitution row. VAL_ST
    // repeats the day, so the values that remain tell which day's row was deleted.
    for (const char* dia : {"10", "11"}) {
        Executa(QStringLiteral("insert into FAT_IMP_FISCAL_REDUCAOZ (EMPRESA, REVENDA, IMPRESSORA, DTA_REDUCAO) values "
                               "(1, 81, 4, TO_DATE('%1/03/2026', 'DD/MM/YYYY'))")
                    .arg(QLatin1String(dia)));
        Executa(QStringLiteral("insert into FAT_IMP_FISCAL_REDZ_ST (EMPRESA, REVENDA, IMPRESSORA, DTA_REDUCAO, "
                               "CODFISCAL_OPERACAO_ST, VAL_ST) values (1, 81, 4, TO_DATE('%1/03/2026', 'DD/MM/YYYY'), "
                               "5405, %1)")
                    .arg(QLatin1String(dia)));
    }
    const QString stRestantes = QStringLiteral(
        "select VAL_ST from FAT_IMP_FISCAL_REDZ_ST where REVENDA = 81 order by DTA_REDUCAO");
    // A refused delete keeps the reduction and its rows.
    Executa(QStringLiteral("create trigger ZZ_RECUSA before delete on FAT_IMP_FISCAL_REDUCAOZ when old.REVENDA = 81 "
                           "begin select raise(abort, 'exclusão recusada'); end"));
    TClientDataSet& cds = Abre("cdsReducaoZ");
    ASSERT_EQ(cds.RecordCount(), 2);
    cds.First();
    // The trigger refuses this delete in the database, but no exception reaches the caller. The
    // result is seen in the data: the record is back in the dataset, both tax-substitution rows
    // are still stored and the audit has no entry.
    cds.Delete();
    EXPECT_EQ(cds.RecordCount(), 2);
    EXPECT_EQ(Linhas(stRestantes), (QStringList{QStringLiteral("10"), QStringLiteral("11")}));
    EXPECT_TRUE(Auditoria("FAT_IMP_FISCAL_REDUCAOZ").isEmpty());

    Executa(QStringLiteral("drop trigger ZZ_RECUSA"));
    // Reopens the dataset that cds already refers to, so the returned reference is not needed; the
    // second attempt starts from freshly read rows.
    Abre("cdsReducaoZ");
    cds.First();
    cds.Delete();
    // Just the row of the 11th is left: the delete has to match the reduction's date as well as
    // its printer, or the other day would lose its row too.
    EXPECT_EQ(Linhas(stRestantes), QStringList{QStringLiteral("11")});
    EXPECT_EQ(Linhas(QStringLiteral("select count(*) from FAT_IMP_FISCAL_REDUCAOZ where REVENDA = 81")),
              QStringList{QStringLiteral("1")});
    // Stops the test here if there is no entry, because first() on an empty list is not valid.
    ASSERT_EQ(Auditoria("FAT_IMP_FISCAL_REDUCAOZ").size(), 1);
    // Compares the key up to the printer, 4, and leaves the rest of the text open.
    EXPECT_TRUE(Auditoria("FAT_IMP_FISCAL_REDUCAOZ").first().startsWith(QStringLiteral("E|1-81-4-")));
}

TEST_F(CadastrosFaturamentoTest, AccountingCodeIsWrittenBackByItsKey) {
    Executa(QStringLiteral("insert into FAT_CODIGO_CONTABIL (EMPRESA, REVENDA, CODIGO_CONTABIL, DES_CODIGO_CONTABIL) "
                           "values (1, 81, 1, 'Vendas'), (1, 81, 2, 'Compras')"));
    TClientDataSet& cds = Abre("cdsCodigoContabil");
    // Edits the second of the two codes. A write that did not go by the full key would also change
    // Vendas, or change it instead, and the query below reads both rows to show this.
    cds.Last();
    cds.Edit();
    cds.FieldByName(QStringLiteral("DES_CODIGO_CONTABIL")).SetAsString(QStringLiteral("Compras de peças"));
    cds.Post();
    EXPECT_EQ(Linhas(QStringLiteral("select CODIGO_CONTABIL, DES_CODIGO_CONTABIL from FAT_CODIGO_CONTABIL where "
                                    "REVENDA = 81 order by CODIGO_CONTABIL")),
              (QStringList{QStringLiteral("1|Vendas"), QStringLiteral("2|Compras de peças")}));
    EXPECT_EQ(Auditoria("FAT_CODIGO_CONTABIL"), QStringList{QStringLiteral("A|1-81-2")});
}

TEST_F(CadastrosFaturamentoTest, ScrollingFormulasShowsEachOnesLinesInSequence) {
    Executa(QStringLiteral("insert into FAT_FORMULA_COMISSAO (EMPRESA, REVENDA, FORMULA) values (1, 81, 1), (1, 81, 2)"));
    Executa(QStringLiteral("insert into FAT_LINHA_FORMULA_COMIS (EMPRESA, REVENDA, FORMULA, SEQUENCIA, OPERADOR) "
                           "values (1, 81, 1, 2, '-'), (1, 81, 1, 1, '+'), (1, 81, 2, 1, '*')"));
    TClientDataSet& formulas = Abre("cdsFormulaComissao");
    // The test never opens this dataset or sets its parameters. Its rows follow the current record
    // of cdsFormulaComissao, so moving there is enough to change what it holds.
    TClientDataSet& linhas = *faturamento->DataSetPorNome(QStringLiteral("cdsLinhaFormula"));
    // Starts from First on each call, since the rows may have been replaced by a move in the
    // formulas since the last one.
    const auto operadores = [&linhas] {
        QStringList lista;
        for (linhas.First(); !linhas.Eof(); linhas.Next()) {
            lista.append(linhas.FieldByName(QStringLiteral("OPERADOR")).AsString());
        }
        return lista;
    };
    formulas.First();
    EXPECT_EQ(operadores(), (QStringList{QStringLiteral("+"), QStringLiteral("-")}));
    formulas.Next();
    EXPECT_EQ(operadores(), QStringList{QStringLiteral("*")});
}

// A branch that checks expenses against its budget wants the origin; a process without
// description is held back without a word; a new one is pending, with the session's user and date.
TEST_F(CadastrosFaturamentoTest, ExpenseProcessNeedsItsOriginDescriptionAndValue) {
    // Set on branch 1, not on the 81 of the other tests: the record is stored under the session's
    // own company and branch, and it is that branch's setting that makes the origin mandatory.
    Executa(QStringLiteral("update GER_REVENDA set VER_ORCAMENTO_DESPESA = 'S' where EMPRESA = 1 and REVENDA = 1"));
    // A fixed processing date, so the date expected in the stored record does not depend on the
    // day the test is run.
    Aplicacao->DataProcessamento = EncodeDate(2026, 3, 10);
    const QString gravados = QStringLiteral(
        "select EMPRESA, REVENDA, ORIGEM, SITUACAO, USUARIO, TO_CHAR(DTA_OCORRENCIA, 'DD/MM/YYYY') from "
        "FAT_PROCESSO_DESPESA where NRO_PROCESSO = 953001");
    TClientDataSet& cds = *faturamento->DataSetPorNome(QStringLiteral("cdsProcessoDespesa"));
    cds.Open();
    cds.Insert();
    cds.FieldByName(QStringLiteral("NRO_PROCESSO")).SetAsInteger(953001);
    cds.FieldByName(QStringLiteral("DESCRICAO")).SetAsString(QStringLiteral("Frete"));
    cds.FieldByName(QStringLiteral("VAL_PROCESSO")).SetAsFloat(10);
    // The post shows the message and then aborts. The dataset stays in insert with what was typed,
    // so the steps below complete the same record and do not start a new one.
    EXPECT_THROW(cds.Post(), EAbort);
    EXPECT_EQ(dialogos.Last().Message.Text, QStringLiteral("Falta informar o campo [Origem]."));
    EXPECT_EQ(cds.State(), dsInsert);

    // Counted before the next attempt so that its silence can be checked: with the origin given
    // and a description of blanks, the post still aborts but shows no further dialog and stores
    // nothing.
    const std::size_t mostrados = dialogos.Shown().size();
    cds.FieldByName(QStringLiteral("ORIGEM")).SetAsInteger(2);
    cds.FieldByName(QStringLiteral("DESCRICAO")).SetAsString(QStringLiteral("  "));
    EXPECT_THROW(cds.Post(), EAbort);
    EXPECT_EQ(dialogos.Shown().size(), mostrados);
    EXPECT_TRUE(Linhas(gravados).isEmpty());

    cds.FieldByName(QStringLiteral("DESCRICAO")).SetAsString(QStringLiteral("Frete"));
    cds.Post();
    // The test typed just the origin, 2, among these values. Company 1, branch 1, situation P,
    // user 7 and the date set above were filled in on the way to the table.
    EXPECT_EQ(Linhas(gravados), QStringList{QStringLiteral("1|1|2|P|7|10/03/2026")});
}

}  // namespace
