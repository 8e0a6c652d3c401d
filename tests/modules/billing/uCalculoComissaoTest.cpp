// The commission formula engines over formulas and invoices of the tests' own keys (formulas from
// 9500, operation 952001).
#include <gtest/gtest.h>

#include <QStringList>
#include <memory>

#include "modules/billing/udmFaturamento2.h"
#include "platform/text/Exceptions.h"
#include "support/ConexaoDeTeste.h"
#include "support/PrintQString.h"

namespace {

// A formula line: operator, reference, value code, constant, other formula (0: none).
struct TLinhaFormula {
    int sequencia;
    // The lines are applied in turn to a running result that starts at 0. "%" takes that
    // percentage of the result so far, and an empty operator leaves it as it is.
    const char* operador;
    // "C" takes a value chosen by the code in campo, "F" takes the result of the formula in outra.
    const char* referencia;
    const char* campo;
    // The constant itself, read through the codes PRC and VLR in the formulas below.
    double valor;
    int outra;
};

class CalculoComissaoTest : public ConexaoDeTeste {
protected:
    void SetUp() override {
        ConexaoDeTeste::SetUp();
        // Created after the connection is set up and released before it is taken down, so the
        // module never outlives the connection it works on.
        faturamento = std::make_unique<TdmFaturamento2>();
        // A part sold for 1000 with a discount of 100 on operation 952001.
        Executa(QStringLiteral("insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, "
                               "SERIE_NOTA_FISCAL, TIPO_TRANSACAO, CONTADOR, FATOPERACAO) values (1, 1, 952001, '1', "
                               "'Z1', 1, 952001)"));
        Executa(QStringLiteral("insert into FAT_MOVIMENTO_ITEM (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, "
                               "SERIE_NOTA_FISCAL, TIPO_TRANSACAO, CONTADOR, ORDEM, VAL_TOTAL_REAL_ITEM, VAL_DESCONTO) "
                               "values (1, 1, 952001, '1', 'Z1', 1, 1, 1000, 100)"));
    }
    void TearDown() override {
        faturamento.reset();
        ConexaoDeTeste::TearDown();
    }
    void Formula(int formula, std::initializer_list<TLinhaFormula> linhas) {
        for (const TLinhaFormula& l : linhas) {
            // The texts are put between quotes as they are, so a line here must not contain a
            // quote. The operator may be "%": a quote follows it in the statement, so the later
            // arg calls do not take it for one of their markers. An outra of 0 is stored as null.
            Executa(QStringLiteral("insert into FAT_LINHA_FORMULA_COMIS (EMPRESA, REVENDA, FORMULA, SEQUENCIA, "
                                   "OPERADOR, REFERENCIA, CAMPO, VALOR_PERCENTUAL, OUTRA_FORMULA) values (1, 1, %1, "
                                   "%2, '%3', '%4', '%5', %6, %7)")
                        .arg(formula)
                        .arg(l.sequencia)
                        .arg(QLatin1String(l.operador), QLatin1String(l.referencia), QLatin1String(l.campo))
                        .arg(l.valor)
                        .arg(l.outra ? QString::number(l.outra) : QStringLiteral("null")));
        }
    }
    double Peca(int formula) {
        // Fixed to the invoice item made in SetUp: operation 952001, order 1, type P. Its gross
        // value is 1000 and its discount 100, the numbers behind the expected results.
        return faturamento->CalculoDaComissao(formula, 0, 952001, 1, QStringLiteral("P"), 0, 0);
    }
    // Gives an empty text when nothing is thrown, so a missing error fails the comparison with the
    // expected message. An exception of another type is not caught and fails the test by itself.
    QString Erro(const std::function<void()>& chamada) {
        try {
            chamada();
        } catch (const Exception& e) {
            return e.Message();
        }
        return QString();
    }

