/*
 * Checks rounding, truncation, number parsing, the monthly mileage average and the retained ICMS
 * calculation. Expected amounts are written out so that each can be recomputed by hand. Parsing
 * and text conversion depend on the global format settings, which are comma based at the start;
 * tests that switch to a point hold a TFormatSettingsGuard while doing so.
 */
#include <gtest/gtest.h>

#include "core/utils/QORUtilsNumeros.h"
#include "platform/text/Exceptions.h"

TEST(QORUtilsNumeros, ArredondaValorPushesExactHalvesUp) {
    // The first number is a power of ten: -2 rounds to hundredths and 1 to tens, so 15 becomes 20.
    // The double nearest to 2.675 lies slightly below it, yet 2.68 is required, so a plain
    // comparison with the half would not be enough.
    const std::tuple<int, double, double> cases[] = {
        {-2, 2.675, 2.68}, {-2, 2.665, 2.67}, {-2, 12.345, 12.35}, {-2, 1.004, 1.0},
        {0, 2.5, 3},       {0, 3.4, 3},       {1, 15, 20},         {-3, 0.0005, 0.001}};
    for (const auto& [exponent, value, expected] : cases) {
        EXPECT_DOUBLE_EQ(ArredondaValor(exponent, value), expected) << value;
    }
}

TEST(QORUtilsNumeros, ArredondaABNT) {
    // An exact half goes to the even neighbour: 2.665 gives 2.66 and 2.675 gives 2.68, while
    // 2.6651 is past the half and goes up. The tolerance widens what counts as a half, so 2.66503
    // gives 2.66 with 0.5 but 2.67 with 0. The sign of the decimals does not matter.
    const std::tuple<int, double, double, double> cases[] = {
        {2, 0, 2.665, 2.66},   {2, 0, 2.675, 2.68}, {2, 0, 2.6651, 2.67}, {2, 0.5, 2.66503, 2.66},
        {2, 0, 2.66503, 2.67}, {2, 0, 2.664, 2.66}, {2, 0, 2.666, 2.67},  {2, 0, -2.675, -2.68},
        {2, 0, 12.665, 12.66}, {1, 0, 0.25, 0.2},   {-2, 0, 2.675, 2.68}};
    for (const auto& [decimals, tolerance, value, expected] : cases) {
        EXPECT_DOUBLE_EQ(ArredondaABNT(decimals, tolerance, value), expected)
            << value << " tol " << tolerance;
    }
}

TEST(QORUtilsNumeros, TruncaRoundsAtTheLastWrittenPlace) {
    // Despite the names, both functions round: 1.2399 gives 1.24. Code that needs a real cut has
    // to use TruncaDecimaisTexto, which gives 1.23 for the same value.
    const std::tuple<int, double, double> cases[] = {{2, 1.2399, 1.24},   {2, 1.2349, 1.23},
                                                     {2, -1.2399, -1.24}, {2, 5, 5},
                                                     {0, 7.95, 8},        {3, 0.1234, 0.123}};
    for (const auto& [decimals, value, expected] : cases) {
        EXPECT_DOUBLE_EQ(TruncaValor(decimals, value), expected) << value;
        EXPECT_DOUBLE_EQ(TruncaDecimais(decimals, value), expected) << value;
    }
    TFormatSettingsGuard guard;
    // The result must not change with the decimal separator, so one value is repeated with a
    // point.
    FormatSettings().DecimalSeparator = '.';
    EXPECT_DOUBLE_EQ(TruncaValor(2, 1.2399), 1.24);
}

TEST(QORUtilsNumeros, TruncaDecimaisTextoCutsWithoutRounding) {
    // The cut goes towards zero, so -0.567 gives -0.56. The sum 0.1 + 0.2 is a little above 0.3 in
    // binary and must still come out as 0.3.
    const std::tuple<int, double, double> cases[] = {{2, 1.2399, 1.23},  {2, -1.2399, -1.23}, {2, 7, 7},
                                                     {2, -0.567, -0.56}, {1, 0.1 + 0.2, 0.3}, {0, 9.99, 9}};
    for (const auto& [decimals, value, expected] : cases) {
        EXPECT_DOUBLE_EQ(TruncaDecimaisTexto(decimals, true, value), expected) << value;
    }
}

