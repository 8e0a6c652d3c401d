#include <gtest/gtest.h>

#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSetErrors.h"
#include "platform/data/RememberedFields.h"

// A set reopened with other columns: a remembered field is never used once its place changed hands.
TEST(RememberedFields, AFieldIsFoundAgainWhenTheSetWasReopenedWithOtherColumns) {
    TClientDataSet dataSet;
    const auto open = [&dataSet](std::initializer_list<const char*> names) {
        dataSet.Close();
        dataSet.ClearFields();
        dataSet.FieldDefs.Clear();
        for (const char* name : names) {
            dataSet.FieldDefs.Add(QString::fromLatin1(name), ftString, 10);
        }
        dataSet.CreateDataSet();
    };
    TRememberedFields fields;
    open({"A", "B", "C"});
    TField& b = fields.Field(dataSet, "B");
    EXPECT_EQ(&b, &dataSet.FieldByName(QStringLiteral("B")));
    EXPECT_EQ(&fields.Field(dataSet, "B"), &b);
    // The same name spelled at another address is the same field.
    static constexpr char otherB[] = "B";
    EXPECT_EQ(&fields.Field(dataSet, otherB), &b);

    for (const auto& columns :
         {std::initializer_list<const char*>{"B", "A", "C"}, {"X", "B"}, {"A", "C", "B"}}) {
        open(columns);
        TField& again = fields.Field(dataSet, "B");
        EXPECT_EQ(&again, &dataSet.FieldByName(QStringLiteral("B")));
        EXPECT_EQ(again.FieldName(), QStringLiteral("B"));
    }
    open({"A", "C"});
    EXPECT_THROW(fields.Field(dataSet, "B"), EDatabaseError);
}
