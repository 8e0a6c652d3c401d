/*
 * Rounds and cuts money values, reads numbers from text and works out the retained ICMS of an
 * item. CalculaICMSRetido clears its results, prepares two shared amounts and hands over to one of
 * four helpers, which write straight into Saida; the first matching case wins. The helpers compute
 * in long double and round to cents between steps, so the order of the roundings is part of the
 * result. The public rounding functions treat halves and dropped digits differently and are not
 * interchangeable.
 */
#include "core/utils/QORUtilsNumeros.h"

#include <cmath>

#include "platform/text/Exceptions.h"
#include "platform/text/NumberText.h"
#include "platform/text/TextUtils.h"

namespace {

// The original computes in extended precision; long double is that format on this platform.
using Ext = long double;

// Cents, halves away from zero: Int(x / 0.01 +- 0.5) * 0.01.
double r(Ext x) {
    // The half carries the sign of x before the cut, so 0.125 becomes 13 cents and -0.125 becomes
    // -13.
    const Ext scaled = x / 0.01L;
    return double(std::trunc(x < 0 ? scaled - 0.5L : scaled + 0.5L) * 0.01L);
}

Ext Divide(Ext a, Ext b) {
    // A plain floating division would quietly give infinity or NaN and carry it into the results.
    if (b == 0) {
        throw Exception(QStringLiteral("Floating point division by zero"));
    }
    return a / b;
}

// Own-operation ICMS of the Suframa and double-base cases.
double OwnOperation(const TEntradaICMSRetido& e, double vtn) {
    return e.Aliquota_ICMS > 0 ? r(Ext(e.Aliquota_ICMS) * (Ext(vtn) + e.Valor_IPI) / 100) : 0;
}

void AverageTaxLoad(const TEntradaICMSRetido& e, TResultadoICMSRetido& s) {
    s.Valor_ICMS_Operacao_Propria = r(Ext(e.ValorTotalItemICMSNormal) * e.Aliquota_ICMS / 100);
    s.Valor_ICMS_Retido = r((Ext(e.Valor_Total_Item) + e.Valor_IPI) * e.PPctCargaTribMedia / 100);
    // Works back from tax to base: own 120 and retained 50 at an interstate rate of 17 give 170 /
    // 17 * 100 = 1000. A zero rate raises here, after both tax values are already in s.
    s.BaseF_ICMS_Retido =
        r(Divide(Ext(s.Valor_ICMS_Operacao_Propria) + s.Valor_ICMS_Retido, e.ICMS_Interestadual) * 100);
}

void Suframa(const TEntradaICMSRetido& e, double vtn, double ipiInBase, TResultadoICMSRetido& s) {
    s.Valor_ICMS_Operacao_Propria = OwnOperation(e, vtn);
    // The own tax leaves the base before the margin is added: item 100 less own 12 is 88, a margin
    // of 50 makes 132, and a retained rate of 18 gives 23.76 - 12 = 11.76.
    s.BaseF_ICMS_Retido = double(Ext(ipiInBase) + e.Valor_Total_Item - s.Valor_ICMS_Operacao_Propria);
    if (e.Pct_Margem_Lucro > 0) {
        s.BaseF_ICMS_Retido = r((1 + Ext(e.Pct_Margem_Lucro) / 100) * s.BaseF_ICMS_Retido);
    }
    s.Valor_ICMS_Retido =
        r(Ext(e.Aliq_ICMS_Retido) / 100 * s.BaseF_ICMS_Retido) - s.Valor_ICMS_Operacao_Propria;
}

void DoubleBase(const TEntradaICMSRetido& e, double vtn, double ipiInBase, TResultadoICMSRetido& s) {
    s.Valor_ICMS_Operacao_Propria = OwnOperation(e, vtn);
    s.BaseF_ICMS_Retido =
        ArredondaValor(-2, double(Ext(ipiInBase) + e.Valor_Total_Item - s.Valor_ICMS_Operacao_Propria));
    // The FCP rate enters only the divisor; the tax below uses Aliq_ICMS_Retido alone. A base of
    // 88 at rate 20 becomes 88 / 0.8 = 110, and a rate of 100 raises through Divide.
    const Ext rate =
        e.PbFCPCompoeICMSSTDIFAL ? Ext(e.Aliq_ICMS_Retido) + e.PAliqFCPST : Ext(e.Aliq_ICMS_Retido);
    s.BaseF_ICMS_Retido = ArredondaValor(-2, double(Divide(s.BaseF_ICMS_Retido, 1 - rate / 100)));
    s.Valor_ICMS_Retido =
        r(Ext(e.Aliq_ICMS_Retido) / 100 * s.BaseF_ICMS_Retido) - s.Valor_ICMS_Operacao_Propria;
}

void ByMode(const TEntradaICMSRetido& e, double vtn, double ipiInBase, TResultadoICMSRetido& s) {
    const QString& mode = e.PPara_ICMS_Retido;
    // Mode "V" without a positive retained rate takes the other branch, which sets a base but
    // leaves the retained value at the caller's zero.
    if (e.Aliq_ICMS_Retido > 0 && mode == QLatin1String("V")) {
        s.BaseF_ICMS_Retido = double(Ext(ipiInBase) + e.Valor_Total_Item);
        if (e.Pct_Margem_Lucro > 0) {
            s.BaseF_ICMS_Retido = r((1 + Ext(e.Pct_Margem_Lucro) / 100) * s.BaseF_ICMS_Retido);
        }
        double own = 0;
        if (e.Aliquota_ICMS > 0) {
            own = e.PSomaIPIICMSCalcST == QLatin1String("S")
                      ? r((Ext(vtn) + e.Valor_IPI) * e.Aliquota_ICMS / 100)
                      : r(Ext(vtn) * e.Aliquota_ICMS / 100);
        }
        s.Valor_ICMS_Retido = r(Ext(e.Aliq_ICMS_Retido) / 100 * s.BaseF_ICMS_Retido) - own;
    } else {
        s.BaseF_ICMS_Retido = double(Ext(e.Base_ICMS_Retido) * e.Quantidade);
        if (mode == QLatin1String("P") && e.Aliquota_ICMS > 0 && e.ICMS_Interestadual > 0) {
            s.Valor_ICMS_Retido = r(Ext(s.BaseF_ICMS_Retido) * e.Aliquota_ICMS / 100) -
                                  r(Ext(e.ICMS_Interestadual) / 100 * vtn);
        }
        if (mode == QLatin1String("B") && e.Aliq_ICMS_Retido > 0) {
            s.Valor_ICMS_Retido = r(Ext(e.Aliq_ICMS_Retido) / 100 * s.BaseF_ICMS_Retido);
        }
    }
    if (e.PPctFECP > 0) {
        s.PValFCP = r(Ext(e.PPctFECP) / 100 * s.BaseF_ICMS_Retido);
        s.Valor_ICMS_Retido -= s.PValFCP;
    }
}

}  // namespace

