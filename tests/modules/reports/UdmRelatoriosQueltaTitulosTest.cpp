// The title lookups of the report pair over titles of the tests' own keys (titles from 952000).
#include <gtest/gtest.h>

#include <QStringList>
#include <memory>

#include "modules/reports/UdmRelatoriosQuelta.h"
#include "platform/data/Field.h"
#include "platform/text/Exceptions.h"
#include "support/ConexaoDeTeste.h"
#include "support/PrintQString.h"
#include "support/ScriptedDialogs.h"

namespace {

// Feeds the report module an in-memory dataset of titles and checks the columns its lookups fill
// in from the database. A typical test inserts source rows with Executa, appends matching titles
// with Titulo, calls one lookup on the dataset and reads it back as joined text with Colunas. The
// database rows and the titles must agree on their keys, because nothing else ties them together.
// The seller and tax tests leave the dataset aside and check the value or packet the module
// returns.
class TitulosRelatorioTest : public ConexaoDeTeste {
protected:
    void SetUp() override {
        ConexaoDeTeste::SetUp();
        relatorios = std::make_unique<TdmRelatoriosQuelta>();
        titulos.FieldDefs.Add(QStringLiteral("REVENDA"), ftInteger);
        titulos.FieldDefs.Add(QStringLiteral("TITULO"), ftInteger);
        titulos.FieldDefs.Add(QStringLiteral("DUPLICATA"), ftString, 10);
        titulos.FieldDefs.Add(QStringLiteral("CLIENTE"), ftInteger);
        titulos.FieldDefs.Add(QStringLiteral("TIPO"), ftString, 2);
        titulos.FieldDefs.Add(QStringLiteral("STATUS"), ftString, 2);
        titulos.FieldDefs.Add(QStringLiteral("ENVIADO"), ftInteger);
        titulos.FieldDefs.Add(QStringLiteral("OPERACAO"), ftInteger);
        for (const char* valor : {"DEVOLUCAO_CH", "DEVOLUCAO", "PAGAMENTO", "VAL_PAGO", "MULTA", "DESCONTO", "ACRESCIMO",
                                  "FLOOR_PLAN", "HOLD_BACK", "CONTRIBUICAO", "BONUS", "VAL_DESCONTO",
                                  "VAL_JUROS_MORA"}) {
            titulos.FieldDefs.Add(QLatin1String(valor), ftFloat);
        }
        // CreateDataSet builds the table from the definitions collected so far and opens it, so
        // each field has to be added before this call.
        titulos.CreateDataSet();
    }
    void TearDown() override {
        relatorios.reset();
        ConexaoDeTeste::TearDown();
    }
    void Titulo(int titulo, const QString& duplicata, const QString& tipo, const QString& status) {
        titulos.Append();
        titulos.FieldByName(QStringLiteral("REVENDA")).SetAsInteger(1);
        titulos.FieldByName(QStringLiteral("TITULO")).SetAsInteger(titulo);
        titulos.FieldByName(QStringLiteral("DUPLICATA")).SetAsString(duplicata);
        titulos.FieldByName(QStringLiteral("CLIENTE")).SetAsInteger(50);
        titulos.FieldByName(QStringLiteral("TIPO")).SetAsString(tipo);
        titulos.FieldByName(QStringLiteral("STATUS")).SetAsString(status);
        // The -1 is a marker that no lookup here would produce: a test that still reads -1 knows
        // the column was not written, while 0 means it was written with nothing found.
        titulos.FieldByName(QStringLiteral("DEVOLUCAO")).SetAsFloat(-1);
        titulos.Post();
    }
    // Gives one string per row, the values joined by a bar in the order asked for. A null field
    // shows as empty text, and the loop leaves the cursor at the end, so a caller needing a
    // certain row must move there afterwards.
    QStringList Colunas(std::initializer_list<const char*> nomes) {
        QStringList linhas;
        for (titulos.First(); !titulos.Eof(); titulos.Next()) {
            QStringList valores;
            for (const char* nome : nomes) {
                valores.append(titulos.FieldByName(QLatin1String(nome)).AsString());
            }
            linhas.append(valores.join(QLatin1Char('|')));
        }
        return linhas;
    }

