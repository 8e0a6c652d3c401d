/*
 * Writes and reads dates and numbers by Oracle format models, with Portuguese names and, by
 * default, a decimal comma. A date model is split once into a list of items, cached for each
 * thread; OracleDateToChar walks the list to build text, and OracleToDate walks the same list to
 * consume it. Reading collects parts through ReadElement, and ComposeDate then fills the gaps and
 * checks ranges. Date reading reports failure as an empty result with an ORA- message in the error
 * argument. Number models are taken apart directly from their text, without that list.
 */
#include "platform/sql/OracleFormat.h"

#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <QStringList>
#include <cmath>
#include <vector>

namespace {

// The kinds of item a date model splits into. Literal and Quoted stand for text, and FillMode
// prints nothing but changes how later items are padded.
enum class TElement {
    Literal,
    Quoted,
    FillMode,
    Year4,
    Year3,
    Year2,
    Year1,
    RoundYear4,
    RoundYear2,
    Month,
    MonthAbbr,
    MonthName,
    Day,
    DayOfYear,
    DayOfWeek,
    DayAbbr,
    DayName,
    Hour24,
    Hour12,
    Minute,
    Second,
    Meridian,
    Quarter,
};

struct TMaskItem {
    TElement Element;
    QString Text;  // as written in the model (its letter case shapes names)
};

// A spelling of the model and its meaning; several spellings may share one element, as HH and HH12
// do.
struct TElementName {
    const char* Name;
    TElement Element;
};

// Longest names first, so that MONTH wins over MON and MM, HH24 over HH.
constexpr TElementName ElementNames[] = {
    {"FM", TElement::FillMode},   {"YYYY", TElement::Year4},      {"RRRR", TElement::RoundYear4},
    {"YYY", TElement::Year3},     {"YY", TElement::Year2},        {"RR", TElement::RoundYear2},
    {"Y", TElement::Year1},       {"MONTH", TElement::MonthName}, {"MON", TElement::MonthAbbr},
    {"MM", TElement::Month},      {"MI", TElement::Minute},       {"DDD", TElement::DayOfYear},
    {"DD", TElement::Day},        {"DAY", TElement::DayName},     {"DY", TElement::DayAbbr},
    {"D", TElement::DayOfWeek},   {"HH24", TElement::Hour24},     {"HH12", TElement::Hour12},
    {"HH", TElement::Hour12},     {"SS", TElement::Second},       {"A.M.", TElement::Meridian},
    {"P.M.", TElement::Meridian}, {"AM", TElement::Meridian},     {"PM", TElement::Meridian},
    {"Q", TElement::Quarter},
};

// January stands at index 0, so callers subtract 1 from the month. Names are kept in capitals
// because ShapeCase derives the other letter cases from them.
const QStringList& MonthNames() {
    static const QStringList names = {
        QStringLiteral("JANEIRO"), QStringLiteral("FEVEREIRO"), QStringLiteral("MARÇO"),
        QStringLiteral("ABRIL"),   QStringLiteral("MAIO"),      QStringLiteral("JUNHO"),
        QStringLiteral("JULHO"),   QStringLiteral("AGOSTO"),    QStringLiteral("SETEMBRO"),
        QStringLiteral("OUTUBRO"), QStringLiteral("NOVEMBRO"),  QStringLiteral("DEZEMBRO")};
    return names;
}
const QStringList& MonthAbbrs() {
    static const QStringList names = {QStringLiteral("JAN"), QStringLiteral("FEV"), QStringLiteral("MAR"),
                                      QStringLiteral("ABR"), QStringLiteral("MAI"), QStringLiteral("JUN"),
                                      QStringLiteral("JUL"), QStringLiteral("AGO"), QStringLiteral("SET"),
                                      QStringLiteral("OUT"), QStringLiteral("NOV"), QStringLiteral("DEZ")};
    return names;
}
// English month names are read too: texts written by other sessions may carry them.
const QStringList& EnglishMonths() {
    static const QStringList names = {
        QStringLiteral("JANUARY"), QStringLiteral("FEBRUARY"), QStringLiteral("MARCH"),
        QStringLiteral("APRIL"),   QStringLiteral("MAY"),      QStringLiteral("JUNE"),
        QStringLiteral("JULY"),    QStringLiteral("AUGUST"),   QStringLiteral("SEPTEMBER"),
        QStringLiteral("OCTOBER"), QStringLiteral("NOVEMBER"), QStringLiteral("DECEMBER")};
    return names;
}
// Sunday comes first, in step with DayOfWeek, whose result less 1 is used as the index.
const QStringList& DayNames() {
    static const QStringList names = {QStringLiteral("DOMINGO"),      QStringLiteral("SEGUNDA-FEIRA"),
                                      QStringLiteral("TERÇA-FEIRA"),  QStringLiteral("QUARTA-FEIRA"),
                                      QStringLiteral("QUINTA-FEIRA"), QStringLiteral("SEXTA-FEIRA"),
                                      QStringLiteral("SÁBADO")};
    return names;
}
const QStringList& DayAbbrs() {
    static const QStringList names = {QStringLiteral("DOM"), QStringLiteral("SEG"), QStringLiteral("TER"),
                                      QStringLiteral("QUA"), QStringLiteral("QUI"), QStringLiteral("SEX"),
                                      QStringLiteral("SÁB")};
    return names;
}

// Splits a model from left to right: "DD/MM" gives Day, the literal "/" and Month. At each
// position the first name of the table that fits is taken, whatever its letter case.
std::vector<TMaskItem> ParseMaskText(const QString& mask) {
    std::vector<TMaskItem> items;
    qsizetype i = 0;
    while (i < mask.size()) {
        if (mask[i] == QLatin1Char('"')) {
            const qsizetype end = mask.indexOf(QLatin1Char('"'), i + 1);
            // A quote that is not closed takes the rest of the model as its text.
            const qsizetype stop = end < 0 ? mask.size() : end;
            items.push_back({TElement::Quoted, mask.mid(i + 1, stop - i - 1)});
            i = stop + 1;
            continue;
        }
        bool matched = false;
        for (const TElementName& name : ElementNames) {
            const QLatin1String text(name.Name);
            if (mask.mid(i, text.size()).compare(text, Qt::CaseInsensitive) == 0) {
                // Keeps the spelling found in the model and not the table's, since ShapeCase needs
                // its letter case.
                items.push_back({name.Element, mask.mid(i, text.size())});
                i += text.size();
                matched = true;
                break;
            }
        }
        if (!matched) {
            // Anything unrecognised becomes a literal of one character, so the loop moves on and
            // no model is refused.
            items.push_back({TElement::Literal, mask.mid(i, 1)});
            ++i;
        }
    }
    return items;
}

// Statements apply the same few models to every row: each is parsed once per thread.
std::vector<TMaskItem> ParseDateMask(const QString& mask) {
    // One cache for each thread needs no lock.
    thread_local QHash<QString, std::vector<TMaskItem>> cache;
    auto found = cache.constFind(mask);
    if (found != cache.constEnd())
        return found.value();
    // Empties the whole cache at 256 models, so that models built at run time cannot make it grow
    // without end. The result is returned by value, so a caller's list outlives this.
    if (cache.size() >= 256)
        cache.clear();
    return cache.insert(mask, ParseMaskText(mask)).value();
}

// Names follow the letter case of the element: MON -> JAN, Mon -> Jan, mon -> jan.
QString ShapeCase(const QString& name, const QString& element) {
    // The first two letters decide. In "A.M." the second character is a point, not a lower-case
    // letter, so the mark stays in capitals.
    if (element[0].isLower())
        return name.toLower();
    if (element.size() > 1 && element[1].isLower())
        return name.left(1) + name.mid(1).toLower();
    return name;
}

// Pads with zeros to the width while fill is on: 5 in width 2 gives "05", and "5" after FM. A
// longer number is not cut.
QString Number(int value, int width, bool fill) {
    const QString text = QString::number(value);
    return fill ? text.rightJustified(width, QLatin1Char('0')) : text;
}

int DayOfYearOf(TDateTime value) {
    int year, month, day;
    DecodeDate(value, year, month, day);
    // Encoding the date again drops the time of day, so the difference is a whole number of days:
    // 1 February gives 31 + 1 = 32.
    return static_cast<int>(EncodeDate(year, month, day) - EncodeDate(year, 1, 1)) + 1;
}

// The most digits ReadElement takes for an element. 0 marks those that are not read as numbers and
// sends them to its second switch.
int NumericWidth(TElement element) {
    switch (element) {
        case TElement::Year4:
        case TElement::RoundYear4:
            return 4;
        case TElement::Year3:
        case TElement::DayOfYear:
            return 3;
        case TElement::Year1:
        case TElement::DayOfWeek:
        case TElement::Quarter:
            return 1;
        case TElement::Year2:
        case TElement::RoundYear2:
        case TElement::Month:
        case TElement::Day:
        case TElement::Hour24:
        case TElement::Hour12:
        case TElement::Minute:
        case TElement::Second:
            return 2;
        default:
            return 0;
    }
}

// Finds the longest name of the lists at the start of text; returns its index in its list.
int MatchName(const QString& text, qsizetype pos, const std::vector<const QStringList*>& lists,
              qsizetype& length) {
    int best = -1;
    length = 0;
    for (const QStringList* list : lists) {
        for (int i = 0; i < list->size(); ++i) {
            const QString& name = list->at(i);
            // Replaces the match when a longer name fits, so "MARÇO" is consumed whole though
            // "MAR" fits too. The lists must share one order, as the index alone is returned; -1
            // means that nothing fits.
            if (name.size() > length && text.mid(pos, name.size()).compare(name, Qt::CaseInsensitive) == 0) {
                best = i;
                length = name.size();
            }
        }
    }
    return best;
}

// Completes a two-digit year. With the round rule the result depends on which half of the century
// today is in.
int CenturyYear(int twoDigits, bool roundRule) {
    const int current = YearOf(Now());
    const int century = current - current % 100;
    if (!roundRule)
        return century + twoDigits;
    const int currentTwo = current % 100;
    // In 2024, 30 gives 2030 and 75 gives 1975.
    if (currentTwo < 50)
        return twoDigits < 50 ? century + twoDigits : century - 100 + twoDigits;
    // In 2060, 30 gives 2130 and 75 gives 2075.
    return twoDigits < 50 ? century + 100 + twoDigits : century + twoDigits;
}

// What a text has supplied so far. -1 means not given, which ComposeDate replaces from today's
// date or with day 1; a time that is not given stays at midnight.
struct TDateParts {
    int Year = -1, Month = -1, Day = -1, Hour = 0, Minute = 0, Second = 0;
    int Meridian = -1;  // 0 AM, 1 PM
    bool Hour12 = false;
};

// Reads one item at pos and moves pos past it, so items must be passed in the order of the model.
// On false, error holds the message and reading must stop.
bool ReadElement(const TMaskItem& item, const QString& text, qsizetype& pos, TDateParts& parts,
                 QString& error) {
    const int width = NumericWidth(item.Element);
    if (width > 0) {
        while (pos < text.size() && text[pos] == QLatin1Char(' '))
            ++pos;
        qsizetype end = pos;
        // Takes up to the element's width but accepts fewer digits, so "1/2/2024" can be read with
        // DD/MM/YYYY.
        while (end < text.size() && end - pos < width && text[end].isDigit())
            ++end;
        if (end == pos) {
            error =
                QStringLiteral("ORA-01858: a non-numeric character was found where a numeric was expected");
            return false;
        }
        const int value = text.mid(pos, end - pos).toInt();
        const int digits = static_cast<int>(end - pos);
        pos = end;
        switch (item.Element) {
            case TElement::Year4:
                parts.Year = value;
                break;
            case TElement::RoundYear4:
                // RRRR applies the century rule when the text gives one or two digits and takes a
                // longer year as it stands.
                parts.Year = digits <= 2 ? CenturyYear(value, true) : value;
                break;
            case TElement::RoundYear2:
                parts.Year = CenturyYear(value, true);
                break;
            case TElement::Year3:
            case TElement::Year2:
            case TElement::Year1: {
                const int current = YearOf(Now());
                // Keeps the leading digits of the current year and replaces the rest: in 2024, a Y
                // of 7 gives 2024 - 4 + 7 = 2027.
                const int unit = width == 3 ? 1000 : width == 2 ? 100 : 10;
                parts.Year = current - current % unit + value;
                break;
            }
            case TElement::Month:
                parts.Month = value;
                break;
            case TElement::Day:
                parts.Day = value;
                break;
            case TElement::Hour24:
                parts.Hour = value;
                break;
            case TElement::Hour12:
                parts.Hour = value;
                // Remembered so that ComposeDate checks for 1 to 12 and applies the meridian mark;
                // with HH24 a mark is read but has no effect.
                parts.Hour12 = true;
                break;
            case TElement::Minute:
                parts.Minute = value;
                break;
            case TElement::Second:
                parts.Second = value;
                break;
            default:  // day of year, day of week and quarter are read and not used
                break;
        }
        return true;
    }
    qsizetype length = 0;
    switch (item.Element) {
        case TElement::MonthName:
        case TElement::MonthAbbr: {
            // English abbreviations are the first three letters of the full names, worked out
            // once.
            static const QStringList english = [] {
                QStringList abbrs;
                for (const QString& name : EnglishMonths())
                    abbrs << name.left(3);
                return abbrs;
            }();
            const int month =
                MatchName(text, pos, {&MonthNames(), &MonthAbbrs(), &EnglishMonths(), &english}, length);
            if (month < 0) {
                error = QStringLiteral("ORA-01843: not a valid month");
                return false;
            }
            parts.Month = month + 1;
            pos += length;
            return true;
        }
        case TElement::DayName:
        case TElement::DayAbbr:
            // The name must be a known one, but it is not compared with the date that results.
            if (MatchName(text, pos, {&DayNames(), &DayAbbrs()}, length) < 0) {
                error = QStringLiteral("ORA-01846: not a valid day of the week");
                return false;
            }
            pos += length;
            return true;
        case TElement::Meridian: {
            const QString rest = text.mid(pos, 4).toUpper();
            for (const char* mark : {"A.M.", "P.M.", "AM", "PM"}) {
                if (rest.startsWith(QLatin1String(mark))) {
                    // The mark in the text decides, whichever of the two the model names.
                    parts.Meridian = mark[0] == 'P' ? 1 : 0;
                    pos += static_cast<qsizetype>(qstrlen(mark));
                    return true;
                }
            }
            error = QStringLiteral("ORA-01855: AM/A.M. or PM/P.M. required");
            return false;
        }
        case TElement::Quoted:
            // Quoted text of the model may be absent from the input; then nothing is consumed and
            // reading goes on.
            if (text.mid(pos, item.Text.size()).compare(item.Text, Qt::CaseInsensitive) == 0)
                pos += item.Text.size();
            return true;
        // The separator may also be missing: "31122024" reads with DD/MM/YYYY, as each number
        // stops at its own width.
        case TElement::Literal:
            // Any punctuation of the text stands for any punctuation of the model.
            if (pos < text.size() && !text[pos].isLetterOrNumber())
                ++pos;
            return true;
        default:
            return true;
    }
}

// Completes and checks the parts. A model without a day gives the first of the month, and one with
// a time alone gives the first of the current month at that time.
std::optional<TDateTime> ComposeDate(TDateParts parts, QString& error) {
    const TDateTime now = Now();
    if (parts.Year < 0)
        parts.Year = YearOf(now);
    if (parts.Month < 0)
        parts.Month = MonthOf(now);
    if (parts.Day < 0)
        parts.Day = 1;
    if (parts.Hour12) {
        if (parts.Hour < 1 || parts.Hour > 12) {
            error = QStringLiteral("ORA-01849: hour must be between 1 and 12");
            return std::nullopt;
        }
        // The remainder turns 12 into 0, so 12 AM becomes hour 0 and 12 PM becomes 12. Without a
        // mark the hour counts as AM.
        parts.Hour = parts.Hour % 12 + (parts.Meridian == 1 ? 12 : 0);
    }
    // Checked before encoding so that a wrong month gets its own message and not the one for a
    // wrong day.
    if (parts.Month < 1 || parts.Month > 12) {
        error = QStringLiteral("ORA-01843: not a valid month");
        return std::nullopt;
    }
    TDateTime date = 0;
    if (!TryEncodeDate(parts.Year, parts.Month, parts.Day, date)) {
        error = QStringLiteral("ORA-01839: date not valid for month specified");
        return std::nullopt;
    }
    TDateTime time = 0;
    if (!TryEncodeTime(parts.Hour, parts.Minute, parts.Second, 0, time)) {
        error = QStringLiteral("ORA-01850: hour must be between 0 and 23");
        return std::nullopt;
    }
    // In a TDateTime the fraction is the time of day even when the day number is negative, so it
    // is subtracted there: day -1 at 06:00 is -1.25.
    return date >= 0 ? date + time : date - time;
}

// Digits of |value| rounded half away from zero to the given decimals, as decimal text.
QString RoundedDigits(double value, int decimals) {
    // Three more decimals than asked for are written, to decide the rounding. The sign is dropped
    // here and restored by the caller.
    const QString text = QLocale::c().toString(std::fabs(value), 'f', decimals + 3);
    // Round on the decimal text so that 2.675 gives 2.68 as a decimal number would.
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    // The point is left out, so the caller must split the digits again by the same count of
    // decimals: 2.675 with 2 decimals starts as "267" and ends as "268".
    QString digits = text.left(point) + text.mid(point + 1, decimals);
    if (text.mid(point + 1 + decimals, 3) >= QLatin1String("500")) {
        qsizetype i = digits.size() - 1;
        // Carries through the nines: 9.99 with 1 decimal is "99", becomes "00" and then "100",
        // which stands for 10.0.
        while (i >= 0 && digits[i] == QLatin1Char('9'))
            digits[i--] = QLatin1Char('0');
        if (i < 0) {
            digits.prepend(QLatin1Char('1'));
        } else {
            digits[i] = QChar(digits[i].unicode() + 1);
        }
    }
    return digits;
}

}  // namespace

