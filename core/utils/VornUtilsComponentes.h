#pragma once
// The small helper unit of the in-house controls (record search, month calendar, data grid):
// calendar arithmetic, the zebra painting of grid rows and the second forms of the SQL dialect
// translator and of the price-column rewriter.

#include <QString>
#include <QStyledItemDelegate>

#include "platform/datetime/DateTime.h"

namespace VornUtilsComponentes {

bool AnoBissexto(int Ano);
int DiasNoMes(int Mes, int Ano);
// The date moved by Quantidade months (negative moves back), the day cut to the target month; moving
// back from the end of a month (day 30 or 31, or 28 or 29 of February) lands on the last day.
TDateTime SomaMeses(int Quantidade, TDateTime Data);
TDateTime SomaAnos(int Quantidade, TDateTime Data);
// The year of the date; a two-digit year is read as 19xx above 49, else as 20xx.
int AnoData(TDateTime Data);
int NumStr(const QString& Texto, QChar Caractere);
QString AdaptaSQLBanco(const QString& SQL, const QString& BancoDados, int Revenda, bool ForcaPreco);
QString SubstituiColunasPreco(const QString& SQL, int Revenda, bool ForcaPreco);
QString RetiraAcentos(const QString& Texto);

// The colour of the even rows: red 223, green 239, blue 255.
constexpr unsigned kCorZebra = 16773087;

// Paints the cells of even records (the second, fourth, ... row) pale blue unless selected; odd
// records and selected cells are drawn as the view draws them.
class TZebraDBGrid : public QStyledItemDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};

}  // namespace VornUtilsComponentes
