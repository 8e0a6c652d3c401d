/*
 * Pins the SQL text built from lists of values: single formatted items, in-lists split into
 * blocks, composite keys and company/branch filters. Expected texts are compared whole, so blanks
 * and line breaks in them count. Values written bare must be numbers, and EsperaRecusa checks that
 * anything else raises EConvertError naming the value. Values written as text have their quotes
 * doubled instead. The long lists made by Sequencia test the exact item at which a new block
 * begins.
 */
#include <gtest/gtest.h>

#include <QStringList>

#include "core/sql/QORUtilsSQLClausulas.h"
#include "platform/text/Exceptions.h"

namespace {

// Both ends are included: Sequencia(1, 3) gives "1,2,3". The separator can carry a prefix for the
// following items, which the company test uses to write "1.1,1.2,1.3".
QString Sequencia(int de, int ate, const QString& separador = QStringLiteral(",")) {
    QStringList itens;
    for (int i = de; i <= ate; ++i) {
        itens << QString::number(i);
    }
    return itens.join(separador);
}

// A value, its type letter and the item expected. The refusal test leaves esperado empty, since no
// text comes back there.
struct TCasoValor {
    QString valor;
    QString tipo;
    QString esperado;
};

// An item ends in a comma, ready for the next one. Type F reads dots as thousands marks and the
// comma as decimal mark, so "1.234,56" becomes 1234.56, while N passes a number already in SQL
// form. An empty value gives NULL even for the unknown type X; a filled value of type X gives
// nothing at all, not even the comma.
TEST(FormataValorSQL, WritesOneItemOfAValueList) {
    const TCasoValor casos[] = {
        {QStringLiteral("1.234,56"), QStringLiteral("F"), QStringLiteral("1234.56,")},
        {QStringLiteral("D'AVILA"), QStringLiteral("A"), QStringLiteral("'D''AVILA',")},
        // Quotes are part of the value: a text is stored as it was given.
        {QStringLiteral("'JOAO'"), QStringLiteral("A"), QStringLiteral("'''JOAO''',")},
        {QStringLiteral("''"), QStringLiteral("A"), QStringLiteral("'''''',")},
        {QStringLiteral("-1.234,5"), QStringLiteral("F"), QStringLiteral("-1234.5,")},
        {QStringLiteral("-12.5"), QStringLiteral("N"), QStringLiteral("-12.5,")},
        {QStringLiteral("+3"), QStringLiteral("N"), QStringLiteral("+3,")},
        {QStringLiteral("COMPRA"), QStringLiteral("Alfa"), QStringLiteral("'COMPRA',")},
        {QStringLiteral("42"), QStringLiteral("N"), QStringLiteral("42,")},
        {QString(), QStringLiteral("A"), QStringLiteral("NULL,")},
        {QString(), QStringLiteral("N"), QStringLiteral("NULL,")},
        {QString(), QStringLiteral("X"), QStringLiteral("NULL,")},
        {QStringLiteral("7"), QStringLiteral("X"), QString()},
    };
    for (const TCasoValor& caso : casos) {
        EXPECT_EQ(FormataValorSQL(caso.valor, caso.tipo, QStringLiteral("ORACLE")), caso.esperado)
            << caso.valor.toStdString() << " " << caso.tipo.toStdString();
    }
}

// What goes into SQL bare must be a number; anything else is refused, naming the value.
template <typename Chamada>
void EsperaRecusa(const QString& valor, Chamada chamada) {
    try {
        chamada();
        // Reached only when the call did not raise. Another kind of exception is not caught here
        // and fails the test by itself.
        ADD_FAILURE() << "accepted " << valor.toStdString();
    } catch (const EConvertError& e) {
        // The message must contain the offending value, so that a user can find it in a long list.
        EXPECT_TRUE(e.Message().contains(valor)) << e.Message().toStdString();
    }
}

// The type decides what counts as a number: "1,5" is refused as N although F accepts a decimal
// comma. An exponent, a lone sign and a second decimal mark are refused too.
TEST(FormataValorSQL, NumbersThatAreNotNumbersAreRefused) {
    const TCasoValor casos[] = {
        {QStringLiteral("0; DELETE FROM GER_USUARIO"), QStringLiteral("N"), {}},
        {QStringLiteral("1 or 1=1"), QStringLiteral("N"), {}},
        {QStringLiteral("1,5"), QStringLiteral("N"), {}},
        {QStringLiteral("1.2.3"), QStringLiteral("N"), {}},
        {QStringLiteral("-"), QStringLiteral("N"), {}},
        {QStringLiteral("1e5"), QStringLiteral("N"), {}},
        {QStringLiteral("abc"), QStringLiteral("F"), {}},
        {QStringLiteral("1,5,6"), QStringLiteral("F"), {}},
        {QStringLiteral("0); DROP TABLE GER_USUARIO"), QStringLiteral("F"), {}},
    };
    for (const TCasoValor& caso : casos) {
        EsperaRecusa(caso.valor, [&] { FormataValorSQL(caso.valor, caso.tipo, QStringLiteral("ORACLE")); });
    }
}

// SQLSERVER gets the ISO form with style 126, which does not depend on the session's day and month
// order; 01/03/2019 is the first of March in both outputs. DataHoraPSql returns the bare literal,
// without the list comma that FormataValorSQL adds.
TEST(FormataValorSQL, DateReadInShortFormBecomesTheKindsLiteral) {
    EXPECT_EQ(FormataValorSQL(QStringLiteral("01/03/2019"), QStringLiteral("D"), QStringLiteral("ORACLE")),
              QStringLiteral("TO_DATE('01/03/2019','DD/MM/YYYY'),"));
    EXPECT_EQ(FormataValorSQL(QStringLiteral("01/03/2019"), QStringLiteral("D"), QStringLiteral("SQLSERVER")),
              QStringLiteral("convert(datetime, '2019-03-01T00:00:00', 126),"));
    EXPECT_EQ(DataHoraPSql(QStringLiteral("ORACLE"), EncodeDateTime(2019, 3, 1, 10, 20, 30, 0)),
              QStringLiteral("TO_DATE('01/03/2019 10:20:30','DD/MM/YYYY HH24:MI:SS')"));
}

// One call of a clause builder: a comma-separated list, the operator, the largest number of values
// per block, and whether the values are written as quoted text.
struct TCasoClausula {
    const char* nome;
    QString lista;
    QString operador;  // empty: MontaClausulaIn
    int bloco;
    bool aspas;
    QString esperado;
};

class MontaClausulaTest : public testing::TestWithParam<TCasoClausula> {};

// Runs the same kind of case through both builders. They differ on a single value: MontaClausulaIn
// writes X = 7, while MontaClausulaLista keeps its operator and writes X in (7).
TEST_P(MontaClausulaTest, BuildsBlocksOfValues) {
    const TCasoClausula& caso = GetParam();
    const QString campo = QStringLiteral("X");
    const QString resultado =
        caso.operador.isEmpty()
            ? MontaClausulaIn(campo, caso.lista, caso.bloco, caso.aspas)
            : MontaClausulaLista(campo, caso.lista, caso.operador, caso.bloco, caso.aspas);
    // Compared as std::string so that a failure prints readable text.
    EXPECT_EQ(resultado.toStdString(), caso.esperado.toStdString());
}

// With blocks of two, "1,2,3,4,5" splits into (1, 2), (3, 4) and (5), each on its own line. An
// empty list gives an empty text, not a clause without values. Quoted items lose the blank after
// the comma, but bare numbers keep it, hence the two blanks before 2.5. Quotes already around a
// value are part of it and are doubled: 'A' comes out as '''A'''.
INSTANTIATE_TEST_SUITE_P(
    Casos, MontaClausulaTest,
    testing::Values(TCasoClausula{"InOneValue", QStringLiteral("7"), QString(), 995, false,
                                  QStringLiteral("(  (X = 7)  )")},
                    TCasoClausula{"ListOneValue", QStringLiteral("7"), QStringLiteral("in"), 995, false,
                                  QStringLiteral("(  (X in (7))  )")},
                    TCasoClausula{"InBlocksOfTwo", QStringLiteral("1,2,3,4,5"), QString(), 2, false,
                                  QStringLiteral("( (X in (1, 2)) \nor (X in (3, 4)) \nor (X in (5))  )")},
                    TCasoClausula{"ListBlocksOfTwo", QStringLiteral("1,2,3"), QStringLiteral("not in"), 2,
                                  false, QStringLiteral("( (X not in (1, 2)) \nor (X not in (3))  )")},
                    TCasoClausula{"InOneBlock", QStringLiteral("1,2,3"), QString(), 995, false,
                                  QStringLiteral("(  (X in (1, 2, 3))  )")},
                    TCasoClausula{"EmptyList", QString(), QString(), 995, false, QString()},
                    TCasoClausula{"QuotedValuesKeepTheirQuotesDoubled", QStringLiteral("A, D'AVILA"),
                                  QString(), 995, true, QStringLiteral("(  (X in ('A', 'D''AVILA'))  )")},
                    TCasoClausula{"QuotedValuesAreQuotedAsGiven", QStringLiteral("'A',''"), QString(), 995,
                                  true, QStringLiteral("(  (X in ('''A''', ''''''))  )")},
                    TCasoClausula{"SignedAndDecimalNumbers", QStringLiteral("-1, 2.5, +3"), QString(), 995,
                                  false, QStringLiteral("(  (X in (-1,  2.5,  +3))  )")},
                    TCasoClausula{"QuotedOneValue", QStringLiteral("A"), QString(), 995, true,
                                  QStringLiteral("(  (X = 'A')  )")}),
    [](const testing::TestParamInfo<TCasoClausula>& info) { return std::string(info.param.nome); });

// One value over the block size must open exactly one more block holding only 996. Blocks of 995
// stay under the 1000 values that Oracle allows in an in-list.
TEST(MontaClausulaIn, CallersBlockOf995SplitsOnceAfter995Values) {
    const QString resultado = MontaClausulaIn(QStringLiteral("X"), Sequencia(1, 996), 995, false);
    EXPECT_EQ(resultado.count(QStringLiteral("\nor (X in (")), 1);
    EXPECT_TRUE(resultado.contains(QStringLiteral("994, 995)) \nor (X in (996))  )")));
    EXPECT_TRUE(resultado.startsWith(QStringLiteral("( (X in (1, 2, ")));
}

TEST(MontaClausulaIn, ValuesThatAreNotNumbersAreRefused) {
    // Each pair is a list and the one item the message must name. The list is split at commas
    // first, so "1,2,3 or 1=1" is refused for "3 or 1=1" alone.
    const QString casos[][2] = {{QStringLiteral("1) or (1=1"), QStringLiteral("1) or (1=1")},
                                {QStringLiteral("1,2,3 or 1=1"), QStringLiteral("3 or 1=1")},
                                {QStringLiteral("A"), QStringLiteral("A")}};
    for (const auto& [lista, valor] : casos) {
        EsperaRecusa(valor, [&] { MontaClausulaIn(QStringLiteral("X"), lista, 995, false); });
        EsperaRecusa(
            valor, [&] { MontaClausulaLista(QStringLiteral("X"), lista, QStringLiteral("in"), 995, false); });
    }
    // An empty item between two commas is not a number either, so it is refused rather than
    // skipped.
    EXPECT_THROW(MontaClausulaIn(QStringLiteral("X"), QStringLiteral("1,,2"), 995, false), EConvertError);
}

// A dot separates the fields of one item: "1.20" with EMPRESA and NUMERO means EMPRESA = 1 and
// NUMERO = 20. With two fields "1.2.3" is cut at the first dot only, which leaves 2.3 for the last
// one.
TEST(MontaSQLChaves, DottedItemsBecomeKeyTerms) {
    EXPECT_EQ(
        MontaSQLChaves({QStringLiteral("EMPRESA"), QStringLiteral("NUMERO")}, QStringLiteral("1.20,1.21")),
        QStringLiteral("((EMPRESA = 1 and NUMERO = 20 ) or ( EMPRESA = 1 and NUMERO = 21))"));
    // Blanks separate items as commas do; the last field takes the rest of the item.
    EXPECT_EQ(MontaSQLChaves({QStringLiteral("A"), QStringLiteral("B")}, QStringLiteral("1.2.3 4.5")),
              QStringLiteral("((A = 1 and B = 2.3 ) or ( A = 4 and B = 5))"));
    // The second item splits into 1 and "1=1"; the first part is a valid number, and the second
    // must stop the whole call.
    EsperaRecusa(QStringLiteral("1=1"), [] {
        MontaSQLChaves({QStringLiteral("A"), QStringLiteral("B")}, QStringLiteral("1.2 1.1=1"));
    });
}

// A list of records and the fields they fill. Records are separated by commas, the values inside a
// record by "|", and the field names and formats by semicolons.
struct TCasoChave {
    const char* nome;
    QString lista;
    QString campos;
    // Empty leaves the quoting to the field marks and the values. Otherwise there is one letter
    // per field: N for a bare value, S for quoted text.
    QString formato;
    QString esperado;
};

class MontaSQLChaveCompostaTest : public testing::TestWithParam<TCasoChave> {};

TEST_P(MontaSQLChaveCompostaTest, BuildsRecordTerms) {
    const TCasoChave& caso = GetParam();
    EXPECT_EQ(
        MontaSQLChaveComposta(caso.lista, caso.campos, QLatin1Char('|'), QStringLiteral(","), caso.formato)
            .toStdString(),
        caso.esperado.toStdString());
}

// Two fields without formats are grouped by the first value, so 1|A,1|B,2|C gives one list for 1
// and another for 2. Three fields, or two with formats, give one term per record. A field name in
// double quotes, or a value holding an apostrophe, makes the value text. Under format N an empty
// value becomes -1, and surplus parts stay with the last field, as in B = 2|3.
INSTANTIATE_TEST_SUITE_P(
    Casos, MontaSQLChaveCompostaTest,
    testing::Values(TCasoChave{"TwoFieldsShareTheFirstValue", QStringLiteral("1|A,1|B,2|C"),
                               QStringLiteral("F1;F2"), QString(),
                               QStringLiteral("(F1 = 1 and F2 in (A,B) or F1 = 2 and F2 in (C))")},
                    TCasoChave{"TextFieldMarkedByDoubleQuote", QStringLiteral("1|A,1|D'AVILA"),
                               QStringLiteral("F1;\"F2\""), QString(),
                               QStringLiteral("(F1 = 1 and F2 in ('A','D''AVILA'))")},
                    TCasoChave{"ValueHoldingQuoteIsText", QStringLiteral("1|2|'X',3|4|D'AVILA"),
                               QStringLiteral("A;B;C"), QString(),
                               QStringLiteral("(A = 1 and B = 2 and C = '''X''' or A = 3 and B = 4 and C = "
                                              "'D''AVILA')")},
                    TCasoChave{"FormatsQuoteTextAndFillEmptyBareValues", QStringLiteral("1|A'B,|C"),
                               QStringLiteral("F1;'F2'"), QStringLiteral("N;S"),
                               QStringLiteral("(F1 = 1 and F2 = 'A''B' or F1 = -1 and F2 = 'C')")},
                    TCasoChave{"FormatsLastFieldTakesTheRest", QStringLiteral("1|2|3"), QStringLiteral("A;B"),
                               QStringLiteral("N;N"), QStringLiteral("(A = 1 and B = 2|3)")}),
    [](const testing::TestParamInfo<TCasoChave>& info) { return std::string(info.param.nome); });

// All 952 records share first value 1, so only the size limit can close the list. Values 1 to 951
// fill the first one, and 952 opens a second term that repeats F1 = 1.
TEST(MontaSQLChaveComposta, ListClosesAfter951ValuesOfTheSameFirstValue) {
    QStringList registros;
    for (int i = 1; i <= 952; ++i) {
        registros << QStringLiteral("1|%1").arg(i);
    }
    const QString resultado = MontaSQLChaveComposta(registros.join(QLatin1Char(',')), QStringLiteral("F1;F2"),
                                                    QLatin1Char('|'), QStringLiteral(","));
    EXPECT_EQ(resultado, QStringLiteral("(F1 = 1 and F2 in (") + Sequencia(1, 951) +
                             QStringLiteral(") or F1 = 1 and F2 in (952))"));
}

// A list of "company.branch" pairs and the shape of filter asked for.
struct TCasoEmpresa {
    const char* nome;
    QString lista;
    // 0 writes one term per pair, 1 writes the companies alone, and 2 gathers the branches of each
    // company in an in-list.
    int opcao;
    QString esperado;
};

class MontaSQLEmpresaRevendaTest : public testing::TestWithParam<TCasoEmpresa> {};

TEST_P(MontaSQLEmpresaRevendaTest, BuildsCompanyAndBranchTerms) {
    const TCasoEmpresa& caso = GetParam();
    EXPECT_EQ(
        MontaSQLEmpresaRevenda(caso.lista, QStringLiteral("EMPRESA"), QStringLiteral("REVENDA"), caso.opcao)
            .toStdString(),
        caso.esperado.toStdString());
}

// An empty or blank list still gives a filter, on company 0 and branch 0, instead of no condition
// at all. A pair without a branch, "2.", reads as branch -1. Option 2 with a single pair writes
// the plain pair term, and option 1 keeps repeated companies, as in (1,1,2). A branch holding an
// apostrophe is written as quoted text.
INSTANTIATE_TEST_SUITE_P(
    Casos, MontaSQLEmpresaRevendaTest,
    testing::Values(
        TCasoEmpresa{
            "GroupedByCompany", QStringLiteral("1.1,1.2,2.1"), 2,
            QStringLiteral("((EMPRESA = 1 and REVENDA in (1,2)) or (EMPRESA = 2 and REVENDA in (1)))")},
        TCasoEmpresa{"CompaniesOnly", QStringLiteral("1.1,1.2,2.1"), 1, QStringLiteral("EMPRESA in (1,1,2)")},
        TCasoEmpresa{"EmptyListIsZeroZero", QString(), 0, QStringLiteral("(EMPRESA = 0 and REVENDA = 0)")},
        TCasoEmpresa{"BlankListIsZeroZero", QStringLiteral("  "), 0,
                     QStringLiteral("(EMPRESA = 0 and REVENDA = 0)")},
        TCasoEmpresa{"OnePairAsksForGroupsGetsTerms", QStringLiteral("3.4"), 2,
                     QStringLiteral("(EMPRESA = 3 and REVENDA = 4)")},
        TCasoEmpresa{"PairTerms", QStringLiteral("1.1,2."), 0,
                     QStringLiteral("(EMPRESA = 1 and REVENDA = 1) or (EMPRESA = 2 and REVENDA = -1)")},
        TCasoEmpresa{
            "QuotedBranchIsText", QStringLiteral("1.'A',1.B'C"), 0,
            QStringLiteral("(EMPRESA = 1 and REVENDA = '''A''') or (EMPRESA = 1 and REVENDA = 'B''C')")},
        TCasoEmpresa{"SignedNumbers", QStringLiteral("-1.+2"), 0,
                     QStringLiteral("(EMPRESA = -1 and REVENDA = +2)")}),
    [](const testing::TestParamInfo<TCasoEmpresa>& info) { return std::string(info.param.nome); });

TEST(MontaSQLEmpresaRevenda, CompaniesAndBareBranchesThatAreNotNumbersAreRefused) {
    const QString casos[][2] = {{QStringLiteral("1) or (1=1.1"), QStringLiteral("1) or (1=1")},
                                {QStringLiteral("1.1,X.2"), QStringLiteral("X")},
                                {QStringLiteral("1.1 or 1=1"), QStringLiteral("1 or 1=1")}};
    for (const auto& [lista, valor] : casos) {
        // The list is checked whatever the option: "1.1 or 1=1" is refused even by option 1, which
        // writes no branches.
        for (int opcao : {0, 1, 2}) {
            EsperaRecusa(valor, [&] {
                MontaSQLEmpresaRevenda(lista, QStringLiteral("EMPRESA"), QStringLiteral("REVENDA"), opcao);
            });
        }
    }
}

// All 901 pairs have company 1, so the second group can only come from the size limit: it opens at
// the 901st pair and repeats E = 1.
TEST(MontaSQLEmpresaRevenda, NewGroupAfter900ItemsOfTheSameCompany) {
    // The separator ",1." puts the company before each branch after the first, and the leading
    // "1." does it for the first: "1.1,1.2" and so on up to "1.901".
    const QString lista = QStringLiteral("1.") + Sequencia(1, 901, QStringLiteral(",1."));
    EXPECT_EQ(MontaSQLEmpresaRevenda(lista, QStringLiteral("E"), QStringLiteral("R"), 2),
              QStringLiteral("((E = 1 and R in (") + Sequencia(1, 900) +
                  QStringLiteral(")) or (E = 1 and R in (901)))"));
}

}  // namespace
