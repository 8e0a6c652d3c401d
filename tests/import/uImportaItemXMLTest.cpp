/*
 * Imports items of a sample electronic invoice into a demo database and checks the stored rows,
 * the error texts and the number of SQL statements each import runs. The fixture seeds the fiscal
 * registers, loads the XML into an invoice object and hands the engine an options object plus a
 * client dataset bound to the item table. The engine takes its choices from the options and leaves
 * its messages, order notes and return links there, so state passes from item to item through them
 * and the dataset. Importing again from index 0 stands for the next invoice, and a batch run is
 * the span in which a TRespostasDoLote lives. The closing test needs no database and checks the
 * cleaning of item codes alone.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <memory>

#include "core/connection/udmConexao.h"
#include "fiscal/nfe/uNotaFiscalEletronicaObj.h"
#include "import/uImportaItemApoio.h"
#include "import/uImportaItemDevolucao.h"
#include "import/uImportaItemXML.h"
#include "modules/general/functions/udmFuncoesGerais.h"
#include "modules/general/session/udmGeral.h"
#include "modules/parts/module/udmPeca.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSetProvider.h"
#include "platform/data/Field.h"
#include "platform/datetime/DateTime.h"
#include "platform/sql/SQLDataSet.h"
#include "platform/text/Exceptions.h"
#include "platform/text/FormatSettings.h"
#include "support/ConexaoDeTeste.h"
#include "support/GatilhoDeTeste.h"
#include "support/PrintQString.h"
#include "support/ScriptedDialogs.h"

namespace {

// The demo database with the fiscal parameters of an entry from São Paulo: tax codes 100 (CST 00)
// and 110 (CST 10), their CFOPs by the NCM reference, and the item rows of one invoice.
class ItemEngine : public ConexaoDeTeste {
protected:
    // Several tests count the whole of FAT_MOVIMENTO_ITEM and expect exactly 0 or 10 rows, so the
    // table must hold no invoice when a test starts.
    ItemEngine() : ConexaoDeTeste(true) { banco.RemoveDemoInvoices(); }
    // The base set-up comes first because the statements and the dataset below need its open
    // connection. The three modules are held by the fixture for as long as the engine may run; the
    // tests themselves do not touch them.
    void SetUp() override {
        ConexaoDeTeste::SetUp();
        geral = std::make_unique<TdmGeral>();
        funcoes = std::make_unique<TdmFuncoesGerais>();
        peca = std::make_unique<TdmPeca>();
        Executa(
            "insert into GER_CODIGO_TRIBUTACAO (EMPRESA, CODIGO_TRIBUTACAO, ORIGEM, CODIGO_CST, BASE_ICM, "
            "OPERACAO_FISCAL, SUBSTITUICAO) values (1, 100, 0, '00', 100, 1, 'N')");
        Executa(
            "insert into GER_CODIGO_TRIBUTACAO (EMPRESA, CODIGO_TRIBUTACAO, ORIGEM, CODIGO_CST, BASE_ICM, "
            "OPERACAO_FISCAL, SUBSTITUICAO) values (1, 110, 0, '10', 100, 1, 'S')");
        // Both reference rows span NCM 0 to 99999999, so any eight-digit NCM meets them and they
        // differ just in tax code and CFOP: 100 gives 1102, 110 gives 1403. They exist for
        // category 1 alone, which later tests use by moving the supplier to category 2, where no
        // row answers.
        for (const char* sql :
             {"insert into FAT_REF_NCM_COD_TRIB (EMPRESA, REVENDA, NCM_INICIAL, NCM_FINAL, TIPO_TRANSACAO, "
              "UF, "
              "CATEGORIA, COD_TRIBUTACAO_ORI, CODFISCAL_OPERACAO) values (1, 1, 0, 99999999, 'E01', 'SP', 1, "
              "100, 1102)",
              "insert into FAT_REF_NCM_COD_TRIB (EMPRESA, REVENDA, NCM_INICIAL, NCM_FINAL, TIPO_TRANSACAO, "
              "UF, "
              "CATEGORIA, COD_TRIBUTACAO_ORI, CODFISCAL_OPERACAO) values (1, 1, 0, 99999999, 'E01', 'SP', 1, "
              "110, 1403)",
              "update FAT_CODFISCAL_OPERACAO set ALIQUOTA_ICMS = 18, CODIGO_LIVROFISCAL = '1102', "
              "SOMA_ICMS_RETIDO_NOTA = 'N', ICMS_RETIDO_RECOLHER = 'N' where EMPRESA = 1 and REVENDA = 1 and "
              "CODFISCAL_OPERACAO = 1102",
              "update FAT_CODFISCAL_OPERACAO set ALIQUOTA_ICMS = 18, CODIGO_LIVROFISCAL = '1403', "
              "SOMA_ICMS_RETIDO_NOTA = 'S', ICMS_RETIDO_RECOLHER = 'N' where EMPRESA = 1 and REVENDA = 1 and "
              "CODFISCAL_OPERACAO = 1403",
              "update PEC_ITEM_ESTOQUE set CODIGO_TRIBUTACAO_E = 100 where EMPRESA = 1"}) {
            Executa(QString::fromLatin1(sql));
        }
        // The filter names the invoice but not ORDEM, so one opening brings the rows of the whole
        // invoice. That is what lets ten items be imported with a single read of the set.
        sds = std::make_unique<TSQLDataSet>();
        sds->SetSQLConnection(dmConexao->SQLConnection);
        sds->SetCommandText(
            QStringLiteral("select * from FAT_MOVIMENTO_ITEM where EMPRESA = :Empresa and REVENDA = :Revenda "
                           "and NUMERO_NOTA_FISCAL = "
                           ":NumeroNota and SERIE_NOTA_FISCAL = :SerieNota and TIPO_TRANSACAO = "
                           ":TipoTransacao and CONTADOR = :Contador"));
        dsp = std::make_unique<TDataSetProvider>();
        dsp->SetDataSet(sds.get());
        // The provider needs a table name to build its inserts and updates, and here it is given
        // outright instead of being worked out from the query.
        dsp->OnGetTableName = [](TDataSetProvider&, TDataSet&, QString& tabela) {
            tabela = QStringLiteral("FAT_MOVIMENTO_ITEM");
        };
        itens = std::make_unique<TClientDataSet>();
        itens->SetProvider(dsp.get());
        itens->FetchParams();
        // Each posted row goes to the database at once, with no error tolerated. The tests read
        // the result by plain SQL straight after an import, so a row left waiting in the dataset's
        // change log would look as if it had never been stored.
        itens->AfterPost = [](TDataSet& d) { static_cast<TClientDataSet&>(d).ApplyUpdates(0); };
        // This list must exist before Opcoes runs, because the options keep its bare pointer.
        devolucoes = CriaListaDevolucao();
        Opcoes();
    }
    // The options of an invoice's dialog in a batch.
    void Opcoes() {
        // These values have to agree with the seeded registers: E01 and SP are the transaction
        // type and state of the NCM reference rows, and Coluna looks for E01 as well. With another
        // state the reference would give no CFOP. A test that replaces the options object must
        // call this again, as the list pointer is lost with the old one.
        opcoes.bPbTrasquel = true;
        opcoes.sPbSerie = QStringLiteral("1");
        opcoes.iPbContador = 1;
        opcoes.TipoTransacao = QStringLiteral("E01");
        opcoes.TipoTransacaoTipo = QStringLiteral("E");
        opcoes.SubtipoTransacao = QStringLiteral("N");
        opcoes.CodFornecedor = QStringLiteral("505");
        opcoes.UFFornecedor = QStringLiteral("SP");
        opcoes.cdsItemDevolucao = devolucoes.get();
    }
    // The trace goes first because its function writes into this fixture's textos. The dataset
    // points to the provider and the provider to the query, by bare pointers, so they are released
    // in that order. The modules follow, and the base closes the connection last.
    void TearDown() override {
        dmConexao->SQLConnection->OnTrace = nullptr;
        itens.reset();
        dsp.reset();
        sds.reset();
        peca.reset();
        funcoes.reset();
        geral.reset();
        ConexaoDeTeste::TearDown();
    }
    // XMLToNotaFiscal answers true on failure and puts the reason in erro, hence ASSERT_FALSE. The
    // sample is read into the fixture's nota, which a test may then alter before it imports.
    void Carrega(const char* amostra) {
        QFile arquivo(QStringLiteral(QUELTA_SOURCE_DIR "/samples/") + QString::fromLatin1(amostra));
        ASSERT_TRUE(arquivo.open(QIODevice::ReadOnly));
        QString erro;
        ASSERT_FALSE(XMLToNotaFiscal(arquivo.readAll(), nota, erro)) << erro.toStdString();
    }
    // A new engine is built for each item, so anything remembered between two items lives outside
    // it. The index counts from 0 while the stored ORDEM follows the det's own number, so index 0
    // is normally ORDEM 1. A refusal returns false with its text in the options; some failures
    // come as exceptions instead.
    bool Importa(int indice) {
        TImportaItemXML motor(opcoes, *itens);
        return motor.ImportaItemXML(nota, indice);
    }
    // Imports every item of the invoice in one transaction and keeps the texts it ran.
    void ImportaTodasContandoTextos() {
        // Clearing here makes the counts belong to this one invoice. The trace stays in place
        // after the call, so statements run later on the same connection are added too, until the
        // next clearing.
        textos.clear();
        dmConexao->SQLConnection->OnTrace = [this](const QString& sql) { textos << sql; };
        dmConexao->IniciaTransacao();
        for (int i = 0; i < static_cast<int>(nota.Produtos.size()); ++i) {
            // A fatal assertion leaves this helper but not the test that called it. Callers
            // therefore ask HasFatalFailure before they trust the counts.
            ASSERT_TRUE(Importa(i)) << i << ": " << opcoes.sPbMsgErroTrasquel.toStdString();
        }
        dmConexao->ComitaTransacao();
    }
    // Counts statements that contain the fragment, not occurrences of it, and minds upper and
    // lower case. A fragment has to match the engine's own spelling of the query, double blanks
    // included.
    int Vezes(const char* trecho) const {
        return static_cast<int>(textos.filter(QString::fromLatin1(trecho)).size());
    }
    // The column argument may be a list such as "BASE_PIS, PCT_PIS, VAL_PIS", whose values come
    // back joined by a bar, with a null shown as <null>. The separate text for a missing row keeps
    // "nothing stored" apart from "stored as null". The filter does not name the invoice, so the
    // first row found for that ORDEM is the one returned.
    QString Coluna(int ordem, const QString& coluna) {
        const QStringList linhas =
            Linhas(QStringLiteral("select ") + coluna +
                   QStringLiteral(" from FAT_MOVIMENTO_ITEM where TIPO_TRANSACAO = 'E01' and ORDEM = ") +
                   QString::number(ordem));
        return linhas.isEmpty() ? QStringLiteral("<sem linha>") : linhas.first();
    }

    ScriptedDialogs dialogos;
    std::unique_ptr<TdmGeral> geral;
    std::unique_ptr<TdmFuncoesGerais> funcoes;
    std::unique_ptr<TdmPeca> peca;
    std::unique_ptr<TSQLDataSet> sds;
    std::unique_ptr<TDataSetProvider> dsp;
    std::unique_ptr<TClientDataSet> itens;
    std::unique_ptr<TClientDataSet> devolucoes;
    // Serves as input and output at once: the tests set its choices and read from it the error
    // text, the warnings, the notes on orders not found and the counter of return links. What one
    // import leaves here is still here at the next.
    TOpcoesItemXML opcoes;
    TNotaFiscalEletronica nota;
    QStringList textos;
};

TEST_F(ItemEngine, NormalRegimeItemsAreStoredColumnByColumn) {
    Carrega("nfe400-meridiano-regime-normal-10-itens.xml");
    ASSERT_TRUE(Importa(0)) << opcoes.sPbMsgErroTrasquel.toStdString();
    // Worked out from the first det: 24 PC at 18.74, ICMS 00 at 18 % on 449.76, CFOP by the reference.
    const struct {
        const char* coluna;
        const char* valor;
    } esperado[] = {
        {"ITEM_ESTOQUE", "13"},
        {"QUANTIDADE", "24"},
        {"VAL_TOTAL_NOTA_ITEM", "449.76"},
        {"BASE_ICMS", "449.76"},
        {"ALIQUOTA_ICMS", "18"},
        {"VAL_ICMS", "80.96"},
        {"CODFISCAL_OPERACAO", "1102"},
        {"CODTRIBUTACAO_ITEM", "100"},
        {"CALCULADO", "N"},
        {"ATUALIZA_DEMANDA", "S"},
        {"CST_NF_ENTRADA", "00"},
        {"CFOP_NF_ENTRADA", "5102"},
        {"NCM", "84212300"},
        {"N_ITEM_NF_ENTRADA", "1"},
        {"SOMA_ICMSRET_TOTALNOTA", "N"},
        {"TEM_ICMSRET_ARECOLHER", "N"},
        {"PCT_BASE_REDUZIDA_XML", "100"},
        {"NFE_NUMERO_DI", "<null>"},
        {"NFE_DATA_DI", "<null>"},
    };
    // The value of the ICMS is 449.76 × 18 / 100 = 80.9568, stored as 80.96. The supplier's own
    // CFOP 5102 is kept in CFOP_NF_ENTRADA, while CODFISCAL_OPERACAO takes 1102 from the
    // reference.
    for (const auto& caso : esperado) {
        EXPECT_EQ(Coluna(1, QString::fromLatin1(caso.coluna)), QString::fromLatin1(caso.valor))
            << caso.coluna;
    }
    EXPECT_TRUE(opcoes.sPbMsgAdvertTrasquel.isEmpty()) << opcoes.sPbMsgAdvertTrasquel.toStdString();
}

TEST_F(ItemEngine, ItemsOfOneInvoiceReadTheItemRowsOnceAndATakenPlaceIsReadAgain) {
    Carrega("nfe400-meridiano-regime-normal-10-itens.xml");
    int leituras = 0;
    // Counts how often the dataset is opened, which is how often the item rows are read from the
    // table.
    itens->AfterOpen = [&leituras](TDataSet&) { ++leituras; };
    dmConexao->IniciaTransacao();
    for (int i = 0; i < static_cast<int>(nota.Produtos.size()); ++i) {
        ASSERT_TRUE(Importa(i)) << i << ": " << opcoes.sPbMsgErroTrasquel.toStdString();
    }
    dmConexao->ComitaTransacao();
    EXPECT_EQ(Conta(QStringLiteral("FAT_MOVIMENTO_ITEM")), 10);
    EXPECT_EQ(leituras, 1);

    // A det that repeats the place of an earlier one edits the row the table stored for it.
    Executa("delete from FAT_MOVIMENTO_ITEM");
    // The places now run 1, 1, 3. The repeated place costs a second read, and the second det then
    // overwrites the row of the first: two rows remain, and ORDEM 1 carries the value of
    // Produtos[1].
    nota.Produtos[1]->nItem = 1;
    leituras = 0;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(Importa(i)) << i << ": " << opcoes.sPbMsgErroTrasquel.toStdString();
    }
    EXPECT_EQ(leituras, 2);
    EXPECT_EQ(Linhas(QStringLiteral("select ORDEM from FAT_MOVIMENTO_ITEM order by ORDEM")),
              (QStringList{QStringLiteral("1"), QStringLiteral("3")}));
    EXPECT_EQ(Coluna(1, QStringLiteral("VAL_TOTAL_NOTA_ITEM")).toDouble(), nota.Produtos[1]->vProd);
}

TEST_F(ItemEngine, MissingItemInBatchGivesErro6WithTheCodeAndStoresNothing) {
    Carrega("nfe400-meridiano-regime-normal-10-itens.xml");
    // After this no item answers to MER-10452, the code the XML brings. The expected text is ERRO6
    // with the code directly behind it, with no blank between them.
    Executa("update PEC_ITEM_ESTOQUE set ITEM_ESTOQUE_PUB = 'OUTRO' where ITEM_ESTOQUE = 13");
    EXPECT_FALSE(Importa(0));
    EXPECT_EQ(opcoes.sPbMsgErroTrasquel, QStringLiteral("ERRO6MER-10452"));
    EXPECT_EQ(Conta(QStringLiteral("FAT_MOVIMENTO_ITEM")), 0);
}

TEST_F(ItemEngine, ColourRetryKeepsTheXmlCodeWhenTheCutCodeIsMissingToo) {
    Carrega("nfe400-meridiano-regime-normal-10-itens.xml");
    // Under this brand a code that is not found is tried again with its first ten characters:
    // ABCDEFGHIJKL becomes ABCDEFGHIJ. While neither is registered the error must name the twelve
    // characters of the XML, since the cut code appears nowhere in the invoice.
    Aplicacao->SetMarca(QStringLiteral("YAMA"));
    nota.Produtos[0]->cProd = QStringLiteral("ABCDEFGHIJKL");
    EXPECT_FALSE(Importa(0));
    EXPECT_EQ(opcoes.sPbMsgErroTrasquel, QStringLiteral("ERRO6ABCDEFGHIJKL"));
    // With the ten characters registered the cut code is taken.
    Executa("update PEC_ITEM_ESTOQUE set ITEM_ESTOQUE_PUB = 'ABCDEFGHIJ' where ITEM_ESTOQUE = 13");
    EXPECT_TRUE(Importa(0)) << opcoes.sPbMsgErroTrasquel.toStdString();
    EXPECT_EQ(Coluna(1, QStringLiteral("ITEM_ESTOQUE")), QStringLiteral("13"));
}

TEST_F(ItemEngine, SilentRefusalsNameTheItem) {
    Carrega("nfe400-meridiano-regime-normal-10-itens.xml");
    ASSERT_TRUE(Importa(0));
    // A stored row with this mark is not overwritten by a second import of the same place. The
    // import returns false, and its text has to name the item so that the refusal can be traced.
    Executa("update FAT_MOVIMENTO_ITEM set CALCULADO = 'F' where ORDEM = 1");
    EXPECT_FALSE(Importa(0));
    EXPECT_TRUE(opcoes.sPbMsgErroTrasquel.contains(QStringLiteral("[MER-10452]")))
        << opcoes.sPbMsgErroTrasquel.toStdString();

    // The text of the first refusal would otherwise still be here; cleared, what is checked below
    // belongs to the second one.
    opcoes.sPbMsgErroTrasquel.clear();
    // Without its branch record the item needs a new one, and the trigger refuses exactly that
    // insert. This makes the import fail after the item itself has been found.
    Executa("delete from PEC_ITEM_REVENDA where ITEM_ESTOQUE = 14");
    CriaGatilhoQueRecusa(banco.Connection(), {"RECUSA_REVENDA", "before insert", "PEC_ITEM_REVENDA", {}},
                         QStringLiteral("recusa"));
    EXPECT_FALSE(Importa(1));
    EXPECT_TRUE(opcoes.sPbMsgErroTrasquel.contains(QStringLiteral("[MER-22817]")))
        << opcoes.sPbMsgErroTrasquel.toStdString();
}

TEST_F(ItemEngine, RegisterUpdatesAndBranchRecordAreUndoneWithTheInvoice) {
    Carrega("nfe400-meridiano-regime-normal-10-itens.xml");
    // These two statements give the import something to write outside the item table: an empty
    // GTIN to fill and a missing branch record to create. If either were written outside the
    // invoice's transaction it would survive the rollback below.
    Executa("update PEC_ITEM_ESTOQUE set COD_EAN_GTIN = NULL where ITEM_ESTOQUE = 13");
    Executa("delete from PEC_ITEM_REVENDA where ITEM_ESTOQUE = 13");
    dmConexao->IniciaTransacao();
    ASSERT_TRUE(Importa(0)) << opcoes.sPbMsgErroTrasquel.toStdString();
    dmConexao->RollbackTransacao();
    EXPECT_EQ(Linhas(QStringLiteral("select COD_EAN_GTIN from PEC_ITEM_ESTOQUE where ITEM_ESTOQUE = 13")),
              QStringList{QStringLiteral("<null>")});
    EXPECT_EQ(Conta(QStringLiteral("PEC_ITEM_REVENDA where ITEM_ESTOQUE = 13")), 0);
    EXPECT_EQ(Conta(QStringLiteral("FAT_MOVIMENTO_ITEM")), 0);
}

TEST_F(ItemEngine, NcmReferenceWritesAmountsIntoThePisAndCofinsBases) {
    Carrega("nfe400-meridiano-regime-normal-10-itens.xml");
    // PCT_BASE_PIS is a percentage of the item's value, whereas BASE_PIS in the item row is an
    // amount. At 100 the whole 449.76 is the base; at 50, as a later test sets it, the base is
    // 224.88.
    Executa(
        "update FAT_REF_NCM_COD_TRIB set PCT_PIS = 1.65, PCT_BASE_PIS = 100, PCT_COFINS = 7.6, "
        "PCT_BASE_COFINS = "
        "100 where COD_TRIBUTACAO_ORI = 100");
    ASSERT_TRUE(Importa(0)) << opcoes.sPbMsgErroTrasquel.toStdString();
    // 449.76 is the item's value: 1.65 % of it is 7.42, 7.6 % is 34.18.
    EXPECT_EQ(Coluna(1, QStringLiteral("BASE_PIS, PCT_PIS, VAL_PIS")), QStringLiteral("449.76|1.65|7.42"));
    EXPECT_EQ(Coluna(1, QStringLiteral("BASE_COFINS, PCT_COFINS, VAL_COFINS")),
              QStringLiteral("449.76|7.6|34.18"));
}

TEST_F(ItemEngine, OrderFallbackByStockItemOnlyWhenTheXmlNamesNone) {
    Carrega("nfe400-meridiano-regime-normal-10-itens.xml");
    Executa(
        "insert into PEC_ITEM_PEDIDO (EMPRESA, REVENDA, PEDIDO, ITEM_ESTOQUE, SITUACAO, DTA_EMISSAO) values "
        "(1, 1, "
        "7001, 13, '1', TO_DATE('01/02/2026', 'DD/MM/YYYY'))");
    // Order 7001 is open for the very stock item being imported, yet it must not be taken while
    // the XML names an order of its own, even one that cannot be found. The item is then stored
    // with no order and a note is added to the options.
    opcoes.chkAPedidos = true;
    ASSERT_TRUE(Importa(0));
    EXPECT_EQ(Coluna(1, QStringLiteral("PEDIDO")), QStringLiteral("<null>"));
    // The note: the minute, the invoice's key, the order and the item. The next invoice's note names
    // its own key.
    const QString numero = QString::number(static_cast<int>(nota.Identificacao->nNF));
    // The pattern is anchored at both ends with its brackets and full stops escaped, so the fixed
    // wording must match to the letter and just the digits of the date and time are free. It is
    // read as UTF-8 because of the accented words.
    const auto anotacao = [&numero](const char* serie) {
        return QRegularExpression(QString::fromUtf8("^\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d - Empresa/Revenda \\[1\\.1\\] "
                                                    "Número da Nota: %1 Série: %2 Contador: 1 Número do Pedido no "
                                                    "XML: PC-2025-0318 - Inexistente\\. Código do Item: MER-10452 \\.$")
                                      .arg(numero, QString::fromLatin1(serie)));
    };
    ASSERT_EQ(opcoes.strPvArquivoPedidosNaoEncontrado.size(), 1);
    EXPECT_TRUE(anotacao("1").match(opcoes.strPvArquivoPedidosNaoEncontrado[0]).hasMatch())
        << opcoes.strPvArquivoPedidosNaoEncontrado[0].toStdString();
    // Another series makes another invoice, while the list of notes goes on growing: the second
    // note stands at index 1 and must carry the new series, not one remembered from the first.
    opcoes.sPbSerie = QStringLiteral("2");
    ASSERT_TRUE(Importa(0));
    ASSERT_EQ(opcoes.strPvArquivoPedidosNaoEncontrado.size(), 2);
    EXPECT_TRUE(anotacao("2").match(opcoes.strPvArquivoPedidosNaoEncontrado[1]).hasMatch())
        << opcoes.strPvArquivoPedidosNaoEncontrado[1].toStdString();
    opcoes.sPbSerie = QStringLiteral("1");

    // With no order in the XML the search goes by stock item instead and finds order 7001 of
    // branch 1.
    nota.Produtos[0]->xPed = QString();
    ASSERT_TRUE(Importa(0));
    EXPECT_EQ(Coluna(1, QStringLiteral("PEDIDO, REVENDA_PEDIDO")), QStringLiteral("7001|1"));
}

// The order number column holds numbers: the XML's order text finds order 318 only when it is that
// whole number, and any other text finds none on either kind of database.
TEST_F(ItemEngine, TheXmlsOrderTextFindsANumberedOrderOnlyAsAWholeNumber) {
    Carrega("nfe400-meridiano-regime-normal-10-itens.xml");
    opcoes.chkAPedidos = true;
    // Blanks, a plus sign, leading zeros, a zero fraction and an exponent still spell 318, as
    // 3.18e2 does. The refused texts each fail in their own way: 318.5 is not whole, 0x13E is 318
    // but in hexadecimal, the twenty nines do not fit a 64-bit integer, and inf is no number to
    // search for.
    const struct {
        const char* xPed;
        const char* pedido;
    } casos[] = {
        {"318", "318"},      {" 0318 ", "318"},
        {"+318", "318"},     {"318.0", "318"},
        {"318.5", "<null>"}, {"PC-2025-0318", "<null>"},
        {"0x13E", "<null>"}, {"99999999999999999999", "<null>"},
        {"3.18e2", "318"},   {"inf", "<null>"},
    };
    for (const auto& caso : casos) {
        // Each case must create its row anew; a row left by the case before could show that case's
        // order.
        Executa("delete from FAT_MOVIMENTO_ITEM");
        nota.Produtos[0]->xPed = QString::fromLatin1(caso.xPed);
        ASSERT_TRUE(Importa(0)) << caso.xPed << ": " << opcoes.sPbMsgErroTrasquel.toStdString();
        EXPECT_EQ(Coluna(1, QStringLiteral("PEDIDO")), QString::fromLatin1(caso.pedido)) << caso.xPed;
    }
}

// Items naming one order read its lines once per invoice; each takes the earliest open line of its
// own stock item, and the next invoice reads the order again.
TEST_F(ItemEngine, TheOrderAnInvoiceNamesIsReadOnceAndEachItemTakesItsOwnLine) {
    Carrega("nfe400-meridiano-regime-normal-10-itens.xml");
    // Under M-1 the first item, stock item 13, has two open lines and takes 7002, dated a month
    // before 7001. The second, stock item 14, has one line with status 9, which is reported as
    // cancelled. The third has none, so two notes are left, in item order.
    for (const char* sql :
         {"insert into PEC_PEDIDO (EMPRESA, REVENDA, PEDIDO, CLIENTE) values (1, 1, 7001, 505)",
          "insert into PEC_PEDIDO (EMPRESA, REVENDA, PEDIDO, CLIENTE) values (1, 1, 7002, 505)",
          "insert into PEC_ITEM_PEDIDO (EMPRESA, REVENDA, PEDIDO, ITEM_ESTOQUE, SITUACAO, DTA_EMISSAO, "
          "PEDIDO_MONTADORA) values (1, 1, 7001, 13, '1', TO_DATE('01/02/2026', 'DD/MM/YYYY'), 'M-1')",
          "insert into PEC_ITEM_PEDIDO (EMPRESA, REVENDA, PEDIDO, ITEM_ESTOQUE, SITUACAO, DTA_EMISSAO, "
          "PEDIDO_MONTADORA) values (1, 1, 7002, 13, '1', TO_DATE('01/01/2026', 'DD/MM/YYYY'), 'M-1')",
          "insert into PEC_ITEM_PEDIDO (EMPRESA, REVENDA, PEDIDO, ITEM_ESTOQUE, SITUACAO, DTA_EMISSAO, "
          "PEDIDO_MONTADORA) values (1, 1, 7001, 14, '9', TO_DATE('01/01/2026', 'DD/MM/YYYY'), 'M-1')"}) {
        Executa(QString::fromLatin1(sql));
    }
    nota.Produtos.resize(3);
    for (const auto& produto : nota.Produtos) {
        produto->xPed = QStringLiteral("M-1");
    }
    opcoes.chkAPedidos = true;
    // With this choice at 1 the order text of the XML is looked up in PEDIDO_MONTADORA, the column
    // that holds M-1, and not as an order number.
    opcoes.rgBaixaPedido = 1;
    ImportaTodasContandoTextos();
    EXPECT_EQ(Vezes("PEDIDO_MONTADORA = :P"), 1);
    EXPECT_EQ(Coluna(1, QStringLiteral("PEDIDO")), QStringLiteral("7002"));
    EXPECT_EQ(Coluna(2, QStringLiteral("PEDIDO")), QStringLiteral("<null>"));
    EXPECT_EQ(Coluna(3, QStringLiteral("PEDIDO")), QStringLiteral("<null>"));
    ASSERT_EQ(opcoes.strPvArquivoPedidosNaoEncontrado.size(), 2);
    EXPECT_TRUE(opcoes.strPvArquivoPedidosNaoEncontrado[0].contains(QStringLiteral("M-1 - Cancelado.")))
        << opcoes.strPvArquivoPedidosNaoEncontrado[0].toStdString();

    Executa("delete from FAT_MOVIMENTO_ITEM");
    // The line of stock item 14 is reopened between two invoices. Had the lines read for the first
    // invoice been kept, the second item would again end up without an order instead of taking
    // 7001.
    Executa("update PEC_ITEM_PEDIDO set SITUACAO = '1' where ITEM_ESTOQUE = 14");
    ImportaTodasContandoTextos();
    EXPECT_EQ(Coluna(2, QStringLiteral("PEDIDO")), QStringLiteral("7001"));
}

// The status of an order not found is one of the run's answers: the next invoice of the run reads it
// no more, and reads it again once the run itself changes an order line (a server reads it always).
TEST_F(ItemEngine, AMissingOrdersStatusFollowsWhatTheRunWrites) {
    Carrega("nfe400-meridiano-regime-normal-10-itens.xml");
    Executa(
        "insert into PEC_ITEM_PEDIDO (EMPRESA, REVENDA, PEDIDO, ITEM_ESTOQUE, SITUACAO, DTA_EMISSAO) values "
        "(1, 1, 7001, 13, '9', TO_DATE('01/02/2026', 'DD/MM/YYYY'))");
    nota.Produtos.resize(2);
    for (const auto& produto : nota.Produtos) {
        produto->xPed = QStringLiteral("PC-2025-0318");
    }
    opcoes.chkAPedidos = true;
    // The run lasts as long as this object, so it is declared before the loop and covers its four
    // invoices. Without it no answer would pass from one invoice to the next, and the second one
    // would read the status again.
    const TRespostasDoLote lote;
    // Two items make two reads of the status. On a server each invoice repeats them; elsewhere the
    // unchanged second invoice makes none.
    const int porNota = TTestDatabase::OnFirebird() ? 2 : 0;
    const struct {
        const char* situacao;  // the order line's status written by the run before the invoice, if any
        const char* primeiro;
        int leituras;
    } notas[] = {
        {nullptr, "Cancelado.", 2},
        {nullptr, "Cancelado.", porNota},
        {"3", "T.Atendido.", 2},
        {"1", "Inexistente.", 2},
    };
    for (const auto& caso : notas) {
        if (caso.situacao) {
            // Written on the run's own connection, because it is the run's own writes that cause a
            // kept answer to be read again. The statuses map to the notes as 9 Cancelado, 3
            // T.Atendido and 1 Inexistente; the second item has no order line at all and stays
            // Inexistente throughout.
            dmConexao->SQLConnection->Execute(QStringLiteral("update PEC_ITEM_PEDIDO set SITUACAO = '") +
                                              QString::fromLatin1(caso.situacao) +
                                              QStringLiteral("' where ITEM_ESTOQUE = 13"));
        }
        Executa("delete from FAT_MOVIMENTO_ITEM");
        opcoes.strPvArquivoPedidosNaoEncontrado.clear();
        ImportaTodasContandoTextos();
        EXPECT_EQ(Vezes("select PIP.SITUACAO"), caso.leituras) << caso.primeiro;
        ASSERT_EQ(opcoes.strPvArquivoPedidosNaoEncontrado.size(), 2);
        EXPECT_TRUE(opcoes.strPvArquivoPedidosNaoEncontrado[0].contains(QStringLiteral("PC-2025-0318 - ") +
                                                                        QString::fromLatin1(caso.primeiro)))
            << opcoes.strPvArquivoPedidosNaoEncontrado[0].toStdString();
        EXPECT_TRUE(opcoes.strPvArquivoPedidosNaoEncontrado[1].contains(QStringLiteral("- Inexistente.")))
            << opcoes.strPvArquivoPedidosNaoEncontrado[1].toStdString();
    }
}

// Each missing order's line starts with the time of the note, written with the settings' separators.
TEST_F(ItemEngine, MissingOrderLinesCarryTheTimeOfTheNote) {
    Carrega("nfe400-meridiano-regime-normal-10-itens.xml");
    opcoes.chkAPedidos = true;
    const QString padrao = QStringLiteral("dd/mm/yyyy hh:nn");
    auto confere = [&](int indice) {
        // The minute may turn while the item is being imported, so the line may start with the
        // time taken before or the time taken after. Comparing with just one of them would fail
        // now and then.
        const QString antes = FormatDateTime(padrao, Now());
        ASSERT_TRUE(Importa(indice)) << opcoes.sPbMsgErroTrasquel.toStdString();
        const QString depois = FormatDateTime(padrao, Now());
        ASSERT_FALSE(opcoes.strPvArquivoPedidosNaoEncontrado.isEmpty());
        const QString linha = opcoes.strPvArquivoPedidosNaoEncontrado.last();
        EXPECT_TRUE(linha.startsWith(antes + QStringLiteral(" - ")) ||
                    linha.startsWith(depois + QStringLiteral(" - ")))
            << linha.toStdString();
    };
    confere(0);
    // The settings are shared by the whole program, so they are copied and put back. A failed
    // assertion inside confere leaves just that function, which means the restoring line below
    // still runs. The third call checks that notes return to the usual separators.
    const TFormatSettings guardadas = FormatSettings();
    FormatSettings().DateSeparator = QLatin1Char('-');
    FormatSettings().TimeSeparator = QLatin1Char('.');
    confere(1);
    FormatSettings() = guardadas;
    confere(2);
    EXPECT_EQ(opcoes.strPvArquivoPedidosNaoEncontrado.size(), 3);
}

TEST_F(ItemEngine, ReturnedItemIsLinkedToItsOriginAndTheLinksAreWrittenInTheInvoicesTransaction) {
    Carrega("nfe400-meridiano-regime-normal-10-itens.xml");
    // The 44-digit access key ties the two sides together: it is stored on the outgoing invoice
    // 1234 and named as a reference by the incoming one. Through it the returned item finds the
    // line it came from.
    const QString chave = QStringLiteral("35250107318446000108550010000012341000000017");
    Executa(
        "insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
        "TIPO_TRANSACAO, "
        "CONTADOR, NFE_CHAVE_ACESSO) values (1, 1, 1234, '1', 'S01', 1, "
        "'35250107318446000108550010000012341000000017')");
    Executa(
        "insert into FAT_MOVIMENTO_ITEM (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
        "TIPO_TRANSACAO, "
        "CONTADOR, ORDEM, ITEM_ESTOQUE, QUANTIDADE) values (1, 1, 1234, '1', 'S01', 1, 1, 13, 30.5)");
    auto referencia = std::make_unique<TNFref>();
    referencia->refNFe = chave;
    nota.Identificacao->NFref.push_back(std::move(referencia));
    dmConexao->IniciaTransacao();
    ASSERT_TRUE(Importa(0)) << opcoes.sPbMsgErroTrasquel.toStdString();
    ASSERT_TRUE(GravaItemDevolucao(opcoes, QStringLiteral("TfrmImportaNFe")));
    // Writing the links also empties the list in memory, and the rollback does not bring them
    // back. That is why the item is imported again below before the links are written a second
    // time.
    EXPECT_EQ(devolucoes->RecordCount(), 0);
    dmConexao->RollbackTransacao();
    EXPECT_EQ(Conta(QStringLiteral("FAT_MOVIMENTO_ITEM_DEVOLUCAO")), 0);

    dmConexao->IniciaTransacao();
    ASSERT_TRUE(Importa(0));
    ASSERT_TRUE(GravaItemDevolucao(opcoes, QStringLiteral("TfrmImportaNFe")));
    dmConexao->ComitaTransacao();
    EXPECT_EQ(Linhas(QStringLiteral(
                  "select CONTA_NOTA_DEVOL, ORDEM, ITEM_ESTOQUE, NF_REFERENCIAL_NOTA, "
                  "NF_REFERENCIAL_SERIE, NF_REFERENCIAL_TRANSACAO from FAT_MOVIMENTO_ITEM_DEVOLUCAO")),
              QStringList{QStringLiteral("1|1|13|1234|1|S01")});
}

TEST_F(ItemEngine, ShortReferencedKeyIsRefusedBeforeAnyLinkIsKept) {
    Carrega("nfe400-meridiano-regime-normal-10-itens.xml");
    auto referencia = std::make_unique<TNFref>();
    // This key has 25 digits where an access key has 44. The import throws instead of returning
    // false, and the list must still be empty, so no half-built link can reach the next invoice.
    referencia->refNFe = QStringLiteral("3525010731844600010855001");
    nota.Identificacao->NFref.push_back(std::move(referencia));
    EXPECT_THROW(Importa(0), Exception);
    EXPECT_EQ(devolucoes->RecordCount(), 0);
}

TEST_F(ItemEngine, FailedLinkLeavesNoLinkBehind) {
    IncluiItemDevolucao(opcoes, 1, 1, 10, QStringLiteral("1"), QStringLiteral("E01"), 1, 1, 13,
                        QStringLiteral("5"), QStringLiteral("1"), QStringLiteral("S01"), 1,
                        QStringLiteral("K"));
    IncluiItemDevolucao(opcoes, 1, 1, 10, QStringLiteral("1"), QStringLiteral("E01"), 1, 2, 14,
                        QStringLiteral("5"), QStringLiteral("1"), QStringLiteral("S01"), 1,
                        QStringLiteral("K"));
    // Setting the counter back to zero makes the third link repeat the number of the first, for
    // the same ORDEM 1, so the database refuses it. The test opens no transaction, so seeing to it
    // that the two good links do not stay behind is up to GravaItemDevolucao itself.
    opcoes.iPvContaNotaDevol = 0;
    IncluiItemDevolucao(opcoes, 1, 1, 10, QStringLiteral("1"), QStringLiteral("E01"), 1, 1, 15,
                        QStringLiteral("5"), QStringLiteral("1"), QStringLiteral("S01"), 1,
                        QStringLiteral("K"));
    EXPECT_FALSE(GravaItemDevolucao(opcoes, QStringLiteral("TfrmImportaNFe")));
    EXPECT_EQ(Conta(QStringLiteral("FAT_MOVIMENTO_ITEM_DEVOLUCAO")), 0);
}

TEST_F(ItemEngine, RegisterAnswersAreAskedOncePerInvoiceAndAfreshForTheNext) {
    Carrega("nfe400-meridiano-regime-normal-10-itens.xml");
    ImportaTodasContandoTextos();
    ASSERT_FALSE(HasFatalFailure());
    // Ten items, one source, the three CFOPs their candidate tax codes give and the two tax codes
    // they take: one row of each serves every stage that reads it.
    EXPECT_EQ(Vezes("from FAT_FONTE"), 1);
    // Filtered without regard to case, unlike Vezes, so that a query counts however it spells the
    // table's name.
    EXPECT_EQ(textos.filter(QStringLiteral("from FAT_CODFISCAL_OPERACAO"), Qt::CaseInsensitive).size(), 3);
    EXPECT_EQ(Vezes("from GER_CODIGO_TRIBUTACAO where EMPRESA = :E and CODIGO_TRIBUTACAO = :C"), 2);
    EXPECT_EQ(Vezes("PEC.ITEM_ESTOQUE_PUB = :C"), 10);

    // Between two invoices the registers may change: the next one reads them again.
    Executa("update FAT_CODFISCAL_OPERACAO set SOMA_ICMS_RETIDO_NOTA = 'S' where CODFISCAL_OPERACAO = 1102");
    Executa("update FAT_CODFISCAL_OPERACAO set CALCULAR_ICMS_ST_BRUTO = 'S' where CODFISCAL_OPERACAO = 1102");
    Executa("delete from FAT_MOVIMENTO_ITEM");
    // The same invoice object taken again from index 0 counts as a new invoice, so both changed
    // settings of CFOP 1102 must show.
    ASSERT_TRUE(Importa(0)) << opcoes.sPbMsgErroTrasquel.toStdString();
    EXPECT_EQ(Coluna(1, QStringLiteral("SOMA_ICMSRET_TOTALNOTA")), QStringLiteral("S"));
    EXPECT_EQ(opcoes.sPvCalcularICMSSTBruto, QStringLiteral("S"));
    // Another invoice object met mid-way is another invoice too.
    TNotaFiscalEletronica outra;
    QFile arquivo(QStringLiteral(QUELTA_SOURCE_DIR "/samples/nfe400-meridiano-regime-normal-10-itens.xml"));
    ASSERT_TRUE(arquivo.open(QIODevice::ReadOnly));
    QString erro;
    ASSERT_FALSE(XMLToNotaFiscal(arquivo.readAll(), outra, erro)) << erro.toStdString();
    Executa("update FAT_CODFISCAL_OPERACAO set CALCULAR_ICMS_ST_BRUTO = 'N' where CODFISCAL_OPERACAO = 1102");
    TImportaItemXML motor(opcoes, *itens);
    // Index 4 is used so that the start at 0 cannot be what marks the new invoice. The different
    // object alone must drop the kept rows, and the N written just before has to replace the S
    // remembered from the other one.
    ASSERT_TRUE(motor.ImportaItemXML(outra, 4)) << opcoes.sPbMsgErroTrasquel.toStdString();
    EXPECT_EQ(opcoes.sPvCalcularICMSSTBruto, QStringLiteral("N"));
}

// The margin and PIS/COFINS references share the rows they read within one invoice; the next
// invoice sees what changed in between.
TEST_F(ItemEngine, FiscalReferencesShareTheirRowsWithinAnInvoiceAndReadThemAfreshForTheNext) {
    Carrega("nfe400-meridiano-regime-normal-10-itens.xml");
    opcoes.rdgImportaMVA = 1;
    Executa(
        "update FAT_REF_NCM_COD_TRIB set PCT_PIS = 2.1, PCT_BASE_PIS = 50, PCT_COFINS = 7.6, PCT_BASE_COFINS "
        "= "
        "100");
    Executa(
        "insert into FAT_REF_CODIGO_FISCAL (EMPRESA, REVENDA, CATEGORIA, CODIGO_TRIBUTACAO_ORI, "
        "TIPO_TRANSACAO, "
        "UF, PCT_MARGEM_LUCRO_CFOP, CODFISCAL_OPERACAO, CODIGO_TRIBUTACAO) values (1, 1, 1, 110, 'E01', "
        "'SP', "
        "40, 1403, 110)");
    Executa(
        "insert into FAT_REF_CODIGO_FISCAL (EMPRESA, REVENDA, CATEGORIA, CODIGO_TRIBUTACAO_ORI, "
        "TIPO_TRANSACAO, "
        "UF, PCT_MARGEM_LUCRO_CFOP, CODFISCAL_OPERACAO, CODIGO_TRIBUTACAO) values (1, 1, 2, 110, 'E01', "
        "'SP', "
        "55, 1403, 110)");
    ImportaTodasContandoTextos();
    ASSERT_FALSE(HasFatalFailure());
    // Ten items with ten NCMs: the NCM reference's row once per item for both its margin and its
    // PIS/COFINS, the CFOP reference of the one tax code that carries a margin once.
    EXPECT_EQ(Vezes("PCT_MARGEM_LUCRO_NCM_PARALELO from FAT_REF_NCM_COD_TRIB"), 10);
    EXPECT_EQ(Vezes("PCT_MARGEM_LUCRO_CFOP  from FAT_REF_CODIGO_FISCAL"), 1);
    // Half of 449.76 is 224.88, and 2.1 % of that is 4.72248, stored as 4.72. Item 2 is the one to
    // look at for the margin, because it falls under tax code 110, the code the CFOP reference has
    // margins for.
    EXPECT_EQ(Coluna(1, QStringLiteral("BASE_PIS, PCT_PIS, VAL_PIS")), QStringLiteral("224.88|2.1|4.72"));
    EXPECT_EQ(Coluna(2, QStringLiteral("PCT_MARGEM_LUCRO_ITEM")), QStringLiteral("40"));

    // The supplier moves to another category: neither its NCM reference nor its margin stays.
    Executa("update FAT_CLIENTE set CATEGORIA = 2 where CLIENTE = 505");
    Executa("delete from FAT_MOVIMENTO_ITEM");
    ASSERT_TRUE(Importa(0)) << opcoes.sPbMsgErroTrasquel.toStdString();
    ASSERT_TRUE(Importa(1)) << opcoes.sPbMsgErroTrasquel.toStdString();
    // Category 2 has no NCM reference row, so the 2.1 of the reference no longer applies and the
    // rate is 1.65 again. Multiplied by 100 and cast, it is compared as the whole number 165,
    // whatever decimals the column shows. The margin comes from the second CFOP row, 55.
    EXPECT_EQ(Coluna(1, QStringLiteral("cast(PCT_PIS * 100 as integer)")), QStringLiteral("165"));
    EXPECT_EQ(Coluna(2, QStringLiteral("PCT_MARGEM_LUCRO_ITEM")), QStringLiteral("55"));
}

// In a batch run the tax answers of one invoice serve the next, and each follows what the run writes
// to a register it reads: the CFOP and the PIS/COFINS of the NCM reference, the CFOP reference's
// margin and the partner's category.
TEST_F(ItemEngine, TheRunsTaxAnswersFollowWhatTheRunWrites) {
    Carrega("nfe400-meridiano-regime-normal-10-itens.xml");
    nota.Produtos.resize(2);
    opcoes.rdgImportaMVA = 1;
    for (const char* sql :
         {"insert into FAT_REF_CODIGO_FISCAL (EMPRESA, REVENDA, CATEGORIA, CODIGO_TRIBUTACAO_ORI, TIPO_TRANSACAO, "
          "UF, PCT_MARGEM_LUCRO_CFOP, CODFISCAL_OPERACAO, CODIGO_TRIBUTACAO) values (1, 1, 1, 110, 'E01', 'SP', "
          "40, 1403, 110)",
          "insert into FAT_REF_CODIGO_FISCAL (EMPRESA, REVENDA, CATEGORIA, CODIGO_TRIBUTACAO_ORI, TIPO_TRANSACAO, "
          "UF, PCT_MARGEM_LUCRO_CFOP, CODFISCAL_OPERACAO, CODIGO_TRIBUTACAO) values (1, 1, 2, 110, 'E01', 'SP', "
          "55, 1403, 110)"}) {
        Executa(QString::fromLatin1(sql));
    }
    const TRespostasDoLote lote;
    const struct {
        const char* escrita;  // written by the run before the invoice, if anything
        const char* coluna;   // of the item ORDEM
        int ordem;
        const char* valor;
    } notas[] = {
        {nullptr, "CODFISCAL_OPERACAO", 1, "1102"},
        {nullptr, "PCT_MARGEM_LUCRO_ITEM", 2, "40"},
        {"update FAT_REF_NCM_COD_TRIB set CODFISCAL_OPERACAO = 1403 where COD_TRIBUTACAO_ORI = 100",
         "CODFISCAL_OPERACAO", 1, "1403"},
        {"update FAT_REF_NCM_COD_TRIB set PCT_PIS = 2.1, PCT_BASE_PIS = 50, PCT_COFINS = 7.6, PCT_BASE_COFINS = 100",
         "BASE_PIS, PCT_PIS, VAL_PIS", 1, "224.88|2.1|4.72"},
        {"update FAT_REF_CODIGO_FISCAL set PCT_MARGEM_LUCRO_CFOP = 45 where CATEGORIA = 1",
         "PCT_MARGEM_LUCRO_ITEM", 2, "45"},
        {"update FAT_CLIENTE set CATEGORIA = 2 where CLIENTE = 505", "PCT_MARGEM_LUCRO_ITEM", 2, "55"},
    };
    // The writes add up from step to step: after the third step CFOP 1403 stays for the rest. The
    // change of category comes last because it takes the supplier away from the NCM reference rows
    // the earlier steps rely on. Each step imports both items but looks at the one column its
    // write should move.
    for (const auto& caso : notas) {
        if (caso.escrita) {
            dmConexao->SQLConnection->Execute(QString::fromLatin1(caso.escrita));
        }
        Executa("delete from FAT_MOVIMENTO_ITEM");
        ImportaTodasContandoTextos();
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_EQ(Coluna(caso.ordem, QString::fromLatin1(caso.coluna)), QString::fromLatin1(caso.valor))
            << (caso.escrita ? caso.escrita : caso.coluna);
    }
}

// During a batch run an item's register row serves the run's next invoices, and is read again once
// the run writes a table its query reads, within an invoice too: a second line of the same item sees
// the GTIN the first line wrote (a server reads it always).
TEST_F(ItemEngine, TheRunsStockItemRowsFollowWhatTheRunWrites) {
    Carrega("nfe400-meridiano-regime-normal-10-itens.xml");
    nota.Produtos.resize(2);
    // With this choice the stored NCM comes from POSICAO_FISCAL of the register and not from the
    // XML, so a register row that is out of date shows up in the item.
    opcoes.rdgBuscaNCM = 1;
    // The import must not write GTINs here: its own update of PEC_ITEM_ESTOQUE would make the kept
    // rows be read again and spoil the counts.
    opcoes.bPvOpcaoNaoAtualizarGTINviaXML = true;
    const TRespostasDoLote lote;
    const auto importa = [this] {
        Executa("delete from FAT_MOVIMENTO_ITEM");
        ImportaTodasContandoTextos();
    };
    // This first import fills the run's answers and is left out of the counts. After the update of
    // item 13 both items are read again, since a write is noted by table and not by row.
    importa();
    ASSERT_FALSE(HasFatalFailure());
    const int sempre = TTestDatabase::OnFirebird() ? 2 : 0;
    const struct {
        const char* escrita;  // written by the run before the invoice, if anything
        int leituras;
        const char* ncm;  // of the first item
    } notas[] = {
        {nullptr, sempre, "84212300"},
        {"update PEC_ITEM_ESTOQUE set POSICAO_FISCAL = '40169300' where ITEM_ESTOQUE = 13", 2, "40169300"},
        {nullptr, sempre, "40169300"},
    };
    for (const auto& caso : notas) {
        if (caso.escrita) {
            dmConexao->SQLConnection->Execute(QString::fromLatin1(caso.escrita));
        }
        importa();
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_EQ(Vezes("PEC.ITEM_ESTOQUE_PUB = :C"), caso.leituras) << (caso.escrita ? caso.escrita : "");
        EXPECT_EQ(Coluna(1, QStringLiteral("NCM")), QString::fromLatin1(caso.ncm));
    }

    dmConexao->SQLConnection->Execute(
        QStringLiteral("update PEC_ITEM_ESTOQUE set COD_EAN_GTIN = '111', COD_EAN_TRIB_GTIN = '222' where "
                       "ITEM_ESTOQUE = 13"));
    opcoes.bPvOpcaoNaoAtualizarGTINviaXML = false;
    // Both lines now mean stock item 13. The first changes the GTIN from 111 to 333, and the
    // second brings 111. Working from the row kept before that write, the second line would see no
    // difference and leave 333; reading afresh it writes 111 back.
    nota.Produtos[1]->cProd = nota.Produtos[0]->cProd;
    nota.Produtos[0]->cEAN = QStringLiteral("333");
    nota.Produtos[1]->cEAN = QStringLiteral("111");
    nota.Produtos[0]->cEANTrib = nota.Produtos[1]->cEANTrib = QStringLiteral("222");
    importa();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(Linhas(QStringLiteral(
                  "select COD_EAN_GTIN, COD_EAN_TRIB_GTIN from PEC_ITEM_ESTOQUE where ITEM_ESTOQUE = 13")),
              QStringList{QStringLiteral("111|222")});
}

// The item set's fields found for one invoice's engine serve the next invoice's, and a set built anew
// in between is written as the first was.
TEST_F(ItemEngine, ASetBuiltAnewBetweenInvoicesIsWrittenAsTheFirst) {
    Carrega("nfe400-meridiano-regime-normal-10-itens.xml");
    nota.Produtos.resize(3);
    const QString colunas = QStringLiteral(
        "select ORDEM, ITEM_ESTOQUE, CODFISCAL_OPERACAO, CODTRIBUTACAO_ITEM, QUANTIDADE, BASE_ICMS, VAL_ICMS, "
        "NCM, XPROD_XML, CALCULADO from FAT_MOVIMENTO_ITEM order by ORDEM");
    ImportaTodasContandoTextos();
    ASSERT_FALSE(HasFatalFailure());
    const QStringList primeira = Linhas(colunas);
    ASSERT_EQ(primeira.size(), 3);
    Executa("delete from FAT_MOVIMENTO_ITEM");

    // The provider stays and the dataset is replaced, so fields looked up in the first set belong
    // to an object that is gone. The options are renewed too, and the ten columns must still come
    // out the same.
    itens = std::make_unique<TClientDataSet>();
    itens->SetProvider(dsp.get());
    itens->FetchParams();
    itens->AfterPost = [](TDataSet& d) { static_cast<TClientDataSet&>(d).ApplyUpdates(0); };
    opcoes = TOpcoesItemXML{};
    Opcoes();
    ImportaTodasContandoTextos();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(Linhas(colunas), primeira);
}

// The supplier's own conversion unit of the stock item stands over the register's; without it a
// unit that matches neither is refused.
TEST_F(ItemEngine, TheSuppliersConversionUnitStandsOverTheRegisters) {
    Carrega("nfe400-meridiano-regime-normal-10-itens.xml");
    // The sample sells in PC, which matches neither UN nor JG, so the register alone would refuse
    // the item. The row added for supplier 505 names PC as the conversion unit; with factor 2 the
    // 24 pieces become 48, and 24 is kept in QUAT_SEM_FATOR_CONV.
    Executa(
        "update PEC_ITEM_ESTOQUE set UNIDADE_MEDIDA = 'UN', UNIDADE_MEDIDA_CONVERSAO = 'JG' where "
        "ITEM_ESTOQUE_PUB = 'MER-10452'");
    Executa("update PEC_UNIDADE_MEDIDA set FATOR_CONVERSAO_MEDIDA = 2 where UNIDADE_MEDIDA = 'PC'");
    Executa(
        "insert into PEC_UNIDADE_CONV_FORNITEM (EMPRESA, CLIENTE, ITEM_ESTOQUE, UNIDADE_MEDIDA_CONVERSAO) "
        "select EMPRESA, 505, ITEM_ESTOQUE, 'PC' from PEC_ITEM_ESTOQUE where ITEM_ESTOQUE_PUB = 'MER-10452'");
    ASSERT_TRUE(Importa(0)) << opcoes.sPbMsgErroTrasquel.toStdString();
    EXPECT_EQ(Coluna(1, QStringLiteral("UNIDADE_MEDIDA_ENTRADA, QUAT_SEM_FATOR_CONV, QUANTIDADE")),
              QStringLiteral("PC|24|48"));

    Executa("delete from FAT_MOVIMENTO_ITEM");
    // Supplier 504 has no conversion unit of its own for the item, so the register's units decide
    // and PC is refused.
    opcoes.CodFornecedor = QStringLiteral("504");
    EXPECT_FALSE(Importa(0));
    EXPECT_TRUE(opcoes.sPbMsgErroTrasquel.contains(QStringLiteral("[Erro 2627]")))
        << opcoes.sPbMsgErroTrasquel.toStdString();
    EXPECT_EQ(Conta(QStringLiteral("FAT_MOVIMENTO_ITEM")), 0);
}

// The XML's unit meets the register's units in capitals, its ASCII letters raised: the item's own
// unit takes it as it is, the conversion unit or its SEFAZ unit converts the quantity.
TEST_F(ItemEngine, TheXmlsUnitMeetsTheRegistersUnitsInCapitals) {
    Carrega("nfe400-meridiano-regime-normal-10-itens.xml");
    Executa("update PEC_UNIDADE_MEDIDA set FATOR_CONVERSAO_MEDIDA = 2 where UNIDADE_MEDIDA = 'PC'");
    Executa(
        "insert into PEC_UNIDADE_MEDIDA (UNIDADE_MEDIDA, DES_UNIDADE_MEDIDA, FATOR_CONVERSAO_MEDIDA, "
        "UNIDADE_MEDIDA_SEFAZ) values ('CX', 'Caixa', 3, 'PCT')");
    // pc equals the item's own unit, so 24 stays and the two conversion columns are null. Pc meets
    // the conversion unit PC with factor 2 and gives 48; pCt meets CX through its SEFAZ unit PCT
    // with factor 3 and gives 72. In the last case the small ç is not an ASCII letter, is not
    // raised, and so differs from the capital one.
    const struct {
        const char* uCom;
        const char* unidade;
        const char* conversao;
        const char* colunas;  // null: refused with error 2627
    } casos[] = {
        {"pc", "PC", "JG", "<null>|<null>|24"}, {"Pc", "UN", "PC", "PC|24|48"},
        {"pCt", "UN", "CX", "CX|24|72"},        {"jg", "UN", "PC", nullptr},
        {"p\u00e7", "UN", "P\u00c7", nullptr},
    };
    for (const auto& caso : casos) {
        Executa("delete from FAT_MOVIMENTO_ITEM");
        Executa(
            QStringLiteral("update PEC_ITEM_ESTOQUE set UNIDADE_MEDIDA = '%1', UNIDADE_MEDIDA_CONVERSAO = "
                           "'%2' where ITEM_ESTOQUE_PUB = 'MER-10452'")
                .arg(QString::fromUtf8(caso.unidade), QString::fromUtf8(caso.conversao)));
        nota.Produtos[0]->uCom = QString::fromUtf8(caso.uCom);
        // The refused cases look for [Erro 2627] in this text, and one left over from an earlier
        // case would satisfy them.
        opcoes.sPbMsgErroTrasquel.clear();
        EXPECT_EQ(Importa(0), caso.colunas != nullptr) << caso.uCom;
        if (caso.colunas) {
            EXPECT_EQ(Coluna(1, QStringLiteral("UNIDADE_MEDIDA_ENTRADA, QUAT_SEM_FATOR_CONV, QUANTIDADE")),
                      QString::fromLatin1(caso.colunas))
                << caso.uCom;
        } else {
            EXPECT_TRUE(opcoes.sPbMsgErroTrasquel.contains(QStringLiteral("[Erro 2627]"))) << caso.uCom;
        }
    }
}

TEST_F(ItemEngine, SubstituteTakesThePlaceOfTheItemOnlyWhenItExists) {
    Carrega("nfe400-meridiano-regime-normal-10-itens.xml");
    const struct {
        const char* caso;
        const char* substituto;
        const char* item;
    } casos[] = {
        {"no substitute named", "NULL", "13"},
        {"a registered substitute", "14", "14"},
        {"a substitute missing from the register", "999", "13"},
    };
    for (const auto& caso : casos) {
        // The value is placed in the statement without quotes, so NULL becomes a real null. Number
        // 999 is no registered item: the import must then go on with 13 and not fail.
        Executa(
            QStringLiteral("update PEC_ITEM_ESTOQUE set ITEM_ESTOQUE_SUBSTITUTO = %1 where ITEM_ESTOQUE = 13")
                .arg(QString::fromLatin1(caso.substituto)));
        Executa("delete from FAT_MOVIMENTO_ITEM");
        ASSERT_TRUE(Importa(0)) << caso.caso << ": " << opcoes.sPbMsgErroTrasquel.toStdString();
        EXPECT_EQ(Coluna(1, QStringLiteral("ITEM_ESTOQUE")), QString::fromLatin1(caso.item)) << caso.caso;
    }
}

TEST_F(ItemEngine, BothGtinsAreWrittenAndARefusedOneIsNamed) {
    Carrega("nfe400-meridiano-regime-normal-10-itens.xml");
    Executa(
        "update PEC_ITEM_ESTOQUE set COD_EAN_GTIN = NULL, COD_EAN_TRIB_GTIN = NULL where ITEM_ESTOQUE = 13");
    nota.Produtos[0]->cEANTrib = QStringLiteral("7890000000017");
    ASSERT_TRUE(Importa(0)) << opcoes.sPbMsgErroTrasquel.toStdString();
    EXPECT_EQ(Linhas(QStringLiteral(
                  "select COD_EAN_GTIN, COD_EAN_TRIB_GTIN from PEC_ITEM_ESTOQUE where ITEM_ESTOQUE = 13")),
              QStringList{QStringLiteral("7897654310452|7890000000017")});

    // The refused codes have 15 digits, and the database turns them down by throwing, not through
    // a false return. The register already holds the good pair, so the first two cases each try to
    // change one column; with both wrong, COD_EAN_GTIN is the one named.
    const struct {
        const char* gtin;
        const char* trib;
        const char* coluna;
    } recusas[] = {
        {"789765431045299", "7890000000017", "COD_EAN_GTIN"},
        {"7897654310452", "789000000001799", "COD_EAN_TRIB_GTIN"},
        {"789765431045299", "789000000001799", "COD_EAN_GTIN"},
    };
    for (const auto& recusa : recusas) {
        nota.Produtos[0]->cEAN = QString::fromLatin1(recusa.gtin);
        nota.Produtos[0]->cEANTrib = QString::fromLatin1(recusa.trib);
        Executa("delete from FAT_MOVIMENTO_ITEM");
        try {
            Importa(0);
            // Reached when no exception came. It marks the test as failed without leaving the
            // loop, so the remaining columns are still tried.
            ADD_FAILURE() << recusa.coluna << " was taken";
        } catch (const ESQLError& e) {
            EXPECT_TRUE(
                e.Message().contains(QStringLiteral("\"%1\"").arg(QString::fromLatin1(recusa.coluna))))
                << e.Message().toStdString();
        }
    }
}

// The register is written only where it differs from the XML, and each item reads it afresh.
TEST_F(ItemEngine, GtinsAreWrittenOnlyWhereTheRegisterDiffers) {
    Carrega("nfe400-meridiano-regime-normal-10-itens.xml");
    Executa("create table ESCRITAS (N integer)");
    // The trigger adds a row for each update of an item in the register, which makes visible even
    // a write that changes nothing. The values alone could not tell a needless update from none.
    CriaGatilhoQueExecuta(banco.Connection(), {"CONTA_ESCRITAS", "after update", "PEC_ITEM_ESTOQUE", {}},
                          QStringLiteral("insert into ESCRITAS values (1)"));
    // An empty GTIN in the XML never clears or replaces the stored one: 111 and 999 against 111
    // and nothing stay as they are, with no write. One differing code costs one write and leaves
    // the other column alone, as when 999 becomes 111 beside 222.
    const struct {
        const char* cadastro;  // COD_EAN_GTIN, COD_EAN_TRIB_GTIN as stored
        const char* gtin;
        const char* trib;
        const char* depois;
        int escritas;
    } casos[] = {
        {"NULL, NULL", "", "", "<null>|<null>", 0},   {"'111', '222'", "111", "222", "111|222", 0},
        {"'111', NULL", "111", "222", "111|222", 1},  {"'111', '999'", "111", "", "111|999", 0},
        {"'999', '222'", "111", "", "111|222", 1},    {"'111', '999'", "", "222", "111|222", 1},
        {"'111', '222'", "333", "222", "333|222", 1},
    };
    for (const auto& caso : casos) {
        Executa("delete from FAT_MOVIMENTO_ITEM");
        const QStringList cadastro = QString::fromLatin1(caso.cadastro).split(QStringLiteral(", "));
        Executa(QStringLiteral("update PEC_ITEM_ESTOQUE set COD_EAN_GTIN = %1, COD_EAN_TRIB_GTIN = %2 where "
                               "ITEM_ESTOQUE = 13")
                    .arg(cadastro[0], cadastro[1]));
        // The order matters: the update that prepares the case fires the trigger as well, so the
        // counter is emptied after it and before the import.
        Executa("delete from ESCRITAS");
        nota.Produtos[0]->cEAN = QString::fromLatin1(caso.gtin);
        nota.Produtos[0]->cEANTrib = QString::fromLatin1(caso.trib);
        ASSERT_TRUE(Importa(0)) << opcoes.sPbMsgErroTrasquel.toStdString();
        EXPECT_EQ(
            Linhas(QStringLiteral(
                "select COD_EAN_GTIN, COD_EAN_TRIB_GTIN from PEC_ITEM_ESTOQUE where ITEM_ESTOQUE = 13")),
            QStringList{QString::fromLatin1(caso.depois)})
            << caso.cadastro << " " << caso.gtin << " " << caso.trib;
        EXPECT_EQ(Conta(QStringLiteral("ESCRITAS")), caso.escritas)
            << caso.cadastro << " " << caso.gtin << " " << caso.trib;
    }
}

TEST(CodigoDoItem, CleaningAndPrefixSuffixRules) {
    // Choice 1 cuts the text from the end, 0 from the start, and 2 cuts none; X is not removed
    // from AX12 because it does not stand first. Leading zeros go before the dash does: 0-012
    // becomes -012 and then 012, while the other order would give 12. A code of zeros keeps its
    // last one, and an empty code stays empty.
    const struct {
        int retirar;
        const char* texto;
        bool zeros, traco;
        const char* codigo;
        const char* esperado;
    } casos[] = {
        {1, "-A", false, false, "123-A", "123"}, {1, "-B", false, false, "123-A", "123-A"},
        {1, "", false, false, "123-A", "123-A"}, {0, "X", false, false, "X12", "12"},
        {0, "X", false, false, "AX12", "AX12"},  {2, "", true, true, "0-012", "012"},
        {2, "", true, false, "0000", "0"},       {2, "", true, true, "", ""},
    };
    for (const auto& caso : casos) {
        TOpcoesItemXML opcoes;
        opcoes.rgpRetirar = caso.retirar;
        opcoes.EdtRetirar = QString::fromLatin1(caso.texto);
        opcoes.ckbRemoverZeros = caso.zeros;
        opcoes.ckbRemovertraco = caso.traco;
        EXPECT_EQ(LimpaCodigoItem(opcoes, QString::fromLatin1(caso.codigo), true),
                  QString::fromLatin1(caso.esperado))
            << caso.codigo;
    }
}

}  // namespace
