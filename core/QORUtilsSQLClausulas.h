#pragma once
// SQL literals and WHERE-clause builders of the helper library. SQL text is assembled by
// concatenation: each builder says what it expects of the values its caller hands in. Text values
// are written as SQL literals with every "'" doubled; numbers and names go in as given, so they
// must come from the program (numeric variables, column names), never from outside input.

#include <QChar>
#include <QString>
#include <QStringList>

#include "platform/datetime/DateTime.h"

// The date (or date and time) as an SQL expression in the dialect of the database kind, made by
// the utility sibling library; callers place it in the text as it is.
QString DataPSql(const QString& BancoDados, TDateTime Data);
QString DataHoraPSql(const QString& BancoDados, TDateTime DataHora);

// One item of an INSERT value list, comma included: type "A" text, "D" date in the short date
// form, "F" decimal with "," as decimal mark, "N" number. "F" and "N" values go into the text as
// they are: the caller passes numbers it formatted itself.
QString FormataValorSQL(const QString& Valor, const QString& Tipo, const QString& BancoDados);

// "Campo in (...)" in blocks of Bloco values joined by "or" (callers use 995). Without Aspas the
// values go in bare (numbers of the program's own); with Aspas each becomes a text literal.
QString MontaClausulaIn(const QString& Campo, const QString& Lista, int Bloco, bool Aspas);
// The same with the operator given.
QString MontaClausulaLista(const QString& Campo, const QString& Lista, const QString& Operador, int Bloco,
                           bool Aspas);

// Composite keys written as dotted items of a comma text ("1.20,1.21"); the values go in bare.
QString MontaSQLChaves(const QStringList& Campos, const QString& Lista);

// Records of composite keys: fields named in PCampos (";"), one format per field in PFormato
// ("S" text, anything else bare), or, without PFormato, text fields marked by a double quote in
// their name. Text values become literals; bare values go in as given.
QString MontaSQLChaveComposta(const QString& PLista, const QString& PCampos, QChar SeparadorCampos,
                              const QString& SeparadorRegistros, const QString& PFormato = QString());

// Company and branch pairs ("1.1,1.2,2.1"): Opcao 0 one term per pair, 1 the companies only,
// 2 grouped by company. Companies go in bare; a branch holding "'" becomes a text literal.
QString MontaSQLEmpresaRevenda(const QString& PListaEmpresas, const QString& PCampoEmpresa,
                               const QString& PCampoRevenda, int Opcao);
