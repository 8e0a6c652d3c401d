#pragma once
// The certificates of a loopback authority, made fresh by each test run and written into its
// temporary folder: a certificate authority, the server's certificate for 127.0.0.1 and a client
// certificate with an RSA key in a PKCS#12 file under a password (alone, and with its chain).

#include <QString>

struct TCertificadosDeTeste {
    QString Autoridade;        // PEM of the authority's certificate
    QString Servidor;          // PEM of the server's certificate
    QString ChaveServidor;     // PEM of its key
    QString Cliente;           // PEM of the client's certificate
    QString ClienteP12;        // the client's certificate and key
    QString SenhaP12;          // the file's password
    QString SerialCliente;     // the client's serial number, hexadecimal
    QString ClienteEstranho;   // a PKCS#12 of a client the authority never signed, same password
    QString ClienteComCadeia;  // the client's key and certificate with the authority's, as A1 files come
};

TCertificadosDeTeste CriaCertificadosDeTeste(const QString& pasta);
