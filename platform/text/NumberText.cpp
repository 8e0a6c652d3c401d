/*
 * Converts between doubles and texts and rounds doubles. FormatFloat picks a section of the
 * format, rounds the number as decimal digits to the places that section has and lets a
 * SectionWriter lay the digits out. FloatToStr writes up to 15 significant digits without a
 * format. Reading goes the other way through ParseNumberText, on which the StrToFloat family
 * rests. The overloads without settings use the process-wide ones, so their results change when
 * those are switched.
 */
#include "platform/text/NumberText.h"

#include <QStringList>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/text/Exceptions.h"

namespace {

// The default tolerance of SameValue and IsZero, taken when they are given an epsilon of 0.
constexpr double DoubleResolution = 1e-12;

// A non-negative decimal number as digit strings, the integer part without leading zeros.
struct DecimalText {
    // Empty for a value below 1: 0.5 is held as an empty integer part and the fraction 5.
    std::string integer;
    std::string fraction;
};

// The shortest decimal text that reads back as the same double.
DecimalText ShortestDecimal(double magnitude) {
    // Fixed notation can be long: 1e300 takes 301 digits.
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::fixed);
    const std::string text(buffer, result.ptr);
    DecimalText d;
    const auto point = text.find('.');
    d.integer = text.substr(0, point);
    if (point != std::string::npos) {
        d.fraction = text.substr(point + 1);
    }
    while (!d.integer.empty() && d.integer.front() == '0') {
        d.integer.erase(0, 1);
    }
    return d;
}

// Rounds to the given decimals, halves away from zero, padding the fraction to exactly that length.
DecimalText RoundDecimal(DecimalText d, int decimals) {
    if (int(d.fraction.size()) <= decimals) {
        d.fraction.append(decimals - d.fraction.size(), '0');
        return d;
    }
    // Rounding looks at the decimal digits, not the binary value: 1.005 to two decimals gives
    // 1.01, although the nearest double lies a little below 1.005.
    const bool up = d.fraction[decimals] >= '5';
    d.fraction.resize(decimals);
    if (!up) {
        return d;
    }
    // The carry runs through both parts as one string: 9.995 to two decimals becomes 999, then 000
    // with a 1 put in front, and is split again into 10 and 00.
    std::string all = d.integer + d.fraction;
    int i = int(all.size()) - 1;
    while (i >= 0 && all[i] == '9') {
        all[i--] = '0';
    }
    if (i >= 0) {
        ++all[i];
    } else {
        // Reached also when no digits are left: 0.5 to no decimals gives 1.
        all.insert(all.begin(), '1');
    }
    d.integer = all.substr(0, all.size() - decimals);
    d.fraction = all.substr(all.size() - decimals);
    return d;
}

bool IsAllZeros(const std::string& s) {
    return s.find_first_not_of('0') == std::string::npos;
}

QString SpecialValueText(double value) {
    if (std::isnan(value)) {
        return QStringLiteral("NAN");
    }
    return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
}

