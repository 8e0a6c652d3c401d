// The Oracle dialect of the program on a real Firebird server (a private one, started for this
// program): the functions, literals, limits and joins the program writes, the column rules the
// schema declares, and the conflicts of two workstations over one row.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <atomic>
#include <thread>

#include "SqlTestHelpers.h"
#include "platform/data/Params.h"
#include "support/ServidorFirebird.h"
#include "support/TestDatabase.h"

namespace {

class FirebirdServerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        endereco_ = TServidorFirebird::Instancia().NovoBanco(false);
    }
    void SetUp() override { conexao = TServidorFirebird::Instancia().Conecta(endereco_); }

    // A counter row of its own, changed by this connection in a transaction it keeps open; gives the
    // change, for another workstation to make too.
    QString ContadorRetido(int empresa, const QString& nome) {
        conexao->Execute(QStringLiteral("insert into GER_NUMERADOR (EMPRESA, REVENDA, NUMERADOR, TABELA, "
                                        "PROXIMO_NUMERO) values (%1, %1, '%2', '%2', 1)")
                             .arg(empresa)
                             .arg(nome));
        const QString avanca = QStringLiteral(
            "update GER_NUMERADOR set PROXIMO_NUMERO = PROXIMO_NUMERO + 1 where EMPRESA = %1 and NUMERADOR = '%2'")
                                   .arg(empresa)
                                   .arg(nome);
        conexao->StartTransaction();
        conexao->Execute(avanca);
        return avanca;
    }

    static inline QString endereco_;
    std::unique_ptr<TSQLConnection> conexao;
};

struct TCaso {
    const char* Oracle;
    const char* Esperado;
};

TEST_F(FirebirdServerTest, RunsTheOracleDialectOfTheProgram) {
    const TCaso casos[] = {
        {"select NVL(NULL, 'x') from DUAL", "x"},
        {"select DECODE(2, 1, 'um', 2, 'dois', 'outro') from DUAL", "dois"},
        {"select TO_CHAR(TO_DATE('05/03/2026 17:40', 'DD/MM/YYYY HH24:MI'), 'DD/MM/YYYY HH24:MI:SS') from DUAL",
         "05/03/2026 17:40:00"},
        {"select TO_CHAR(TRUNC(TO_DATE('15/03/2026', 'DD/MM/YYYY'), 'MM') - 1, 'DD/MM/RRRR') from DUAL",
         "28/02/2026"},
        {"select TO_CHAR(ADD_MONTHS(TO_DATE('31/01/2026', 'DD/MM/YYYY'), 1), 'YYYY/MM/DD') from DUAL", "2026/02/28"},
        {"select TO_CHAR(LAST_DAY(TO_DATE('10/02/2028', 'DD/MM/YYYY')), 'DD/MM/YYYY') from DUAL", "29/02/2028"},
        {"select LPAD('7', 3, '0') || RPAD('a', 2, '.') from DUAL", "007a."},
        {"select SUBSTR('abcdef', 2, 3) || INSTR('abcdef', 'cd') || LENGTH('abc') from DUAL", "bcd33"},
        {"select 'a' || NULL || 'b' from DUAL", "ab"},
        {"select NULL || NULL from DUAL", "<null>"},
        {"select 7 / 2 from DUAL", "3.5"},
        {"select GREATEST(1, 5, 3) + LEAST(4, 2) from DUAL", "7"},
        {"select count(*) from DUAL where ROWNUM <= 1", "1"},
        {"select USERENV('SESSIONID') - USERENV('SESSIONID') from DUAL", "0"},
        {"select count(*) from DUAL where TRUNC(SYSDATE) <= SYSDATE", "1"},
        {"select count(*) from USER_CONS_COLUMNS where TABLE_NAME = 'GER_NUMERADOR'", "4"},
    };
    for (const TCaso& caso : casos) {
        SCOPED_TRACE(caso.Oracle);
        EXPECT_EQ(Scalar(*conexao, QString::fromUtf8(caso.Oracle)).toStdString(), caso.Esperado);
    }
}

