#pragma once
// Small builders the customer forms share: edits typed in one letter case or in digits only, the
// look-up combos filled from a list dataset (key shown by its description), and the plain
// data-aware edit of the postal-code maintenance.

#include <QGroupBox>
#include <QLineEdit>
#include <QString>
#include <functional>

#include "controls/edits/DBComboBoxQOR.h"
#include "controls/edits/RadioGroup.h"
#include "platform/data/DataSet.h"

enum class TCaixa { Normal, Maiusculas, Minusculas };

QLineEdit* EdicaoTexto(QWidget* pai, const char* nome, int tamanho, TCaixa caixa = TCaixa::Maiusculas);
QLineEdit* EdicaoDigitos(QWidget* pai, const char* nome, int tamanho);

// The combo lists the rows of lista (those rows the filter keeps), showing campoLista and keeping
// campoChave; the current choice is kept when its key is still listed.
void CarregaLookup(TDBComboBoxQOR& combo, TDataSet& lista, const QString& campoChave,
                   const QString& campoLista,
                   const std::function<bool(TDataSet&)>& filtro = std::function<bool(TDataSet&)>());
// The chosen key as a whole number; 0 when none is chosen or it is not a number.
int ChaveLookup(const TDBComboBoxQOR& combo);
