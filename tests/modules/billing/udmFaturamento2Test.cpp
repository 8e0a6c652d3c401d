// The billing pair over the demo database: the import's post of an invoice's additional data with
// its audit, the mandatory customer fields, the billing parameters' save and the title rows.
#include <gtest/gtest.h>

#include <QStringList>
#include <memory>

#include "core/context/uAplicacao.h"
#include "modules/billing/udmFaturamento2.h"
#include "modules/billing/udmFaturamento2Server.h"
#include "modules/general/functions/udmFuncoesGerais.h"
#include "modules/general/session/udmGeral.h"
#include "platform/data/Field.h"
#include "support/ConexaoDeTeste.h"
#include "support/PrintQString.h"
#include "support/ScriptedDialogs.h"

namespace {

// Edits billing data through client datasets and checks what reaches the tables, the audit log and
// the dataset itself. A set is given its parameters, opened and changed, and its Post or Delete
// applies the change at once. When the apply fails, the tests expect a dialog, no audit row, no
// open transaction and a dataset that still holds the change or the row, so the dialog's answer is
// queued before the call. Brand and database kind are read from the shared Aplicacao object, which
// some tests alter.
class Faturamento2Test : public ConexaoDeTeste {
protected:
    Faturamento2Test() : ConexaoDeTeste(true) {}
    void SetUp() override {
        ConexaoDeTeste::SetUp();
        geral = std::make_unique<TdmGeral>();
        funcoes = std::make_unique<TdmFuncoesGerais>();
        faturamento = std::make_unique<TdmFaturamento2>();
    }
    void TearDown() override {
        faturamento.reset();
        funcoes.reset();
        geral.reset();
        ConexaoDeTeste::TearDown();
    }
    // What the import does for each invoice it registers.
    void ImportaObservacoes(int contato, const QString& capa, const QString& danfe) {
        TClientDataSet& cds = *faturamento->cdsObservacaoNota2;
        // The set is closed and its parameters dropped because they are created again on each
        // call; without the Clear a second call would add duplicates of the same names.
        cds.Close();
        cds.Params.Clear();
        cds.Params.CreateParam(ftInteger, QStringLiteral("EMPRESA")).SetAsInteger(Aplicacao->Empresa);
        cds.Params.CreateParam(ftInteger, QStringLiteral("REVENDA")).SetAsInteger(Aplicacao->Revenda);
        cds.Params.CreateParam(ftInteger, QStringLiteral("CONTATO")).SetAsInteger(contato);
        cds.Open();
        // The query by company, branch and contact decides between the two paths. Key fields and
        // ORIGEM are filled in just for a new row, so a repeated import changes nothing but the
        // two texts.
        if (!cds.IsEmpty()) {
            cds.Edit();
        } else {
            cds.Insert();
            cds.FieldByName(QStringLiteral("EMPRESA")).SetAsInteger(Aplicacao->Empresa);
            cds.FieldByName(QStringLiteral("REVENDA")).SetAsInteger(Aplicacao->Revenda);
            cds.FieldByName(QStringLiteral("CONTATO")).SetAsInteger(contato);
            cds.FieldByName(QStringLiteral("ORIGEM")).SetAsString(QStringLiteral("P"));
        }
        // Trimming before the assignment means that a text differing only in outer blanks counts
        // as unchanged when the invoice is imported again.
        cds.FieldByName(QStringLiteral("OBSERVACAO_CAPA_NOTA")).SetAsString(capa.trimmed());
        cds.FieldByName(QStringLiteral("OBSERVACAO_DANFE")).SetAsString(danfe.trimmed());
        cds.Post();
    }
    QStringList Auditoria() {
        return Linhas(
            QStringLiteral("select C.TIPO_ALTERACAO, C.TABELA, I.CAMPO, I.VALOR_ATUAL, I.CONTEUDO_CHAVE from "
                           "GER_LOG_CADASTROS C, "
                           "GER_LOG_CADASTROS_ITENS I where I.LOG_CADASTROS = C.LOG_CADASTROS order by "
                           "C.LOG_CADASTROS, I.CAMPO"));
    }