TEST_F(FirebirdServerTest, ParametersCarryTheirTypeAndAnEmptyTextIsNull) {
    TParams p;
    p.CreateParam(ftString, QStringLiteral("T")).SetAsString(QString());
    p.CreateParam(ftInteger, QStringLiteral("N")).SetAsInteger(41);
    EXPECT_EQ(Scalar(*conexao, QStringLiteral("select NVL(:T, 'vazio') || (:N + 1) from DUAL"), &p).toStdString(),
              "vazio42");
}

// A text is declared as long as it needs, not at the longest a VARCHAR holds (which made every
// statement slow), and still comes back whole at any length up to that longest.
TEST_F(FirebirdServerTest, ATextParameterIsDeclaredAtItsOwnLength) {
    TParams p;
    TParam& texto = p.CreateParam(ftString, QStringLiteral("T"));
    texto.SetAsString(QStringLiteral("abc"));
    auto cursor = conexao->OpenCursor(QStringLiteral("select :T from DUAL"), &p);
    EXPECT_LT(cursor->Column(0).Size, 1000);
    for (const QString& valor : {QStringLiteral("x").repeated(33), QStringLiteral("ç").repeated(5000),
                                 QStringLiteral("ã").repeated(8191)}) {
        texto.SetAsString(valor);
        EXPECT_TRUE(Scalar(*conexao, QStringLiteral("select :T from DUAL"), &p) == valor) << valor.size();
    }
}

TEST_F(FirebirdServerTest, OuterJoinsAndReservedColumnNames) {
    conexao->StartTransaction();
    conexao->Execute(QStringLiteral("insert into GER_DBVERSAO (VERSAO, RELEASE, ATUALIZADO) values ('1.0', 3, 'X')"));
    conexao->Execute(QStringLiteral("insert into GER_DBVERSAO (VERSAO, RELEASE, ATUALIZADO) values ('2.0', 4, 'N')"));
    EXPECT_EQ(Scalar(*conexao, QStringLiteral("select count(D.DUMMY) || '/' || count(*) from GER_DBVERSAO V, DUAL D "
                                              "where V.ATUALIZADO = D.DUMMY (+)"))
                  .toStdString(),
              "1/2");
    EXPECT_EQ(Scalar(*conexao, QStringLiteral("select sum(RELEASE) from GER_DBVERSAO")).toStdString(), "7");
    conexao->Rollback();
}

// The schema's replacement cost answers alike on both kinds: the group's discount, the single-phase
// one for an item without PIS and COFINS base, none without a group, 0 for an unknown item.
TEST_F(FirebirdServerTest, TheReplacementCostFunctionAnswersAsOnTheEmbeddedEngine) {
    TTestDatabase embutido;
    for (TSQLConnection* banco : {conexao.get(), &embutido.Connection()}) {
        banco->StartTransaction();
        for (const char* sql : {
                 "insert into PEC_GRUPO_DESCONTO (EMPRESA, GRUPO_DESCONTO, PCT_DESCONTO, "
                 "PCT_DESC_MONOFASICAS) "
                 "values (1, 5, 10, 20)",
                 "insert into PEC_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE, GRUPO_DESCONTO, PRECO_A_VISTA, "
                 "BASE_PIS, "
                 "BASE_COFINS) values (1, 901, 5, 33.33, 1.65, 7.6)",
                 "insert into PEC_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE, GRUPO_DESCONTO, PRECO_A_VISTA, "
                 "BASE_PIS, "
                 "BASE_COFINS) values (1, 902, 5, 33.33, null, 0)",
                 "insert into PEC_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE, GRUPO_DESCONTO, PRECO_A_VISTA) values "
                 "(1, "
                 "903, 99, 10)",
             }) {
            banco->Execute(QString::fromUtf8(sql));
        }
        for (const auto& [item, custo] : {std::pair{901, 30.0}, {902, 26.66}, {903, 10.0}, {904, 0.0}}) {
            EXPECT_DOUBLE_EQ(
                ScalarValue(*banco, QStringLiteral("select custo_repos(1, 1, %1) from DUAL").arg(item))
                    .toDouble(),
                custo)
                << item << (banco == conexao.get() ? " on the server" : " embedded");
        }
        banco->Rollback();
    }
}

