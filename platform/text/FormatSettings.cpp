/*
 * Keeps the one process-wide settings object, built on the first call.
 */
#include "platform/text/FormatSettings.h"

TFormatSettings& FormatSettings() {
    static TFormatSettings settings;
    return settings;
}
