/*
 * Runs the HTTP server on a second thread, binding on the caller's thread first so that the port
 * is known before listening begins.
 */
#include "support/LoopbackHttpServer.h"

#include <chrono>
#include <stdexcept>

LoopbackHttpServer::~LoopbackHttpServer() {
    // Listening ends only on stop, so joining first would block.
    server_.stop();
    if (thread_.joinable())
        thread_.join();
}

void LoopbackHttpServer::Start() {
    port_ = server_.bind_to_any_port("127.0.0.1");
    if (port_ <= 0)
        throw std::runtime_error("loopback HTTP server could not bind");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // Up to 5000 waits of one millisecond each.
    for (int attempt = 0; attempt < 5000 && !server_.is_running(); ++attempt)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (!server_.is_running())
        throw std::runtime_error("loopback HTTP server did not start");
}

QString LoopbackHttpServer::BaseUrl() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(port_);
}
