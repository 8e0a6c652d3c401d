#pragma once
// The first row of a key that two connections may make at the same moment (a counter's).

#include <QString>

#include "platform/sql/SQLConnection.h"

// Inserts the row: false when another connection's came first. The caller then reads or changes
// that one, or calls RaiseConflict when its transaction, begun before that row was made, cannot
// see it.
bool InsertFirstRow(TSQLConnection& connection, const QString& sql, const TParams* params = nullptr);
