// The freight-terms letter the pre-note stores, by the name its callers use.
#include <gtest/gtest.h>

#include "import/uImportaItemMapeamento.h"
#include "support/PrintQString.h"

TEST(RetornaFretePorConta, EachModalityHasItsLetter) {
    const struct {
        TModalidadeFrete modalidade;
        const char* letra;
    } casos[] = {{pcEmitente, "E"},         {pcDestinatario, "D"},       {pcTerceito, "T"},
                 {pcProprioRemetente, "F"}, {pcProprioDestinataio, "G"}, {pcSemFrete, "S"}};
    for (const auto& caso : casos) {
        EXPECT_EQ(RetornaFretePorConta(caso.modalidade), QLatin1String(caso.letra)) << caso.letra;
    }
}
