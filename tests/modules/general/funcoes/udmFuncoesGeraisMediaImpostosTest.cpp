// The weighted moving average of stock taxes over a month of movements: entries weigh in, exits
// and adjustments keep the average, the opening comes from the last stored average or is rebuilt
// from earlier entries, and a run is kept whole or not at all.
#include <QDate>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "FuncoesGeraisNoBanco.h"
#include "modules/general/reports/uArquivoAnsi.h"
#include "platform/datetime/DateTime.h"

namespace {

// Fifteen significant digits keep large totals whole in the SQL text. With the default six, the
// 9999999999 used further down would be written as 1e+10.
QString Numero(double v) {
    return QString::number(v, 'g', 15);
}

TDateTime Dia(int mes, int dia) {
    return QDateToDateTime(QDate(2026, mes, dia));
}

class MediaImpostosTest : public FuncoesGeraisNoBanco {
protected:
    void SetUp() override {
        // An override replaces the base SetUp, so it has to be called explicitly, before the rows
        // below are inserted.
        FuncoesGeraisNoBanco::SetUp();
        CriaGeral();
        CriaFuncoes();
        // The state set here and the flag of the same state in GER_ESTADO together switch the
        // calculation on. Changing one without the other would leave the runs with nothing to
        // write.
        Aplicacao->UFRevenda = QStringLiteral("SP");
        Executa(QStringLiteral("insert into GER_ESTADO (UF, USA_MEDIA_MOVEL_PONDERADA) values ('SP', 'S')"));
        // In the expected results only E01, subtype N, moves the average. E02, E03 and S01 change
        // the balance alone.
        Executa(QStringLiteral("insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO, SUBTIPO_TRANSACAO) values "
                               "('E01', 'E', 'N'), ('E02', 'E', 'A'), ('E03', 'E', 'D'), ('S01', 'S', 'V'), "
                               "('E09', 'E', 'C')"));
        // Item 500 carries most cases, 600 serves as the item that must stay out of the results or
        // untouched, and 700 is used just for the refused insert.
        for (int item : {500, 600, 700}) {
            Executa(QStringLiteral("insert into PEC_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE, ITEM_ESTOQUE_PUB) values "
                                   "(1, %1, 'P-%1')")
                        .arg(item));
        }
    }
    // One finished invoice of one line; the values are the line's totals.
    void Movimento(int nota, const QString& transacao, int mes, int dia, int item, double quantidade, double icms,
                   double st, double baseSt, double fcp, const QString& status = QStringLiteral("F")) {
        // The first arg fills both places of %1, so FATOPERACAO equals the invoice number. Month
        // and day are padded to two digits to fit the date mask.
        Executa(QStringLiteral("insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, "
                               "SERIE_NOTA_FISCAL, TIPO_TRANSACAO, CONTADOR, STATUS, DTA_ENTRADA_SAIDA, FATOPERACAO) "
                               "values (1, 1, %1, '1', '%2', 0, '%3', to_date('2026-%4-%5', 'YYYY-MM-DD'), %1)")
                    .arg(nota)
                    .arg(transacao, status)
                    .arg(mes, 2, 10, QLatin1Char('0'))
                    .arg(dia, 2, 10, QLatin1Char('0')));
        // The line repeats the header's key, with CONTADOR 0, so the two join. As the values are
        // totals, 30 of ICMS over 10 units weighs in as 3 per unit.
        Executa(QStringLiteral("insert into FAT_MOVIMENTO_ITEM (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, "
                               "SERIE_NOTA_FISCAL, TIPO_TRANSACAO, CONTADOR, ORDEM, ORDEM_TRANSACAO, ITEM_ESTOQUE, "
                               "QUANTIDADE, VAL_ICMS, VAL_ICMS_RETIDO, VAL_BASE_ICM_RETIDO, VAL_FCP_ST) values (1, 1, "
                               "%1, '1', '%2', 0, 1, 1, %3, %4, %5, %6, %7, %8)")
                    .arg(nota)
                    .arg(transacao)
                    .arg(item)
                    .arg(Numero(quantidade), Numero(icms), Numero(st), Numero(baseSt), Numero(fcp)));
    }
    // The opening holds a quantity for March 2026 and no taxes. Its averages must come from
    // EFD_MEDIA_MOVEL_PONDERADA or from earlier entries.
    void Abertura(int item, double quantidade) {
        Executa(QStringLiteral("insert into PEC_ESTOQUEINICIAL (EMPRESA, REVENDA, ITEM_ESTOQUE, ANO, MES, "
                               "QTD_CONTABIL) values (1, 1, %1, 2026, 3, %2)")
                    .arg(item)
                    .arg(quantidade));
    }
    // The order by item and then date is fixed because the tests also pick rows by index. The
    // history comes last and shows invoice, transaction, quantity and running balance.
    QStringList Medias() {
        return Linhas(QStringLiteral(
            "select ITEM_ESTOQUE, to_char(DTA_OPERACAO, 'DD/MM'), VL_UNIT_ICMS_OP_ESTOQUE, VL_UNIT_ICMS_ST_ESTOQUE, "
            "VL_BASE_ICMS_ST_ESTOQUE, VL_UNIT_FCP_ICMS_ST_ESTOQUE, HISTORICO from EFD_MEDIA_MOVEL_PONDERADA order by "
            "ITEM_ESTOQUE, DTA_OPERACAO"));
    }
    // A month of item 500 from an opening of 10 at the stored averages of February.
    void MesDoItem500() {
        Abertura(500, 10);
        Executa(QStringLiteral("insert into EFD_MEDIA_MOVEL_PONDERADA values (1, 1, 500, to_date('2026-02-27', 'YYYY-MM-DD'), 1, 2, 10, "
                               "0.1, 'fev')"));
        // With 10 in stock at 1, 2, 10 and 0.1, this entry gives (10*1+30)/20 = 2 of ICMS,
        // (10*2+40)/20 = 3 of ST, (10*10+200)/20 = 15 of base and (10*0.1+2)/20 = 0.15 of FCP.
        Movimento(1, QStringLiteral("E01"), 3, 5, 500, 10, 30, 40, 200, 2);
        // The taxes of 99 here and of 500 in the next two movements are deliberately far off, so
        // the averages would visibly change if any of these lines were weighed in.
        Movimento(2, QStringLiteral("S01"), 3, 10, 500, 5, 99, 99, 99, 99);
        Movimento(3, QStringLiteral("E02"), 3, 12, 500, 5, 500, 500, 500, 500);
        Movimento(4, QStringLiteral("E03"), 3, 15, 500, 1, 500, 500, 500, 500);
        // Status C instead of F: this invoice must appear neither in the balance nor in the
        // history.
        Movimento(5, QStringLiteral("E01"), 3, 20, 500, 4, 0, 0, 0, 0, QStringLiteral("C"));
        // Item 600 comes in and goes out on one day without taxes: nothing to keep.
        Movimento(6, QStringLiteral("E01"), 3, 20, 600, 2, 0, 0, 0, 0);
        Movimento(7, QStringLiteral("S01"), 3, 20, 600, 2, 0, 0, 0, 0);
    }
};

TEST_F(MediaImpostosTest, MonthReplayedFromTheLastStoredAverage) {
    MesDoItem500();
    // The range covers only the 10th to the 12th, yet the rows of the 5th and the 15th are
    // expected too, because the whole month is replayed. Item 0 does not restrict the run to one
    // item.
    funcoes->BuscaMediaImpostos(1, 1, 0, Dia(3, 10), Dia(3, 12), QString());
    EXPECT_EQ(Medias(), QStringList({
                            "500|27/02|1|2|10|0.1|fev",
                            "500|05/03|2|3|15|0.15| 1(E01 +10 Sld:20)",
                            "500|10/03|2|3|15|0.15| 2(S01 -5 Sld:15)",
                            "500|12/03|2|3|15|0.15| 3(E02 +5 Sld:20)",
                            "500|15/03|2|3|15|0.15| 4(E03 +1 Sld:21)",
                        }));
    EXPECT_TRUE(funcoes->dmFuncoesGeraisServer->sPvMensagemErro.isEmpty());

    // The stock adjustment's call rebuilds that item's month only.
    Executa(QStringLiteral("insert into EFD_MEDIA_MOVEL_PONDERADA values (1, 1, 600, to_date('2026-03-03', 'YYYY-MM-DD'), 5, 5, 5, 5, "
                           "'outro')"));
    // Raising the ICMS total from 30 to 50 makes a rebuilt row recognisable: (10*1+50)/20 = 3
    // instead of 2.
    Executa(QStringLiteral("update FAT_MOVIMENTO_ITEM set VAL_ICMS = 50 where NUMERO_NOTA_FISCAL = 1"));
    // A blank label still starts from the stored February average, as the 3 below shows.
    funcoes->BuscaMediaImpostos(1, 1, 500, Dia(3, 20), Dia(3, 20), QStringLiteral(" "));
    EXPECT_EQ(Medias().value(1), QStringLiteral("500|05/03|3|3|15|0.15| 1(E01 +10 Sld:20)"));
    // Item 500 fills indexes 0 to 4, so index 5 is the row of item 600. It survives because the
    // call named item 500.
    EXPECT_EQ(Medias().value(5), QStringLiteral("600|03/03|5|5|5|5|outro"));
}

TEST_F(MediaImpostosTest, WithoutOpeningTheFirstEntrySetsTheAverages) {
    // With no opening the balance starts at 0 and this exit takes it to -1. The day is still kept,
    // with zero averages.
    Movimento(1, QStringLiteral("S01"), 3, 1, 500, 1, 0, 0, 0, 0);
    Movimento(2, QStringLiteral("E01"), 3, 2, 500, 1, 8, 0, 0, 0);
    // The balance goes from 0 to 4, so the entry alone sets the averages: 8/4 = 2 of ICMS and 4/4
    // = 1 of ST. The 8 of the previous entry leaves no trace.
    Movimento(3, QStringLiteral("E01"), 3, 3, 500, 4, 8, 4, 0, 0);
    funcoes->BuscaMediaImpostos(1, 1, 0, Dia(3, 1), Dia(3, 31), QString());
    // The entry that only brings the balance back to 0 sets no averages, and its empty day is not kept.
    EXPECT_EQ(Medias(), QStringList({"500|01/03|0|0|0|0| 1(S01 -1 Sld:-1)", "500|03/03|2|1|0|0| 3(E01 +4 Sld:4)"}));
}

TEST_F(MediaImpostosTest, LabelRebuildsTheOpeningFromEarlierEntriesAndWritesTheLogs) {
    QTemporaryDir pasta;
    Abertura(500, 10);
    // The opening of 10 is filled from the newest entry backwards: 8 units of invoice 2 at 32/8 =
    // 4, then 2 of the 6 units of invoice 1 at 12/6 = 2. That gives (8*4+2*2)/10 = 3.6.
    Movimento(1, QStringLiteral("E01"), 2, 20, 500, 6, 12, 0, 0, 0);
    Movimento(2, QStringLiteral("E01"), 2, 25, 500, 8, 32, 0, 0, 0);
    Movimento(3, QStringLiteral("S01"), 3, 4, 500, 2, 0, 0, 0, 0);
    // A stored February average of 9 that the labelled run must replace rather than start from.
    Executa(QStringLiteral("insert into EFD_MEDIA_MOVEL_PONDERADA values (1, 1, 500, to_date('2026-02-28', 'YYYY-MM-DD'), 9, 9, 9, 9, "
                           "'velho')"));
    // The text between the comment marks becomes the history of the rebuilt opening, and what
    // follows it is the folder for the logs.
    funcoes->BuscaMediaImpostos(1, 1, 0, Dia(3, 1), Dia(3, 1),
                                QStringLiteral("/*Recalculo*/ ") + pasta.path() + QStringLiteral("/"));
    EXPECT_EQ(Medias(), QStringList({"500|28/02|3.6|0|0|0|Recalculo (10 NF:2=8 NF:1=2)",
                                     "500|04/03|3.6|0|0|0| 3(S01 -2 Sld:8)"}));
    QFile log(QDir(pasta.path()).filePath(QStringLiteral("Log_MediaMovelPonderada11.csv")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QStringList linhas = TextoDeAnsi(log.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    EXPECT_EQ(linhas.size(), 4);
    // Either decimal separator is accepted, so the check does not depend on the locale.
    EXPECT_TRUE(linhas.value(1).endsWith(QStringLiteral(";500 SALDO INICIAL = ;10,00")) ||
                linhas.value(1).endsWith(QStringLiteral(";500 SALDO INICIAL = ;10.00")))
        << linhas.value(1).toStdString();
    for (const char* nome : {"Log_MediaMovelPonderada_PorNota11.csv", "Log_MediaMovelPonderada_SaldoInic11.csv"}) {
        EXPECT_TRUE(QFile::exists(QDir(pasta.path()).filePath(QString::fromLatin1(nome)))) << nome;
    }
}

TEST_F(MediaImpostosTest, StateWithoutTheMethodWritesNothing) {
    MesDoItem500();
    Executa(QStringLiteral("update GER_ESTADO set USA_MEDIA_MOVEL_PONDERADA = 'N'"));
    // The stored February row must survive as well: the run neither adds nor deletes.
    funcoes->BuscaMediaImpostos(1, 1, 0, Dia(3, 1), Dia(3, 31), QString());
    EXPECT_EQ(Medias(), QStringList({"500|27/02|1|2|10|0.1|fev"}));
}

// A refused insert used to leave the range's averages deleted and only partly rewritten.
TEST_F(MediaImpostosTest, FailedInsertKeepsTheStoredAveragesAndReportsIt) {
    MesDoItem500();
    // This row lies inside the month the run rewrites, so it would be missing if the deletion
    // outlived the failure.
    Executa(QStringLiteral("insert into EFD_MEDIA_MOVEL_PONDERADA values (1, 1, 500, to_date('2026-03-02', 'YYYY-MM-DD'), 1, 1, 1, 1, "
                           "'antes')"));
    // A per-unit value too large for the column.
    Movimento(8, QStringLiteral("E01"), 3, 9, 700, 0.0001, 9999999999, 0, 0, 0);
    const QStringList antes = Medias();
    funcoes->BuscaMediaImpostos(1, 1, 0, Dia(3, 1), Dia(3, 31), QString());
    // Item 500 could be calculated without trouble, but the refused row of item 700,
    // 9999999999/0.0001 per unit, has to undo its rows too.
    EXPECT_EQ(Medias(), antes);
    EXPECT_FALSE(funcoes->dmFuncoesGeraisServer->sPvMensagemErro.isEmpty());

    // Inside the caller's transaction only the run is undone.
    TSQLConnection& conexao = *dmConexao->SQLConnection;
    conexao.StartTransaction();
    // This row belongs to the caller. It must still be there after the commit, which shows that
    // the failed run did not roll back the outer transaction.
    conexao.Execute(QStringLiteral("insert into GER_ESTADO (UF) values ('RJ')"));
    funcoes->BuscaMediaImpostos(1, 1, 0, Dia(3, 1), Dia(3, 31), QString());
    EXPECT_TRUE(conexao.InTransaction());
    conexao.Commit();
    EXPECT_EQ(Medias(), antes);
    EXPECT_EQ(Linhas(QStringLiteral("select UF from GER_ESTADO order by UF")), QStringList({"RJ", "SP"}));
}

}  // namespace
