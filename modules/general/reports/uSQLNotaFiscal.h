#pragma once
// SQL fragments of the invoice key shared by the report statements of the general functions.

#include <QString>

// The join of an invoice line alias to its invoice alias by the six key columns.
QString JuncaoChaveNota(const QString& linha, const QString& capa);
