// The workshop pair over the demo database: reopening the order of a returned invoice, all or
// nothing, and the automakers' status rows of an order.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "../parts/PecasNoBanco.h"
#include "modules/workshop/udmOficina.h"
#include "modules/workshop/udmOficinaServer.h"
#include "platform/sql/SQLConnection.h"
#include "platform/text/FormatSettings.h"

namespace {

class Oficina : public PecasNoBanco {
protected:
    void SetUp() override {
        PecasNoBanco::SetUp();
        Aplicacao->PastaExecutavel = pasta.path();
        CriaPeca();
        oficina = std::make_unique<TdmOficina>();
    }
    void TearDown() override {
        oficina.reset();
        PecasNoBanco::TearDown();
    }
    static TSQLConnection& Conexao() { return *dmConexao->SQLConnection; }
    // Reopens inside a transaction of the caller, committed when the call answers true.
    bool Reabre(int contato, const char* tipo, const QString& lista = QString()) {
        Conexao().StartTransaction();
        const bool feito = oficina->ReabreOSNotaCancelada(&Conexao(), 1, 1, contato, 7, QString::fromLatin1(tipo),
                                                          QStringLiteral("ORACLE"), lista, EncodeDate(2026, 3, 10),
                                                          QString(), false);
        if (feito) {
            Conexao().Commit();
        } else {
            Conexao().Rollback();
        }
        return feito;
    }
    void Integra(const char* nroOS, bool flag = false) {
        oficina->IntegraOSMontadora(QStringLiteral("1"), QStringLiteral("1"), QString::fromLatin1(nroOS), flag);
    }
    QStringList Status(const char* tabela = "ITC_OS_RENAULT") {
        return Linhas(QStringLiteral("select TIPO, coalesce(PROTOCOLO_RETORNO, '-') from %1 order by DTA_INCLUSAO, "
                                     "rowid")
                          .arg(QLatin1String(tabela)));
    }
    // A second workshop order: contact, order number, order situation, closing date.
    void Ordem(int contato, int nroOS, int situacao, const char* encerramento = "null") {
        Executa(QStringLiteral("insert into OFI_ORDEM_SERVICO (EMPRESA, REVENDA, NRO_OS, CONTATO, SITUACAO_OS, "
                               "DTA_ENCERRAMENTO) values (1, 1, %1, %2, %3, %4)")
                    .arg(nroOS)
                    .arg(contato)
                    .arg(situacao)
                    .arg(QLatin1String(encerramento)));
    }

