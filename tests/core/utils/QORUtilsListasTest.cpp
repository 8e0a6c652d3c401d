/*
 * Checks the string list, which can search, load, reformat and sort its own items, and the integer
 * list with its 64-bit values. The loaders replace whatever the list held before, so several tests
 * start with an "old" item or reuse one list. The dataset tests build their rows in memory through
 * FillRows and address the columns by position.
 */
#include <gtest/gtest.h>

#include "core/utils/QORUtils.h"
#include "platform/data/ClientDataSet.h"
#include "support/PrintQString.h"

TEST(QORUtilsListas, LookUps) {
    TStringLista list{"abc", "001 - 002", "X-Y"};
    // The start value 99 is no possible result, so the checks prove that a failed search writes -1
    // itself. EncontraGrupo matches either side of the hyphen, with or without blanks around it.
    int index = 99;
    EXPECT_FALSE(list.Encontra("ABC", index));
    EXPECT_EQ(index, -1);
    EXPECT_TRUE(list.Encontra("abc", index));
    EXPECT_EQ(index, 0);
    EXPECT_TRUE(list.EncontraGrupo("002", index));
    EXPECT_EQ(index, 1);
    EXPECT_TRUE(list.EncontraGrupo("001", index));
    EXPECT_EQ(index, 1);
    EXPECT_TRUE(list.EncontraGrupo("Y", index));
    EXPECT_EQ(index, 2);
    EXPECT_FALSE(list.EncontraGrupo("003", index));
    EXPECT_EQ(index, -1);
}

TEST(QORUtilsListas, CarregaDeStringVirgula) {
    TStringLista list{"old"};
    // Blanks and quotes around an item are removed. The trailing comma yields a last empty item,
    // and an empty text yields one empty item, not an empty list.
    list.CarregaDeStringVirgula("a, \"b\" ,c,");
    EXPECT_EQ(list, QStringList({"a", "b", "c", ""}));
    list.CarregaDeStringVirgula("");
    EXPECT_EQ(list, QStringList({""}));
}

TEST(QORUtilsListas, CarregaDatasGrupoByMonth) {
    TStringLista list;
    // The third argument starts a second series that advances in step with the first, and the end
    // month is included. Across a year end, 201912 to 202001 moves the partner from 201812 to
    // 201901.
    list.CarregaDatasGrupo("201901", "201903", "201801", "Mensal");
    EXPECT_EQ(list, QStringList({"201901- 201801", "201902- 201802", "201903- 201803"}));
    list.CarregaDatasGrupo("201912", "202001", "201812", "Mensal");
    EXPECT_EQ(list, QStringList({"201912- 201812", "202001- 201901"}));
    list.CarregaDatasGrupo("lixo", "zzzz", "201801", "Mensal");  // stops instead of looping
    EXPECT_EQ(list.size(), 1);
}

TEST(QORUtilsListas, CarregaDatasGrupoByDay) {
    TStringLista list;
    list.CarregaDatasGrupo("01/03/2019", "03/03/2019", "01/01/2018", "Diario");
    EXPECT_EQ(list,
              QStringList({"01/03/2019- 01/01/2018", "02/03/2019- 02/01/2018", "03/03/2019- 03/01/2018"}));
}

TEST(QORUtilsListas, ConvAmPMa) {
    TStringLista list{"201901- 201801", "201903"};
    list.ConvAmPMa();
    EXPECT_EQ(list, QStringList({"01/2019-01/2018", "03/2019"}));
}

// The order is numeric while the items keep their text, so " 10" retains its blank and stands
// before "100". An item that is no number raises EConvertError, and the list must not lose items
// when that happens.
TEST(QORUtilsListas, SortInt) {
    TStringLista list{" 10", "2", "-3", "2", "100"};
    list.SortInt();
    EXPECT_EQ(list, QStringList({"-3", "2", "2", " 10", "100"}));
    TStringLista bad{"3", "x", "1"};
    EXPECT_THROW(bad.SortInt(), EConvertError);
    EXPECT_EQ(bad.size(), 3);
}

TEST(QORUtilsListas, IntList) {
    TIntList list;
    int position = 99;
    // A miss in an empty list gives position 0, which is also a valid index, so callers have to
    // test the return value.
    EXPECT_FALSE(list.Find(7, position));
    EXPECT_EQ(position, 0);
    list.Add(5);
    list.Add(-1);
    list.Add(0x100000007LL);
    list.Add(3);
    EXPECT_EQ(list.Count(), 4);
    EXPECT_TRUE(list.Find(-1, position));
    EXPECT_EQ(position, 1);
    EXPECT_FALSE(list.Find(7, position));  // 0x100000007 is not the 32-bit 7
    list.Sort();
    EXPECT_EQ(list.GetInts(0), -1);
    EXPECT_EQ(list.GetInts(3), 0x100000007LL);
    EXPECT_EQ(list.Delete(3), 7);  // the low 32 bits
    // Three items are left after the delete. Writing past the end is ignored, whereas reading past
    // it throws.
    list.SetInts(9, 1);            // ignored
    list.SetInts(0, 42);
    EXPECT_EQ(list.GetInts(0), 42);
    EXPECT_THROW(list.GetInts(3), EListError);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
}

namespace {

// Rows of (NOME, GRUPO) in the order given.
void FillRows(TClientDataSet& cds, const std::vector<std::pair<QString, QString>>& rows) {
    // The definitions must be in place before CreateDataSet. Their order fixes the indexes the
    // tests pass: 0 for NOME and 1 for GRUPO.
    cds.FieldDefs.Add("NOME", ftString, 20);
    cds.FieldDefs.Add("GRUPO", ftString, 5);
    cds.CreateDataSet();
    for (const auto& [nome, grupo] : rows) {
        cds.AppendRecord({nome, grupo});
    }
}

}  // namespace

TEST(QORUtilsListas, CarregaQueryKeepsDistinctValuesInFirstSeenOrder) {
    TClientDataSet cds;
    FillRows(cds, {{"b", "1"}, {"a", "2"}, {"b", "2"}, {"c", "1"}});
    TStringLista list{"old"};
    list.CarregaQuery(cds, 0);
    EXPECT_EQ(list, QStringList({"b", "a", "c"}));
    list.CarregaDataSet(cds, 1);
    EXPECT_EQ(list, QStringList({"1", "2"}));
    // A column index out of range gives an empty list, but a dataset without rows gives one empty
    // item, as checked below.
    list.CarregaQuery(cds, 5);
    EXPECT_TRUE(list.isEmpty());

    TClientDataSet empty;
    FillRows(empty, {});
    list.CarregaQuery(empty, 0);
    EXPECT_EQ(list, QStringList({""}));
}

TEST(QORUtilsListas, CarregaQueryGrupoLaysGroupsAsColumns) {
    TClientDataSet cds;
    FillRows(cds, {{"a1", "A"}, {"b1", "B"}, {"a2", "A"}, {"b2", "B"}, {"b3", "B"}, {"c1", "C"}});
    TStringLista list;
    list.CarregaQueryGrupo(cds, 0, 1, ";");
    // Line n joins the nth value of each group that has one. Group A has no third value and leaves
    // no empty place, so "b3" stands alone and a position in a line does not identify its group.
    EXPECT_EQ(list, QStringList({"a1;b1;c1", "a2;b2", "b3"}));
    list.CarregaQueryGrupo(cds, 7, 1, ";");
    EXPECT_TRUE(list.isEmpty());
}
