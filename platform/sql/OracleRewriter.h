#pragma once
// Rewrites, before the embedded engine runs them, the Oracle forms SQLite cannot take as
// functions: SYSDATE/SYSTIMESTAMP/CURRENT_DATE, exact division, "||" with NULL operands, ROWNUM
// limits, the (+) outer-join marks of comma joins and LISTAGG ... WITHIN GROUP. A form it cannot rewrite is
// left as written, so that the engine reports it as its own error.
//
// For a Firebird server the same text is rewritten for its dialect instead: ROWNUM limits become
// ROWS, "||" keeps Oracle's NULL rule with COALESCE, the Oracle names Firebird spells otherwise
// (NVL, GREATEST, LEAST, LENGTH, SUBSTR, INSTR, seq.NEXTVAL, USERENV) become its own, and
// the functions it lacks (TO_CHAR, TO_DATE, ADD_MONTHS, ...) are the database's (FirebirdSchema).

#include <QHash>
#include <QString>

enum class TSQLDialect { Embedded, Firebird };

class TOracleRewriter {
public:
    explicit TOracleRewriter(TSQLDialect dialect = TSQLDialect::Embedded) : dialect_(dialect) {}

    // Cached: the hot road runs the same texts again and again.
    QString Rewrite(const QString& sql);

    static QString RewriteUncached(const QString& sql, TSQLDialect dialect = TSQLDialect::Embedded);

private:
    TSQLDialect dialect_;
    static constexpr int CacheLimit = 1024;
    QHash<QString, QString> cache_;
};