static bool IsDateFormatText(const QString& format) {
    // Digits mark a number model ("FM999G990D00" holds D and FM too); HH24 and HH12 are the
    // only date elements with digits.
    QString rest = format.toUpper();
    // Quoted text goes first, because digits inside it are plain text and do not make the model a
    // number's.
    rest.remove(QRegularExpression(QStringLiteral("\"[^\"]*\"|HH24|HH12")));
    if (rest.contains(QLatin1Char('9')) || rest.contains(QLatin1Char('0')))
        return false;
    for (const TMaskItem& item : ParseDateMask(format)) {
        // Text, FM and a meridian mark do not make a date model by themselves; at least one real
        // part of a date or time must be present.
        if (item.Element != TElement::Literal && item.Element != TElement::Quoted &&
            item.Element != TElement::FillMode && item.Element != TElement::Meridian) {
            return true;
        }
    }
    return false;
}

bool IsOracleDateFormat(const QString& format) {
    // Holds the verdict for number models too, which saves building the regular expression again
    // for each row.
    thread_local QHash<QString, bool> cache;
    auto found = cache.constFind(format);
    if (found != cache.constEnd())
        return found.value();
    if (cache.size() >= 256)
        cache.clear();
    return cache.insert(format, IsDateFormatText(format)).value();
}

