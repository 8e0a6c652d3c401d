// Income tax withheld by service line, by part line and over a whole document's parts.
#include "../funcoes/FuncoesGeraisNoBanco.h"

#include <numeric>

#include "platform/text/Exceptions.h"

namespace {

// Customer 900 has a different rate for each kind: service 1.5, parts 1, accessories 2, lubricants
// 3. The tax alone therefore shows which category a line was given.
class Retencao : public FuncoesGeraisNoBanco {
protected:
    void SetUp() override {
        FuncoesGeraisNoBanco::SetUp();
        CriaFuncoes();
        Executa("insert into FAT_CLIENTE (CLIENTE, RETER_IR, PCT_IR_SERVICO, PCT_IR_PECA, PCT_IR_ACESSORIO, "
                "PCT_IR_LUBRIFICANTES) values (900, 'S', 1.5, 1, 2, 3)");
        // The class of 9101 says A while its stock category says L, which shows which one wins.
        // The class of 9102 has no kind, and 9103 has no class at all, so both depend on the stock
        // category.
        Executa("insert into PEC_CLASS_FISCAL (CLASSIFICACAO, COD_SEGMENTO_NCM, TIPO_CATEGORIA) values "
                "('87089990', 1, 'A'), ('27101932', 1, '')");
        Executa("insert into PEC_CATEGORIA (EMPRESA, CATEGORIA, IDENTIFICACAO) values (1, 40, 'L'), (1, 41, 'P')");
        Executa("insert into PEC_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE, POSICAO_FISCAL, COD_SEGMENTO_NCM, CATEGORIA) "
                "values (1, 9101, '87089990', 1, 40), (1, 9102, '27101932', 1, 40), (1, 9103, null, null, 41)");
    }

    // Running values that the method updates by reference from line to line. One object serves one
    // invoice, and the next invoice needs a new one.
    struct TServico {
        double base = 0, ir = 0, total = 0, soma = 0, aliquota = 0;
    };
    // The IR of each line of a service invoice, in line order.
    std::vector<double> Servicos(const std::vector<double>& valores, const QString& arredonda, TServico& s) {
        std::vector<double> irs;
        for (size_t i = 0; i < valores.size(); ++i) {
            // Receives the line's number and the count of lines, which is how the method knows the
            // last line, where the difference is settled.
            funcoes->CalculaIrServico(900, static_cast<int>(i + 1), static_cast<int>(valores.size()), "T", valores[i],
                                      s.base, s.ir, s.total, s.soma, s.aliquota, arredonda);
            irs.push_back(s.ir);
        }
        return irs;
    }
    // The starting value of -1 can't be a tax, so it shows when the method left the variable
    // untouched.
    double PorTotal(const QString& tipo, int documento, const QString& retido, double inicial = -1) {
        double ir = inicial;
        funcoes->CalcularIrPecas_PorTotal("1", tipo, "C", retido, retido, documento, 900, ir);
        return ir;
    }
};

}  // namespace

TEST_F(Retencao, ServiceLinesAddUpToTheTaxOfTheTotal) {
    struct Caso {
        std::vector<double> valores;
        const char* arredonda;
        std::vector<double> irs;
    };
    // First case: 1.5 % of 0.30 is 0.0045, which rounds to 0 on each line, but the total of 0.90
    // owes 0.0135, so the last line takes 0.01. In the other two the total of 1.50 owes 0.0225, or
    // 0.02: truncating has charged 0 before the last line, rounding has already charged 0.02.
    const Caso casos[] = {
        {{0.30, 0.30, 0.30}, "A", {0, 0, 0.01}},
        // Truncated lines fall short: the last line takes the missing cents.
        {{0.50, 0.50, 0.50}, "T", {0, 0, 0.02}},
        // Rounded lines overshoot: the last line gives the cent back.
        {{0.50, 0.50, 0.50}, "A", {0.01, 0.01, 0}},
    };
    for (const Caso& c : casos) {
        TServico s;
        const std::vector<double> irs = Servicos(c.valores, c.arredonda, s);
        ASSERT_EQ(irs.size(), c.irs.size());
        for (size_t i = 0; i < irs.size(); ++i) {
            EXPECT_NEAR(irs[i], c.irs[i], 1e-9) << c.arredonda << " line " << i + 1;
        }
        EXPECT_DOUBLE_EQ(s.aliquota, 1.5);
        EXPECT_NEAR(s.base, std::accumulate(c.valores.begin(), c.valores.end(), 0.0), 1e-9);
    }
}