    // Declared before the modules and so destroyed after them, which keeps the scripted answers
    // alive for as long as a module exists.
    ScriptedDialogs dialogos;
    std::unique_ptr<TdmGeral> geral;
    std::unique_ptr<TdmFuncoesGerais> funcoes;
    std::unique_ptr<TdmFaturamento2> faturamento;
};

TEST_F(Faturamento2Test, StartUpBindsEveryClientDatasetToItsProvider) {
    // The globals are filled in by creating the modules. The server module is never created by the
    // fixture itself, yet it must exist by this point.
    EXPECT_EQ(dmFaturamento2, faturamento.get());
    ASSERT_NE(dmFaturamento2Server, nullptr);
    EXPECT_EQ(faturamento->cdsObservacaoNota2->ProviderName, "dspObservacaoNota2");
    EXPECT_EQ(faturamento->cdsParametro->ProviderName, "dspParametro");
    // A name that matches no dataset gives null, so callers have to check the result before using
    // it.
    EXPECT_EQ(faturamento->DataSetPorNome(QStringLiteral("cdsBuscaValoresPelsor")), nullptr);
    // This set has no provider because its rows live in memory; the title test below creates it
    // with CreateDataSet.
    EXPECT_TRUE(faturamento->cdsTituloAux->ProviderName.isEmpty());
    EXPECT_EQ(faturamento->DataSetPorNome(QStringLiteral("cdsBuscaFormulario"))->PacketRecords, 20);
}

TEST_F(Faturamento2Test, ImportInsertsThenEditsTheObservationsAndAuditsBoth) {
    ImportaObservacoes(250, QStringLiteral("  Interesse do fisco  "), QStringLiteral("Complemento d'ela "));
    EXPECT_EQ(Linhas(QStringLiteral("select EMPRESA, REVENDA, CONTATO, ORIGEM, OBSERVACAO_CAPA_NOTA, "
                                    "OBSERVACAO_DANFE from FAT_DADO_ADICIONAL")),
              QStringList{QStringLiteral("1|1|250|P|Interesse do fisco|Complemento d'ela")});
    // An insert is audited as a single line for the first key field, not one line per filled
    // column. The key joins company, branch, contact and origin as 1-1-250-P.
    EXPECT_EQ(Auditoria(), QStringList{QStringLiteral("I|FAT_DADO_ADICIONAL|EMPRESA|1|1-1-250-P")});
    // No change left pending shows that Post has already applied the row, without a separate call.
    EXPECT_EQ(faturamento->cdsObservacaoNota2->ChangeCount(), 0);

    ImportaObservacoes(250, QStringLiteral("Outra"), QStringLiteral("Complemento d'ela"));
    EXPECT_EQ(Linhas(QStringLiteral("select OBSERVACAO_CAPA_NOTA from FAT_DADO_ADICIONAL")),
              QStringList{QStringLiteral("Outra")});
    // The second text was the same after trimming, so the changed column is the one that gets a
    // line. value(1) gives an empty string if the line is missing, which fails the comparison
    // without reading past the end.
    EXPECT_EQ(Auditoria().value(1),
              QStringLiteral("A|FAT_DADO_ADICIONAL|OBSERVACAO_CAPA_NOTA|Outra|1-1-250-P"));

    // Read back as the import reads it, the joined columns empty for an unknown carrier.
    ImportaObservacoes(250, QStringLiteral("Outra"), QStringLiteral("Complemento d'ela"));
    EXPECT_TRUE(faturamento->cdsObservacaoNota2->FieldByName(QStringLiteral("NOME_TRANSPORTADOR")).IsNull());
    // The third import repeated the same texts, so saving without a real change must add no audit
    // line.
    EXPECT_EQ(Auditoria().size(), 2);
}

// The carrier's name comes from FAT_CLIENTE through a join and is not a column of
// FAT_DADO_ADICIONAL. If it were included in the update, the apply would fail.
TEST_F(Faturamento2Test, CarrierNameIsShownButNeverWritten) {
    Executa(QStringLiteral("insert into FAT_CLIENTE (CLIENTE, NOME) values (77, 'Transportes Rapidos')"));
    Executa(
        QStringLiteral("insert into FAT_DADO_ADICIONAL (EMPRESA, REVENDA, CONTATO, ORIGEM, TRANSPORTADOR) "
                       "values (1, 1, 300, 'P', 77)"));
    ImportaObservacoes(300, QStringLiteral("x"), QStringLiteral("y"));
    TClientDataSet& cds = *faturamento->cdsObservacaoNota2;
    // A failed apply leaves the set in dsEdit, so browse state here means that the row was
    // accepted.
    EXPECT_EQ(cds.State(), dsBrowse);
    // Imported again so that the set is closed and reopened, and the name checked next comes from
    // a fresh read.
    ImportaObservacoes(300, QStringLiteral("x"), QStringLiteral("y"));
    EXPECT_EQ(cds.FieldByName(QStringLiteral("NOME_TRANSPORTADOR")).AsString(), "Transportes Rapidos");
}

// A row removed by another user makes the apply fail: the audit written before the post goes too.
TEST_F(Faturamento2Test, FailedApplyLeavesNoAuditRow) {
    ImportaObservacoes(251, QStringLiteral("a"), QStringLiteral("b"));
    const QStringList antes = Auditoria();
    TClientDataSet& cds = *faturamento->cdsObservacaoNota2;
    // Deleted behind the open dataset, which still holds its copy, so the update will find no row
    // to change.
    Executa(QStringLiteral("delete from FAT_DADO_ADICIONAL where CONTATO = 251"));
    cds.Edit();
    cds.FieldByName(QStringLiteral("OBSERVACAO_CAPA_NOTA")).SetAsString(QStringLiteral("nunca gravada"));
    // Queued before Post because the failure is reported in a dialog while Post is still running.
    dialogos.Answer(mrOk);
    cds.Post();
    // The edit stays open after the failure, so the user's text is not thrown away and can be
    // posted again or cancelled.
    EXPECT_EQ(cds.State(), dsEdit);
    EXPECT_EQ(Auditoria(), antes);
    EXPECT_FALSE(dmConexao->SQLConnection->InTransaction());
}

TEST_F(Faturamento2Test, DeleteIsAuditedOnlyWhenApplied) {
    Executa(QStringLiteral(
        "insert into FAT_DADOS_ADIC_EMBALAGEM (EMPRESA, REVENDA, CONTATO, ORIGEM, ID_EMBALAGEM, "
        "QUANTIDADE) values (1, 1, 400, 'P', 1, 3)"));
    TClientDataSet& cds = *faturamento->cdsDadoAdicionalEmbalagem;
    // Used twice: the set holds a copy of the rows, so a row inserted again directly in the table
    // is not seen until the set is reopened.
    const auto abre = [&cds] {
        cds.Close();
        cds.Params.Clear();
        cds.Params.CreateParam(ftInteger, QStringLiteral("Empresa")).SetAsInteger(1);
        cds.Params.CreateParam(ftInteger, QStringLiteral("Revenda")).SetAsInteger(1);
        cds.Params.CreateParam(ftInteger, QStringLiteral("Contato")).SetAsInteger(400);
        cds.Params.CreateParam(ftString, QStringLiteral("Origem")).SetAsString(QStringLiteral("P"));
        cds.Open();
    };
    abre();
    // The row is taken away first so that the dataset's own delete has nothing to remove and
    // fails.
    Executa(QStringLiteral("delete from FAT_DADOS_ADIC_EMBALAGEM"));
    dialogos.Answer(mrOk);
    cds.Delete();
    // The row is back in the dataset after the refused delete, so the screen does not show as
    // deleted something that was not applied.
    EXPECT_EQ(cds.RecordCount(), 1);
    EXPECT_TRUE(Auditoria().isEmpty());

    Executa(QStringLiteral(
        "insert into FAT_DADOS_ADIC_EMBALAGEM (EMPRESA, REVENDA, CONTATO, ORIGEM, ID_EMBALAGEM, "
        "QUANTIDADE) values (1, 1, 400, 'P', 1, 3)"));
    abre();
    cds.Delete();
    EXPECT_EQ(Conta(QStringLiteral("FAT_DADOS_ADIC_EMBALAGEM")), 0);
    ASSERT_FALSE(Auditoria().isEmpty());
    // The log spells the table name as FAT_DADOS_ADIC_EMBALAGENS, which is not the name used in
    // the SQL. A query on the audit has to use the logged spelling.
    EXPECT_TRUE(Auditoria().first().startsWith(QStringLiteral("E|FAT_DADOS_ADIC_EMBALAGENS|")));
    // The package number is the fifth part of the key here, since one contact can have several
    // packages.
    EXPECT_TRUE(Auditoria().first().endsWith(QStringLiteral("|1-1-400-P-1")));
}

// ---- mandatory customer fields and parameters ----

TEST_F(Faturamento2Test, MandatoryFieldsOfATableAreListedWithTheNameBound) {
    Executa(
        QStringLiteral("insert into FAT_CAMPOS_OBRIGATORIOS values ('FAT_CLIENTE', 'NOME', 'Nome', 'S')"));
    Executa(QStringLiteral(
        "insert into FAT_CAMPOS_OBRIGATORIOS values ('FAT_CLIENTE', 'CEP_ENTREGA', 'CEP', 'S')"));
    // This row is switched off with N, which is why two of the three are expected below.
    Executa(QStringLiteral(
        "insert into FAT_CAMPOS_OBRIGATORIOS values ('FAT_CLIENTE', 'UF_ENTREGA', 'UF', 'N')"));
    faturamento->VerificaCamposObr(QStringLiteral("FAT_CLIENTE"));
    EXPECT_EQ(faturamento->cdsCamposObr2->RecordCount(), 2);
    // Pasted into the statement, this text would match all the rows. Bound as a value it matches
    // none, and the set must still be open, merely empty.
    faturamento->VerificaCamposObr(QStringLiteral("X' or '1'='1"));
    EXPECT_TRUE(faturamento->cdsCamposObr2->Active());
    EXPECT_EQ(faturamento->cdsCamposObr2->RecordCount(), 0);

    Executa(QStringLiteral("insert into FAT_CLIENTE (CLIENTE, NOME, FISJUR) values (5, '', 'J')"));
    // An empty string counts as missing just like the null CEP_ENTREGA. The captions are joined by
    // a comma, a blank and a line break, and do not follow the order in which the rows were
    // inserted.
    EXPECT_EQ(faturamento->CamposObrNaoPreenchidosCli(5), QStringLiteral("CEP, \r\nNome"));
    // An unknown customer gives the same empty text as one with nothing missing, so the result
    // alone does not prove that the customer exists.
    EXPECT_EQ(faturamento->CamposObrNaoPreenchidosCli(6), QString());
}

// What a stored customer lacks depends on the person kind and the branch's brand.
TEST_F(Faturamento2Test, MissingMandatoryFieldsOfACustomerByKindAndBrand) {
    for (const char* linha :
         {"('FAT_CLIENTE', 'FONE_PRINCIPAL', 'Telefone', 'S')", "('FAT_CLIENTE', 'CEP_ENTREGA', 'CEP', 'S')",
          "('FAT_PESSOA_FISICA', 'CPF', 'CPF', 'S')", "('FAT_PESSOA_JURIDICA', 'CGC', 'CNPJ', 'S')"}) {
        Executa(QStringLiteral("insert into FAT_CAMPOS_OBRIGATORIOS values ") + QString::fromLatin1(linha));
    }
    Executa(QStringLiteral("insert into NIS_PARAMETRO (EMPRESA, REVENDA, UTILIZA_NISSAN_DI) values (1, 1, 1)"));
    // Customer 1 is a local natural person whose FAT_PESSOA_FISICA row has no CPF. Customer 2 is a
    // foreign legal entity whose CGC is filled, so CNPJ must never be listed for it.
    Executa(QStringLiteral(
        "insert into FAT_CLIENTE (CLIENTE, FISJUR, CLIENTE_ESTRANGEIRO) values (1, 'F', 'N')"));
    Executa(QStringLiteral("insert into FAT_PESSOA_FISICA (CLIENTE) values (1)"));
    Executa(QStringLiteral(
        "insert into FAT_CLIENTE (CLIENTE, FISJUR, CLIENTE_ESTRANGEIRO) values (2, 'J', 'S')"));
    Executa(QStringLiteral("insert into FAT_PESSOA_JURIDICA (CLIENTE, CGC) values (2, '1')"));
    struct Caso {
        int cliente;
        const char* marca;
        QString esperado;
    };
    // For customer 1, NISS drops the telephone from the list FORD gives. For customer 2, RENA adds
    // Responsável although no row of FAT_CAMPOS_OBRIGATORIOS asks for it, and NISS leaves that
    // entry alone, without CEP or telephone. Fields of FAT_CLIENTE come before those of the person
    // table.
    const Caso casos[] = {
        {1, "FORD", QStringLiteral("CEP, \r\nTelefone, \r\nCPF")},
        {1, "NISS", QStringLiteral("CEP, \r\nCPF")},
        {2, "FORD", QStringLiteral("CEP, \r\nTelefone")},
        {2, "RENA", QStringLiteral("CEP, \r\nTelefone, \r\nResponsável")},
        {2, "NISS", QStringLiteral("Responsável")},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(caso.cliente).arg(QLatin1String(caso.marca)).toStdString());
        // The brand is changed while the module stays alive, so the method has to read it on each
        // call and not once at creation.
        Aplicacao->SetMarca(QString::fromLatin1(caso.marca));
        EXPECT_EQ(faturamento->CamposObrNaoPreenchidosCli(caso.cliente), caso.esperado);
    }
}

