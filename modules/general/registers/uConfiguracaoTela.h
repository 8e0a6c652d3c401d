#pragma once
// The settings text of a window's controls: each control's name, "||", its value as text and ";;",
// in the order of the window's components. Edits, memos, radio groups, combo boxes, check boxes,
// spin edits, check lists (one entry per item), date pickers, list boxes and record search edits
// take part; datasets and data sources are kept apart as JSON.

#include <QList>
#include <QString>

class QObject;

namespace ConfiguracaoTela {

// The window's components in order: its named controls, client datasets and data sources.
QList<QObject*> Componentes(QObject& form);
// The settings text of the window's controls.
QString Captura(QObject& form);
// The entries a component has in a settings text: its own name, or one per item of a check list.
QStringList Entradas(QObject& componente);
// The value of the entry named exactly so (at the start of the text or after ";;"); empty when none.
QString LeValor(const QString& ComponentName, const QString& Config);
// Applies one value (datasets and data sources: their JSON); failures leave the control as it was.
void ConfiguraComponente(QObject& Component, const QString& ValorComp, const QString& Config);
// True for a dataset or data source, whose value is its JSON text.
bool EhDados(QObject& componente);

}  // namespace ConfiguracaoTela