TEST(QORUtilsNumeros, StrParaValor) {
    EXPECT_DOUBLE_EQ(StrParaValor("1.234,56"), 1234.56);
    EXPECT_DOUBLE_EQ(StrParaValor(""), 0);
    EXPECT_DOUBLE_EQ(StrParaValor("-3,5"), -3.5);
    EXPECT_THROW(StrParaValor("abc"), EConvertError);
    TFormatSettingsGuard guard;
    FormatSettings().DecimalSeparator = '.';
    // With the point as decimal separator the comma becomes the grouping sign, the reverse of the
    // first case.
    EXPECT_DOUBLE_EQ(StrParaValor("1,234.56"), 1234.56);
}

TEST(QORUtilsNumeros, CalculaMediaKmMensal) {
    const TDateTime sale = EncodeDate(2019, 1, 1);
    // The average is distance * 30 / days: 3000 * 30 / 90 = 1000, and 45 days give 2000. With 10
    // days, 0 days or no sale date the distance is returned unchanged, which also avoids dividing
    // by zero.
    EXPECT_EQ(CalculaMediaKmMensal(3000, sale + 90, sale), 1000);
    EXPECT_EQ(CalculaMediaKmMensal(3000, sale + 10, sale), 3000);
    EXPECT_EQ(CalculaMediaKmMensal(3000, sale + 45, sale), 2000);
    EXPECT_EQ(CalculaMediaKmMensal(3000, sale, sale), 3000);
    EXPECT_EQ(CalculaMediaKmMensal(3000, sale + 90, 0), 3000);
    EXPECT_EQ(CalculaMediaKmMensal(0, sale + 90, sale), 0);
    EXPECT_EQ(CalculaMediaKmMensal(250, sale + 60, sale), 125);
    EXPECT_EQ(CalculaMediaKmMensal(5, sale + 60, sale), 2);  // 2.5 goes to the even neighbour
}

TEST(QORUtilsNumeros, CalculaICMSRetidoOP) {
    double bf = -1, vr = -1, vop = -1;
    CalculaICMSRetidoOP(1, 100, 100, 40, 18, bf, vr, vop);
    EXPECT_DOUBLE_EQ(vop, 18.0);
    EXPECT_DOUBLE_EQ(bf, 140.0);
    // The base is 100 * 1.4 = 140, its tax at 18% is 25.2, and 25.2 - 18 leaves 7.2.
    EXPECT_NEAR(vr, 7.2, 1e-9);
}

namespace {

// Common starting item for the cases below, which change only the fields they are about. The total
// of 100 plus 10 of IPI gives the 110 that most of the worked figures start from. Changing a value
// here shifts nearly all expected results.
TEntradaICMSRetido ItemComST() {
    TEntradaICMSRetido e;
    e.PPara_ICMS_Retido = "V";
    e.Quantidade = 2;
    e.Valor_IPI = 10;
    e.Pct_Margem_Lucro = 40;
    e.Valor_Total_Item = 100;
    e.Aliquota_ICMS = 12;
    e.Aliq_ICMS_Retido = 18;
    e.ICMS_Interestadual = 12;
    e.UFRevenda = "SP";
    return e;
}

}  // namespace

