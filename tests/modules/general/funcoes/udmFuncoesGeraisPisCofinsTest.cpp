// The PIS/COFINS base recalculation without ICMS: invoices of the period read against their NF-e
// XML (stored or as a file), lines and header rewritten in one transaction, the run's logs.
#include <QDate>
#include <QDir>
#include <QFile>
#include <QProgressBar>
#include <QTemporaryDir>

#include "FuncoesGeraisNoBanco.h"
#include "modules/general/reports/uArquivoAnsi.h"
#include "platform/datetime/DateTime.h"

namespace {

// RecalculaBasePisCofins reports its outcome as a message, so these texts must match it to the
// letter, accents included.
const QString kConcluido = QStringLiteral("Concluído o recálculo dos valores das bases do PIS e COFINS.");
const QString kNada = QStringLiteral("Não há notas fiscais para recalcular a base do PIS e COFINS.");
const QString kFalhaItem = QStringLiteral("Problemas ao atualizar o item da nota fiscal. Verificar Log de Execução.");

// The values are given by position, and vICMS comes before pICMS. Both are doubles, so swapping
// them would still compile.
struct TProdutoXml {
    QString cProd;
    double qCom, vUnCom, vDesc, vICMS, pICMS, basePis;
};

// Fixed notation keeps even 1e14 as plain digits with two decimals, so no exponent reaches the
// XML.
QString Numero(double v) {
    return QString::number(v, 'f', 2);
}

// The product total is quantity times unit price and also serves as the ICMS base, while the PIS
// and COFINS base is set apart so that a test can make them differ. vPIS and vCOFINS stay at 0, so
// the amounts expected by the tests cannot have been copied from the document.
QString Det(int n, const TProdutoXml& p) {
    return QStringLiteral(
               "<det nItem=\"%1\"><prod><cProd>%2</cProd><xProd>Item</xProd><NCM>87089990</NCM><CFOP>5102</CFOP>"
               "<uCom>UN</uCom><qCom>%3</qCom><vUnCom>%4</vUnCom><vProd>%5</vProd><uTrib>UN</uTrib><qTrib>%3</qTrib>"
               "<vUnTrib>%4</vUnTrib><vDesc>%6</vDesc><indTot>1</indTot></prod><imposto><ICMS><ICMS00><orig>0</orig>"
               "<CST>00</CST><modBC>3</modBC><vBC>%5</vBC><pICMS>%7</pICMS><vICMS>%8</vICMS></ICMS00></ICMS><PIS>"
               "<PISAliq><CST>01</CST><vBC>%9</vBC><pPIS>1.65</pPIS><vPIS>0</vPIS></PISAliq></PIS><COFINS><COFINSAliq>"
               "<CST>01</CST><vBC>%9</vBC><pCOFINS>7.60</pCOFINS><vCOFINS>0</vCOFINS></COFINSAliq></COFINS></imposto>"
               "</det>")
        .arg(n)
        .arg(p.cProd, Numero(p.qCom), Numero(p.vUnCom), Numero(p.qCom * p.vUnCom), Numero(p.vDesc), Numero(p.pICMS),
             Numero(p.vICMS), Numero(p.basePis));
}

// Items are numbered from 1 in list order, which is what lines found by position depend on. The
// number and Id are the same in every document, even one stored with invoice 7, so the tests rely
// on the row or file name to tie a document to its invoice.
QString Xml(const QList<TProdutoXml>& produtos) {
    QString dets;
    for (int i = 0; i < produtos.size(); ++i) {
        dets += Det(i + 1, produtos.at(i));
    }
    return QStringLiteral("<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><NFe><infNFe "
                          "versao=\"4.00\" Id=\"NFe35260341552908000276550010000000011000000019\"><ide><cUF>35</cUF>"
                          "<mod>55</mod><serie>1</serie><nNF>1</nNF></ide>") +
           dets + QStringLiteral("</infNFe></NFe></nfeProc>");
}

// The usual line: 2 x 50 = 100, with 18 of ICMS still inside the PIS base of 100. Taking it out
// leaves 82.
const TProdutoXml kPeca{QStringLiteral("ABC"), 2, 50, 0, 18, 18, 100};

class PisCofinsTest : public FuncoesGeraisNoBanco {
protected:
    void SetUp() override {
        FuncoesGeraisNoBanco::SetUp();
        CriaGeral();
        CriaFuncoes();
        // The two transactions differ only in the flag for the poverty fund. P52 has it deducted
        // from the base along with the ICMS, P51 does not.
        Executa(QStringLiteral("insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO, EXCLUIR_FCP_BASE_PIS_COFINS) "
                               "values ('P51', 'S', 'N'), ('P52', 'S', 'S')"));
        // The public code is what the document's cProd is matched with, so ABC leads to item 500
        // and XYZ to item 501.
        Executa(QStringLiteral("insert into PEC_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE, ITEM_ESTOQUE_PUB) values (1, 500, "
                               "'ABC'), (1, 501, 'XYZ')"));
        Executa(QStringLiteral("insert into VEI_VEICULO (EMPRESA, VEICULO, NOVO_USADO) values (1, 'V1', 'N')"));
    }
    // An issued invoice of March with its stored XML (none when xml is empty).
    void Nota(int numero, const QString& serie, const QString& xml, const QString& transacao = QStringLiteral("P51"),
              const QString& cancelar = QStringLiteral("E"), const QString& chave = QString()) {
        // The fund amount of 2 is on every header but counts only for P52. A cancelled invoice
        // also gets NFE_SITUACAO 'A'; the others get a null, which is why the quotes are part of
        // the argument.
        Executa(QStringLiteral("insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, "
                               "SERIE_NOTA_FISCAL, TIPO_TRANSACAO, CONTADOR, STATUS, CANCELAR, NFE_SITUACAO, "
                               "DTA_ENTRADA_SAIDA, VAL_ICMS, VAL_ICMS_COMB_POBREZA, NFE_CHAVE_ACESSO) values (1, 1, %1, "
                               "'%2', '%3', 0, 'F', '%4', %5, to_date('2026-03-10', 'YYYY-MM-DD'), 18, 2, '%6')")
                    .arg(numero)
                    .arg(serie, transacao, cancelar,
                         cancelar == QLatin1String("C") ? QStringLiteral("'A'") : QStringLiteral("null"), chave));
        // Without XML no FAT_MOVIMENTO_NFE row exists, and the document has to come from the
        // folder, by the access key.
        if (!xml.isEmpty()) {
            // The document is bound as a parameter, so its text needs no quoting inside the
            // statement.
            const TValoresSQL valor = TValoresSQL().Texto(QStringLiteral("XML"), xml);
            banco.Connection().Execute(
                QStringLiteral("insert into FAT_MOVIMENTO_NFE (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, "
                               "SERIE_NOTA_FISCAL, TIPO_TRANSACAO, CONTADOR, XML_NFE) values (1, 1, %1, '%2', '%3', 0, "
                               ":XML)")
                    .arg(numero)
                    .arg(serie, transacao),
                &valor.Params);
        }
    }
    // The three line tables share this key but name their value columns differently, so the caller
    // passes the column list and the matching values in the same order.
    void Linha(const QString& tabela, int numero, const QString& serie, int ordem, const QString& extra,
               const QString& valores, const QString& transacao = QStringLiteral("P51")) {
        Executa(QStringLiteral("insert into %1 (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
                               "TIPO_TRANSACAO, CONTADOR, ORDEM, %2) values (1, 1, %3, '%4', '%5', 0, %6, %7)")
                    .arg(tabela, extra)
                    .arg(numero)
                    .arg(serie, transacao)
                    .arg(ordem)
                    .arg(valores));
    }
    void Peca(int numero, const QString& serie, int ordem, int item, double total,
              const QString& transacao = QStringLiteral("P51")) {
        // The total fills both bases and the line total. Quantity 2 and ICMS 18 agree with kPeca,
        // so a total of 100 describes the same sale as that document.
        Linha(QStringLiteral("FAT_MOVIMENTO_ITEM"), numero, serie, ordem,
              QStringLiteral("ITEM_ESTOQUE, BASE_PIS, BASE_COFINS, VAL_TOTAL_NOTA_ITEM, QUANTIDADE, VAL_ICMS"),
              QStringLiteral("%1, %2, %2, %2, 2, 18").arg(item).arg(total), transacao);
    }
    // The period is the whole of March, around the 10th on which Nota dates its invoices. An empty
    // number or series does not filter, and the transactions are passed as a quoted list.
    QString Roda(const QString& numero = QString(), const QString& serie = QString(),
                 const QString& transacoes = QStringLiteral("'P51', 'P52'"), const QString& pasta = QString()) {
        return funcoes->RecalculaBasePisCofins(1, 1, QDateToDateTime(QDate(2026, 3, 1)),
                                               QDateToDateTime(QDate(2026, 3, 31)), numero, serie, transacoes, pasta,
                                               nullptr, nullptr, nullptr);
    }
    // The name of the base column depends on the table: BASE_PIS_SEM_ICMS for parts,
    // VAL_BASE_PIS_SEM_ICMS for vehicles and free descriptions. The last three columns hold the
    // part of the base that came from other amounts.
    QStringList SemIcms(const QString& tabela, const QString& base = QStringLiteral("BASE_PIS_SEM_ICMS")) {
        return Linhas(QStringLiteral("select NUMERO_NOTA_FISCAL, ORDEM, %2, VAL_PIS_SEM_ICMS, VAL_COFINS_SEM_ICMS, "
                                     "BASE_PIS_OUTROS_SEM_ICMS, VAL_PIS_OUTROS_SEM_ICMS, VAL_COFINS_OUTROS_SEM_ICMS "
                                     "from %1 order by NUMERO_NOTA_FISCAL, ORDEM")
                          .arg(tabela, base));
    }
    QStringList Capas() {
        return Linhas(QStringLiteral("select NUMERO_NOTA_FISCAL, VAL_BASE_PIS_SEM_ICMS, VAL_PIS_SEM_ICMS, "
                                     "VAL_COFINS_SEM_ICMS, BASE_PIS_OUTROS_SEM_ICMS from FAT_MOVIMENTO_CAPA order by 1"));
    }
    // The log lies in the executable's folder, not in the one passed for the XML files. Index 0 is
    // the header and the entries start at 1.
    QStringList LogExecucao() {
        QFile arquivo(QDir(Aplicacao->PastaExecutavel).filePath(QStringLiteral("Log_RECALCULAPISCOFINS_NF_1_1.csv")));
        arquivo.open(QIODevice::ReadOnly);
        return TextoDeAnsi(arquivo.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    }
};

TEST_F(PisCofinsTest, EmptySelectionWritesOnlyTheLogHeader) {
    EXPECT_EQ(Roda(), kNada);
    EXPECT_EQ(LogExecucao(), QStringList({" HISTORICO;  EMPRESA;  REVENDA;  NUMERO_NOTA FISCAL;  SERIE NOTA FISCAL;  "
                                          "ITEM_ESTOQUE ;  TIPO_NOTA ;  CONTADOR;  ORDEM ; "}));
}

// The Part's cases, one invoice each: a plain line, a base already without ICMS, a base holding
// other amounts, the poverty fund deducted, and a cancelled invoice handled by the first pass.
TEST_F(PisCofinsTest, LinesAndHeadersOfThePartsCases) {
    // 100 - 18 = 82, which at 1.65% gives 1.353, stored as 1.35, and at 7.6% gives 6.232, stored
    // as 6.23.
    Nota(1, QStringLiteral("1"), Xml({kPeca}));
    Peca(1, QStringLiteral("1"), 1, 500, 100);
    // The document's base of 82 is already 100 - 18, so there is nothing to recalculate and both
    // line and header keep their nulls.
    Nota(2, QStringLiteral("1"), Xml({{QStringLiteral("ABC"), 2, 50, 0, 18, 18, 82}}));
    Peca(2, QStringLiteral("1"), 1, 500, 100);
    // The base of 110 exceeds the product by 10. Those 10 lose 18% as well and become 8.2, with
    // 0.14 of PIS and 0.62 of COFINS in the separate columns, while the product itself still gives
    // 82.
    Nota(3, QStringLiteral("1"), Xml({{QStringLiteral("ABC"), 2, 50, 0, 18, 18, 110}}));
    Peca(3, QStringLiteral("1"), 1, 500, 100);
    // P52 deducts the fund too: 100 - 18 - 2 = 80, with 1.32 of PIS and 6.08 of COFINS.
    Nota(4, QStringLiteral("1"), Xml({kPeca}), QStringLiteral("P52"));
    Peca(4, QStringLiteral("1"), 1, 500, 100, QStringLiteral("P52"));
    // The cancelled invoice must end with the same values as invoice 1, although it is handled
    // apart.
    Nota(5, QStringLiteral("1"), Xml({kPeca}), QStringLiteral("P51"), QStringLiteral("C"));
    Peca(5, QStringLiteral("1"), 1, 500, 100);

    QProgressBar barra;
    // Called directly because Roda passes no progress bar.
    EXPECT_EQ(funcoes->RecalculaBasePisCofins(1, 1, QDateToDateTime(QDate(2026, 3, 1)),
                                              QDateToDateTime(QDate(2026, 3, 31)), QString(), QString(),
                                              QStringLiteral("'P51', 'P52'"), QString(), nullptr, &barra, nullptr),
              kConcluido);
    // The bar advances once per invoice, including invoice 2, which is left unchanged, and the
    // cancelled one.
    EXPECT_EQ(barra.value(), 5);
    EXPECT_TRUE(barra.isHidden());
    EXPECT_EQ(SemIcms(QStringLiteral("FAT_MOVIMENTO_ITEM")),
              QStringList({"1|1|82|1.35|6.23|0|0|0", "2|1|<null>|<null>|<null>|<null>|<null>|<null>",
                           "3|1|82|1.35|6.23|8.2|0.14|0.62", "4|1|80|1.32|6.08|0|0|0", "5|1|82|1.35|6.23|0|0|0"}));
    EXPECT_EQ(Capas(), QStringList({"1|82|1.35|6.23|0", "2|<null>|<null>|<null>|<null>", "3|82|1.35|6.23|8.2",
                                    "4|80|1.32|6.08|0", "5|82|1.35|6.23|0"}));
}

// Vehicle lines are found by their position (they carry no code of the document) and free
// descriptions by position as part lines; the header sums every line table of the invoice.
TEST_F(PisCofinsTest, VehicleAndFreeDescriptionLinesByPositionAndHeaderOverAllTables) {
    // The order of the products matters: the vehicle and the free description have the ORDEM of
    // their place in the document, 2 and 3, since CHASSI9 and SERV match no item code.
    Nota(7, QStringLiteral("AB"), Xml({kPeca, {QStringLiteral("CHASSI9"), 1, 1000, 0, 120, 12, 1000},
                                       {QStringLiteral("SERV"), 1, 200, 0, 24, 12, 200}}));
    Peca(7, QStringLiteral("AB"), 1, 500, 100);
    // 1000 - 120 = 880, giving 14.52 of PIS and 66.88 of COFINS.
    Linha(QStringLiteral("FAT_MOVIMENTO_VEICULO"), 7, QStringLiteral("AB"), 2,
          QStringLiteral("VEICULO, VAL_BASE_PIS, VAL_BASE_COFINS, VAL_TOTAL, VAL_ICMS"),
          QStringLiteral("'V1', 1000, 1000, 1000, 120"));
    // The line total of 999 disagrees with the base of 200 on purpose. The result of 200 - 24 =
    // 176 shows that it does not enter the calculation.
    Linha(QStringLiteral("FAT_MOVIMENTO_DESC_LIVRE"), 7, QStringLiteral("AB"), 3,
          QStringLiteral("BASE_PIS, BASE_COFINS, VAL_TOTAL_NOTA_ITEM, QUANTIDADE, VAL_ICMS"),
          QStringLiteral("200, 200, 999, 1, 24"));
    EXPECT_EQ(Roda(QStringLiteral("7"), QStringLiteral("AB")), kConcluido);
    EXPECT_EQ(SemIcms(QStringLiteral("FAT_MOVIMENTO_VEICULO"), QStringLiteral("VAL_BASE_PIS_SEM_ICMS")),
              QStringList({"7|2|880|14.52|66.88|0|0|0"}));
    EXPECT_EQ(SemIcms(QStringLiteral("FAT_MOVIMENTO_DESC_LIVRE"), QStringLiteral("VAL_BASE_PIS_SEM_ICMS")),
              QStringList({"7|3|176|2.9|13.38|0|0|0"}));
    // The header adds up the rounded lines: 82 + 880 + 176 = 1138 and 1.35 + 14.52 + 2.90 = 18.77.
    // Applying 1.65% to 1138 would give 18.78 instead.
    EXPECT_EQ(Capas(), QStringList({"7|1138|18.77|86.49|0"}));
}

TEST_F(PisCofinsTest, XmlFromTheFolderAndKeysThatNameNoFile) {
    QTemporaryDir pasta;
    const QString chave = QStringLiteral("35260341552908000276550010000000011000000019");
    // The file is looked up as the access key followed by -nfe.xml, so the name must be built from
    // the same key that the header stores.
    QFile arquivo(QDir(pasta.path()).filePath(chave + QStringLiteral("-nfe.xml")));
    ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly));
    arquivo.write(Xml({kPeca}).toUtf8());
    // Closing writes the buffered text to disk before the run reads the file.
    arquivo.close();
    Nota(1, QStringLiteral("1"), QString(), QStringLiteral("P51"), QStringLiteral("E"), chave);
    Peca(1, QStringLiteral("1"), 1, 500, 100);
    // This key is a relative path instead of the 44 digits of an access key, so it must lead to no
    // file and the invoice counts as having no XML.
    Nota(2, QStringLiteral("1"), QString(), QStringLiteral("P51"), QStringLiteral("E"), QStringLiteral("../../segredo"));
    Peca(2, QStringLiteral("1"), 1, 500, 100);
    // The folder ends in a backslash, and the file must be found all the same. An invoice without
    // XML does not stop the run, which still reports completion.
    EXPECT_EQ(Roda(QString(), QString(), QStringLiteral("'P51'"), pasta.path() + QStringLiteral("\\")), kConcluido);
    EXPECT_EQ(SemIcms(QStringLiteral("FAT_MOVIMENTO_ITEM")).value(0), QStringLiteral("1|1|82|1.35|6.23|0|0|0"));
    // The first entry after the header is already invoice 2, so invoice 1 logged nothing. The
    // fields follow the header: company, branch, invoice, series, item, type P, counter and order.
    EXPECT_EQ(LogExecucao().value(1), QStringLiteral("NF sem arquivo XML ;1;1;2;1;ABC;P;0;1;"));
}

