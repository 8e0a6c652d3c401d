// The part-code mask editor and the edited code built with it.
#include <gtest/gtest.h>

#include "modules/parts/module/uEditadoPeca.h"
#include "support/PrintQString.h"

namespace {

struct TCasoMascara {
    const char* mascara;
    const char* codigo;
    const char* exibido;
};

TEST(EditadoPeca, LaysTheCodeIntoTheInputPositions) {
    const TCasoMascara casos[] = {
        {"999.999.999;0;", "123456789", "123.456.789"},
        {"999.999.999;0;", "1234", "123.4__.___"},
        {"!AAA-AAAA;0;", "AB12CD3", "AB1-2CD3"},
        {">LL-0000;0;", "ab1234", "AB-1234"},
        {"<LLL;0;", "ABC", "abc"},
        {"00/00;0;", "12x4", "12/__"},   // a character that does not fit stops the filling
        {"\\A-000;0;", "123", "A-123"},  // an escaped mask character is a literal
        {"CC_CC;0;", "ABCD", "AB CD"},   // "_" in the mask is a blank literal
        {"000;0;*", "1", "1**"},         // the blank character of the third field
        {"0000;0;", "123456", "1234"},   // characters beyond the last position are dropped
    };
    for (const TCasoMascara& caso : casos) {
        TEditadoPeca editado;
        editado.SetaMascara(QString::fromUtf8(caso.mascara));
        editado.SetText(QString::fromUtf8(caso.codigo));
        EXPECT_EQ(editado.DisplayText(), QString::fromUtf8(caso.exibido))
            << caso.mascara << " " << caso.codigo;
    }
}

}  // namespace
