#pragma once
// The process-wide format settings that number and date texts are written and read with.
// Code may switch them for an operation and must restore them: use TFormatSettingsGuard.

#include <QChar>
#include <QString>

struct TFormatSettings {
    QChar DecimalSeparator = QLatin1Char(',');
    QChar ThousandSeparator = QLatin1Char('.');
    QChar DateSeparator = QLatin1Char('/');
    QChar TimeSeparator = QLatin1Char(':');
    QString ShortDateFormat = QStringLiteral("dd/mm/yyyy");
    QString LongDateFormat = QStringLiteral("dddd, d' de 'mmmm' de 'yyyy");
    QString ShortTimeFormat = QStringLiteral("hh:nn");
    QString LongTimeFormat = QStringLiteral("hh:nn:ss");
    QString CurrencyString = QStringLiteral("R$");
    int CurrencyDecimals = 2;
};

// The settings every routine without an explicit settings argument uses.
TFormatSettings& FormatSettings();

// Saves the process-wide settings on construction and puts them back on destruction.
class TFormatSettingsGuard {
public:
    TFormatSettingsGuard() : saved_(FormatSettings()) {}
    ~TFormatSettingsGuard() { FormatSettings() = saved_; }
    TFormatSettingsGuard(const TFormatSettingsGuard&) = delete;
    TFormatSettingsGuard& operator=(const TFormatSettingsGuard&) = delete;

private:
    TFormatSettings saved_;
};
