// The single-item stock adjustment over the demo database: the item's stock recounted from its
// opening and the posted lines, and its moving average of stock taxes rebuilt for the month.
#include "PecasNoBanco.h"

namespace {

class AcertaEstoqueItem : public PecasNoBanco {
protected:
    void SetUp() override {
        PecasNoBanco::SetUp();
        Aplicacao->UFRevenda = QStringLiteral("SP");
        CriaPeca();
    }
    // A finished purchase of item 13 in March with its ICMS and ICMS-ST.
    void Compra(int nota, int dia, double quantidade, double valor, double icms, double st) {
        Executa(QStringLiteral("insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, "
                               "SERIE_NOTA_FISCAL, TIPO_TRANSACAO, CONTADOR, STATUS, DTA_ENTRADA_SAIDA, FATOPERACAO) "
                               "values (1, 1, %1, '7', 'P21', 0, 'F', to_date('2026-03-%2', 'YYYY-MM-DD'), %1)")
                    .arg(nota)
                    .arg(dia, 2, 10, QLatin1Char('0')));
        Executa(QStringLiteral("insert into FAT_MOVIMENTO_ITEM (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, "
                               "SERIE_NOTA_FISCAL, TIPO_TRANSACAO, CONTADOR, ORDEM, ORDEM_TRANSACAO, ITEM_ESTOQUE, "
                               "QUANTIDADE, VAL_CUSTO_MEDIO, VAL_ICMS, VAL_ICMS_RETIDO, VAL_BASE_ICM_RETIDO, "
                               "VAL_FCP_ST) values (1, 1, %1, '7', 'P21', 0, 1, 1, 13, %2, %3, %4, %5, 0, 0)")
                    .arg(nota)
                    .arg(quantidade)
                    .arg(valor)
                    .arg(icms)
                    .arg(st));
    }
};

TEST_F(AcertaEstoqueItem, RecountsTheItemAndRebuildsItsMonthOfTaxAverages) {
    Executa(QStringLiteral("update PEC_ITEM_REVENDA set QTD_CONTABIL = 99, VAL_ESTOQUE = 999 where EMPRESA = 1 "
                           "and REVENDA = 1 and ITEM_ESTOQUE = 13"));
    Executa(QStringLiteral("delete from EFD_MEDIA_MOVEL_PONDERADA"));
    Compra(91001, 4, 10, 200, 40, 20);
    Compra(91002, 12, 5, 100, 30, 0);

    peca->AcertaEstoque(1, 1, 13, EncodeDate(2026, 3, 15), false);

    // Opening of January (10 at 187.40) plus the two purchases.
    EXPECT_EQ(Linhas(QStringLiteral("select QTD_CONTABIL, VAL_ESTOQUE from PEC_ITEM_REVENDA where EMPRESA = 1 and "
                                    "REVENDA = 1 and ITEM_ESTOQUE = 13")),
              QStringList({"25|487.4"}));
    // Every day of the item's month with a movement gets its average; the ICMS per unit is weighed over
    // the entries (40 over 10, then 70 over 15).
    EXPECT_EQ(Linhas(QStringLiteral("select to_char(DTA_OPERACAO, 'DD/MM'), round(VL_UNIT_ICMS_OP_ESTOQUE, 4), "
                                    "round(VL_UNIT_ICMS_ST_ESTOQUE, 4) from EFD_MEDIA_MOVEL_PONDERADA where "
                                    "ITEM_ESTOQUE = 13 order by DTA_OPERACAO")),
              QStringList({"04/03|4|2", "12/03|4.67|1.33"}));
}

}  // namespace
