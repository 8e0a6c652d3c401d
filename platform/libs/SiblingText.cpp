/*
 * Looks up DLL_Libera at construction and hands it the text on destruction, even when no export
 * filled it.
 */
#include "platform/libs/SiblingText.h"

TSiblingText::TSiblingText(TSiblingLibrary& library) : libera_(library.Export<TLibera>("DLL_Libera")) {}

TSiblingText::~TSiblingText() {
    libera_(&texto_);
}

QString TSiblingText::Text() const {
    return texto_.Dados == nullptr ? QString()
                                   : QString(reinterpret_cast<const QChar*>(texto_.Dados), texto_.Tamanho);
}
