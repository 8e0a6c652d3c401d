// The automaker exchange intervals and the workshop-order reopening check on the embedded database.
#include "../funcoes/FuncoesGeraisNoBanco.h"

namespace {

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
    void Servico(int numero) {
        Executa(QStringLiteral("insert into FAT_MOVIMENTO_SERVICO (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, "
                               "SERIE_NOTA_FISCAL, TIPO_TRANSACAO, CONTADOR, ORDEM, SERVICO) values (1, 1, %1, '1', "
                               "'S51', 1, 1, 5)")
                    .arg(numero));
    }
    bool Reabre(int operacao) {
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
    Executa(QStringLiteral("insert into FOR_PARAMETRO (EMPRESA, REVENDA, FREQUENCIA_LEADS, FREQUENCIA_SEIS, "
                           "FREQUENCIA_AGENDA) values (1, 1, 10, 20, 30)"));
    Executa(QStringLiteral("insert into TRO_PARAMETRO (EMPRESA, REVENDA, FREQUENCIA_AGENDA) values (1, 1, 35)"));
    Executa(QStringLiteral("insert into CUM_PARAMETRO (EMPRESA, REVENDA, FREQUENCIA_ENV, FREQUENCIA_IMP) values "
                           "(1, 1, 40, 45)"));
    EXPECT_EQ(funcoes->BuscaFrequenciaFordFacil(9, 9), 10);
    EXPECT_EQ(funcoes->BuscaFrequenciaFordSEIS(9, 9), 20);
    EXPECT_EQ(funcoes->BuscaFrequenciaAgendaFord(9, 9), 30);
    Aplicacao->SetMarca(QStringLiteral("TROL"));
    EXPECT_EQ(funcoes->BuscaFrequenciaAgendaFord(9, 9), 35);
    EXPECT_EQ(funcoes->BuscaFrequenciaPartnet(1, 9, 9), 40);
    EXPECT_EQ(funcoes->BuscaFrequenciaPartnet(0, 9, 9), 45);
    EXPECT_EQ(funcoes->BuscaFrequenciaAgendaRemessa(9, 9), 0);
}

TEST_F(MontadorasTest, LeadContactsCollectedOnce) {
    Aplicacao->DataProcessamento = EncodeDate(2026, 3, 15);
    Executa(QStringLiteral("insert into GER_DEPARTAMENTO (EMPRESA, REVENDA, DEPARTAMENTO, IDENTIFICACAO) values (1, 1, "
                           "30, 'V'), (1, 1, 31, 'O')"));
    const auto contato = [this](int numero, int departamento, const char* origem, const char* descricao) {
        Executa(QStringLiteral("insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, DEPARTAMENTO, ORIGEM, DES_CONTATO, "
                               "DTA_CONTATO) values (1, 1, %1, %2, '%3', '%4', TO_DATE('14/03/2026', 'DD/MM/YYYY'))")
                    .arg(numero)
                    .arg(departamento)
                    .arg(QString::fromLatin1(origem), QString::fromLatin1(descricao)));
    };
    contato(10, 30, "P", "Visita");               // no proposal nor interest: FL
    contato(11, 30, "P", "Proposta");             // cancelled proposal without the automaker's order
    contato(12, 30, "E", "Email");                // origin E: nothing
    contato(13, 30, "P", "Proposta");             // approved proposal: AP
    contato(14, 30, "E", "RECEBIMENTO VEICULO");  // vehicle receipt: RB
    contato(15, 31, "P", "Oficina");              // not a vehicle department
    Executa(QStringLiteral("insert into VEI_PROPOSTA (EMPRESA, PROPOSTA, CONTATO, SITUACAO, VEICULO) values (1, 1, 11, "
                           "'8', 'V1'), (1, 2, 13, '2', 'V2')"));
    funcoes->PesquisaContatosFordFacil();
    funcoes->PesquisaContatosFordFacil();
    EXPECT_EQ(Linhas(QStringLiteral("select CONTATO, PROVIDENCIA, PROPOSTA, VEICULO, TIPO_REMESSA, SITUACAO from "
                                    "FOR_FORD_FACIL order by CONTATO")),
              QStringList({QStringLiteral("10|0|<null>|<null>|FL|0"), QStringLiteral("13|0|2|V2|AP|0"),
                           QStringLiteral("14|0|<null>|<null>|RB|0")}));
}

}  // namespace
