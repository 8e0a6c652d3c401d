// The NF-e reading entry under a fuzzer: any bytes end in a filled invoice or in the reader's error
// text, never in a crash, a hang, a sanitizer report or a leak.

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fiscal/nfe/uNFeSerializer.h"
#include "fiscal/nfe/uNotaFiscalEletronicaObj.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // One serializer per file, as the import makes one for each.
    TNFeSerializer serializer;
    TNotaFiscalEletronica nota;
    QString erro;
    const bool falhou = serializer.XMLToNota(
        QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)), nota, erro);
    // The result and the error text tell the same story.
    if (falhou == erro.isEmpty()) {
        std::abort();
    }
    return 0;
}
