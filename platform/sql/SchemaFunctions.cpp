/*
 * Gives the embedded engine the SQL function CUSTO_REPOS, which prices an item by a query of its
 * own on the connection that is running the calling statement.
 */
#include "platform/sql/SchemaFunctions.h"

#include <sqlite3.h>

#include <cmath>

namespace {

void CustoRepos(sqlite3_context* context, int, sqlite3_value** argv) {
    sqlite3* db = sqlite3_context_db_handle(context);
    sqlite3_stmt* stmt = nullptr;
    const char* sql =
        "select I.PRECO_A_VISTA, I.BASE_PIS, I.BASE_COFINS, G.PCT_DESCONTO, G.PCT_DESC_MONOFASICAS from "
        "PEC_ITEM_ESTOQUE I left join PEC_GRUPO_DESCONTO G on G.EMPRESA = I.EMPRESA and G.GRUPO_DESCONTO = "
        "I.GRUPO_DESCONTO where I.EMPRESA = ?1 and I.ITEM_ESTOQUE = ?2";
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) {
        sqlite3_result_error(context, sqlite3_errmsg(db), -1);
        return;
    }
    sqlite3_bind_value(stmt, 1, argv[0]);
    sqlite3_bind_value(stmt, 2, argv[2]);
    double custo = 0;
    const int passo = sqlite3_step(stmt);
    if (passo == SQLITE_ROW) {
        // A NULL column reads as 0, so an item without bases counts as monofasica, and one whose
        // left join finds no group gets no discount. A price of 10.00 with a discount of 12.5
        // gives 8.75.
        const bool monofasica = sqlite3_column_double(stmt, 1) == 0 && sqlite3_column_double(stmt, 2) == 0;
        const double desconto = sqlite3_column_double(stmt, monofasica ? 4 : 3);
        custo = std::round(sqlite3_column_double(stmt, 0) * (1 - desconto / 100) * 100) / 100;
    }
    sqlite3_finalize(stmt);
    // SQLITE_DONE means no row matched and leaves 0; other codes fail the calling statement.
    if (passo != SQLITE_ROW && passo != SQLITE_DONE) {
        sqlite3_result_error(context, sqlite3_errmsg(db), -1);
        return;
    }
    sqlite3_result_double(context, custo);
}

}  // namespace

void RegisterSchemaFunctions(sqlite3* db) {
    sqlite3_create_function_v2(db, "CUSTO_REPOS", 3, SQLITE_UTF8, nullptr, CustoRepos, nullptr, nullptr, nullptr);
}
