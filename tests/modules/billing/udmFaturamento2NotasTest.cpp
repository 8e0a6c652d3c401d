// After-issue updates and export rows of an outgoing invoice, over invoices of the tests' own keys
// (invoice numbers from 952000, branches from 81).
#include <gtest/gtest.h>

#include <QStringList>
#include <memory>

#include "core/context/uAplicacao.h"
#include "modules/billing/udmFaturamento2.h"
#include "modules/general/functions/udmFuncoesGerais.h"
#include "modules/general/session/udmGeral.h"
#include "platform/sql/SQLConnection.h"
#include "support/ConexaoDeTeste.h"
#include "support/PrintQString.h"
#include "support/ScriptedDialogs.h"

namespace {

// Puts invoices and their lines into a test database, calls one TdmFaturamento2 method, and
// compares the rows it leaves with text lines in which columns are joined by a bar and a null
// reads as <null>. Line rows are copied from the invoice header, so the header has to be inserted
// before any vehicle, part or service line. Calls that refuse their input do not report back to
// the tests; the refusal shows up in GER_LOG_ERRO and in the untouched row. The same fixture
// serves the plain tests and the table-driven cost cases, and its set-up supplies the three
// transaction types they share.
class NotasEmitidasTest : public ConexaoDeTeste {
protected:
    NotasEmitidasTest() : ConexaoDeTeste(true) {}
    void SetUp() override {
        ConexaoDeTeste::SetUp();
        geral = std::make_unique<TdmGeral>();
        funcoes = std::make_unique<TdmFuncoesGerais>();
        faturamento = std::make_unique<TdmFaturamento2>();
        // Z1 is the outgoing sale used almost everywhere, Z2 an incoming return and Z3 an incoming
        // type that is not a return. The tests rely on these differences in TIPO and
        // SUBTIPO_TRANSACAO, so changing a row here changes which invoices qualify.
        for (const char* sql :
             {"insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO, SUBTIPO_TRANSACAO) values ('Z1', 'S', 'N')",
              "insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO, SUBTIPO_TRANSACAO) values ('Z2', 'E', 'D')",
              "insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO, SUBTIPO_TRANSACAO) values ('Z3', 'E', 'N')"}) {
            Executa(QString::fromLatin1(sql));
        }
    }
    void TearDown() override {
        // Released in the reverse order of creation and before the base class tears down. Left to
        // the member destructors, the modules would outlive ConexaoDeTeste::TearDown.
        faturamento.reset();
        funcoes.reset();
        geral.reset();
        ConexaoDeTeste::TearDown();
    }
    void Revenda(int revenda, const QString& marca) {
        Executa(QStringLiteral("insert into GER_REVENDA (EMPRESA, REVENDA, MARCA) values (1, %1, '%2')")
                    .arg(revenda)
                    .arg(marca));
    }
    // Company, series and counter are fixed at 1, so calls on these invoices must pass the same
    // values. TOT_SERVICOS is fixed at 300, and the service profit expected further down is
    // computed from it.
    void Nota(int revenda, int numero, const QString& transacao, const QString& status) {
        Executa(QStringLiteral("insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, "
                               "SERIE_NOTA_FISCAL, TIPO_TRANSACAO, CONTADOR, STATUS, TOT_SERVICOS) values (1, %1, "
                               "%2, '1', '%3', 1, '%4', 300)")
                    .arg(revenda)
                    .arg(numero)
                    .arg(transacao, status));
    }
    // Builds the insert of one line by copying the key from the header. The text in resto holds
    // extra columns and extra values split by a bar, each half with its own leading comma: ",
    // SERVICO, QUANTIDADE|, 7, 2" with ordem 1 ends the column list with ORDEM, SERVICO,
    // QUANTIDADE and the select with 1, 7, 2. An empty resto adds nothing. Without a matching
    // header the select finds no row and nothing is inserted, with no error. The values themselves
    // cannot contain a bar.
    QString Linha(const char* tabela, int revenda, int numero, int ordem, const QString& resto) {
        return QStringLiteral("insert into %1 (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
                              "TIPO_TRANSACAO, CONTADOR, ORDEM%5) select EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, "
                              "SERIE_NOTA_FISCAL, TIPO_TRANSACAO, CONTADOR, %4 from FAT_MOVIMENTO_CAPA where "
                              "REVENDA = %2 and NUMERO_NOTA_FISCAL = %3")
            .arg(QLatin1String(tabela))
            .arg(revenda)
            .arg(numero)
            .arg(QString::number(ordem) + resto.section(QLatin1Char('|'), 1, 1))
            .arg(resto.section(QLatin1Char('|'), 0, 0));
    }
    // New or used is a property of the vehicle record, not of the invoice line, so both rows are
    // needed. The key comes from the invoice number, V952001 for 952001, which allows one vehicle
    // per invoice.
    void Veiculo(int revenda, int numero, const QString& novoUsado) {
        const QString veiculo = QStringLiteral("V%1").arg(numero);
        Executa(QStringLiteral("insert into VEI_VEICULO (EMPRESA, VEICULO, NOVO_USADO) values (1, '%1', '%2')")
                    .arg(veiculo, novoUsado));
        Executa(Linha("FAT_MOVIMENTO_VEICULO", revenda, numero, 1, QStringLiteral(", VEICULO|, '") + veiculo + "'"));
    }
    // Parts and services live in separate tables, so both can use ORDEM 1 on the same invoice.
    void Peca(int revenda, int numero) { Executa(Linha("FAT_MOVIMENTO_ITEM", revenda, numero, 1, QString())); }
    void Servico(int revenda, int numero) { Executa(Linha("FAT_MOVIMENTO_SERVICO", revenda, numero, 1, QString())); }
    // Sorting by TIPO_NOTA within the number puts a parts row (P) before a vehicle row (V), and
    // the expected lists depend on that order.
    QStringList Exportadas(const QString& tabela, int revenda) {
        return Linhas(QStringLiteral("select NUMERO_NOTA_FISCAL, TIPO_NOTA, STATUS_ENVIO, STATUS_NOTA from %1 where "
                                     "REVENDA = %2 order by NUMERO_NOTA_FISCAL, TIPO_NOTA")
                          .arg(tabela)
                          .arg(revenda));
    }
    // Ordering by ID returns the messages in the order they were logged, which lets a test match
    // each one to its call by index.
    QStringList Falhas() {
        return Linhas(QStringLiteral(
            "select MENSAGEM from GER_LOG_ERRO where FORMULARIO = 'udmFaturamento2Server' order by ID"));
    }

