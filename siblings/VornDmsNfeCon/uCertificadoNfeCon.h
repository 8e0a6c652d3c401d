#pragma once
// The client certificate of the authority services: a PKCS#12 file, its password and, when given,
// the serial number it must carry.

#include <QByteArray>
#include <QString>

struct TCertificadoNfe {
    QString Serial;
    QString Caminho;
    QString Senha;
};

// Opens the file with the password and checks the serial; raises a reason that names neither the
// password nor the key.
void VerificaCertificado(const TCertificadoNfe& certificado);
// The DER of the signer's own certificate (the one of the key), never the chain the file may carry.
QByteArray CertificadoDoSignatario(const TCertificadoNfe& certificado);
// The serial as compared: upper-case hexadecimal without blanks, colons or leading zeros.
QString NormalizaSerial(const QString& serial);