// Splits a format into its sections at ';' outside quotes.
QStringList FormatSections(const QString& format) {
    // The quotes are kept in the sections, since ReadLayout and SectionWriter must skip the quoted
    // text too. There is at least one section, so index 0 is valid.
    QStringList sections;
    QString current;
    QChar quote;
    for (QChar c : format) {
        if (!quote.isNull()) {
            quote = (c == quote) ? QChar() : quote;
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else if (c == QLatin1Char(';')) {
            sections << current;
            current.clear();
            continue;
        }
        current += c;
    }
    sections << current;
    return sections;
}

// What the writer must know before the first digit. The section #,##0.0# gives 4 integer
// placeholders with the first zero at index 3, 2 decimal placeholders with the last zero at
// position 1 (counted from 1), and thousands.
struct SectionLayout {
    int intPlaceholders = 0;
    int firstIntZero = -1;
    int decPlaceholders = 0;
    int lastDecZero = 0;
    bool thousands = false;
};

SectionLayout ReadLayout(const QString& section) {
    SectionLayout l;
    bool inDecimals = false;
    QChar quote;
    for (QChar c : section) {
        if (!quote.isNull()) {
            quote = (c == quote) ? QChar() : quote;
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
            if (inDecimals) {
                ++l.decPlaceholders;
                if (c == QLatin1Char('0')) {
                    l.lastDecZero = l.decPlaceholders;
                }
            } else {
                if (c == QLatin1Char('0') && l.firstIntZero < 0) {
                    l.firstIntZero = l.intPlaceholders;
                }
                ++l.intPlaceholders;
            }
        } else if (c == QLatin1Char('.')) {
            inDecimals = true;
        } else if (c == QLatin1Char(',')) {
            l.thousands = true;
        }
    }
    return l;
}

// Writes one format section for a magnitude already rounded to the section's decimals.
class SectionWriter {
public:
    // Fits the digits to the layout. A 0 forces its place and those to its right: 0.5 under 0.00
    // gets the integer digit 0, while under #.00 it has none. Decimal zeros past the last 0 are
    // cut: 2.50 under 0.0# keeps the fraction 5.
    SectionWriter(const SectionLayout& layout, const DecimalText& number, bool minus,
                  const TFormatSettings& settings)
        : layout_(layout), settings_(settings), signPending_(minus) {
        intDigits_ = number.integer;
        const int minInt = layout.firstIntZero >= 0 ? layout.intPlaceholders - layout.firstIntZero : 0;
        if (int(intDigits_.size()) < minInt) {
            intDigits_.insert(0, minInt - intDigits_.size(), '0');
        }
        fraction_ = number.fraction;
        int keep = int(fraction_.size());
        while (keep > layout.lastDecZero && fraction_[keep - 1] == '0') {
            --keep;
        }
        fraction_.resize(keep);
    }

    // Commas write nothing here: where they stand does not matter, as IntDigit places the
    // separators by digit position.
    QString Write(const QString& section) {
        QChar quote;
        for (QChar c : section) {
            if (!quote.isNull()) {
                if (c == quote) {
                    quote = QChar();
                } else {
                    out_ += c;
                }
            } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
                quote = c;
            } else if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
                Placeholder();
            } else if (c == QLatin1Char('.')) {
                Point();
            } else if (c != QLatin1Char(',')) {
                out_ += c;
            }
        }
        return out_;
    }

private:
    // Written at the first placeholder or point, so text in front precedes it: R$ 0.00 gives R$
    // -5,00 for -5 with a decimal comma.
    void Sign() {
        if (signPending_) {
            out_ += QLatin1Char('-');
            signPending_ = false;
        }
    }

    // Digit p counted from the right of the integer part (0 = units).
    void IntDigit(int p) {
        out_ += QLatin1Char(intDigits_[intDigits_.size() - 1 - p]);
        // The separator follows digits 3, 6 and so on from the right: 1234567 gives 1.234.567.
        if (layout_.thousands && p > 0 && p % 3 == 0) {
            out_ += settings_.ThousandSeparator;
        }
    }

    void AllIntDigitsFrom(int lowest) {
        for (int p = int(intDigits_.size()) - 1; p >= lowest; --p) {
            IntDigit(p);
        }
    }

    void Placeholder() {
        Sign();
        if (inDecimals_) {
            // The constructor may have cut the fraction shorter than its placeholders; those left
            // over write nothing.
            if (decIndex_ < int(fraction_.size())) {
                out_ += QLatin1Char(fraction_[decIndex_]);
            }
            ++decIndex_;
            return;
        }
        const int p = layout_.intPlaceholders - 1 - intIndex_;
        // The first placeholder also takes the digits that have none of their own: 1234 under #0
        // writes 123 here and 4 at the second. With fewer digits than placeholders, those on the
        // left write nothing.
        if (intIndex_ == 0) {
            AllIntDigitsFrom(p);
        } else if (p < int(intDigits_.size())) {
            IntDigit(p);
        }
        ++intIndex_;
    }

    void Point() {
        if (inDecimals_) {
            return;
        }
        Sign();
        // A format such as .00 has no integer placeholder to write the digits, so 12.5 would lose
        // its 12.
        if (layout_.intPlaceholders == 0) {
            AllIntDigitsFrom(0);
        }
        inDecimals_ = true;
        // Under 0.## the value 3 gives 3, with no separator left hanging.
        if (!fraction_.empty()) {
            out_ += settings_.DecimalSeparator;
        }
    }

    // Held by reference: the layout and the settings must outlive the writer.
    const SectionLayout& layout_;
    const TFormatSettings& settings_;
    std::string intDigits_;
    std::string fraction_;
    bool signPending_;
    bool inDecimals_ = false;
    int intIndex_ = 0;
    int decIndex_ = 0;
    QString out_;
};

