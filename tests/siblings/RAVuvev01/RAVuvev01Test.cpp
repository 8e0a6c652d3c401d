/*
 * Exercises the library's DLL_ functions for counters, clock, messages, tax codes and replacement
 * cost against a database made for each test. The fixture fills an application record, starts
 * session 0 and binds that record and the connection to it; the tests then call by session number
 * and read results from output arguments. Two tests start further sessions, which they must end
 * themselves. Texts returned by the library belong to it and go back through DLL_Libera, while the
 * input texts only point into the caller's strings.
 */
#include <gtest/gtest.h>

#include <QSet>
#include <algorithm>
#include <functional>
#include <thread>
#include <vector>

#include "core/context/uAplicacao.h"
#include "platform/datetime/DateTime.h"
#include "platform/text/NumberText.h"
#include "siblings/RAVuvev01/RAVuvev01.h"
#include "support/TestDatabase.h"

namespace {

// Nothing is copied: the result points into the QString's UTF-16 buffer and its length counts
// UTF-16 units. A temporary argument is fine because it lives until the end of the full expression
// that holds the call.
RVTextoIn T(const QString& texto) {
    return RVTextoIn{reinterpret_cast<const char16_t*>(texto.utf16()), int32_t(texto.size())};
}

// Copies the text before releasing it, since the buffer cannot be read after DLL_Libera. A null
// buffer gives an empty string. It serves for any text the library returns, so the version and the
// fiscal benefit are read through it too.
QString Erro(RVTexto& erro) {
    const QString texto =
        erro.Dados ? QString(reinterpret_cast<const QChar*>(erro.Dados), erro.Tamanho) : QString();
    DLL_Libera(&erro);
    return texto;
}

class Geral01 : public ::testing::Test {
protected:
    void SetUp() override {
        aplicacao.BancoDados = QStringLiteral("ORACLE");
        aplicacao.Empresa = 1;
        aplicacao.Revenda = 1;
        // The home state for the operation code tests: a customer in SP counts as inside the
        // state, one in RJ as outside.
        aplicacao.UFRevenda = QStringLiteral("SP");
        ASSERT_EQ(DLL_InicializaGeral01(T(QStringLiteral(RV_VERSAO_BD)), 0), 1);
        DLL_AtualizaTAplicacaoGeral01(&aplicacao, &banco.Connection(), 0);
    }
    void TearDown() override { DLL_FinalizaGeral01(0); }

    // Draws one number without a callback, so that a failure shows as a return other than 1 with
    // its text in erro. That text is fetched only when the expectation fails, because the streamed
    // part is not evaluated otherwise.
    qint64 Proximo(const QString& tabela, const QString& campo, int empresa = 1, int revenda = 1,
                   int sessao = 0) {
        int64_t numero = -1;
        RVTexto erro{};
        EXPECT_EQ(DLL_BuscaProximoNumero(&numero, &erro, empresa, revenda, T(tabela), T(campo), nullptr,
                                         nullptr, 1, T(QStringLiteral("ORACLE")), 0, sessao),
                  1)
            << Erro(erro).toStdString();
        return numero;
    }

