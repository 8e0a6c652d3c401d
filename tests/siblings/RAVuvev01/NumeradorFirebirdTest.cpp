// Counters on a Firebird server (a private one, started for this program), where workstations draw
// at once from separate connections rather than behind one file's write lock.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "core/context/uAplicacao.h"
#include "siblings/RAVuvev01/RAVuvev01.h"
#include "support/ServidorFirebird.h"

namespace {

RVTextoIn T(const QString& texto) {
    return RVTextoIn{reinterpret_cast<const char16_t*>(texto.utf16()), int32_t(texto.size())};
}

// One draw on the connection: inside its open transaction, or in one of its own.
qint64 Sorteia(TSQLConnection& conexao, QString& falha) {
    int64_t numero = 0;
    RVTexto erro{};
    if (DLL_BuscaProximoNumeroTran(&numero, &erro, &conexao, 1, 1, T(QStringLiteral("FAT_OPERACAO")),
                                   T(QStringLiteral("OPERACAO")), 1, T(QStringLiteral("INTERBASE")), 0,
                                   0) != 1) {
        falha = erro.Dados ? QString(reinterpret_cast<const QChar*>(erro.Dados), erro.Tamanho) : QString();
    }
    DLL_Libera(&erro);
    return numero;
}

class NumeradorFirebird : public ::testing::Test {
protected:
    void SetUp() override {
        endereco = TServidorFirebird::Instancia().NovoBanco(false);
        primeira = TServidorFirebird::Instancia().Conecta(endereco);
        aplicacao.BancoDados = QStringLiteral("INTERBASE");
        ASSERT_EQ(DLL_InicializaGeral01(T(QStringLiteral(RV_VERSAO_BD)), 0), 1);
        DLL_AtualizaTAplicacaoGeral01(&aplicacao, primeira.get(), 0);
    }
    void TearDown() override { DLL_FinalizaGeral01(0); }

    // The first workstation has drawn the counter's first number, its row not committed yet; the
    // second draws meanwhile (in a transaction begun before the first's commit when `emTransacao`),
    // and the first commits while the second waits on its row.
    qint64 SegundaSorteiaDuranteAPrimeira(bool emTransacao, QString& falha, bool& conflitoGuardado) {
        primeira->StartTransaction();
        EXPECT_EQ(Sorteia(*primeira, falha), 1) << falha.toStdString();
        qint64 segundo = 0;
        std::thread segunda([&] {
            auto conexao = TServidorFirebird::Instancia().Conecta(endereco);
            if (emTransacao)
                conexao->StartTransaction();
            segundo = Sorteia(*conexao, falha);
            conflitoGuardado = conexao->StoreFault() != nullptr && conexao->StoreFault()->Busy();
            if (conexao->InTransaction())
                conexao->Rollback();
            conexao->Close();
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        primeira->Commit();
        segunda.join();
        return segundo;
    }

    QString Proximo() {
        auto cursor =
            primeira->OpenCursor(QStringLiteral("select PROXIMO_NUMERO from GER_NUMERADOR where TABELA = "
                                                "'FAT_OPERACAO' and NUMERADOR = 'OPERACAO'"));
        return cursor->Next() ? cursor->Value(0).toString() : QStringLiteral("<none>");
    }

    QString endereco;
    std::unique_ptr<TSQLConnection> primeira;
    TAplicacao aplicacao;
};

// The second's row insert meets the first's key: it draws from the first's row instead, never the
// same number.
TEST_F(NumeradorFirebird, TwoFirstDrawsAtOnceTakeOneNumberEach) {
    QString falha;
    bool conflito = false;
    EXPECT_EQ(SegundaSorteiaDuranteAPrimeira(false, falha, conflito), 2) << falha.toStdString();
    EXPECT_EQ(Proximo(), QStringLiteral("3"));
}

// Inside a transaction that began before the first's row was made, the row cannot be seen: the draw
// is a conflict naming the table, kept by the connection, for the caller to roll back and try again.
TEST_F(NumeradorFirebird, AFirstDrawRacedInsideATransactionIsAConflictNamingTheTable) {
    QString falha;
    bool conflito = false;
    EXPECT_EQ(SegundaSorteiaDuranteAPrimeira(true, falha, conflito), 0);
    EXPECT_TRUE(falha.contains(QLatin1String("(tabela GER_NUMERADOR)"))) << falha.toStdString();
    EXPECT_TRUE(conflito);
    EXPECT_EQ(Proximo(), QStringLiteral("2"));
}

}  // namespace
