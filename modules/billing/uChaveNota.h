#pragma once
// The six key columns of an invoice as the billing statements bind them: :EMPRESA, :REVENDA,
// :NUMERO, :SERIE, :TRANSACAO and :CONTADOR.

#include <QString>

#include "platform/data/Params.h"

TParams ChaveNota(int empresa, int revenda, qint64 numero, const QString& serie, const QString& transacao,
                  qint64 contador);
