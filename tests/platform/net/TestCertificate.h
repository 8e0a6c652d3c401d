#pragma once
// A self-signed certificate for "localhost" and 127.0.0.1, made with OpenSSL for loopback TLS
// servers of the tests, written as PEM files into a folder.

#include <openssl/ssl.h>

#include <QString>

struct TestCertificate {
    QString CertificateFile;
    QString KeyFile;
};

// Makes a fresh key and certificate in the folder.
TestCertificate MakeTestCertificate(const QString& folder);
// A server TLS context over the certificate (TLS 1.2 or later); the caller frees it.
SSL_CTX* MakeServerContext(const TestCertificate& certificate);
