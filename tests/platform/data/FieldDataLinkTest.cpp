#include <gtest/gtest.h>

#include "platform/data/FieldDataLink.h"
#include "platform/data/SampleData.h"

// A control without a window: its text follows the field and is written back on post.
TEST(FieldDataLink, FollowsFieldEditsAndWritesOnPost) {
    TClientDataSet cds;
    FillSample(cds);
    TDataSource source;
    source.SetDataSet(&cds);
    QString controlText;
    TFieldDataLink link;
    link.SetFieldName("NOME");
    link.OnDataChange = [&] { controlText = link.Field() ? link.Field()->Text() : QString(); };
    link.OnUpdateData = [&] { link.Field()->SetText(controlText); };
    link.SetDataSource(&source);
    EXPECT_EQ(controlText, "Ana");
    cds.Next();
    EXPECT_EQ(controlText, "bruno");

    ASSERT_TRUE(link.Edit());  // the user starts typing
    EXPECT_EQ(cds.State(), dsEdit);
    controlText = "Bruno Souza";
    link.SetModified();
    cds.Post();
    EXPECT_EQ(cds.FieldByName("NOME").AsString(), "Bruno Souza");

    link.ReadOnly = true;
    EXPECT_FALSE(link.Edit());
    cds.Close();
    EXPECT_EQ(link.Field(), nullptr);
    EXPECT_EQ(controlText, "");
}