// A table's rows share TABELA: the maintenance sets find each row by its table and field name.
TEST_F(Faturamento2Test, MandatoryFieldMaintenanceWritesOnlyItsOwnRow) {
    Executa(
        QStringLiteral("insert into FAT_CAMPOS_OBRIGATORIOS values ('FAT_CLIENTE', 'NOME', 'Nome', 'S')"));
    Executa(QStringLiteral(
        "insert into FAT_CAMPOS_OBRIGATORIOS values ('FAT_CLIENTE', 'CEP_ENTREGA', 'CEP', 'S')"));
    // Any table's rows can be loaded through this set, since TABELA is a parameter. Both rows
    // share that value, so an update keyed on TABELA alone would switch off both, and a delete
    // would remove both.
    TClientDataSet& cds = *faturamento->DataSetPorNome(QStringLiteral("cdsCamposObrPF"));
    cds.Params.Clear();
    cds.Params.CreateParam(ftString, QStringLiteral("TABELA")).SetAsString(QStringLiteral("FAT_CLIENTE"));
    cds.Open();
    // Has to stop the test if the row is not found; otherwise the edit would fall on whichever row
    // is current.
    ASSERT_TRUE(cds.Locate(QStringLiteral("NOME_CAMPO"), QStringLiteral("CEP_ENTREGA")));
    cds.Edit();
    cds.FieldByName(QStringLiteral("OBRIGATORIO")).SetAsString(QStringLiteral("N"));
    cds.Post();
    EXPECT_EQ(cds.ChangeCount(), 0);
    ASSERT_TRUE(cds.Locate(QStringLiteral("NOME_CAMPO"), QStringLiteral("NOME")));
    cds.Delete();
    EXPECT_EQ(cds.ChangeCount(), 0);
    // One surviving row with N proves both points: the edit reached CEP_ENTREGA and the delete
    // removed NOME alone.
    EXPECT_EQ(Linhas(QStringLiteral("select NOME_CAMPO, OBRIGATORIO from FAT_CAMPOS_OBRIGATORIOS")),
              QStringList{QStringLiteral("CEP_ENTREGA|N")});
}

