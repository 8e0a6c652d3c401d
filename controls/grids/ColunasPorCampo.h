#pragma once
// A data grid's columns kept by field name. Closing its dataset takes a TDataSetModel's columns
// away, and Qt opens the columns that come back at its default width and shown, whatever the form
// set before: the widths and hidden columns given here are put back each time the columns come
// back. A field given no width opens wide enough for its title and its text (its display width in
// characters, else its size, up to a bound); a width given narrower than the title grows to it.

#include <QHash>
#include <QString>

class QTableView;

struct TColunaCampo {
    int Largura = 0;  // 0: from the field
    bool Oculta = false;
};

// The width a column given `largura` opens at: at least what the header needs to show its title.
int LarguraDaColuna(const QTableView& grade, const QString& titulo, int largura);

// The grid's model must be a TDataSetModel.
void ColunasPorCampo(QTableView& grade, const QHash<QString, TColunaCampo>& colunas = {});
