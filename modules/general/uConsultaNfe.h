#pragma once
// Bound statements of the NF-e services on the program's connection.

#include <QString>
#include <QVariant>
#include <initializer_list>
#include <utility>

#include "platform/data/Params.h"

// Parameters by name from values: whole numbers, numbers with decimals, dates as TDateTime doubles
// are not told apart from numbers, so dates go as text or through their own statement.
TParams ParametrosNfe(std::initializer_list<std::pair<QString, QVariant>> valores);
// The first column of the first row as text; empty when there is no row or it is null.
QString ValorNfe(const QString& sql, const TParams& parametros);
// Runs a statement; the rows it touched.
int ExecutaNfe(const QString& sql, const TParams& parametros);
