#include "core/connection/uRelogioDaNota.h"

namespace {
TRelogioDaNota* relogioAtual = nullptr;
}  // namespace

// A nested object (an invoice written inside another's import) has its own moment and gives the
// outer one back when it ends.
TRelogioDaNota::TRelogioDaNota() : anterior_(relogioAtual) {
    relogioAtual = this;
}

TRelogioDaNota::~TRelogioDaNota() {
    relogioAtual = anterior_;
}

bool TRelogioDaNota::Ativo() {
    return relogioAtual != nullptr;
}

TDateTime TRelogioDaNota::Momento(const std::function<TDateTime()>& Le) {
    if (relogioAtual == nullptr) {
        return Le();
    }
    // A failed read keeps nothing: the next read tries the server again.
    if (!relogioAtual->momento_) {
        relogioAtual->momento_ = Le();
    }
    return *relogioAtual->momento_;
}