    QTemporaryDir pasta;
    std::unique_ptr<TdmOficina> oficina;
};

TEST_F(Oficina, ReopensTheDemoOrderClosedByItsInvoice) {
    ASSERT_TRUE(Reabre(900003, "E"));

    EXPECT_EQ(Linhas("select SITUACAO_OS, coalesce(DTA_ENCERRAMENTO, 'x'), SERVICO_EXTERNO, "
                     "coalesce(USU_FECHAMENTO_EXT, 'x') from OFI_ORDEM_SERVICO where NRO_OS = 5102"),
              QStringList{"1|x|1|x"});
    EXPECT_EQ(Linhas("select SITUACAO, coalesce(ORDEM_NFSE_DESTE_SERVICO, 'x'), VAL_DESCONTO from OFI_SERVICO_OS "
                     "where NRO_OS = 5102"),
              QStringList{"F|x|10"});
    EXPECT_EQ(Linhas("select SITUACAO from OFI_PECA_OS where NRO_OS = 5102"), QStringList{"R"});
    EXPECT_EQ(Linhas("select SITUACAO, coalesce(CONTADOR_CUPOM_FISCAL, 'x') from OFI_SOLICITACAO where CONTATO = "
                     "900003"),
              QStringList{"6|x"});
    EXPECT_EQ(Linhas("select SITUACAO from OFI_ORCAMENTO where CONTATO = 900003"), QStringList{"1"});
    EXPECT_EQ(Linhas("select SITUACAO from OFI_ATENDIMENTO where CONTATO = 900003"), QStringList{"1"});
    EXPECT_EQ(Linhas("select SITUACAO from CAC_CONTATO where CONTATO = 900003"), QStringList{"A"});
    EXPECT_EQ(Linhas("select PROVIDENCIA, USUARIO, TIPO_PROVIDENCIA, SUB_TIPO_PROVIDENCIA, DES_PROVIDENCIA, "
                     "ATIVO_PASSIVO, USUARIO_ENCAMINHADO, TO_CHAR(DTA_PROVIDENCIA, 'DD/MM/YYYY') from CAC_PROVIDENCIA "
                     "where CONTATO = 900003 and PROVIDENCIA = 2"),
              QStringList{"2|7|C|R|CANCELAMENTO DE NF|P|7|10/03/2026"});
    EXPECT_EQ(Conta("OFI_FICHA_MOVIMENTO where NRO_OS = 5102"), 0);
    EXPECT_EQ(Linhas("select QTD_ALOCADA from PEC_ITEM_REVENDA where ITEM_ESTOQUE = 14 and REVENDA = 1"),
              QStringList{"2"});

    // The automaker's status of the reopened order, after the stamp of its last change.
    Aplicacao->SetMarca(QStringLiteral("FORD"));
    Integra("5102");
    EXPECT_EQ(Status(), QStringList{"AA|INCLUSAO AUTOMATICA DUDA"});
    EXPECT_EQ(Conta("OFI_ORDEM_SERVICO where NRO_OS = 5102 and DTA_ULTIMA_ALTERACAO is not null"), 1);
}

TEST_F(Oficina, AFailureInMidReopeningLeavesEverythingAsItWas) {
    // The record movements go last among the writes; without their table the step fails.
    Executa(QStringLiteral("drop table OFI_FICHA_MOVIMENTO"));
    const QStringList antes = Banco();

    EXPECT_FALSE(Reabre(900003, "E"));

    EXPECT_EQ(Banco(), antes);
}

TEST_F(Oficina, EdgeCasesOfReopening) {
    // A contact without a workshop order, and an order numbered 0: nothing is written either way.
    const QStringList antes = Banco();
    EXPECT_FALSE(Reabre(123456, "E"));
    Ordem(900010, 0, 9);
    const QStringList comOrdemZero = Banco();
    EXPECT_TRUE(Reabre(900010, "E"));
    EXPECT_EQ(Banco(), comOrdemZero);
    EXPECT_NE(antes, comOrdemZero);

    // A request list that is not numbers is refused, not written into the statement.
    Aplicacao->SetMarca(QStringLiteral("SCA"));
    Executa(QStringLiteral("update OFI_PARAMETRO set ENCERRAR_OS_POR_SOLICITACAO = 'S'"));
    EXPECT_FALSE(Reabre(900003, "E", QStringLiteral("1) or (1=1")));
    EXPECT_EQ(Linhas("select SITUACAO_OS from OFI_ORDEM_SERVICO where NRO_OS = 5102"), QStringList{"9"});
}

TEST_F(Oficina, ScaniaPmsTypeTouchesOnlyItsRequest) {
    Aplicacao->SetMarca(QStringLiteral("SCA"));
    Executa(QStringLiteral("insert into OFI_TIPO_SERVICO (EMPRESA, REVENDA, TIPO_SERVICO, TIPO_SERVICO_OS) values "
                           "(1, 1, 'PMS', 'C')"));
    Ordem(900020, 6001, 9, "TO_DATE('05/03/2026', 'DD/MM/YYYY')");
    for (int solicitacao : {11, 12}) {
        Executa(QStringLiteral("insert into OFI_SOLICITACAO (EMPRESA, REVENDA, CONTATO, NRO_SOLICITACAO, NRO_OS, "
                               "TIPO_SERVICO, TIPO_SERVICO_OS, SITUACAO) values (1, 1, 900020, %1, 6001, 'PMS', 'C', "
                               "9)")
                    .arg(solicitacao));
        Executa(QStringLiteral("insert into OFI_PECA_OS (EMPRESA, REVENDA, NRO_OS, NRO_LANCAMENTO, CONTATO, "
                               "NRO_SOLICITACAO, ITEM_ESTOQUE, TIPO_SERVICO, QUANTIDADE, TIPO_LANCAMENTO, SITUACAO) "
                               "values (1, 1, 6001, %1, 900020, %1, 13, 'PMS', 1, 1, 'F')")
                    .arg(solicitacao));
    }
    EXPECT_TRUE(Reabre(900020, "C12"));
    EXPECT_EQ(Linhas("select NRO_SOLICITACAO, SITUACAO from OFI_PECA_OS where NRO_OS = 6001 order by 1"),
              (QStringList{"11|F", "12|R"}));
    EXPECT_EQ(Linhas("select NRO_SOLICITACAO, SITUACAO, coalesce(PEND_FRENTE_CAIXA, 'x') from OFI_SOLICITACAO "
                     "where CONTATO = 900020 order by 1"),
              (QStringList{"11|9|x", "12|6|S"}));
    EXPECT_EQ(Linhas("select SITUACAO_OS, SERVICO_PMS_SCANIA from OFI_ORDEM_SERVICO where NRO_OS = 6001"),
              QStringList{"1|7"});
}

TEST_F(Oficina, AllocatesFractionalQuantitiesWhateverTheDecimalSeparator) {
    TFormatSettingsGuard guarda;
    FormatSettings().DecimalSeparator = QLatin1Char(',');
    Executa(QStringLiteral("update OFI_PECA_OS set QUANTIDADE = 1.5 where NRO_OS = 5102"));
    ASSERT_TRUE(Reabre(900003, "E"));
    EXPECT_EQ(Linhas("select QTD_ALOCADA from PEC_ITEM_REVENDA where ITEM_ESTOQUE = 14 and REVENDA = 1"),
              QStringList{"1.5"});
    EXPECT_EQ(FormatSettings().DecimalSeparator, QLatin1Char(','));
}

TEST_F(Oficina, PeugeotReopeningUntiesTheRevisionInvoiceContact) {
    Aplicacao->SetMarca(QStringLiteral("PEUG"));
    Executa(QStringLiteral("update OFI_ORDEM_SERVICO set CONTATO_NFREVISAO_HONDA = 900003 where NRO_OS = 5102"));
    ASSERT_TRUE(Reabre(900003, "E"));
    EXPECT_EQ(Linhas("select coalesce(CONTATO_NFREVISAO_HONDA, 'x'), SITUACAO_OS from OFI_ORDEM_SERVICO where "
                     "NRO_OS = 5102"),
              QStringList{"x|1"});
}

TEST_F(Oficina, IntegrationWritesNothingForAnInvalidOrderAndOnlyTheStampForOtherBrands) {
    Aplicacao->SetMarca(QStringLiteral("FORD"));
    for (const char* ordem : {"0", "abc", ""}) {
        Integra(ordem);
    }
    EXPECT_EQ(Conta("OFI_ORDEM_SERVICO where DTA_ULTIMA_ALTERACAO is not null"), 0);
    EXPECT_TRUE(Status().isEmpty());

    Aplicacao->SetMarca(QStringLiteral("VW"));
    Integra("5102");
    EXPECT_EQ(Conta("OFI_ORDEM_SERVICO where DTA_ULTIMA_ALTERACAO is not null"), 1);
    EXPECT_TRUE(Status().isEmpty());
}

TEST_F(Oficina, FcaStatusRowsFollowTheOrder) {
    Aplicacao->SetMarca(QStringLiteral("FIAT"));
    Ordem(900030, 7001, 7);
    Ordem(900031, 7002, 1);
    Integra("5102");  // closing date set: "E"
    Integra("7001");  // situation 7: "C"
    Integra("7002");  // open: "A"
    Integra("7002", true);
    EXPECT_EQ(Linhas("select NRO_OS, TIPO from ITC_OS_RENAULT order by rowid"),
              (QStringList{"5102|E", "7001|C", "7002|A", "7002|FA"}));
    EXPECT_EQ(Conta("ITC_OS_FCA"), 0);

    Executa(QStringLiteral("insert into FCA_PARAMETRO (EMPRESA, REVENDA, UTILIZA_INT_OS_20) values (1, 1, 'S')"));
    Integra("7001");
    EXPECT_EQ(Linhas("select NRO_OS, TIPO from ITC_OS_FCA"), QStringList{"7001|C"});
}

TEST_F(Oficina, AFailingIntegrationWritesNoneOfItsRowsAndIsLogged) {
    Aplicacao->SetMarca(QStringLiteral("JEEP"));
    Executa(QStringLiteral("insert into FCA_PARAMETRO (EMPRESA, REVENDA, UTILIZA_INT_OS_20) values (1, 1, 'S')"));
    Executa(QStringLiteral("drop table ITC_OS_FCA"));
    Integra("5102");
    EXPECT_TRUE(Status().isEmpty());
    QFile log(QDir(pasta.path()).filePath(QStringLiteral("LogIntegraOSMontadora.txt")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(log.readAll()).contains(QStringLiteral("OS 5102: ")));
}

TEST_F(Oficina, FordMarksTheEndOfAPartsWaitBeforeTheNextStatus) {
    Aplicacao->SetMarca(QStringLiteral("FORD"));
    Executa(QStringLiteral("update OFI_SERVICO_OS set SITUACAO_SERVICO = 'E' where NRO_OS = 5102"));
    Executa(QStringLiteral("update OFI_ORDEM_SERVICO set SITUACAO_OS = 1 where NRO_OS = 5102"));
    Executa(QStringLiteral("insert into ITC_OS_RENAULT (EMPRESA, REVENDA, NRO_OS, TIPO, DTA_INCLUSAO) values (1, 1, "
                           "5102, 'TS', TO_DATE('01/03/2026', 'DD/MM/YYYY'))"));
    Integra("5102");
    EXPECT_EQ(Linhas("select TIPO from ITC_OS_RENAULT order by DTA_INCLUSAO"), (QStringList{"TS", "TR", "TA"}));
    const QStringList segundos = Linhas(
        "select cast(round((julianday(max(DTA_INCLUSAO)) - julianday(min(DTA_INCLUSAO))) * 86400) as integer) from "
        "ITC_OS_RENAULT where TIPO in ('TR', 'TA')");
    EXPECT_EQ(segundos, QStringList{"1"});
}

TEST_F(Oficina, HyundaiWritesAnUnchangedOrderOnceWhileUntransmitted) {
    Aplicacao->SetMarca(QStringLiteral("HYUN"));
    Executa(QStringLiteral("insert into HYU_PARAMETRO (EMPRESA, REVENDA, INTEGRA_SAP_OS) values (1, 1, 'S')"));
    Ordem(900040, 8001, 1);
    Integra("8001");
    Integra("8001");
    EXPECT_EQ(Status("ITC_OS_HYUNDAI"), QStringList{"V|-"});
    // Transmitted, then the order gets a request: an inclusion row.
    Executa(QStringLiteral("update ITC_OS_HYUNDAI set DTA_TRANSMISSAO = TO_DATE('01/03/2026', 'DD/MM/YYYY')"));
    Integra("8001");
    EXPECT_EQ(Linhas("select TIPO from ITC_OS_HYUNDAI order by rowid"), (QStringList{"V", "A"}));
}

}  // namespace
