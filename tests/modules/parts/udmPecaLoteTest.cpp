// Bulk operations of the parts pair on the demo database: a fiscal classification's tax data carried to
// items and vehicles by origin and tariff exception, and the wholesale box listing and release; both all
// or nothing.
#include <QRegularExpression>

#include "PecasNoBanco.h"
#include "core/connection/udmConexao.h"
#include "modules/parts/warehouse/FuncoesAtacado.h"
#include "platform/data/DataPacket.h"
#include "platform/sql/SQLConnection.h"
#include "support/GatilhoDeTeste.h"

namespace {

// Seeds rows in the demo database with plain SQL, runs one bulk operation, and compares both the
// text or flag it returns and the rows read back afterwards. Lote creates the parts module the
// first tests call through peca, and builds one-row data packets in the shape the classification
// update takes. Atacado builds on it with two seeded invoice lines in a box and a helper that
// writes the JSON of a release. The failure tests install a trigger that refuses one write, call
// the operation, and check that the data is as it was before the call. Where the same test goes on
// to a successful call, the trigger has to be dropped first.
class Lote : public PecasNoBanco {
protected:
    void SetUp() override {
        PecasNoBanco::SetUp();
        CriaPeca();
    }
    // One classification row with the given columns.
    static TDataPacket Pacote(const std::vector<std::pair<const char*, QVariant>>& colunas) {
        // A field and its value are added in the same pass, so position i in Fields describes
        // position i in the row.
        TDataPacket pacote;
        TDataRow linha;
        for (const auto& [nome, valor] : colunas) {
            TPacketField campo;
            campo.Name = QLatin1String(nome);
            // Only a QString value is declared as text. The integers in the lists, such as
            // COD_SEGMENTO_NCM 5, are declared ftFloat just like the rates.
            campo.DataType = valor.typeId() == QMetaType::QString ? ftString : ftFloat;
            pacote.Fields.push_back(campo);
            linha.Values << valor;
        }
        pacote.Rows.push_back(linha);
        return pacote;
    }
};

// AtualizaNCM takes the new data in a packet and the segment the items hold now, here 3. The
// packet's UTILIZACAO_NCM decides which table is written, and the result is a text: the number of
// rows changed, or a message when there were none.
TEST_F(Lote, AClassificationsTaxDataReachItsItemsByOriginAndTariffException) {
    // Item 13 national, 14 national with tariff exception 12, 15 imported with exception 12; 16 in another
    // segment.
    for (const auto& [item, origem, extarifario, segmento] :
         {std::tuple{13, "N", 0, 3}, {14, "N", 12, 3}, {15, "I", 12, 3}, {16, "N", 0, 4}}) {
        // Both bases start at 50, a value found nowhere in the packet (100 national, 80 imported),
        // so a base that was rewritten can be told from one left alone.
        Executa(QStringLiteral("update PEC_ITEM_ESTOQUE set POSICAO_FISCAL = '99887766', ORIGEM_PECA = '%1', "
                               "CODIGO_EXTARIFARIO = %2, COD_SEGMENTO_NCM = %3, BASE_PIS = 50, BASE_COFINS = 50 where "
                               "EMPRESA = 1 and ITEM_ESTOQUE = %4")
                    .arg(QLatin1String(origem))
                    .arg(extarifario)
                    .arg(segmento)
                    .arg(item));
    }
    // One national and one imported vehicle. They get no segment here, and the call for vehicles
    // still reaches both although it passes segment 3.
    for (const char* linha : {
             "(1, 'V-990001', '99887766', 'N')",
             "(1, 'V-990002', '99887766', 'I')",
         }) {
        Executa(QStringLiteral(
                    "insert into VEI_VEICULO (EMPRESA, VEICULO, POSICAO_FISCAL, ORIGEM_VEICULO) values ") +
                QLatin1String(linha));
    }
    // Only the use code changes between calls. The exceptions sit in numbered pairs of code and
    // IPI rate: 7 gives 1.0 and 12 gives 2.5. The items carry 12, so the match has to look beyond
    // the first pair.
    const auto pacote = [](const char* uso) {
        return Pacote({{"CLASSIFICACAO", QStringLiteral("99887766")}, {"COD_SEGMENTO_NCM", 5},
                       {"UTILIZACAO_NCM", QString::fromLatin1(uso)}, {"ALIQ_IPI_NAC", 5.0}, {"BASE_PIS_NAC", 100.0},
                       {"BASE_COFINS_NAC", 100.0}, {"ALIQ_IPI_IMP", 15.0}, {"BASE_PIS_IMP", 80.0},
                       {"BASE_COFINS_IMP", 80.0}, {"ALIQ_PIS_IMP", 2.1}, {"ALIQ_COFINS_IMP", 9.65},
                       {"IMPOSTO_IMPORTACAO", 14.0}, {"ALIQ_MAJORACAO_COFINS", 1.0}, {"CODIGO_EXTARIFARIO_1", 7},
                       {"PCT_IPI_EXTARIFARIO_1", 1.0}, {"CODIGO_EXTARIFARIO_2", 12}, {"PCT_IPI_EXTARIFARIO_2", 2.5},
                       {"CEST", QStringLiteral("0100100")}, {"CODIGO_TRIBUTACAO_SAIDA", 60}});
    };
    // The order by fixes the positions used below: item 16 is row 3.
    const QString itens = QStringLiteral("select ITEM_ESTOQUE, ALIQUOTA_IPI, BASE_PIS, PCT_PIS_IMPORTA, COD_SEGMENTO_NCM, "
                                         "CEST, CODIGO_TRIBUTACAO_S from PEC_ITEM_ESTOQUE where EMPRESA = 1 and "
                                         "POSICAO_FISCAL = '99887766' order by ITEM_ESTOQUE");
    const QString veiculos = QStringLiteral("select VEICULO, ALIQUOTA_IPI, PCT_BASE_PIS, PCT_PIS_IMPORTA, "
                                            "TRIBUTA_VEICULO from VEI_VEICULO where POSICAO_FISCAL = '99887766' order "
                                            "by VEICULO");
    // Taken before the first call and used twice: whole, to show that the vehicle call leaves the
    // items alone, and then by its row 3, for the item in segment 4.
    const QStringList antesItens = Linhas(itens);

    // Matching items and vehicles exist at this point, so the message comes from the use code X
    // and not from a lack of rows.
    EXPECT_EQ(peca->AtualizaNCM(pacote("X"), QStringLiteral("3")), QStringLiteral("Nenhum registro alterado"));
    EXPECT_EQ(peca->AtualizaNCM(pacote("V"), QStringLiteral("3")), QStringLiteral("2"));
    EXPECT_EQ(Linhas(itens), antesItens);
    // The national vehicle gets IPI 5 and base 100, and its import PIS stays null. The imported
    // one gets 15, 80 and 2.1. The outgoing tax code 60 goes to both.
    EXPECT_EQ(Linhas(veiculos), QStringList({"V-990001|5|100|<null>|60", "V-990002|15|80|2.1|60"}));
    // Segment 3 moves to 5; the exception's own IPI rate and the national bases only without exception.
    EXPECT_EQ(peca->AtualizaNCM(pacote("P"), QStringLiteral("3")), QStringLiteral("3"));
    // Item 13 takes the national 5 and 100. Item 14 takes 2.5 from exception 12 and keeps its base
    // of 50. Item 15 also has exception 12 but is imported: it takes the import rate 15, not 2.5,
    // keeps base 50 and gains PIS 2.1. Item 16 keeps its old row, so the count returned is 3. The
    // CEST sent as 0100100 reads back as 100100. value(3) gives an empty text if the row is
    // absent, so the comparison fails without an assertion.
    EXPECT_EQ(Linhas(itens), QStringList({"13|5|100|<null>|5|100100|60", "14|2.5|50|<null>|5|100100|60",
                                          "15|15|50|2.1|5|100100|60", antesItens.value(3)}))
        << Linhas(itens).join(QLatin1Char(10)).toStdString();
}

// A database error does not leave AtualizaNCM as an exception: it comes back in the result text,
// where the caller has to look for it.
TEST_F(Lote, AFailingClassificationUpdateLeavesEverythingAndNamesTheStatement) {
    // Rows that match the classification are seeded in both tables, so the comparison at the end
    // would show a change left behind in either one.
    Executa(QStringLiteral("update PEC_ITEM_ESTOQUE set POSICAO_FISCAL = '99887766', COD_SEGMENTO_NCM = 5, ORIGEM_PECA "
                           "= 'N', CODIGO_EXTARIFARIO = 0 where EMPRESA = 1 and ITEM_ESTOQUE in (13, 14)"));
    Executa(QStringLiteral("insert into VEI_VEICULO (EMPRESA, VEICULO, POSICAO_FISCAL) values (1, 'V-990003', "
                           "'99887766')"));
    // The empty last member sets no condition, unlike the triggers further down, which refuse item
    // 14 alone. Seeding the vehicle earlier does not fire it, as it acts on updates.
    CriaGatilhoQueRecusa(banco.Connection(),
                         {QStringLiteral("FALHA_NCM"), QStringLiteral("before update"),
                          QStringLiteral("VEI_VEICULO"), QString()},
                         QStringLiteral("veiculo bloqueado"));
    // Taken after the seeding, so that the only difference it could show is one made by the call.
    const QStringList antes = Banco();
    const QString resultado = peca->AtualizaNCM(
        Pacote({{"CLASSIFICACAO", QStringLiteral("99887766")}, {"COD_SEGMENTO_NCM", 5},
                {"UTILIZACAO_NCM", QStringLiteral("A")}, {"ALIQ_IPI_NAC", 5.0}}),
        QString());
    // The database's cause first (a server adds where it arose), then the statement.
    EXPECT_TRUE(resultado.contains(
        QRegularExpression(QStringLiteral("veiculo bloqueado.* - Comando: update VEI_VEICULO"))))
        << resultado.toStdString();
    EXPECT_EQ(Banco(), antes);
}

// DuplicaPromocao takes company, branch and number of the source promotion, then the target
// branches as a list separated by semicolons.
TEST_F(Lote, APromotionIsCopiedToEachListedBranchUnderItsFirstFreeNumber) {
    // Branch 2 already uses 990010 and 990011, so the copy cannot keep the source's number: the
    // first free one from 990010 on is 990012.
    for (const char* linha : {
             "(1, 1, 990010, 'Freios', 'S')",
             "(1, 2, 990010, 'Outra', 'N')",
             "(1, 2, 990011, 'Outra', 'N')",
         }) {
        Executa(QStringLiteral("insert into PEC_PROMOCAO (EMPRESA, REVENDA, PROMOCAO, DES_PROMOCAO, "
                               "ATUALIZA_DEMANDA) values ") +
                QLatin1String(linha));
    }
    for (const char* linha : {
             "(1, 1, 990010, 13, 10, 20.61, 3)",
             "(1, 1, 990010, 14, 5, 91.50, 1)",
         }) {
        Executa(QStringLiteral("insert into PEC_ITEM_PROMOCAO (EMPRESA, REVENDA, PROMOCAO, ITEM_ESTOQUE, "
                               "PCT_PROMOCAO, PRECO_PROMOCAO, QTD_VENDIDA) values ") +
                QLatin1String(linha));
    }
    // Branch 2 stocks only item 13.
    Executa(QStringLiteral("delete from PEC_ITEM_REVENDA where EMPRESA = 1 and REVENDA = 2 and ITEM_ESTOQUE = 14"));
    // The demo data may or may not hold this row already; the not exists condition leaves exactly
    // the state wanted without inserting a duplicate.
    Executa(QStringLiteral("insert into PEC_ITEM_REVENDA (EMPRESA, REVENDA, ITEM_ESTOQUE) select 1, 2, 13 from DUAL "
                           "where not exists (select 1 from PEC_ITEM_REVENDA where EMPRESA = 1 and REVENDA = 2 and "
                           "ITEM_ESTOQUE = 13)"));
    // The left join keeps promotions that have no items. They show as null columns, which is how
    // the two seeded ones of branch 2 appear below.
    const QString copias = QStringLiteral("select P.REVENDA, P.PROMOCAO, P.DES_PROMOCAO, I.ITEM_ESTOQUE, I.QTD_VENDIDA "
                                          "from PEC_PROMOCAO P left join PEC_ITEM_PROMOCAO I on I.EMPRESA = P.EMPRESA "
                                          "and I.REVENDA = P.REVENDA and I.PROMOCAO = P.PROMOCAO where P.EMPRESA = 1 "
                                          "and P.REVENDA = 2 and P.PROMOCAO >= 990010 order by P.PROMOCAO, "
                                          "I.ITEM_ESTOQUE");
    const QStringList antes = Banco();
    // Branch 2 is valid and comes first, yet the unusable entry x makes the whole call fail, and
    // the copy for branch 2 is not kept either.
    EXPECT_FALSE(peca->DuplicaPromocao(1, 1, 990010, QStringLiteral("2;x")));
    EXPECT_EQ(Banco(), antes);
    // With a blank entry in front of it, the same x no longer fails the call, and branch 2 gets
    // its copy.
    EXPECT_TRUE(peca->DuplicaPromocao(1, 1, 990010, QStringLiteral("2;;x")));
    // The copy has the source's description and the sold quantity 3 of item 13. Item 14 is left
    // out because branch 2 has no stock row for it.
    EXPECT_EQ(Linhas(copias), QStringList({"2|990010|Outra|<null>|<null>", "2|990011|Outra|<null>|<null>",
                                           "2|990012|Freios|13|3"}));
}

// The import reports per row: it writes its outcome into the MENSAGEM column of the packet it is
// given, while the return value speaks for the file as a whole.
TEST_F(Lote, AnOrderFileAddsItsLinesAndAFailureMarksEveryRowNotImported) {
    Executa(QStringLiteral("insert into PEC_PEDIDO (EMPRESA, REVENDA, PEDIDO, CLIENTE, USUARIO, TIPO) values (1, 1, "
                           "990400, 505, 7, 'N')"));
    // Builds a new packet at each call, because the import changes the one it receives and the
    // second run must start with empty messages.
    const auto arquivo = []() {
        TDataPacket pacote;
        for (const char* nome : {"ITEM", "QUANTIDADE", "VALOR", "DESCRICAO", "MENSAGEM"}) {
            TPacketField campo;
            campo.Name = QLatin1String(nome);
            pacote.Fields.push_back(campo);
        }
        // A known item, an unknown one, and another known one. The last is item 14, the one the
        // trigger refuses, so the failure comes after a line has already been accepted.
        for (const auto& [item, quantidade] : {std::pair{"MER-10452", 3}, {"NAO-EXISTE", 1}, {"MER-22817", 2}}) {
            TDataRow linha;
            // The values follow the order of the field names above, which makes index 4 the
            // message read by the checks below.
            linha.Values << QString::fromLatin1(item) << quantidade << 12.5 << QVariant() << QVariant();
            pacote.Rows.push_back(linha);
        }
        return pacote;
    };
    // The ordered quantity of the branch's stock rows, which the import raises along with adding
    // the order lines. Both have to be undone together.
    const QString pedidas = QStringLiteral("select ITEM_ESTOQUE, QTD_PEDIDA from PEC_ITEM_REVENDA where EMPRESA = 1 and "
                                           "REVENDA = 1 and ITEM_ESTOQUE in (13, 14) order by ITEM_ESTOQUE");
    const QStringList antes = Linhas(pedidas);
    // The third line fails: nothing is kept and no row says "OK".
    CriaGatilhoQueRecusa(banco.Connection(),
                         {QStringLiteral("FALHA_PEDIDO"), QStringLiteral("before insert"),
                          QStringLiteral("PEC_ITEM_PEDIDO"), QStringLiteral("new.ITEM_ESTOQUE = 14")},
                         QStringLiteral("linha bloqueada"));
    TDataPacket falho = arquivo();
    EXPECT_FALSE(peca->ImportaPedidoLayout1(1, 1, QStringLiteral("990400"), falho));
    // The first row had nothing wrong in itself, but its line was undone with the rest, so its
    // message says so. The row that failed carries the database's own cause.
    EXPECT_EQ(falho.Rows[0].Values[4].toString(), QStringLiteral("Não importado: a importação foi desfeita."));
    EXPECT_TRUE(falho.Rows[2].Values[4].toString().contains(QLatin1String("linha bloqueada")));
    EXPECT_EQ(Linhas(pedidas), antes);
    EXPECT_TRUE(Linhas(QStringLiteral("select 1 from PEC_ITEM_PEDIDO where PEDIDO = 990400")).isEmpty());
    // Left in place, the trigger would refuse item 14 again in the run that should succeed.
    Executa(QStringLiteral("drop trigger FALHA_PEDIDO"));

    TDataPacket pacote = arquivo();
    // An unknown item is no failure: its row gets a message, the other two are imported and the
    // call returns true.
    EXPECT_TRUE(peca->ImportaPedidoLayout1(1, 1, QStringLiteral("990400"), pacote));
    EXPECT_EQ(pacote.Rows[0].Values[4].toString(), QStringLiteral("OK"));
    EXPECT_EQ(pacote.Rows[1].Values[4].toString(), QStringLiteral("Item não cadastrado/movimentado na revenda."));
    EXPECT_EQ(Linhas(QStringLiteral("select ITEM_ESTOQUE, QTDE_PEDIDA, SITUACAO, PRECO_UNITARIO from PEC_ITEM_PEDIDO "
                                    "where PEDIDO = 990400 order by ITEM_ESTOQUE")),
              QStringList({"13|3|0|12.5", "14|2|0|12.5"}));
    // The expected figure is built from the row read before: section takes the text after the bar,
    // so a row 13|2 would lead to 13|5. A null there converts to 0.
    EXPECT_EQ(Linhas(pedidas), QStringList({QStringLiteral("13|%1").arg(antes[0].section(QLatin1Char('|'), 1).toDouble() + 3),
                                            QStringLiteral("14|%1").arg(antes[1].section(QLatin1Char('|'), 1).toDouble() + 2)}));
}

// Adds the two invoice lines of box CX-01 that the listing and the release work on. The JSON
// helper repeats the same invoice key, 990777, series 1, P21 and counter 1, so the two must be
// changed together.
class Atacado : public Lote {
protected:
    void SetUp() override {
        Lote::SetUp();
        // The conferred quantity is held as text so that the second line can put the word null
        // into the statement.
        for (const auto& [ordem, item, quantidade, conferida] :
             {std::tuple{1, 13, 5.0, "5"}, {2, 14, 4.0, "null"}}) {
            Executa(QStringLiteral("insert into FAT_MOVIMENTO_ITEM (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, "
                                   "SERIE_NOTA_FISCAL, TIPO_TRANSACAO, CONTADOR, ORDEM, ITEM_ESTOQUE, QUANTIDADE, "
                                   "QTD_CONFERIDA, CONFERENCIA, CAIXA_ENTREGA, PEDIDO) values (1, 1, 990777, '1', 'P21', "
                                   "1, %1, %2, %3, %4, 'S', 'CX-01', 318)")
                        .arg(ordem)
                        .arg(item)
                        .arg(quantidade)
                        .arg(QLatin1String(conferida)));
        }
    }
    // The three quantities become QtdConferencia, Quantidade and QtdConferida, in that order.
    // Marker %2 occurs twice, so the item also serves as its own substitute. Each single arg call
    // fills the lowest marker left, so the calls must keep the order of the numbers; the two texts
    // go in together as %6 and %7.
    static QString Item(int ordem, int item, double conferencia, double quantidade, double conferida,
                        const char* conferido, bool semQuantidade, const char* pedido = "318") {
        return QStringLiteral("{\"Ordem\":%1,\"ItemEstoque\":%2,\"ItemEstoqueSub\":%2,\"QtdConferencia\":%3,"
                              "\"Quantidade\":%4,\"QtdConferida\":%5,\"Conferido\":\"%6\",\"Conferencia\":\"S\","
                              "\"NumeroNotaFiscal\":990777,\"SerieNotaFiscal\":\"1\",\"TipoTransacao\":\"P21\","
                              "\"Contador\":1,\"Pedido\":\"%7\",\"SemQuantidade\":%8}")
            .arg(ordem)
            .arg(item)
            .arg(conferencia)
            .arg(quantidade)
            .arg(conferida)
            .arg(QLatin1String(conferido), QLatin1String(pedido))
            .arg(semQuantidade ? QStringLiteral("true") : QStringLiteral("false"));
    }
    TAtacadoUtils atacado;
};

TEST_F(Atacado, ABoxListsItsIncomingLines) {
    // The key joins company and branch with a dot and puts the box code after a bar.
    const QString lista = atacado.BuscaDadosVolume(dmConexao->SQLConnection, QStringLiteral("1.1|CX-01"));
    EXPECT_EQ(lista.count(QStringLiteral("@@@@")), 2);
    // The total for both lines. QString::count also counts overlapping matches, so an empty value,
    // which puts eight marks in a row, would add five and not two.
    EXPECT_EQ(lista.count(QStringLiteral("????")), 26);
    // Dropping empty parts removes the blank piece that a record mark at either end of the text
    // would leave.
    const QStringList linhas = lista.split(QStringLiteral("@@@@"), Qt::SkipEmptyParts);
    EXPECT_TRUE(linhas.value(0).endsWith(QLatin1String("????318????S"))) << linhas.value(0).toStdString();
    // The second line was seeded with a null conferred quantity. It is listed with a 0, and it
    // ends in N where the first line ends in S.
    EXPECT_TRUE(linhas.value(1).contains(QLatin1String("????0????S????"))) << linhas.value(1).toStdString();
    EXPECT_TRUE(linhas.value(1).endsWith(QLatin1String("????N")));
    // A key without a box code gives an empty listing, not the lines of the whole branch.
    EXPECT_EQ(atacado.BuscaDadosVolume(dmConexao->SQLConnection, QStringLiteral("1.1|")), QString());
    EXPECT_EQ(atacado.RecebeVolume(dmConexao->SQLConnection, QStringLiteral("1.2|CX-01")), QStringLiteral("12"));
    // The box code is a value, not SQL.
    EXPECT_EQ(atacado.BuscaDadosVolume(dmConexao->SQLConnection, QStringLiteral("1.1|x' or '1' = '1")), QString());
}

TEST_F(Atacado, AReleaseWritesTheLinesAndTheStockFiguresAllOrNothing) {
    // Both items start from the same known figures, so what the release adds or leaves can be read
    // directly from the result.
    Executa(QStringLiteral("update PEC_ITEM_REVENDA set QTD_LITIGIO = 1, QTD_CONFERENCIA = 9, QTD_COMPROMETIDA = 10 "
                           "where EMPRESA = 1 and REVENDA = 1 and ITEM_ESTOQUE in (13, 14)"));
    // Item 13 has 3 of its 5 units counted. Item 14 goes in with nothing counted and SemQuantidade
    // set, which takes the other path of the release.
    const QString itens = QStringLiteral("[") + Item(1, 13, 5, 5, 3, "N", false) + QLatin1Char(',') +
                          Item(2, 14, 4, 4, 0, "N", true) + QStringLiteral("]");
    // The second item's update fails: nothing of the first stays.
    CriaGatilhoQueRecusa(banco.Connection(),
                         {QStringLiteral("FALHA_ATACADO"), QStringLiteral("before update"),
                          QStringLiteral("PEC_ITEM_REVENDA"), QStringLiteral("new.ITEM_ESTOQUE = 14")},
                         QStringLiteral("item bloqueado"));
    const QStringList antes = Banco();
    // Here the failure does reach the caller as an exception, and no message is returned.
    EXPECT_ANY_THROW(atacado.LiberaItensConferencia(dmConexao->SQLConnection, 1, 1, itens, QStringLiteral("CX-01")));
    EXPECT_EQ(Banco(), antes);
    Executa(QStringLiteral("drop trigger FALHA_ATACADO"));

    EXPECT_EQ(atacado.LiberaItensConferencia(dmConexao->SQLConnection, 1, 1, itens, QStringLiteral("CX-01")),
              QStringLiteral("Processo realizado com sucesso!"));
    // 3 of 5 conferred on a line that had 5: 8 conferred, remainder 3 - 5 + 5 = 3; 2 in dispute. The
    // committed quantity 10 + 3 goes no further than the 12 that wait for the part.
    EXPECT_EQ(Linhas(QStringLiteral("select ORDEM, QTD_CONFERIDA, CONFERENCIA from FAT_MOVIMENTO_ITEM where "
                                    "NUMERO_NOTA_FISCAL = 990777 order by ORDEM")),
              QStringList({"1|8|N", "2|<null>|S"}));
    // Item 13 is short of 2 units, so its disputed quantity goes from 1 to 3. For item 14 all 4
    // units go to dispute, 1 + 4 = 5, while its other two figures stay at 9 and 10, just as its
    // invoice line above stays uncounted and still marked S.
    EXPECT_EQ(Linhas(QStringLiteral("select ITEM_ESTOQUE, QTD_LITIGIO, QTD_CONFERENCIA, QTD_COMPROMETIDA from "
                                    "PEC_ITEM_REVENDA where EMPRESA = 1 and REVENDA = 1 and ITEM_ESTOQUE in (13, 14) "
                                    "order by ITEM_ESTOQUE")),
              QStringList({"13|3|3|12", "14|5|9|10"}));
    // A text that is not valid JSON raises an Exception and does not pass for an empty list.
    EXPECT_THROW(atacado.LiberaItensConferencia(dmConexao->SQLConnection, 1, 1, QStringLiteral("{nada"), QString()), Exception);
}

}  // namespace
