#pragma once
// SQL dialect translation of the helper library: statements are written once in the Oracle dialect
// and translated by fixed token rules (not a parser) just before they run; the stock-item price
// columns are first rewritten to read the branch's price tables.

#include <QString>

// The helper library's form and the second form kept by the component-helper unit, which differs
// in the aggregate blanks, the join-condition parentheses and the price lookup's last argument.
enum class TFormaSQL { Utils, Componentes };

// The price-table lookup that stands for one of the four price columns of PEC_ITEM_ESTOQUE.
QString MontaCoalescePreco(const QString& Coluna, const QString& Qualificador, int Revenda,
                           TFormaSQL Forma = TFormaSQL::Utils);

// Rewrites references to the price columns of PEC_ITEM_ESTOQUE before the last GROUP BY; statements
// with ":" parameter marks are left alone unless ForcaPreco.
QString SubstituiColunasPreco(const QString& SQL, int Revenda, bool ForcaPreco,
                              TFormaSQL Forma = TFormaSQL::Utils);

// The text to run on the database kind BancoDados: the price rewrite always, and the SQL Server
// rewrite when BancoDados is "SQLSERVER" (any case). Pure text transformation: every text gives a
// result and nothing raises. An aggregate over a subquery that no ")" closes, or whose conditions
// name no outer table, is left as written.
// The kinds whose SQL the program writes in the Oracle dialect: ORACLE, and INTERBASE, whose connection
// translates it for Firebird. The SQL Server kind has texts of its own.
bool DialetoOracle(const QString& BancoDados);

QString AdaptaSQLBanco(const QString& SQL, const QString& BancoDados, int Revenda, bool ForcaPreco,
                       TFormaSQL Forma = TFormaSQL::Utils);
