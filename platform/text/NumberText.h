#pragma once
// Numbers as text and the platform's rounding, with the original run-time library's semantics.
// Routines without a settings argument use the process-wide FormatSettings().

#include <QString>

#include "platform/text/FormatSettings.h"

// Shortest text of up to 15 significant digits: FloatToStr(0.1 + 0.2) is "0,3" under the defaults.
QString FloatToStr(double value);
QString FloatToStr(double value, const TFormatSettings& settings);
// Format strings of the original: "0", "0.00", "#,##0.00", "#0.000", "0.00;-0.00;zero", "00000", ...
// The "." and "," of the format stand for the decimal and thousands separators of the settings.
QString FormatFloat(const QString& format, double value);
QString FormatFloat(const QString& format, double value, const TFormatSettings& settings);
QString FormatCurr(const QString& format, double value);
// Reads a number written with the settings' decimal separator (no thousands separators);
// raises EConvertError ("'x' is not a valid floating point value").
double StrToFloat(const QString& s);
double StrToFloat(const QString& s, const TFormatSettings& settings);
double StrToFloatDef(const QString& s, double defaultValue);
bool TryStrToFloat(const QString& s, double& value);
bool TryStrToFloat(const QString& s, double& value, const TFormatSettings& settings);

// The platform's Round: to the nearest integer, an exact half to the even neighbour.
qint64 Round(double value);
qint64 Trunc(double value);
double Int(double value);
double Frac(double value);
// RoundTo(value, -2) rounds to cents the way Round does (halves to even on the scaled value);
// SimpleRoundTo rounds halves away from zero.
double RoundTo(double value, int digit);
double SimpleRoundTo(double value, int digit = -2);
bool SameValue(double a, double b, double epsilon = 0);
bool IsZero(double value, double epsilon = 0);
