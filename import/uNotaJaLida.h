#pragma once
// The document the batch walk has just read from a file, lent to the import dialog while it imports
// that file. The dialog reads the file again; finding exactly the bytes the document was read from,
// it takes that document instead of building an equal one (the reader's result depends on the bytes
// alone), so the import stays the same and the file is parsed once.

#include <QByteArray>

class TNotaFiscalEletronica;

class TNotaJaLida {
public:
    // Lends Nota, read from Conteudo, until this object ends.
    TNotaJaLida(QByteArray Conteudo, TNotaFiscalEletronica& Nota);
    ~TNotaJaLida();
    TNotaJaLida(const TNotaJaLida&) = delete;
    TNotaJaLida& operator=(const TNotaJaLida&) = delete;

    // The lent document when Conteudo is exactly what it was read from; otherwise none.
    static TNotaFiscalEletronica* Para(const QByteArray& Conteudo);

private:
    QByteArray conteudo_;
    TNotaFiscalEletronica& nota_;
    TNotaJaLida* anterior_;
};
