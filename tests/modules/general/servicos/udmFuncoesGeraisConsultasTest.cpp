// Parameter look-ups and small checks on the embedded database: the CMC-7 parts, the customer's
// state, the inventory ownership code, the maintenance contracts and the module switches.
#include "../funcoes/FuncoesGeraisNoBanco.h"

namespace {

class ConsultasTest : public FuncoesGeraisNoBanco {
protected:
    void SetUp() override {
        FuncoesGeraisNoBanco::SetUp();
        CriaFuncoes();
        servidor = funcoes->dmFuncoesGeraisServer;
    }
    TdmFuncoesGeraisServer* servidor = nullptr;
    CallbackGravado callback;
};

TEST_F(ConsultasTest, Cmc7LineInParts) {
    Executa(QStringLiteral("insert into GER_CONFIGURACAO_CMC7 (NRO_BANCO, NRO_DIGITOS_CONTA) values (341, 6)"));
    int banco = -1, agencia = -1, cheque = -1;
    QString conta = QStringLiteral("x");
    // Bank 341, agency 1234, cheque 000123, account in positions 23 to 32.
    EXPECT_TRUE(servidor->RetornaCMC7Dividido(QStringLiteral("<34112345<0180001235>900000123456:"), banco, agencia,
                                              cheque, conta));
    EXPECT_EQ(banco, 341);
    EXPECT_EQ(agencia, 1234);
    EXPECT_EQ(cheque, 123);
    EXPECT_EQ(conta, QStringLiteral("012345"));
    EXPECT_TRUE(servidor->RetornaCMC7Dividido(QStringLiteral("<23712345<0180001235>900000123456:"), banco, agencia,
                                              cheque, conta));
    EXPECT_TRUE(conta.isEmpty());  // bank without configuration
    EXPECT_FALSE(servidor->RetornaCMC7Dividido(QStringLiteral("<3A112345<0180001235>900000123456:"), banco, agencia,
                                               cheque, conta));
    EXPECT_EQ(banco + agencia + cheque, 0);
}

TEST_F(ConsultasTest, CustomerStateOwnershipAndContracts) {
    Executa(QStringLiteral("insert into GER_REVENDA (EMPRESA, REVENDA, UF) values (1, 1, 'SP')"));
    Executa(QStringLiteral("insert into FAT_CLIENTE (CLIENTE, NOME, UF_ENTREGA, UF_COBRANCA, ENDERECO_MALA, FISJUR) "
                           "values (900, 'A', null, 'MG', 1, 'J'), (901, 'B', 'RJ', 'MG', 2, 'F')"));
    EXPECT_EQ(servidor->RetornaUFCliente(1, 1, 900), QStringLiteral("SP"));
    EXPECT_EQ(servidor->RetornaUFCliente(1, 1, 901), QStringLiteral("MG"));
    EXPECT_EQ(servidor->RetornaUFCliente(1, 1, 999), QStringLiteral("SP"));

    int cliente = -1;
    QString fisjur = QStringLiteral("x");
    const QString limite = DateTimeToStr(EncodeDate(2026, 3, 31));
    EXPECT_EQ(servidor->RetornaCodPropriedadeVeiculoInventario(1, 1, QStringLiteral("V1"), limite, cliente, fisjur),
              QStringLiteral("0"));
    EXPECT_EQ(cliente, 0);
    Executa(QStringLiteral("insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO, SUBTIPO_TRANSACAO) values ('V21', "
                           "'S', 'S')"));
    Executa(QStringLiteral("insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
                           "TIPO_TRANSACAO, CONTADOR, STATUS, CONTATO, CLIENTE, DTA_ENTRADA_SAIDA) values (1, 1, 5, "
                           "'1', 'V21', 1, 'F', 70, 900, TO_DATE('10/03/2026', 'DD/MM/YYYY'))"));
    Executa(QStringLiteral("insert into FAT_MOVIMENTO_VEICULO (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
                           "TIPO_TRANSACAO, CONTADOR, ORDEM, VEICULO) values (1, 1, 5, '1', 'V21', 1, 1, 'V1')"));
    EXPECT_EQ(servidor->RetornaCodPropriedadeVeiculoInventario(1, 1, QStringLiteral("V1"), limite, cliente, fisjur),
              QStringLiteral("1"));
    EXPECT_EQ(cliente, 900);
    EXPECT_EQ(fisjur, QStringLiteral("J"));
    EXPECT_EQ(servidor->RetornaCodPropriedadeVeiculoInventario(1, 1, QStringLiteral("V1"),
                                                               DateTimeToStr(EncodeDate(2026, 3, 1)), cliente, fisjur),
              QStringLiteral("0"));

    Aplicacao->DataProcessamento = EncodeDate(2026, 3, 15);
    Executa(QStringLiteral("insert into OFI_CONTRATO_MANUTENCAO (EMPRESA, REVENDA, CONTRATO, DTA_INICIAL, DTA_FINAL) "
                           "values (1, 1, 7, TO_DATE('01/01/2026', 'DD/MM/YYYY'), null), (1, 1, 8, "
                           "TO_DATE('01/01/2026', 'DD/MM/YYYY'), TO_DATE('28/02/2026', 'DD/MM/YYYY'))"));
    Executa(QStringLiteral("insert into OFI_CONTRATO_CHASSI (EMPRESA, REVENDA, CONTRATO, CHASSI) values (1, 1, 7, "
                           "'CH1'), (1, 1, 8, 'CH1')"));
    EXPECT_EQ(servidor->RetornaContratosManutencao(QStringLiteral("CH1")), QStringLiteral("7"));
    EXPECT_TRUE(servidor->RetornaContratosManutencao(QStringLiteral("CH2")).isEmpty());
}

TEST_F(ConsultasTest, SwitchesOfTheBranch) {
    EXPECT_FALSE(servidor->UsaIntegracaoSimova(1, 1));
    Executa(QStringLiteral("insert into SIM_PARAMETRO (EMPRESA, REVENDA, USA_INTEGRACAO) values (1, 1, 'S')"));
    EXPECT_TRUE(servidor->UsaIntegracaoSimova(1, 1));
    EXPECT_FALSE(servidor->VuvoduzoLiberado(&callback, -1, -1, true));
    EXPECT_EQ(callback.Textos,
              QStringList{QStringLiteral("mtWarning#$#Vuvoduzo não liberado para uso nesta revenda.")});
    Executa(QStringLiteral("insert into VWB_PARAMETRO (EMPRESA, REVENDA, VUVODUZO) values (1, 1, 'S')"));
    EXPECT_TRUE(servidor->VuvoduzoLiberado(&callback, -1, -1, true));
    EXPECT_FALSE(servidor->VerificaSeNotaVodida(QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("5 or 1=1")));
}

}  // namespace
