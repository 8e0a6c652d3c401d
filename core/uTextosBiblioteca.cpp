/*
 * Answers Qt's translation lookups from a table compiled into the program instead of a loaded
 * translation file. Instala hands a translator to the application object; from then on Qt calls
 * translate with a context and an English text, and the first lookup turns the table rows into a
 * hash keyed by both. Later lookups only read that hash. A pair without a row yields a null
 * string, which sends Qt on to its other translators and finally to the source text. Instala has
 * an effect only once the application object exists.
 */
#include "core/uTextosBiblioteca.h"

#include <QCoreApplication>
#include <QHash>
#include <cstring>

namespace {

using namespace TextosBiblioteca;

// One row: a group, the English text as the library asks for it, and the wording shown instead.
// The members point at string literals, which live as long as the process, so a row owns nothing.
// The English text is matched byte for byte: case, "&", dots and line breaks count, which is why
// "today" and "Today" can have separate rows in the group "Datas". The wording is UTF-8.
struct TLinha {
    const char* contexto;
    const char* biblioteca;
    const char* programa;
};

// The rows in the order the program replaces them; the wording of every row is the program's.
const TLinha kTabela[] = {
    // Operators and values of a column filter.
    {kFiltro, "equals", "igual a"},
    {kFiltro, "does not equal", "diferente de"},
    {kFiltro, "is less than", "menor que"},
    {kFiltro, "is less than or equal to", "menor ou igual a"},
    {kFiltro, "is greater than", "maior que"},
    {kFiltro, "is greater than or equal to", "maior ou igual a"},
    {kFiltro, "like", "like (SQL)"},
    {kFiltro, "not like", "not like (SQL)"},
    {kFiltro, "between", "entre"},
    {kFiltro, "not between", "não entre"},
    {kFiltro, "in", "em"},
    {kFiltro, "not in", "não em"},
    {kFiltro, "is yesterday", "Ontem"},
    {kFiltro, "is today", "Hoje"},
    {kFiltro, "is tomorrow", "Amanhã"},
    {kFiltro, "is last 7 days", "Últimos 7 días"},
    {kFiltro, "is last week", "Semana passada"},
    {kFiltro, "is last 14 days", "Últimos 14 dias"},
    {kFiltro, "is last two weeks", "Últimas duas semanas"},
    {kFiltro, "is last 30 days", "Últimos 30 dias"},
    {kFiltro, "is last month", "Mês passado"},
    {kFiltro, "is last year", "Ano passado"},
    {kFiltro, "is past", "Pasado"},
    {kFiltro, "is this week", "Esta semana"},
    {kFiltro, "is this month", "Este mês"},
    {kFiltro, "is this year", "Este ano"},
    {kFiltro, "is next 7 days", "Próximos 7 días"},
    {kFiltro, "is next week", "Próxima semana"},
    {kFiltro, "is next 14 days", "Próximos 14 dias"},
    {kFiltro, "is next two weeks", "Próximas duas semanas"},
    {kFiltro, "is next 30 days", "Próximos 30 dias"},
    {kFiltro, "is next month", "Próximo mês"},
    {kFiltro, "is next year", "Próximo ano"},
    {kFiltro, "is future", "Futuro"},
    {kFiltro, "and", "e"},
    {kFiltro, "or", "ou"},
    {kFiltro, "not", "não"},
    {kFiltro, "blank", "vazio"},
    {kFiltro, "is blank", "está vazio"},
    {kFiltro, "is not blank", "não está vazio"},
    {kFiltro, "begins with", "começa com"},
    {kFiltro, "does not begin with", "não começa com"},
    {kFiltro, "ends with", "termina com"},
    {kFiltro, "does not end with", "não termina com"},
    {kFiltro, "contains", "contém"},
    {kFiltro, "does not contain", "não contém"},
    {kFiltro, "(All)", "(Todos)"},
    {kFiltro, "(Custom...)", "(Filtro...)"},
    {kFiltro, "(Blanks)", "(Vazios)"},
    {kFiltro, "(NonBlanks)", "(Preenchidos)"},
    // The filter builder dialog.
    {kConstrutorFiltro, "AND", "E"},
    {kConstrutorFiltro, "OR", "OU"},
    {kConstrutorFiltro, "NOT AND", "NÃO E"},
    {kConstrutorFiltro, "NOT OR", "NÃO OU"},
    {kConstrutorFiltro, "Filter", "Filtro"},
    {kConstrutorFiltro, "Add &Condition", "Adicionar &Condição"},
    {kConstrutorFiltro, "Add &Group", "Agregar &Grupo"},
    {kConstrutorFiltro, "&Remove Row", "&Remover Coluna"},
    {kConstrutorFiltro, "Clear &All", "Limpar &Tudo"},
    {kConstrutorFiltro, "press the button to add a new condition",
     "pressione o botão para adicionar uma nova condição"},
    {kConstrutorFiltro, "applies to the following conditions", "aplica-se às seguintes condições"},
    {kConstrutorFiltro, "<root>", "<raiz>"},
    {kConstrutorFiltro, "<empty>", "<vazio>"},
    {kConstrutorFiltro, "Can't build filter from source", "Não é possível montar o filtro a partir da origem"},
    {kConstrutorFiltro, "Custom Filter", "Filtro Personalizado"},
    {kConstrutorFiltro, "Invalid value", "Valor inválido"},
    {kConstrutorFiltro, "Use", "Use"},
    {kConstrutorFiltro, "to represent any single character", " para representar um único caracter"},
    {kConstrutorFiltro, "to represent any series of characters", " para representar qualquer série de caracteres"},
    {kConstrutorFiltro, "Show rows where:", "Mostrar coluna a onde:"},
    {kConstrutorFiltro, "Filter builder", "Construtor de filtro"},
    {kConstrutorFiltro, "untitled.flt", "semnome.flt"},
    {kConstrutorFiltro, "Open an existing filter", "Abrir un filtro existente"},
    {kConstrutorFiltro, "Save the active filter to file", "Salvar o filtro ativo em arquivo"},
    {kConstrutorFiltro, "&Save As...", "&Salvar Como..."},
    {kConstrutorFiltro, "&Open...", "&Abrir..."},
    {kConstrutorFiltro, "&Apply", "&Aplicar"},
    {kConstrutorFiltro, "OK", "Ok"},
    {kConstrutorFiltro, "Cancel", "Cancelar"},
    {kConstrutorFiltro, "flt", "flt"},
    {kConstrutorFiltro, "Filters (*.flt)|*.flt", "Filtros (*.flt)|*.flt"},
    // Grid messages, group panel, column customisation and search box.
    {kGrade, "You cannot create recursive levels", "Não é possível criar níveis recursivos"},
    {kGrade, "Delete record?", "Apagar registo?"},
    {kGrade, "Delete all selected records?", "Apagar todos os registos selecionados?"},
    {kGrade, "<No data to display>", "<Não existem dados para visualizar>"},
    {kGrade, "Click here to define a filter", "Clique aqui para definir um filtro"},
    {kGrade, "Click here to add a new row", "Clique aqui para adicionar uma nova linha"},
    {kGrade, "<Filter is Empty>", "<Filtro vazio>"},
    {kGrade, "Customization", "Personalização"},
    {kGrade, "Columns", "Colunas"},
    {kGrade, "Drag a column header here to group by that column",
     "Arraste o título de uma coluna aqui para agrupar por essa coluna"},
    {kGrade, "Apply Filter", "Aplicar Filtro"},
    {kGrade, "Customize...", "Personalizar..."},
    {kGrade, "Click here to show/hide/move columns", "Clique aqui para mostrar/ocultar/mover colunas"},
    {kGrade, "Clear", "Limpar"},
    {kGrade, "Enter text to search...", "Digite o texto a pesquisar..."},
    {kGrade, "Bands", "Faixas"},
    {kGrade, "Click here to show/hide/move bands", "Clique aqui para mostrar/ocultar/mover faixas"},
    {kGrade, "Rows", "Linhas"},
    {kGrade, "Missing an intermediary component!\r\nPlease add a %s component to the form.",
     "Omitiu um componente intermediário!"},
    {kGrade, "cxGrid does not exist", "A grade não existe"},
    {kGrade, "Component does not exist", "O componente não existe"},
    {kGrade, "Import error", "Erro de importação"},
    {kGrade, "Grid view does not exist", "A visão da grade não existe"},
    {kGrade,
     "ExtLookupComboBox|Represents an ultra-advanced lookup using the QuantumGrid as its drop down control",
     "ExtLookupComboBox|Representa uma pesquisa avançada com a grade como lista"},
    {kGrade, "Data Levels:", "Níveis"},
    {kGrade, "select value", "selecione o valor"},
    // True and false.
    {kVerdadeiroFalso, "True", "Sim"},
    {kVerdadeiroFalso, "False", "Não"},
    // Month names, compass directions, total.
    {kMeses, "January", "Janeiro"},
    {kMeses, "February", "Fevereiro"},
    {kMeses, "March", "Março"},
    {kMeses, "April", "Abril"},
    {kMeses, "May", "Maio"},
    {kMeses, "June", "Junho"},
    {kMeses, "July", "Julho"},
    {kMeses, "August", "Agosto"},
    {kMeses, "September", "Setembro"},
    {kMeses, "October", "Outubro"},
    {kMeses, "November", "Novembro"},
    {kMeses, "December", "Dezembro"},
    {kMeses, "East", "Leste"},
    {kMeses, "West", "Oeste"},
    {kMeses, "South", "Sul"},
    {kMeses, "North", "Norte"},
    {kMeses, "Total", "Total"},
    // Date editors: relative days, week days, ordinal words, buttons and messages.
    {kDatas, "today", "hoje"},
    {kDatas, "tomorrow", "Amanha"},
    {kDatas, "yesterday", "ontem"},
    {kDatas, "Sunday", "Domingo"},
    {kDatas, "Monday", "Segunda"},
    {kDatas, "Tuesday", "Terca"},
    {kDatas, "Wednesday", "Quarta"},
    {kDatas, "Thursday", "Quinta"},
    {kDatas, "Friday", "Sexta"},
    {kDatas, "Saturday", "Sabado"},
    {kDatas, "first", "1"},
    {kDatas, "second", "2"},
    {kDatas, "third", "3"},
    {kDatas, "fourth", "4"},
    {kDatas, "fifth", "5"},
    {kDatas, "sixth", "6"},
    {kDatas, "seventh", "7"},
    {kDatas, "bom", "idm"},
    {kDatas, "eom", "fdm"},
    {kDatas, "now", "agora"},
    {kDatas, "Clear", "Limpar"},
    {kDatas, "Today", "Hoje"},
    {kDatas, "Invalid Date", "Data inválida"},
    {kDatas, "Now", "Agora"},
    {kDatas, "Value out of bounds", "Valor não permitido"},
    // The editors' edit menu.
    {kMenuEdicao, "&Copy", "Copiar"},
    {kMenuEdicao, "Cu&t", "Recortar"},
    {kMenuEdicao, "&Delete", "Excluir"},
    {kMenuEdicao, "&Load...", "Carregar..."},
    {kMenuEdicao, "&Paste", "Colar"},
    {kMenuEdicao, "Save &As...", "Salvar como..."},
};

// Qt's editors whose edit menu takes the edit-menu rows.
bool EditorDoQt(const char* contexto) {
    // Compares characters, not pointers: the context passed in by Qt need not be the same array as
    // these literals even when the text is equal. strcmp needs a non-null argument, so translate
    // tests for null before it calls this.
    return std::strcmp(contexto, "QLineEdit") == 0 || std::strcmp(contexto, "QWidgetTextControl") == 0;
}

// Builds the hash on the first call and returns the same object afterwards. C++ runs the
// initialiser of a local static once even when several threads arrive together, and the finished
// hash is const, so lookups need no lock.
const QHash<QByteArray, QString>& Indice() {
    static const QHash<QByteArray, QString> indice = [] {
        QHash<QByteArray, QString> mapa;
        for (const TLinha& linha : kTabela) {
            // The line break separates group and text. No group name of the table contains one, so
            // the first break in a key ends the group, even for the "Grade" row whose own text
            // holds a break. The group must be part of the key because a text can occur in more
            // than one: "Clear" gives both "Grade\nClear" and "Datas\nClear".
            const QByteArray chave = QByteArray(linha.contexto) + '\n' + linha.biblioteca;
            // A text repeated in one group keeps its first row.
            if (!mapa.contains(chave)) {
                // QHash::insert replaces the value of a key already present, so without the test
                // above the last row would win. The wording is decoded here, once per row, and as
                // UTF-8 because of letters such as the "ç" in "Março".
                mapa.insert(chave, QString::fromUtf8(linha.programa));
            }
        }
        return mapa;
    }();
    return indice;
}

// Set by Instala and not set back afterwards; it keeps a second call from adding another
// translator. It is a plain bool without a lock, so Instala belongs on the thread that sets up the
// application.
bool instalada = false;

}  // namespace

