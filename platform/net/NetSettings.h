#pragma once
// Process-wide settings of the network clients: the trust chain of the servers and the bounds every
// call out keeps (connect, stall, total time; answer and inflated size).

#include <QString>

struct TNetSettings {
    // The environment setting that names the trust chain file.
    static constexpr const char* TrustChainSetting = "QUELTA_CADEIA_CONFIANCA";

    // File of the trusted certificate authorities (PEM): the setting's file, else
    // "cadeia-confianca.pem" beside the program when it exists; empty uses the system's store.
    QString CaBundle = DefaultCaBundle();
    int ConnectTimeoutMs = 10000;
    // A reply slower than LowSpeedBytesPerSecond for this long fails the request.
    int ReadTimeoutMs = 60000;
    int LowSpeedBytesPerSecond = 64;
    // No call out lasts longer, whatever the server does.
    int TotalTimeoutMs = 180000;
    // Answers, and anything inflated from one, larger than this are refused.
    qint64 MaxAnswerBytes = 64 * 1024 * 1024;
    qint64 MaxInflatedBytes = 64 * 1024 * 1024;

    static QString DefaultCaBundle();
};

TNetSettings& NetSettings();