TEST_F(Faturamento2Test, CategoryFlagDecidesWhetherTheFieldsApply) {
    Executa(
        QStringLiteral("insert into FAT_PARAMETRO (EMPRESA, REVENDA, OBRIGA_CAMPOS_CLI_BRONZE, "
                       "OBRIGA_CAMPOS_CLI_OURO) values (1, 1, 'S', 'N')"));
    // Just the bronze flag is S, so code 3 is the one that reads it. The gold flag is an explicit
    // N, and a code such as X must give false instead of an error.
    const std::pair<const char*, bool> casos[] = {{"3", true}, {"1", false}, {"X", false}, {"E", false}};
    for (const auto& [codigo, esperado] : casos) {
        SCOPED_TRACE(codigo);
        EXPECT_EQ(faturamento->VerificaTipoClienteObr(QString::fromLatin1(codigo)), esperado);
    }
}

// Leaves the row of company 1, branch 1 in edit state with the gold flag changed to S but not
// posted, so each test starts right before the save. The two other rows share either the company
// or the branch with it, and a statement missing half of the key would change one of them.
class ParametroTest : public Faturamento2Test {
protected:
    void SetUp() override {
        Faturamento2Test::SetUp();
        Executa(QStringLiteral(
            "insert into FAT_PARAMETRO (EMPRESA, REVENDA, OBRIGA_CAMPOS_CLI_OURO) values (1, 1, 'N')"));
        Executa(QStringLiteral(
            "insert into FAT_PARAMETRO (EMPRESA, REVENDA, OBRIGA_CAMPOS_CLI_OURO) values (1, 2, 'N')"));
        Executa(QStringLiteral(
            "insert into FAT_PARAMETRO (EMPRESA, REVENDA, OBRIGA_CAMPOS_CLI_OURO) values (2, 1, 'N')"));
        TClientDataSet& cds = *faturamento->cdsParametro;
        cds.Params.Clear();
        cds.Params.CreateParam(ftInteger, QStringLiteral("EMPRESA")).SetAsInteger(1);
        cds.Params.CreateParam(ftInteger, QStringLiteral("REVENDA")).SetAsInteger(1);
        cds.Open();
        cds.Edit();
        cds.FieldByName(QStringLiteral("OBRIGA_CAMPOS_CLI_OURO")).SetAsString(QStringLiteral("S"));
    }
    // The ordering puts company 1, branch 1 first, and the failure test reads that row with
    // first().
    QStringList Ouro() {
        return Linhas(QStringLiteral(
            "select EMPRESA, REVENDA, OBRIGA_CAMPOS_CLI_OURO from FAT_PARAMETRO order by EMPRESA, REVENDA"));
    }
};

