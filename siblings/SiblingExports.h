#pragma once
// The library half of the sibling ABI: conversions between its texts and QString, and the guards
// that keep exceptions from crossing the boundary. Header-only: each library compiles its own copy.

#include <QString>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "platform/text/Exceptions.h"
#include "siblings/SiblingAbi.h"

namespace SB {

// A text argument; a missing or empty one reads as a null text.
inline QString In(SBTextoIn texto) {
    if (texto.Dados == nullptr || texto.Tamanho <= 0) {
        return QString();
    }
    return QString(reinterpret_cast<const QChar*>(texto.Dados), texto.Tamanho);
}

// A text argument for a callback of the caller: points into `texto` while it lives.
inline SBTextoIn Para(const QString& texto) {
    return SBTextoIn{reinterpret_cast<const char16_t*>(texto.utf16()), int32_t(texto.size())};
}

// Writes a text result (NUL-terminated as well); an absent result is left alone, and a failed
// allocation leaves it empty.
inline void Out(SBTexto* resultado, const QString& texto) {
    if (resultado == nullptr) {
        return;
    }
    resultado->Tamanho = int32_t(texto.size());
    resultado->Dados = static_cast<char16_t*>(std::malloc(sizeof(char16_t) * (texto.size() + 1)));
    if (resultado->Dados == nullptr) {
        resultado->Tamanho = 0;
        return;
    }
    std::memcpy(resultado->Dados, texto.utf16(), sizeof(char16_t) * (texto.size() + 1));
}

// The body of every library's DLL_Libera.
inline void Libera(SBTexto* texto) {
    if (texto != nullptr) {
        std::free(texto->Dados);
        texto->Dados = nullptr;
        texto->Tamanho = 0;
    }
}

// The text an error hands back to the caller.
inline QString Motivo(const std::exception& e) {
    if (const auto* propria = dynamic_cast<const Exception*>(&e)) {
        return propria->Message();
    }
    return QString::fromUtf8(e.what());
}

// For an export whose text result is its answer: 1 with the body's text in `resultado`, or 0
// with the error text there instead.
template <typename Body>
int32_t GuardedResult(SBTexto* resultado, Body body) {
    try {
        Out(resultado, body());
        return 1;
    } catch (const std::exception& e) {
        Out(resultado, Motivo(e));
        return 0;
    }
}

// For a working export: 1, or 0 with the error text in `erro` (untouched on success).
template <typename Body>
int32_t GuardedError(SBTexto* erro, Body body) {
    try {
        body();
        return 1;
    } catch (const std::exception& e) {
        Out(erro, Motivo(e));
        return 0;
    }
}

// For an export without an error channel: the body's answer, or `fallback` when it fails.
template <typename T, typename Body>
T Safe(T fallback, Body body) {
    try {
        return body();
    } catch (const std::exception&) {
        return fallback;
    }
}

}  // namespace SB
