#include "batch/uLarguraLinhaLog.h"

#include <QtMath>

namespace {

// A character the table answers for: printable Latin-1 without the soft hyphen, which shaping may
// hide or show.
bool NaTabela(char16_t Codigo) {
    return Codigo >= 0x20 && Codigo < 0x100 && !(Codigo >= 0x7F && Codigo < 0xA0) && Codigo != 0xAD;
}

}  // namespace

TLarguraLinhaLog::TLarguraLinhaLog(const QFont& Fonte) : medidas_(Fonte) {
    avancos_.fill(-1);
}

int TLarguraLinhaLog::Largura(const QString& Texto) {
    qreal soma = 0;
    for (const QChar c : Texto) {
        const char16_t codigo = c.unicode();
        if (!NaTabela(codigo)) {
            // Other scripts, combining marks and controls take the text engine's word.
            return qCeil(medidas_.horizontalAdvance(Texto));
        }
        qreal& avanco = avancos_[codigo];
        if (avanco < 0) {
            avanco = medidas_.horizontalAdvance(c);
        }
        soma += avanco;
    }
    return qCeil(soma);
}
