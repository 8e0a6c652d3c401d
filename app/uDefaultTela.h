#pragma once
// The CONFIGURACAO text of saved form options: entries "name||value;;" of the option controls
// under one container, walked in creation order, depth first through group boxes, panels, page
// controls and their pages. Qt stand-ins of the control kinds: QLineEdit (edit), QPlainTextEdit and
// QTextEdit (memo), a QGroupBox holding only radio buttons (radio group, not entered), QComboBox,
// QCheckBox, QSpinBox, a QListWidget whose items carry a check state (check-list box), QDateEdit (date
// picker), any other QListWidget (list box); QFrame (panel), QTabWidget (page control) and its pages are
// entered. The suite's own controls have their kinds too: the numeric edit is an edit box whose text
// is read back through its mask, the date picker keeps its date, the record lookup edit its code.

#include <QString>

class QWidget;

// Appends the entries of the controls under pai to Config.
void ObjetoToDefault(const QWidget& pai, QString& Config);
// Applies the entries of Config to the controls under pai; a value that does not convert raises.
void DefaultToObjeto(QWidget& pai, const QString& Config);
