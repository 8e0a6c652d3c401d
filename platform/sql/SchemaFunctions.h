#pragma once
// Functions of the suite's database schema that the embedded engine provides itself.

struct sqlite3;

// custo_repos(company, branch, item): the item's replacement cost, its cash price less the discount
// of its discount group (the single-phase discount for an item without PIS and COFINS base),
// rounded to cents; 0 for an unknown item.
void RegisterSchemaFunctions(sqlite3* db);
