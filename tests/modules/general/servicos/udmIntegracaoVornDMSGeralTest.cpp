// The customer credit check on the demo database: group 7 (customers 504 and 505) with a limit of
// 5000 and a title of 504 overdue since 06/03/2026; the branch blocks after 30 days at the counter
// and in the workshop.
#include "modules/general/sales/udmIntegracaoVornDMSFuncoesGerais.h"
#include "modules/general/sales/udmIntegracaoVornDMSGeral.h"
#include "support/ConexaoDeTeste.h"
#include "support/PrintQString.h"

namespace {

// Checks the number the credit check returns, where 0 means no restriction and other values name
// the reason. Tests change the demo rows through SQL, call Verifica with a date that sets the age
// of the overdue title, and compare the code. Changes pile up within a test, so later expectations
// rest on the earlier updates and the order of the statements matters. The last test leaves credit
// aside and checks how a customer is classed.
class CreditoTest : public ConexaoDeTeste {
protected:
    CreditoTest() : ConexaoDeTeste(true) {}
    int Verifica(int cliente, const char* data, int status = 1, int contato = 0, const QString& parcelas = {}) {
        TModuloDaChamada<TdmIntegracaoVornDMSGeral> modulo(dmIntegracaoVornDMSGeral);
        // The module takes contato before cliente, while this helper takes cliente first and
        // contato fourth. Both are int, so a swap would compile unnoticed.
        return modulo->VerificaCreditoClienteA(dmConexao->SQLConnection, 1, 1, contato, 1, 0, cliente, status,
                                               QString(), QString::fromLatin1(data), QStringLiteral("ORACLE"),
                                               parcelas);
    }
    // Contact 800 of the counter, its sale of 1000.00 on term.
    void VendaAPrazo() {
        // Condition 60 has to exist with TIPO_PAGTO 'P' for the payment row that refers to it to
        // count as a sale on term.
        Executa(QStringLiteral("insert into FAT_CONDICAO_PAGAMENTO (EMPRESA, CONDICAO, TIPO_PAGTO) values (1, 60, "
                               "'P')"));
        Executa(QStringLiteral("insert into OFI_FORMA_PAGAMENTO (EMPRESA, REVENDA, CONTATO, CONTADOR, CONDICAO, "
                               "NRO_DIAS, VALOR, ORIGEM) values (1, 1, 800, 1, 60, 30, 1000, 'P')"));
    }
};

TEST_F(CreditoTest, RestrictionCodesOnTheDemoGroup) {
    struct Caso {
        const char* descricao;
        const char* ajuste;
        const char* desfaz;
        int cliente;
        const char* data;
        int status, contato, esperado;
    };
    // The rows share one database, so desfaz must put back the demo value that ajuste changed, or
    // the next rows start from a wrong state. Ages are counted from 06/03/2026: 15/04 is 40 days,
    // past the limit of 30, and gives 4; 20/03 is 14 days and gives 0. The returned cheque is
    // tried at 14 days to show its own 8, then at 40 days, where 4 wins.
    const Caso casos[] = {
        {"overdue 40 days", "", "", 504, "15/04/2026", 1, 0, 4},
        {"overdue 14 days", "", "", 504, "20/03/2026", 1, 0, 0},
        {"overdue the day before, blocking days 0", "update FIN_PARAMETRO set DIAS_BLOQUEIO_CREDITO = 0",
         "update FIN_PARAMETRO set DIAS_BLOQUEIO_CREDITO = 30", 504,
         "07/03/2026", 1, 0, 4},
        {"counter flag off: no age rule", "update FIN_PARAMETRO set DIAS_BLOQUEIO_CREDITO_BALCAO = 'N'",
         "update FIN_PARAMETRO set DIAS_BLOQUEIO_CREDITO_BALCAO = 'S'", 504,
         "15/04/2026", 1, 0, 0},
        {"no blocking days: no age rule", "update FIN_PARAMETRO set DIAS_BLOQUEIO_CREDITO = null",
         "update FIN_PARAMETRO set DIAS_BLOQUEIO_CREDITO = 30", 504,
         "15/04/2026", 1, 0, 0},
        {"returned cheque", "update FIN_TITULO set STATUS = 'CD' where TITULO = 9002",
         "update FIN_TITULO set STATUS = 'EM' where TITULO = 9002", 504, "20/03/2026", 1, 0, 8},
        {"overdue beats returned cheque", "update FIN_TITULO set STATUS = 'CD' where TITULO = 9002",
         "update FIN_TITULO set STATUS = 'EM' where TITULO = 9002", 504, "15/04/2026", 1, 0, 4},
        {"block 3", "update FAT_GRUPO_CLIENTE set BLOQUEIO_CREDITO = '3'",
         "update FAT_GRUPO_CLIENTE set BLOQUEIO_CREDITO = '1'", 505, "20/03/2026", 1, 0, 11},
        {"no block: nothing but the last visit", "update FAT_GRUPO_CLIENTE set BLOQUEIO_CREDITO = '0'",
         "update FAT_GRUPO_CLIENTE set BLOQUEIO_CREDITO = '1'", 504,
         "15/04/2026", 1, 0, 0},
        {"status 2 without a sale on term skips the overdue rule", "", "", 504, "15/04/2026", 2, 0, 0},
        {"group off: the customer alone has no credit data", "update FIN_PARAMETRO set UTILIZAR_LIMITE_GRUPO = 'N'",
         "update FIN_PARAMETRO set UTILIZAR_LIMITE_GRUPO = 'S'", 504, "15/04/2026", 1, 0, 0},
    };
    for (const Caso& caso : casos) {
        // An empty statement means the demo data serves as it is and nothing is run.
        if (*caso.ajuste) {
            Executa(QString::fromLatin1(caso.ajuste));
        }
        // EXPECT rather than ASSERT lets a wrong code be reported while the undo below still runs
        // for the following rows.
        EXPECT_EQ(Verifica(caso.cliente, caso.data, caso.status, caso.contato), caso.esperado) << caso.descricao;
        if (*caso.desfaz) {
            Executa(QString::fromLatin1(caso.desfaz));
        }
    }
}

TEST_F(CreditoTest, SaleOnTermAgainstTheLimitOverallAndByMonth) {
    VendaAPrazo();
    // 6700.00 open, 800.00 paid, 1000.00 of the sale: over 5000.
    EXPECT_EQ(Verifica(504, "20/03/2026", 1, 800), 3);
    Executa(QStringLiteral("update FAT_GRUPO_CLIENTE set LIMITE_CREDITO = 10000"));
    // The same sale fits under 10000: even with the paid amount counted in, the total is 8500.
    EXPECT_EQ(Verifica(504, "20/03/2026", 1, 800), 0);
    // From here the limit no longer restricts, so the codes come from the group's own marks:
    // SITUACAO_CREDITO '0' gives 1 and, with that set back to '1', BLOQUEIO_CREDITO '4' gives 2.
    Executa(QStringLiteral("update FAT_GRUPO_CLIENTE set SITUACAO_CREDITO = '0'"));
    EXPECT_EQ(Verifica(504, "20/03/2026", 1, 800), 1);
    Executa(QStringLiteral("update FAT_GRUPO_CLIENTE set SITUACAO_CREDITO = '1', BLOQUEIO_CREDITO = '4'"));
    EXPECT_EQ(Verifica(504, "20/03/2026", 1, 800), 2);

    // By month: April holds 3500.00 of titles; its instalment of 1000.00 fits, one of 2000.00 not.
    Executa(QStringLiteral("update FAT_GRUPO_CLIENTE set SITUACAO_CREDITO = '2', BLOQUEIO_CREDITO = '1', "
                           "LIMITE_CREDITO = 5000"));
    Executa(QStringLiteral("update FIN_PARAMETRO set LIMITE_CREDITO_MENSAL = 'S'"));
    // An instalment is written as days||value, one to a line. 30 days from 15/03 is 14/04, so
    // April reaches 3500 + 1000 = 4500, under 5000.
    EXPECT_EQ(Verifica(504, "15/03/2026", 1, 800, QStringLiteral("30||1000")), 0);
    // The first instalment stays in March; the second brings April to 3500 + 2000 = 5500, and one
    // month over the limit is enough for 3.
    EXPECT_EQ(Verifica(504, "15/03/2026", 1, 800, QStringLiteral("0||10\n30||2000")), 3);
    EXPECT_EQ(Verifica(504, "15/03/2026", 1, 800), 3);  // no instalments: the overall form
    // An instalment without its value is an error for the caller, not an instalment of zero.
    EXPECT_THROW(Verifica(504, "15/03/2026", 1, 800, QStringLiteral("30")), std::exception);
}

TEST_F(CreditoTest, ApprovalShortCutAndTheLastVisit) {
    VendaAPrazo();
    Executa(QStringLiteral("update FAT_GRUPO_CLIENTE set LIMITE_CREDITO = 10000"));
    Executa(QStringLiteral("insert into GER_APROVACAO (EMPRESA, REVENDA, APROVACAO, CONTATO, APROVADO) values "
                           "(1, 1, 1, 800, 'N')"));
    // Status 3 with an approval marked 'N' gets no relief: at 40 days overdue the answer is still
    // 4.
    EXPECT_EQ(Verifica(504, "15/04/2026", 3, 800), 4);
    Executa(QStringLiteral("insert into GER_APROVACAO (EMPRESA, REVENDA, APROVACAO, CONTATO, APROVADO) values "
                           "(1, 1, 2, 800, 'S')"));
    // One approval marked 'S' is enough to clear the restriction, although the 'N' row for the
    // same contact remains.
    EXPECT_EQ(Verifica(504, "15/04/2026", 3, 800), 0);

    // A workshop contact of a person never seen: 9, over the overdue 4 and without a credit block.
    Executa(QStringLiteral("insert into GER_DEPARTAMENTO (EMPRESA, REVENDA, DEPARTAMENTO, IDENTIFICACAO) values "
                           "(1, 1, 40, 'O')"));
    // This row ties contact 800 to department 40, whose IDENTIFICACAO is 'O', and so makes it a
    // workshop contact.
    Executa(QStringLiteral("insert into OFI_ATENDIMENTO (EMPRESA, REVENDA, ATENDIMENTO, CONTATO, DEPARTAMENTO) "
                           "values (1, 1, 800, 800, 40)"));
    Executa(QStringLiteral("update OFI_PARAMETRO set BLOQUEAR_CLIENTE_SEM_CREDITO = 'S', BLOQUEAR_PF_SEM_PASSAGEM "
                           "= 90"));
    Executa(QStringLiteral("update FAT_CLIENTE set FISJUR = 'F', DTA_ULTIMO_MOVIMENTO = null where CLIENTE = 504"));
    EXPECT_EQ(Verifica(504, "15/04/2026", 1, 800), 9);
    Executa(QStringLiteral("update FAT_CLIENTE set DTA_ULTIMO_MOVIMENTO = TO_DATE('01/03/2026', 'DD/MM/YYYY') "
                           "where CLIENTE = 504"));
    // The last visit on 01/03 is 45 days back, within the 90 allowed, so the overdue code shows
    // again. The 'S' approval is still stored but does not help at status 1.
    EXPECT_EQ(Verifica(504, "15/04/2026", 1, 800), 4);
    Executa(QStringLiteral("update FAT_GRUPO_CLIENTE set BLOQUEIO_CREDITO = '0'"));
    Executa(QStringLiteral("update FAT_CLIENTE set DTA_ULTIMO_MOVIMENTO = null where CLIENTE = 504"));
    // With the block at '0' the overdue title no longer counts, yet the missing visit still gives
    // 9.
    EXPECT_EQ(Verifica(504, "15/04/2026", 1, 800), 9);
}

TEST_F(CreditoTest, DemoFleetCustomerIsClassedOne) {
    TModuloDaChamada<TdmIntegracaoVornDMSFuncoesGerais> modulo(dmIntegracaoVornDMSFuncoesGerais);
    EXPECT_EQ(modulo->ClassificaCliente(dmConexao->SQLConnection, 1, 1, 801, QStringLiteral("ORACLE"),
                                        QStringLiteral("15/03/2026"), 0),
              1);
    // The class is not just returned: it must also be stored on the customer.
    EXPECT_EQ(Linhas(QStringLiteral("select TIPOCLI from FAT_CLIENTE where CLIENTE = 801")),
              QStringList{QStringLiteral("1")});
}

}  // namespace
