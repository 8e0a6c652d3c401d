#pragma once
// Process-wide settings of the network clients.

#include <QString>

struct TNetSettings {
    // File of trusted certificate authorities (PEM); empty uses the system's store.
    QString CaBundle;
    // A reply that sends nothing for this long fails the request (HTTP).
    int ReadTimeoutMs = 60000;
};

TNetSettings& NetSettings();
