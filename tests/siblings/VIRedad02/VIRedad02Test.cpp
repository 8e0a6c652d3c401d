// The stock recount of the adjustment library on a fresh database: opening stock plus posted lines,
// the floors, the reservations, an item without opening, the full run's stop and log.
#include <gtest/gtest.h>

#include "platform/datetime/DateTime.h"
#include "siblings/VIRedad02/VIRedad02.h"
#include "support/PrintQString.h"
#include "support/TestDatabase.h"

namespace {

// Borrows the string's own UTF-16 buffer without copying it, so the view is good only while texto
// lives. A temporary passed inside a call survives until that call's full expression ends, which
// is enough for the uses here; don't keep the result in a variable built from one.
VRTextoIn T(const QString& texto) {
    return VRTextoIn{reinterpret_cast<const char16_t*>(texto.utf16()), int32_t(texto.size())};
}

// Copies the text before DLL_Libera gives the buffer back to the library, since the pointer may
// not be read afterwards. A null Dados gives a null QString, which compares equal to an empty one,
// so "no error" can be tested against QString().
QString Texto(VRTexto& texto) {
    const QString resultado = texto.Dados ? QString(reinterpret_cast<const QChar*>(texto.Dados), texto.Tamanho)
                                          : QString();
    DLL_Libera(&texto);
    return resultado;
}

class Redad02 : public ::testing::Test {
protected:
    // Session 0 must be initialised before it is given the connection. Item 100 starts at 99 units
    // and 999.00 in the book while its January opening says 10 and 100.00, so a recount that wrote
    // nothing would show at once.
    void SetUp() override {
        ASSERT_EQ(DLL_InicializaPecas02(T(QStringLiteral(VR_VERSAO_BD)), 0), 1);
        DLL_AtualizaTAplicacaoPecas02(nullptr, &banco.Connection(), 0);
        for (const char* sql : {
                 "insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO, SUBTIPO_TRANSACAO) values ('E1', 'E', 'N')",
                 "insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO, SUBTIPO_TRANSACAO) values ('S1', 'S', 'N')",
                 "insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO, SUBTIPO_TRANSACAO) values ('S3', 'S', 'S')",
                 "insert into PEC_ITEM_REVENDA (EMPRESA, REVENDA, ITEM_ESTOQUE, QTD_CONTABIL, VAL_ESTOQUE) values "
                 "(1, 1, 100, 99, 999)",
                 "insert into PEC_ESTOQUEINICIAL (EMPRESA, REVENDA, ITEM_ESTOQUE, ANO, MES, QTD_CONTABIL, "
                 "VAL_ESTOQUE) values (1, 1, 100, 2026, 1, 10, 100)",
             }) {
            banco.Connection().Execute(QString::fromLatin1(sql));
        }
    }
    void TearDown() override { DLL_FinalizaPecas02(0); }
    // Writes a note's header and its single line under the same key, so numero has to be new for
    // each note of one transaction type within a test. The value goes in as the total of the line,
    // not as a price per unit.
    void Nota(int numero, const char* transacao, const char* status, const char* data, double quantidade,
              double valor, int item = 100) {
        banco.Connection().Execute(
            QStringLiteral("insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
                           "TIPO_TRANSACAO, CONTADOR, STATUS, DTA_ENTRADA_SAIDA) values (1, 1, %1, '1', '%2', 1, "
                           "'%3', TO_DATE('%4', 'DD/MM/YYYY'))")
                .arg(numero)
                .arg(QLatin1String(transacao), QLatin1String(status), QLatin1String(data)));
        banco.Connection().Execute(
            QStringLiteral("insert into FAT_MOVIMENTO_ITEM (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
                           "TIPO_TRANSACAO, CONTADOR, ORDEM, ITEM_ESTOQUE, QUANTIDADE, VAL_CUSTO_MEDIO) values (1, 1, "
                           "%1, '1', '%2', 1, 1, %3, %4, %5)")
                .arg(numero)
                .arg(QLatin1String(transacao))
                .arg(item)
                .arg(quantidade)
                .arg(valor));
    }
    // Reads the book stock back as "quantity/value" with four and two decimals, so one string
    // comparison checks both and binary rounding noise drops out. The item has to exist, because
    // the result of Next is not looked at.
    QString Saldo(int item = 100) {
        auto cursor = banco.Connection().OpenCursor(
            QStringLiteral("select QTD_CONTABIL, VAL_ESTOQUE from PEC_ITEM_REVENDA where ITEM_ESTOQUE = %1").arg(item));
        cursor->Next();
        return QString::number(cursor->Value(0).toDouble(), 'f', 4) + QLatin1Char('/') +
               QString::number(cursor->Value(1).toDouble(), 'f', 2);
    }
    // Recounts one item up to the given date and also requires an empty error text, so callers
    // need only assert the returned 1.
    int32_t Acerta(const char* data, int item = 100) {
        VRTexto erro{};
        const int32_t feito = DLL_AcertaEstoque(&erro, 0, 1, 1, item, StrToDate(QLatin1String(data)), 0, 0);
        EXPECT_EQ(Texto(erro), QString());
        return feito;
    }

