/*
 * Wraps one libcurl easy handle: the constructor sets TLS checking and default time limits, the
 * caller may then change the limits and add lists, and Perform runs the transfer. Perform and
 * ErrorText share errorBuffer_, so ErrorText belongs right after the Perform whose code it is
 * given.
 */
#include "platform/net/CurlSession.h"

#include <algorithm>

#include "platform/net/NetErrors.h"
#include "platform/net/NetSettings.h"

namespace {

void InitializeCurlOnce() {
    // The static runs curl_global_init once, even with several threads; a failure is remembered,
    // so later sessions throw too.
    static const bool initialized = [] { return curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; }();
    if (!initialized)
        throw ENetError(QStringLiteral("libcurl could not be initialized"));
}

QString TrustChainText() {
    const QString file = NetSettings().CaBundle;
    return QStringLiteral("cadeia de confiança da configuração %1 (%2)")
        .arg(QLatin1String(TNetSettings::TrustChainSetting),
             file.isEmpty() ? QStringLiteral("não definida: a do sistema") : file);
}

}  // namespace

TCurlSession::TCurlSession() : handle_(nullptr) {
    InitializeCurlOnce();
    handle_ = curl_easy_init();
    if (!handle_)
        throw ENetError(QStringLiteral("libcurl could not create a session"));
    curl_easy_setopt(handle_, CURLOPT_ERRORBUFFER, errorBuffer_);
    // Keeps libcurl from using signals for its timeouts, which would not work well with several
    // threads.
    curl_easy_setopt(handle_, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle_, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    curl_easy_setopt(handle_, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(handle_, CURLOPT_SSL_VERIFYHOST, 2L);
    const QByteArray caBundle = NetSettings().CaBundle.toLocal8Bit();
    // libcurl copies the string, so caBundle may end with the constructor; when it is empty,
    // libcurl's default chain stays in force.
    if (!caBundle.isEmpty())
        curl_easy_setopt(handle_, CURLOPT_CAINFO, caBundle.constData());
    // Zeros select the values from NetSettings().
    SetBounds(0, 0, 0);
}

TCurlSession::~TCurlSession() {
    curl_easy_cleanup(handle_);
}

void TCurlSession::SetBounds(int connectMs, int totalMs, int stallMs) {
    const TNetSettings& settings = NetSettings();
    const long total = totalMs > 0 ? totalMs : settings.TotalTimeoutMs;
    const long stall = stallMs > 0 ? stallMs : settings.ReadTimeoutMs;
    curl_easy_setopt(handle_, CURLOPT_CONNECTTIMEOUT_MS,
                     connectMs > 0 ? long(connectMs) : long(settings.ConnectTimeoutMs));
    curl_easy_setopt(handle_, CURLOPT_TIMEOUT_MS, total);
    curl_easy_setopt(handle_, CURLOPT_LOW_SPEED_LIMIT, long(std::max(1, settings.LowSpeedBytesPerSecond)));
    // This option takes whole seconds, so the limit is rounded up: 1500 ms gives 2499 / 1000 = 2.
    // The minimum of 1 matters because 0 would turn the stall check off.
    curl_easy_setopt(handle_, CURLOPT_LOW_SPEED_TIME, std::max(1L, (stall + 999) / 1000));
}

curl_slist* TCurlSession::AddList(const std::vector<QByteArray>& lines) {
    curl_slist* list = nullptr;
    for (const auto& line : lines) {
        // A failed append returns null and leaves the old list intact, so list must not be
        // overwritten before the test or it could not be freed.
        curl_slist* longer = curl_slist_append(list, line.constData());
        if (!longer) {
            curl_slist_free_all(list);
            throw ENetError(QStringLiteral("Out of memory"));
        }
        list = longer;
    }
    // libcurl keeps only a pointer to a list, so lists_ owns it and the caller must not free the
    // result.
    lists_.emplace_back(list, curl_slist_free_all);
    return list;
}

CURLcode TCurlSession::Perform() {
    // Without this, ErrorText could report the message of an earlier transfer.
    errorBuffer_[0] = '\0';
    return curl_easy_perform(handle_);
}

QString TCurlSession::ErrorText(CURLcode code) const {
    // libcurl may fail without filling the buffer; the general text for the code is used then.
    const QString detail = errorBuffer_[0] ? QString::fromLocal8Bit(errorBuffer_)
                                           : QString::fromLatin1(curl_easy_strerror(code));
    switch (code) {
        case CURLE_PEER_FAILED_VERIFICATION:
            return QStringLiteral(
                       "o certificado do servidor não foi confirmado pela %1; instale nela a "
                       "cadeia do serviço (%2)")
                .arg(TrustChainText(), detail);
        case CURLE_SSL_CACERT_BADFILE:
            return QStringLiteral("não foi possível ler a %1 (%2)").arg(TrustChainText(), detail);
        case CURLE_OPERATION_TIMEDOUT:
            return QStringLiteral("o serviço não respondeu dentro do prazo (%1)").arg(detail);
        default:
            return detail;
    }
}
