#pragma once
// SQL literals and WHERE-clause builders of the helper library. SQL text is assembled by
// concatenation: each builder says what it expects of the values its caller hands in. Text values
// are written as SQL literals exactly as given, with every "'" doubled (callers pass them unquoted);
// a value that goes in bare must be a number (sign, digits, one "."), or EConvertError is raised.
// Field names and operators go in as given: they come from the program, never from outside input.

#include <QChar>
#include <QString>
#include <QStringList>

#include "platform/datetime/DateTime.h"

// The date (or date and time) as an SQL expression in the dialect of the database kind, made by
// the utility sibling library; callers place it in the text as it is.
QString DataPSql(const QString& BancoDados, TDateTime Data);
QString DataHoraPSql(const QString& BancoDados, TDateTime DataHora);

// The value as it is, once it is known to be a number that may go into SQL bare; EConvertError
// otherwise.
const QString& NumeroSQL(const QString& valor);

// One item of an INSERT value list, comma included: type "A" text, "D" date in the short date
// form, "F" decimal with "," as decimal mark ("." groups thousands), "N" number written with ".".
QString FormataValorSQL(const QString& Valor, const QString& Tipo, const QString& BancoDados);

// "Campo in (...)" in blocks of Bloco values joined by "or" (callers use 995). Without Aspas the
// values are numbers and go in bare; with Aspas each becomes a text literal.
QString MontaClausulaIn(const QString& Campo, const QString& Lista, int Bloco, bool Aspas);
// The same with the operator given.
QString MontaClausulaLista(const QString& Campo, const QString& Lista, const QString& Operador, int Bloco,
                           bool Aspas);

// Composite keys written as dotted items of a comma text ("1.20,1.21"); the values are numbers.
QString MontaSQLChaves(const QStringList& Campos, const QString& Lista);

// Records of composite keys: fields named in PCampos (";"), one format per field in PFormato
// ("S" text, anything else bare), or, without PFormato, text fields marked by a double quote in
// their name. Text values (and, without PFormato, any value holding "'") become literals; bare
// values go in as given, so they must come from the program.
QString MontaSQLChaveComposta(const QString& PLista, const QString& PCampos, QChar SeparadorCampos,
                              const QString& SeparadorRegistros, const QString& PFormato = QString());

// Company and branch pairs ("1.1,1.2,2.1"): Opcao 0 one term per pair, 1 the companies only,
// 2 grouped by company. Companies are numbers; a branch is a number, or a text literal when it
// holds "'".
QString MontaSQLEmpresaRevenda(const QString& PListaEmpresas, const QString& PCampoEmpresa,
                               const QString& PCampoRevenda, int Opcao);