    std::unique_ptr<TdmFaturamento2> faturamento;
};

TEST_F(CalculoComissaoTest, FormulasOverAnInvoicePart) {
    // 1000 - 100 = 900, and 3 percent of 900 is 27.
    Formula(9501, {{1, "+", "C", "VLB", 0, 0}, {2, "-", "C", "DSC", 0, 0}, {3, "%", "C", "PRC", 3, 0}});
    Formula(9502, {{1, "-", "C", "VLB", 0, 0}});
    // Multiplying first works on the starting 0, so the result stays 0 through the division by 2
    // and the percentage.
    Formula(9503, {{1, "*", "C", "VLB", 0, 0}, {2, "/", "C", "VLR", 2, 0}, {3, "%", "C", "VLB", 0, 0}});
    // An "F" line without a formula adds 0, and the line with no operator is passed over: the 1000
    // of the first line remains.
    Formula(9504, {{1, "+", "C", "VLB", 0, 0}, {2, "+", "F", "", 0, 0}, {3, "", "C", "DSC", 0, 0}});
    // Stored out of order: the sequence decides.
    Formula(9505, {{2, "%", "C", "PRC", 3, 0}});
    Formula(9505, {{1, "+", "C", "VLB", 0, 0}});
    // A nested formula followed by more lines.
    Formula(9506, {{1, "+", "F", "", 0, 9502}, {2, "-", "C", "DSC", 0, 0}, {3, "*", "C", "VLR", -1, 0}});
    // These three codes each add 0 here, the unknown XYZ included: a code without a value is not
    // an error.
    Formula(9507, {{1, "+", "C", "CMT", 0, 0}, {2, "+", "C", "XYZ", 0, 0}, {3, "+", "C", "VLC", 0, 0}});
    const struct {
        int formula;
        // For 9506 the nested formula gives -1000, less 100 is -1100, times -1 is 1100. 9599 has
        // no lines and gives 0.
        double esperado;
    } casos[] = {{9501, 27}, {9502, -1000}, {9503, 0}, {9504, 1000}, {9505, 30}, {9506, 1100}, {9507, 0}, {9599, 0}};
    for (const auto& caso : casos) {
        EXPECT_DOUBLE_EQ(Peca(caso.formula), caso.esperado) << caso.formula;
    }
    // No item row for the order: 0 without reading the formula.
    EXPECT_DOUBLE_EQ(faturamento->CalculoDaComissao(9501, 0, 952001, 2, QStringLiteral("P"), 1, 1), 0);
}

TEST_F(CalculoComissaoTest, CyclesDivisionsByZeroAndUnknownItemTypesEndWithAnError) {
    Formula(9511, {{1, "+", "F", "", 0, 9511}});
    // A cycle through two formulas: 9512 calls 9513, which calls 9512 again. The message names the
    // formula entered a second time, not the one holding the line that calls it.
    Formula(9512, {{1, "+", "C", "VLB", 0, 0}, {2, "+", "F", "", 0, 9513}});
    Formula(9513, {{1, "+", "F", "", 0, 9512}});
    Formula(9514, {{1, "+", "C", "VLB", 0, 0}, {2, "/", "C", "DSC", 0, 0}, {3, "/", "C", "VLR", 0, 0}});
    EXPECT_EQ(Erro([&] { Peca(9511); }), QStringLiteral("A fórmula de comissão [9511] refere-se a si mesma."));
    EXPECT_EQ(Erro([&] { Peca(9512); }), QStringLiteral("A fórmula de comissão [9512] refere-se a si mesma."));
    EXPECT_EQ(Erro([&] { Peca(9514); }), QStringLiteral("Divisão por zero na fórmula de comissão [9514], linha [3]."));
    EXPECT_EQ(Erro([&] { faturamento->CalculoDaComissao(9501, 0, 952001, 1, QString(), 0, 0); }),
              QStringLiteral("Tipo de item de comissão inválido: []."));
    // The engine is usable again after a failure.
    Formula(9515, {{1, "+", "C", "VLB", 0, 0}});
    EXPECT_DOUBLE_EQ(Peca(9515), 1000);
}

TEST_F(CalculoComissaoTest, MechanicAndWorkshopOrderEngines) {
    // The engines below share this formula: gross value less discount less franchise, with CMT
    // adding 0 in these calls. They differ in where they take the values from.
    Formula(9521, {{1, "+", "C", "VLB", 0, 0}, {2, "-", "C", "DSC", 0, 0}, {3, "-", "C", "FRA", 0, 0},
                   {4, "+", "C", "CMT", 0, 0}});
    // Labour: the hours by the commission form.
    EXPECT_DOUBLE_EQ(faturamento->CalculoDaComissaoMec(9521, 0, 50, 5, 2, 3, 1, QStringLiteral("F")), 94);
    // T takes the second number of hours: 50 * 3 - 5 - 1 = 144. With F above it is the first, 50 *
    // 2 - 5 - 1 = 94.
    EXPECT_DOUBLE_EQ(faturamento->CalculoDaComissaoMec(9521, 0, 50, 5, 2, 3, 1, QStringLiteral("T")), 144);
    // An unknown form counts no hours, so just the discount and the franchise are left: 0 - 5 - 1
    // = -6.
    EXPECT_DOUBLE_EQ(faturamento->CalculoDaComissaoMec(9521, 0, 50, 5, 2, 3, 1, QStringLiteral("X")), -6);

    Executa(QStringLiteral("insert into OFI_ORDEM_SERVICO (EMPRESA, REVENDA, NRO_OS) values (1, 1, 952001)"));
    Executa(QStringLiteral("insert into OFI_SERVICO_OS (EMPRESA, REVENDA, NRO_OS, ITEM, VAL_SERVICO, QUANTIDADE, "
                           "VAL_DESCONTO, VAL_DESCONTO_FRANQUIA) values (1, 1, 952001, 1, 50, 2, 10, 0)"));
    // Two parts of seller 7 in the same order, told apart by the request number: 4 has 3 pieces
    // with 1 returned, 5 has its single piece returned.
    Executa(QStringLiteral("insert into OFI_PECA_OS (EMPRESA, REVENDA, NRO_OS, NRO_LANCAMENTO, CONTATO, ITEM_ESTOQUE, VENDEDOR, "
                           "NRO_LANCAMENTO_SOL, NRO_SOLICITACAO, QUANTIDADE, QTD_DEVOLVIDA, VAL_UNITARIO, VAL_DESCONTO, "
                           "VAL_DESCONTO_FRANQUIA) values (1, 1, 952001, 1, 0, 0, 7, 3, 4, 3, 1, 10, 2, 1), (1, 1, 952001, "
                           "2, 0, 0, 7, 3, 5, 1, 1, 10, 0, 0)"));
    // The service of the order: 50 * 2 less the discount of 10. Order 952002 does not exist and
    // gives 0.
    EXPECT_DOUBLE_EQ(faturamento->CalculoDaComissaoHonda(9521, 0, 952001, 0, 0), 90);
    EXPECT_DOUBLE_EQ(faturamento->CalculoDaComissaoHonda(9521, 0, 952002, 1, 1), 0);
    // Pieces returned are taken off before the price is applied: (3 - 1) * 10 = 20, less the
    // discount of 2 and the franchise of 1, is 17.
    EXPECT_DOUBLE_EQ(faturamento->CalculoDaComissaoPelsor(9521, 0, 952001, 7, 3, 4, 0, 0), 17);
    // Everything returned: nothing left to commission.
    EXPECT_DOUBLE_EQ(faturamento->CalculoDaComissaoPelsor(9521, 0, 952001, 7, 3, 5, 0, 0), 0);
}

}  // namespace
