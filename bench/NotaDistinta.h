#pragma once
// Distinct invoices made from one model file: its own number, numeric code, access key and check
// digit, everything else as in the model (supplier, recipient, items). The import benchmarks feed
// the batch with them, so that every file is one it has never seen.

#include <QString>

class TModeloNota {
public:
    // The model's text; Valido() is false when it has no access key in infNFe/@Id.
    explicit TModeloNota(QString Texto);

    bool Valido() const { return !chave_.isEmpty(); }
    // The model with another number (nine digits) and the numeric code and key that follow from it.
    QString Nota(long long Numero) const;

private:
    QString texto_;
    QString chave_;
};