    // Members outlive TearDown, so the connection and the application record are still there when
    // the library's session is ended.
    TTestDatabase banco;
    TAplicacao aplicacao;
};

TEST_F(Geral01, StartsOnlyWithItsDatabaseVersion) {
    // Blanks around the version are ignored. Session 7 starts and is therefore ended below;
    // session 8 is refused.
    EXPECT_EQ(DLL_InicializaGeral01(T(QStringLiteral(" 5.17 ")), 7), 1);
    EXPECT_EQ(DLL_InicializaGeral01(T(QStringLiteral("5.16")), 8), 0);
    RVTexto versao{};
    DLL_VersaoGeral01(&versao);
    EXPECT_EQ(Erro(versao), QStringLiteral(RV_VERSAO_LIBRARY));
    DLL_FinalizaGeral01(7);
}

TEST_F(Geral01, CountersStartAtOneAndKeepTheirOwnSequences) {
    EXPECT_EQ(Proximo("GER_OPERACAO", "OPERACAO"), 1);
    EXPECT_EQ(Proximo("GER_OPERACAO", "OPERACAO"), 2);
    EXPECT_EQ(Proximo("OFI_PECA_OS", "15"), 1);
    EXPECT_EQ(Proximo("OFI_PECA_OS", "16"), 1);
    EXPECT_EQ(Proximo("OFI_PECA_OS", "15"), 2);
    // The same table and field under another REVENDA begins again at 1, so company branch, table
    // and field together identify a counter.
    EXPECT_EQ(Proximo("GER_OPERACAO", "OPERACAO", 1, 2), 1);
    auto cursor = banco.Connection().OpenCursor(
        "select PROXIMO_NUMERO from GER_NUMERADOR where TABELA = 'GER_OPERACAO' and REVENDA = 1");
    ASSERT_TRUE(cursor->Next());
    // The row stores the number to hand out next: after drawing 1 and 2 it holds 3.
    EXPECT_EQ(cursor->Value(0).toInt(), 3);
}

// PROXIMO_NUMERO holds 15 digits: a counter past 2,147,483,647 keeps counting up.
TEST_F(Geral01, CounterRunsPastThirtyTwoBits) {
    banco.Connection().Execute(
        "insert into GER_NUMERADOR (EMPRESA, REVENDA, NUMERADOR, TABELA, PROXIMO_NUMERO) values (1, 1, "
        "'CONTATO', 'CAC_CONTATO', 2147483647)");
    // The stored value itself is handed out first and the row moves on afterwards, so the step
    // past 32 bits comes with the second draw.
    EXPECT_EQ(Proximo("CAC_CONTATO", "CONTATO"), Q_INT64_C(2147483647));
    EXPECT_EQ(Proximo("CAC_CONTATO", "CONTATO"), Q_INT64_C(2147483648));
    int64_t numero = 0;
    RVTexto erro{};
    ASSERT_EQ(DLL_BuscaProximoNumeroTran(&numero, &erro, &banco.Connection(), 1, 1, T("CAC_CONTATO"),
                                         T("CONTATO"), 1, T("ORACLE"), 0, 0),
              1);
    // The transaction variant carries on from the same row as the plain one.
    EXPECT_EQ(numero, Q_INT64_C(2147483649));
}

// Two programs on one database: each its own connection and session, drawing at the same time.
TEST_F(Geral01, TwoConnectionsNeverGetTheSameNumber) {
    constexpr int kPorPrograma = 150;
    auto outra = banco.OpenConnection();
    ASSERT_EQ(DLL_InicializaGeral01(T(QStringLiteral(RV_VERSAO_BD)), 2), 1);
    // Session 2 shares the application record but has its own connection, so the two threads meet
    // only in the database.
    DLL_AtualizaTAplicacaoGeral01(&aplicacao, outra.get(), 2);
    std::vector<qint64> primeiro;
    std::vector<qint64> segundo;
    // Each thread fills its own vector, so no lock is needed. A failed draw adds nothing and is
    // caught later by the size check.
    auto programa = [this](int sessao, std::vector<qint64>& numeros) {
        for (int i = 0; i < kPorPrograma; ++i) {
            int64_t numero = 0;
            RVTexto erro{};
            if (DLL_BuscaProximoNumero(&numero, &erro, 1, 1, T(QStringLiteral("FAT_OPERACAO")),
                                       T(QStringLiteral("OPERACAO")), nullptr, nullptr, 1,
                                       T(QStringLiteral("ORACLE")), 0, sessao) == 1) {
                numeros.push_back(numero);
            }
            DLL_Libera(&erro);
        }
    };
    std::thread a(programa, 0, std::ref(primeiro));
    std::thread b(programa, 2, std::ref(segundo));
    a.join();
    b.join();
    // Ended after both threads have joined and while its connection still exists.
    DLL_FinalizaGeral01(2);

    std::vector<qint64> todos = primeiro;
    todos.insert(todos.end(), segundo.begin(), segundo.end());
    ASSERT_EQ(todos.size(), size_t(2 * kPorPrograma));
    // Sorted together, the 300 numbers must be exactly 1 to 300: a duplicate or a gap would shift
    // a value away from its index plus one.
    std::sort(todos.begin(), todos.end());
    for (int i = 0; i < int(todos.size()); ++i) {
        EXPECT_EQ(todos[i], i + 1);
    }
}

TEST_F(Geral01, TransactionVariantGivesTheNumberBackOnRollback) {
    TSQLConnection& conexao = banco.Connection();
    auto tran = [&conexao] {
        int64_t numero = 0;
        RVTexto erro{};
        EXPECT_EQ(DLL_BuscaProximoNumeroTran(
                      &numero, &erro, &conexao, 1, 1, T(QStringLiteral("CAC_ATIVIDADE")),
                      T(QStringLiteral("ID_ATIVIDADE")), 1, T(QStringLiteral("ORACLE")), 0, 0),
                  1);
        DLL_Libera(&erro);
        return numero;
    };
    conexao.StartTransaction();
    EXPECT_EQ(tran(), 1);
    EXPECT_EQ(tran(), 2);
    // The rollback undoes both draws, so the next transaction gets 1 again. Once that is
    // committed, the draw made outside any transaction gets 2.
    conexao.Rollback();
    conexao.StartTransaction();
    EXPECT_EQ(tran(), 1);
    conexao.Commit();
    EXPECT_EQ(tran(), 2);
}

TEST_F(Geral01, FailureWithCallbackIsSentAsMessageAndGivesZero) {
    QString recebida;
    // A lambda without captures converts to a plain function pointer, so the target string travels
    // through the context pointer instead.
    auto callback = [](void* contexto, RVTextoIn mensagem) -> int32_t {
        *static_cast<QString*>(contexto) =
            QString(reinterpret_cast<const QChar*>(mensagem.Dados), mensagem.Tamanho);
        return 0;
    };
    int64_t numero = -1;
    RVTexto erro{};
    // With a callback the failed draw still returns 1: the message goes to the callback and the
    // number becomes 0. No row exists for X and Y, and the argument after the context is 0 where
    // the other draws pass 1.
    EXPECT_EQ(DLL_BuscaProximoNumero(&numero, &erro, 1, 1, T(QStringLiteral("X")), T(QStringLiteral("Y")),
                                     callback, &recebida, 0, T(QStringLiteral("ORACLE")), 0, 0),
              1);
    EXPECT_EQ(numero, 0);
    EXPECT_TRUE(recebida.startsWith(QStringLiteral("mtError#$#"))) << recebida.toStdString();
    // Session 99 was never started, so this call itself fails with 0 and its error text names the
    // session.
    EXPECT_EQ(DLL_BuscaProximoNumero(&numero, &erro, 1, 1, T(QStringLiteral("X")), T(QStringLiteral("Y")),
                                     nullptr, nullptr, 1, T(QStringLiteral("ORACLE")), 0, 99),
              0);
    EXPECT_TRUE(Erro(erro).contains(QStringLiteral("99")));
}

TEST_F(Geral01, DatabaseClockWithHourDifferenceAndProcessingDate) {
    aplicacao.QtdHorasDifServidor = 2;
    aplicacao.DataProcessamento = EncodeDate(2024, 3, 10);
    // This local hides the fixture's database of the same name within the test.
    double banco = 0;
    double local = 0;
    RVTexto erro{};
    ASSERT_EQ(DLL_DataHoraBD(&banco, &erro, 1, 0, 0), 1);
    ASSERT_EQ(DLL_DataHoraBD(&local, &erro, 0, 1, 0), 1);
    // Dates are counted in days, so 5.0 / 86400 allows five seconds for the time between the
    // calls.
    EXPECT_NEAR(banco, Now(), 5.0 / 86400);
    EXPECT_EQ(Int(local), EncodeDate(2024, 3, 10));
    // The date comes from DataProcessamento, but the time of day is the server's plus two hours.
    // Frac drops the day carried over midnight: 23:00 plus two hours is about 1.042, which leaves
    // 0.042, or 01:00.
    EXPECT_NEAR(Frac(local), Frac(banco + 2.0 / 24), 5.0 / 86400);
}

TEST_F(Geral01, InternalMessagesOfOneSecondAreKeptApart) {
    RVTexto erro{};
    ASSERT_EQ(DLL_GravaMensagem(&erro, 3, 4, T(QStringLiteral("Pedido")), T(QStringLiteral("Primeira")), 0),
              1);
    ASSERT_EQ(DLL_GravaMensagem(&erro, 3, 4, T(QStringLiteral("Pedido")), T(QStringLiteral("Segunda")), 0),
              1);
    // Both messages are normally written within one second, so ordering by date returns them as
    // sent only if their stored times differ.
    auto cursor = banco.Connection().OpenCursor(
        "select MENSAGEM, SITUACAO from GER_MENSAGEM where USUARIO_ORIGEM = 3 and USUARIO_DESTINO = 4 order "
        "by "
        "DTA_MENSAGEM");
    QStringList mensagens;
    while (cursor->Next()) {
        mensagens << cursor->Value(0).toString();
        EXPECT_EQ(cursor->Value(1).toString(), QStringLiteral("N"));
    }
    EXPECT_EQ(mensagens, QStringList({"Primeira", "Segunda"}));
}

TEST_F(Geral01, TaxCodeCfopAndReplacementCost) {
    TSQLConnection& c = banco.Connection();
    c.Execute(
        "insert into GER_CODIGO_TRIBUTACAO (EMPRESA, CODIGO_TRIBUTACAO, OPERACAO_FISCAL, "
        "COD_BENEFICIO_FISCAL) "
        "values (1, 10, 5102, 'SP123')");
    c.Execute(
        "insert into GER_CODIGO_TRIBUTACAO (EMPRESA, CODIGO_TRIBUTACAO, OPERACAO_FISCAL) values (1, 20, "
        "1403)");
    c.Execute(
        "insert into PEC_GRUPO_DESCONTO (EMPRESA, GRUPO_DESCONTO, PCT_DESCONTO, PCT_DESC_MONOFASICAS) values "
        "(1, 7, 10, 25)");
    c.Execute(
        "insert into PEC_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE, GRUPO_DESCONTO, PRECO_A_VISTA, BASE_PIS, "
        "BASE_COFINS, CODIGO_TRIBUTACAO_E, CODIGO_TRIBUTACAO_S) values (1, 100, 7, 80.5, 100, 100, 20, 10)");
    c.Execute(
        "insert into PEC_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE, GRUPO_DESCONTO, PRECO_A_VISTA, BASE_PIS, "
        "BASE_COFINS) values (1, 101, 7, 100, 0, 0)");

    struct Caso {
        int tributacao;
        QString uf;
        QString ufFora;
        int cfo;
    };
    // The leading digit follows the customer's state: 5102 stays for SP, becomes 6102 for RJ and
    // 7102 for EX. Likewise 1403 becomes 2403 for PR, but stays 1403 when PR is also passed as
    // ufFora. Code 99 has no row and gives -1.
    const std::vector<Caso> casos = {{10, "SP", "", 5102}, {10, "RJ", "", 6102},   {10, "EX", "", 7102},
                                     {20, "PR", "", 2403}, {20, "PR", "PR", 1403}, {99, "SP", "", -1}};
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.tributacao);
        int32_t cfo = 0;
        RVTexto erro{};
        ASSERT_EQ(DLL_RetornaCFO(&cfo, &erro, 1, 1, T(caso.uf), T("E01"), 0, caso.tributacao, T("P"),
                                 T(caso.ufFora), T("87089990"), 1, T(""), 0),
                  1);
        EXPECT_EQ(cfo, caso.cfo);
    }

    int32_t codigo = 0;
    RVTexto erro{};
    RVTexto beneficio{};
    ASSERT_EQ(DLL_RetornaCodTributacao(&codigo, &erro, 1, 1, T("S01"), 10, &beneficio, 0, T(""), 1, 0), 1);
    EXPECT_EQ(codigo, 10);
    EXPECT_EQ(Erro(beneficio), QStringLiteral("SP123"));
    // Code 11 has no row: the call still returns 1, with -1 as the code and an empty benefit text.
    ASSERT_EQ(DLL_RetornaCodTributacao(&codigo, &erro, 1, 1, T("S01"), 11, &beneficio, 0, T(""), 1, 0), 1);
    EXPECT_EQ(codigo, -1);
    EXPECT_TRUE(Erro(beneficio).isEmpty());

    double pis = 0;
    double cofins = 0;
    // "E" selects CODIGO_TRIBUTACAO_E, which is 20 for item 100, and "S" selects
    // CODIGO_TRIBUTACAO_S, which is 10.
    ASSERT_EQ(DLL_PegaCodTributacaoPeca(&codigo, &erro, 100, T("E"), &pis, &cofins, 0), 1);
    EXPECT_EQ(codigo, 20);
    EXPECT_EQ(pis, 100);
    ASSERT_EQ(DLL_PegaCodTributacaoPeca(&codigo, &erro, 100, T("S"), &pis, &cofins, 0), 1);
    EXPECT_EQ(codigo, 10);
    ASSERT_EQ(DLL_PegaCodTributacaoPeca(&codigo, &erro, 555, T("S"), &pis, &cofins, 0), 1);
    EXPECT_EQ(codigo, -1);

    double custo = 0;
    ASSERT_EQ(DLL_CalculaCustoReposicao(&custo, &erro, 1, 1, 100, 0), 1);
    // Item 100 takes the group's ordinary 10 percent off: 80.5 less 8.05 is 72.45. Item 101, whose
    // PIS and COFINS bases are zero, takes the 25 percent instead, and 100 becomes 75. An unknown
    // item costs 0.
    EXPECT_DOUBLE_EQ(custo, 72.45);
    ASSERT_EQ(DLL_CalculaCustoReposicao(&custo, &erro, 1, 1, 101, 0), 1);
    EXPECT_DOUBLE_EQ(custo, 75);
    ASSERT_EQ(DLL_CalculaCustoReposicao(&custo, &erro, 1, 1, 555, 0), 1);
    EXPECT_DOUBLE_EQ(custo, 0);
}

