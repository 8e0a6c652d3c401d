/*
 * Opens the PKCS#12 file of a request with OpenSSL and uses it either to check the certificate's
 * serial number or to give the certificate as DER. Both uses go through the same opening step, so
 * each call reads and decrypts the file again and nothing is kept between calls. OpenSSL objects
 * are handed to unique_ptr guards or freed at once, and failures are raised with the path or the
 * expected serial in the text, not the password.
 */
#include "siblings/VornDmsNfeCon/uCertificadoNfeCon.h"

#include <openssl/bn.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>

#include <QFile>
#include <memory>

#include "platform/text/Exceptions.h"

namespace {

// The free function is a template argument, so the deleter carries no state and one template
// serves the BIGNUM, PKCS12, EVP_PKEY and X509 guards.
template <typename T, void (*Free)(T*)>
struct TLibera {
    void operator()(T* p) const { Free(p); }
};

QString SerialDo(X509* certificado) {
    std::unique_ptr<BIGNUM, TLibera<BIGNUM, BN_free>> numero(
        ASN1_INTEGER_to_BN(X509_get_serialNumber(certificado), nullptr));
    if (!numero)
        return {};
    char* hex = BN_bn2hex(numero.get());
    const QString texto = QString::fromLatin1(hex);
    OPENSSL_free(hex);
    // BN_bn2hex writes whole bytes, so the serial 0x0A1B comes as "0A1B"; the same normalization
    // as the configured text makes both "A1B".
    return NormalizaSerial(texto);
}

}  // namespace

QString NormalizaSerial(const QString& serial) {
    QString texto;
    for (const QChar c : serial) {
        if (c.isLetterOrNumber())
            texto += c.toUpper();
    }
    // The last character stays, so "00" ends as "0" and not as an empty text, which
    // VerificaCertificado takes as no serial to check.
    while (texto.size() > 1 && texto.startsWith(QLatin1Char('0')))
        texto.remove(0, 1);
    return texto;
}

namespace {

using TX509 = std::unique_ptr<X509, TLibera<X509, X509_free>>;

// The certificate of the file's key, after the password opened it.
TX509 AbreCertificado(const TCertificadoNfe& certificado) {
    QFile arquivo(certificado.Caminho);
    if (certificado.Caminho.isEmpty() || !arquivo.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Certificado digital não encontrado: ") + certificado.Caminho);
    const QByteArray dados = arquivo.readAll();
    // d2i_PKCS12 moves the pointer it is given, so it gets this copy.
    const unsigned char* cursor = reinterpret_cast<const unsigned char*>(dados.constData());
    std::unique_ptr<PKCS12, TLibera<PKCS12, PKCS12_free>> pacote(d2i_PKCS12(nullptr, &cursor, dados.size()));
    if (!pacote)
        throw Exception(QStringLiteral("Certificado digital inválido: ") + certificado.Caminho);
    EVP_PKEY* chave = nullptr;
    X509* x509 = nullptr;
    STACK_OF(X509)* cadeia = nullptr;
    const QByteArray senha = certificado.Senha.toUtf8();
    const bool aberto = PKCS12_parse(pacote.get(), senha.constData(), &chave, &x509, &cadeia) == 1;
    // The guards take over before the result is tested, so the raise below leaks neither key nor
    // certificate.
    std::unique_ptr<EVP_PKEY, TLibera<EVP_PKEY, EVP_PKEY_free>> guardaChave(chave);
    TX509 guardaX509(x509);
    sk_X509_pop_free(cadeia, X509_free);
    // A file may open with the password and still lack a key or a certificate, so both are tested
    // too.
    if (!aberto || !chave || !x509)
        throw Exception(QStringLiteral("Não foi possível abrir o certificado digital com a senha informada."));
    return guardaX509;
}

}  // namespace

void VerificaCertificado(const TCertificadoNfe& certificado) {
    const TX509 x509 = AbreCertificado(certificado);
    const QString esperado = NormalizaSerial(certificado.Serial);
    if (!esperado.isEmpty() && esperado != SerialDo(x509.get()))
        throw Exception(QStringLiteral("O certificado digital não tem o número de série ") + certificado.Serial +
                        QLatin1Char('.'));
}

QByteArray CertificadoDoSignatario(const TCertificadoNfe& certificado) {
    const TX509 x509 = AbreCertificado(certificado);
    unsigned char* der = nullptr;
    const int tamanho = i2d_X509(x509.get(), &der);
    if (tamanho <= 0)
        throw Exception(QStringLiteral("Certificado digital inválido: ") + certificado.Caminho);
    const QByteArray resultado(reinterpret_cast<const char*>(der), tamanho);
    // With a null der, i2d_X509 allocates the buffer itself; its bytes are copied above and it is
    // OpenSSL's to free.
    OPENSSL_free(der);
    return resultado;
}
