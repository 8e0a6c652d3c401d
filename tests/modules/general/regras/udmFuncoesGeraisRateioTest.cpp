// The sale's additional amounts spread over its item lines, and the invoice helpers.
#include "../funcoes/FuncoesGeraisNoBanco.h"

#include "platform/data/Field.h"

namespace {

// The lines live in an in-memory data set, while the amounts to spread come from the database row
// of contact 9400. A test fills both, calls Rateia and reads the result back through Coluna.
class Rateio : public FuncoesGeraisNoBanco {
protected:
    void SetUp() override {
        FuncoesGeraisNoBanco::SetUp();
        CriaFuncoes();
        // The order matters: Linhas appends its values by position, and the fields have to be
        // defined before the data set is created.
        for (const char* campo : {"QUANTIDADE", "VAL_UNITARIO", "VAL_DESCONTO", "VAL_TOTAL_NOTA_ITEM", "VAL_FRETE",
                                  "VAL_SEGURO", "VAL_EMBALAGEM", "VAL_ENCARGOS_FINANCEIROS"}) {
            linhas.AddField(campo, ftFloat);
        }
        linhas.CreateDataSet();
        fonte.SetDataSet(&linhas);
    }
    void Linhas(const std::vector<double>& unitarios) {
        for (double unitario : unitarios) {
            // Quantity 1 and no discount make the line total equal to the unit price. The last
            // four zeros are the fields the spread fills in.
            linhas.AppendRecord({1, unitario, 0, unitario, 0, 0, 0, 0});
        }
    }
    void Adicionais(double frete, double seguro, double embalagem, double encargos) {
        // A double passed to arg() is written with a decimal point whatever the locale, so 0.99
        // remains one SQL value.
        Executa(QStringLiteral("insert into FAT_DADO_ADICIONAL (EMPRESA, REVENDA, CONTATO, ORIGEM, VAL_FRETE, "
                               "VAL_SEGURO, VAL_EMBALAGEM, VAL_ENCARGOS_FINANCEIROS) values (1, 1, 9400, 'P', %1, "
                               "%2, %3, %4)")
                    .arg(frete)
                    .arg(seguro)
                    .arg(embalagem)
                    .arg(encargos));
    }
    // Walks the data set from the first line and leaves it at the end.
    std::vector<double> Coluna(const char* campo) {
        std::vector<double> valores;
        for (linhas.First(); !linhas.Eof(); linhas.Next()) {
            valores.push_back(linhas.FieldByName(campo).AsFloat());
        }
        return valores;
    }
    // The total is that of the whole sale and may exceed the sum of the lines, as in a partial
    // invoice.
    void Rateia(double total, const QString& quantidade = "Q") {
        funcoes->RateioDadosAdicionais(fonte, 9400, "P", "1", "1", total, quantidade);
    }

    TClientDataSet linhas;
    TDataSource fonte;
};

void EsperaValores(const std::vector<double>& obtidos, const std::vector<double>& esperados, const char* campo) {
    // Stops this helper on a size mismatch, so the loop can't read past the end of the shorter
    // list.
    ASSERT_EQ(obtidos.size(), esperados.size()) << campo;
    for (size_t i = 0; i < obtidos.size(); ++i) {
        EXPECT_NEAR(obtidos[i], esperados[i], 1e-9) << campo << " line " << i + 1;
    }
}

}  // namespace

TEST_F(Rateio, CentsLostToRoundingGoToTheFirstLineThatHasTheAmount) {
    Linhas({10, 10, 10});
    Adicionais(10, 0, 2, 0);
    Rateia(30);
    EsperaValores(Coluna("VAL_FRETE"), {3.34, 3.33, 3.33}, "VAL_FRETE");
    EsperaValores(Coluna("VAL_SEGURO"), {0, 0, 0}, "VAL_SEGURO");
    EsperaValores(Coluna("VAL_EMBALAGEM"), {0.66, 0.67, 0.67}, "VAL_EMBALAGEM");
}

TEST_F(Rateio, ALineWithoutShareIsSkippedByTheCorrection) {
    Linhas({0.10, 10, 10});
    Adicionais(0.99, 0, 0, 0);
    Rateia(20.10);
    EsperaValores(Coluna("VAL_FRETE"), {0, 0.50, 0.49}, "VAL_FRETE");
}

TEST_F(Rateio, PartialInvoiceTakesItsShareOfTheAmounts) {
    Linhas({40, 20});
    Adicionais(20, 0, 0, 0);
    Rateia(100, "QL");
    // The lines add up to 60 of a sale of 100, so they take 12 of the 20: 8 and 4. The remaining 8
    // is not a rounding loss and must not be added to the first line.
    EsperaValores(Coluna("VAL_FRETE"), {8, 4}, "VAL_FRETE");
}

TEST_F(Rateio, NothingToSpreadOnAZeroTotalAndFaultsAreShown) {
    Linhas({10});
    Adicionais(10, 0, 0, 0);
    // A zero total can't be divided by. The amounts stay at zero and the user sees no error.
    Rateia(0);
    EsperaValores(Coluna("VAL_FRETE"), {0}, "VAL_FRETE");
    EXPECT_TRUE(dialogos.Shown().empty());

    // The fault ends in an error dialog and not in an exception, so the call returns normally.
    Rateia(10, "X");
    EXPECT_EQ(dialogos.Last().Message.Type, mtError);
    EXPECT_TRUE(dialogos.Last().Message.Text.startsWith("Erro ao realizar o rateio dos dados adicionais - "))
        << dialogos.Last().Message.Text.toStdString();
}

TEST_F(Rateio, InvoiceHelpers) {
    Executa("insert into FAT_CODFISCAL_OPERACAO (EMPRESA, REVENDA, CODFISCAL_OPERACAO, INDTOT) values (1, 1, 5102, "
            "null), (1, 1, 5949, 0), (2, 1, 5910, 1)");
    // An empty INDTOT counts as yes; only the 0 of 5949 keeps the item out of the total.
    EXPECT_TRUE(funcoes->TestaSomarAoTotalNF("5102"));
    EXPECT_FALSE(funcoes->TestaSomarAoTotalNF("5949"));
    EXPECT_FALSE(funcoes->TestaSomarAoTotalNF("5910")) << "another company's row";
    EXPECT_FALSE(funcoes->TestaSomarAoTotalNF("5102 or 1=1")) << "the CFOP is a value, never SQL";

    // Of a number longer than nine digits, the last nine are kept.
    EXPECT_EQ(TdmFuncoesGerais::DefineNumeroNota("1234567890123"), "567890123");
    EXPECT_EQ(TdmFuncoesGerais::DefineNumeroNota("123456789"), "123456789");
}
