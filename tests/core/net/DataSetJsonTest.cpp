/*
 * Checks the conversion between data sets and JSON in both directions. DataSetParaJson writes rows
 * as objects, JsonParaDataSet fills a data set from an array, and LeJsonGravaBanco reads a write
 * request whose rows become a new data set. The data sets are built in memory, and the written
 * JSON is compared as text, so member order and date formats count too.
 */
#include <gtest/gtest.h>

#include "core/net/QORUtilsRest.h"
#include "platform/data/Field.h"
#include "platform/datetime/DateTime.h"

TEST(DataSetJson, RowsBecomeObjectsWithLowerCaseMembersAndThePositionComesBack) {
    TClientDataSet dados;
    dados.FieldDefs.Add("NOME", ftString, 20);
    dados.FieldDefs.Add("VALOR", ftFloat);
    dados.FieldDefs.Add("OBS", ftWideMemo);
    dados.FieldDefs.Add("DATA", ftDate);
    dados.FieldDefs.Add("MOMENTO", ftTimeStamp);
    dados.FieldDefs.Add("ATIVO", ftBoolean);  // a kind that is left out
    dados.CreateDataSet();
    // The empty memo text is written as null, just like a real null, so the difference is lost in
    // the JSON.
    dados.AppendRecord(
        {"Ana", 10.5, "", EncodeDate(2024, 2, 29), EncodeDateTime(2024, 2, 29, 13, 5, 9, 0), true});
    dados.AppendRecord({"Bia", QVariant(), "nota", QVariant(), QVariant(), false});
    dados.First();

    EXPECT_EQ(
        DataSetParaJson(dados, "", false).toStdString(),
        R"([{"nome":"Ana","valor":10.5,"obs":null,"data":"2024-02-29","momento":"2024-02-29 13:05:09"},)"
        R"({"nome":"Bia","valor":null,"obs":"nota","data":null,"momento":null}])");
    // Writing the rows moves the cursor, so the position has to be put back for the caller.
    EXPECT_EQ(dados.RecNo(), 1);
    // A name wraps the array in an object, and true limits the output to one row, here the first,
    // where the cursor stands.
    EXPECT_EQ(
        DataSetParaJson(dados, "linhas", true).toStdString(),
        R"({"linhas":[{"nome":"Ana","valor":10.5,"obs":null,"data":"2024-02-29","momento":"2024-02-29 13:05:09"}]})");
}

TEST(DataSetJson, EmptyDataSetGivesOneRowOfNulls) {
    TClientDataSet dados;
    dados.FieldDefs.Add("NOME", ftString, 20);
    dados.CreateDataSet();
    // A reader of this JSON cannot tell an empty data set from one row of nulls.
    EXPECT_EQ(DataSetParaJson(dados, "", false), R"([{"nome":null}])");
}

TEST(DataSetJson, JsonArrayFillsANewDataSetAndTheWriteRecordIsRead) {
    const TRegistroGravacao registro = LeJsonGravaBanco(
        R"({"tabela":"GER_CIDADE","where":"CIDADE","acao":"A","dataset":[{"CIDADE":1,"NOME":"S\u00e3o Paulo"},)"
        R"({"CIDADE":2,"NOME":null,"AREA":12.5}]})");
    EXPECT_EQ(registro.Tabela, "GER_CIDADE");
    EXPECT_EQ(registro.Where, "CIDADE");
    EXPECT_EQ(registro.Acao, "A");
    TClientDataSet& dados = *registro.DataSet;
    ASSERT_EQ(dados.RecordCount(), 2);
    dados.First();
    EXPECT_EQ(dados.FieldByName("CIDADE").AsInteger(), 1);
    EXPECT_EQ(dados.FieldByName("NOME").AsString(), "São Paulo");
    // AREA appears only in the second object, so the columns have to be gathered from more than
    // the first row; rows without the member hold null.
    EXPECT_TRUE(dados.FieldByName("AREA").IsNull());
    dados.Next();
    EXPECT_DOUBLE_EQ(dados.FieldByName("AREA").AsFloat(), 12.5);

    EXPECT_THROW(LeJsonGravaBanco("{tabela"), EJSONException);
    // Members missing from a valid text are read as empty, while malformed text raises.
    EXPECT_EQ(LeJsonGravaBanco(R"({"tabela":"X"})").Acao, "");
}

TEST(DataSetJson, GivenFieldDefinitionsAreUsedAndEmptyTextDoesNothing) {
    TClientDataSet dados;
    // Empty text returns without opening the data set, so a caller has to check Active before
    // reading.
    JsonParaDataSet(dados, "");
    EXPECT_FALSE(dados.Active());
    TFieldDefs definicoes;
    definicoes.Add("CODIGO", ftInteger);
    // The given definitions decide the columns: IGNORADO has none and is dropped without an error.
    JsonParaDataSet(dados, R"([{"CODIGO":7,"IGNORADO":"x"}])", &definicoes);
    EXPECT_EQ(dados.FieldCount(), 1);
    EXPECT_EQ(dados.FieldByName("CODIGO").AsInteger(), 7);
}
