// Which column a write sets from which parameter, read from the statement, so that a server that
// refuses a too-long text without naming its column can name it.

#include <gtest/gtest.h>

#include <QStringList>

#include "platform/sql/TooLongText.h"

namespace {

QString Pares(const QString& sql) {
    QStringList pares;
    for (const TColumnFromParam& coluna : ColumnsSetFromParams(sql)) {
        pares << coluna.Column + QLatin1Char('=') + coluna.Param;
    }
    return pares.join(QLatin1Char(' '));
}

TEST(ColumnsSetFromParams, OnlyColumnsSetFromALoneMarkInTheStatementsOrder) {
    const struct {
        const char* sql;
        const char* pares;
    } casos[] = {
        {"update T set A = :X, B = B + 1, c = :Y where K = :K", "A=X C=Y"},
        {"UPDATE T P set P.A = :X, \"DATA\" = :Y", "A=X DATA=Y"},
        {"update T set A = NVL(:X, 'a,b'), B = (select max(V) from U where U.K = :K), C = :Z", "C=Z"},
        {"insert into T (A, B, C, D) values (:X, 2, UPPER(:Y), :Z)", "A=X D=Z"},
        {"insert into T (A, B) select :X, :Y from DUAL", ""},
        {"delete from T where A = :X", ""},
        {"select :X from DUAL", ""},
    };
    for (const auto& caso : casos) {
        EXPECT_EQ(Pares(QString::fromLatin1(caso.sql)), QString::fromLatin1(caso.pares)) << caso.sql;
    }
}

}  // namespace
