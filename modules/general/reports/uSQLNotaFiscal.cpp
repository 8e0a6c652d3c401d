/*
 * Builds the SQL condition that matches two aliases on the invoice key.
 */
#include "modules/general/reports/uSQLNotaFiscal.h"

QString JuncaoChaveNota(const QString& linha, const QString& capa) {
    QString texto;
    for (const char* campo :
         {"EMPRESA", "REVENDA", "NUMERO_NOTA_FISCAL", "SERIE_NOTA_FISCAL", "TIPO_TRANSACAO", "CONTADOR"}) {
        const QString nome = QString::fromLatin1(campo);
        // Aliases "I" and "C" start it as "C.EMPRESA = I.EMPRESA AND C.REVENDA = I.REVENDA".
        texto += (texto.isEmpty() ? QString() : QStringLiteral(" AND ")) + capa + QLatin1Char('.') + nome +
                 QStringLiteral(" = ") + linha + QLatin1Char('.') + nome;
    }
    return texto;
}
