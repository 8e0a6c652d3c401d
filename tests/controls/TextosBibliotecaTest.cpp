// The program's wording for the texts its grids, filters, date editors and edit menus show: a
// grid's filter and a date editor made before the context take it from the context on, the
// table's telling rows, and the edit menu of an edit.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCalendarWidget>
#include <QLineEdit>
#include <QMenu>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolButton>
#include <memory>

#include "controls/edits/Calendario.h"
#include "controls/grids/FiltroColuna.h"
#include "core/context/uAplicacao.h"
#include "core/context/uTextosBiblioteca.h"
#include "platform/data/ClientDataSet.h"
#include "support/PrintQString.h"

namespace {

using namespace TextosBiblioteca;

// Asks for a text the way the library's own code does: grupo is the translation context and
// variante the disambiguation, null for a row that has none. When no translator knows the text, Qt
// gives the source text back, which the checks for unknown texts rely on.
QString Texto(const char* grupo, const char* biblioteca, const char* variante = nullptr) {
    return QCoreApplication::translate(grupo, biblioteca, variante);
}

// The words of the calendar's row of week days, as painted.
QStringList DiasDaSemana(const TDropDown& dropDown) {
    // The week-day names have no accessor in QCalendarWidget, so its inner table view is looked up
    // among the child widgets.
    const auto* dias = dropDown.Calendario->findChild<QTableView*>();
    // The word is taken from the delegate's displayText and not from the model, because a delegate
    // may change the text between the model and the paint.
    const auto* delegado = qobject_cast<const QStyledItemDelegate*>(dias->itemDelegate());
    QStringList palavras;
    for (int coluna = 0; coluna < dias->model()->columnCount(); ++coluna) {
        // QLocale() is the default locale at the time of the call. The checks made after the
        // context run with the C locale as default, so a Portuguese word cannot have come from
        // this argument.
        palavras << delegado->displayText(dias->model()->index(0, coluna).data(), QLocale());
    }
    return palavras;
}

// Runs the same checks on widgets that lived through the creation of the context and on widgets
// made after it. The first half must pin down the English words, since otherwise the second half
// would not prove a change.
TEST(TextosBiblioteca, AGridsFilterAndADateEditorMadeBeforeTheContextTakeTheProgramsWords) {
    // Made before the context, on a workstation whose language is not Portuguese.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // Locals are destroyed in reverse order, so this filter and the calendar below are still alive
    // when contexto goes away.
    TFiltroColuna filtroAntes;
    auto calendarioAntes = std::make_unique<TDropDown>();
    // Stops the test if the group's words are already replaced, because the English texts expected
    // next would then be impossible.
    ASSERT_FALSE(TTextosBiblioteca::Substituido(kFiltro));
    EXPECT_TRUE(filtroAntes.NomesOperadores().contains("equals"));
    EXPECT_TRUE(DiasDaSemana(*calendarioAntes).contains("Sun"));

    TAplicacao contexto;
    // Lets the events caused by the new context reach the widgets made earlier, before their texts
    // are read.
    QApplication::processEvents();
    // The default locale is shared by the whole process. Setting it to C ends the American English
    // set above and leaves the program's own words as the source of the Portuguese checked below.
    QLocale::setDefault(QLocale::c());

    TFiltroColuna filtroDepois;
    for (const TFiltroColuna* filtro : {&filtroAntes, &filtroDepois}) {
        const QStringList operadores = filtro->NomesOperadores();
        // contains compares whole entries of the list, so "igual a" must be the full name of an
        // operator and not a part of a longer one.
        EXPECT_TRUE(operadores.contains("igual a")) << operadores.join(" | ").toStdString();
        EXPECT_TRUE(operadores.contains("diferente de"));
        EXPECT_TRUE(operadores.contains("like (SQL)"));
        // The English name must be gone, which would fail if the new names were added to the old
        // ones.
        EXPECT_FALSE(operadores.contains("equals"));
    }
    // No operator was chosen on this filter, so the tooltip names the one it starts with. That is
    // the operator behind the LIKE '%...%' condition expected of a fresh filter in the last test.
    EXPECT_EQ(filtroAntes.BotaoOperador->toolTip(), "contém");
    // The calendar carries its own locale, so the C default set above does not reach it.
    EXPECT_EQ(calendarioAntes->Calendario->locale().language(), QLocale::Portuguese);
    TDropDown calendarioDepois;
    for (const TDropDown* dropDown : {calendarioAntes.get(), &calendarioDepois}) {
        const QStringList dias = DiasDaSemana(*dropDown);
        // "Sab" has no accent, unlike the abbreviation in Qt's Portuguese locale, so it shows that
        // the painted word is the program's.
        EXPECT_TRUE(dias.contains("Dom") && dias.contains("Seg") && dias.contains("Sab"))
            << dias.join(" | ").toStdString();
    }
}

TEST(TextosBiblioteca, TheTableHoldsTheGroupsInOrderAndTheTellingRows) {
    TAplicacao contexto;
    // Each group's rows together, in the order of replacement.
    std::vector<std::pair<std::string, int>> grupos;
    for (const TLinha& linha : Tabela()) {
        // A new entry starts whenever the group differs from that of the row before. Rows of
        // groups A, A, B, A would give (A,2), (B,1), (A,1), so a group split in two shows up as an
        // extra entry and fails the comparison.
        if (grupos.empty() || grupos.back().first != linha.grupo) {
            // Starts at zero because the increment below also counts the row that opened the
            // entry.
            grupos.emplace_back(linha.grupo, 0);
        }
        ++grupos.back().second;
    }
    // Names, counts and order are compared at once, so adding, removing or moving a row between
    // groups in the table means changing this list too.
    const std::vector<std::pair<std::string, int>> esperados = {{kFiltro, 50},
                                                                {kConstrutorFiltro, 33},
                                                                {kGrade, 26},
                                                                {kComandosRelatorio, 52},
                                                                {kComposicaoRelatorio, 90},
                                                                {kOpcoesRelatorio, 59},
                                                                {kCores, 51},
                                                                {kPadroes, 80},
                                                                {kImpressao, 111},
                                                                {kVisualizacao, 176},
                                                                {kPagina, 100},
                                                                {kMeses, 17},
                                                                {kImpressaoGrade, 79},
                                                                {kVerdadeiroFalso, 8},
                                                                {kGrafico, 13},
                                                                {kDatas, 25},
                                                                {kMenuEdicao, 6}};
    EXPECT_EQ(grupos, esperados);

    const struct {
        const char* grupo;
        // The same library text may have another word in another group: "OK" is "Ok" in
        // kConstrutorFiltro and stays "OK" in kComandosRelatorio. The lookup therefore needs the
        // group as well as the text.
        const char* biblioteca;
        const char* programa;
        // Tells apart repetitions of one text inside a group, as with "AND" and its "2". Rows with
        // three values leave it null.
        const char* variante = nullptr;
    } linhas[] = {
        {kFiltro, "equals", "igual a"},
        {kFiltro, "like", "like (SQL)"},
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
        {kConstrutorFiltro, "AND", "E", "2"},
        {kGrade, "Delete record?", "Apagar registo?"},
        {kGrade, "<No data to display>", "<Não existem dados para visualizar>"},
        {kGrade, "Drag a column header here to group by that column",
         "Arraste o título de uma coluna aqui para agrupar por essa coluna"},
        {kGrade, "Missing an intermediary component!\r\nPlease add a %s component to the form.",
         "Omitiu um componente intermediário!"},
        {kGrade, "Data Levels:", "Níveis"},
        {kComandosRelatorio, "OK", "OK"},
        {kComposicaoRelatorio, "Add and D&esign Report...", "Adicionar and proj&etar Relatório..."},
        {kOpcoesRelatorio, "&Border Color:", "Corda da &Borda:"},
        {kCores, "Pink", "Rosa-choque"},
        {kPadroes, "Paper bag", "Tela de pintura"},
        {kImpressao, "in", "\""},
        {kImpressao, "Component \"%s\" not supported by TdxComponentPrinter",
         "Component \"%s\" not supported by TdxComponentPrinter"},
        {kImpressao, "Component \"%s\" not supported by TdxComponentPrinter",
         "Component \"%s\" not supported by TdxComponentPrinter", "2"},
        {kVisualizacao, "Insert Number of Pages", "Insert total de páginas"},
        {kVisualizacao, "Header/Footer Background", "Header/Footer Background"},
        {kPagina, "&Width:", "&Página:"},
        {kPagina, "User Name", "Nome do Usuário", "3"},
        {kImpressaoGrade, "Content Even Rows", "Conteúdo"},
        {kVerdadeiroFalso, "True", "Sim"},
        {kVerdadeiroFalso, "False", "Não", "4"},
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
        // The comparison is to the letter, with accents, ampersands and leading spaces, so the
        // literal has to be decoded as UTF-8 first.
        EXPECT_EQ(Texto(linha.grupo, linha.biblioteca, linha.variante), QString::fromUtf8(linha.programa))
            << linha.biblioteca;
    }
    // A text outside the table, or a repetition the group does not have, is left to the next translator.
    EXPECT_EQ(Texto(kGrade, "no such text"), "no such text");
    // Without a variant this text gives "igual a" in the rows above, so here it is the variant
    // that makes the lookup miss.
    EXPECT_EQ(Texto(kFiltro, "equals", "2"), "equals");

    // The edit menu of an edit copies with the program's word.
    QLineEdit edit(QStringLiteral("abc"));
    edit.selectAll();
    // createStandardContextMenu leaves the menu to the caller to delete. Being declared after
    // edit, it is destroyed before its parent.
    std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    QStringList itens;
    for (const QAction* acao : menu->actions()) {
        // Qt may put the shortcut after a tab in the action's text, so "Copiar\tCtrl+C" is cut to
        // "Copiar". Separators add an empty text, which does no harm to contains.
        itens << acao->text().section(QLatin1Char('\t'), 0, 0);
    }
    EXPECT_TRUE(itens.contains("Copiar")) << itens.join(" | ").toStdString();
    EXPECT_TRUE(itens.contains("Colar")) << itens.join(" | ").toStdString();
}

TEST(FiltroColuna, TheOperatorGivesTheFieldsConditionWithTheValueQuoted) {
    TFiltroColuna filtro;
    // With no value typed there is no condition at all, whatever the operator.
    EXPECT_EQ(filtro.Condicao("NOME", ftString), "");
    // The spaces around the value are trimmed and the apostrophe inside it is doubled, so " d'ar "
    // reaches the condition as d''ar and cannot end the SQL literal early.
    filtro.Valor->setText(QStringLiteral(" d'ar "));
    EXPECT_EQ(filtro.Condicao("NOME", ftString), "UPPER(NOME) LIKE '%d''ar%'");
    // The percent sign follows the operator: after the value for "begins with", before it for
    // "ends with", on both sides for "contains". Like and NotLike add none and leave the pattern
    // to the user.
    const struct {
        TFiltroColuna::TOperador operador;
        const char* condicao;
    } casos[] = {
        {TFiltroColuna::Igual, "NOME = 'd''ar'"},
        {TFiltroColuna::Diferente, "NOME <> 'd''ar'"},
        {TFiltroColuna::MaiorOuIgual, "NOME >= 'd''ar'"},
        {TFiltroColuna::Like, "NOME LIKE 'd''ar'"},
        {TFiltroColuna::NotLike, "NOME NOT LIKE 'd''ar'"},
        {TFiltroColuna::ComecaCom, "NOME LIKE 'd''ar%'"},
        {TFiltroColuna::NaoTerminaCom, "NOME NOT LIKE '%d''ar'"},
        {TFiltroColuna::NaoContem, "NOME NOT LIKE '%d''ar%'"},
    };
    int mudancas = 0;
    QObject::connect(&filtro, &TFiltroColuna::Mudou, [&mudancas] { ++mudancas; });
    for (const auto& caso : casos) {
        filtro.SetOperador(caso.operador);
        // With ftUnknown the field name stands bare, whereas ftString above wrapped it in UPPER.
        EXPECT_EQ(filtro.Condicao("NOME", ftUnknown), caso.condicao);
    }
    // The filter starts on "contains" and no two neighbouring cases are equal, so the eight calls
    // are eight real changes and give one signal apiece.
    EXPECT_EQ(mudancas, 8);

    // A number compared with a value that is none matches no row; "like" reads it as text.
    TClientDataSet valores;
    valores.FieldDefs.Add("VALOR", ftFloat, 0);
    valores.CreateDataSet();
    valores.AppendRecord({2.5});
    filtro.SetOperador(TFiltroColuna::Maior);
    // The row holds 2.5 and the operator is "greater than". "2,", "2.4" and "2,4" read as 2, 2.4
    // and 2.4 and let it through, with comma or point as decimal sign; 3 does not. "abc" and the
    // date are no numbers, so they match nothing instead of raising an error.
    const struct {
        const char* valor;
        int linhas;
    } valoresDigitados[] = {{"abc", 0}, {"2,", 1}, {"2.4", 1}, {"2,4", 1}, {"3", 0}, {"01/01/2020", 0}};
    for (const auto& digitado : valoresDigitados) {
        filtro.Valor->setText(QString::fromLatin1(digitado.valor));
        // The condition goes through the dataset's own filter, so this also proves that its text
        // can be parsed there. RecordCount then counts the rows let through.
        valores.SetFilter(filtro.Condicao("VALOR", ftFloat));
        valores.SetFiltered(true);
        EXPECT_EQ(valores.RecordCount(), digitado.linhas) << digitado.valor;
    }
    filtro.SetOperador(TFiltroColuna::Contem);
    filtro.Valor->setText(QStringLiteral("abc"));
    // The text "abc" is accepted for a number field here because the comparison is a LIKE, and the
    // field is not wrapped in UPPER as a string field is.
    EXPECT_EQ(filtro.Condicao("VALOR", ftFloat), "VALOR LIKE '%abc%'");
}

}  // namespace
