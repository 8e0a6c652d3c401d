// Personal data masked by the rules of the branch's brand.
#include <gtest/gtest.h>

#include <memory>

#include "core/context/uAplicacao.h"
#include "modules/general/functions/udmFuncoesGerais.h"
#include "support/PrintQString.h"

namespace {

using F = TdmFuncoesGerais;

// The masking is static but reads the brand from the global Aplicacao, so each test gets its own
// application object and needs no database.
class Lgpd : public ::testing::Test {
protected:
    void SetUp() override {
        aplicacao = std::make_unique<TAplicacao>();
        Aplicacao = aplicacao.get();
    }
    // Clears the global pointer before the fixture's members are destroyed, so it never points to
    // a deleted object.
    void TearDown() override { Aplicacao = nullptr; }
    // The brand and its type go together, since the VW rules depend on both.
    void Marca(const QString& marca, const QString& tipo) {
        Aplicacao->SetMarca(marca);
        Aplicacao->TipoMarca = tipo;
    }
    std::unique_ptr<TAplicacao> aplicacao;
};

}  // namespace

TEST_F(Lgpd, MaskingByBrandRules) {
    struct Caso {
        const char *marca, *tipoMarca;
        TTipoCampoAnonimizacao tipo;
        const char *valor, *mascarado;
    };
    // For MITS, the digits 12345678901 keep the first three and the last two around six asterisks,
    // and a CNPJ gets the same six. The SUZ value has only eight digits and is filled with zeros
    // on the left to 00045678901, hence 000 in front. A chassis keeps its length: 2 characters, 12
    // asterisks, 2 characters, 1 asterisk. A phone number that is already masked comes back empty,
    // even for FORD, which leaves a plain number unchanged.
    const Caso casos[] = {
        {"MITS", "A", tcaCPF, "123.456.789-01", "123******01"},
        {"SUZU", "A", tcaCPF, "12.345.678/0001-99", "123******99"},
        {"SUZ", "A", tcaCPF, "456.789-01", "000******01"},
        {"VW", "A", tcaCPF, "123.456.789-01", "XXX.XXX.X89-01"},
        {"VW", "A", tcaPlacaVeiculo, "ABC-1D23", "***1D23"},
        {"MITS", "A", tcaPlacaVeiculo, "ABC-1D23", "ABC-1D23"},
        {"VW", "A", tcaChassi, "9BWZZZ377VT004251", "9BWZZZ377VT004251"},
        {"MITS", "A", tcaChassi, "9BWZZZ377VT004251", "9B************25*"},
        {"VW", "A", tcaEndereco, "Rua A, 10", ""},
        {"MITS", "A", tcaEndereco, "Rua A, 10", "Rua A, 10"},
        {"VW", "A", tcaNomes, "Ana Maria Souza", "Ana"},
        {"VW", "A", tcaNomes, "Ana", "Ana"},
        {"MITS", "A", tcaFoneCelular, "(11)99876-5432", "XXX98-76XX"},
        {"MITS", "A", tcaFoneCelular, "+55 87654321", "XX65-43XX"},
        {"VW", "A", tcaFoneCelular, "(11) 99876-5432", "XXXXX-7654"},
        {"VW", "A", tcaFoneCelular, "+55 87654321", "XXXX-4321"},
        {"VW", "A", tcaFoneCelular, "XXXXX-54XX", ""},
        {"FORD", "A", tcaFoneCelular, "XXXXX-54XX", ""},
        {"FORD", "A", tcaFoneCelular, "(11) 8765-4321", "(11) 8765-4321"},
        // The VW rules are only those of its automaker branches.
        {"VW", "B", tcaCPF, "123.456.789-01", "123.456.789-01"},
        {"FORD", "A", tcaChassi, "9BWZZZ377VT004251", "9BWZZZ377VT004251"},
    };
    for (const Caso& c : casos) {
        // Has to come before each call, because the method receives only the value and the kind of
        // field.
        Marca(c.marca, c.tipoMarca);
        EXPECT_EQ(F::RetornaAnonimizado(c.valor, c.tipo), c.mascarado) << c.marca << " " << c.valor;
    }
}

TEST_F(Lgpd, NamesAndPlates) {
    EXPECT_EQ(F::AjustaNomeClienteLGPD("  Ana Maria Souza", "FORD"), "Ana");
    // MBB adds the initial of the last name and skips the middle one. A single name gets no
    // initial, and a blank one gives an empty text.
    EXPECT_EQ(F::AjustaNomeClienteLGPD("Ana Maria Souza  ", "MBB"), "Ana S.");
    EXPECT_EQ(F::AjustaNomeClienteLGPD("Ana ", "MBB"), "Ana");
    EXPECT_EQ(F::AjustaNomeClienteLGPD("   ", "MBB"), "");
    EXPECT_EQ(F::AjustaPlacaLGPD("ABC1D23"), "***1D23");
    // Only four characters, so there are no leading letters to hide and the text passes unchanged.
    EXPECT_EQ(F::AjustaPlacaLGPD("1D23"), "1D23");
}
