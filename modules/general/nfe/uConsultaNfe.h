#pragma once
// Bound statements of the NF-e services on the program's connection.

#include <QString>
#include <QVariant>
#include <initializer_list>
#include <memory>
#include <utility>

#include "platform/data/Params.h"
#include "platform/sql/SQLConnection.h"

// Parameters by name from values: whole numbers, numbers with decimals, dates as TDateTime doubles
// are not told apart from numbers, so dates go as text or through their own statement.
TParams ParametrosNfe(std::initializer_list<std::pair<QString, QVariant>> valores);
// The first column of the first row as text; empty when there is no row or it is null.
QString ValorNfe(const QString& sql, const TParams& parametros);
// A cursor over the query; the parameters are bound when it opens.
std::unique_ptr<TSQLCursor> CursorNfe(const QString& sql, const TParams& parametros);
// Runs a statement; the rows it touched.
int ExecutaNfe(const QString& sql, const TParams& parametros);
