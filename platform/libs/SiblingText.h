#pragma once
// The host half of the sibling ABI's texts: a QString handed to an export, and a text result read
// back and freed through the DLL_Libera of the library that wrote it.

#include <QString>
#include <utility>

#include "platform/libs/SiblingLibrary.h"
#include "siblings/SiblingAbi.h"

// A text argument: points into `texto`, which must outlive the call.
inline SBTextoIn SiblingTextArg(const QString& texto) {
    return SBTextoIn{reinterpret_cast<const char16_t*>(texto.utf16()), int32_t(texto.size())};
}

// A text argument a library passes back to a callback of the program.
inline QString SiblingTextOf(SBTextoIn texto) {
    return QString(reinterpret_cast<const QChar*>(texto.Dados), texto.Tamanho);
}

// A text result of one library: filled by an export through Out(), freed by that library's
// DLL_Libera when this goes.
class TSiblingText {
public:
    using TLibera = void (*)(SBTexto*);
    // Resolves DLL_Libera now, so a library without it fails before the call.
    explicit TSiblingText(TSiblingLibrary& library);
    // With the library's DLL_Libera found before, by a caller that calls it often.
    explicit TSiblingText(TLibera libera) : libera_(libera) {}
    ~TSiblingText();
    TSiblingText(const TSiblingText&) = delete;
    TSiblingText& operator=(const TSiblingText&) = delete;

    SBTexto* Out() { return &texto_; }
    // A null text when the library wrote nothing.
    QString Text() const;

    // Calls an export `void f(SBTexto* result, Params...)` and answers its text result.
    template <typename... Params, typename... Args>
    static QString Of(TSiblingLibrary& library, const char* exportName, Args&&... args) {
        TSiblingText result(library);
        library.Export<void (*)(SBTexto*, Params...)>(exportName)(result.Out(), std::forward<Args>(args)...);
        return result.Text();
    }

private:
    TLibera libera_;
    SBTexto texto_{};
};
