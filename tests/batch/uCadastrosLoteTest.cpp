// The register tasks of the batch window on the demo database: the supplier item-code load with its
// checks, its replaced links, bound values and database errors; the deletion of a batch invoice
// with everything it wrote, limited to the logged-in branch and undone whole on an error.

#include "LoteDeTeste.h"
#include "batch/uCadastrosLote.h"
#include "batch/uLogExecucao.h"
#include "support/GatilhoDeTeste.h"

namespace {

// The fixture runs the register tasks against a database and checks each outcome from several
// sides: the value returned, the rows left in the tables, and the text the user gets in the log or
// the last dialog. The load tests write their input with Arquivo and read the result back with
// Vinculos; the deletion test first fills the tables through ImportaMeridiano. Triggers that
// refuse one chosen statement make a task fail halfway, so that its rollback can be seen. The
// plain TEST cases at the end exercise TLogExecucao without the fixture.
class CadastrosLote : public LoteDeTeste {
protected:
    // The name is the same on every call, so a test with two inputs loads the first before it
    // writes the second.
    QString Arquivo(const QByteArray& linhas) {
        Grava(QStringLiteral("depara.txt"), linhas);
        return QDir(Entrada()).filePath(QStringLiteral("depara.txt"));
    }
    // The filter on one supplier and three items keeps other links out of the comparison, and the
    // order by makes the list comparable as a whole.
    QStringList Vinculos() {
        return Linhas(
            QStringLiteral("select FORNECEDOR, ITEM_ESTOQUE, ITEM_XML_FORNECEDOR from PEC_ITEM_FORNECEDOR "
                           "where FORNECEDOR = 505 and ITEM_ESTOQUE in (1, 2, 3) order by ITEM_ESTOQUE"));
    }
    // The meridiano invoice registered by a batch run, as Excluir finds it.
    void ImportaMeridiano() {
        Grava(QStringLiteral("meridiano.xml"), LeAmostra(kMeridiano));
        // Invoice and options must be in place before FormCreate, because the import has already
        // run when it returns.
        GravaOpcoes();
        auto janela = Janela({QStringLiteral("/AUT=S")});
        janela->FormCreate();
        // A failed ASSERT leaves only this method, not the calling test, which therefore checks
        // again that the invoice exists.
        ASSERT_EQ(Arquivos(QStringLiteral("XMLsImportados")), QStringList{QStringLiteral("meridiano.xml")});
    }
    // The log's text field drops trailing blanks, as the dataset stores its texts.
    TLogExecucao log;
};

TEST_F(CadastrosLote, NewLinksAreWrittenAndALinkWithAnotherCodeTakesTheFilesCode) {
    // Items 2 and 3 already have links, one with another code and one with the code the file
    // brings; item 1 has none. That gives one case for each counter below.
    Executa(QStringLiteral(
        "insert into PEC_ITEM_FORNECEDOR (EMPRESA, FORNECEDOR, ITEM_ESTOQUE, ITEM_XML_FORNECEDOR) "
        "values (1, 505, 2, 'VELHO')"));
    Executa(QStringLiteral(
        "insert into PEC_ITEM_FORNECEDOR (EMPRESA, FORNECEDOR, ITEM_ESTOQUE, ITEM_XML_FORNECEDOR) "
        "values (1, 505, 3, 'IGUAL')"));
    // The quote in MER-'1 would break a statement built by joining texts, and the blanks in the
    // third line must go before supplier and code are compared.
    const TResultadoDePara r = ImportaDePara(Arquivo("07318446000108;MER-'1;CD-44120\n07318446000108;NOVO;CD-"
                                                     "51007\n 07318446000108 ; IGUAL ;CD-60233\n"),
                                             log);
    EXPECT_EQ(r.Fim, TFimDePara::Concluida);
    EXPECT_EQ(r.Linhas, 3);
    // Item 1 is inserted, VELHO becomes NOVO on item 2, and item 3 is discarded because IGUAL is
    // already there: 1 + 1 + 1 makes the 3 lines read.
    EXPECT_EQ(r.Incluidas, 1);
    EXPECT_EQ(r.Substituidas, 1);
    EXPECT_EQ(r.Descartadas, 1);
    EXPECT_EQ(Vinculos(), (QStringList{QStringLiteral("505|1|MER-'1"), QStringLiteral("505|2|NOVO"),
                                       QStringLiteral("505|3|IGUAL")}));
    EXPECT_EQ(log.Linhas().last(), QStringLiteral("Importação concluida."));
    EXPECT_EQ(dialogos.Last().Message.Text,
              QStringLiteral("Importação concluida com sucesso. Leia o log de execução."));
}

TEST_F(CadastrosLote, AnInvalidLineOrADatabaseErrorWritesNothing) {
    const QString arquivo = Arquivo("CNPJ;CODIGO;QUELTA\n07318446000108;MER-1;CD-44120\n");
    EXPECT_EQ(ImportaDePara(arquivo, log).Fim, TFimDePara::LinhaInvalida);
    // Both lookups are reported for the same line, so a missing supplier does not hide a missing
    // item.
    EXPECT_EQ(
        log.Linhas(),
        (QStringList{QStringLiteral("Não encontrou fornecedor com o CNPJ [CNPJ] para a linha [1]"),
                     QStringLiteral("Não encontrou o item no Quelta com o Cód. [QUELTA] para a linha [1]"),
                     QStringLiteral("Linha [1]:CNPJ;CODIGO;QUELTA"),
                     QStringLiteral("Importação NÃO realizada:")}));
    EXPECT_TRUE(Vinculos().isEmpty());

    // Both loads share the fixture's log; without this the first load's four lines would upset the
    // size and the indexes checked below.
    log.Esvazia();
    // Only item 2 is refused, so the insert for item 1 succeeds first and there is something to
    // roll back.
    CriaGatilhoQueRecusa(banco.Connection(),
                         {"CHEIO", "before insert", "PEC_ITEM_FORNECEDOR", "new.ITEM_ESTOQUE = 2"},
                         QStringLiteral("disco cheio"));
    const TResultadoDePara r =
        ImportaDePara(Arquivo("07318446000108;MER-1;CD-44120\n07318446000108;MER-2;CD-51007\n"), log);
    EXPECT_EQ(r.Fim, TFimDePara::ErroBanco);
    EXPECT_TRUE(Vinculos().isEmpty()) << "the first line went back with the second";
    const QStringList linhas = log.Linhas();
    // An ASSERT, since the lines below index into the list.
    ASSERT_EQ(linhas.size(), 4);
    EXPECT_TRUE(
        linhas[0].startsWith(QStringLiteral("Não foi possível importar a linha [2]: Command: INSERT INTO")));
    EXPECT_EQ(linhas[1], QStringLiteral("ERRO:"));
    EXPECT_TRUE(linhas[2].contains(QStringLiteral("disco cheio"))) << linhas[2].toStdString();
    EXPECT_EQ(dialogos.Last().Message.Text, QStringLiteral("Erro: Leia o log de execução."));
}

TEST_F(CadastrosLote, ExcluirDeletesTheBatchInvoiceOfThisBranchWithEverythingItWrote) {
    ImportaMeridiano();
    const QString chave = QStringLiteral("NFE_CHAVE_ACESSO = '") + kChaveMeridiano + QStringLiteral("'");
    // Read before the deletion: once the header is gone, nothing else here tells which contact and
    // operations belonged to it.
    const QStringList capa = Linhas(
        QStringLiteral("select CONTATO, OPERACAO, FATOPERACAO from FAT_MOVIMENTO_CAPA where ") + chave);
    ASSERT_EQ(capa.size(), 1);
    const QStringList numeros = capa.first().split(QLatin1Char('|'));
    // Without this, the zero counts after the deletion could pass on a table that never had the
    // items.
    ASSERT_GT(Conta(QStringLiteral("FAT_MOVIMENTO_ITEM where NUMERO_NOTA_FISCAL = 48213")), 0);
    // Another branch's invoice of the same key is none of this user's business.
    Executa(QStringLiteral(
                "insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
                "TIPO_TRANSACAO, CONTADOR, STATUS, NFE_CHAVE_ACESSO) values (1, 2, 48213, '1', 'P21', 0, "
                "'L', '") +
            kChaveMeridiano + QStringLiteral("')"));

    CriaGatilhoQueRecusa(banco.Connection(), {"RECUSA", "before delete", "FAT_MOVIMENTO_CAPA", {}},
                         QStringLiteral("bloqueado"));
    // A database error reaches the caller as an exception; false is kept for a key that is blank
    // or not found.
    EXPECT_THROW(ExcluiNotaLegado(kChaveMeridiano), std::exception);
    // The items must survive the refusal of their header, whichever of the two is deleted first.
    EXPECT_GT(Conta(QStringLiteral("FAT_MOVIMENTO_ITEM where NUMERO_NOTA_FISCAL = 48213")), 0)
        << "undone whole";
    // The trigger has to go, or the next deletion would be refused as well.
    RemoveGatilho(banco.Connection(), QStringLiteral("RECUSA"));

    EXPECT_TRUE(ExcluiNotaLegado(QStringLiteral(" ") + kChaveMeridiano + QStringLiteral(" ")));
    EXPECT_EQ(dialogos.Last().Message.Text, QStringLiteral("Exclusão concluída."));
    EXPECT_EQ(Linhas(QStringLiteral("select REVENDA from FAT_MOVIMENTO_CAPA where ") + chave),
              QStringList{QStringLiteral("2")});
    // No branch filter is needed, as the row added for branch 2 is a header without items.
    EXPECT_EQ(Conta(QStringLiteral("FAT_MOVIMENTO_ITEM where NUMERO_NOTA_FISCAL = 48213")), 0);
    EXPECT_EQ(Conta(QStringLiteral("FAT_PARAMETROS_IMPORTACAO_XML where NUMERO_NOTA_FISCAL = 48213")), 0);
    // Here the branch is part of the filter, because the number alone could match a row of another
    // branch.
    EXPECT_EQ(Conta(QStringLiteral("FAT_DADO_ADICIONAL where REVENDA = 1 and CONTATO = ") + numeros[0]), 0);
    EXPECT_EQ(Conta(QStringLiteral("CAC_CONTATO where REVENDA = 1 and CONTATO = ") + numeros[0]), 0);
    EXPECT_EQ(Conta(QStringLiteral("GER_OPERACAO where REVENDA = 1 and OPERACAO = ") + numeros[1]), 0);
    EXPECT_EQ(Conta(QStringLiteral("FAT_OPERACAO where REVENDA = 1 and OPERACAO = ") + numeros[2]), 0);

    // Branch 2 still holds a header with this very key, so the refusal also shows that the search
    // stays within the user's branch.
    EXPECT_FALSE(ExcluiNotaLegado(kChaveMeridiano));
    EXPECT_EQ(dialogos.Last().Message.Text, QStringLiteral("Exclusão NÃO executada pois a chave [") +
                                                kChaveMeridiano +
                                                QStringLiteral("] não existe como NFe do sistema legado."));
    EXPECT_FALSE(ExcluiNotaLegado(QStringLiteral("  ")));
    EXPECT_EQ(dialogos.Last().Message.Text, QStringLiteral("Para excluir uma nota, informe uma chave."));
}

TEST(LinhaResultado, PrefixOfSixtyThreeCharacters) {
    const QString chave = QStringLiteral("35250307318446000108550010000482131381726452");
    // Ten characters of number, a slash, five of transaction and 47 of key make 63; the 44-digit
    // key is therefore followed by three blanks before the message.
    EXPECT_EQ(TLogExecucao::LinhaResultado(123, QStringLiteral("'ABC'"), chave, QStringLiteral("M")),
              QStringLiteral("0000000123/ABC  ") + chave + QStringLiteral("   M"));
    // Eleven digits keep their first ten, seven letters their first five, and an empty key still
    // fills its 47 blanks.
    EXPECT_EQ(TLogExecucao::LinhaResultado(12345678901.0, QStringLiteral("'ABCDEFG'"), QString(), QString()),
              QStringLiteral("1234567890/ABCDE") + QString(47, QLatin1Char(' ')));
    // A number that is no whole one keeps a double's general text; quotes anywhere in the transaction
    // go, and a key longer than its field is cut.
    const QString longa = chave + QStringLiteral("0123456789");
    // Zeros are put before the finished text, so -3 gives 00000000-3 with the sign inside, and
    // 1e20 keeps its exponent form; negative zero loses its sign.
    const struct {
        double numero;
        const char* transacao;
        const char* prefixo;
    } casos[] = {
        {0, "''", "0000000000/     "},     {1.5, "'A'B'", "00000001.5/AB   "},
        {-3, "P21", "00000000-3/P21  "},   {-0.0, "P21", "0000000000/P21  "},
        {1e20, "P21", "000001e+20/P21  "}, {999999999, "'P21'", "0999999999/P21  "},
    };
    for (const auto& caso : casos) {
        EXPECT_EQ(TLogExecucao::LinhaResultado(caso.numero, QString::fromLatin1(caso.transacao), longa,
                                               QStringLiteral("M")),
                  QString::fromLatin1(caso.prefixo) + longa.left(47) + QStringLiteral("M"))
            << caso.numero;
    }
}

TEST(LogExecucao, KeepsEveryLineInOrderAlsoTwoIdenticalOnesInATemporaryFile) {
    TLogExecucao log;
    EXPECT_TRUE(log.ArquivoTemporario().startsWith(QDir::tempPath()));
    // The repeated b, out of alphabetical order, would expose a store that sorts or drops
    // duplicates.
    for (const char* linha : {"b", "a", "b"}) {
        log.IncluiLinhaLog(QString::fromLatin1(linha));
    }
    EXPECT_EQ(log.Linhas(), (QStringList{QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("b")}));
    log.CriaArquivoLog();
    EXPECT_TRUE(log.Vazio());
    EXPECT_TRUE(log.SalvaLogAutomatico(QDir::tempPath()).isEmpty()) << "an empty log writes no file";
}

// The scratch copy is never needed once it is dropped: a temporary folder that takes no file (a
// full disk; /proc refuses new files even to root) neither stops a new log nor brings the program
// down when the window goes.
TEST(LogExecucao, DroppingTheScratchCopyWritesNothingToTheTemporaryFolder) {
    const QByteArray anterior = qgetenv("TMPDIR");
    // On Unix, Qt takes the temporary folder from TMPDIR, so it must be changed before the log is
    // constructed.
    qputenv("TMPDIR", "/proc");
    {
        // The inner block destroys the log while TMPDIR still points to /proc, so the destructor
        // is tested too.
        TLogExecucao log;
        log.IncluiLinhaLog(QStringLiteral("a"));
        EXPECT_NO_THROW(log.CriaArquivoLog());
        log.IncluiLinhaLog(QStringLiteral("b"));
        EXPECT_EQ(log.Linhas(), QStringList{QStringLiteral("b")});
    }
    // qgetenv gives an empty array for an unset variable, which is then unset again rather than
    // left as an empty text. The environment belongs to the whole process, so later tests depend
    // on this.
    if (anterior.isEmpty()) {
        qunsetenv("TMPDIR");
    } else {
        qputenv("TMPDIR", anterior);
    }
}

}  // namespace