TEST_F(ParametroTest, FlagsReachOnlyTheSavedCompanyAndBranch) {
    faturamento->cdsParametro->Post();
    EXPECT_EQ(Ouro(),
              (QStringList{QStringLiteral("1|1|S"), QStringLiteral("1|2|N"), QStringLiteral("2|1|N")}));
    EXPECT_EQ(faturamento->cdsParametro->State(), dsBrowse);
}

// Only the flag statement sets OBRIGA_CAMPOS_CLI_ESPECIAL: the row's own apply would pass.
TEST_F(ParametroTest, FailedFlagUpdateKeepsTheRowUnwritten) {
    // The trigger fires whenever a statement names that column in its set list, whatever the
    // value. In SQLite, raise(abort) undoes the statement but leaves the transaction open, so the
    // code that started it still has to roll back, which the InTransaction check confirms.
    Executa(
        QStringLiteral("create trigger TRG_RECUSA before update of OBRIGA_CAMPOS_CLI_ESPECIAL on "
                       "FAT_PARAMETRO begin select raise(abort, 'recusado'); end"));
    dialogos.Answer(mrOk);
    faturamento->cdsParametro->Post();
    // The gold flag is back at N in the table although the dataset still holds S, so the flags and
    // the row are saved together or not at all.
    EXPECT_EQ(Ouro().first(), QStringLiteral("1|1|N"));
    EXPECT_EQ(faturamento->cdsParametro->State(), dsEdit);
    EXPECT_FALSE(dmConexao->SQLConnection->InTransaction());
    EXPECT_EQ(Conta(QStringLiteral("GER_LOG_ERRO")), 1);
}