double ArredondaValor(int Expoente, double Valor) {
    const Ext p = std::pow(10.0L, Expoente);
    // In the default mode nearbyint sends halves to the even neighbour, so the tiny addend lifts
    // them first: 0.125 with Expoente -2 becomes 12.500001 and gives 0.13, not 0.12.
    return double(std::nearbyint(Valor / p + p * 0.0001L) * p);
}

double ArredondaABNT(int Decimais, double Tolerancia, double Valor) {
    const Ext p = std::pow(10.0L, std::abs(Decimais));
    const Ext magnitude = std::fabs(Ext(Valor));
    const Ext tens = std::trunc(magnitude / 10);
    // Rounding to nine places removes binary noise that could turn 234.5 into 234.4999 and miss
    // the test for 50.
    const Ext g = std::nearbyint((magnitude - tens * 10) * p * 1e9L) / 1e9L;
    Ext h = std::trunc(g);
    const Ext d = std::trunc((g - h) * 100);
    // What follows the first dropped digit; above Tolerancia the value counts as more than a half,
    // so an even digit goes up too.
    const Ext beyond = g * 10 - std::trunc(g * 10);
    const bool even = std::fmod(h, 2.0L) == 0;
    if (d > 50 || (d == 50 && !(even && beyond <= Tolerancia))) {
        h += 1;
    }
    const Ext result = tens * 10 + h / p;
    return double(Valor < 0 ? -result : result);
}

double TruncaValor(int Decimais, double Valor) {
    const double magnitude = std::fabs(Valor);
    const double whole = Int(magnitude);
    const TFormatSettings& settings = FormatSettings();
    // With 2 decimals, 1.239 is written as 0.239 and cut to 0.23, but 1.2399 is written as 0.240
    // and ends as 1.24.
    const QString text = FormatFloat(QStringLiteral("0.") + QString(Decimais + 1, QLatin1Char('0')),
                                     magnitude - whole, settings);
    const qsizetype point = text.indexOf(settings.DecimalSeparator);
    const QString cut = Decimais > 0 ? text.left(point + 1 + Decimais) : text.left(point);
    const double result = whole + StrToFloat(cut, settings);
    return Valor < 0 ? -result : result;
}

double TruncaDecimais(int Decimais, double Valor) {
    return TruncaValor(Decimais, Valor);
}

