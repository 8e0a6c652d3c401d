/*
 * Builds a new parameter list on each call, with the names the statements expect; NUMERO is
 * declared as a large integer, so an invoice number beyond 32 bits fits its type.
 */
#include "modules/billing/uChaveNota.h"

TParams ChaveNota(int empresa, int revenda, qint64 numero, const QString& serie, const QString& transacao,
                  qint64 contador) {
    TParams chave;
    chave.CreateParam(ftInteger, QStringLiteral("EMPRESA")).SetAsInteger(empresa);
    chave.CreateParam(ftInteger, QStringLiteral("REVENDA")).SetAsInteger(revenda);
    chave.CreateParam(ftLargeint, QStringLiteral("NUMERO")).SetAsInteger(numero);
    chave.CreateParam(ftString, QStringLiteral("SERIE")).SetAsString(serie);
    chave.CreateParam(ftString, QStringLiteral("TRANSACAO")).SetAsString(transacao);
    chave.CreateParam(ftInteger, QStringLiteral("CONTADOR")).SetAsInteger(contador);
    return chave;
}
