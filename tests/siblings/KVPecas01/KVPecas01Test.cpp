/*
 * Drives the library's DLL_ functions against a database made for each test, covering stock moves
 * and monthly closing entries. The fixture starts the library, hands it the connection and shuts
 * it down after the test body. The return value tells whether a call ran, while its outcome comes
 * back through an output argument, so a refused move still returns 1.
 */
#include <gtest/gtest.h>

#include "platform/datetime/DateTime.h"
#include "siblings/KVPecas01/KVPecas01.h"
#include "support/TestDatabase.h"

namespace {

KVTextoIn T(const QString& texto) {
    return KVTextoIn{reinterpret_cast<const char16_t*>(texto.utf16()), int32_t(texto.size())};
}

class Pecas01 : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(DLL_InicializaPecas01(T(QStringLiteral(KV_VERSAO_BD)), 0), 1);
        DLL_AtualizaTAplicacaoPecas01(nullptr, &banco.Connection(), 0);
    }
    void TearDown() override { DLL_FinalizaPecas01(0); }

    // Gives the balance after the move, or -1 when it is refused; a quantity of 0 just reads the
    // balance. The initial -99 shows up if the call leaves the output unset.
    double Move(const QString& campo, const QString& opcao, double quantidade,
                TSQLConnection* conexao = nullptr) {
        double final = -99;
        KVTexto erro{};
        EXPECT_EQ(DLL_MovimentaItemCon(&final, &erro, conexao ? conexao : &banco.Connection(), 1, 1, 100,
                                       T(campo), T(opcao), quantidade, 1, 0),
                  1);
        DLL_Libera(&erro);
        return final;
    }

    TTestDatabase banco;
};

TEST_F(Pecas01, RejectsOtherDatabaseVersions) {
    EXPECT_EQ(DLL_InicializaPecas01(T(QStringLiteral("4.0")), 5), 0);
}

TEST_F(Pecas01, MovesReadAndRefuseOverdraw) {
    struct Caso {
        const char* campo;
        const char* opcao;
        double quantidade;
        double esperado;
    };
    // The cases share one database, so order matters: 5 - 3 leaves 2, taking 5 is refused with -1,
    // and the next read still finds 2. OFICINA then starts from 0 and reaches 4, apart from
    // BALCAO's 2, and taking exactly 2 down to 0 is allowed.
    const std::vector<Caso> casos = {
        {"DISPONIVEL", "BALCAO", 0, 0},   {"DISPONIVEL", "BALCAO", 5, 5}, {"DISPONIVEL", "BALCAO", -3, 2},
        {"DISPONIVEL", "BALCAO", -5, -1}, {"DISPONIVEL", "BALCAO", 0, 2}, {"ORCADA", "OFICINA", -1, -1},
        {"disponivel", "oficina", 4, 4},  {"ESTOQUE", "BALCAO", 1, -1},   {"DISPONIVEL", "BALCAO", -2, 0},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(
            QStringLiteral("%1 %2 %3").arg(caso.campo, caso.opcao).arg(caso.quantidade).toStdString());
        EXPECT_DOUBLE_EQ(Move(caso.campo, caso.opcao, caso.quantidade), caso.esperado);
    }
}

TEST_F(Pecas01, MoveInsideCallersTransactionIsRolledBackWithIt) {
    Move("DISPONIVEL", "BALCAO", 10);
    banco.Connection().StartTransaction();
    Move("DISPONIVEL", "BALCAO", -4);
    banco.Connection().Rollback();
    // A move that committed by itself would leave 6 here.
    EXPECT_DOUBLE_EQ(Move("DISPONIVEL", "BALCAO", 0), 10);
}

TEST_F(Pecas01, ClosingEntryReplacesTheMonthRow) {
    int32_t lancado = -1;
    KVTexto erro{};
    const double marco = EncodeDate(2024, 3, 1);
    ASSERT_EQ(DLL_LancaEncerramentoItem(&lancado, &erro, 1, 1, 100, marco, 0, 1), 1);
    EXPECT_EQ(lancado, 0);
    banco.Connection().Execute(
        "insert into PEC_ITEM_REVENDA (EMPRESA, REVENDA, ITEM_ESTOQUE, QTD_CONTABIL, "
        "VAL_ESTOQUE) values (1, 1, 100, 7, 140.5)");
    ASSERT_EQ(DLL_LancaEncerramentoItem(&lancado, &erro, 1, 1, 100, marco, 0, 0), 1);
    EXPECT_EQ(lancado, 1);
    banco.Connection().Execute("update PEC_ITEM_REVENDA set QTD_CONTABIL = 8");
    // Ten days later is still March, so this entry overwrites the 202403 row with quantity 8
    // instead of adding a second one.
    ASSERT_EQ(DLL_LancaEncerramentoItem(&lancado, &erro, 1, 1, 100, marco + 10, 0, 1), 1);
    auto cursor = banco.Connection().OpenCursor(
        "select ANO_MES, QTD_CONTABIL, VAL_ESTOQUE, ENCERRADO from PEC_ENCERRAMENTO_ITEM");
    ASSERT_TRUE(cursor->Next());
    EXPECT_EQ(cursor->Value(0).toString(), QStringLiteral("202403"));
    EXPECT_EQ(cursor->Value(1).toDouble(), 8);
    EXPECT_EQ(cursor->Value(2).toDouble(), 140.5);
    EXPECT_EQ(cursor->Value(3).toString(), QStringLiteral("S"));
    EXPECT_FALSE(cursor->Next());
    DLL_Libera(&erro);
}

}  // namespace