// A refused update used to count as done and be committed with the rest of the run.
TEST_F(PisCofinsTest, FailedUpdateRollsTheWholeRunBack) {
    // A valid invoice that could be written without trouble. Its columns must be null at the end
    // because it shares the transaction with the refused one.
    Nota(1, QStringLiteral("1"), Xml({kPeca}));
    Peca(1, QStringLiteral("1"), 1, 500, 100);
    // A base too large for the column.
    Nota(2, QStringLiteral("1"), Xml({{QStringLiteral("XYZ"), 1, 1e14, 0, 18, 18, 1e14}}));
    Peca(2, QStringLiteral("1"), 1, 501, 100);
    EXPECT_EQ(Roda(), kFalhaItem);
    EXPECT_EQ(SemIcms(QStringLiteral("FAT_MOVIMENTO_ITEM")),
              QStringList({"1|1|<null>|<null>|<null>|<null>|<null>|<null>",
                           "2|1|<null>|<null>|<null>|<null>|<null>|<null>"}));
    // The run has to close its own transaction on failure too, or later work on the connection
    // would fall inside it.
    EXPECT_FALSE(dmConexao->SQLConnection->InTransaction());
}

TEST_F(PisCofinsTest, TransactionListIsOnlyValues) {
    Nota(1, QStringLiteral("1"), Xml({kPeca}));
    Peca(1, QStringLiteral("1"), 1, 500, 100);
    // Placed in the filter as plain SQL, this text would make the condition true for every invoice
    // and invoice 1 would be found. Read as values it matches no transaction.
    EXPECT_EQ(Roda(QString(), QString(), QStringLiteral("'X') or ('1' = '1")), kNada);
    // The same invoice is found with a regular list, so the previous result came from the list and
    // not from missing data. Neither the order nor the space after the comma matters.
    EXPECT_EQ(Roda(QString(), QString(), QStringLiteral("'P52', 'P51'")), kConcluido);
}