// Between the two calls of an invoice the register rows read stay as read, each question by its
// own values; after its end, and at the next invoice's start, they are read afresh.
TEST_F(Geral01, TaxRowsAreKeptOnlyWhileAnInvoiceIsImported) {
    TSQLConnection& c = banco.Connection();
    c.Execute(
        "insert into GER_CODIGO_TRIBUTACAO (EMPRESA, CODIGO_TRIBUTACAO, OPERACAO_FISCAL, "
        "COD_BENEFICIO_FISCAL) "
        "values (1, 10, 5102, 'SP123')");
    c.Execute("insert into FAT_CLIENTE (CLIENTE, UF_ENTREGA, CATEGORIA) values (7, 'PR', 3)");
    // The row is for PR and category 3, which are customer 7's own values, while the calls pass
    // RJ: the reference is matched by the customer's delivery state. An NCM from 87080000 to
    // 87089999 then gives 2405 directly.
    c.Execute(
        "insert into FAT_REF_NCM_COD_TRIB (EMPRESA, REVENDA, NCM_INICIAL, NCM_FINAL, TIPO_TRANSACAO, UF, "
        "CATEGORIA, COD_TRIBUTACAO_ORI, CODFISCAL_OPERACAO) values (1, 1, 87080000, 87089999, 'E01', 'PR', "
        "3, "
        "10, 2405)");
    auto cfo = [&](const QString& ncm) {
        int32_t cfo = 0;
        RVTexto erro{};
        EXPECT_EQ(
            DLL_RetornaCFO(&cfo, &erro, 1, 1, T("RJ"), T("E01"), 7, 10, T("P"), T(""), T(ncm), 1, T(""), 0),
            1)
            << Erro(erro).toStdString();
        return cfo;
    };
    auto beneficio = [&] {
        int32_t codigo = 0;
        RVTexto erro{};
        RVTexto texto{};
        EXPECT_EQ(DLL_RetornaCodTributacao(&codigo, &erro, 1, 1, T("E01"), 10, &texto, 7, T(""), 1, 0), 1);
        return QString::number(codigo) + QLatin1Char(' ') + Erro(texto);
    };
    // Changes both tables straight through the connection, so an answer that stays the same
    // afterwards must come from rows kept by the library.
    auto muda = [&](int operacao, const char* beneficio, int referencia) {
        c.Execute(
            QStringLiteral("update GER_CODIGO_TRIBUTACAO set OPERACAO_FISCAL = %1, COD_BENEFICIO_FISCAL = "
                           "'%2' where CODIGO_TRIBUTACAO = 10")
                .arg(operacao)
                .arg(QLatin1String(beneficio)));
        c.Execute(QStringLiteral("update FAT_REF_NCM_COD_TRIB set CODFISCAL_OPERACAO = %1").arg(referencia));
    };

    DLL_NotaGeral01(1, 0);
    EXPECT_EQ(cfo("87089990"), 2405);
    // This NCM lies outside the reference range, so the code is worked out from 5102 and becomes
    // 6102.
    EXPECT_EQ(cfo("40169990"), 6102);
    EXPECT_EQ(beneficio(), QStringLiteral("10 SP123"));
    muda(5405, "SP456", 2403);
    EXPECT_EQ(cfo("87089990"), 2405);
    EXPECT_EQ(cfo("40169990"), 6102);
    // Not asked before in this invoice, so it is read now and sees 2403, while the earlier
    // questions keep their old answers.
    EXPECT_EQ(cfo("87081000"), 2403);
    EXPECT_EQ(beneficio(), QStringLiteral("10 SP123"));
    DLL_NotaGeral01(0, 0);
    EXPECT_EQ(cfo("87089990"), 2403);
    EXPECT_EQ(cfo("40169990"), 6405);
    EXPECT_EQ(beneficio(), QStringLiteral("10 SP456"));

    DLL_NotaGeral01(1, 0);
    EXPECT_EQ(cfo("40169990"), 6405);
    muda(5949, "SP789", 2949);
    // Starting again without ending the previous invoice also drops the kept rows: 5949 now yields
    // 6949.
    DLL_NotaGeral01(1, 0);
    EXPECT_EQ(cfo("87089990"), 2949);
    EXPECT_EQ(cfo("40169990"), 6949);
    EXPECT_EQ(beneficio(), QStringLiteral("10 SP789"));
    DLL_NotaGeral01(0, 0);
}

