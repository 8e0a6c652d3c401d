#include <gtest/gtest.h>

#include <functional>
#include <optional>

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

// The set's stamp of its list of fields: new whenever a field may be gone or moved, the same when
// the very fields come back, never one another set had.
TEST(RememberedFields, TheFieldListStampFollowsTheFieldsThemselves) {
    TClientDataSet dataSet;
    dataSet.FieldDefs.Add(QStringLiteral("A"), ftString, 10);
    dataSet.FieldDefs.Add(QStringLiteral("B"), ftInteger);
    dataSet.CreateDataSet();
    TField* const a = &dataSet.FieldByName(QStringLiteral("A"));
    const quint64 opened = dataSet.FieldListStamp();
    dataSet.AppendRecord({QStringLiteral("x"), 1});
    dataSet.Edit();
    dataSet.FieldByName(QStringLiteral("B")).SetAsInteger(2);
    dataSet.Post();
    EXPECT_EQ(dataSet.FieldListStamp(), opened);  // rows and values leave the fields as they are

    dataSet.Close();
    EXPECT_NE(dataSet.FieldListStamp(), opened);
    dataSet.CreateDataSet();
    ASSERT_EQ(&dataSet.FieldByName(QStringLiteral("A")), a);
    EXPECT_EQ(dataSet.FieldListStamp(), opened);  // the same fields taken up again

    TClientDataSet other;
    EXPECT_NE(other.FieldListStamp(), opened);
    quint64 seen = dataSet.FieldListStamp();
    for (const auto& change : std::initializer_list<std::function<void()>>{
             [&] {
                 dataSet.Close();
                 dataSet.FieldDefs.Add(QStringLiteral("C"), ftFloat);
                 dataSet.CreateDataSet();
             },
             [&] {
                 dataSet.Close();
                 dataSet.ClearFields();
             },
             [&] { dataSet.AddField(QStringLiteral("D"), ftInteger); }}) {
        change();
        EXPECT_NE(dataSet.FieldListStamp(), seen);
        EXPECT_NE(dataSet.FieldListStamp(), other.FieldListStamp());
        seen = dataSet.FieldListStamp();
    }
}

// A set gone and another made in its place: what was remembered of the first is never used.
TEST(RememberedFields, AFieldOfASetGoneIsNeverGiven) {
    TRememberedFields fields;
    std::optional<TClientDataSet> dataSet;
    for (const char* second : {"B", "C", "B"}) {
        dataSet.emplace();
        dataSet->FieldDefs.Add(QStringLiteral("A"), ftString, 10);
        dataSet->FieldDefs.Add(QString::fromLatin1(second), ftInteger);
        dataSet->CreateDataSet();
        EXPECT_EQ(&fields.Field(*dataSet, "A"), &dataSet->FieldByName(QStringLiteral("A")));
        if (QLatin1StringView(second) == QLatin1StringView("B")) {
            EXPECT_EQ(&fields.Field(*dataSet, "B"), &dataSet->Fields(1));
        } else {
            EXPECT_THROW(fields.Field(*dataSet, "B"), EDatabaseError);
        }
    }
}
