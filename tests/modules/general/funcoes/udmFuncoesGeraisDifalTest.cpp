// Interstate ICMS sharing of an item sold from SP to a final consumer in MG, by the state's method.
#include "FuncoesGeraisNoBanco.h"

namespace {

// Holds the outputs of one calculation. They start at values a result would not normally have, -1,
// the text antes and a true flag, so an output the function leaves untouched can be told from one
// it set to zero, empty or false.
struct TDifal {
    QString uf = QStringLiteral("antes");
    bool calcula = true;
    double partilha = -1, destino = -1, inter = -1, fcp = -1, remetente = -1, partilhaDestino = -1,
           valorFcp = -1, base = -1, baseFcp = 0, pctDiferido = -1, diferido = -1, efetivo = -1, normal = -1;
};

// Sets up a branch in SP, the tax methods of the states, three customers and the rates of
// operation 6108. Each test then changes the rows it is about and reads the results through
// Calcula.
class Difal : public FuncoesGeraisNoBanco {
protected:
    void SetUp() override {
        FuncoesGeraisNoBanco::SetUp();
        CriaGeral();
        CriaFuncoes();
        Aplicacao->UFRevenda = QStringLiteral("SP");
        Executa(QStringLiteral("insert into GER_REVENDA (EMPRESA, REVENDA, UF, PCT_PARTILHA_ICMS_INTER) values (1, 1, "
                               "'SP', 100)"));
        // BA gets no row here, so a calculation for that state runs without a configured method.
        Executa(QStringLiteral("insert into GER_ESTADO (UF, FORMA_CALC_IMPOSTOS_NT2015_03) values ('MG', 'F'), "
                               "('SP', 'F'), ('RJ', 'S')"));
        Executa(QStringLiteral("insert into FAT_CATEGORIA_CLIENTE (CATEGORIA, CONSUMIDOR_FINAL) values (1, 'S'), (2, "
                               "'N')"));
        // Customer 900 is a final consumer with delivery in MG and billing in BA, which shows that
        // the delivery state is the one taken. Customer 902 is a company in category 2, not a
        // final consumer. No customer 999 exists.
        Executa(QStringLiteral("insert into FAT_CLIENTE (CLIENTE, FISJUR, CATEGORIA, UF_ENTREGA, UF_COBRANCA, "
                               "ENDERECO_MALA) values (900, 'F', 1, 'MG', 'BA', 1), (901, 'F', 1, 'BA', 'BA', 1), "
                               "(902, 'J', 2, 'MG', 'MG', 0)"));
        Executa(QStringLiteral("insert into FAT_PESSOA_JURIDICA (CLIENTE, INSCRICAO_ESTADUAL) values (902, "
                               "'0623079040081')"));
        Executa(QStringLiteral("insert into FAT_CODFISCAL_OPERACAO (EMPRESA, REVENDA, CODFISCAL_OPERACAO) values (1, "
                               "1, 6108)"));
        // MG has 18 at the destination against 12 between states. BA has 20 against 7, plus 2 for
        // the fund, so the two states cannot be mixed up in the results.
        Executa(QStringLiteral("insert into FAT_CFOP_UF (EMPRESA, REVENDA, CODFISCAL_OPERACAO, UF, "
                               "ALIQ_ICMS_UF_DESTINO, ALIQ_ICMS_UF_ENVOLVI, ALIQ_ICMS_COMB_POBRE, PCT_BASE) values "
                               "(1, 1, 6108, 'MG', 18, 12, 0, 0), (1, 1, 6108, 'BA', 20, 7, 2, 0)"));
    }
    // Each call starts from a fresh TDifal, so nothing carries over from an earlier calculation.
    // The defaults are the plain case: customer 900, a net value of 1000 and contact 55, which has
    // no additional data until a test inserts it.
    TDifal Calcula(const QString& cliente = QStringLiteral("900"), double liquido = 1000, int contato = 55) {
        TDifal d;
        funcoes->VeSeCalcICMSOperInter(cliente, QStringLiteral("6108"), QStringLiteral("P"), contato, liquido, 0, d.uf,
                                       d.calcula, d.partilha, d.destino, d.inter, d.fcp, d.remetente,
                                       d.partilhaDestino, d.valorFcp, d.base, d.baseFcp, d.pctDiferido, d.diferido,
                                       d.efetivo, d.normal);
        return d;
    }
};

TEST_F(Difal, MethodsOnTheWorkedExample) {
    struct Caso {
        const char* metodo;
        double partilha, destinoAliq;
        double base, destino, remetente;
    };
    // F takes 1000 as the base: 18 less 12 is 6 percent, or 60. A share of 40 splits that into 24
    // for the destination and 36 for the sender. D, U and B put the tax inside the base, 1000 /
    // 0.82 = 1219.51. U and B charge 6 percent of it, 73.17, while D arrives at 83.15. The unknown
    // method X gives zeros but keeps the flag true.
    const Caso casos[] = {
        {"F", 100, 18, 1000, 60, 0},
        {"F", 40, 18, 1000, 24, 36},
        {"D", 100, 18, 1219.51, 83.15, 0},
        {"U", 100, 18, 1219.51, 73.17, 0},
        {"B", 100, 18, 1219.51, 73.17, 0},
        {"X", 100, 18, 0, 0, 0},
        // A rate of 100 has no gross-up: base and values 0, the flag stays.
        {"U", 100, 100, 0, 0, 0},
    };
    for (const Caso& c : casos) {
        // The method, the share and the rate live in three tables, so every case rewrites all
        // three. A case thus never depends on the one before it.
        Executa(QStringLiteral("update GER_ESTADO set FORMA_CALC_IMPOSTOS_NT2015_03 = '%1' where UF = 'MG'")
                    .arg(QString::fromLatin1(c.metodo)));
        Executa(QStringLiteral("update GER_REVENDA set PCT_PARTILHA_ICMS_INTER = %1").arg(c.partilha));
        Executa(QStringLiteral("update FAT_CFOP_UF set ALIQ_ICMS_UF_DESTINO = %1 where UF = 'MG'").arg(c.destinoAliq));
        const TDifal d = Calcula();
        const std::string caso = std::string(c.metodo) + " " + std::to_string(c.partilha);
        EXPECT_TRUE(d.calcula) << caso;
        EXPECT_EQ(d.uf, "MG") << caso;
        // 1000 / 0.82 is 1219.5122, further from 1219.51 than the tolerance allows, so the base
        // has to come back rounded to cents.
        EXPECT_NEAR(d.base, c.base, 0.001) << caso;
        EXPECT_NEAR(d.partilhaDestino, c.destino, 0.001) << caso;
        EXPECT_NEAR(d.remetente, c.remetente, 0.001) << caso;
    }
}

TEST_F(Difal, WhoCarriesTheDifal) {
    // An unknown customer turns the flag off and empties the state, overwriting the starting text.
    const TDifal ausente = Calcula(QStringLiteral("999"));
    EXPECT_FALSE(ausente.calcula);
    EXPECT_EQ(ausente.uf, "");
    // A taxpayer buying for resale, mailing address 0: the branch's own state, no difference.
    const TDifal contribuinte = Calcula(QStringLiteral("902"));
    EXPECT_FALSE(contribuinte.calcula);
    EXPECT_EQ(contribuinte.uf, "SP");
    // A sale in person under the simple method does not carry it.
    Executa(QStringLiteral("update GER_ESTADO set FORMA_CALC_IMPOSTOS_NT2015_03 = 'S' where UF = 'MG'"));
    Executa(QStringLiteral("insert into FAT_DADO_ADICIONAL (EMPRESA, REVENDA, CONTATO, ORIGEM, INDICADOR_PRESENCA) "
                           "values (1, 1, 55, 'P', 1)"));
    EXPECT_FALSE(Calcula().calcula);
    // Contact 56 has no additional data row, so the same sale under the same method still carries
    // the difference. Only the presence indicator of contact 55 made it drop out.
    EXPECT_TRUE(Calcula(QStringLiteral("900"), 1000, 56).calcula);
}

// Another branch's contact of the same number used to give its delivery place.
TEST_F(Difal, DeliveryPlaceOfThisBranchOnly) {
    // The contact number and origin are the same but the branch is 2, so the row must be ignored
    // and the customer's own MG stays.
    Executa(QStringLiteral("insert into FAT_DADO_ADICIONAL (EMPRESA, REVENDA, CONTATO, ORIGEM, COD_LOCAL_ENTREGA, "
                           "UF_ENTREGA) values (1, 2, 55, 'P', 901, 'BA')"));
    EXPECT_EQ(Calcula().uf, "MG");
    Executa(QStringLiteral("insert into FAT_DADO_ADICIONAL (EMPRESA, REVENDA, CONTATO, ORIGEM, COD_LOCAL_ENTREGA, "
                           "UF_ENTREGA) values (1, 1, 55, 'P', 901, 'BA')"));
    // The state now comes from the contact's delivery place, and with it the BA rates: 20 less 7
    // is 13 percent of 1000, or 130. The 2 percent for the fund is kept apart as 20.
    const TDifal d = Calcula();
    EXPECT_EQ(d.uf, "BA");
    EXPECT_DOUBLE_EQ(d.base, 1000);
    EXPECT_DOUBLE_EQ(d.valorFcp, 20);
    EXPECT_DOUBLE_EQ(d.partilhaDestino, 130);
}

TEST_F(Difal, TaxpayerCustomers) {
    // 910 and 911 are rural producers with the same registration and differ only in the indicator,
    // 1 against 2. Company 912 has a blank registration but indicator 1.
    Executa(QStringLiteral("insert into FAT_CLIENTE (CLIENTE, FISJUR, PRODUTOR_RURAL, INDICADOR_IE) values (910, 'F', "
                           "'S', 1), (911, 'F', 'S', 2), (912, 'J', null, null)"));
    Executa(QStringLiteral("insert into FAT_PESSOA_FISICA (CLIENTE, INSCRICAO_ESTADUAL) values (910, '123'), (911, "
                           "'123')"));
    Executa(QStringLiteral("insert into FAT_PESSOA_JURIDICA (CLIENTE, INSCRICAO_ESTADUAL, "
                           "INDICADOR_INSCRICAO_ESTADUAL) values (912, ' ', 1)"));
    // Indicator 1 qualifies a producer and 2 does not. A company qualifies by its registration
    // number, as 902 does, or by indicator 1 with a blank number, as 912 does. A person who is no
    // producer and an unknown customer are both refused.
    EXPECT_TRUE(funcoes->ClienteAptoParaDifal(910));
    EXPECT_FALSE(funcoes->ClienteAptoParaDifal(911));
    EXPECT_TRUE(funcoes->ClienteAptoParaDifal(902));
    EXPECT_TRUE(funcoes->ClienteAptoParaDifal(912));
    EXPECT_FALSE(funcoes->ClienteAptoParaDifal(900));
    EXPECT_FALSE(funcoes->ClienteAptoParaDifal(999));
}

}  // namespace
