#include <gtest/gtest.h>

#include "core/sql/QORUtilsSQL.h"
#include "platform/sql/SQLDataSet.h"
#include "support/TestDatabase.h"

namespace {

// A stock-item query as the open hook hands it to the database: the price columns become
// price-table lookups, which must run on a fresh database.
class ColunasPrecoNoBancoTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* sql : {
                 "insert into PEC_PARAMETRO (EMPRESA, REVENDA, PRECO_PUBLICO_ATUAL) values (1, 1, 5)",
                 "insert into PEC_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE, PRECO_PUBLICO_ATUAL, PRECO_A_VISTA) "
                 "values (1, 1, 10, 9.5), (1, 2, 20, NULL)",
                 "insert into PEC_TABELA_PRECO_ITEM (EMPRESA, TABELA, ITEM_ESTOQUE, PRECO) values (1, 5, 1, "
                 "12.5)",
             }) {
            banco.Connection().ExecuteDirect(QString::fromUtf8(sql));
        }
    }

    // Item, public, warranty and cash prices of each item, read as the branch sees them.
    QStringList Precos(int revenda) {
        TSQLDataSet consulta;
        consulta.SetSQLConnection(&banco.Connection());
        consulta.SetCommandText(AdaptaSQLBanco(
            QStringLiteral("select PEC.ITEM_ESTOQUE, PEC.PRECO_PUBLICO_ATUAL, PEC.PRECO_GARANTIA, "
                           "PEC.PRECO_A_VISTA from PEC_ITEM_ESTOQUE PEC where PEC.EMPRESA = 1 "
                           "order by PEC.ITEM_ESTOQUE"),
            QStringLiteral("ORACLE"), revenda, false));
        consulta.Open();
        EXPECT_EQ(consulta.FieldByName(QStringLiteral("PRECO_PUBLICO_ATUAL")).DataType(), ftFloat);
        QStringList linhas;
        for (consulta.First(); !consulta.Eof(); consulta.Next()) {
            QStringList valores;
            for (const char* campo :
                 {"ITEM_ESTOQUE", "PRECO_PUBLICO_ATUAL", "PRECO_GARANTIA", "PRECO_A_VISTA"})
                valores << QString::number(consulta.FieldByName(QString::fromUtf8(campo)).AsFloat());
            linhas << valores.join(QLatin1Char(' '));
        }
        return linhas;
    }

    TTestDatabase banco;
};

TEST_F(ColunasPrecoNoBancoTest, APriceTableOfTheBranchReplacesTheItemsOwnPrice) {
    EXPECT_EQ(Precos(1), QStringList({QStringLiteral("1 12.5 0 9.5"), QStringLiteral("2 20 0 0")}));
    // A branch without price tables reads the items' own columns.
    EXPECT_EQ(Precos(2), QStringList({QStringLiteral("1 10 0 9.5"), QStringLiteral("2 20 0 0")}));
}

}  // namespace
