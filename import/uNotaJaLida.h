#pragma once
// The document the batch walk has just read from a file, lent to the import dialog while it imports
// that file. The dialog, given that same path, takes the document instead of opening and reading the
// file again and building an equal one: the batch read it a moment ago, so the import stays the same
// and the file is read and parsed once.

#include <QString>

class TNotaFiscalEletronica;

class TNotaJaLida {
public:
    // Lends Nota, read from the file at Caminho, until this object ends.
    TNotaJaLida(QString Caminho, TNotaFiscalEletronica& Nota);
    ~TNotaJaLida();
    TNotaJaLida(const TNotaJaLida&) = delete;
    TNotaJaLida& operator=(const TNotaJaLida&) = delete;

    // The lent document when Caminho is the file it was read from; otherwise none.
    static TNotaFiscalEletronica* Para(const QString& Caminho);

private:
    QString caminho_;
    TNotaFiscalEletronica& nota_;
    TNotaJaLida* anterior_;
};
