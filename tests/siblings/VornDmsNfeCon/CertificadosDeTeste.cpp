/*
 * Builds a small certificate authority and the certificates it signs with OpenSSL, then writes
 * them as PEM and PKCS#12 files into a folder the caller supplies. Each certificate goes through
 * the same path: a new key, a certificate filled in from it, extensions where needed, and the
 * signature last, because it covers everything set before. Keys and certificates live in memory
 * until all files are written and are freed together at the end. A failure that is checked throws
 * std::runtime_error; otherwise the caller gets the paths, the password and the client's serial.
 */
#include "CertificadosDeTeste.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/rsa.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <functional>
#include <stdexcept>

namespace {

EVP_PKEY* NovaChave() {
    EVP_PKEY* chave = EVP_RSA_gen(2048);
    if (!chave)
        throw std::runtime_error("RSA key");
    return chave;
}

// Must run before Assina, since an extension added later would not be covered by the signature.
// The context gives OpenSSL the issuer and subject; X509_add_ext stores a copy, so the extension
// is freed here.
void Extensao(X509* certificado, X509* emissor, int nid, const char* valor) {
    X509V3_CTX contexto;
    X509V3_set_ctx_nodb(&contexto);
    X509V3_set_ctx(&contexto, emissor, certificado, nullptr, nullptr, 0);
    X509_EXTENSION* extensao = X509V3_EXT_conf_nid(nullptr, &contexto, nid, valor);
    if (!extensao)
        throw std::runtime_error("certificate extension");
    X509_add_ext(certificado, extensao, -1);
    X509_EXTENSION_free(extensao);
}

// Returns an unsigned certificate the caller owns. A null issuer makes it self-issued: the issuer
// name is then its own subject, which is why the subject is filled in first.
X509* Certificado(EVP_PKEY* chave, const char* nome, long serial, X509* emissor) {
    X509* certificado = X509_new();
    // The field counts from zero, so 2 means X.509 v3, the version that allows extensions.
    X509_set_version(certificado, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificado), serial);
    // Valid from an hour ago until 24 hours ahead, so a slightly different clock does not reject
    // it.
    X509_gmtime_adj(X509_getm_notBefore(certificado), -3600);
    X509_gmtime_adj(X509_getm_notAfter(certificado), 24 * 3600);
    X509_set_pubkey(certificado, chave);
    X509_NAME_add_entry_by_txt(X509_get_subject_name(certificado), "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(nome), -1, -1, 0);
    X509_set_issuer_name(certificado, X509_get_subject_name(emissor ? emissor : certificado));
    return certificado;
}

void Assina(X509* certificado, EVP_PKEY* chave) {
    if (!X509_sign(certificado, chave, EVP_sha256()))
        throw std::runtime_error("certificate signature");
}

void Grava(const QString& caminho, const std::function<int(FILE*)>& escreve) {
    FILE* arquivo = std::fopen(caminho.toLocal8Bit().constData(), "wb");
    if (!arquivo)
        throw std::runtime_error("cannot write certificate file");
    // The file is closed before the result is checked, so a failed write does not leave it open.
    const int ok = escreve(arquivo);
    std::fclose(arquivo);
    if (!ok)
        throw std::runtime_error("cannot write certificate data");
}

void GravaP12(const QString& caminho, const QString& senha, EVP_PKEY* chave, X509* certificado,
              X509* cadeia = nullptr) {
    STACK_OF(X509)* outros = sk_X509_new_null();
    if (cadeia)
        sk_X509_push(outros, cadeia);
    PKCS12* pacote =
        PKCS12_create(senha.toUtf8().constData(), "cliente", chave, certificado, outros, 0, 0, 0, 0, 0);
    // Frees only the stack; the certificates in it still belong to the caller.
    sk_X509_free(outros);
    if (!pacote)
        throw std::runtime_error("PKCS#12");
    Grava(caminho, [&](FILE* f) { return i2d_PKCS12_fp(f, pacote); });
    PKCS12_free(pacote);
}

}  // namespace

TCertificadosDeTeste CriaCertificadosDeTeste(const QString& pasta) {
    TCertificadosDeTeste r;
    r.Autoridade = pasta + "/autoridade.pem";
    r.Servidor = pasta + "/servidor.pem";
    r.ChaveServidor = pasta + "/servidor-chave.pem";
    r.Cliente = pasta + "/cliente.pem";
    r.ClienteP12 = pasta + "/cliente.p12";
    r.ClienteEstranho = pasta + "/estranho.p12";
    r.ClienteComCadeia = pasta + "/cliente-com-cadeia.p12";
    r.SenhaP12 = "senha-de-teste";
    r.SerialCliente = "1A2B3C";

    EVP_PKEY* chaveAc = NovaChave();
    X509* ac = Certificado(chaveAc, "Autoridade de teste", 1, nullptr);
    Extensao(ac, ac, NID_basic_constraints, "critical,CA:TRUE");
    Assina(ac, chaveAc);

    EVP_PKEY* chaveServidor = NovaChave();
    X509* servidor = Certificado(chaveServidor, "localhost", 2, ac);
    Extensao(servidor, ac, NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1");
    Assina(servidor, chaveAc);

    EVP_PKEY* chaveCliente = NovaChave();
    // The serial is SerialCliente above, read as hexadecimal.
    X509* cliente = Certificado(chaveCliente, "REVENDA DE TESTE:00000000000191", 0x1A2B3C, ac);
    Assina(cliente, chaveAc);

    EVP_PKEY* chaveEstranho = NovaChave();
    // Self-signed with the client's serial, so the serial alone cannot tell the two apart.
    X509* estranho = Certificado(chaveEstranho, "ESTRANHO", 0x1A2B3C, nullptr);
    Assina(estranho, chaveEstranho);

    Grava(r.Autoridade, [&](FILE* f) { return PEM_write_X509(f, ac); });
    Grava(r.Servidor, [&](FILE* f) { return PEM_write_X509(f, servidor); });
    Grava(r.ChaveServidor,
          [&](FILE* f) { return PEM_write_PrivateKey(f, chaveServidor, nullptr, nullptr, 0, nullptr, nullptr); });
    Grava(r.Cliente, [&](FILE* f) { return PEM_write_X509(f, cliente); });
    GravaP12(r.ClienteP12, r.SenhaP12, chaveCliente, cliente);
    GravaP12(r.ClienteEstranho, r.SenhaP12, chaveEstranho, estranho);
    GravaP12(r.ClienteComCadeia, r.SenhaP12, chaveCliente, cliente, ac);

    for (X509* c : {ac, servidor, cliente, estranho})
        X509_free(c);
    for (EVP_PKEY* k : {chaveAc, chaveServidor, chaveCliente, chaveEstranho})
        EVP_PKEY_free(k);
    return r;
}