// The disambiguation and the plural number stay unnamed because the table has one wording per
// group and text, whatever the caller passes there. Context "Meses" with "May" looks up
// "Meses\nMay" and returns "Maio".
QString TTextosBiblioteca::translate(const char* context, const char* sourceText, const char*, int) const {
    // The comparison below needs real strings, so a null in either place is treated like a text
    // without a row.
    if (!context || !sourceText) {
        return {};
    }
    // Both Qt editor contexts lead to one group, so the menu rows are written once. "QLineEdit"
    // with "&Copy" looks up "MenuEdicao\n&Copy" and gives "Copiar"; with "Select All", which has
    // no row there, the lookup misses. Another context serves as the group name unchanged.
    const char* grupo = EditorDoQt(context) ? kMenuEdicao : context;
    // For a missing key value() returns a default QString, which is null. Returning the English
    // text instead would count as an answer and keep Qt from asking its remaining translators.
    return Indice().value(QByteArray(grupo) + '\n' + sourceText);
}

void TTextosBiblioteca::Instala() {
    // Without an application object the flag stays false, so a later call can still install the
    // table.
    if (instalada || !QCoreApplication::instance()) {
        return;
    }
    // Set before the installation because installTranslator sends a language change event at once:
    // code that reacts to it by calling Instala again returns here instead of adding a second
    // translator.
    instalada = true;
    // The application object is the parent and deletes the translator with itself, so no pointer
    // is kept. A QTranslator without a loaded file reports itself empty and Qt can refuse it for
    // that, which is why the class overrides isEmpty to return false.
    QCoreApplication::installTranslator(new TTextosBiblioteca(QCoreApplication::instance()));
}

bool TTextosBiblioteca::Instalada() {
    // Reads the flag alone, so the answer stays false after a call to Instala that found no
    // application object.
    return instalada;
}
