// Chassis, postal codes, dealer numbers, CPF/CNPJ and the NF-e access key as the screens check them.
#include "../funcoes/FuncoesGeraisNoBanco.h"

#include "fiscal/nfe/uNotaFiscalEletronicaObj.h"
#include "platform/text/Exceptions.h"

namespace {

using F = TdmFuncoesGerais;

// Some of the static checks called through F read the brand from Aplicacao, so a test sets the
// brand just before calling them. The access key check goes through funcoes instead and reports by
// dialog, which the tests read back from dialogos.
class Validacao : public FuncoesGeraisNoBanco {
protected:
    void SetUp() override {
        FuncoesGeraisNoBanco::SetUp();
        CriaFuncoes();
    }
    // A model-55 key of the state, with its check digit.
    static QString Chave(const QString& uf) {
        // The parts add up to 2+4+14+2+3+9+1+8 = 43 characters, so the check digit lands at index
        // 43 and the model at indexes 20 and 21. The access key test edits keys by these indexes,
        // so changing the length of a part breaks it.
        const QString corpo = uf + "2612" + "12345678000199" + "55" + "001" + "000012345" + "1" + "00012345";
        return corpo + CalculaModulo11(corpo, 9, false);
    }
};

}  // namespace

TEST_F(Validacao, Chassis) {
    Aplicacao->TipoMarca = "A";
    // With brand type A, 16 characters give 2, 17 give 0, and 17 with a space, hyphen or @ among
    // them give 3.
    EXPECT_EQ(F::ChassiValido("9BWZZZ377VT00425"), 2);
    EXPECT_EQ(F::ChassiValido("9BWZZZ377VT004251"), 0);
    EXPECT_EQ(F::ChassiValido("9BWZZZ377 T004251"), 3);
    EXPECT_EQ(F::ChassiValido("9BWZZZ377-T004251"), 3);
    EXPECT_EQ(F::ChassiValido("9BWZZZ377@T004251"), 3);
    Aplicacao->TipoMarca = "T";
    // Under type T even a single character gets the 0 of a full chassis.
    EXPECT_EQ(F::ChassiValido("x"), 0);
}

TEST_F(Validacao, PostalCodeAgainstTheState) {
    struct Caso {
        int cep;
        const char* uf;
        bool valido;
    };
    // SP refuses its round lower bound 1000000 while RJ accepts 20000000. 69300000 falls in the
    // gap between the two AM ranges and belongs to RR.
    const Caso casos[] = {
        {1000000, "SP", false}, {1000001, "SP", true},  {20000000, "SP", false}, {20000000, "RJ", true},
        {69300000, "AM", false}, {69300000, "RR", true}, {69400000, "AM", true},  {73000000, "DF", true},
        {72900000, "GO", true}, {1000001, "EX", true},  {1000000, "EX", false},  {30000000, "XX", false},
    };
    for (const Caso& c : casos) {
        EXPECT_EQ(F::ChecaCEP(c.cep, c.uf), c.valido) << c.cep << " " << c.uf;
    }
    EXPECT_EQ(F::FaixaCEPValidos("AM"), "69000-000 a 69299-999 e 69400-000 a 69899-999");
    EXPECT_EQ(F::FaixaCEPValidos("EX"), "");
    EXPECT_EQ(F::FaixaCEPValidos("XX"), "Intervalo não definido");
}

TEST_F(Validacao, DealerNumbersAndTheBrandGroup) {
    EXPECT_EQ(F::ValidarNumeroDN("123", "4", "fiat", false, "(x)"), "\n    Código DN deve começar com dígito 9. (x)");
    // An empty code fails twice, for its first digit and for being missing, and the empty check
    // digit adds a third line.
    EXPECT_EQ(F::ValidarNumeroDN("", "", "Jeep", false, "(x)"),
              "\n    Código DN deve começar com dígito 7. (x)\n    Código DN (x)\n    Digito DN (x)");
    EXPECT_EQ(F::ValidarNumeroDN("123", "4", "FORD", true, "(x)"), "");
    EXPECT_TRUE(dialogos.Shown().empty());
    // 712 already starts with 7, so just the missing digit is reported. Passing true shows the
    // text in a dialog under a heading, where false only returned it.
    F::ValidarNumeroDN("712", "", "CHRY", true, "(x)");
    EXPECT_EQ(dialogos.Last().Message.Text, "Informações Obrigatórias no Módulo: \n    Digito DN (x)");

    Aplicacao->SetMarca("FIAT");
    EXPECT_TRUE(F::ValidaMarca());
    EXPECT_EQ(F::FormataNumeroDN("123", "", true), "000123");
    EXPECT_EQ(F::FormataNumeroDN("123", "", false), "123");
    Aplicacao->SetMarca("FORD");
    EXPECT_FALSE(F::ValidaMarca());
    EXPECT_EQ(F::FormataNumeroDN("123", "", true), "123");

    // Outer spaces, leading zeros and then the 7 come off, in that order.
    EXPECT_EQ(F::ExtraiDigito7DoNumeroDN(" 0071234 "), "1234");
    EXPECT_EQ(F::ExtraiDigito7DoNumeroDN(""), "");
    EXPECT_THROW(F::ExtraiDigito7DoNumeroDN("7A"), Exception);
    EXPECT_EQ(F::IncluiDigito7NoNumeroDN(" 1234 ", "CHR_PARAMETROS"), "71234");
    EXPECT_EQ(F::IncluiDigito7NoNumeroDN(" 1234 ", "FIA_PARAMETROS"), "1234");
}

TEST_F(Validacao, CpfAndCnpjMasks) {
    EXPECT_EQ(F::FormataCNPJCPF("12345678901"), "123.456.789-01");
    // Nine digits are filled with zeros to the eleven of a CPF before the mask is applied.
    EXPECT_EQ(F::FormataCNPJCPF("345678901"), "003.456.789-01");
    EXPECT_EQ(F::FormataCNPJCPF("12345678000199"), "012.345.678/0001-99");
    EXPECT_EQ(F::FormataCNPJCPF("12.345.678/0001-99"), "12.345.678/0001");
    EXPECT_EQ(F::FormataCNPJCPF("  "), "");
}

TEST_F(Validacao, AccessKeysRefusedBeforeAnyQuery) {
    EXPECT_TRUE(funcoes->ValidaChaveAcesso(1, "1", ""));
    QString cte = Chave("35");
    cte.replace(20, 2, "57");
    EXPECT_TRUE(funcoes->ValidaChaveAcesso(1, "1", cte)) << "another model is not checked";
    EXPECT_TRUE(dialogos.Shown().empty());

    const QString aviso = "[Erro 2647] Não foi possível validar a chave de acesso.\r\nMotivo [99] - [Chave de Acesso "
                          "da Nota Fiscal Eletrônica inválida.] ";
    QString digito = Chave("35");
    // Swapping 0 for 1 and any other digit for 0 guarantees a digit that differs from the computed
    // one.
    digito[43] = digito[43] == '0' ? '1' : '0';
    // One key for each ground of refusal: altered check digit, 43 characters, 45 characters, and a
    // letter within the 44.
    const QString chaves[] = {digito, Chave("35").left(43), Chave("35") + "0", Chave("35").replace(30, 1, "x")};
    for (const QString& chave : chaves) {
        EXPECT_FALSE(funcoes->ValidaChaveAcesso(1, "1", chave)) << chave.toStdString();
        EXPECT_EQ(dialogos.Last().Message.Text, aviso) << chave.toStdString();
        EXPECT_EQ(dialogos.Last().Message.Type, mtWarning);
    }
}
