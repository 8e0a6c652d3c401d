#pragma once
// The column picker of the report exports, shared by the modules that export report rows.

#include <QString>

#include "platform/data/ClientDataSet.h"

// Lists the fields of dtsTabela in the column list campos (position and name; fields marked
// "NAO MOSTRA" or named QUEBRA... left out), offers them in the record picker with the names of
// the current pick ticked, and returns the new pick: the ticked names quoted and joined by
// commas, or "Cancelou" when the picker is not confirmed. A column list not recreated since the
// last pick refuses the positions again.
QString SelecionaCamposArquivo(TClientDataSet& campos, TDataSet& dtsTabela, const QString& atual,
                               const QString& NomeTabela);