// A missing section reads as an empty one, and FormatFloat then stays with the first.
QString Section(const QStringList& sections, int index) {
    return index < sections.size() ? sections[index] : QString();
}

// Turns the text into the plain form from_chars reads. Thousand separators are refused: with the
// default settings 1,5 is read and 1.234,5 is not.
bool ParseNumberText(const QString& s, const TFormatSettings& settings, double& value) {
    QString t = s.trimmed();
    std::string ascii;
    ascii.reserve(t.size());
    bool seenPoint = false;
    for (QChar c : t) {
        if (c == settings.DecimalSeparator && !seenPoint) {
            ascii += '.';
            seenPoint = true;
        } else if (std::string_view("0123456789+-eE").find(char(c.unicode())) != std::string_view::npos &&
                   c.unicode() < 128) {
            // The test below 128 keeps out characters whose low byte alone looks like a digit,
            // such as U+0131, which the cast would cut to 1.
            ascii += char(c.unicode());
        } else {
            return false;
        }
    }
    const char* first = ascii.data();
    const char* last = first + ascii.size();
    // from_chars takes no leading plus, so it is skipped; +-5 would then read as -5 and is refused
    // here.
    if (first != last && *first == '+') {
        ++first;
        if (first != last && (*first == '-' || *first == '+')) {
            return false;
        }
    }
    if (first == last ||
        !(std::isdigit(static_cast<unsigned char>(*first)) || *first == '-' || *first == '.')) {
        return false;
    }
    const auto result = std::from_chars(first, last, value, std::chars_format::general);
    // The text must be read to its end: 12-3 stops at the minus and fails, as does a number beyond
    // the range of a double.
    return result.ec == std::errc() && result.ptr == last;
}

}  // namespace

QString FloatToStr(double value) {
    return FloatToStr(value, FormatSettings());
}

QString FloatToStr(double value, const TFormatSettings& settings) {
    if (!std::isfinite(value)) {
        return SpecialValueText(value);
    }
    if (value == 0) {
        return QStringLiteral("0");
    }
    char buffer[64];
    // One digit before the point and 14 after it make 15 significant digits, which hides binary
    // noise: 0.1 + 0.2 gives 0,3 with a decimal comma.
    std::snprintf(buffer, sizeof buffer, "%.14e", std::fabs(value));
    std::string digits;
    const char* p = buffer;
    for (; *p != 'e'; ++p) {
        if (*p != '.') {
            digits += *p;
        }
    }
    const int exponent = std::atoi(p + 1);
    while (digits.size() > 1 && digits.back() == '0') {
        digits.pop_back();
    }
    QString text = value < 0 ? QStringLiteral("-") : QString();
    const auto sep = settings.DecimalSeparator;
    // 1e15 gives 1E15 and 0.000001 gives 1E-6, while 0.00001 is still written out.
    if (exponent >= 15 || exponent < -5) {
        text += QLatin1Char(digits[0]);
        if (digits.size() > 1) {
            text += sep + QString::fromLatin1(digits.substr(1));
        }
        return text + QLatin1Char('E') + QString::number(exponent);
    }
    // 0.00125 has the digits 125 and the exponent -3, so two zeros follow the separator.
    if (exponent < 0) {
        return text + QLatin1Char('0') + sep + QString(-exponent - 1, QLatin1Char('0')) +
               QString::fromLatin1(digits);
    }
    // 1200 has the digits 12 and the exponent 3, so two zeros are added back.
    if (int(digits.size()) <= exponent + 1) {
        return text + QString::fromLatin1(digits) +
               QString(exponent + 1 - int(digits.size()), QLatin1Char('0'));
    }
    return text + QString::fromLatin1(digits.substr(0, exponent + 1)) + sep +
           QString::fromLatin1(digits.substr(exponent + 1));
}