// Builds the text item by item; the model's order is the output's order.
QString OracleDateToChar(TDateTime value, const QString& format) {
    int year, month, day, hour, minute, second, msec;
    DecodeDateTime(value, year, month, day, hour, minute, second, msec);
    QString out;
    bool fill = true;
    for (const TMaskItem& item : ParseDateMask(format)) {
        switch (item.Element) {
            case TElement::Literal:
            case TElement::Quoted:
                out += item.Text;
                break;
            case TElement::FillMode:
                // Each FM flips the state, so a second FM in the model turns the padding back on.
                fill = !fill;
                break;
            case TElement::Year4:
            case TElement::RoundYear4:
                out += Number(year, 4, fill);
                break;
            case TElement::Year3:
                out += Number(year % 1000, 3, fill);
                break;
            case TElement::Year2:
            case TElement::RoundYear2:
                out += Number(year % 100, 2, fill);
                break;
            case TElement::Year1:
                out += Number(year % 10, 1, fill);
                break;
            case TElement::Month:
                out += Number(month, 2, fill);
                break;
            case TElement::MonthAbbr:
                out += ShapeCase(MonthAbbrs().at(month - 1), item.Text);
                break;
            case TElement::MonthName: {
                const QString name = ShapeCase(MonthNames().at(month - 1), item.Text);
                // Padded to 9 characters, the length of FEVEREIRO, so that columns line up; FM
                // removes the padding.
                out += fill ? name.leftJustified(9) : name;
                break;
            }
            case TElement::Day:
                out += Number(day, 2, fill);
                break;
            case TElement::DayOfYear:
                out += Number(DayOfYearOf(value), 3, fill);
                break;
            case TElement::DayOfWeek:
                out += QString::number(DayOfWeek(value));
                break;
            case TElement::DayAbbr:
                out += ShapeCase(DayAbbrs().at(DayOfWeek(value) - 1), item.Text);
                break;
            case TElement::DayName: {
                const QString name = ShapeCase(DayNames().at(DayOfWeek(value) - 1), item.Text);
                // Padded to 13, the length of SEGUNDA-FEIRA.
                out += fill ? name.leftJustified(13) : name;
                break;
            }
            case TElement::Hour24:
                out += Number(hour, 2, fill);
                break;
            case TElement::Hour12:
                // Midnight and noon both print 12, and 13 prints 1.
                out += Number(hour % 12 == 0 ? 12 : hour % 12, 2, fill);
                break;
            case TElement::Minute:
                out += Number(minute, 2, fill);
                break;
            case TElement::Second:
                out += Number(second, 2, fill);
                break;
            case TElement::Meridian: {
                QString mark = item.Text.toUpper();
                // Only the first letter follows the hour, so a model written with AM prints PM at
                // 15:00 and any points in it are kept.
                mark[0] = QLatin1Char(hour < 12 ? 'A' : 'P');
                out += ShapeCase(mark, item.Text);
                break;
            }
            case TElement::Quarter:
                // May gives (5 - 1) / 3 + 1 = 2.
                out += QString::number((month - 1) / 3 + 1);
                break;
        }
    }
    return out;
}