// Firebird compares one value at a time: a list of columns against a subquery's rows is asked row by row.
TEST_F(FirebirdServerTest, ComparesAListOfColumnsWithASubquerysRows) {
    conexao->StartTransaction();
    for (const char* sql : {"insert into GER_DBVERSAO (VERSAO, RELEASE, ATUALIZADO) values ('1.0', 3, 'N')",
                            "insert into GER_DBVERSAO (VERSAO, RELEASE, ATUALIZADO) values ('2.0', 4, 'N')",
                            "insert into GER_DBVERSAO (VERSAO, RELEASE, ATUALIZADO) values ('3.0', 3, 'S')"}) {
        conexao->Execute(QString::fromUtf8(sql));
    }
    EXPECT_EQ(conexao->Execute(QStringLiteral(
                  "update GER_DBVERSAO set ATUALIZADO = 'X' where (VERSAO, RELEASE) in "
                  "(select V.VERSAO, V.RELEASE from GER_DBVERSAO V where V.ATUALIZADO = 'N' and V.RELEASE = 3)")),
              1);
    EXPECT_EQ(Scalar(*conexao, QStringLiteral("select count(*) || VERSAO from GER_DBVERSAO where ATUALIZADO = 'X' "
                                              "group by VERSAO"))
                  .toStdString(),
              "11.0");
    conexao->Rollback();
}

// A connection describes a statement's rows once, but a column altered through it since reads with
// its new size and scale: a scale kept from before would round the new decimals away.
TEST_F(FirebirdServerTest, AColumnAlteredAfterAReadReadsWithItsNewSizeAndScale) {
    conexao->Execute(QStringLiteral("create table T_FORMATO (VALOR numeric(9, 2), NOME varchar(10))"));
    conexao->Execute(QStringLiteral("insert into T_FORMATO (VALOR, NOME) values (80.96, 'abc')"));
    const QString leitura = QStringLiteral("select VALOR, NOME from T_FORMATO");
    const auto le = [&](int precisao, int escala, int tamanho, double valor) {
        auto cursor = conexao->OpenCursor(leitura);
        ASSERT_TRUE(cursor->Next());
        EXPECT_EQ(cursor->Column(0).Precision, precisao);
        EXPECT_EQ(cursor->Column(0).Scale, escala);
        EXPECT_EQ(cursor->Column(1).Size, tamanho);
        EXPECT_EQ(cursor->Value(0).toDouble(), valor);
    };
    le(9, 2, 10, 80.96);
    le(9, 2, 10, 80.96);
    conexao->Execute(QStringLiteral("alter table T_FORMATO alter VALOR type numeric(12, 4)"));
    conexao->Execute(QStringLiteral("alter table T_FORMATO alter NOME type varchar(30)"));
    conexao->Execute(QStringLiteral("update T_FORMATO set VALOR = 80.9637"));
    le(12, 4, 30, 80.9637);
    conexao->Close();
    conexao->Open();
    le(12, 4, 30, 80.9637);
}

