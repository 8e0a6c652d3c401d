#pragma once
// One libcurl easy handle with the settings every client of this layer shares: TLS 1.2 or later
// with the server's certificate and name verified against the configured trust chain, the bounds of
// every call out (connect time, stall, total time), and the error text of a failed transfer.

#include <curl/curl.h>

#include <QByteArray>
#include <QString>
#include <memory>
#include <vector>

class TCurlSession {
public:
    TCurlSession();
    ~TCurlSession();
    TCurlSession(const TCurlSession&) = delete;
    TCurlSession& operator=(const TCurlSession&) = delete;

    CURL* Handle() const { return handle_; }
    // Connect and total time-outs; 0 takes the process-wide setting. A transfer slower than the
    // setting's low speed for stallMs (0: the setting) fails as well.
    void SetBounds(int connectMs, int totalMs, int stallMs);
    // Keeps a header list alive for the transfer.
    curl_slist* AddList(const std::vector<QByteArray>& lines);
    // Runs the transfer; returns the libcurl code.
    CURLcode Perform();
    // The text of the last failure; a failed verification names the trust chain setting.
    QString ErrorText(CURLcode code) const;

private:
    CURL* handle_;
    char errorBuffer_[CURL_ERROR_SIZE] = {};
    std::vector<std::unique_ptr<curl_slist, void (*)(curl_slist*)>> lists_;
};