std::optional<TDateTime> OracleToDate(const QString& text, const QString& format, QString& error) {
    TDateParts parts;
    qsizetype pos = 0;
    // Blanks at the ends are dropped first, or trailing ones would count as unread text below.
    const QString input = text.trimmed();
    for (const TMaskItem& item : ParseDateMask(format)) {
        if (!ReadElement(item, input, pos, parts, error))
            return std::nullopt;
    }
    // Text left after the last item is an error: "31/12/2024 10:00" does not fit DD/MM/YYYY.
    if (pos < input.size()) {
        error = QStringLiteral("ORA-01830: date format picture ends before converting entire input string");
        return std::nullopt;
    }
    return ComposeDate(parts, error);
}

// Cuts a date down to the start of the unit the model names. An unknown model gives an empty
// result, which the caller must handle.
std::optional<TDateTime> OracleTruncDate(TDateTime value, const QString& format) {
    int year, month, day, hour, minute, second, msec;
    DecodeDateTime(value, year, month, day, hour, minute, second, msec);
    const QString f = format.trimmed().toUpper();
    if (f == QLatin1String("DD") || f == QLatin1String("DDD") || f == QLatin1String("J")) {
        return EncodeDate(year, month, day);
    }
    if (f == QLatin1String("MM") || f == QLatin1String("MON") || f == QLatin1String("MONTH") ||
        f == QLatin1String("RM")) {
        return EncodeDate(year, month, 1);
    }
    static const QStringList years = {
        QStringLiteral("YYYY"),  QStringLiteral("SYYYY"), QStringLiteral("YEAR"),
        QStringLiteral("SYEAR"), QStringLiteral("YYY"),   QStringLiteral("YY"),
        QStringLiteral("Y"),     QStringLiteral("RRRR"),  QStringLiteral("RR")};
    if (years.contains(f))
        return EncodeDate(year, 1, 1);
    // Integer division finds the quarter's first month: August gives (8 - 1) / 3 * 3 + 1 = 7.
    if (f == QLatin1String("Q"))
        return EncodeDate(year, (month - 1) / 3 * 3 + 1, 1);
    if (f == QLatin1String("D") || f == QLatin1String("DY") || f == QLatin1String("DAY")) {
        const TDateTime date = EncodeDate(year, month, day);
        // Goes back to Sunday, which is day 1: a Wednesday is day 4 and moves back 3 days.
        return date - (DayOfWeek(date) - 1);
    }
    if (f == QLatin1String("HH") || f == QLatin1String("HH12") || f == QLatin1String("HH24")) {
        return EncodeDateTime(year, month, day, hour, 0, 0, 0);
    }
    if (f == QLatin1String("MI"))
        return EncodeDateTime(year, month, day, hour, minute, 0, 0);
    return std::nullopt;
}

