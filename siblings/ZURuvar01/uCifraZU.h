#pragma once
// The text cipher of the utility library: AES-256-SIV (deterministic, authenticated) with its key
// in "quelta.key" of the key folder, created owner-only by the first encipherment of a new
// installation; deciphering never creates it.

#include <QByteArray>
#include <QString>

#include "platform/text/Exceptions.h"

namespace ZU {

class ECifra : public Exception {
public:
    using Exception::Exception;
};

constexpr const char* NomeArquivoChave = "quelta.key";

void DefineDiretorioChave(const QString& diretorio);
QString ArquivoChave();                 // the key file of the key folder; empty while no folder is set
QString Cript(const QString& texto);    // raises ECifra
QString DeCript(const QString& texto);  // raises ECifra, also when the text does not authenticate

}  // namespace ZU
