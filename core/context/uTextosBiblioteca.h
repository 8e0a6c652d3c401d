#pragma once
// The table of the program's wording served to QCoreApplication::translate: a group answers once
// the application context has replaced it, and stays replaced for the process. The editors' edit
// menus are Qt's own: their contexts ("QLineEdit", "QWidgetTextControl") take the edit-menu rows.
// A text that comes again in its group is asked with the disambiguation "2", "3", ...

#include <QTranslator>

#include "core/context/uTabelaTextosBiblioteca.h"

class TTextosBiblioteca : public QTranslator {
public:
    using QTranslator::QTranslator;
    QString translate(const char* context, const char* sourceText, const char* disambiguation = nullptr,
                      int n = -1) const override;
    bool isEmpty() const override { return false; }
    // Replaces the texts of one group of the table; the first replacement installs the translator
    // (it needs the application object).
    static void Substitui(const char* grupo);
    static bool Substituido(const char* grupo);
    // The controls that show dates read their words again: every widget gets a language change.
    static void AtualizaFormatosData();
};

namespace TextosBiblioteca {
// The text the program shows for a library text of a group: the program's once the group is
// replaced, the library's before.
QString Texto(const char* grupo, const char* biblioteca);
}  // namespace TextosBiblioteca
