#pragma once
// A plain-HTTP server on 127.0.0.1 and a free port, running on its own thread for the life of the
// object: tests register their routes on Server() and call Start().

// The system's cpp-httplib is a compiled library built with these options: every user of its header
// must see the same declarations, and its executable links cpp-httplib.
#ifndef CPPHTTPLIB_OPENSSL_SUPPORT
#define CPPHTTPLIB_OPENSSL_SUPPORT
#endif
#ifndef CPPHTTPLIB_ZLIB_SUPPORT
#define CPPHTTPLIB_ZLIB_SUPPORT
#endif
#ifndef CPPHTTPLIB_BROTLI_SUPPORT
#define CPPHTTPLIB_BROTLI_SUPPORT
#endif
#include <httplib.h>

#include <QString>
#include <thread>

class LoopbackHttpServer {
public:
    LoopbackHttpServer() = default;
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    httplib::Server& Server() { return server_; }
    // Binds, starts listening and waits until the server accepts connections.
    void Start();
    QString BaseUrl() const;  // "http://127.0.0.1:<port>"

private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
};
