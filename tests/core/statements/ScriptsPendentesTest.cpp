// The pending-scripts check over the compiled catalogue.

#include <gtest/gtest.h>

#include "core/connection/CatalogoScripts.h"
#include "support/ConexaoDeTeste.h"
#include "support/PrintQString.h"

namespace {

class ScriptsPendentes : public ConexaoDeTeste {
protected:
    ScriptsPendentes() : ConexaoDeTeste(true) {}
    // The update has no where clause, so every row of the table gets the version.
    void Versao(const QString& versao) {
        Executa(QStringLiteral("update GER_DBVERSAO set VERSAO = '%1'").arg(versao));
    }
};

// Joins the labels in catalogue order with a blank after each, the last one included, which is the
// format RetornaScriptsPendentes is compared with. A version without scripts gives an empty
// string.
QString Rotulos(const char* versao) {
    QString texto;
    for (const TScriptCatalogo& script : CatalogoScripts())
        if (QLatin1String(script.Versao) == QLatin1String(versao))
            texto += QString::fromLatin1(script.Rotulo) + QLatin1Char(' ');
    return texto;
}

TEST_F(ScriptsPendentes, ReportsTheLabelsOfTheVersionsScriptsNotRun) {
    // Versions 5.04 and 5.18 have no catalogue entries, so nothing can be pending. Version 5.16
    // has three scripts and one is recorded as run, which leaves two labels. For 5.05 the recorded
    // GUID is the first of the catalogue, so mid() cuts that label off and eight of nine remain.
    const struct {
        const char* versao;
        const char* executados;  // GUID run besides the demo's
        QString esperado;
    } casos[] = {
        {"5.04", "", ""},
        {"5.18", "", ""},
        {"5.17", "", ""},  // the demo ran every script of its version
        {"5.16", "8A1451A4-525D-4F1B-B505-A709D557C353", "(AUTO-46600) (AUTO-57507) "},
        {"5.05", "C8C22C89-B9DA-4459-BB94-B9E44419B256",
         Rotulos("5.05").mid(QStringLiteral("(AUTO-8091) ").size())},
        {"5.13", "", Rotulos("5.13")},
    };
    // Rows inserted for one case stay for the following ones; this does no harm as long as each
    // GUID belongs to the version of its own case.
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.versao);
        Versao(QString::fromLatin1(caso.versao));
        if (*caso.executados)
            Executa(QStringLiteral("insert into GER_SQL_EXECUTADO (GUID_SQL) values ('%1')")
                        .arg(caso.executados));
        EXPECT_EQ(dmConexao->RetornaScriptsPendentes(), caso.esperado);
    }
}

TEST_F(ScriptsPendentes, Version513NamesTicket38253FifteenTimes) {
    Versao(QStringLiteral("5.13"));
    const QString pendentes = dmConexao->RetornaScriptsPendentes();
    // Labels are not merged: each pending script adds its own, so one ticket fills 15 of the 23
    // entries.
    EXPECT_EQ(pendentes.count(QStringLiteral("(AUTO-38253) ")), 15);
    EXPECT_TRUE(pendentes.startsWith(QStringLiteral("(AUTO-19950) (AUTO-23642) ")));
    EXPECT_TRUE(pendentes.endsWith(QStringLiteral("(AUTO-38253) (AUTO-41287) ")));
}

TEST(CatalogoScripts, HoldsThePairsOfEveryVersionInOrder) {
    const auto& catalogo = CatalogoScripts();
    // An assertion that stops the test, because the fixed indexes below would read past the end of
    // a shorter catalogue.
    ASSERT_EQ(catalogo.size(), 235u);
    const struct {
        const char* versao;
        int pares;
    } contagens[] = {{"5.05", 9},  {"5.06", 30}, {"5.07", 20}, {"5.08", 36}, {"5.09", 38},
                     {"5.10", 13}, {"5.11", 17}, {"5.12", 10}, {"5.13", 23}, {"5.14", 6},
                     {"5.15", 20}, {"5.16", 3},  {"5.17", 10}};
    // Counting blanks counts labels only while no label contains a blank itself. The thirteen
    // counts add up to 235, so together with the size check they leave no entry under another
    // version.
    for (const auto& contagem : contagens)
        EXPECT_EQ(Rotulos(contagem.versao).count(QLatin1Char(' ')), contagem.pares) << contagem.versao;
    EXPECT_STREQ(catalogo.front().Guid, "C8C22C89-B9DA-4459-BB94-B9E44419B256");
    // Version 5.17 holds the last ten entries, so index 225 is its first script and 224 the last
    // one of 5.16. Adding scripts at the end shifts both.
    EXPECT_STREQ(catalogo[235 - 10].Rotulo, "(AUTO-22011)");
    EXPECT_STREQ(catalogo[235 - 10].Guid, "A7DDFCF6-71EE-4527-957A-66E1E9CD6761");
    EXPECT_STREQ(catalogo[235 - 11].Guid, "E8255B19-03EC-44A0-872D-45A2922EA923");
}

}  // namespace
