#pragma once
// Oracle's date and number format models, for TO_CHAR, TO_DATE, TO_NUMBER and TRUNC on the
// embedded engine. The session is a Brazilian one: month and day names in Portuguese, ","
// as the decimal character (D) and "." as the group separator (G).
// Date elements: YYYY YYY YY Y RRRR RR MM MON MONTH DD DDD D DY DAY HH HH12 HH24 MI SS AM PM Q,
// "quoted text", FM (switches padding off and on) and punctuation, in any letter case.

#include <QString>
#include <optional>

#include "platform/datetime/DateTime.h"

// Whether a format model is a date model (as opposed to a number model).
bool IsOracleDateFormat(const QString& format);

QString OracleDateToChar(TDateTime value, const QString& format);
// Reads text by a date model; std::nullopt with an Oracle error text in error when it does not fit.
std::optional<TDateTime> OracleToDate(const QString& text, const QString& format, QString& error);
// TRUNC(date, format): DD, MM/MON/MONTH, YYYY/YEAR/YY/RRRR/RR, Q, HH/HH24, MI; nullopt on others.
std::optional<TDateTime> OracleTruncDate(TDateTime value, const QString& format);

// TO_CHAR(number) without a model: as few digits as needed, no leading zero (",5").
QString OracleNumberToChar(double value);
// Number models with 9 0 . , D G S MI FM $; a value too wide for the model gives "#"s.
QString OracleNumberToChar(double value, const QString& format);
// TO_NUMBER: with "." in the model "." is the decimal point, with D it is ","; without a model a
// text holding "," reads "," as the decimal point and "." as the group separator.
std::optional<double> OracleToNumber(const QString& text, const QString& format = QString());
