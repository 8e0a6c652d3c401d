/*
 * Checks CopiaDataSet, which puts a copy of a data set into a unique_ptr and reports success by
 * its result. PreencheOrigem builds the source in memory; one test copies it and reads the copy
 * back, the other passes a source that was never opened.
 */
#include <gtest/gtest.h>

#include "core/utils/QORUtilsDataSet.h"
#include "platform/datetime/DateTime.h"
#include "support/PrintQString.h"

namespace {

// Two rows over a text, a number and a date, the second with nulls; the source stands on its last row.
void PreencheOrigem(TClientDataSet& origem) {
    origem.FieldDefs.Add(QStringLiteral("NOME"), ftString, 20);
    origem.FieldDefs.Add(QStringLiteral("VALOR"), ftFloat);
    origem.FieldDefs.Add(QStringLiteral("DATA"), ftDateTime);
    origem.CreateDataSet();
    origem.AppendRecord({QStringLiteral("D'AVILA"), 12.5, EncodeDate(2026, 3, 9)});
    origem.AppendRecord({QStringLiteral("SEM VALOR"), QVariant(), QVariant()});
    // With the cursor on row 2, a copy that began at the current row would lose the first one, so
    // the count of 2 below depends on this call.
    origem.Last();
}

}  // namespace

TEST(CopiaDataSet, CopiesStructureAndEveryRowFromTheFirst) {
    TClientDataSet origem;
    PreencheOrigem(origem);
    std::unique_ptr<TClientDataSet> copia;

    ASSERT_TRUE(CopiaDataSet(copia, origem));

    ASSERT_EQ(copia->FieldCount(), 3);
    EXPECT_EQ(copia->FieldByName(QStringLiteral("NOME")).Size, 20);
    EXPECT_EQ(copia->FieldByName(QStringLiteral("DATA")).DataType(), ftDateTime);
    EXPECT_EQ(copia->RecordCount(), 2);
    EXPECT_EQ(copia->RecNo(), 1);
    EXPECT_EQ(copia->FieldByName(QStringLiteral("NOME")).AsString(), QStringLiteral("D'AVILA"));
    EXPECT_DOUBLE_EQ(copia->FieldByName(QStringLiteral("VALOR")).AsFloat(), 12.5);
    EXPECT_DOUBLE_EQ(copia->FieldByName(QStringLiteral("DATA")).AsDateTime(), EncodeDate(2026, 3, 9));
    copia->Next();
    EXPECT_TRUE(copia->FieldByName(QStringLiteral("VALOR")).IsNull());
    EXPECT_TRUE(copia->FieldByName(QStringLiteral("DATA")).IsNull());
}

TEST(CopiaDataSet, ClosedSourceGivesFalseAndNoCopy) {
    TClientDataSet origem;
    // Starts out filled, so that nullptr afterwards shows the failed call emptied the pointer.
    std::unique_ptr<TClientDataSet> copia = std::make_unique<TClientDataSet>();

    EXPECT_FALSE(CopiaDataSet(copia, origem));
    EXPECT_EQ(copia, nullptr);
}
