// The automaker exchange intervals and the workshop-order reopening check on the embedded database.
#include "../funcoes/FuncoesGeraisNoBanco.h"

namespace {

// Exercises DeveReabrirOS and the BuscaFrequencia look-ups through rows written with plain SQL.
// SetUp leaves a billed invoice and its external order, both tied to contact 40; the reopening
// test then adds service lines and a cancelled invoice step by step, so each expectation depends
// on the rows written before it. Reabre passes the fixture's own members as output arguments, and
// the test reads them after the call. The interval test fills one parameter row per table and
// switches the session brand halfway, so its order matters too.
class MontadorasTest : public FuncoesGeraisNoBanco {
protected:
    void SetUp() override {
        FuncoesGeraisNoBanco::SetUp();
        CriaGeral();
        CriaFuncoes();
        // The billed invoice of operation 500 for contact 40, an external order.
        Nota(10, 500, 'F', QStringLiteral("E"), QStringLiteral("01/03/2026"));
        Executa(QStringLiteral("insert into OFI_ORDEM_SERVICO (EMPRESA, REVENDA, NRO_OS, CONTATO, SERVICO_EXTERNO, "
                               "SERVICO_INTERNO) values (1, 1, 70, 40, 9, 0)"));
    }
    // Company 1, branch 1, series '1', transaction S51 and contact 40 are fixed, so two invoices
    // differ in key only by their number. Contact 40 must stay equal to that of order 70.
    void Nota(int numero, int operacao, char status, const QString& tipoOS, const QString& data) {
        Executa(QStringLiteral("insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, "
                               "SERIE_NOTA_FISCAL, TIPO_TRANSACAO, CONTADOR, CONTATO, FATOPERACAO, STATUS, TIPO_OS, "
                               "TIPO_NF_OS, SOLICITACOES_OS, DTA_PROCESSAMENTO) values (1, 1, %1, '1', 'S51', 1, 40, "
                               "%2, '%3', '%4', 'S', '1,2', TO_DATE('%5', 'DD/MM/YYYY'))")
                    .arg(numero)
                    .arg(operacao)
                    .arg(QLatin1Char(status))
                    .arg(tipoOS, data));
    }
    // The key columns repeat the fixed values of Nota; change them together, or the line no longer
    // belongs to its invoice.
    void Servico(int numero) {
        Executa(QStringLiteral("insert into FAT_MOVIMENTO_SERVICO (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, "
                               "SERIE_NOTA_FISCAL, TIPO_TRANSACAO, CONTADOR, ORDEM, SERVICO) values (1, 1, %1, '1', "
                               "'S51', 1, 1, 5)")
                    .arg(numero));
    }
    bool Reabre(int operacao) {
        // The outputs start with junk, so a later check for empty or 0 proves that the call
        // cleared them itself, even when it returned false.
        tipoOS = tipoNF = solicitacoes = QStringLiteral("lixo");
        contato = -1;
        return funcoes->DeveReabrirOS(operacao, tipoOS, tipoNF, contato, solicitacoes);
    }
    QString tipoOS, tipoNF, solicitacoes;
    qint64 contato = 0;
};

TEST_F(MontadorasTest, ReopensOnlyWhenTheLatestServiceInvoiceWasCancelled) {
    // No service invoice: true, but nothing for the caller to reopen.
    EXPECT_TRUE(Reabre(500));
    EXPECT_EQ(contato, 0);
    EXPECT_TRUE(tipoOS.isEmpty() && tipoNF.isEmpty() && solicitacoes.isEmpty());

    Servico(10);
    EXPECT_FALSE(Reabre(500));  // the latest one stands
    // Invoice 11 belongs to operation 501 and is dated four days after invoice 10, yet the
    // question stays on operation 500: the newer cancelled invoice decides, not the one asked
    // about.
    Nota(11, 501, 'C', QStringLiteral("E"), QStringLiteral("05/03/2026"));
    Servico(11);
    EXPECT_TRUE(Reabre(500));
    EXPECT_EQ(contato, 40);
    EXPECT_EQ(tipoOS, QStringLiteral("E"));
    EXPECT_EQ(tipoNF, QStringLiteral("S"));
    EXPECT_TRUE(solicitacoes.isEmpty());  // closing by request is the truck brand's

    EXPECT_FALSE(Reabre(501));  // not a billed invoice
    EXPECT_EQ(contato, 0);
    EXPECT_TRUE(tipoOS.isEmpty());
    EXPECT_FALSE(Reabre(999));
    // The order is no external one any more.
    Executa(QStringLiteral("update OFI_ORDEM_SERVICO set SERVICO_EXTERNO = 0"));
    EXPECT_FALSE(Reabre(500));
}

TEST_F(MontadorasTest, IntervalsOfTheSessionBranch) {
    // Each interval in these three inserts has a different value, so a result tells which table
    // and column it came from.
    Executa(QStringLiteral("insert into FOR_PARAMETRO (EMPRESA, REVENDA, FREQUENCIA_LEADS, FREQUENCIA_SEIS, "
                           "FREQUENCIA_AGENDA) values (1, 1, 10, 20, 30)"));
    Executa(QStringLiteral("insert into TRO_PARAMETRO (EMPRESA, REVENDA, FREQUENCIA_AGENDA) values (1, 1, 35)"));
    Executa(QStringLiteral("insert into CUM_PARAMETRO (EMPRESA, REVENDA, FREQUENCIA_ENV, FREQUENCIA_IMP) values "
                           "(1, 1, 40, 45)"));
    // No row exists for 9, 9; the values of branch 1 come back because the session's branch is
    // used instead of the arguments.
    EXPECT_EQ(funcoes->BuscaFrequenciaFordFacil(9, 9), 10);
    EXPECT_EQ(funcoes->BuscaFrequenciaFordSEIS(9, 9), 20);
    EXPECT_EQ(funcoes->BuscaFrequenciaAgendaFord(9, 9), 30);
    Aplicacao->SetMarca(QStringLiteral("TROL"));
    // The same call now reads 35 from TRO_PARAMETRO instead of 30 from FOR_PARAMETRO.
    EXPECT_EQ(funcoes->BuscaFrequenciaAgendaFord(9, 9), 35);
    // The first argument picks the column: 1 gives FREQUENCIA_ENV, 0 gives FREQUENCIA_IMP.
    EXPECT_EQ(funcoes->BuscaFrequenciaPartnet(1, 9, 9), 40);
    EXPECT_EQ(funcoes->BuscaFrequenciaPartnet(0, 9, 9), 45);
    EXPECT_EQ(funcoes->BuscaFrequenciaAgendaRemessa(9, 9), 0);
}

}  // namespace
