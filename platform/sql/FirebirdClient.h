#pragma once
// What Qt's Firebird driver does not do: creating a database on a server. The server's client
// library is loaded when first needed.

#include <QString>

// Creates an empty database (UTF8, dialect 3) at a Firebird address ("host/port:path"); raises
// ESQLError with the server's message when it refuses.
void CreateFirebirdDatabase(const QString& address, const QString& user, const QString& password);