TEST_F(Faturamento2Test, TitleRowSelectionIsCappedByValueAndAdvanceLimit) {
    struct Caso {
        double valor, selecionado, maximo, esperado;
    };
    TClientDataSet& cds = *faturamento->cdsTituloAux;
    cds.CreateDataSet();
    int posicao = 0;
    // The selected value ends as the smallest of the three: 100, 150 and 1000 give 100, lowering
    // the limit to 80 gives 80, and a selection of 50 is already below both and stays.
    for (const Caso& caso : {Caso{100, 150, 1000, 100}, Caso{100, 150, 80, 80}, Caso{100, 50, 1000, 50}}) {
        // Set before the row is filled in, because the limit has to be in place by the time the
        // selection is capped.
        faturamento->Vlr_Maximo_Adto = caso.maximo;
        cds.Append();
        cds.FieldByName(QStringLiteral("POSICAO")).SetAsInteger(++posicao);
        cds.FieldByName(QStringLiteral("VALOR")).SetAsFloat(caso.valor);
        cds.FieldByName(QStringLiteral("VALOR_SELECIONADO")).SetAsFloat(caso.selecionado);
        cds.Post();
        EXPECT_EQ(cds.FieldByName(QStringLiteral("VALOR_SELECIONADO")).AsFloat(), caso.esperado);
    }
    // The format is expected on a set created in memory, so it cannot depend on the set having
    // been opened through a provider.
    EXPECT_EQ(cds.FieldByName(QStringLiteral("VALOR")).DisplayFormat, "###,###,##0.00");
}

