#pragma once
// The program's own wording for the texts its grids, filters, date editors and edit menus show in
// English: one fixed table, served to QCoreApplication::translate under the context of each group
// once the application context has installed it. The editors' edit menus are Qt's own: their
// contexts ("QLineEdit", "QWidgetTextControl") take the edit-menu rows.

#include <QTranslator>

namespace TextosBiblioteca {
// The groups of the table, as translation contexts.
inline constexpr char kFiltro[] = "Filtro";                     // operators and values of a column filter
inline constexpr char kConstrutorFiltro[] = "ConstrutorFiltro"; // the filter builder dialog
inline constexpr char kGrade[] = "Grade";                       // grid messages, group panel, customisation
inline constexpr char kVerdadeiroFalso[] = "VerdadeiroFalso";
inline constexpr char kMeses[] = "Meses";                       // month names, compass, total
inline constexpr char kDatas[] = "Datas";                       // date editors' words, buttons and messages
inline constexpr char kMenuEdicao[] = "MenuEdicao";             // the editors' edit menu
}  // namespace TextosBiblioteca

class TTextosBiblioteca : public QTranslator {
public:
    using QTranslator::QTranslator;
    QString translate(const char* context, const char* sourceText, const char* disambiguation = nullptr,
                      int n = -1) const override;
    bool isEmpty() const override { return false; }
    // Installs the table once per process (needs the application object); editors made before take
    // the new words through the language change Qt sends them.
    static void Instala();
    // True once the table is installed.
    static bool Instalada();
};
