#include "import/uNotaJaLida.h"

namespace {

// Everything runs on the user-interface thread: one lender at a time, nested ones stacked.
TNotaJaLida* atual = nullptr;

}  // namespace

TNotaJaLida::TNotaJaLida(QByteArray Conteudo, TNotaFiscalEletronica& Nota)
    : conteudo_(std::move(Conteudo)), nota_(Nota), anterior_(atual) {
    atual = this;
}

TNotaJaLida::~TNotaJaLida() {
    atual = anterior_;
}

TNotaFiscalEletronica* TNotaJaLida::Para(const QByteArray& Conteudo) {
    if (atual == nullptr || atual->conteudo_ != Conteudo) {
        return nullptr;
    }
    return &atual->nota_;
}
