/*
 * Tries an INSERT and turns a duplicate-key error into false, letting every other error through.
 */
#include "platform/sql/FirstRow.h"

bool InsertFirstRow(TSQLConnection& connection, const QString& sql, const TParams* params) {
    try {
        connection.Execute(sql, params);
        return true;
    } catch (const ESQLError& error) {
        if (!error.DuplicateKey())
            throw;
        return false;
    }
}
