/*
 * Checks how TdmGeral adds up what a customer owes or is about to be billed, and what depends on
 * that: credit checks, approvals, open titles by month, holidays and lead alerts. NaoFaturados
 * adds a fixed set of sales, orders and budgets to the demo data, and Soma chooses which kinds
 * count. Tests then call geral and change parameters, conditions or Aplicacao's processing date
 * between calls, so the order of the statements inside a test matters.
 */
#include "GeralNoDemo.h"
#include "platform/data/ClientDataSet.h"
#include "support/PrintQString.h"

namespace {

// Services of the demo group 7 not yet invoiced: counter sale 301 of customer 504 worth 100 (60 +
// 40), 70 of it on a credit-blocking condition; workshop order 302 of 504 asking parts 2 x 50 less
// 10 and a service of 200 (290); budget 303 of 504 worth 500, valid to 31/03; a counter sale of
// customer 505 in company 2 worth 30.
class NaoFaturados : public GeralNoDemo {
protected:
    // The base SetUp runs first, as the rows go into the database it prepares. Contact number 301
    // is used in both companies on purpose: customer 504 alone must give 100, not 130, so sales
    // have to be matched by company as well as by contact.
    void SetUp() override {
        GeralNoDemo::SetUp();
        for (const char* sql : {
                 "insert into OFI_ATENDIMENTO (EMPRESA, REVENDA, ATENDIMENTO, CONTATO, ORIGEM, SITUACAO, "
                 "CLIENTE_FATURAMENTO) values (1, 1, 1, 301, 'P', 0, 504)",
                 "insert into PEC_PECA_BALCAO (EMPRESA, REVENDA, ATENDE_BALCAO, ITEM_ESTOQUE, VAL_TOTAL) values "
                 "(1, 1, 301, 1, 60)",
                 "insert into PEC_PECA_BALCAO (EMPRESA, REVENDA, ATENDE_BALCAO, ITEM_ESTOQUE, VAL_TOTAL) values "
                 "(1, 1, 301, 2, 40)",
                 "insert into FAT_CONDICAO_PAGAMENTO (EMPRESA, CONDICAO, BLOQUEIA_CREDITO) values (1, 9, 'S')",
                 "insert into FAT_CONDICAO_PAGAMENTO (EMPRESA, CONDICAO, BLOQUEIA_CREDITO) values (1, 8, 'N')",
                 "insert into OFI_FORMA_PAGAMENTO (EMPRESA, REVENDA, CONTATO, CONTADOR, CONDICAO, NRO_DIAS, VALOR, "
                 "ORIGEM) values (1, 1, 301, 1, 9, 30, 70, 'P')",
                 "insert into OFI_FORMA_PAGAMENTO (EMPRESA, REVENDA, CONTATO, CONTADOR, CONDICAO, NRO_DIAS, VALOR, "
                 "ORIGEM) values (1, 1, 301, 1, 8, 0, 30, 'P')",
                 "insert into OFI_ATENDIMENTO (EMPRESA, REVENDA, ATENDIMENTO, CONTATO, ORIGEM, SITUACAO, "
                 "CLIENTE_FATURAMENTO) values (1, 1, 2, 302, 'O', 1, 504)",
                 "insert into OFI_ORDEM_SERVICO (EMPRESA, REVENDA, NRO_OS, CONTATO, SERVICO_EXTERNO) values (1, 1, "
                 "40, 302, 1)",
                 "insert into OFI_SOLICITACAO (EMPRESA, REVENDA, CONTATO, NRO_SOLICITACAO, TIPO_SERVICO_OS) values "
                 "(1, 1, 302, 1, 'E')",
                 "insert into OFI_PECA_SOLICITADA (EMPRESA, REVENDA, CONTATO, NRO_SOLICITACAO, NRO_LANCAMENTO, "
                 "ITEM_ESTOQUE, QUANTIDADE, VAL_UNITARIO, VAL_DESCONTO) values (1, 1, 302, 1, 1, 1, 2, 50, 10)",
                 "insert into OFI_SERVICO_SOLICITADO (EMPRESA, REVENDA, CONTATO, NRO_SOLICITACAO, NRO_LANCAMENTO, "
                 "QUANTIDADE, VAL_UNITARIO) values (1, 1, 302, 1, 1, 1, 200)",
                 "insert into OFI_FORMA_PAGAMENTO_OS (EMPRESA, REVENDA, NRO_OS, TIPO_SERVICO_OS, CONDICAO, "
                 "NRO_DIAS, VALOR, ORIGEM) values (1, 1, 40, 'E', 9, 30, 250, 'P')",
                 "insert into OFI_ATENDIMENTO (EMPRESA, REVENDA, ATENDIMENTO, CONTATO, ORIGEM, SITUACAO, "
                 "CLIENTE_FATURAMENTO) values (1, 1, 3, 303, 'O', 0, 504)",
                 "insert into OFI_ORCAMENTO (EMPRESA, REVENDA, CONTATO, NRO_ORCAMENTO, DTA_VALIDADE) values (1, 1, "
                 "303, 1, TO_DATE('31/03/2026', 'DD/MM/YYYY'))",
                 "insert into OFI_SOLICITACAO (EMPRESA, REVENDA, CONTATO, NRO_SOLICITACAO, TIPO_SERVICO_OS, "
                 "NRO_ORCAMENTO) values (1, 1, 303, 1, 'R', 1)",
                 "insert into OFI_PECA_SOLICITADA (EMPRESA, REVENDA, CONTATO, NRO_SOLICITACAO, NRO_LANCAMENTO, "
                 "ITEM_ESTOQUE, QUANTIDADE, VAL_UNITARIO) values (1, 1, 303, 1, 1, 1, 5, 100)",
                 "insert into OFI_ATENDIMENTO (EMPRESA, REVENDA, ATENDIMENTO, CONTATO, ORIGEM, SITUACAO, "
                 "CLIENTE_FATURAMENTO) values (2, 1, 1, 301, 'P', 0, 505)",
                 "insert into PEC_PECA_BALCAO (EMPRESA, REVENDA, ATENDE_BALCAO, ITEM_ESTOQUE, VAL_TOTAL) values "
                 "(2, 1, 301, 1, 30)",
             }) {
            Executa(QString::fromUtf8(sql));
        }
    }
    // Each argument is 'S' or 'N'. The first three switch counter sales, workshop orders and
    // budgets on; with the last at 'N', only the amounts on credit-blocking payment conditions
    // count instead of the full value. There is no where clause, so every parameter row changes.
    void Soma(const char* balcao, const char* oficina, const char* orcamentos, const char* todo) {
        Executa(QStringLiteral("update FIN_PARAMETRO set SOMAR_VENDAS_BALCAO = '%1', SOMAR_VENDAS_OFICINA = '%2', "
                               "SOMAR_VENDAS_ORCAMENTOS = '%3', SOMAR_TODO_ATENDIMENTO = '%4'")
                    .arg(QLatin1String(balcao), QLatin1String(oficina), QLatin1String(orcamentos),
                         QLatin1String(todo)));
    }
};

TEST_F(NaoFaturados, EachKindOfServiceAddsAsTheBranchSays) {
    // The four flags go to Soma in this order; grupo 0 asks for the customer alone, and 7 for the
    // customer's whole group.
    struct Caso {
        const char *balcao, *oficina, *orcamentos, *todo;
        int grupo;
        double esperado;
    };
    for (const Caso& caso : {
             // With all three kinds off the result is 0, although unbilled services exist. The
             // last case is the sum of the parts: 130 + 290 + 500 = 920.
             Caso{"N", "N", "N", "S", 0, 0},
             Caso{"S", "N", "N", "S", 0, 100},
             Caso{"S", "N", "N", "S", 7, 130},  // the group's customer in company 2 counts
             Caso{"S", "N", "N", "N", 0, 70},   // only what blocks credit
             Caso{"N", "S", "N", "S", 0, 290},
             Caso{"N", "S", "N", "N", 0, 250},
             Caso{"N", "N", "S", "S", 0, 500},  // the budget without an order
             Caso{"S", "S", "S", "S", 7, 920},
         }) {
        Soma(caso.balcao, caso.oficina, caso.orcamentos, caso.todo);
        EXPECT_DOUBLE_EQ(geral->BuscaValoresNaoFaturados(504, caso.grupo, 0, false), caso.esperado)
            << caso.balcao << caso.oficina << caso.orcamentos << caso.todo << " " << caso.grupo;
    }
    // The service being closed is left out unless asked for.
    Soma("N", "S", "N", "S");
    // The third argument names the contact being closed, and the fourth says whether to count it
    // all the same. Order 302 is the only order of 504, so leaving it out gives 0.
    EXPECT_DOUBLE_EQ(geral->BuscaValoresNaoFaturados(504, 0, 302, false), 0);
    EXPECT_DOUBLE_EQ(geral->BuscaValoresNaoFaturados(504, 0, 302, true), 290);
    // A budget past its validity no longer counts; once ordered it counts with the orders.
    Soma("N", "N", "S", "S");
    // One day past the budget's validity of 31/03.
    Aplicacao->DataProcessamento = EncodeDate(2026, 4, 1);
    EXPECT_DOUBLE_EQ(geral->BuscaValoresNaoFaturados(504, 0, 0, false), 0);
    Executa("insert into OFI_ORDEM_SERVICO (EMPRESA, REVENDA, NRO_OS, CONTATO) values (1, 1, 41, 303)");
    // The switch for orders is still 'N' here, so the 500 comes in under the budget switch alone,
    // and the expired validity no longer matters.
    EXPECT_DOUBLE_EQ(geral->BuscaValoresNaoFaturados(504, 0, 0, false), 500);
}

TEST_F(NaoFaturados, PortalOrdersCountWhenPaidOnTheDealersCredit) {
    // Counter sales are switched off, so whatever counts below does so through the portal rule and
    // not through the branch's flags.
    Soma("N", "N", "N", "S");
    Aplicacao->SetMarca(QStringLiteral("FORD"));
    Executa("insert into FOR_PARAMETRO (EMPRESA, REVENDA, INTEGRA_AUTO_BUSCA) values (1, 1, 'S')");
    // Sale 301 has no portal order yet, and with the integration on it counts in full.
    EXPECT_DOUBLE_EQ(geral->BuscaValoresNaoFaturados(504, 0, 0, false), 100);
    Executa("insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, ORDER_ID_AUTO_BUSCA) values (1, 1, 301, 88)");
    Executa("insert into FOR_AUTO_BUSCA_PEDIDO (EMPRESA, REVENDA, ORDER_ID, PAYMENT_CODE) values (1, 1, 88, "
            "'CARD')");
    // Once the contact is tied to an order paid by another means, the sale drops out.
    EXPECT_DOUBLE_EQ(geral->BuscaValoresNaoFaturados(504, 0, 0, false), 0);
    Executa("update FOR_AUTO_BUSCA_PEDIDO set PAYMENT_CODE = 'DEALER_CREDIT'");
    EXPECT_DOUBLE_EQ(geral->BuscaValoresNaoFaturados(504, 0, 0, false), 100);
    Aplicacao->SetMarca(QStringLiteral("VW"));
    // The payment code is unchanged; under this brand the portal rule does not apply, and the 'N'
    // for counter sales decides again.
    EXPECT_DOUBLE_EQ(geral->BuscaValoresNaoFaturados(504, 0, 0, false), 0);
}

// The demo group's 4900 open, plus the unbilled values when the branch adds them.
TEST_F(NaoFaturados, TheCreditCheckAddsTheUnbilledSales) {
    Soma("S", "S", "N", "S");
    double prazo = 0;
    double vencido = 0;
    // contato is the service being closed and atual says whether its own value joins the sum.
    // prazo and vencido are filled by the call.
    const auto credito = [&](int contato, bool atual) {
        return geral->VerificaCreditoCliente(1, 1, contato, 0, 0, 504, 1, {}, Aplicacao->DataProcessamento,
                                             Aplicacao->BancoDados, prazo, vencido, {}, atual);
    };
    // The branch does not add unbilled sales yet, so the switches set by Soma have no effect on
    // the total.
    EXPECT_EQ(credito(0, false), 0);
    EXPECT_DOUBLE_EQ(prazo, 4900);
    Executa("update FIN_PARAMETRO set SOMAR_VENDAS_NAOREALIZADAS = 'S'");
    // Order 302 is the contact being closed and stays out, and budgets are off. The total goes
    // from 4900, under the group's limit of 5000, to 5030, over it, and the result from 0 to 14.
    EXPECT_EQ(credito(302, false), 14);  // 4900 + 130 of the group's counter sales
    // 5030 also shows that prazo is set anew on each call; adding to the earlier 4900 would give
    // 9930.
    EXPECT_DOUBLE_EQ(prazo, 5030);
    EXPECT_EQ(credito(302, true), 14);
    // With its own value included, order 302 adds 290: 5030 + 290 = 5320.
    EXPECT_DOUBLE_EQ(prazo, 5320);
}

// Counter sale 301 was made to 504; workshop order 40 of contact 302 (customer 504) is paid on
// condition 9. Billing 505 needs function 368 once a condition is of the approval type.
TEST_F(NaoFaturados, BillingAnotherCustomerOnAnApprovalConditionNeedsTheApproval) {
    Executa("update PEC_PECA_BALCAO set CLIENTE_ATENDIMENTO = 504 where ATENDE_BALCAO = 301");
    Executa("insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, CLIENTE) values (1, 1, 302, 504)");
    // Billing the customer the sale was made to needs no approval.
    EXPECT_EQ(geral->ValidaClienteFaturamento(1, 1, 301, 0, 504, {}), 0);
    EXPECT_EQ(geral->ValidaClienteFaturamento(1, 1, 301, 0, 505, {}), 0);  // term conditions only
    // Condition 8 is one of the two on sale 301 and is not used by order 40, which is why the
    // order still passes below. One such condition among several is enough.
    Executa("update FAT_CONDICAO_PAGAMENTO set TIPO_PAGTO = 'A' where CONDICAO = 8");
    EXPECT_EQ(geral->ValidaClienteFaturamento(1, 1, 301, 0, 505, {}), 1);  // no request yet
    EXPECT_EQ(geral->ValidaClienteFaturamento(1, 1, 302, 40, 505, QStringLiteral("E")), 0);
    Executa("update FAT_CONDICAO_PAGAMENTO set TIPO_PAGTO = 'A' where CONDICAO = 9");
    // Even with an approval condition, the order's own customer passes.
    EXPECT_EQ(geral->ValidaClienteFaturamento(1, 1, 302, 40, 504, QStringLiteral("E")), 0);
    // The service type is compared as plain text, quotes included. It equals no stored type, so no
    // condition is found and the result is 0.
    EXPECT_EQ(geral->ValidaClienteFaturamento(1, 1, 302, 40, 505, QStringLiteral("' or 'a'='a")), 0);
    struct Caso {
        const char* aprovado;
        int esperado;
    };
    // The result tells the state of the request: 2 for one not yet answered, 3 for 'C', 4 for 'B'.
    // An unknown letter counts like no request at all and gives 1.
    for (const Caso& caso : {Caso{"null", 2}, Caso{"'C'", 3}, Caso{"'B'", 4}, Caso{"'X'", 1}}) {
        // Cleared on each round so that exactly one request exists.
        Executa("delete from GER_APROVACAO");
        // The value goes in without quotes of its own, so null stays a real null and the letters
        // bring their quotes along.
        Executa(QStringLiteral("insert into GER_APROVACAO (EMPRESA, REVENDA, APROVACAO, CONTATO, FUNCAO, APROVADO) "
                               "values (1, 1, 5, 302, 368, %1)")
                    .arg(QLatin1String(caso.aprovado)));
        EXPECT_EQ(geral->ValidaClienteFaturamento(1, 1, 302, 40, 505, QStringLiteral("E")), caso.esperado)
            << caso.aprovado;
    }
}

// Request 11 is the newest of contact 77, and request 10 the newest on condition 5. A condition of
// -1 and a value of 0 mean no filter. States are numbered differently from
// ValidaClienteFaturamento: an unanswered request is 1 here, not 2.
TEST_F(NaoFaturados, OnlyTheNewestApprovalRequestCounts) {
    for (const char* sql : {
             "insert into GER_APROVACAO (EMPRESA, REVENDA, APROVACAO, CONTATO, FUNCAO, CONDICAO, VAL_SOLICITADO, "
             "APROVADO) values (1, 1, 10, 77, 50, 5, 100.5, 'S')",
             "insert into GER_APROVACAO (EMPRESA, REVENDA, APROVACAO, CONTATO, FUNCAO, CONDICAO, VAL_SOLICITADO, "
             "APROVADO) values (1, 1, 11, 77, 50, 6, 200, null)",
         }) {
        Executa(QString::fromUtf8(sql));
    }
    struct Caso {
        int condicao;
        double valor;
        int estado, aprovacao;
    };
    // The fourth case shows the order of the steps: the newest request is picked first and its
    // value compared afterwards. Request 11 is worth 200, not 100.5, so the answer is 0, and the
    // older request 10 is not offered although its value matches.
    for (const Caso& caso : {Caso{-1, 0, 1, 11}, Caso{5, 0, 3, 10}, Caso{5, 100.5, 3, 10}, Caso{-1, 100.5, 0, 0},
                             Caso{7, 0, 0, 0}}) {
        // Starts at -5 so that a 0 afterwards proves the method wrote it when nothing was found.
        int aprovacao = -5;
        EXPECT_EQ(geral->BuscaSituacaoAprovacao(1, 1, 77, 50, aprovacao, caso.condicao, caso.valor), caso.estado)
            << caso.condicao << " " << caso.valor;
        EXPECT_EQ(aprovacao, caso.aprovacao);
    }
}

// Receivables of type CR: 504 owes 100 and 200 in March and 50 in January (limit 1000); 505 owes
// 30 in February, 10 of it paid. The group's limit is 5000.
TEST_F(NaoFaturados, OpenTitlesMonthByMonthFromTheEarliest) {
    Executa("update FAT_CLIENTE set LIMITE_CREDITO = 1000 where CLIENTE = 504");
    struct Titulo {
        int titulo, cliente;
        const char* vencimento;
        double valor;
    };
    for (const Titulo& t : {Titulo{1, 504, "10/03/2026", 100}, Titulo{2, 504, "25/03/2026", 200},
                            Titulo{3, 504, "05/01/2026", 50}, Titulo{4, 505, "12/02/2026", 30}}) {
        Executa(QStringLiteral("insert into FIN_TITULO (EMPRESA, REVENDA, TITULO, DUPLICATA, CLIENTE, TIPO, "
                               "PAGAR_RECEBER, STATUS, DTA_VENCIMENTO, VAL_TITULO) values (1, 1, %1, 1, %2, 'CR', "
                               "'R', 'EM', TO_DATE('%3', 'DD/MM/YYYY'), %4)")
                    .arg(t.titulo)
                    .arg(t.cliente)
                    .arg(QLatin1String(t.vencimento))
                    .arg(t.valor));
    }
    // Marks the title of 505 as partly paid; with the payment of 10 below, only 30 - 10 = 20
    // remains open.
    Executa("update FIN_TITULO set STATUS = 'PP' where TITULO = 4 and TIPO = 'CR'");
    Executa("insert into FIN_TITULO_PAGAMENTO (EMPRESA, REVENDA, TITULO, DUPLICATA, CLIENTE, TIPO, PAGAMENTO, "
            "VAL_PAGAMENTO) values (1, 1, 4, 1, 505, 'CR', 1, 10)");
    // Turns the result into text, one "month value balance" entry per row. The table pointer is
    // set by the call, and the loop walks it even when the call returns false, so a customer
    // without titles must still yield an empty table.
    const auto meses = [this](int cliente, int grupo, bool esperado) {
        TClientDataSet* tabela = nullptr;
        EXPECT_EQ(geral->ValorTitulosAbertoMensal(tabela, cliente, grupo), esperado);
        QStringList linhas;
        for (tabela->First(); !tabela->Eof(); tabela->Next()) {
            linhas.append(QStringLiteral("%1 %2 %3").arg(tabela->FieldByName(QStringLiteral("MES")).AsString(),
                                                         tabela->FieldByName(QStringLiteral("VALOR")).AsString(),
                                                         tabela->FieldByName(QStringLiteral("SALDO")).AsString()));
        }
        return linhas.join(QStringLiteral("; "));
    };
    // The two March titles are joined into 300. Each balance is the limit less that month alone,
    // not a running one: 1000 - 300 = 700, where a running balance would be 650.
    EXPECT_EQ(meses(504, 0, true), QStringLiteral("01/2026 50 950; 03/2026 300 700"));
    // With customer 0 the group's titles are added together and measured against its limit of
    // 5000, for example 5000 - 20 = 4980 in February.
    EXPECT_EQ(meses(0, 7, true), QStringLiteral("01/2026 50 4950; 02/2026 20 4980; 03/2026 300 4700"));
    EXPECT_EQ(meses(999, 0, false), QString());
}

// Several date rules share this test because they depend on the same calendar and processing date.
// The statements build on one another: changes to the calendar, the parameters and the date stay
// in force for the lines below.
TEST_F(NaoFaturados, HolidaysValidityDatesAndLeadAlerts) {
    // Three days from Tuesday 31/03 fall on Good Friday: the Saturday after takes it; from
    // Thursday 02/04 the Sunday stays, as it is no holiday.
    EXPECT_EQ(geral->CalculaDataValidade(1, 1, 3, EncodeDate(2026, 3, 31)), EncodeDate(2026, 4, 4));
    EXPECT_EQ(geral->CalculaDataValidade(1, 1, 3, EncodeDate(2026, 4, 2)), EncodeDate(2026, 4, 5));
    // The time of day survives the move: noon on Thursday plus one day is Good Friday, so noon on
    // Saturday results.
    EXPECT_EQ(geral->CalculaDataValidade(1, 1, 1, EncodeDate(2026, 4, 2) + 0.5), EncodeDate(2026, 4, 4) + 0.5);

    EXPECT_EQ(geral->NroFeriados(EncodeDate(2026, 3, 16), EncodeDate(2026, 3, 20)), 0);
    // The result is in minutes: Saturday 21 and Sunday 22 give 2 x 1440 = 2880.
    EXPECT_EQ(geral->NroFeriados(EncodeDate(2026, 3, 20), EncodeDate(2026, 3, 23)), 2880);
    // The processing date counts only up to the end of the span.
    Aplicacao->DataProcessamento = EncodeDate(2026, 3, 22);
    // Saturday counts in full and the 22nd only until noon: 1440 + 720 = 2160.
    EXPECT_EQ(geral->NroFeriados(EncodeDate(2026, 3, 20), EncodeDate(2026, 3, 22) + 0.5), 2160);
    // With FERIADO_NACIONAL at 'S' below, a day of type 'R' is no longer counted, which leaves
    // only the 22nd, 1440 minutes.
    Executa("update GER_CALENDARIO set TIPO_FERIADO = 'R' where DTA_CALENDARIO = TO_DATE('21/03/2026', "
            "'DD/MM/YYYY')");
    Executa("delete from CAC_PARAMETRO");
    // The 24 and 48 are the limits in hours that the lead alerts at the end are measured against.
    Executa("insert into CAC_PARAMETRO (EMPRESA, REVENDA, FERIADO_NACIONAL, HORA_ALERTA_INI, HORA_ALERTA_FIM) "
            "values (1, 1, 'S', 24, 48)");
    // Moved back before the span, so that the processing date does not shorten any day in it.
    Aplicacao->DataProcessamento = EncodeDate(2026, 3, 16);
    EXPECT_EQ(geral->NroFeriados(EncodeDate(2026, 3, 20), EncodeDate(2026, 3, 23)), 1440);

    // A lead of 30 working hours, on a Thursday, between 24 and 48 hours.
    Aplicacao->DataProcessamento = EncodeDate(2026, 3, 19);
    const TDateTime agora = Aplicacao->DataHora(false, true);
    // Dates count in days, so hours are divided by 24; 30.0 keeps the fraction, since 30 / 24 in
    // integers would be 1. The days reached back to hold no holiday, so all 30 hours count.
    EXPECT_EQ(geral->BuscaStatusLeads(1, agora - 30.0 / 24), 2);
    // The state is worked out anew from the age and can go down: a lead in state 2 that is 10
    // hours old returns to 1.
    EXPECT_EQ(geral->BuscaStatusLeads(2, agora - 10.0 / 24), 1);
    EXPECT_EQ(geral->BuscaStatusLeads(1, agora - 49.0 / 24), 3);
    // State 5 is handed back unchanged, although the same age gave 2 above.
    EXPECT_EQ(geral->BuscaStatusLeads(5, agora - 30.0 / 24), 5);
}

}  // namespace
