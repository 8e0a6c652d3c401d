#pragma once
// What Qt's Firebird driver does not do: creating a database on a server, ending a statement that
// waits too long. The server's client library is loaded when first needed.

#include <QString>

// Creates an empty database (UTF8, dialect 3) at a Firebird address ("host/port:path"); raises
// ESQLError with the server's message when it refuses.
void CreateFirebirdDatabase(const QString& address, const QString& user, const QString& password);

// Ends the statement running on an attachment (the handle Qt's driver gives), as an error
// "operation was cancelled"; called from another thread while that statement waits. Nothing happens
// when no statement runs or the client library is missing.
void CancelFirebirdOperation(unsigned int attachment);
