/*
 * Makes a self-signed certificate with OpenSSL and loads it into a server context.
 * MakeTestCertificate builds and signs it in memory, then stores certificate and key as two PEM
 * files whose paths it returns. MakeServerContext reads those files back, so they must still exist
 * when it is called. Failures that are checked surface as std::runtime_error.
 */
#include "TestCertificate.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <functional>
#include <stdexcept>

namespace {

void AddExtension(X509* certificate, int nid, const char* value) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    // The certificate stands as both issuer and subject, since it signs itself.
    X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    if (!extension)
        throw std::runtime_error("certificate extension");
    // X509_add_ext stores a copy, so the extension made here is freed afterwards.
    X509_add_ext(certificate, extension, -1);
    X509_EXTENSION_free(extension);
}

void WritePem(const QString& path, const std::function<int(FILE*)>& write) {
    FILE* file = std::fopen(path.toLocal8Bit().constData(), "wb");
    if (!file)
        throw std::runtime_error("cannot write PEM file");
    // The result is tested after fclose, so the file is closed on failure too.
    const int ok = write(file);
    std::fclose(file);
    if (!ok)
        throw std::runtime_error("cannot write PEM data");
}

}  // namespace

TestCertificate MakeTestCertificate(const QString& folder) {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* certificate = X509_new();
    if (!key || !certificate)
        throw std::runtime_error("key or certificate");
    // The field counts from zero: 2 means X.509 version 3, which extensions require.
    X509_set_version(certificate, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1);
    // Starts an hour in the past, so a small clock difference does not make it not yet valid.
    X509_gmtime_adj(X509_getm_notBefore(certificate), -3600);
    X509_gmtime_adj(X509_getm_notAfter(certificate), 24 * 3600);
    X509_set_pubkey(certificate, key);
    X509_NAME* name = X509_get_subject_name(certificate);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("localhost"),
                               -1, -1, 0);
    X509_set_issuer_name(certificate, name);
    // CA:TRUE lets the certificate serve as its own trust anchor when a client's CA bundle holds
    // it.
    AddExtension(certificate, NID_basic_constraints, "critical,CA:TRUE");
    AddExtension(certificate, NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1");
    // Signing comes last because the signature covers the fields set above.
    if (!X509_sign(certificate, key, EVP_sha256()))
        throw std::runtime_error("certificate signature");

    TestCertificate result{folder + "/test-cert.pem", folder + "/test-key.pem"};
    WritePem(result.CertificateFile, [&](FILE* file) { return PEM_write_X509(file, certificate); });
    WritePem(result.KeyFile, [&](FILE* file) {
        return PEM_write_PrivateKey(file, key, nullptr, nullptr, 0, nullptr, nullptr);
    });
    X509_free(certificate);
    EVP_PKEY_free(key);
    return result;
}

SSL_CTX* MakeServerContext(const TestCertificate& certificate) {
    SSL_CTX* context = SSL_CTX_new(TLS_server_method());
    SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
    if (SSL_CTX_use_certificate_file(context, certificate.CertificateFile.toLocal8Bit().constData(),
                                     SSL_FILETYPE_PEM) != 1 ||
        SSL_CTX_use_PrivateKey_file(context, certificate.KeyFile.toLocal8Bit().constData(),
                                    SSL_FILETYPE_PEM) != 1) {
        SSL_CTX_free(context);
        throw std::runtime_error("server TLS context");
    }
    return context;
}
