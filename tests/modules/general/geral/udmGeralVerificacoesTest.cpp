// Checks over parts and workshop data: what a stored sale still holds, the completion of a warranty
// service, the recon-core days and the parts classification of a report's branches.
#include <gtest/gtest.h>

#include <memory>

#include "core/context/uAplicacao.h"
#include "core/connection/udmConexao.h"
#include "modules/general/session/udmGeral.h"
#include "platform/datetime/DateTime.h"
#include "platform/sql/SQLConnection.h"
#include "support/ConexaoDeTeste.h"
#include "support/PrintQString.h"
#include "support/ScriptedDialogs.h"

namespace {

// Shared fixture: each test gets a fresh TdmGeral on top of the connection set up by
// ConexaoDeTeste, inserts its own rows through Executa and then checks the value a TdmGeral method
// returns.
class Verificacoes : public ConexaoDeTeste {
protected:
    // The base goes first so that geral is created, and later used, with the test connection
    // already in place.
    void SetUp() override {
        ConexaoDeTeste::SetUp();
        geral = std::make_unique<TdmGeral>();
    }
    // Reverse order of SetUp: geral is destroyed while what the base prepared still exists.
    void TearDown() override {
        geral.reset();
        ConexaoDeTeste::TearDown();
    }

    // Constructed with the fixture, before SetUp runs, so it outlives geral. The warranty test
    // reads the last dialog's text from it.
    ScriptedDialogs dialogos;
    std::unique_ptr<TdmGeral> geral;
};

TEST_F(Verificacoes, AStoredSaleShowsWhatTheWithdrawalsLeft) {
    Executa("insert into FAT_CLIENTE (CLIENTE, NOME) values (40, 'Ana')");
    Executa("insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, ARMAZENAGEM) values ('A1', 'S')");
    // Each entry is "note, quantity sold": note 10 sold 10 units and note 11 sold 2. The part
    // after the comma keeps its leading space, which is harmless inside the SQL.
    for (const char* nota : {"10, 10", "11, 2"}) {
        Executa(QStringLiteral("insert into PEC_ARMAZENAGEM (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
                               "TIPO_TRANSACAO, CONTADOR, ITEM_ESTOQUE, QTDE_VENDIDA, CLIENTE) values (1, 1, %1, "
                               "'1', 'A1', 1, 900, %2, 40)")
                    .arg(QString::fromLatin1(nota).section(',', 0, 0), QString::fromLatin1(nota).section(',', 1)));
    }
    // Note 10 lost 3 at the counter and 1 in the workshop; note 11 lost both its units.
    Executa("insert into PEC_PECA_BALCAO (EMPRESA, REVENDA, ATENDE_BALCAO, ITEM_ESTOQUE, QUANTIDADE, ITEM_RECON, EMPRESA_REFERENCIAL_ARMAZ, "
            "REVENDA_REFERENCIAL_ARMAZ, NOTA_FISCAL_REFERENCIAL_ARMAZ, SERIE_REFERENCIAL_ARMAZ, TRANSACAO_REFERENCIAL_ARMAZ, "
            "CONTADOR_REFERENCIAL_ARMAZ) values (1, 1, 1, 900, 3, 'N', 1, 1, 10, '1', 'A1', 1)");
    // Takes 2 of the 2 units of note 11, leaving zero, so that note must drop out of the result.
    Executa("insert into PEC_PECA_BALCAO (EMPRESA, REVENDA, ATENDE_BALCAO, ITEM_ESTOQUE, QUANTIDADE, ITEM_RECON, EMPRESA_REFERENCIAL_ARMAZ, "
            "REVENDA_REFERENCIAL_ARMAZ, NOTA_FISCAL_REFERENCIAL_ARMAZ, SERIE_REFERENCIAL_ARMAZ, TRANSACAO_REFERENCIAL_ARMAZ, "
            "CONTADOR_REFERENCIAL_ARMAZ) values (1, 1, 2, 900, 2, 'N', 1, 1, 11, '1', 'A1', 1)");
    // Common head of the two workshop inserts; the value lists below must follow this column
    // order.
    const QString pecaOS = QStringLiteral(
        "insert into OFI_PECA_OS (EMPRESA, REVENDA, NRO_OS, NRO_LANCAMENTO, CONTATO, ITEM_ESTOQUE, QUANTIDADE, "
        "TIPO_LANCAMENTO, SITUACAO, ITEM_RECON, EMPRESA_REFERENCIAL_ARMAZ, REVENDA_REFERENCIAL_ARMAZ, "
        "NOTA_FISCAL_REFERENCIAL_ARMAZ, SERIE_REFERENCIAL_ARMAZ, TRANSACAO_REFERENCIAL_ARMAZ, "
        "CONTADOR_REFERENCIAL_ARMAZ) values ");
    Executa(pecaOS + "(1, 1, 30, 1, 5, 900, 1, 1, 'R', 'N', 1, 1, 10, '1', 'A1', 1)");
    // Same note and item, but with SITUACAO 'C', so its 4 units must not be deducted. If they
    // were, note 10 would show 2 instead of 6.
    Executa(pecaOS + "(1, 1, 30, 2, 5, 900, 4, 1, 'C', 'N', 1, 1, 10, '1', 'A1', 1)");
    const QString sql = geral->VerificaArmazem(0, 900, "X");
    // VerificaArmazem returns the SQL text rather than rows. The two calls differ in the first and
    // third arguments, and the text must not change with them.
    EXPECT_EQ(sql, geral->VerificaArmazem(5, 900, "Y"));
    auto cursor = dmConexao->SQLConnection->OpenCursor(sql);
    ASSERT_TRUE(cursor->Next());
    EXPECT_EQ(cursor->Value(2).toInt(), 10);
    // 10 sold - 3 at the counter - 1 in the workshop = 6.
    EXPECT_DOUBLE_EQ(cursor->Value(8).toDouble(), 6);
    EXPECT_FALSE(cursor->Next());
}

TEST_F(Verificacoes, AWarrantyServiceBelowTheMinimumCannotBeClosed) {
    Executa("insert into OFI_TIPO_SERVICO values (1, 1, 'GAR', 'G')");
    Executa("insert into OFI_TIPO_SERVICO values (1, 1, 'CON', 'C')");
    Executa("insert into OFI_PARAMETRO_CDT values (1, 1, 50)");
    // The 0.5 is the time already recorded for service 2 of order 300; the calls below add their
    // own time to it. These inserts name no columns, so they depend on the column order of the
    // tables.
    Executa("insert into OFI_CDT values (1, 1, 300, 2, 1, 0.5)");
    const QString esperada = "Percentual mínimo de conclusão do serviço em garantia não foi atingido. Parametrizado "
                             "[50,00] - Concluído [37,50].\r\nApontamento não pode ser encerrado.";
    // (0.5 recorded + 0.25 now) / 2.0 standard = 37.5 %, under the 50 % minimum. Passing true also
    // shows the dialog checked next, whose text adds the model and labour and breaks its lines
    // differently from the returned one.
    EXPECT_EQ(geral->VerificaTempoServicoGarantia(1, 1, 300, 2, 2.0, 0.25, "GAR", true, "Truck", "Freio"), esperada);
    EXPECT_EQ(dialogos.Last().Message.Text,
              "Modelo [Truck] Mão-de-obra [Freio]\r\n\r\nPercentual mínimo de conclusão do serviço em garantia não "
              "foi atingido.\r\nParametrizado [50,00] - Concluído [37,50].\r\nApontamento não pode ser encerrado.");
    // 0.5 / 1.0 is exactly 50 %: reaching the minimum is enough.
    EXPECT_EQ(geral->VerificaTempoServicoGarantia(1, 1, 300, 2, 1.0, 0, "GAR", false, "", ""), "");
    // The same 37.5 % passes here because CON is registered as 'C', not as warranty 'G'.
    EXPECT_EQ(geral->VerificaTempoServicoGarantia(1, 1, 300, 2, 2.0, 0.25, "CON", false, "", ""), "");
    // From here on the brand is SCA, under which the CON service is held to the minimum too. The
    // order matters: the CON call above needs the earlier brand.
    Aplicacao->SetMarca("SCA");
    EXPECT_EQ(geral->VerificaTempoServicoGarantia(1, 1, 300, 2, 2.0, 0.25, "CON", false, "", ""), esperada);
    // No standard time: nothing to measure against, the service passes.
    EXPECT_EQ(geral->VerificaTempoServicoGarantia(1, 1, 300, 2, 0, 0.25, "GAR", false, "", ""), "");
    EXPECT_EQ(geral->VerificaTempoServicoGarantia(1, 1, 300, 3, 0, 0, "GAR", false, "", ""), "");
    // The type is a value of the look-up.
    EXPECT_EQ(geral->VerificaTempoServicoGarantia(1, 1, 300, 2, 2.0, 0, "' or 'a'='a", false, "", ""), "");
}

TEST_F(Verificacoes, ReconDaysComeFromTheCustomerElseTheBranch) {
    // Zero days on the customer counts as not set, so customer 40 falls back to the branch, while
    // customer 41 has 12 of its own.
    Executa("insert into FAT_CLIENTE (CLIENTE, NOME, DIASFAT_RECON) values (40, 'Ana', 0)");
    Executa("insert into FAT_CLIENTE (CLIENTE, NOME, DIASFAT_RECON) values (41, 'Rui', 12)");
    Executa("insert into PEC_PARAMETRO (EMPRESA, REVENDA, DIASFAT_RECON, DIASAVISO_RECON) values (1, 1, 30, 20)");
    Executa("insert into PEC_PECA_BALCAO (EMPRESA, REVENDA, ATENDE_BALCAO, ITEM_ESTOQUE, ITEM_RECON) values (1, 1, 8, "
            "900, 'S')");
    Executa("insert into CUM_PARTNET (EMPRESA, REVENDA, PEDIDO, ITEM_ESTOQUE_CUMMINS, ITEM_RECON) values (1, 1, 77, 'X1', 'S')");
    EXPECT_EQ(geral->VerificaRecon(1, 1, 40, 9, "B"), 999);  // no recon item in that counter sale
    // The branch fallback for a sale is DIASAVISO_RECON, 20, not the 30 of DIASFAT_RECON.
    EXPECT_EQ(geral->VerificaRecon(1, 1, 40, 8, "B"), 20);
    EXPECT_EQ(geral->VerificaRecon(1, 1, 41, 8, "B"), 12);
    // With "P" the number is looked up as a CUM_PARTNET order, where 77 has a recon item.
    EXPECT_EQ(geral->VerificaRecon(1, 1, 40, 77, "P"), 20);
    EXPECT_EQ(geral->VerificaRecon(1, 1, 40, 78, "C"), 999);
    // With "A" the result is the branch's DIASFAT_RECON, 30, even though no sale or order 0
    // exists.
    EXPECT_EQ(geral->VerificaRecon(1, 1, 40, 0, "A"), 30);
}

TEST_F(Verificacoes, AReportWaitsForTheClassificationOfItsBranches) {
    Executa("insert into PEC_PARAMETRO (EMPRESA, REVENDA, DATA_ENCERRAMENTO) values (1, 1, TO_DATE('31/12/2023', 'DD/MM/YYYY'))");
    Executa("insert into PEC_PARAMETRO (EMPRESA, REVENDA, DATA_ENCERRAMENTO) values (1, 2, TO_DATE('31/01/2024', 'DD/MM/YYYY'))");
    // Years behind, yet absent from every expected message: the calls below report on company 1
    // only.
    Executa("insert into PEC_PARAMETRO (EMPRESA, REVENDA, DATA_ENCERRAMENTO) values (2, 1, TO_DATE('31/01/2020', 'DD/MM/YYYY'))");
    const TDateTime fim = EncodeDate(2024, 1, 31);
    const QString inicio = "A classificação de itens referente ao período informado não foi realizada na(s) revenda(s) [";
    const QString fimTexto = "]. Esse processo deve ser realizado em Peças > Gerenciamento do Estoque > Planejamento "
                             "> Classificação por Freqüencia e Valor.";
    // Plain numbers are branches of company 1, and the spaces around them are ignored. Branch 1.1
    // closed on 31/12/2023, before the end date, while 1.2 closed exactly on it and passes.
    EXPECT_EQ(geral->BloqueiaRelPecas(fim, " 1, 2 ", "X"), inicio + "1.1" + fimTexto);
    EXPECT_EQ(geral->BloqueiaRelPecas(fim, "1.2", "X"), "");
    // "B" asks for the month after the end date, 2/2024, so 1.2, closed up to January, is now
    // named as well.
    EXPECT_EQ(geral->BloqueiaRelPecas(fim, "1,2", "B"),
              inicio + "1.1,1.2" + fimTexto + " É necessário a classificação do período 2/2024.");
    // With "A" the list is not used: 9 is not a registered branch, and 1.1 is still found.
    EXPECT_EQ(geral->BloqueiaRelPecas(fim, "9", "A"), inicio + "1.1" + fimTexto);
    EXPECT_EQ(geral->BloqueiaRelPecas(fim, "  ", "X"), "");
    // Only numbers reach the statement.
    EXPECT_EQ(geral->BloqueiaRelPecas(fim, "1,2'", "X"), "Revenda inválida [2'] na lista de revendas do relatório.");
}

}  // namespace