TEST_F(Retencao, PartLineTakesTheCategoryOfItsClassOrStockCategory) {
    struct Caso {
        int item;
        const char* retido;
        const char* categoria;
        const char* descricao;
        double base, ir;
    };
    // Each line is worth 100 with 10 of retained ICMS. With S the ICMS joins the base: 110 at 2 %
    // is 2.2. Item 9199 isn't in stock and is taxed as a part.
    const Caso casos[] = {
        {9101, "N", "A", "ACESSORIO", 100, 2},
        {9101, "S", "A", "ACESSORIO", 110, 2.2},
        // An empty class kind falls back to the stock category's letter.
        {9102, "N", "L", "LUBRIFICANTES", 100, 3},
        {9199, "N", "P", "PEÇAS", 100, 1},
    };
    for (const Caso& c : casos) {
        QString categoria, descricao = "antes";
        // The total starts at 5 to show that the method adds to it, while the base of the item is
        // set afresh.
        double baseItem = 0, baseTotal = 5, ir = 0, soma = 0, aliquota = 0;
        funcoes->CalcularIrPecas_PorItem("1", "O", c.retido, "S", c.item, 900, 100, 10, categoria, descricao,
                                         baseItem, baseTotal, ir, soma, aliquota);
        EXPECT_EQ(categoria, c.categoria) << c.item;
        EXPECT_EQ(descricao, c.descricao) << c.item;
        EXPECT_DOUBLE_EQ(baseItem, c.base) << c.item;
        EXPECT_DOUBLE_EQ(baseTotal, 5 + c.base) << c.item;
        EXPECT_NEAR(ir, c.ir, 1e-9) << c.item;
    }
}

TEST_F(Retencao, WholeDocumentSumsTheRunsOfEachCategory) {
    Executa("insert into OFI_SOLICITACAO (EMPRESA, REVENDA, CONTATO, NRO_SOLICITACAO, TIPO_SERVICO_OS) values "
            "(1, 1, 9500, 1, 'C'), (1, 1, 9500, 2, 'G')");
    Executa("insert into OFI_PECA_OS (EMPRESA, REVENDA, NRO_OS, NRO_LANCAMENTO, CONTATO, NRO_SOLICITACAO, "
            "ITEM_ESTOQUE, QUANTIDADE, VAL_UNITARIO, VAL_IPI, VAL_DESCONTO, VALOR_ICMS_RETIDO, SITUACAO) values "
            "(1, 1, 9700, 1, 9500, 1, 9101, 2, 50, 10, 0, 5, 'A'), (1, 1, 9700, 2, 9500, 1, 9103, 1, 100, null, "
            "null, null, null), (1, 1, 9700, 3, 9500, 1, 9103, 1, 999, 0, 0, 0, 'B'), (1, 1, 9700, 4, 9500, 2, "
            "9103, 1, 999, 0, 0, 0, 'A')");
    // Counter sale of a lubricant: 100 plus 10 of freight at 3 % is 3.3, and with the 20 of
    // retained ICMS, 130 gives 3.9.
    Executa("insert into PEC_PECA_BALCAO (EMPRESA, REVENDA, ATENDE_BALCAO, ITEM_ESTOQUE, VAL_TOTAL, VAL_FRETE, "
            "VALOR_ICMS_RETIDO) values (1, 1, 9800, 9102, 100, 10, 20)");
    // Requested parts: 100 of accessories at 2 % plus 2 x 50 of parts at 1 % is 3.
    Executa("insert into OFI_PECA_SOLICITADA (EMPRESA, REVENDA, CONTATO, NRO_SOLICITACAO, NRO_LANCAMENTO, "
            "ITEM_ESTOQUE, QUANTIDADE, VAL_UNITARIO) values (1, 1, 9500, 1, 1, 9101, 1, 100), (1, 1, 9500, 1, 2, "
            "9103, 2, 50)");
    // Accessories 110 at 2 %, parts 100 at 1 %; the cancelled line and the other service kind stay out.
    EXPECT_NEAR(PorTotal("O", 9700, "N"), 3.2, 1e-9);
    // Retained ICMS joins the base and the IPI stays in it.
    EXPECT_NEAR(PorTotal("O", 9700, "S"), 3.3, 1e-9);
    EXPECT_NEAR(PorTotal("B", 9800, "N"), 3.3, 1e-9);
    EXPECT_NEAR(PorTotal("B", 9800, "S"), 3.9, 1e-9);
    EXPECT_NEAR(PorTotal("R", 9500, "N"), 3, 1e-9);
    EXPECT_DOUBLE_EQ(PorTotal("O", 9999, "N"), -1) << "no part lines leave the value as it was";

    // A last category worth nothing keeps the tax of the ones before it.
    Executa("update OFI_PECA_OS set QUANTIDADE = 0 where NRO_OS = 9700 and NRO_LANCAMENTO = 2");
    // Only the accessory line is left with a value: 110 at 2 %.
    EXPECT_NEAR(PorTotal("O", 9700, "N"), 2.2, 1e-9);
}

TEST_F(Retencao, UnknownDocumentKindIsRefused) {
    double ir = 7;
    // The refusal comes before the result is written, so the caller's 7 survives.
    EXPECT_THROW(funcoes->CalcularIrPecas_PorTotal("1", "X", "C", "N", "N", 9700, 900, ir), Exception);
    EXPECT_DOUBLE_EQ(ir, 7);
}
