// The base of the customer forms' logic modules: its record search as designed, answered through
// the application context.

#include <gtest/gtest.h>

#include "modules/crm/udmModeloPadrao.h"

namespace {

TEST(ModeloPadrao, RecordSearchAsDesignedWithTheContextsSelection) {
    TdmModeloPadrao modulo;
    const TSelRegistro& busca = *modulo.SelRegistro;
    EXPECT_EQ(busca.objectName(), "SelRegistro");
    EXPECT_EQ(busca.Caption, "Selecione um Registro");
    EXPECT_TRUE(busca.MultiplaEscolha);
    EXPECT_FALSE(busca.ChaveTipoString);
    EXPECT_EQ(busca.SeparadorCampos, ";");
    EXPECT_EQ(busca.SeparadorRegistros, ",");
    EXPECT_EQ(busca.Columns.Count(), 0);
    EXPECT_EQ(busca.Indice, 0);
    EXPECT_FALSE(busca.SoPesquisa);
    EXPECT_EQ(busca.FuncaoPermissao, 0);
    EXPECT_EQ(busca.Usuario, 0);
    EXPECT_EQ(busca.Idioma, 1);
    // Stops the test here if no function is assigned, because target() would then return null and
    // the next check dereferences it.
    ASSERT_TRUE(busca.ExecutaSelRegistro);
    // target() yields the stored pointer only when its type is exactly this signature, so the
    // check proves which function is called, not merely that there is one.
    EXPECT_EQ(*busca.ExecutaSelRegistro.target<QString (*)(TPropriedadesSelResgistro&)>(),
              &ExecutaSelRegistroAplicacao);
}

// The module hands back the search's selection text as it stands, separators included: empty
// before a selection, then "12,13" unchanged.
TEST(ModeloPadrao, ChosenKeysAreThoseOfTheLastSelection) {
    TdmModeloPadrao modulo;
    EXPECT_TRUE(modulo.SelecionadosSelecionaRegistro().isEmpty());
    modulo.SelRegistro->Selecionados = QStringLiteral("12,13");
    EXPECT_EQ(modulo.SelecionadosSelecionaRegistro(), "12,13");
}

}  // namespace