// The demo's November parts sale is read from the NF-e stored with it.
class PisCofinsDemo : public FuncoesGeraisNoBanco {
protected:
    // The fixture is built with true here, and the test inserts no rows of its own: invoice 1480
    // has to be there already.
    PisCofinsDemo() : FuncoesGeraisNoBanco(true) {}
};

TEST_F(PisCofinsDemo, DemoInvoiceFromItsStoredXml) {
    // This class has no SetUp of its own, so the two preparation calls the other tests make there
    // are made here, in the same order and before funcoes is used.
    CriaGeral();
    CriaFuncoes();
    EXPECT_EQ(funcoes->RecalculaBasePisCofins(1, 1, QDateToDateTime(QDate(2026, 11, 1)),
                                              QDateToDateTime(QDate(2026, 11, 30)), QString(), QString(),
                                              QStringLiteral("'P51'"), QString(), nullptr, nullptr, nullptr),
              kConcluido);
    // 158.26 gives 2.61 at 1.65% and 12.03 at 7.6%; 174.45 gives 2.88 and 13.26. The COFINS base
    // is read as well, to show that it equals the PIS base.
    EXPECT_EQ(Linhas(QStringLiteral("select ORDEM, BASE_PIS_SEM_ICMS, VAL_PIS_SEM_ICMS, BASE_COFINS_SEM_ICMS, "
                                    "VAL_COFINS_SEM_ICMS from FAT_MOVIMENTO_ITEM where NUMERO_NOTA_FISCAL = 1480 "
                                    "order by ORDEM")),
              QStringList({"1|158.26|2.61|158.26|12.03", "2|174.45|2.88|174.45|13.26"}));
    // The header must be the sum of the two lines: 158.26 + 174.45 = 332.71, 2.61 + 2.88 = 5.49
    // and 12.03 + 13.26 = 25.29.
    EXPECT_EQ(Linhas(QStringLiteral("select VAL_BASE_PIS_SEM_ICMS, VAL_PIS_SEM_ICMS, VAL_COFINS_SEM_ICMS from "
                                    "FAT_MOVIMENTO_CAPA where NUMERO_NOTA_FISCAL = 1480")),
              QStringList({"332.71|5.49|25.29"}));
}

}  // namespace
