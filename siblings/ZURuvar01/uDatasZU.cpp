/*
 * Turns dates into SQL literals for several database dialects, does month arithmetic on dates and
 * on "yyyymm" text, and offers small text tests. The literal builders share one formatter that
 * picks the dialect from a database name. The year-month functions share a parser that reduces
 * text to a single month count, so adding months and printing them back is plain integer
 * arithmetic. Text that cannot be read yields an empty string, zero or false. No state is kept
 * between calls beyond the compiled patterns.
 */
#include "siblings/ZURuvar01/uDatasZU.h"

#include <QRegularExpression>

#include "platform/text/NumberText.h"

namespace ZU {

namespace {

enum class Banco { Oracle, SqlServer, Interbase, Db2 };

// Case and outer spaces are ignored, so " db2 " selects Db2. An empty or unknown name falls
// through to Oracle.
Banco KindOf(const QString& bancoDados) {
    const QString kind = bancoDados.trimmed().toUpper();
    if (kind == QLatin1String("SQLSERVER")) {
        return Banco::SqlServer;
    }
    if (kind == QLatin1String("INTERBASE")) {
        return Banco::Interbase;
    }
    if (kind == QLatin1String("DB2")) {
        return Banco::Db2;
    }
    return Banco::Oracle;
}

QString Literal(TDateTime value, const QString& bancoDados, bool withTime) {
    const TFormatSettings plain;  // fixed separators, whatever the process settings are
    auto text = [&](const char* format) { return FormatDateTime(QLatin1String(format), value, plain); };
    switch (KindOf(bancoDados)) {
        case Banco::SqlServer:
            // The quoted T is copied as it stands, giving the ISO form that style 126 reads. A
            // date alone gets a fixed midnight.
            return QStringLiteral("convert(datetime, '%1', 126)")
                .arg(withTime ? text("yyyy-mm-dd\"T\"hh:nn:ss") : text("yyyy-mm-dd\"T00:00:00\""));
        case Banco::Interbase:
            return withTime ? QStringLiteral("CAST('%1' AS TIMESTAMP)").arg(text("yyyy-mm-dd hh:nn:ss"))
                            : QStringLiteral("CAST('%1' AS DATE)").arg(text("yyyy-mm-dd"));
        case Banco::Db2:
            return withTime ? QStringLiteral("TIMESTAMP('%1')").arg(text("yyyy-mm-dd hh:nn:ss"))
                            : QStringLiteral("DATE('%1')").arg(text("yyyy-mm-dd"));
        // Oracle leaves the switch for the return below it, so the function ends in a return
        // whatever the kind.
        case Banco::Oracle:
            break;
    }
    return withTime ? QStringLiteral("TO_DATE('%1','DD/MM/YYYY HH24:MI:SS')").arg(text("dd/mm/yyyy hh:nn:ss"))
                    : QStringLiteral("TO_DATE('%1','DD/MM/YYYY')").arg(text("dd/mm/yyyy"));
}

// Reads "yyyymm" (or the first six digits of "yyyymmdd") into a month count.
bool ReadYearMonth(const QString& anoMes, int& months) {
    // The day digits are optional and are not checked: "20240199" reads as January 2024.
    static const QRegularExpression form(QStringLiteral("^\\s*(\\d{4})(\\d{2})(\\d{2})?\\s*$"));
    const auto match = form.match(anoMes);
    if (!match.hasMatch()) {
        return false;
    }
    const int month = match.captured(2).toInt();
    if (month < 1 || month > 12) {
        return false;
    }
    // Months are counted from zero, so 202401 gives 2024 * 12 + 0 = 24288; dividing by 12 returns
    // the year, and the remainder plus 1 the month.
    months = match.captured(1).toInt() * 12 + month - 1;
    return true;
}

}  // namespace

QString DataPSql(TDateTime data, const QString& bancoDados) {
    return Literal(DateOf(data), bancoDados, false);
}

QString DataHoraPSql(TDateTime dataHora, const QString& bancoDados) {
    return Literal(dataHora, bancoDados, true);
}

int DifMes(TDateTime dataInicial, TDateTime dataFinal) {
    int y1, m1, d1, y2, m2, d2;
    DecodeDate(dataInicial, y1, m1, d1);
    DecodeDate(dataFinal, y2, m2, d2);
    // The calendar difference comes first, then is corrected towards zero by the days. The last
    // day of a shorter month counts as reached: 31 January to 28 February 2023 is 1, to 27
    // February 0.
    int months = (y2 * 12 + m2) - (y1 * 12 + m1);
    // Whole months: a month counts once its day of the month is reached.
    if (months > 0 && d2 < d1 && d2 < DaysInAMonth(y2, m2)) {
        --months;
    } else if (months < 0 && d2 > d1 && d1 < DaysInAMonth(y1, m1)) {
        ++months;
    }
    return months;
}

QString SomaMesAnoMes(const QString& anoMes, int meses) {
    int months = 0;
    // The parser also takes eight digits, so the length test limits this function to "yyyymm".
    if (!ReadYearMonth(anoMes, months) || anoMes.trimmed().size() != 6) {
        return QString();
    }
    months += meses;
    // Keeps the result within years 0001 to 9999, which four digits can hold.
    if (months < 12 || months >= 10000 * 12) {
        return QString();
    }
    return QStringLiteral("%1%2")
        .arg(months / 12, 4, 10, QLatin1Char('0'))
        .arg(months % 12 + 1, 2, 10, QLatin1Char('0'));
}

// The separators may be any non-digits: "5/3/2024" gives 20240305. The encoded date serves only to
// reject impossible days such as 31/02.
int DmaPAmd(const QString& data) {
    static const QRegularExpression form(QStringLiteral("^\\s*(\\d{1,2})\\D(\\d{1,2})\\D(\\d{4})\\s*$"));
    const auto match = form.match(data);
    TDateTime value = 0;
    if (!match.hasMatch() || !TryEncodeDate(match.captured(3).toInt(), match.captured(2).toInt(),
                                            match.captured(1).toInt(), value)) {
        return 0;
    }
    return match.captured(3).toInt() * 10000 + match.captured(2).toInt() * 100 + match.captured(1).toInt();
}

QString AmPMesAno(const QString& anoMes) {
    int months = 0;
    if (!ReadYearMonth(anoMes, months)) {
        return QString();
    }
    return QStringLiteral("%1/%2")
        .arg(months % 12 + 1, 2, 10, QLatin1Char('0'))
        .arg(months / 12, 4, 10, QLatin1Char('0'));
}

int Juliano(TDateTime data) {
    // The day number itself; days before the origin move by whole weeks so the weekday holds.
    int day = int(Trunc(DateOf(data)));
    // Day -3 becomes 699997, with the same remainder by 7.
    while (day < 0) {
        day += 7 * 100000;
    }
    return day;
}

TDateTime UltimoDiaTdt(TDateTime data) {
    const int year = YearOf(data), month = MonthOf(data);
    return EncodeDate(year, month, DaysInAMonth(year, month));
}

bool IsDate(const QString& texto) {
    TDateTime value = 0;
    return TryStrToDate(texto, value);
}

bool IsNumber(const QString& texto) {
    double value = 0;
    return TryStrToFloat(texto, value);
}

// The first argument is a set of single characters, not a substring: "./-" turns "12.3/4-5" into
// "12345". Case matters.
QString RetiraStrings(const QString& caracteres, const QString& texto) {
    QString result;
    result.reserve(texto.size());
    for (QChar c : texto) {
        if (!caracteres.contains(c)) {
            result += c;
        }
    }
    return result;
}

}  // namespace ZU
