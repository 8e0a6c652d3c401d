#pragma once
// The writer's number settings: "." as the decimal separator whatever the process's settings.
#include "platform/text/FormatSettings.h"
inline const TFormatSettings& FormatoXML() {
    static const TFormatSettings formato = [] { TFormatSettings f; f.DecimalSeparator = QLatin1Char('.'); f.ThousandSeparator = QChar(); return f; }();
    return formato;
}