    TTestDatabase banco;
};

// Starting from 10 units worth 100, the entry adds 5 and 60 and the exit takes 3 and 36, giving 12
// and 124. Each of the other three notes would change that result if it were counted.
TEST_F(Redad02, RecountsFromTheOpeningStockAndThePostedLines) {
    Nota(1, "E1", "F", "05/02/2026", 5, 60);
    Nota(2, "S1", "F", "10/03/2026", 3, 36);
    Nota(3, "E1", "C", "11/03/2026", 50, 500);  // cancelled: does not count
    Nota(4, "S3", "F", "12/03/2026", 1, 12);    // exit of subtype S: does not count
    Nota(5, "E1", "F", "02/04/2026", 7, 70);    // after the reference month
    ASSERT_EQ(Acerta("15/03/2026"), 1);
    EXPECT_EQ(Saldo(), QStringLiteral("12.0000/124.00"));
}

TEST_F(Redad02, FloorsTheRecountedStock) {
    // From the opening 10 and 100.00, the first case leaves 0.004 units and 1.00, both cleared.
    // The second leaves 10 units and 0.005, raised to 10 x 0.01 = 0.10. The third would be -10
    // units and becomes zero together with its 50.00.
    struct TCaso {
        double quantidade, valor;
        const char* saldo;
    };
    const TCaso casos[] = {
        {9.996, 99.0, "0.0000/0.00"},     // 0.004 units left: nothing
        {0, 99.995, "10.0000/0.10"},      // stock without value: 0.01 a unit
        {20, 50, "0.0000/0.00"},          // below zero
    };
    int numero = 10;
    // The notes of the previous case are removed so that one exit stands against the opening. The
    // book balance is not reset: the second case reaches 10 units although the first left 0,
    // because the recount starts from the opening row.
    for (const TCaso& caso : casos) {
        banco.Connection().Execute(QStringLiteral("delete from FAT_MOVIMENTO_ITEM"));
        banco.Connection().Execute(QStringLiteral("delete from FAT_MOVIMENTO_CAPA"));
        Nota(++numero, "S1", "F", "10/01/2026", caso.quantidade, caso.valor);
        ASSERT_EQ(Acerta("31/01/2026"), 1);
        EXPECT_EQ(Saldo(), QLatin1String(caso.saldo)) << caso.quantidade;
    }
}

TEST_F(Redad02, AnItemWithoutOpeningKeepsItsBookStockButGetsItsReservationsRecounted) {
    banco.Connection().Execute(QStringLiteral(
        "insert into PEC_ITEM_REVENDA (EMPRESA, REVENDA, ITEM_ESTOQUE, QTD_CONTABIL, VAL_ESTOQUE, QTD_NEGOCIACAO) "
        "values (1, 1, 200, 7, 70, 9)"));
    banco.Connection().Execute(QStringLiteral(
        "insert into PEC_PECA_BALCAO (EMPRESA, REVENDA, ATENDE_BALCAO, ITEM_ESTOQUE, QUANTIDADE, COMPROMETIDO, "
        "QTDE_COMPROMETIDA, CONTATO_BOUTIQUE) values (1, 1, 55, 200, 3, 'S', 2, 'N')"));
    Nota(1, "E1", "F", "05/02/2026", 5, 60, 200);
    ASSERT_EQ(Acerta("15/03/2026", 200), 1);
    EXPECT_EQ(Saldo(200), QStringLiteral("7.0000/70.00"));
    auto cursor = banco.Connection().OpenCursor(
        QStringLiteral("select QTD_NEGOCIACAO from PEC_ITEM_REVENDA where ITEM_ESTOQUE = 200"));
    ASSERT_TRUE(cursor->Next());
    EXPECT_DOUBLE_EQ(cursor->Value(0).toDouble(), 2);
}

// Closes the session that SetUp opened, so TearDown closes it a second time; finalising has to
// tolerate that.
TEST_F(Redad02, WithoutAConnectionTheAdjustmentFailsWithItsReason) {
    DLL_FinalizaPecas02(0);
    VRTexto erro{};
    EXPECT_EQ(DLL_AcertaEstoque(&erro, 0, 1, 1, 100, EncodeDate(2026, 3, 1), 0, 0), 0);
    EXPECT_TRUE(Texto(erro).contains(QStringLiteral("sessão 0")));
}

// The size is taken after the append, so the first message returns 1 to go on and the second
// returns 0 to stop the run.
int32_t Para(void* contexto, VRTextoIn mensagem) {
    auto* mensagens = static_cast<QStringList*>(contexto);
    mensagens->append(QString(reinterpret_cast<const QChar*>(mensagem.Dados), mensagem.Tamanho));
    return mensagens->size() < 2 ? 1 : 0;
}

TEST_F(Redad02, TheFullRunLogsWhatChangedAndStopsWhenTheCallbackSaysSo) {
    banco.Connection().Execute(QStringLiteral(
        "insert into PEC_ITEM_REVENDA (EMPRESA, REVENDA, ITEM_ESTOQUE, QTD_CONTABIL, VAL_ESTOQUE) values (1, 1, 101, "
        "1, 1)"));
    // Starts at a value the test never expects, so the later check proves that the call wrote it.
    int32_t resultado = -1;
    VRTexto erro{};
    VRTexto log{};
    ASSERT_EQ(DLL_AcertaEstoqueCompleto(&resultado, &erro, 0, 1, 1, EncodeDate(2026, 3, 1), EncodeDate(2026, 3, 31), 1,
                                        1, 1, 0, T(QStringLiteral(" S1  E9 ")), 0, 0, 0, 0, nullptr, nullptr, 100, 0,
                                        &log, 0),
              1);
    // There are no notes, so item 100 goes back to its opening figures and gets the only log line.
    // Item 101 has no opening stock and does not appear in the log.
    EXPECT_EQ(resultado, 1);
    EXPECT_EQ(Texto(log), QStringLiteral("ITEM [100] AJUSTADO: QUANTIDADE 10.0000 VALOR 100.00\r\n"));
    EXPECT_EQ(Saldo(), QStringLiteral("10.0000/100.00"));

    QStringList mensagens;
    ASSERT_EQ(DLL_AcertaEstoqueCompleto(&resultado, &erro, 0, 1, 1, EncodeDate(2026, 3, 1), EncodeDate(2026, 3, 31), 0,
                                        1, 1, 0, T(QString()), 0, 0, 0, 0, &Para, &mensagens, 0, 1, &log, 0),
              1);
    // A stopped run still returns 1 from the call; the stop shows only in resultado, which goes
    // from 1 to 0.
    EXPECT_EQ(resultado, 0);
    EXPECT_EQ(mensagens.value(0), QStringLiteral("lblInfo.Caption#$#Acertando estoque. Aguarde... Emp/Rev: 1.1"));
    EXPECT_EQ(mensagens.value(1), QStringLiteral("pgbClassifica#$#50"));
    // Called for the release inside Texto; the returned strings are not needed.
    Texto(log);
    Texto(erro);
}

}  // namespace
