// The program's wording for the texts its grids, filters, date editors and edit menus show: the
// table's telling rows, the edit menu of an edit, and a date editor made before the table is
// installed taking the Portuguese names with the language change.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCalendarWidget>
#include <QLineEdit>
#include <QMenu>
#include <memory>

#include "controls/Calendario.h"
#include "core/uTextosBiblioteca.h"
#include "support/PrintQString.h"

namespace {

QString Texto(const char* grupo, const char* biblioteca) {
    return QCoreApplication::translate(grupo, biblioteca);
}

TEST(TextosBiblioteca, TheTableGivesTheProgramsWordingAndDateEditorsMadeBeforeTakeIt) {
    using namespace TextosBiblioteca;
    // Made before the table, on a workstation whose language is not Portuguese.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    auto antes = std::make_unique<TDropDown>();
    ASSERT_FALSE(TTextosBiblioteca::Instalada());
    EXPECT_EQ(Texto(kFiltro, "equals"), "equals");

    TTextosBiblioteca::Instala();
    TTextosBiblioteca::Instala();  // once per process
    QApplication::processEvents();
    EXPECT_EQ(antes->Calendario->locale().language(), QLocale::Portuguese);
    EXPECT_EQ(TDropDown().Calendario->locale().language(), QLocale::Portuguese);
    QLocale::setDefault(QLocale::c());

    // What a column filter offers.
    EXPECT_EQ(Texto(kFiltro, "equals"), "igual a");
    EXPECT_EQ(Texto(kFiltro, "does not equal"), "diferente de");
    EXPECT_EQ(Texto(kFiltro, "like"), "like (SQL)");
    const struct {
        const char* grupo;
        const char* biblioteca;
        const char* programa;
    } linhas[] = {
        {kFiltro, "not like", "not like (SQL)"},
        {kFiltro, "is last 7 days", "Últimos 7 días"},
        {kFiltro, "is past", "Pasado"},
        {kFiltro, "is next 7 days", "Próximos 7 días"},
        {kFiltro, "(All)", "(Todos)"},
        {kFiltro, "(Custom...)", "(Filtro...)"},
        {kConstrutorFiltro, "Add &Group", "Agregar &Grupo"},
        {kConstrutorFiltro, "&Remove Row", "&Remover Coluna"},
        {kConstrutorFiltro, "Show rows where:", "Mostrar coluna a onde:"},
        {kConstrutorFiltro, "to represent any single character", " para representar um único caracter"},
        {kConstrutorFiltro, "untitled.flt", "semnome.flt"},
        {kConstrutorFiltro, "Open an existing filter", "Abrir un filtro existente"},
        {kConstrutorFiltro, "OK", "Ok"},
        {kGrade, "Delete record?", "Apagar registo?"},
        {kGrade, "<No data to display>", "<Não existem dados para visualizar>"},
        {kGrade, "Drag a column header here to group by that column",
         "Arraste o título de uma coluna aqui para agrupar por essa coluna"},
        {kGrade, "Missing an intermediary component!\r\nPlease add a %s component to the form.",
         "Omitiu um componente intermediário!"},
        {kGrade, "Data Levels:", "Níveis"},
        {kVerdadeiroFalso, "True", "Sim"},
        {kVerdadeiroFalso, "False", "Não"},
        {kDatas, "first", "1"},
        {kDatas, "seventh", "7"},
        {kDatas, "bom", "idm"},
        {kDatas, "eom", "fdm"},
        {kDatas, "tomorrow", "Amanha"},
        {kDatas, "Saturday", "Sabado"},
        {kDatas, "Value out of bounds", "Valor não permitido"},
        {kMenuEdicao, "&Copy", "Copiar"},
    };
    for (const auto& linha : linhas) {
        EXPECT_EQ(Texto(linha.grupo, linha.biblioteca), QString::fromUtf8(linha.programa)) << linha.biblioteca;
    }
    // A text outside the table is left to the next translator.
    EXPECT_EQ(Texto(kGrade, "no such text"), "no such text");

    // The edit menu of an edit copies with the program's word.
    QLineEdit edit(QStringLiteral("abc"));
    edit.selectAll();
    std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    QStringList itens;
    for (const QAction* acao : menu->actions()) {
        itens << acao->text().section(QLatin1Char('\t'), 0, 0);
    }
    EXPECT_TRUE(itens.contains("Copiar")) << itens.join(" | ").toStdString();
    EXPECT_TRUE(itens.contains("Colar")) << itens.join(" | ").toStdString();
}

}  // namespace