// Cuts the number's own text without rounding, so 1.2399 with 2 decimals gives 1.23. A text with
// an exponent has no usable decimals and yields the integer part.
double TruncaDecimaisTexto(int Decimais, bool /*Aparar*/, double Valor) {
    const TFormatSettings& settings = FormatSettings();
    const QString own = FloatToStr(Valor, settings);
    const qsizetype point = own.indexOf(settings.DecimalSeparator);
    const bool plainText = point >= 0 && !own.contains(QLatin1Char('E'));
    QString integer = QString::number(Int(Valor), 'f', 0);
    if (Valor < 0 && !integer.startsWith(QLatin1Char('-'))) {
        integer.prepend(QLatin1Char('-'));  // keeps the sign of values between -1 and 0
    }
    const QString decimals = plainText ? own.mid(point + 1, std::max(Decimais, 0)) : QStringLiteral("0");
    return StrToFloat(
        integer + settings.DecimalSeparator + (decimals.isEmpty() ? QStringLiteral("0") : decimals),
        settings);
}

double StrParaValor(const QString& Texto) {
    if (Texto.isEmpty()) {
        return 0;
    }
    const TFormatSettings& settings = FormatSettings();
    QString s = Texto;
    // The mark that is not the decimal separator counts as grouping: with a decimal comma,
    // "1.234,56" reads as 1234.56 and "1.5" as 15.
    s.remove(settings.DecimalSeparator == QLatin1Char('.') ? QLatin1Char(',') : QLatin1Char('.'));
    return StrToFloat(s, settings);
}

int CalculaMediaKmMensal(double Km, TDateTime DataAtual, TDateTime DataVenda) {
    if (Km <= 0) {
        return 0;
    }
    // A month is 30 days and at least one is counted, so an unset DataVenda returns Km itself,
    // rounded; 12000 km over 300 days give 1200.
    double meses = DataVenda == 0 ? 0 : DaysBetween(DataVenda, DataAtual) / 30.0;
    if (meses < 1) {
        meses = 1;
    }
    return int(Round(Km / meses));
}

void CalculaICMSRetido(const TEntradaICMSRetido& Entrada, TResultadoICMSRetido& Saida) {
    const TEntradaICMSRetido& e = Entrada;
    Saida.BaseF_ICMS_Retido = 0;
    Saida.Valor_ICMS_Retido = 0;
    Saida.Valor_ICMS_Operacao_Propria = 0;
    if (e.PPctCargaTribMedia > 0) {
        AverageTaxLoad(e, Saida);
        return;
    }
    const double vtn = e.ValorTotalItemICMSNormal == 0 ? e.Valor_Total_Item : e.ValorTotalItemICMSNormal;
    // A share of 50 lets 5 of an IPI of 10 into the base; a share of zero means the whole IPI, not
    // none.
    const double ipiInBase =
        e.PctBaseICMSRetido > 0 ? r(Ext(e.Valor_IPI) * e.PctBaseICMSRetido / 100) : e.Valor_IPI;
    // Tested before the double base because an item can meet both conditions.
    const bool suframa = e.Aliq_ICMS_Retido > 0 && e.PPara_ICMS_Retido == QLatin1String("V") &&
                         (e.UFRevenda == QLatin1String("PR") || e.PUtilizaSuframaNordeste) &&
                         !e.PSuframa.isEmpty();
    if (suframa) {
        Suframa(e, vtn, ipiInBase, Saida);
    } else if (!e.PUFCliente.isEmpty() && std::fabs(e.Pct_Margem_Lucro) > 0.001) {
        DoubleBase(e, vtn, ipiInBase, Saida);
    } else {
        ByMode(e, vtn, ipiInBase, Saida);
    }
}

void CalculaICMSRetidoOP(double quantidade, double Base_ICMS_Operacao_Propria, double Valor_Total_Item,
                         double Pct_Margem_Lucro, double Aliquota_ICMS_Ret, double& BaseF_ICMS_Retido,
                         double& Valor_ICMS_Retido, double& Valor_ICMS_Operacao_Propria) {
    Valor_ICMS_Operacao_Propria = r(Ext(Aliquota_ICMS_Ret) / 100 * Valor_Total_Item);
    // The base is rounded before the rate is applied to it. At rate 18, total and base 100, margin
    // 40 and quantity 1, own is 18, the base 140 and the retained value 25.20 - 18 = 7.20.
    BaseF_ICMS_Retido = r((1 + Ext(Pct_Margem_Lucro) / 100) * Base_ICMS_Operacao_Propria * quantidade);
    Valor_ICMS_Retido = r(Ext(Aliquota_ICMS_Ret) / 100 * BaseF_ICMS_Retido) - Valor_ICMS_Operacao_Propria;
}
