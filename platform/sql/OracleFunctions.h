#pragma once
// The Oracle functions the program's SQL calls, registered on an embedded connection:
// NVL, NVL2, DECODE, TO_CHAR, TO_DATE, TO_NUMBER, TRUNC, ROUND, LPAD, RPAD, INSTR, SUBSTR,
// ADD_MONTHS, LAST_DAY, MONTHS_BETWEEN, GREATEST, LEAST, MOD, FLOOR, CEIL, POWER, SIGN, CONCAT,
// REPLACE, UPPER, LOWER, LISTAGG (aggregate), USERENV, and ORA_SYSDATE and ORA_CONCAT (what
// SYSDATE and "||" become).
// Dates are day numbers; texts follow Oracle's rule that an empty text is NULL.

#include <QString>

struct sqlite3;

struct TOracleSession {
    qint64 SessionId = 0;
    QString UserName;
};

void RegisterOracleFunctions(sqlite3* db, const TOracleSession& session);

// ROUND(value, digits) as the server rounds: half away from zero, on the decimal number shown.
double OracleRound(double value, int digits);
