/*
 * Checks the commercial services of TdmGeral against the demo database: discounts, working days,
 * customer credit, invoice forms and numbers, one-value queries, duplicate contacts and NF-e
 * folders. The services read the session from Aplicacao, such as date, branch and user, and the
 * tests change that session or single rows with Executa to bring one rule into play at a time.
 * Results come back as codes, sums or texts, and messages are caught in dialogos. A change stays
 * in force for the rest of its test, so the order of the steps matters. The final test needs no
 * database and covers the list search of EncontrouCampo.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <memory>

#include "core/utils/QORUtils.h"
#include "core/context/uAplicacao.h"
#include "GeralNoDemo.h"
#include "core/connection/udmConexao.h"
#include "modules/general/commerce/uGeralListas.h"
#include "support/PrintQString.h"

namespace {

// The general pair on the demo database, as the demo user with a 15 % discount limit.
class ServicosComerciais : public GeralNoDemo {
protected:
    void SetUp() override {
        GeralNoDemo::SetUp();
        Aplicacao->Pct_Usuario = 15;
    }
    // Asks about customer 504 in company 1, branch 1. The result is the code, while prazo and
    // vencido are filled by reference. DataProcessamento is read at each call, so a test ages the
    // titles by moving that date. Each line of parcelas is days||value.
    int Credito(int status, double& prazo, double& vencido, const QString& parcelas = {}, int contato = 0,
                int contador = 0) {
        return geral->VerificaCreditoCliente(1, 1, contato, contador, 0, 504, status, {},
                                             Aplicacao->DataProcessamento, Aplicacao->BancoDados, prazo,
                                             vencido, parcelas, false);
    }
};

// Brake pads (item 1): list 96.50, discount group maximum 10 %, average cost 600.00 / 10 = 60.00,
// on promotion at 89.90.
TEST_F(ServicosComerciais, DiscountCheckOfTheDemoBrakePads) {
    struct Caso {
        double pct;
        int esperado;
    };
    // 8 %: 88.78, within every limit; 12 %: above the group's 10 %; 45 %: 53.08 under the cost;
    // 110 %: an increase on a part without rule.
    for (const Caso& caso : {Caso{8, 0}, Caso{12, 1}, Caso{45, 3}, Caso{110, 4}}) {
        // 110 is not a discount but a price factor: 96.50 x 1.10 = 106.15, whereas 8 gives 96.50 x
        // 0.92 = 88.78. At 45 % the group's and the user's limits are broken too, yet the answer
        // is 3, so the cost is judged ahead of them.
        EXPECT_EQ(geral->Desconto_Individual(1, caso.pct, false, 0, QStringLiteral("B")), caso.esperado)
            << caso.pct;
    }
    EXPECT_EQ(geral->Desconto_Individual(0, 5, false, 0, QStringLiteral("B")), 4);
    // The user's own limit: equal passes, 0.00002 above it does not.
    Aplicacao->Pct_Usuario = 8;
    // The user's 8 % is now lower than the group's 10 %, so code 2 comes from the user's limit and
    // not from the group's.
    EXPECT_EQ(geral->Desconto_Individual(1, 8, false, 0, QStringLiteral("B")), 0);
    EXPECT_EQ(geral->Desconto_Individual(1, 8.00002, false, 0, QStringLiteral("B")), 2);
}

TEST_F(ServicosComerciais, DiscountCheckWithThePartRuleTheCustomerAndTheSegment) {
    struct Caso {
        const char* regra;
        double pct;
        int esperado;
    };
    // The promotion price 89.90 is the reference: 5 % gives 91.68, 8 % gives 88.78, 110 % 106.15.
    for (const Caso& caso :
         {Caso{"N", 5, 5}, Caso{"D", 110, 6}, Caso{"A", 5, 0}, Caso{"A", 8, 7}, Caso{"X", 110, 0}}) {
        // Rule N stops the 5 % discount with code 5 and D stops the increase with 6, while X lets
        // the same increase through. Under A the promotion price decides: 91.68 is above 89.90 and
        // passes, 88.78 is below it and gives 7.
        Executa(QStringLiteral("update PEC_ITEM_ESTOQUE set ACRESCIMO_DESCONTO = '%1' where ITEM_ESTOQUE = 1")
                    .arg(QLatin1String(caso.regra)));
        EXPECT_EQ(geral->Desconto_Individual(1, caso.pct, true, 0, QStringLiteral("B")), caso.esperado)
            << caso.regra << caso.pct;
    }
    // The rule X left by the loop must go, so that the checks below depend on the customer. 6 %
    // gives 90.71, above the promotion price and within the group's 10 % and the user's 15 %. That
    // leaves the 5 % of customer 504, code 8, and the 4 % of the segment, code 9 for customer 505.
    Executa(QStringLiteral("update PEC_ITEM_ESTOQUE set ACRESCIMO_DESCONTO = null where ITEM_ESTOQUE = 1"));
    Executa(QStringLiteral(
        "insert into FAT_SEGMENTO (SEGMENTO, DES_SEGMENTO, PCTO_DESC_PERMITIDO) values (3, 'Frotas', 4)"));
    Executa(
        QStringLiteral("update FAT_CLIENTE set PCT_DESCONTO = 5, SEGMENTO_PADRAO = 3 where CLIENTE = 504"));
    Executa(QStringLiteral("update FAT_CLIENTE set SEGMENTO_PADRAO = 3 where CLIENTE = 505"));
    EXPECT_EQ(geral->Desconto_Individual(1, 6, true, 504, QStringLiteral("P")),
              8);  // the segment is not looked at
    EXPECT_EQ(geral->Desconto_Individual(1, 6, true, 505, QStringLiteral("P")), 9);
    // The same 6 % for 505 passes with B in place of P, so the segment's limit is not applied for
    // B.
    EXPECT_EQ(geral->Desconto_Individual(1, 6, true, 505, QStringLiteral("B")), 0);
    EXPECT_EQ(geral->Desconto_Individual(1, 6, false, 504, QStringLiteral("B")), 0);
}

// A period counts both of its end days: 20/03 to 31/03 gives 8 + 2 x 0.5 = 9 and 01/04 to 10/04
// gives 7 + 0.5 = 7.5, together 16.5. If one month of the period has no calendar, the days of the
// other month are dropped as well.
TEST_F(ServicosComerciais, WorkingDaysOfTheDemoCalendar) {
    // March 2026: 22 weekdays and 4 Saturday mornings at 0.5.
    EXPECT_DOUBLE_EQ(geral->DiasUteis(3, 2026), 24);
    // February: 20 weekdays, 4 Saturdays.
    EXPECT_DOUBLE_EQ(geral->DiasUteisEmpRev(1, 1, 2, 2026), 22);
    // 20/03 to 31/03: 8 weekdays and 2 Saturdays; 01/04 to 10/04: 7 weekdays (Good Friday off) and
    // one Saturday.
    EXPECT_DOUBLE_EQ(geral->DiasUteis(EncodeDate(2026, 3, 20), EncodeDate(2026, 4, 10)), 16.5);
    // A period reaching a month without calendar counts nothing.
    EXPECT_DOUBLE_EQ(geral->DiasUteis(EncodeDate(2026, 12, 20), EncodeDate(2027, 1, 5)), 0);
    EXPECT_DOUBLE_EQ(geral->DiasUteis(EncodeDate(2026, 3, 16)), 1);
    EXPECT_DOUBLE_EQ(geral->DiasUteis(EncodeDate(2026, 3, 21)), 0.5);
    EXPECT_DOUBLE_EQ(geral->DiasUteis(EncodeDate(2026, 3, 22)), 0);
    EXPECT_DOUBLE_EQ(geral->DiasUteis(EncodeDate(2027, 3, 22)), 0);
    // Asking by dates passes over a missing calendar without a message. Asking by month and year
    // reports it, as the next test shows.
    EXPECT_TRUE(dialogos.Shown().empty());
}

TEST_F(ServicosComerciais, MonthWithoutCalendarIsError2043NamingTheBranch) {
    Aplicacao->Revenda = 2;
    // This form takes the branch from the session, here 2, and writes company and branch joined as
    // [12]. The form that is given both writes [1.2].
    EXPECT_DOUBLE_EQ(geral->DiasUteis(2, 2028), 0);
    EXPECT_EQ(dialogos.Last().Message.Type, mtError);
    EXPECT_EQ(dialogos.Last().Message.Text,
              QStringLiteral("[Erro 2043] Emp/Rev/Mes/Ano [12] [2] [2028] não possui calendário definido.\r\n"
                             "Definir em Configuração > Cadastros > Calendário."));
    EXPECT_DOUBLE_EQ(geral->DiasUteisEmpRev(1, 2, 2, 2028), 0);
    EXPECT_TRUE(dialogos.Last().Message.Text.startsWith(
        QStringLiteral("[Erro 2043] Emp/Rev/Mes/Ano [1.2] [2] [2028]")));
    // February of a leap year runs to day 29.
    for (int dia = 1; dia <= 29; ++dia) {
        // Type N counts as a whole day even on a weekend, so 29 rows give 29. A month cut at day
        // 28 would give 28.
        Executa(QStringLiteral(
                    "insert into GER_CALENDARIO (EMPRESA, REVENDA, DTA_CALENDARIO, TIPO_DA_DATA) values "
                    "(1, 2, TO_DATE('%1/02/2028', 'DD/MM/YYYY'), 'N')")
                    .arg(dia));
    }
    EXPECT_DOUBLE_EQ(geral->DiasUteis(2, 2028), 29);
}

// Group 7 (customers 504 and 505) has 5000.00: on 16/03 2200 + 1500 fall due later and the partly
// paid title leaves 1200, 4900 in all; 1000 is overdue for 10 days, under the 30 blocking days.
TEST_F(ServicosComerciais, CreditCheckOfTheDemoCustomerGroup) {
    double prazo = -1;
    double vencido = -1;
    EXPECT_EQ(Credito(1, prazo, vencido), 0);
    EXPECT_DOUBLE_EQ(prazo, 4900);
    EXPECT_DOUBLE_EQ(vencido, 1000);
    // On 10/04 the 1000 is 35 days late: the basic check's 4; 2200 + 1000 are overdue then.
    Aplicacao->DataProcessamento = EncodeDate(2026, 4, 10);
    // The 2200 has moved from one sum to the other: 4900 - 2200 = 2700 in prazo and 1000 + 2200 =
    // 3200 in vencido.
    EXPECT_EQ(Credito(1, prazo, vencido), 4);
    EXPECT_DOUBLE_EQ(prazo, 2700);
    EXPECT_DOUBLE_EQ(vencido, 3200);
    // The form without the two sums gives the same code, and for 505 as for 504, because the
    // credit is judged for their whole group.
    EXPECT_EQ(geral->VerificaCreditoCliente(1, 1, 0, 0, 0, 505, 1, {}, Aplicacao->DataProcessamento,
                                            Aplicacao->BancoDados, {}),
              4);
}

TEST_F(ServicosComerciais, CreditOverTheLimitOverallAndMonthByMonth) {
    double prazo = 0;
    double vencido = 0;
    Executa(QStringLiteral(
        "insert into FIN_TITULO (EMPRESA, REVENDA, TITULO, DUPLICATA, CLIENTE, TIPO, PAGAR_RECEBER, "
        "STATUS, DTA_VENCIMENTO, VAL_TITULO) values (2, 1, 9006, 1, 505, 'DP', 'R', 'EM', "
        "TO_DATE('20/04/2026', 'DD/MM/YYYY'), 400)"));
    // A title of another company counts too: 5300 is over 5000.
    EXPECT_EQ(Credito(1, prazo, vencido), 14);
    EXPECT_DOUBLE_EQ(prazo, 5300);
    // Blocking code 0 switches the limit off.
    Executa(QStringLiteral("update FAT_GRUPO_CLIENTE set BLOQUEIO_CREDITO = '0' where GRUPO_CLIENTE = 7"));
    EXPECT_EQ(Credito(1, prazo, vencido), 0);
    Executa(QStringLiteral("update FAT_GRUPO_CLIENTE set BLOQUEIO_CREDITO = '1', LIMITE_CREDITO = 3000"));
    Executa(QStringLiteral("update FIN_PARAMETRO set LIMITE_CREDITO_MENSAL = 'S'"));
    // March holds 2200 + 1000 = 3200, over 3000: the walk stops there and adds the 1200 partly paid.
    EXPECT_EQ(Credito(1, prazo, vencido, QStringLiteral("15||100\n45||100\n75||100")), 14);
    // 4400 is 2200 + 1000 + 1200. The 1500 and the 400 due after March are not in it, because the
    // walk ended before reaching them.
    EXPECT_DOUBLE_EQ(prazo, 4400);
    EXPECT_DOUBLE_EQ(vencido, 1000);
    // Status 4 asks the basic check even then, and its overdue code wins.
    Aplicacao->DataProcessamento = EncodeDate(2026, 4, 10);
    EXPECT_EQ(Credito(4, prazo, vencido, QStringLiteral("15||100")), 4);
}

TEST_F(ServicosComerciais, BasicCheckCodesOfASaleOnTerm) {
    Executa(QStringLiteral(
        "insert into FAT_CONDICAO_PAGAMENTO (EMPRESA, CONDICAO, DES_CONDICAO, TIPO_PAGTO) values "
        "(1, 5, '30 dias', 'P')"));
    Executa(QStringLiteral(
        "insert into OFI_FORMA_PAGAMENTO (EMPRESA, REVENDA, CONTATO, CONTADOR, CONDICAO, NRO_DIAS, "
        "VALOR, ORIGEM) values (1, 1, 77, 1, 5, 30, 400, 'P')"));
    const auto basico = [this](int contato) {
        return geral->VerificaCreditoCliente(1, 1, contato, 1, 0, 504, 2, {}, Aplicacao->DataProcessamento,
                                             Aplicacao->BancoDados, {});
    };
    // 2200 + 1500 + 1000 + 2000 less 800 paid, plus the sale's 400: 6300 over 5000.
    EXPECT_EQ(basico(77), 3);
    EXPECT_EQ(basico(78), 0);  // not on term: no limit and, with status 2, no overdue check
    // The limit rises above the 6300, so the 11 comes from blocking code 3 itself, and it stops
    // contact 78 although that sale is not on term.
    Executa(QStringLiteral("update FAT_GRUPO_CLIENTE set BLOQUEIO_CREDITO = '3', LIMITE_CREDITO = 9000"));
    EXPECT_EQ(basico(78), 11);
    // Blocking code 3 is still set, yet the answer becomes 1: the credit situation is judged
    // first.
    Executa(QStringLiteral("update FAT_GRUPO_CLIENTE set SITUACAO_CREDITO = '0'"));
    EXPECT_EQ(basico(77), 1);
}

TEST_F(ServicosComerciais, InvoiceFormsAndNumbersOfTheDemoBranch) {
    EXPECT_EQ(geral->BuscaFormularioNotas(QStringLiteral("S"), QStringLiteral("P")), 3);
    // BuscaFormularioNotas also leaves behind the NF-e flag and the series of the form it found.
    // They describe the last call, so they must be read before the next one; a search without a
    // result, as for X below, clears them.
    EXPECT_TRUE(geral->bPbFormularioEhNFe());
    EXPECT_EQ(geral->sPbSerieNFe(), QStringLiteral("3"));
    EXPECT_EQ(geral->sPbSerieNFeContingencia(), QStringLiteral("903"));
    EXPECT_EQ(geral->BuscaFormularioNotas(QStringLiteral("E"), QStringLiteral("O")), 1);
    EXPECT_EQ(geral->BuscaFormularioNotas(QStringLiteral("S"), QStringLiteral("X")), -1);
    EXPECT_FALSE(geral->bPbFormularioEhNFe());
    EXPECT_TRUE(geral->sPbSerieNFe().isEmpty());
    Executa(QStringLiteral("update GER_REVENDA set MODELO_NFENTRADA = null"));
    // Without a model for incoming notes the search for E and O no longer ends at form 1 but falls
    // back to form 4.
    EXPECT_EQ(geral->BuscaFormularioNotas(QStringLiteral("E"), QStringLiteral("O")), 4);
    EXPECT_EQ(geral->BuscaFormularioNotas(QStringLiteral("S"), QStringLiteral("V")), 2);
    // The -1 for the unknown kind X came without a dialog. Branch 9 at the end gives the same -1
    // but with error 2050.
    EXPECT_TRUE(dialogos.Shown().empty());
    EXPECT_EQ(geral->BuscaSerieNota(4), QStringLiteral("4"));
    EXPECT_TRUE(geral->BuscaSerieNota(99).isEmpty());
    EXPECT_EQ(dialogos.Last().Message.Text,
              QStringLiteral(
                  "[Erro 2064] Não foi encontrada a séria da nota fiscal,\r\n código do formulário [99], "
                  "Empresa [1], Revenda [1]"));
    Aplicacao->Revenda = 9;
    EXPECT_EQ(geral->BuscaFormularioNotas(QStringLiteral("S"), QStringLiteral("P")), -1);
    EXPECT_EQ(dialogos.Last().Message.Text,
              QStringLiteral("[Erro 2050] A Revenda [9] não possui formulário de nota fiscal cadastrado."));
}

TEST_F(ServicosComerciais, NextInvoiceNumberNeverRepeats) {
    // The parts form has issued up to 1500.
    EXPECT_EQ(geral->BuscaNumeroNF(3, QStringLiteral("N")), 1501);
    // Another program drawing on its own connection continues the same counter.
    auto outra = banco.OpenConnection();
    EXPECT_EQ(geral->BuscaProximoNumeroTran(outra.get(), 1, 1, QStringLiteral("FAT_MOVIMENTO_CAPA"),
                                            QStringLiteral("NUMERO_NOTA_3"), 1),
              1502);
    EXPECT_EQ(geral->BuscaNumeroNF(3, QStringLiteral("N")), 1503);
    // A new counter starts at 1 and keeps 2; the scanned invoices count apart.
    EXPECT_EQ(geral->BuscaNumeroNF(7, QStringLiteral("N")), 1);
    EXPECT_EQ(geral->BuscaNumeroNF(7, QStringLiteral("N")), 2);
    EXPECT_EQ(geral->BuscaNumeroNF(7, QStringLiteral("S")), 1);
    // The table holds the next number, not the last one issued: form 3 gave 1501 to 1503 and
    // stands at 1504, form 7 gave 1 and 2 and stands at 3, and its separate S counter gave 1 and
    // stands at 2.
    EXPECT_EQ(
        Linhas(QStringLiteral("select NUMERADOR, PROXIMO_NUMERO from GER_NUMERADOR where NUMERADOR like "
                              "'NUMERO_NOTA%' order by NUMERADOR")),
        QStringList({QStringLiteral("NUMERO_NOTA_3|1504"), QStringLiteral("NUMERO_NOTA_7|3"),
                     QStringLiteral("NUMERO_NOTA_SCAN_7|2")}));
}

TEST_F(ServicosComerciais, DuplicateSupplierInvoiceSharesTheCnpj) {
    Executa(
        QStringLiteral("insert into FAT_CLIENTE (CLIENTE, NOME, FISJUR) values (601, 'Fornecedor A', 'J')"));
    Executa(QStringLiteral(
        "insert into FAT_CLIENTE (CLIENTE, NOME, FISJUR) values (602, 'Fornecedor A filial', 'J')"));
    Executa(QStringLiteral("insert into FAT_PESSOA_JURIDICA (CLIENTE, CGC) values (601, '11222333000181')"));
    Executa(QStringLiteral("insert into FAT_PESSOA_JURIDICA (CLIENTE, CGC) values (602, '11222333000181')"));
    Executa(QStringLiteral(
        "insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, DES_TIPO_TRANSACAO, TIPO) values ('E91', "
        "'Compra', 'E')"));
    Executa(QStringLiteral(
        "insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
        "TIPO_TRANSACAO, CONTADOR, STATUS, CLIENTE) values (1, 1, 123, '1', 'E91', 1, 'F', 602)"));
    Executa(QStringLiteral(
        "insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
        "TIPO_TRANSACAO, CONTADOR, STATUS, CLIENTE) values (1, 1, 124, '1', 'E91', 1, 'C', 602)"));
    QString numero, serie, fornecedor, empRev;
    TdmGeralServer& servidor = *geral->Servidor();
    // The question is about supplier 601 while the invoice belongs to 602. Both share one CNPJ,
    // and fornecedor returns the one that holds the invoice.
    EXPECT_TRUE(
        servidor.ExisteNFMesmaNumeracaoSerieFornecedor("123", "1", "601", numero, serie, fornecedor, empRev));
    EXPECT_EQ(QStringList({numero, serie, fornecedor, empRev}), QStringList({"123", "1", "602", "1.1"}));
    EXPECT_FALSE(
        servidor.ExisteNFMesmaNumeracaoSerieFornecedor("124", "1", "601", numero, serie, fornecedor, empRev));
    // A miss clears the outputs, so the 123 of the call before cannot be taken for a result.
    EXPECT_TRUE(numero.isEmpty());
    // Typed text is bound, never run: a number that is not numeric finds nothing.
    EXPECT_FALSE(servidor.ExisteNFMesmaNumeracaoSerieFornecedor("123 or 1=1", "1", "601", numero, serie,
                                                                fornecedor, empRev));
    EXPECT_FALSE(servidor.ExisteNFMesmaNumeracaoSerieFornecedor("123", "1' or '1'='1", "601", numero, serie,
                                                                fornecedor, empRev));
    // The demo user lacks function 456: a warning, and the invoice may not be entered.
    EXPECT_TRUE(geral->ExisteNFMesmaNumeracaoSerieFornecedor("123", "1", "601", numero, serie, fornecedor));
    EXPECT_EQ(dialogos.Last().Message.Type, mtWarning);
    EXPECT_TRUE(dialogos.Last().Message.Text.contains(QStringLiteral("Empresa/Revenda [1.1] \r\n")));
    // User 0 holds every function: asked, and Yes lets the entry go on.
    Aplicacao->Usuario = 0;
    dialogos.Answer(mrYes);
    EXPECT_FALSE(geral->ExisteNFMesmaNumeracaoSerieFornecedor("123", "1", "601", numero, serie, fornecedor));
    EXPECT_EQ(dialogos.Last().Message.Type, mtConfirmation);
    EXPECT_TRUE(dialogos.Last().Message.Text.contains(QStringLiteral("[1.1] . Prosseguir?")));
    dialogos.Answer(mrNo);
    EXPECT_TRUE(geral->ExisteNFMesmaNumeracaoSerieFornecedor("123", "1", "601", numero, serie, fornecedor));
}

TEST_F(ServicosComerciais, OneValueQueriesRunOnlyOneSelect) {
    EXPECT_EQ(geral->SelQueryInt(QStringLiteral("select 1 from DUAL")), 1);
    EXPECT_EQ(geral->SelQueryStr(QStringLiteral("SELECT NOME FROM GER_EMPRESA WHERE EMPRESA = 1")),
              QStringLiteral("Serra Azul Veiculos e Pecas"));
    EXPECT_EQ(geral->SelQueryInt(QStringLiteral("with X as (select 5 as V from DUAL) select V from X")), 5);
    // A blank text counts as no value: the text form gives an empty string and the number form -1.
    // The refused statements below give the same two answers.
    EXPECT_EQ(geral->SelQueryStr(QStringLiteral("select '   ' from DUAL")), QString());
    EXPECT_EQ(geral->SelQueryInt(QStringLiteral("select '   ' from DUAL")), -1);
    // Text that would change data runs not at all, also with a select inside or behind it.
    for (const char* texto :
         {"delete from FAT_CLIENTE where CLIENTE in (select CLIENTE from FAT_CLIENTE)",
          "select 1 from DUAL; delete from FAT_CLIENTE", "update FAT_CLIENTE set NOME = 'x'"}) {
        EXPECT_EQ(geral->SelQueryInt(QLatin1String(texto)), -1) << texto;
        EXPECT_EQ(geral->SelQueryStr(QLatin1String(texto)), QString()) << texto;
    }
    EXPECT_EQ(Linhas(QStringLiteral("select count(*) from FAT_CLIENTE where NOME <> 'x'")).value(0).toInt(),
              Linhas(QStringLiteral("select count(*) from FAT_CLIENTE")).value(0).toInt());
    // Had a delete emptied the table, both counts above would be 0 and still equal; this line
    // rules that out.
    EXPECT_GT(Linhas(QStringLiteral("select count(*) from FAT_CLIENTE")).value(0).toInt(), 0);
}

TEST_F(ServicosComerciais, DuplicateEmailAndPhoneOfAnotherHolder) {
    Executa(QStringLiteral(
        "update FAT_CLIENTE set E_MAIL_TRABALHO = 'compras@meridiano.com.br', DDD_TELEFONE = 19, "
        "TELEFONE = 32345678, TIPO_DEPENDENTE = 'T' where CLIENTE = 505"));
    Executa(
        QStringLiteral("update FAT_CLIENTE set DDD_CELULAR = 19, CELULAR = 987654321, TIPO_DEPENDENTE = 'D', "
                       "E_MAIL_CASA = 'filho@x.com' where CLIENTE = 504"));
    const QString meridiano = QStringLiteral("Meridiano Distribuidora de Autopecas S.A.");
    // The last argument is a customer to leave out, and 0 leaves out nobody. In the next call 505
    // is named there, so its own address is no duplicate.
    EXPECT_EQ(geral->Procura_Email({}, QStringLiteral("compras@meridiano.com.br"), 0), meridiano);
    EXPECT_EQ(geral->Procura_Email(QStringLiteral("compras@meridiano.com.br"), {}, 505), QString());
    EXPECT_EQ(geral->Procura_Email(QStringLiteral("filho@x.com"), {}, 0), QString());  // a dependent
    EXPECT_EQ(geral->Procura_Email(QStringLiteral("x' or '1'='1"), {}, 0), QString());
    EXPECT_EQ(geral->Procura_Telefones("19", "32345678", {}, {}, 0), meridiano);
    EXPECT_EQ(geral->Procura_Telefones("19", "32345678 or 1=1", {}, {}, 0), QString());
    EXPECT_EQ(geral->Procura_Telefones({}, {}, "19", "987654321", 0), QString());
    EXPECT_EQ(geral->BuscaNomeCliente(505), meridiano);
    EXPECT_EQ(geral->BuscaNomeCliente(999999), QString());
}

TEST_F(ServicosComerciais, MessageTickAndNfeFolders) {
    Executa(
        QStringLiteral("insert into GER_MENSAGEM (DTA_MENSAGEM, USUARIO_ORIGEM, USUARIO_DESTINO, ASSUNTO, "
                       "SITUACAO) values (SYSDATE, 2, 1, 'Oi', 'N')"));
    bool mensagem = false, autoriza = false, solicita = false;
    geral->IntervaloMsgTimer(1, mensagem, autoriza, solicita);
    EXPECT_TRUE(mensagem);
    EXPECT_FALSE(autoriza);
    EXPECT_FALSE(solicita);
    Executa(QStringLiteral(
        "insert into GER_APROVACAO (EMPRESA, REVENDA, APROVACAO, USUARIO_APROV, USUARIO_SOLIC) values (1, 1, 1, 1, 2)"));
    geral->IntervaloMsgTimer(1, mensagem, autoriza, solicita);
    EXPECT_TRUE(autoriza);
    // Put back by hand, since a tick that leaves the flag untouched would otherwise keep the
    // earlier true.
    autoriza = false;
    Aplicacao->ProcessoLoginAutomatico = QStringLiteral("IMPORTA");
    geral->IntervaloMsgTimer(1, mensagem, autoriza, solicita);
    EXPECT_FALSE(autoriza);
    Aplicacao->ProcessoLoginAutomatico.clear();
    Executa(QStringLiteral("update GER_USUARIO set TIPO_TELA_AUTORIZACAO = 'M' where USUARIO = 1"));
    geral->IntervaloMsgTimer(1, mensagem, autoriza, solicita);
    EXPECT_FALSE(autoriza);

    QString pasta = QStringLiteral("antes");
    EXPECT_FALSE(geral->AchouDirNFe(pasta));  // the demo branch issues NF-e and names no folder
    EXPECT_TRUE(pasta.isEmpty());
    QTemporaryDir emitidas;
    // Both places of %1 take the same path. The folder exists but its schemas subfolder is never
    // created, so the first check passes and the second does not.
    Executa(QStringLiteral("update GER_REVENDA set PASTA_NFE_EMITIDA = '%1', PATH_SCHEMA_NFE = '%1/schemas'")
                .arg(emitidas.path()));
    EXPECT_TRUE(geral->AchouDirNFe(pasta));
    EXPECT_FALSE(geral->AchouSchemaNfe());
    // A branch that does not issue NF-e needs no folders: both checks answer true although one
    // path is empty and the other leads to a folder that does not exist.
    Executa(QStringLiteral("update GER_REVENDA set USA_NFE = 'N', PASTA_NFE_EMITIDA = ''"));
    EXPECT_TRUE(geral->AchouDirNFe(pasta));
    EXPECT_TRUE(geral->AchouSchemaNfe());
}

TEST(ListaDeCampos, MatchesItemsSeparatedByCommaAndBlank) {
    struct Caso {
        const char* lista;
        const char* campo;
        bool achou;
    };
    // The search works on the text and not on split items: 20 is found in "10, 20" but not in
    // "10,20", while 0 is found in "10,20" although no item is 0. Callers have to write their
    // lists with a comma and a blank. An empty field in an empty list is not a match.
    for (const Caso& caso : {Caso{"'A', 'B', 'C'", "B", true}, Caso{"10, 20", "20", true},
                             Caso{"10,20", "20", false}, Caso{"10,20", "0", true}, Caso{"", "", false},
                             Caso{"1, 2,", "2,", true}, Caso{"1, 3", "3", true}, Caso{"1,3", "3", false}}) {
        EXPECT_EQ(EncontrouCampo(QLatin1String(caso.lista), QLatin1String(caso.campo)), caso.achou)
            << caso.lista << " / " << caso.campo;
    }
    EXPECT_EQ(EncontrouCampoSN(QStringLiteral("1, 2"), QStringLiteral("2")), QStringLiteral("S"));
}

}  // namespace