QString OracleNumberToChar(double value) {
    // Whole numbers below this bound fit a 64-bit integer exactly and need no decimals or
    // rounding.
    if (std::fabs(value) < 1e15 && value == std::trunc(value))
        return QString::number(static_cast<qint64>(value));
    const int intDigits =
        value == 0 ? 1 : std::max(1, static_cast<int>(std::floor(std::log10(std::fabs(value)))) + 1);
    // Shares 15 significant digits between both sides: 1234.5 has 4 integer digits and gets 11
    // decimals. Beyond 15 integer digits no decimals are written.
    QString text = QLocale::c().toString(value, 'f', std::max(0, 15 - intDigits));
    // Zeros are cut only when there is a point, since those of a whole number carry its size.
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    // Oracle writes no zero before the decimal sign, so 0.5 ends up as ",5" and -0.5 as "-,5".
    if (text.startsWith(QLatin1String("0.")))
        text.remove(0, 1);
    if (text.startsWith(QLatin1String("-0.")))
        text.remove(1, 1);
    return text.replace(QLatin1Char('.'), QLatin1Char(','));
}

QString OracleNumberToChar(double value, const QString& format) {
    QString mask = format.toUpper();
    const bool fm = mask.contains(QLatin1String("FM"));
    // Removed before the signs are looked for, so that an S behind FM is found at the start.
    mask.remove(QLatin1String("FM"));
    const bool trailingMinus = mask.endsWith(QLatin1String("MI"));
    if (trailingMinus)
        mask.chop(2);
    const bool leadingSign = mask.startsWith(QLatin1Char('S'));
    const bool trailingSign = !leadingSign && mask.endsWith(QLatin1Char('S'));
    if (leadingSign)
        mask.remove(0, 1);
    if (trailingSign)
        mask.chop(1);
    const bool dollar = mask.contains(QLatin1Char('$'));
    mask.remove(QLatin1Char('$'));

    qsizetype point = mask.indexOf(QLatin1Char('.'));
    if (point < 0)
        point = mask.indexOf(QLatin1Char('D'));
    const QString intMask = point < 0 ? mask : mask.left(point);
    const QString decMask = point < 0 ? QString() : mask.mid(point + 1);
    // Both counts take 9 and 0 alike: decimals sets the rounding, and positions is the most
    // integer digits that fit.
    const int decimals = static_cast<int>(decMask.count(QLatin1Char('9')) + decMask.count(QLatin1Char('0')));
    const int positions = static_cast<int>(intMask.count(QLatin1Char('9')) + intMask.count(QLatin1Char('0')));

    const QString digits = RoundedDigits(value, decimals);
    QString intDigits = digits.left(digits.size() - decimals);
    const QString decDigits = digits.right(decimals);
    while (intDigits.size() > 1 && intDigits.startsWith(QLatin1Char('0')))
        intDigits.remove(0, 1);
    // A zero integer part prints nothing before decimals, so 0.5 with "999D99" shows ",50"; a 0 in
    // the model brings the zero back in the loop below.
    if (intDigits == QLatin1String("0") && decimals > 0)
        intDigits.clear();
    // A value that rounds to zero loses its minus: -0.001 with two decimals is all zeros.
    const bool negative = value < 0 && digits.count(QLatin1Char('0')) != digits.size();
    // Too many integer digits give a row of # one longer than the model; the number is not cut.
    if (intDigits.size() > positions)
        return QString(format.size() + 1, QLatin1Char('#'));

    // Integer part, left to right: a position prints when a digit falls on it or when it lies at
    // or right of the model's first 0.
    const qsizetype firstZero = intMask.indexOf(QLatin1Char('0'));
    QString out;
    int position = 0;
    bool printed = false;
    for (qsizetype i = 0; i < intMask.size(); ++i) {
        const QChar c = intMask[i];
        if (c == QLatin1Char('9') || c == QLatin1Char('0')) {
            // Digits are placed by their distance from the right: 42 in "9999" has nothing at
            // distances 3 and 2, which become blanks, then 4 and 2.
            const int fromRight = positions - position - 1;
            ++position;
            if (fromRight < intDigits.size()) {
                out += intDigits[intDigits.size() - 1 - fromRight];
                printed = true;
            } else if (firstZero >= 0 && i >= firstZero) {
                out += QLatin1Char('0');
                printed = true;
            } else {
                out += QLatin1Char(' ');
            }
        } else if (c == QLatin1Char(',') || c == QLatin1Char('G')) {
            // A group separator before the first printed digit becomes a blank, which keeps the
            // width. G prints a point, while a comma in the model stays a comma.
            out += printed ? (c == QLatin1Char('G') ? QLatin1Char('.') : QLatin1Char(',')) : QLatin1Char(' ');
        } else {
            out += c;
        }
    }
    if (point >= 0) {
        out += mask[point] == QLatin1Char('D') ? QLatin1Char(',') : QLatin1Char('.');
        QString decimalsOut;
        int index = 0;
        for (const QChar c : decMask) {
            if (c == QLatin1Char('9') || c == QLatin1Char('0')) {
                // The index cannot pass the end, as decimals counted these same 9 and 0 positions.
                decimalsOut += decDigits[index++];
            } else {
                decimalsOut += c;
            }
        }
        if (fm) {
            // Fill mode drops the trailing zeros that fall on 9 positions.
            qsizetype keep = decimalsOut.size();
            // The same index serves both strings because each character of the decimal model added
            // exactly one to the output. A 0 in the model stops the loop.
            while (keep > 0 && decMask[keep - 1] == QLatin1Char('9') &&
                   decimalsOut[keep - 1] == QLatin1Char('0'))
                --keep;
            decimalsOut.truncate(keep);
        }
        out += decimalsOut;
    }
    if (dollar) {
        // The sign goes right before the first character that is not blank, so 42 in "$999" gives
        // " $42" before the place for the minus is added.
        const qsizetype first = out.indexOf(QRegularExpression(QStringLiteral("[^ ]")));
        out.insert(first < 0 ? out.size() : first, QLatin1Char('$'));
    }
    const QChar signChar = negative ? QLatin1Char('-') : QLatin1Char('+');
    if (leadingSign || (!trailingSign && !trailingMinus)) {
        // Without a sign in the model one blank is reserved in front. It keeps positive and
        // negative numbers equally wide and ensures that first - 1 below is a valid index.
        if (!leadingSign)
            out.prepend(QLatin1Char(' '));
        if (leadingSign || negative) {
            qsizetype first = 0;
            while (first < out.size() && out[first] == QLatin1Char(' '))
                ++first;
            if (leadingSign) {
                out.insert(first, signChar);
            } else {
                // The minus overwrites the blank next to the number: -42 in "9999" gives "  -42",
                // five characters, as 42 does.
                out[first - 1] = QLatin1Char('-');
            }
        }
    } else if (trailingSign) {
        out += signChar;
    } else {
        out += negative ? QLatin1Char('-') : QLatin1Char(' ');
    }
    return fm ? out.trimmed() : out;
}