// In a batch run the rows kept for one invoice serve the next ones: a reference the run itself
// writes is read again by the next invoice (within an invoice the first answer stands), and the
// run's end ends the sharing.
TEST_F(Geral01, InABatchRunTheRowsServeTheNextInvoicesUntilTheRunWritesTheirTable) {
    TSQLConnection& c = banco.Connection();
    c.Execute(
        "insert into GER_CODIGO_TRIBUTACAO (EMPRESA, CODIGO_TRIBUTACAO, OPERACAO_FISCAL) "
        "values (1, 10, 5102)");
    c.Execute("insert into FAT_CLIENTE (CLIENTE, UF_ENTREGA, CATEGORIA) values (7, 'PR', 3)");
    c.Execute(
        "insert into FAT_REF_NCM_COD_TRIB (EMPRESA, REVENDA, NCM_INICIAL, NCM_FINAL, TIPO_TRANSACAO, UF, "
        "CATEGORIA, COD_TRIBUTACAO_ORI, CODFISCAL_OPERACAO) values (1, 1, 87080000, 87089999, 'E01', 'PR', 3, "
        "10, 2405)");
    int lidas = 0;
    // Counts the reference queries that reach the database, since equal answers alone cannot tell
    // a kept row from a fresh read; each matching statement adds one.
    c.OnTrace = [&lidas](const QString& texto) {
        lidas += texto.startsWith(QLatin1String("select CODFISCAL_OPERACAO from FAT_REF_NCM_COD_TRIB"));
    };
    auto cfo = [&] {
        int32_t cfo = 0;
        RVTexto erro{};
        EXPECT_EQ(DLL_RetornaCFO(&cfo, &erro, 1, 1, T("RJ"), T("E01"), 7, 10, T("P"), T(""), T("87089990"), 1,
                                 T(""), 0),
                  1)
            << Erro(erro).toStdString();
        return cfo;
    };
    // Wraps the steps in the start and end of one invoice, so that each use below is a separate
    // invoice.
    auto naNota = [&](const std::function<void()>& passos) {
        DLL_NotaGeral01(1, 0);
        passos();
        DLL_NotaGeral01(0, 0);
    };

    DLL_LoteGeral01(1, 0);
    naNota([&] { EXPECT_EQ(cfo(), 2405); });
    naNota([&] {
        EXPECT_EQ(cfo(), 2405);
        c.Execute("update FAT_REF_NCM_COD_TRIB set CODFISCAL_OPERACAO = 2403");
        EXPECT_EQ(cfo(), 2405);
    });
    // Two invoices and three questions cost one read. The update made in the second invoice takes
    // effect only from the next one.
    EXPECT_EQ(lidas, 1);
    naNota([&] { EXPECT_EQ(cfo(), 2403); });
    naNota([&] { EXPECT_EQ(cfo(), 2403); });
    // The third invoice reads 2403 afresh and the fourth reuses it.
    EXPECT_EQ(lidas, 2);
    DLL_LoteGeral01(0, 0);
    naNota([&] { EXPECT_EQ(cfo(), 2403); });
    // With the batch ended, a lone invoice reads for itself, although the table has not changed
    // since.
    EXPECT_EQ(lidas, 3);
    // The trace callback holds a reference to a local counter, and the connection outlives this
    // function, so it must be detached before returning.
    c.OnTrace = nullptr;
}

}  // namespace
