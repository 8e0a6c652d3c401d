// The tables for a Firebird server, derived from the Oracle-style scripts.

#include <gtest/gtest.h>

#include <QRegularExpression>

#include "platform/sql/FirebirdSchema.h"

namespace {

// Besides plain renames, NUMBER(20) is cut to 18 digits, the most a NUMERIC kept in 64 bits holds,
// and a bare NUMBER becomes floating point. DATE turns into TIMESTAMP because an Oracle date
// carries a time of day.
TEST(FirebirdSchemaTest, TranslatesTheOracleColumnTypes) {
    const std::pair<const char*, const char*> tipos[] = {
        {"VARCHAR2(60)", "VARCHAR(60)"},       {"VARCHAR2(10 CHAR)", "VARCHAR(10)"},
        {"NUMBER(15,2)", "NUMERIC(15,2)"},     {"NUMBER(10)", "NUMERIC(10,0)"},
        {"NUMBER(20)", "NUMERIC(18,0)"},       {"NUMBER", "DOUBLE PRECISION"},
        {"DATE", "TIMESTAMP"},                 {"CLOB", "BLOB SUB_TYPE TEXT"},
        {"BLOB", "BLOB"},                      {"INTEGER", "BIGINT"},
        {"CHAR", "CHAR(1)"},
    };
    for (const auto& [oracle, firebird] : tipos) {
        EXPECT_EQ(FirebirdColumnType(QString::fromLatin1(oracle)).toStdString(), firebird) << oracle;
    }
}

// Five inputs give two definitions and one statement: the ALTER TABLE columns are folded into the
// CREATE TABLE, the index follows it, and the UPDATE is kept apart in Statements. The long
// constraint name keeps 23 characters and gains 8 hexadecimal digits, 31 in all.
TEST(FirebirdSchemaTest, OneCreateTablePerTableWithItsAddedColumns) {
    const TFirebirdSchema schema = FirebirdSchema({
        QStringLiteral("CREATE TABLE T (\n  A NUMBER(5) NOT NULL, -- the key\n  B VARCHAR2(10),\n"
                       "  CONSTRAINT PK_T_COM_UM_NOME_LONGO_DEMAIS_AQUI PRIMARY KEY (A)\n)"),
        QStringLiteral("ALTER TABLE T ADD C DATE"),
        QStringLiteral("ALTER TABLE T ADD COLUMN RELEASE NUMBER(5) DEFAULT 0 NOT NULL"),
        QStringLiteral("CREATE INDEX T_B ON T (B)"),
        QStringLiteral("UPDATE T SET B = 'x'"),
    });
    // Must stop the test on failure, as both entries are indexed below.
    ASSERT_EQ(schema.Definitions.size(), 2);
    const QString tabela = schema.Definitions[0].simplified();
    // The added columns after the table's own items; one check of the integer digits of its numbers.
    EXPECT_TRUE(tabela.startsWith(QLatin1String("CREATE TABLE T ( A NUMERIC(5,0) NOT NULL, B VARCHAR(10), CONSTRAINT ")))
        << tabela.toStdString();
    // NUMBER(5) allows five integer digits, hence the bound of 100000. RELEASE is quoted because
    // Firebird reserves the word.
    EXPECT_TRUE(tabela.endsWith(QLatin1String(
        "C TIMESTAMP, \"RELEASE\" NUMERIC(5,0) DEFAULT 0 NOT NULL, CHECK (ABS(A) < 100000 AND ABS(\"RELEASE\") < 100000) )")))
        << tabela.toStdString();
    // Firebird names hold 31 characters.
    EXPECT_TRUE(tabela.contains(QRegularExpression(QStringLiteral("CONSTRAINT PK_T_COM_UM_NOME_LONGO_[0-9A-F]{8} "))))
        << tabela.toStdString();
    EXPECT_EQ(schema.Definitions[1].toStdString(), "CREATE INDEX T_B ON T (B)");
    EXPECT_EQ(schema.Statements, QStringList{QStringLiteral("UPDATE T SET B = 'x'")});
}

// A row of a Firebird table holds 64 KB: the longest texts become text BLOBs until it fits.
TEST(FirebirdSchemaTest, LongTextsBecomeBlobsWhenTheRowWouldNotFit) {
    // The columns add up to 18010 characters, or 72040 bytes at the four bytes Firebird reserves
    // for a UTF8 character. Without one of the 4000s, 56040 bytes remain, which fit.
    const TFirebirdSchema schema = FirebirdSchema({QStringLiteral(
        "CREATE TABLE L (A VARCHAR2(4000), B VARCHAR2(4000), C VARCHAR2(4000), D VARCHAR2(4000), E VARCHAR2(2000), "
        "F VARCHAR2(10))")});
    // Gives an empty text if there is no definition, so the checks fail instead of reading out of
    // range.
    const QString tabela = schema.Definitions.value(0);
    // Exactly one: conversion has to stop as soon as the row fits.
    EXPECT_EQ(tabela.count(QLatin1String("BLOB SUB_TYPE TEXT")), 1) << tabela.toStdString();
    EXPECT_TRUE(tabela.contains(QLatin1String("F VARCHAR(10)")));
}

}  // namespace
