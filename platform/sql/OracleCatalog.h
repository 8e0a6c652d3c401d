#pragma once
// The Oracle catalogue objects the program queries, created as temporary objects on every
// embedded connection: DUAL, the session views and the key-constraint views.

#include <QStringList>

QStringList OracleCatalogStatements();