// Empty text and text that is no number both give an empty result, so a caller cannot tell them
// apart by it.
std::optional<double> OracleToNumber(const QString& text, const QString& format) {
    QString s = text.trimmed();
    if (s.isEmpty())
        return std::nullopt;
    QChar decimal = QLatin1Char('.');
    QChar group = QLatin1Char(',');
    const QString mask = format.toUpper();
    // The comma is the decimal sign when the model has D, or when it has no point and the text
    // holds a comma: "1.234,56" then reads as 1234.56.
    if (mask.contains(QLatin1Char('D')) ||
        (!mask.contains(QLatin1Char('.')) && s.contains(QLatin1Char(',')))) {
        decimal = QLatin1Char(',');
        group = QLatin1Char('.');
    }
    // Group signs must go before the decimal sign becomes a point; in the other order a point used
    // for grouping would take the decimal point with it.
    s.remove(group);
    s.remove(QLatin1Char('$'));
    s.replace(decimal, QLatin1Char('.'));
    // Accepts the minus that an MI or S model writes at the end: "12,5-" becomes -12.5.
    if (s.endsWith(QLatin1Char('-')))
        s = QLatin1Char('-') + s.chopped(1).trimmed();
    bool ok = false;
    const double value = QLocale::c().toDouble(s, &ok);
    if (!ok)
        return std::nullopt;
    return value;
}