// The server's catalogue is asked for a statement's scaled numbers once, not on every cursor: each
// question costs the server a statement of its own.
TEST_F(FirebirdServerTest, ReadsTheCatalogueOncePerStatementText) {
    const QString catalogo = QStringLiteral(
        "select coalesce(sum(R.MON$RECORD_IDX_READS + R.MON$RECORD_SEQ_READS), 0) from MON$TABLE_STATS T "
        "join MON$RECORD_STATS R on R.MON$STAT_ID = T.MON$RECORD_STAT_ID "
        "join MON$ATTACHMENTS A on A.MON$STAT_ID = T.MON$STAT_ID "
        "where A.MON$ATTACHMENT_ID = CURRENT_CONNECTION and T.MON$TABLE_NAME = 'RDB$RELATION_FIELDS'");
    conexao->Execute(QStringLiteral("create table T_CATALOGO (VALOR numeric(9, 2), TOTAL numeric(15, 4))"));
    const QString leitura = QStringLiteral("select VALOR, TOTAL from T_CATALOGO");
    Scalar(*conexao, leitura);
    Scalar(*conexao, catalogo);
    const qint64 antes = Scalar(*conexao, catalogo).toLongLong();
    for (int i = 0; i < 10; ++i)
        Scalar(*conexao, leitura);
    EXPECT_EQ(Scalar(*conexao, catalogo).toLongLong(), antes);
}

// What the server refuses the embedded engine refuses too, and the reverse.
TEST_F(FirebirdServerTest, RefusesWhatTheColumnsDoNotHold) {
    const char* recusados[] = {
        "insert into GER_DBVERSAO (VERSAO) values ('123456789012345678901')",
        "insert into GER_DBVERSAO (VERSAO, RELEASE) values ('x', 123456)",
        "insert into GER_DBVERSAO (VERSAO, RELEASE) values ('x', 'abc')",
        "insert into GER_DBVERSAO (RELEASE) values (1)",
    };
    for (const char* sql : recusados) {
        SCOPED_TRACE(sql);
        EXPECT_THROW(conexao->Execute(QString::fromUtf8(sql)), ESQLError);
    }
}

// A text longer than its column, refused by the server without the column's name, is named as the
// embedded engine names it; a too-long literal keeps the server's own text.
TEST_F(FirebirdServerTest, ATooLongTextIsRefusedNamingItsColumn) {
    TParams p;
    p.CreateParam(ftString, QStringLiteral("V")).SetAsString(QStringLiteral("ç").repeated(21));
    try {
        conexao->Execute(QStringLiteral("insert into GER_DBVERSAO (VERSAO) values (:V)"), &p);
        ADD_FAILURE() << "taken";
    } catch (const ESQLError& e) {
        EXPECT_EQ(e.Message().toStdString(),
                  "ORA-12899: value too large for column \"GER_DBVERSAO\".\"VERSAO\" (actual: 21, maximum: 20)");
    }
    try {
        conexao->Execute(QStringLiteral("insert into GER_DBVERSAO (VERSAO) values ('123456789012345678901')"));
        ADD_FAILURE() << "taken";
    } catch (const ESQLError& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("string right truncation"))) << e.Message().toStdString();
    }
}

// A second workstation's change of a row that the first changed and committed meanwhile is refused
// as a conflict naming the table, never applied over the first's. (A connection lives on the thread
// that opened it: the second workstation is a thread of its own.)
TEST_F(FirebirdServerTest, AConflictOverOneRowIsBusyAndNamesTheTable) {
    const QString avanca = ContadorRetido(9, QStringLiteral("TESTE"));
    std::atomic<bool> pronta{false};
    bool aplicada = false;
    bool ocupada = false;
    QString mensagem;
    std::thread segunda([&] {
        auto outra = TServidorFirebird::Instancia().Conecta(endereco_);
        outra->StartTransaction();
        pronta = true;
        try {
            outra->Execute(avanca);
            aplicada = true;
        } catch (const ESQLError& erro) {
            ocupada = erro.Busy();
            mensagem = erro.Message();
        }
        outra->Rollback();
        outra->Close();
    });
    while (!pronta)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The second waits for the first, which commits a moment later.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    conexao->Commit();
    segunda.join();
    EXPECT_FALSE(aplicada) << "the second change was applied over the first";
    EXPECT_TRUE(ocupada) << mensagem.toStdString();
    EXPECT_TRUE(mensagem.contains(QLatin1String("(tabela GER_NUMERADOR)"))) << mensagem.toStdString();
    EXPECT_EQ(Scalar(*conexao, QStringLiteral("select PROXIMO_NUMERO from GER_NUMERADOR where EMPRESA = 9")).toStdString(),
              "2");
}

