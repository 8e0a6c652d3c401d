#include "platform/net/CurlSession.h"

#include "platform/net/NetErrors.h"
#include "platform/net/NetSettings.h"

namespace {

void InitializeCurlOnce() {
    static const bool initialized = [] { return curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; }();
    if (!initialized)
        throw ENetError(QStringLiteral("libcurl could not be initialized"));
}

}  // namespace

TCurlSession::TCurlSession() : handle_(nullptr) {
    InitializeCurlOnce();
    handle_ = curl_easy_init();
    if (!handle_)
        throw ENetError(QStringLiteral("libcurl could not create a session"));
    curl_easy_setopt(handle_, CURLOPT_ERRORBUFFER, errorBuffer_);
    curl_easy_setopt(handle_, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle_, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    curl_easy_setopt(handle_, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(handle_, CURLOPT_SSL_VERIFYHOST, 2L);
    const QByteArray caBundle = NetSettings().CaBundle.toLocal8Bit();
    if (!caBundle.isEmpty())
        curl_easy_setopt(handle_, CURLOPT_CAINFO, caBundle.constData());
}

TCurlSession::~TCurlSession() {
    curl_easy_cleanup(handle_);
}

curl_slist* TCurlSession::AddList(const std::vector<QByteArray>& lines) {
    curl_slist* list = nullptr;
    for (const auto& line : lines) {
        curl_slist* longer = curl_slist_append(list, line.constData());
        if (!longer) {
            curl_slist_free_all(list);
            throw ENetError(QStringLiteral("Out of memory"));
        }
        list = longer;
    }
    lists_.emplace_back(list, curl_slist_free_all);
    return list;
}

CURLcode TCurlSession::Perform() {
    errorBuffer_[0] = '\0';
    return curl_easy_perform(handle_);
}

QString TCurlSession::ErrorText(CURLcode code) const {
    return errorBuffer_[0] ? QString::fromLocal8Bit(errorBuffer_)
                           : QString::fromLatin1(curl_easy_strerror(code));
}
