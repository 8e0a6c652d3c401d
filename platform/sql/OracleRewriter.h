#pragma once
// Rewrites, before the embedded engine runs them, the Oracle forms SQLite cannot take as
// functions: SYSDATE/SYSTIMESTAMP/CURRENT_DATE, exact division, "||" with NULL operands, ROWNUM
// limits, the (+) outer-join marks of comma joins and LISTAGG ... WITHIN GROUP. A form it cannot rewrite is
// left as written, so that the engine reports it as its own error.

#include <QHash>
#include <QString>

class TOracleRewriter {
public:
    // Cached: the hot road runs the same texts again and again.
    QString Rewrite(const QString& sql);

    static QString RewriteUncached(const QString& sql);

private:
    static constexpr int CacheLimit = 1024;
    QHash<QString, QString> cache_;
};