TEST(QORUtilsNumeros, CalculaICMSRetidoByCase) {
    // An expected fcp of -1 means that the calculation must leave PValFCP untouched.
    struct Case {
        const char* name;
        std::function<void(TEntradaICMSRetido&)> arrange;
        double bf, vr, vop, fcp;
    };
    // With IPI in the own value, the deduction is 12% of 110 = 13.2, so 27.72 - 13.2 = 14.52. With
    // half of the IPI in the base, 105 * 1.4 = 147, and 26.46 - 12 = 14.46.
    const Case cases[] = {
        // BF = 110 * 1.4 = 154; own = 100 * 12% = 12; VR = 27.72 - 12.
        {"value mode", [](TEntradaICMSRetido&) {}, 154, 15.72, 0, -1},
        {"value mode, IPI in own value", [](TEntradaICMSRetido& e) { e.PSomaIPIICMSCalcST = "S"; }, 154,
         14.52, 0, -1},
        {"value mode, half of IPI in base", [](TEntradaICMSRetido& e) { e.PctBaseICMSRetido = 50; }, 147,
         14.46, 0, -1},
        // FCP 2% of 154 = 3.08 leaves the retained value.
        {"value mode with FCP", [](TEntradaICMSRetido& e) { e.PPctFECP = 2; }, 154, 12.64, 0, 3.08},
        // VOP = 12% of 110 = 13.2; BF = (110 - 13.2) * 1.4 = 135.52; VR = 24.39 (24.3936) - 13.2.
        {"Suframa",
         [](TEntradaICMSRetido& e) {
             e.PSuframa = "123";
             e.UFRevenda = "PR";
         },
         135.52, 11.19, 13.2, -1},
        {"Suframa of the northeast",
         [](TEntradaICMSRetido& e) {
             // The seller's state stays SP here; the flag alone brings the item to the same
             // figures as the PR case.
             e.PSuframa = "123";
             e.PUtilizaSuframaNordeste = true;
         },
         135.52, 11.19, 13.2, -1},
        {"Suframa ignored without a number", [](TEntradaICMSRetido& e) { e.UFRevenda = "PR"; }, 154, 15.72, 0,
         -1},
        // VOP 13.2; BF = 96.8 / 0.82 = 118.05 (118.048...); VR = 21.25 (21.249) - 13.2.
        {"double base", [](TEntradaICMSRetido& e) { e.PUFCliente = "MG"; }, 118.05, 8.05, 13.2, -1},
        // BF = 96.8 / 0.8 = 121.
        {"double base with FCP in the rate",
         [](TEntradaICMSRetido& e) {
             // The extra 2 points enter only the divisor, 1 - 0.20 = 0.8. The retained value still
             // uses 18%: 121 * 0.18 = 21.78, less 13.2 gives 8.58.
             e.PUFCliente = "MG";
             e.PAliqFCPST = 2;
             e.PbFCPCompoeICMSSTDIFAL = true;
         },
         121, 8.58, 13.2, -1},
        {"base mode",
         [](TEntradaICMSRetido& e) {
             // The base is 2 units * 60 = 120, and 18% of it is 21.6, with no own value deducted.
             e.PPara_ICMS_Retido = "B";
             e.Pct_Margem_Lucro = 0;
             e.Base_ICMS_Retido = 60;
         },
         120, 21.6, 0, -1},
        // 120 * 12% - 12% of 100.
        {"percentage mode",
         [](TEntradaICMSRetido& e) {
             e.PPara_ICMS_Retido = "P";
             e.Pct_Margem_Lucro = 0;
             e.Base_ICMS_Retido = 60;
         },
         120, 2.4, 0, -1},
        // Load 10% of 110 = 11; VOP = 12; BF = 23 / 12 * 100.
        {"average tax load",
         [](TEntradaICMSRetido& e) {
             // The FCP rate set here has no effect on this path, which is why the expected fcp
             // remains -1.
             e.PPctCargaTribMedia = 10;
             e.ValorTotalItemICMSNormal = 100;
             e.PPctFECP = 2;
         },
         191.67, 11, 12, -1},
    };
    for (const auto& c : cases) {
        TEntradaICMSRetido e = ItemComST();
        c.arrange(e);
        TResultadoICMSRetido s;
        // The start values expose outputs that are never written: an expected 0 must replace the
        // 99, while PValFCP may keep its -1.
        s.BaseF_ICMS_Retido = s.Valor_ICMS_Retido = s.Valor_ICMS_Operacao_Propria = 99;
        s.PValFCP = -1;
        CalculaICMSRetido(e, s);
        // The tolerance only absorbs binary noise. It is far below a cent, so an unrounded
        // 118.0488 would fail against 118.05.
        EXPECT_NEAR(s.BaseF_ICMS_Retido, c.bf, 1e-9) << c.name;
        EXPECT_NEAR(s.Valor_ICMS_Retido, c.vr, 1e-9) << c.name;
        EXPECT_NEAR(s.Valor_ICMS_Operacao_Propria, c.vop, 1e-9) << c.name;
        EXPECT_NEAR(s.PValFCP, c.fcp, 1e-9) << c.name;
    }
}

TEST(QORUtilsNumeros, CalculaICMSRetidoRefusesADivisionByZero) {
    TEntradaICMSRetido e = ItemComST();
    e.PPctCargaTribMedia = 10;
    // The average tax load case divides by this rate (23 / 12 * 100 above), so zero has to raise
    // an exception and not yield an infinite base.
    e.ICMS_Interestadual = 0;
    TResultadoICMSRetido s;
    EXPECT_THROW(CalculaICMSRetido(e, s), Exception);
}
