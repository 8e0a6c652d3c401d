#pragma once
// Failures of the network clients: ENetError for connection, TLS and time-out failures,
// EHTTPProtocolError when the server answered with an error status.

#include <QString>

#include "platform/text/Exceptions.h"

class ENetError : public Exception {
public:
    using Exception::Exception;
};

class EHTTPProtocolError : public ENetError {
public:
    EHTTPProtocolError(int errorCode, QString statusLine, QString errorMessage)
        : ENetError(std::move(statusLine)), ErrorCode(errorCode), ErrorMessage(std::move(errorMessage)) {}
    int ErrorCode;         // the status code
    QString ErrorMessage;  // the reply body the server sent with it
};

class ESmtpError : public ENetError {
public:
    using ENetError::ENetError;
};