// A change outside a transaction that waited for another workstation's change meets it committed:
// it applies over it (two logins of one user at once), where inside a transaction it is a conflict.
TEST_F(FirebirdServerTest, AChangeOutsideATransactionAppliesOverTheChangeItWaitedFor) {
    const QString avanca = ContadorRetido(7, QStringLiteral("SOZINHA"));
    std::atomic<bool> pronta{false};
    QString falha;
    std::thread segunda([&] {
        auto outra = TServidorFirebird::Instancia().Conecta(endereco_);
        pronta = true;
        try {
            outra->Execute(avanca);
        } catch (const ESQLError& erro) {
            falha = erro.Message();
        }
        outra->Close();
    });
    while (!pronta)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    conexao->Commit();
    segunda.join();
    EXPECT_TRUE(falha.isEmpty()) << falha.toStdString();
    EXPECT_EQ(Scalar(*conexao, QStringLiteral("select PROXIMO_NUMERO from GER_NUMERADOR where EMPRESA = 7")).toStdString(),
              "3");
}

// A change that waits for a row another connection holds ends within the lock wait, as a conflict
// naming the table, and its transaction's earlier changes go back with it; the holder's change stands.
TEST_F(FirebirdServerTest, AWaitForAnotherConnectionsRowLockIsBounded) {
    const QString avanca = ContadorRetido(8, QStringLiteral("ESPERA"));
    bool ocupada = false;
    QString mensagem;
    QString depois;
    qint64 esperouMs = 0;
    std::atomic<bool> terminou{false};
    std::thread segunda([&] {
        auto outra = TServidorFirebird::Instancia().Conecta(endereco_);
        outra->SetBusyTimeout(1500);
        outra->StartTransaction();
        outra->Execute(
            QStringLiteral("insert into GER_NUMERADOR (EMPRESA, REVENDA, NUMERADOR, TABELA, "
                           "PROXIMO_NUMERO) values (8, 8, 'METADE', 'METADE', 1)"));
        QElapsedTimer relogio;
        relogio.start();
        try {
            outra->Execute(avanca);
        } catch (const ESQLError& erro) {
            ocupada = erro.Busy();
            mensagem = erro.Message();
        }
        esperouMs = relogio.elapsed();
        outra->Rollback();
        // The connection goes on: its next change is not cancelled by the bound it met.
        try {
            outra->Execute(QStringLiteral("update GER_NUMERADOR set TABELA = 'LIVRE' where EMPRESA = 7"));
        } catch (const ESQLError& erro) {
            depois = erro.Message();
        }
        outra->Close();
        terminou = true;
    });
    // Without a bound the second would wait until the first commits.
    QElapsedTimer limite;
    limite.start();
    while (!terminou && limite.elapsed() < 6000)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    conexao->Commit();
    segunda.join();
    EXPECT_TRUE(ocupada) << mensagem.toStdString();
    EXPECT_TRUE(mensagem.contains(QLatin1String("(tabela GER_NUMERADOR)"))) << mensagem.toStdString();
    EXPECT_GE(esperouMs, 1400);
    EXPECT_LT(esperouMs, 5500) << "the holder's commit, not the bound, ended the wait";
    EXPECT_TRUE(depois.isEmpty()) << depois.toStdString();
    EXPECT_EQ(Scalar(*conexao, QStringLiteral("select PROXIMO_NUMERO from GER_NUMERADOR where EMPRESA = 8"))
                  .toStdString(),
              "2");
    EXPECT_EQ(
        Scalar(*conexao, QStringLiteral("select count(*) from GER_NUMERADOR where NUMERADOR = 'METADE'"))
            .toStdString(),
        "0");
}

}  // namespace