    ScriptedDialogs dialogos;
    std::unique_ptr<TdmGeral> geral;
    std::unique_ptr<TdmFuncoesGerais> funcoes;
    std::unique_ptr<TdmFaturamento2> faturamento;
};

// ---- after-issue updates ----

TEST_F(NotasEmitidasTest, StoresTheXmlInItsDeclaredEncodingAndLogsAMissingInvoice) {
    Executa(QStringLiteral("insert into FAT_MOVIMENTO_NFE (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
                           "TIPO_TRANSACAO, CONTADOR) values (1, 1, 952001, '1', 'Z1', 1)"));
    // The two samples tell the encodings apart: ç takes two bytes in UTF-8 and one in ISO-8859-1,
    // so a wrong choice changes the stored hex. The euro sign appears just here because ISO-8859-1
    // has no code for it.
    const QString utf8 = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><nfe>Ação €</nfe>");
    faturamento->AtualizaNFE(QStringLiteral("952001"), QStringLiteral("1"), QStringLiteral("Z1"), QStringLiteral("1"),
                             utf8);
    // The stored bytes themselves, not as the text column reads them back.
    const auto xmlGravado = [this] {
        const QStringList hex =
            Linhas(QStringLiteral("select hex(XML_NFE) from FAT_MOVIMENTO_NFE where NUMERO_NOTA_FISCAL = 952001"));
        // Calling first() on an empty list is undefined, so a missing row becomes empty bytes and
        // fails the comparison instead.
        return hex.isEmpty() ? QByteArray() : QByteArray::fromHex(hex.first().toLatin1());
    };
    EXPECT_EQ(xmlGravado(), utf8.toUtf8());
    EXPECT_TRUE(Falhas().isEmpty());

    // Written over the same row, so the encoding has to follow the declaration of the text being
    // saved and not what the row held before.
    const QString latin = QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><nfe>Ação</nfe>");
    faturamento->AtualizaNFE(QStringLiteral("952001"), QStringLiteral("1"), QStringLiteral("Z1"), QStringLiteral("1"),
                             latin);
    EXPECT_EQ(xmlGravado(), latin.toLatin1());

    // No row, and a number that is no number: nothing changes, both reach the error log.
    faturamento->AtualizaNFE(QStringLiteral("952002"), QStringLiteral("1"), QStringLiteral("Z1"), QStringLiteral("1"),
                             utf8);
    // The text starts with the number of the row that does exist. Pasted into the statement it
    // would match that row, and a parser that stops at the first non-digit would match it too.
    // NFCE_DANFE staying null below rules out both.
    faturamento->AtualizaCFE(QStringLiteral("952001 or 1=1"), QStringLiteral("1"), QStringLiteral("Z1"),
                             QStringLiteral("1"), QByteArray("danfe"));
    const QStringList falhas = Falhas();
    // Fatal on purpose, since the next lines index into the list.
    ASSERT_EQ(falhas.size(), 2);
    EXPECT_TRUE(falhas[0].contains(QStringLiteral("AtualizaNFE")) && falhas[0].contains(QStringLiteral("nota 952002")))
        << falhas[0].toStdString();
    EXPECT_TRUE(falhas[1].contains(QStringLiteral("AtualizaCFE"))) << falhas[1].toStdString();
    EXPECT_EQ(Linhas(QStringLiteral("select NFCE_DANFE from FAT_MOVIMENTO_NFE where NUMERO_NOTA_FISCAL = 952001")),
              QStringList{QStringLiteral("<null>")});

    // Byte BA is º in Latin-1, so the expected text shows that the receipt is taken as single-byte
    // text and not as UTF-8, where a lone BA is invalid. The space after it also ends the hex
    // escape in the literal.
    faturamento->AtualizaCFE(QStringLiteral("952001"), QStringLiteral("1"), QStringLiteral("Z1"), QStringLiteral("1"),
                             QByteArray("Cupom n\xba 1"));
    EXPECT_EQ(Linhas(QStringLiteral("select NFCE_DANFE from FAT_MOVIMENTO_NFE where NUMERO_NOTA_FISCAL = 952001")),
              QStringList{QStringLiteral("Cupom nº 1")});
}

TEST_F(NotasEmitidasTest, SlipNumberIsBoundInsideTheCallersTransaction) {
    // Two titles with the same customer and different DUPLICATA values, so that number is part of
    // what has to match.
    Executa(QStringLiteral("insert into FIN_TITULO (EMPRESA, REVENDA, TITULO, CLIENTE, DUPLICATA, TIPO) values "
                           "(1, 1, 952001, 50, 1, 'CR'), (1, 1, 952002, 50, 2, 'CR')"));
    TSQLConnection& conexao = *dmConexao->SQLConnection;
    // The caller opens and commits the transaction and passes its connection in. The two refused
    // calls that follow must not undo the good update made first.
    conexao.StartTransaction();
    // The slip number goes in as 00123 and reads back as 123, because the leading zeros are not
    // kept.
    faturamento->AtualizaNossoNumero(1, 1, 952001, 50, QStringLiteral("1"), QStringLiteral("00123"),
                                     QStringLiteral("7"), &conexao);
    // A duplicate text that tries to widen the condition touches nothing and is logged.
    faturamento->AtualizaNossoNumero(1, 1, 952002, 50, QStringLiteral("9' or '1'='1"), QStringLiteral("555"),
                                     QStringLiteral("1"), &conexao);
    // Here the key is right, duplicate 2 of title 952002, and the slip number is what is not
    // numeric. Both refused calls aim at the same title, so its two nulls cover them together.
    faturamento->AtualizaNossoNumero(1, 1, 952002, 50, QStringLiteral("2"), QStringLiteral("1; delete"),
                                     QStringLiteral("1"), &conexao);
    conexao.Commit();
    EXPECT_EQ(Linhas(QStringLiteral(
                  "select TITULO, NOSSONUMERO, DV_NOSSO_NUMERO from FIN_TITULO where TITULO in (952001, 952002) "
                  "order by TITULO")),
              (QStringList{QStringLiteral("952001|123|7"), QStringLiteral("952002|<null>|<null>")}));
    const QStringList falhas = Falhas();
    ASSERT_EQ(falhas.size(), 2);
    EXPECT_TRUE(falhas[0].contains(QStringLiteral("título 952002"))) << falhas[0].toStdString();
}

// One row of the cost table: the option of the branch, the figures of the invoice line, and the
// candidate unit costs. A candidate of zero is stored as zero, not null, and stands for a cost
// that is not available.
struct TCasoTeleVendas {
    // Used as the suffix of the generated test name, so it has to be unique among the cases and
    // made of letters and digits.
    const char* nome;
    const char* opcao;
    // The first two belong to the invoice line and the middle two give the average, valEstoque
    // divided by qtdContabil. ultimaCompra is stored per branch in CUS_ULT_COMPRA, while reposicao
    // is stored per item in PRECO_CUSTO.
    double quantidade, valorLinha, valEstoque, qtdContabil, ultimaCompra, reposicao;
    const char* esperado;  // VAL_CUSTO_TEL|VAL_LUCRO_TEL
};

class TeleVendasTest : public NotasEmitidasTest, public ::testing::WithParamInterface<TCasoTeleVendas> {};

// The expected cost is the chosen unit cost times the quantity, and the profit is the line's value
// minus that cost. When no unit cost can be chosen, the line's own value becomes the cost and the
// profit is zero.
TEST_P(TeleVendasTest, CostAndProfitOfTheInvoiceLines) {
    const TCasoTeleVendas& caso = GetParam();
    Executa(QStringLiteral("insert into GER_MARCA (MARCA) values ('ZTV')"));
    Executa(QStringLiteral("insert into TEL_PARAMETRO (EMPRESA, REVENDA, OPCAO_CUSTO) values (1, 81, '%1')")
                .arg(QLatin1String(caso.opcao)));
    // arg() writes a double with six significant digits, which is enough for the present figures.
    // A case with more digits would be rounded before it reached the database.
    Executa(QStringLiteral("insert into PEC_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE, MARCA, PRECO_CUSTO) values (1, "
                           "952001, 'ZTV', %1)")
                .arg(caso.reposicao));
    Executa(QStringLiteral("insert into PEC_ITEM_REVENDA (EMPRESA, REVENDA, ITEM_ESTOQUE, VAL_ESTOQUE, QTD_CONTABIL, "
                           "CUS_ULT_COMPRA) values (1, 81, 952001, %1, %2, %3)")
                .arg(caso.valEstoque)
                .arg(caso.qtdContabil)
                .arg(caso.ultimaCompra));
    Nota(81, 952001, QStringLiteral("Z1"), QStringLiteral("F"));
    Executa(Linha("FAT_MOVIMENTO_ITEM", 81, 952001, 1,
                  QStringLiteral(", ITEM_ESTOQUE, QUANTIDADE, VAL_TOTAL_REAL_ITEM|, 952001, %1, %2")
                      .arg(caso.quantidade)
                      .arg(caso.valorLinha)));
    faturamento->AtualizaNFTirvaneTeleVendas(1, 81, 952001, QStringLiteral("1"), 1, QStringLiteral("Z1"),
                                             QStringLiteral("X"));
    EXPECT_EQ(Linhas(QStringLiteral("select VAL_CUSTO_TEL, VAL_LUCRO_TEL from FAT_MOVIMENTO_ITEM where REVENDA = 81 "
                                    "and NUMERO_NOTA_FISCAL = 952001")),
              QStringList{QLatin1String(caso.esperado)});
}

// M averages 2469 / 2 = 1234.5, equal to the line, so the profit is 0. U takes the last purchase:
// 2 x 10 = 20 against a line of 10 gives -10, which is not clipped at zero. R takes PRECO_CUSTO,
// 10 - 0.125 = 9.875; when that is zero it falls back to the last purchase, 2 x 8 = 16 and 50 - 16
// = 34; when both are zero it takes the line, 50 and 0. Option X has every candidate filled and
// still takes the line.
INSTANTIATE_TEST_SUITE_P(
    Casos, TeleVendasTest,
    ::testing::Values(
        TCasoTeleVendas{"AverageWithOneDecimal", "M", 1, 1234.5, 2469, 2, 0, 0, "1234.5|0"},
        TCasoTeleVendas{"EighthHasThreeDecimals", "R", 1, 10, 0, 0, 0, 0.125, "0.125|9.875"},
        TCasoTeleVendas{"LossIsNegative", "U", 2, 10, 0, 0, 10, 0, "20|-10"},
        TCasoTeleVendas{"RepurchaseFallsBackToLastPurchase", "R", 2, 50, 0, 0, 8, 0, "16|34"},
        TCasoTeleVendas{"NoCostAtAllTakesTheLine", "R", 2, 50, 0, 0, 0, 0, "50|0"},
        TCasoTeleVendas{"OtherOptionTakesTheLine", "X", 2, 50, 100, 1, 8, 9, "50|0"}),
    [](const auto& info) { return std::string(info.param.nome); });

// Service cost is the quantity times CUSTO_MAODEOBRA, 2 x 40 = 80, and the profit is the header's
// TOT_SERVICOS minus that, 300 - 80 = 220. The cancelled invoice and the one of incoming type Z3
// must keep both columns null.
TEST_F(NotasEmitidasTest, ServicesCostByLabourAndOnlyBilledSales) {
    Executa(QStringLiteral("insert into OFI_PARAMETRO (EMPRESA, REVENDA, CUSTO_MAODEOBRA) values (1, 81, 40)"));
    Nota(81, 952001, QStringLiteral("Z1"), QStringLiteral("F"));
    Nota(81, 952002, QStringLiteral("Z1"), QStringLiteral("C"));
    Nota(81, 952003, QStringLiteral("Z3"), QStringLiteral("F"));
    for (int numero : {952001, 952002, 952003}) {
        Executa(Linha("FAT_MOVIMENTO_SERVICO", 81, numero, 1, QStringLiteral(", SERVICO, QUANTIDADE|, 7, 2")));
        // Each number is sent with both transaction types, so one of the two calls names a header
        // that does not exist. That call must neither write nor disturb what the other wrote.
        faturamento->AtualizaNFTirvaneTeleVendas(1, 81, numero, QStringLiteral("1"), 1, QStringLiteral("Z1"),
                                                 QString());
        faturamento->AtualizaNFTirvaneTeleVendas(1, 81, numero, QStringLiteral("1"), 1, QStringLiteral("Z3"),
                                                 QString());
    }
    EXPECT_EQ(Linhas(QStringLiteral("select NUMERO_NOTA_FISCAL, VAL_CUSTO_TEL, VAL_LUCRO_TEL from "
                                    "FAT_MOVIMENTO_SERVICO where REVENDA = 81 order by NUMERO_NOTA_FISCAL")),
              (QStringList{QStringLiteral("952001|80|220"), QStringLiteral("952002|<null>|<null>"),
                           QStringLiteral("952003|<null>|<null>")}));
}

// ---- export rows ----

TEST_F(NotasEmitidasTest, AutomakerRowsPerBrandAndKindOfLine) {
    // Each branch carries one brand, and the writers are told the branch but not the brand, so
    // they have to look it up.
    Revenda(81, QStringLiteral("CHRY"));
    Revenda(82, QStringLiteral("FIAT"));
    Revenda(83, QStringLiteral("YAMA"));
    Revenda(84, QStringLiteral("FORD"));
    // Chrysler: a cancelled new vehicle, a billed one with parts, a used one with parts.
    Nota(81, 952001, QStringLiteral("Z1"), QStringLiteral("C"));
    Veiculo(81, 952001, QStringLiteral("N"));
    Nota(81, 952002, QStringLiteral("Z1"), QStringLiteral("F"));
    Veiculo(81, 952002, QStringLiteral("N"));
    Peca(81, 952002);
    Nota(81, 952003, QStringLiteral("Z1"), QStringLiteral("F"));
    Veiculo(81, 952003, QStringLiteral("U"));
    Peca(81, 952003);
    // Fiat group: only services; parts and services; a return of parts.
    Nota(82, 952004, QStringLiteral("Z1"), QStringLiteral("F"));
    Servico(82, 952004);
    Nota(82, 952005, QStringLiteral("Z1"), QStringLiteral("F"));
    Peca(82, 952005);
    Servico(82, 952005);
    Nota(82, 952006, QStringLiteral("Z2"), QStringLiteral("F"));
    Peca(82, 952006);
    // Yamaha: parts and services give one services row.
    Nota(83, 952007, QStringLiteral("Z1"), QStringLiteral("F"));
    Peca(83, 952007);
    Servico(83, 952007);
    // Another brand.
    Nota(84, 952008, QStringLiteral("Z1"), QStringLiteral("F"));
    Peca(84, 952008);

    // Chrysler invoices are also sent to the Fiat writer, which must leave nothing for branch 81.
    for (int numero : {952001, 952002, 952003}) {
        faturamento->GravaNFChrysler(1, 81, numero, QStringLiteral("1"), QStringLiteral("Z1"), 1);
        faturamento->GravaNFFiat(1, 81, numero, QStringLiteral("1"), QStringLiteral("Z1"), 1);
    }
    faturamento->GravaNFFiat(1, 82, 952004, QStringLiteral("1"), QStringLiteral("Z1"), 1);
    faturamento->GravaNFFiat(1, 82, 952005, QStringLiteral("1"), QStringLiteral("Z1"), 1);
    faturamento->GravaNFFiat(1, 82, 952006, QStringLiteral("1"), QStringLiteral("Z2"), 1);
    faturamento->GravaNFYamaha(1, 83, 952007, QStringLiteral("1"), QStringLiteral("Z1"), 1);
    // The invoice of branch 84 goes through all three writers and must appear in none of the
    // tables.
    faturamento->GravaNFChrysler(1, 84, 952008, QStringLiteral("1"), QStringLiteral("Z1"), 1);
    faturamento->GravaNFFiat(1, 84, 952008, QStringLiteral("1"), QStringLiteral("Z1"), 1);
    faturamento->GravaNFYamaha(1, 84, 952008, QStringLiteral("1"), QStringLiteral("Z1"), 1);

    // The cancelled invoice still gets a row, marked C where billed ones have E. Invoice 952002
    // yields two rows, one for its vehicle and one for its parts. Invoice 952003 yields none,
    // because the used vehicle keeps its parts out as well.
    EXPECT_EQ(Exportadas(QStringLiteral("CHR_XML"), 81),
              (QStringList{QStringLiteral("952001|V|P|C"), QStringLiteral("952002|P|P|E"),
                           QStringLiteral("952002|V|P|E")}));
    // An invoice with both parts and services gives a parts row here, whereas Yamaha gives a
    // services row for the same mix. The return 952006 is exported like a sale.
    EXPECT_EQ(Exportadas(QStringLiteral("FIA_XML"), 82),
              (QStringList{QStringLiteral("952004|S|P|E"), QStringLiteral("952005|P|P|E"),
                           QStringLiteral("952006|P|P|E")}));
    EXPECT_EQ(Exportadas(QStringLiteral("YAM_XML"), 83), QStringList{QStringLiteral("952007|S|P|E")});
    for (const char* tabela : {"CHR_XML", "FIA_XML", "YAM_XML"}) {
        EXPECT_TRUE(Exportadas(QLatin1String(tabela), 84).isEmpty()) << tabela;
    }
    EXPECT_TRUE(Exportadas(QStringLiteral("FIA_XML"), 81).isEmpty());
}

TEST_F(NotasEmitidasTest, SugarRowsForIntegratedBrandsOnly) {
    Revenda(81, QStringLiteral("MITS"));
    Revenda(82, QStringLiteral("SUZU"));
    Revenda(83, QStringLiteral("MITS"));
    // The second MITS branch has the flag off, which separates the brand condition from the flag
    // condition. Suzuki keeps its flag in another table and under another column name.
    Executa(QStringLiteral("insert into MIT_PARAMETRO (EMPRESA, REVENDA, INTEGRA_SUGAR) values (1, 81, 'S'), "
                           "(1, 83, 'N')"));
    Executa(QStringLiteral("insert into SUZ_PARAMETRO (EMPRESA, REVENDA, INTEGRA_XQVPLAY) values (1, 82, 'S')"));
    // Just two of these five should be exported: 952001 although cancelled, and 952003. The others
    // drop out for a used vehicle (952002), a flag that is off (952004) and a return transaction
    // (952005).
    Nota(81, 952001, QStringLiteral("Z1"), QStringLiteral("C"));
    Nota(81, 952002, QStringLiteral("Z1"), QStringLiteral("F"));
    Veiculo(81, 952002, QStringLiteral("U"));
    Nota(82, 952003, QStringLiteral("Z1"), QStringLiteral("F"));
    Nota(83, 952004, QStringLiteral("Z1"), QStringLiteral("F"));
    Nota(82, 952005, QStringLiteral("Z2"), QStringLiteral("F"));
    // The first element alone names the tuple type; the braced ones after it are converted to that
    // type. The transaction codes stay const char pointers, hence the QLatin1String in the call.
    for (const auto& [revenda, numero, transacao] :
         {std::tuple{81, 952001, "Z1"}, {81, 952002, "Z1"}, {82, 952003, "Z1"}, {83, 952004, "Z1"}, {82, 952005, "Z2"}}) {
        faturamento->GravaNFSugar(1, revenda, numero, QStringLiteral("1"), QLatin1String(transacao), 1);
    }
    // TIPO tells the cancelled invoice (C) from the billed one (N), while STATUS is P for both.
    // The range on NRO_NF keeps the check to the numbers reserved for these tests.
    EXPECT_EQ(Linhas(QStringLiteral("select NRO_NF, COD_REVENDA, STATUS, TIPO, MODULO, DESCRICAO from ITC_NF where "
                                    "NRO_NF between 952000 and 952999 order by NRO_NF")),
              (QStringList{QStringLiteral("952001|81|P|C|KVIXQVPlayXQV.dll|Exportação de Notas Fiscais - XQVPLAY XQV"),
                           QStringLiteral("952003|82|P|N|KVIXQVPlayXQV.dll|Exportação de Notas Fiscais - XQVPLAY XQV")}));
}

TEST_F(NotasEmitidasTest, DisposalRowsForItemsUnderActiveRules) {
    // Both rules cover the same brand and group, so ATIVO is what separates branch 81 from branch
    // 82. Numbers 952001 and 952002 are reused as rule, item and invoice keys in different tables.
    Executa(QStringLiteral("insert into PEC_PAR_GEST_DESCARTE (ID, EMPRESA, REVENDA, ATIVO) values (952001, 1, 81, "
                           "'S'), (952002, 1, 82, 'N')"));
    Executa(QStringLiteral("insert into PEC_PAR_GEST_DESCARTE_GRUPO (PEC_PAR_GEST_DESCARTE, MARCA, GRUPO) values "
                           "(952001, 'ZDS', 5), (952002, 'ZDS', 5)"));
    // Item 952002 has the right brand but group 6, which no rule lists.
    Executa(QStringLiteral("insert into PEC_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE, MARCA, GRUPO) values (1, 952001, "
                           "'ZDS', 5), (1, 952002, 'ZDS', 6)"));
    Nota(81, 952001, QStringLiteral("Z1"), QStringLiteral("F"));
    Nota(82, 952002, QStringLiteral("Z1"), QStringLiteral("F"));
    for (int revenda : {81, 82}) {
        // Branch 81 gives invoice 952001 and branch 82 gives 952002, matching the two headers
        // above.
        const int numero = 952000 + revenda - 80;
        for (int ordem : {1, 2, 3}) {
            Executa(Linha("FAT_MOVIMENTO_ITEM", revenda, numero, ordem,
                          QStringLiteral(", ITEM_ESTOQUE|, %1").arg(ordem == 2 ? 952002 : 952001)));
        }
        faturamento->GeraDadosParaGestaoDeDescarte(1, revenda, numero, QStringLiteral("1"), QStringLiteral("Z1"), 1);
    }
    EXPECT_EQ(Linhas(QStringLiteral("select REVENDA, NUMERO_NOTA_FISCAL, ORDEM, ITEM_ESTOQUE from "
                                    "PEC_MOV_GEST_DESCARTE where REVENDA in (81, 82) order by ID")),
              (QStringList{QStringLiteral("81|952001|1|952001"), QStringLiteral("81|952001|3|952001")}));
}

}  // namespace