QString FormatFloat(const QString& format, double value) {
    return FormatFloat(format, value, FormatSettings());
}

QString FormatFloat(const QString& format, double value, const TFormatSettings& settings) {
    if (!std::isfinite(value)) {
        return SpecialValueText(value);
    }
    if (format.isEmpty()) {
        return FloatToStr(value, settings);
    }
    const QStringList sections = FormatSections(format);
    int index = 0;
    if (value < 0 && !Section(sections, 1).isEmpty()) {
        index = 1;
    } else if (value == 0 && !Section(sections, 2).isEmpty()) {
        index = 2;
    }
    SectionLayout layout = ReadLayout(sections[index]);
    DecimalText number = RoundDecimal(ShortestDecimal(std::fabs(value)), layout.decPlaceholders);
    // Judged after rounding: -0.004 under 0.00 gives 0,00 without a minus, and a zero section, if
    // there is one, takes over.
    const bool roundsToZero = IsAllZeros(number.integer) && IsAllZeros(number.fraction);
    if (roundsToZero && index != 2 && !Section(sections, 2).isEmpty()) {
        index = 2;
        layout = ReadLayout(sections[index]);
        number = RoundDecimal(DecimalText{}, layout.decPlaceholders);
    }
    // The negative section carries its own sign: -5 under 0.00;(0.00) gives (5,00).
    const bool minus = value < 0 && index == 0 && !roundsToZero;
    return SectionWriter(layout, number, minus, settings).Write(sections[index]);
}

QString FormatCurr(const QString& format, double value) {
    return FormatFloat(format, value);
}

double StrToFloat(const QString& s) {
    return StrToFloat(s, FormatSettings());
}

double StrToFloat(const QString& s, const TFormatSettings& settings) {
    double value = 0;
    if (!TryStrToFloat(s, value, settings)) {
        throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(s));
    }
    return value;
}

double StrToFloatDef(const QString& s, double defaultValue) {
    double value = 0;
    return TryStrToFloat(s, value) ? value : defaultValue;
}

bool TryStrToFloat(const QString& s, double& value) {
    return TryStrToFloat(s, value, FormatSettings());
}

// The caller's value is left as it was when the text cannot be read.
bool TryStrToFloat(const QString& s, double& value, const TFormatSettings& settings) {
    double v = 0;
    if (!ParseNumberText(s, settings, v)) {
        return false;
    }
    value = v;
    return true;
}

// In the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
qint64 Round(double value) {
    return qint64(std::nearbyint(value));
}

qint64 Trunc(double value) {
    return qint64(std::trunc(value));
}

double Int(double value) {
    return std::trunc(value);
}

double Frac(double value) {
    return value - std::trunc(value);
}

// The digit is a power of ten, -2 for cents and 2 for hundreds. Halves go to even as in Round:
// 1250 with digit 2 is 12.5 steps and gives 1200.
double RoundTo(double value, int digit) {
    const double factor = std::pow(10.0, digit);
    const double steps = double(Round(value / factor));
    // A factor such as 0.01 has no exact binary form, so the steps are divided by 100 instead of
    // multiplied by it.
    return digit < 0 ? steps / std::pow(10.0, -digit) : steps * factor;
}

// Halves go away from zero, unlike in RoundTo: with digit 2, 1250 gives 1300 and -1250 gives
// -1300.
double SimpleRoundTo(double value, int digit) {
    const long double factor = std::pow(10.0L, digit);
    const long double scaled = value / factor;
    const long double steps = std::trunc(value < 0 ? scaled - 0.5L : scaled + 0.5L);
    return double(digit < 0 ? steps / std::pow(10.0L, -digit) : steps * factor);
}

bool SameValue(double a, double b, double epsilon) {
    if (epsilon == 0) {
        // The tolerance grows with the smaller magnitude but does not fall below 1e-12: at 1000000
        // it is 0.000001.
        epsilon = std::max(std::min(std::fabs(a), std::fabs(b)) * DoubleResolution, DoubleResolution);
    }
    return std::fabs(a - b) <= epsilon;
}

bool IsZero(double value, double epsilon) {
    return std::fabs(value) <= (epsilon == 0 ? DoubleResolution : epsilon);
}
