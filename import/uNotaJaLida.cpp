#include "import/uNotaJaLida.h"

namespace {

// Everything runs on the user-interface thread: one lender at a time, nested ones stacked.
TNotaJaLida* atual = nullptr;

}  // namespace

TNotaJaLida::TNotaJaLida(QString Caminho, TNotaFiscalEletronica& Nota)
    : caminho_(std::move(Caminho)), nota_(Nota), anterior_(atual) {
    atual = this;
}

TNotaJaLida::~TNotaJaLida() {
    atual = anterior_;
}

TNotaFiscalEletronica* TNotaJaLida::Para(const QString& Caminho) {
    if (atual == nullptr || atual->caminho_ != Caminho) {
        return nullptr;
    }
    return &atual->nota_;
}
