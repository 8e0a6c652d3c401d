/*
 * Puts values into named query parameters and checks the type and text they then show, how they
 * are found by name, and how one list's values reach another. Every test builds its own lists, so
 * nothing passes between tests. Text comes out by the format settings in force, which is why the
 * first test holds a guard while it compares texts such as 1,5 and 15/03/2023.
 */
#include <gtest/gtest.h>

#include "platform/data/DataSetErrors.h"
#include "platform/data/Params.h"
#include "platform/text/FormatSettings.h"

TEST(Params, TypedSettersGiveTheirTypeAndTextFollowsSettings) {
    TFormatSettingsGuard guard;
    TParams params;
    TParam& p = params.CreateParam(ftUnknown, "VALOR");
    const struct {
        std::function<void(TParam&)> set;
        TFieldType type;
        // In binary 0.1 + 0.2 is 0.30000000000000004, yet it must read as 0,3. Dates count days
        // from 30/12/1899, so 45000 is 15/03/2023 and the extra .5 is noon.
        const char* text;
    } cases[] = {
        {[](TParam& q) { q.SetAsInteger(42); }, ftInteger, "42"},
        {[](TParam& q) { q.SetAsBCD(1.5); }, ftBCD, "1,5"},
        {[](TParam& q) { q.SetAsFloat(0.1 + 0.2); }, ftFloat, "0,3"},
        {[](TParam& q) { q.SetAsDate(45000); }, ftDate, "15/03/2023"},
        {[](TParam& q) { q.SetAsTimeStamp(45000.5); }, ftTimeStamp, "15/03/2023 12:00:00"},
        {[](TParam& q) { q.SetAsString("abc"); }, ftString, "abc"},
        {[](TParam& q) { q.Clear(); }, ftString, ""},
    };
    // All cases run on the one parameter, so each setter must also replace the type the case
    // before it left. Clear has to stay last: it expects the ftString of the setter before it,
    // showing that clearing drops the value but not the type.
    for (const auto& c : cases) {
        c.set(p);
        EXPECT_EQ(p.DataType, c.type) << c.text;
        EXPECT_EQ(p.AsString(), c.text);
    }
    EXPECT_TRUE(p.IsNull());
}

TEST(Params, LookupCopyAndAssignValues) {
    TParams a;
    a.CreateParam(ftInteger, "EMPRESA").SetAsInteger(1);
    a.CreateParam(ftString, "NOME").SetAsString("x");
    // Addresses are compared, so the lookup must give the list's own element and not a copy.
    EXPECT_EQ(&a.ParamByName("empresa"), &a[0]);
    try {
        a.ParamByName("NADA");
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), "Parameter 'NADA' not found");
    }
    TParams b = a;  // deep copy
    b[0].SetAsInteger(2);
    EXPECT_EQ(a[0].AsInteger(), 1);

    TParams target;
    target.CreateParam(ftUnknown, "NOME");
    target.CreateParam(ftUnknown, "OUTRO");
    // Values go by name, not by place: NOME is second in the source and first here. OUTRO has no
    // counterpart and stays null.
    target.AssignValues(b);
    EXPECT_EQ(target[0].AsString(), "x");
    EXPECT_EQ(target[0].DataType, ftString);
    EXPECT_TRUE(target[1].IsNull());
    EXPECT_THROW(target[5], EListError);
}

// Names match whatever the case of their ASCII letters, and nothing else: the first match wins.
TEST(Params, FindParamIgnoresOnlyTheCaseOfAsciiLetters) {
    TParams params;
    for (const char* name : {"COD_ITEM", "cod_item", "AÇÃO", "A@B", "NOME", "Nome"})
        params.CreateParam(ftUnknown, QString::fromUtf8(name));
    // The characters @ and ` differ by the same single bit as a capital and its small letter, so
    // folding by that bit alone would wrongly match A`B.
    const struct {
        const char* Name;
        int Index;  // -1: none
    } cases[] = {
        {"cod_item", 0}, {"Cod_Item", 0}, {"NOME", 4}, {"nome", 4},     {"AÇÃO", 2},       {"aÇÃo", 2},
        {"AçãO", -1},    {"A`B", -1},     {"a@b", 3},  {"COD_ITE", -1}, {"COD_ITEMS", -1}, {"", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const TParam* found = params.FindParam(QString::fromUtf8(c.Name));
        EXPECT_EQ(found, c.Index < 0 ? nullptr : &params[c.Index]);
    }
}

// A long list is copied from by a table of its names: the same matches as a search, the first of
// two names that differ only in case winning, for lists of any length.
TEST(Params, AssignValuesFromALongListFindsWhatFindParamFinds) {
    // With 0 fillers neither CAMPO2 nor CAMPO39 exists, with 3 only CAMPO2, with 40 both.
    for (const int filler : {0, 3, 40}) {
        SCOPED_TRACE(filler);
        TParams source;
        for (int i = 0; i < filler; ++i)
            source.CreateParam(ftInteger, QStringLiteral("CAMPO%1").arg(i)).SetAsInteger(i);
        source.CreateParam(ftString, "Nome").SetAsString("primeiro");
        source.CreateParam(ftString, "NOME").SetAsString("segundo");
        source.CreateParam(ftUnknown, "AÇÃO").Value = 7;
        source.CreateParam(ftInteger, "AXYB").SetAsInteger(1);  // alike but for a middle character
        source.CreateParam(ftInteger, "AZYB").SetAsInteger(2);

        TParams target;
        for (const char* name : {"nome", "CAMPO2", "campo39", "AÇÃO", "aÇÃo", "AçãO", "FALTA", "azyb"})
            target.CreateParam(ftUnknown, QString::fromUtf8(name));
        // A value set beforehand shows that a name the source lacks is left alone, not cleared.
        target.ParamByName("FALTA").SetAsString("fica");
        target.AssignValues(source);

        EXPECT_EQ(target[0].AsString(), "primeiro");
        EXPECT_EQ(target[0].DataType, ftString);
        EXPECT_EQ(target[1].IsNull(), filler <= 2);
        EXPECT_EQ(target[2].IsNull(), filler <= 39);
        if (filler > 2) {
            EXPECT_EQ(target[1].AsInteger(), 2);
            EXPECT_EQ(target[1].DataType, ftInteger);
        }
        EXPECT_EQ(target[3].AsInteger(), 7);
        EXPECT_EQ(target[3].DataType, ftUnknown);  // an untyped source keeps the target's type
        EXPECT_EQ(target[4].AsInteger(), 7);
        EXPECT_TRUE(target[5].IsNull());
        EXPECT_EQ(target[6].AsString(), "fica");
        EXPECT_EQ(target[7].AsInteger(), 2);
    }
}