    ScriptedDialogs dialogos;
    std::unique_ptr<TdmRelatoriosQuelta> relatorios;
    TClientDataSet titulos;
};

TEST_F(TitulosRelatorioTest, DevolutionsAndPaymentsOfEachTitle) {
    // Two returned cheques: 40 in March for title 952001 and 25 in January for 952002. Title
    // 952003 gets none, which covers the case without a match.
    Executa(QStringLiteral("insert into FIN_DEVOLUCAO_CHEQUE (EMPRESA, REVENDA, TITULO, DUPLICATA, CLIENTE, TIPO, "
                           "DEVOLUCAO, VAL_DEVOLUCAO, DTA_DEVOLUCAO) values (1, 1, 952001, 1, 50, 'CH', 1, 40, "
                           "TO_DATE('10/03/2026', 'DD/MM/YYYY')), (1, 1, 952002, 1, 50, 'CH', 1, 25, "
                           "TO_DATE('10/01/2026', 'DD/MM/YYYY'))"));
    Executa(QStringLiteral("insert into FIN_TITULO_PAGAMENTO (EMPRESA, REVENDA, TITULO, DUPLICATA, CLIENTE, TIPO, "
                           "PAGAMENTO, VAL_PAGAMENTO, VAL_ACRESCIMO, VAL_MULTA, VAL_DESCONTO, VAL_BONUS, VAL_FLOOR_PLAN, "
                           "VAL_HOLD_BACK, VAL_CONTRIBUICAO) values (1, 1, 952001, 1, 50, 'CH', 1, 90, 5, 10, 5, 1, 2, 3, "
                           "4)"));
    Titulo(952001, QStringLiteral("1"), QStringLiteral("CH"), QStringLiteral("LP"));
    Titulo(952002, QStringLiteral("1"), QStringLiteral("CH"), QStringLiteral("AB"));
    Titulo(952003, QStringLiteral("1"), QStringLiteral("CR"), QStringLiteral("AB"));

    // Neither argument is a date, and both returns are still found, so no period is applied.
    // DEVOLUCAO_CH is filled on every row, with 0 for 952003, but DEVOLUCAO takes the 40 only on
    // the title with status LP; the two with AB keep the marker -1.
    relatorios->BuscaDevolucoesCheques(titulos, QString(), QStringLiteral("x"));
    EXPECT_EQ(Colunas({"TITULO", "DEVOLUCAO_CH", "DEVOLUCAO"}),
              (QStringList{QStringLiteral("952001|40|40"), QStringLiteral("952002|25|-1"),
                           QStringLiteral("952003|0|-1")}));
    // With March as the period the January return of 25 drops out, and 952002 goes from 25 to 0. A
    // repeated lookup must therefore overwrite the earlier result and not leave or add to it.
    relatorios->BuscaDevolucoesCheques(titulos, QStringLiteral("01/03/2026"), QStringLiteral("31/03/2026"));
    EXPECT_EQ(Colunas({"DEVOLUCAO_CH"}),
              (QStringList{QStringLiteral("40"), QStringLiteral("0"), QStringLiteral("0")}));

    // The expected 59 equals 90 paid plus 10 penalty plus 5 surcharge, less 5 discount, 1 bonus
    // and the 40 returned. The other columns show the parts as they were stored.
    relatorios->BuscaLancamentosEfetuados(titulos, true, false, false, false, QString(), QString());
    EXPECT_EQ(Colunas({"PAGAMENTO", "VAL_PAGO", "MULTA", "DESCONTO", "ACRESCIMO", "BONUS"}).first(),
              QStringLiteral("59|90|10|5|5|1"));
    // Turning on the last three flags raises the result from 59 to 68. The difference of 9 is the
    // sum of floor plan 2, hold back 3 and contribution 4.
    relatorios->BuscaLancamentosEfetuados(titulos, true, true, true, true, QString(), QString());
    EXPECT_EQ(Colunas({"PAGAMENTO"}).first(), QStringLiteral("68"));
}

TEST_F(TitulosRelatorioTest, IssuedPayablesTakeTheirVehiclesValuesAndTitlesTheirFollowUps) {
    // The title reaches its vehicle in two steps: OPERACAO 952001 finds this invoice header, and
    // the header's number, series, transaction type and counter find the vehicle that came in with
    // it. All of those keys must match in the two inserts.
    Executa(QStringLiteral("insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
                           "TIPO_TRANSACAO, CONTADOR, OPERACAO) values (1, 1, 952001, '1', 'Z2', 1, 952001)"));
    Executa(QStringLiteral("insert into VEI_VEICULO (EMPRESA, VEICULO, EMPRESA_NFENTRADA, REVENDA_NFENTRADA, "
                           "NUMERO_NOTA_NFENTRADA, SERIE_NOTA_NFENTRADA, TIPO_TRANSACAO_NFENTRADA, CONTADOR_NFENTRADA, "
                           "VAL_FLOOR_PLAN, VAL_HOLDBACK, VAL_CONTRIBUICAO, VAL_BONUS) values (1, 'V952001', 1, 1, "
                           "952001, '1', 'Z2', 1, 7, 8, 9, 3)"));
    Titulo(952001, QStringLiteral("1"), QStringLiteral("CP"), QStringLiteral("EM"));
    Titulo(952002, QStringLiteral("1"), QStringLiteral("CP"), QStringLiteral("EM"));
    // Titulo does not set OPERACAO, so both rows are edited afterwards, reached as the first and
    // the last in order of insertion.
    titulos.First();
    titulos.Edit();
    titulos.FieldByName(QStringLiteral("OPERACAO")).SetAsInteger(952001);
    titulos.FieldByName(QStringLiteral("VAL_DESCONTO")).SetAsFloat(10);
    titulos.FieldByName(QStringLiteral("VAL_JUROS_MORA")).SetAsFloat(2);
    titulos.Post();
    titulos.Last();
    titulos.Edit();
    titulos.FieldByName(QStringLiteral("OPERACAO")).SetAsInteger(952002);
    titulos.FieldByName(QStringLiteral("BONUS")).SetAsFloat(5);
    titulos.Post();
    // For 952001 the vehicle's bonus of 3 joins the title's own discount of 10 to give 13, and the
    // late interest of 2 becomes the surcharge. For 952002 no invoice exists: its bonus of 5 stays
    // as it was and is not turned into a discount, and the other columns remain empty.
    relatorios->BuscaValoresAdicionais(titulos);
    EXPECT_EQ(Colunas({"TITULO", "FLOOR_PLAN", "HOLD_BACK", "CONTRIBUICAO", "BONUS", "DESCONTO", "ACRESCIMO"}),
              (QStringList{QStringLiteral("952001|7|8|9|3|13|2"), QStringLiteral("952002||||5||")}));

    // The contact is tied to the title by customer, number, duplicate and type together; the
    // follow-ups then hang on the contact.
    Executa(QStringLiteral("insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, CLIENTE, TITULO, DUPLICATA, "
                           "TIPO_DUPLICATA) values (1, 1, 952001, 50, 952001, '1', 'CP')"));
    Executa(QStringLiteral("insert into CAC_PROVIDENCIA (EMPRESA, REVENDA, CONTATO, PROVIDENCIA, DES_PROVIDENCIA) "
                           "values (1, 1, 952001, 1, 'Ligar'), (1, 1, 952001, 2, 'Cobrar'), (1, 1, 952001, 3, "
                           "'Protestar')"));
    // The caller supplies the target dataset, already created with the columns to be filled; the
    // lookup only adds rows to it.
    TClientDataSet historico;
    for (const char* campo : {"EMPRESA", "REVENDA", "TITULO", "CLIENTE", "CONTATO"}) {
        historico.FieldDefs.Add(QLatin1String(campo), ftInteger);
    }
    historico.FieldDefs.Add(QStringLiteral("DUPLICATA"), ftString, 10);
    historico.FieldDefs.Add(QStringLiteral("TIPO_DUPLICATA"), ftString, 2);
    historico.FieldDefs.Add(QStringLiteral("DES_PROVIDENCIA"), ftString, 200);
    historico.CreateDataSet();
    relatorios->BuscaHistoricoTitulos(titulos, historico);
    QStringList linhas;
    for (historico.First(); !historico.Eof(); historico.Next()) {
        linhas.append(historico.FieldByName(QStringLiteral("TITULO")).AsString() + QLatin1Char('|') +
                      historico.FieldByName(QStringLiteral("TIPO_DUPLICATA")).AsString() + QLatin1Char('|') +
                      historico.FieldByName(QStringLiteral("DES_PROVIDENCIA")).AsString());
    }
    // One row comes out per follow-up, in the order of PROVIDENCIA. Title 952002 has no contact
    // and so adds no row.
    EXPECT_EQ(linhas, (QStringList{QStringLiteral("952001|CP|Ligar"), QStringLiteral("952001|CP|Cobrar"),
                                   QStringLiteral("952001|CP|Protestar")}));
}

TEST_F(TitulosRelatorioTest, AFailedLookupLeavesTheCallersRowsAsTheyWere) {
    Titulo(952001, QStringLiteral("1"), QStringLiteral("CH"), QStringLiteral("LP"));
    // Without its table the lookup's query has to fail, which gives an error in the middle of the
    // work on the caller's dataset.
    Executa(QStringLiteral("drop table FIN_DEVOLUCAO"));
    EXPECT_THROW(relatorios->BuscaDevolucoesEfetuados(titulos, QString(), QString()), Exception);
    // This is checked with ASSERT because the rows can only be read while the dataset is still
    // open. The -1 below then shows that no value was half written.
    ASSERT_TRUE(titulos.Active());
    EXPECT_EQ(Colunas({"TITULO", "DEVOLUCAO"}), QStringList{QStringLiteral("952001|-1")});
}

TEST_F(TitulosRelatorioTest, SellersUserCodesFromAListOfNumbersOnly) {
    Executa(QStringLiteral("insert into FAT_VENDEDOR (EMPRESA, REVENDA, VENDEDOR, USUARIO) values (1, 81, 952001, 12), "
                           "(1, 81, 952002, 15), (1, 81, 952003, 20)"));
    // The uneven spacing in the list is accepted, and the answer is always joined with a comma and
    // a space.
    EXPECT_EQ(relatorios->BuscarVendedor(QStringLiteral("952001,952002, 952003"), 1, 81), QStringLiteral("12, 15, 20"));
    EXPECT_EQ(relatorios->BuscarVendedor(QStringLiteral("952002"), 1, 81), QStringLiteral("15"));
    // The seller exists only in branch 81, so asking for branch 82 gives an empty string and no
    // error.
    EXPECT_EQ(relatorios->BuscarVendedor(QStringLiteral("952002"), 1, 82), QString());
    // Text that is not a plain list of numbers raises an exception and is not passed on to the
    // query.
    EXPECT_THROW(relatorios->BuscarVendedor(QStringLiteral("1) or (1=1"), 1, 81), Exception);
}

TEST_F(TitulosRelatorioTest, ApproximateTaxOfPartsVehiclesAndServicesForTheState) {
    // Each kind of item has one row that must appear, and parts and vehicles also have rows that
    // must not: P-2 has no price, P-3 has a tax code known only for state ZY, and V952002 is in
    // situation V while the call asks for E.
    for (const char* sql : {
             "insert into FAT_IMPOSTO_NCM_NBS (UF, TABELA_NCM_NBS, CODIGO_NCM_NBS, PCT_ALIQ_NACIONAL, PCT_ALIQ_IMPORTA, "
             "PCT_ALIQ_ESTADUAL, PCT_ALIQ_MUNICIPAL) values ('ZZ', 0, '87083090', 17.5, 20, 0, 1), ('ZZ', 0, "
             "'87032100', 10, 12, 18, 0), ('ZZ', 1, '11401000', 5, 0, 0, 2), ('ZY', 0, '40111000', 10, 10, 10, 10)",
             "insert into PEC_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE, ITEM_ESTOQUE_PUB, DES_ITEM_ESTOQUE, POSICAO_FISCAL, "
             "PRECO_PUBLICO_ATUAL, PCT_PIS_IMPORTA) values (1, 952001, 'P-1', 'Pastilha', '8708309000', 10.01, 0), "
             "(1, 952002, 'P-2', 'Sem preço', '8708309000', 0, 0), (1, 952003, 'P-3', 'Pneu', '4011100000', 50, 1)",
             "insert into VEI_MODELO (EMPRESA, MODELO, DES_MODELO, PRECO_PUBLICO) values (1, 'M952', 'Sedan', 0)",
             "insert into VEI_VEICULO (EMPRESA, VEICULO, MODELO, POSICAO_FISCAL, SITUACAO, PCT_PIS_IMPORTA) values "
             "(1, 'V952001', 'M952', '87032100', 'E', 1), (1, 'V952002', 'M952', '87032100', 'V', 0)",
             "insert into OFI_MAODEOBRA (EMPRESA, MAODEOBRA, DES_RESUMIDA) values (1, 'MO952', 'Revisão')",
             "insert into OFI_CATEGORIA_SERVICO (EMPRESA, CATEGORIA_SERVICO, COD_NBS) values (1, 952, '1140100000')",
             "insert into OFI_SERVICO (EMPRESA, SERVICO, MAODEOBRA, CATEGORIA_SERVICO, VAL_SERVICO_UNITARIO) values "
             "(1, 952001, 'MO952', 952, 0)",
             "insert into OFI_PARAMETRO (EMPRESA, REVENDA, POLITICA_PADRAO) values (1, 1, 7)",
             "insert into OFI_POLITICA_PRECO (EMPRESA, REVENDA, POLITICA_PRECO, PRC_PUBLICO) values (1, 1, 7, 200)"}) {
        // The statements hold accented text, so they are read as UTF-8; Latin-1 would garble the
        // descriptions.
        Executa(QString::fromUtf8(sql));
    }
    // The variable starts with old text so that the check below proves a successful call clears
    // it.
    QString erro = QStringLiteral("anterior");
    TClientDataSet resultado;
    resultado.SetData(relatorios->ValImpostoIBPT(QStringLiteral("'E'"), QStringLiteral("ZZ"), 3, erro));
    EXPECT_TRUE(erro.isEmpty()) << erro.toStdString();
    QStringList linhas;
    resultado.SetIndexName(QString());
    for (resultado.First(); !resultado.Eof(); resultado.Next()) {
        QStringList valores;
        for (const char* campo : {"SEQUENCIA", "CODIGO", "PRECO_PUBLICO", "EH_PROD_IMPORTADO", "VAL_IMPOSTO_NACIONAL",
                                  "VAL_IMPOSTO_IMPORTA", "VAL_IMPOSTO_ESTADUAL", "VAL_IMPOSTO_MUNICIPAL"}) {
            valores.append(resultado.FieldByName(QLatin1String(campo)).AsString());
        }
        linhas.append(valores.join(QLatin1Char('|')));
    }
    // Item codes match the tax table on their first eight digits, 8708309000 on 87083090. For P-1,
    // 17.5% of 10.01 is 1.75175, shown as 1,75, and 1% is 0.1001, shown as 0,1. The vehicle is
    // kept although its price is 0. The service has no price of its own and takes 200 from price
    // policy 7, so 5% gives 10 and 2% gives 4.
    EXPECT_EQ(linhas, (QStringList{QStringLiteral("1|P-1|10,01|N|1,75|2|0|0,1"),
                                   QStringLiteral("2|V952001|0|S|0|0|0|0"),
                                   QStringLiteral("3|952001MO952|200|N|10|0|0|4")}));

    // A situation list that tries to leave its quotes is refused: the rows so far and the reason.
    resultado.SetData(
        relatorios->ValImpostoIBPT(QStringLiteral("'E') or ('1'='1"), QStringLiteral("ZZ"), 3, erro));
    // Parts are handled before vehicles, and the situation list matters only to vehicles, so the
    // one row already gathered is P-1.
    EXPECT_EQ(resultado.RecordCount(), 1);
    EXPECT_TRUE(erro.contains(QStringLiteral("situações"))) << erro.toStdString();
}

}  // namespace
