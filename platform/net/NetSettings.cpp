#include "platform/net/NetSettings.h"

TNetSettings& NetSettings() {
    static TNetSettings settings;
    return settings;
}
