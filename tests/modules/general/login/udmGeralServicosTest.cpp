#include "SessaoDemo.h"
#include "modules/general/udmGeralServicos.h"
#include "modules/general/udmGeralSkins.h"

using ServicosTest = SessaoDemo;

TEST_F(ServicosTest, EmailKeepsLettersDigitsAndTheAddressSigns) {
    EXPECT_EQ(RemoveCaracterEspecialEmail(QStringLiteral("joão silva@Ex-ample.com.br")),
              QStringLiteral("joosilva@Ex-ample.com.br"));
}

TEST_F(ServicosTest, ProductionBaseStoresItsFingerprintOnceAndAnotherUserIsNotProduction) {
    EXPECT_TRUE(EhBaseDeProducao());
    EXPECT_FALSE(Valor("select BASE_PRODUCAO from GER_EMPRESA where EMPRESA = 1").isEmpty());
    EXPECT_TRUE(EhBaseDeProducao());
    Aplicacao->UsuarioOracle = QStringLiteral("COPIA");
    EXPECT_FALSE(EhBaseDeProducao());
}

TEST_F(ServicosTest, DiscountBlockAndTransactionMap) {
    Executa("insert into FAT_CLIENTE (CLIENTE, NOME, BLOQUEADO_PARA_DESCONTO) values (5, 'Cliente', 'S')");
    Executa("insert into FAT_MAPA_TIPO_TRANSACAO values (1, 2, 1, 'E01', 'E02')");
    EXPECT_TRUE(ValidaClienteBloqueadoParaDesconto(5));
    EXPECT_FALSE(ValidaClienteBloqueadoParaDesconto(0));
    EXPECT_EQ(RetornaTipoTransacao(1, 1, 2, QStringLiteral("E01")), QStringLiteral("E02"));
}

TEST_F(ServicosTest, StoredSkinIsAppliedAndPadraoReturnsToTheStandardLook) {
    Aplicacao->Usuario = 1;
    VerificaSkin();
    EXPECT_FALSE(dxSkinController1().UseSkins);
    Executa("update GER_USUARIO set SKIN = 'Escuro' where USUARIO = 1");
    VerificaSkin();
    EXPECT_TRUE(dxSkinController1().UseSkins);
    EXPECT_EQ(dxSkinController1().SkinCarregada, QStringLiteral("SKIN_ESCURO"));
    TrocaSkin(QStringLiteral("Inexistente"));
    EXPECT_TRUE(dxSkinController1().UseSkins);
    EXPECT_EQ(dxSkinController1().SkinCarregada, QStringLiteral("SKIN_ESCURO"));
    TrocaSkin(QStringLiteral("Padrão"));
    EXPECT_FALSE(dxSkinController1().UseSkins);
}