// ---- the server's pre-processor on SQL Server ----

TEST_F(Faturamento2Test, LongDesignedTextIsRestoredOnClose) {
    Aplicacao->BancoDados = QStringLiteral("SQLSERVER");
    TSQLDataSet& sds = dmFaturamento2Server->DataSetPorNome(QStringLiteral("sdsAux"));
    // The padding takes the text past 20000 characters, and the condition after it makes a cut at
    // the end visible in the final comparison.
    const QString longo = QStringLiteral(
                              "select * from FAT_PARAMETRO where EMPRESA = :EMPRESA and "
                              "REVENDA in (select REVENDA from GER_REVENDA) ") +
                          QString(20000, QLatin1Char(' ')) + QStringLiteral("and 1 = 1");
    sds.SetCommandText(longo);
    sds.Params.ParamByName(QStringLiteral("EMPRESA")).SetAsInteger(1);
    // The two event handlers are called directly, with no query run, so the test needs no SQL
    // Server to check the text.
    dmFaturamento2Server->sdsPadraoBeforeOpen(sds);
    EXPECT_TRUE(sds.CommandText().contains(QStringLiteral("/*EMPRESA*/'1'")));
    dmFaturamento2Server->sdsPadraoAfterClose(sds);
    // The text must come back exactly, with :EMPRESA in place; otherwise the next opening would
    // reuse the old value.
    EXPECT_EQ(sds.CommandText(), longo);
    // The setting belongs to the shared application object and not to this fixture. The checks
    // above are non-fatal, so this line still runs when one of them fails.
    Aplicacao->BancoDados = QStringLiteral("ORACLE");
}

}  // namespace
