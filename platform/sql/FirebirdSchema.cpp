/*
 * Turns Oracle-style script statements into Firebird DDL and supplies the Oracle objects that
 * Firebird lacks. FirebirdSchema reads the statements once, gathering tables with their later
 * added columns, setting indexes aside and passing the rest through. The gathered tables are
 * written out after that pass, when their column lists are complete. CreateTable then sends the
 * items through type conversion, row-size reduction, quoting and name shortening, and adds a check
 * built from the original Oracle declarations. The name patterns rely on text whose whitespace has
 * already been reduced to single blanks.
 */
#include "platform/sql/FirebirdSchema.h"

#include <QCryptographicHash>
#include <QHash>
#include <QRegularExpression>
#include <vector>

#include "platform/sql/SQLLexer.h"

namespace {

// A row of a Firebird table holds at most 64 KB; a UTF8 character takes up to four bytes.
constexpr int kRowBytes = 64000;
constexpr int kBytesPerCharacter = 4;
// Firebird 3 stores NUMERIC in at most a 64-bit integer, which holds 18 full decimal digits.
constexpr int kLongestNumeric = 18;
constexpr int kLongestName = 31;

// One table gathered over several statements. Items stay in Oracle's wording until CreateTable
// runs, because PrecisionCheck needs the declared NUMBER(p,s) as well as the converted type.
struct TTableDefinition {
    QString Name;
    QStringList Items;  // column definitions and constraints, as Oracle writes them
};

// Trims the ends and turns each run of blanks, tabs and line breaks into one blank.
// FirebirdColumnName depends on this, as it looks for a plain blank after the name.
QString Normalized(const QString& text) {
    return text.simplified();
}

// The items of a parenthesised list, split at the commas of its own level.
QStringList ListItems(const QString& list) {
    QStringList items;
    // Counts open parentheses, so "A NUMBER(10,2), B DATE" gives two items: the comma inside
    // NUMBER(10,2) is met at depth 1 and stays in the text.
    int depth = 0;
    QString current;
    for (const TSQLToken& token : TokenizeSQL(list)) {
        if (token.IsSymbol("("))
            ++depth;
        if (token.IsSymbol(")"))
            --depth;
        if (depth == 0 && token.IsSymbol(",")) {
            items << Normalized(current);
            current.clear();
            continue;
        }
        current += token.Kind == TSQLTokenKind::Space ? QStringLiteral(" ") : token.Text;
    }
    // The last item has no comma after it, so it is added here. An empty list, or blanks after a
    // final comma, add nothing.
    if (!Normalized(current).isEmpty())
        items << Normalized(current);
    return items;
}

// Firebird names are at most 31 characters long, Oracle's 30 bytes; a constraint's name that does not
// fit (nothing refers to it by name) keeps its start and gets a digest of the whole.
QString FirebirdConstraintItem(const QString& item) {
    // Anchored at the start, so it finds table constraints that carry a name; column definitions
    // and unnamed constraints come back unchanged.
    static const QRegularExpression named(QStringLiteral("^CONSTRAINT\\s+(\\S+)"),
                                          QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = named.match(item);
    if (!match.hasMatch() || match.capturedLength(1) <= kLongestName)
        return item;
    // The digest depends on the whole name alone, so two long names with the same first 22
    // characters still differ, and each run yields the same schema.
    const QString digest = QString::fromLatin1(
        QCryptographicHash::hash(match.captured(1).toUtf8(), QCryptographicHash::Md5).toHex().left(8).toUpper());
    QString result = item;
    // 22 characters of the name, the underscore and 8 hexadecimal digits make exactly 31.
    result.replace(match.capturedStart(1), match.capturedLength(1),
                   match.captured(1).left(kLongestName - 9) + QLatin1Char('_') + digest);
    return result;
}

// A column named by a word Firebird reserves (RELEASE) is written quoted; the rewriter quotes it in
// the program's statements.
QString FirebirdColumnName(const QString& item) {
    // FirebirdItems calls this just for items whose type was recognised, and that pattern requires
    // whitespace after the name, so a blank is there to be found.
    const qsizetype blank = item.indexOf(QLatin1Char(' '));
    const QString name = item.left(blank);
    // Upper case matters inside the quotes: Firebird compares quoted names by exact case, while it
    // folds unquoted ones to upper case.
    return IsFirebirdReservedWord(name) ? QLatin1Char('"') + name.toUpper() + QLatin1Char('"') + item.mid(blank) : item;
}

// The word boundary keeps columns such as CHECK_DATE or UNIQUE_ID out, since an underscore counts
// as part of the word.
bool IsConstraint(const QString& item) {
    static const QRegularExpression constraint(QStringLiteral("^(CONSTRAINT|PRIMARY|UNIQUE|FOREIGN|CHECK)\\b"),
                                               QRegularExpression::CaseInsensitiveOption);
    return constraint.match(item).hasMatch();
}

// Bytes a column of this Firebird type takes in a row; 8 for the types that are not text.
int RowBytes(const QString& firebirdType) {
    static const QRegularExpression text(QStringLiteral("^(VAR)?CHAR\\((\\d+)\\)"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = text.match(firebirdType);
    // VARCHAR(60) counts as 60 * 4 + 2 = 242 bytes, the 2 being the length stored with a VARCHAR.
    // An empty type, as constraints have, also counts as 8.
    return match.hasMatch() ? match.captured(2).toInt() * kBytesPerCharacter + 2 : 8;
}

// Start stays -1 for a constraint or an item whose type could not be read, and such an item keeps
// its text. Positions refer to the item before anything in it is replaced.
struct TColumnType {
    qsizetype Start = -1;  // where the type begins in the item
    qsizetype Length = 0;
    QString Firebird;
};

// The declared type of a column definition ("NAME TYPE[(...)] rest").
TColumnType ColumnTypeOf(const QString& item) {
    // Captures the type with its parenthesised size and leaves what follows: in "PRICE
    // NUMBER(10,2) NOT NULL" the match is "NUMBER(10,2)", so NOT NULL survives the replacement.
    static const QRegularExpression type(
        QStringLiteral("^\\S+\\s+([A-Za-z_0-9]+(\\s*\\([^)]*\\))?)"));
    const QRegularExpressionMatch match = type.match(item);
    if (!match.hasMatch())
        return {};
    return {match.capturedStart(1), match.capturedLength(1), FirebirdColumnType(match.captured(1))};
}

// The columns in Firebird's types; long texts become text BLOBs, longest first, while the row would
// not fit.
QStringList FirebirdItems(const QStringList& items) {
    // Runs parallel to items, one entry for each, constraints included, so that the same index
    // serves both lists below.
    std::vector<TColumnType> types;
    int total = 0;
    for (const QString& item : items) {
        types.push_back(IsConstraint(item) ? TColumnType{} : ColumnTypeOf(item));
        if (types.back().Start >= 0)
            total += RowBytes(types.back().Firebird);
    }
    // Five VARCHAR2(4000) columns count 5 * 16002 = 80010 bytes. Turning one into a BLOB leaves
    // 64016, still too many; the second brings the total to 48022 and the loop ends.
    while (total > kRowBytes) {
        std::size_t longest = 0;
        for (std::size_t i = 0; i < types.size(); ++i) {
            // The strict comparison lets the earlier column win among equals, so the choice
            // depends on the order of the items alone.
            if (RowBytes(types[i].Firebird) > RowBytes(types[longest].Firebird))
                longest = i;
        }
        // No text column is left to shorten. Without this exit a table with very many small
        // columns would keep the loop running forever.
        if (RowBytes(types[longest].Firebird) <= 8)
            break;
        // The BLOB still takes 8 bytes in the row, so just the difference comes off the total.
        total -= RowBytes(types[longest].Firebird) - 8;
        types[longest].Firebird = QStringLiteral("BLOB SUB_TYPE TEXT");
    }
    QStringList result;
    for (std::size_t i = 0; i < types.size(); ++i) {
        QString item = items[static_cast<qsizetype>(i)];
        if (types[i].Start >= 0) {
            // The type is replaced before the name is quoted: the quotes would move the text by
            // two characters and Start would no longer point at the type.
            item.replace(types[i].Start, types[i].Length, types[i].Firebird);
            item = FirebirdColumnName(item);
        }
        result << FirebirdConstraintItem(item);
    }
    return result;
}

// Firebird keeps NUMERIC(p,s) in a binary integer of its size and takes any value that fits it; the
// server this engine stands for refuses more integer digits than p - s. One check per table holds
// every such column (a NULL passes).
QString PrecisionCheck(const TTableDefinition& table) {
    // Matches columns declared NUMBER with a precision. A plain NUMBER becomes DOUBLE PRECISION
    // and has no digit limit to keep.
    static const QRegularExpression numeric(QStringLiteral("^(\\S+)\\s+NUMBER\\s*\\(\\s*(\\d+)\\s*(?:,\\s*(\\d+)\\s*)?\\)"),
                                            QRegularExpression::CaseInsensitiveOption);
    QStringList limits;
    for (const QString& item : table.Items) {
        const QRegularExpressionMatch match = numeric.match(item);
        if (!match.hasMatch())
            continue;
        // A missing scale is captured as empty text and read as 0, so NUMBER(5) allows 5 integer
        // digits and NUMBER(10,2) allows 8.
        const int digits = match.captured(2).toInt() - match.captured(3).toInt();
        // With 18 or more integer digits the column already has Firebird's full NUMERIC precision,
        // so no limit is written.
        if (digits >= kLongestNumeric)
            continue;
        // The name must be quoted here just as in the column's definition, or the check would
        // contain a bare reserved word.
        const QString column = IsFirebirdReservedWord(match.captured(1))
                                    ? QLatin1Char('"') + match.captured(1).toUpper() + QLatin1Char('"')
                                    : match.captured(1);
        // The limit is a 1 followed by as many zeros as there are integer digits: NUMBER(10,2)
        // gives ABS(NAME) < 100000000.
        limits << QStringLiteral("ABS(%1) < 1%2").arg(column, QString(digits, QLatin1Char('0')));
    }
    // An empty result tells CreateTable to add no check; an empty CHECK () would be a syntax
    // error.
    if (limits.isEmpty())
        return {};
    return QStringLiteral("CHECK (") + limits.join(QStringLiteral(" AND ")) + QLatin1Char(')');
}

// Takes the check from table.Items and not from the converted list, where NUMBER has become
// NUMERIC and the pattern would find nothing.
QString CreateTable(const TTableDefinition& table) {
    QStringList items = FirebirdItems(table.Items);
    const QString check = PrecisionCheck(table);
    if (!check.isEmpty())
        items << check;
    return QStringLiteral("CREATE TABLE ") + table.Name + QStringLiteral(" (\n    ") +
           items.join(QStringLiteral(",\n    ")) + QStringLiteral("\n)");
}

}  // namespace

// The comparison ignores letter case. Column definitions and precision checks both ask here, so a
// word added to the list is quoted in both places.
bool IsFirebirdReservedWord(const QString& word) {
    // The words Firebird 3 reserves that the suite's tables take as column names.
    static const QStringList reserved = {QStringLiteral("RELEASE")};
    return reserved.contains(word.toUpper());
}

QString FirebirdColumnType(const QString& oracleType) {
    // Captures name, size and scale. A BYTE or CHAR length unit is accepted and dropped, so
    // VARCHAR2(60 CHAR) becomes VARCHAR(60), whose length Firebird counts in characters.
    static const QRegularExpression typed(
        QStringLiteral("^([A-Za-z_0-9]+)\\s*(?:\\(\\s*(\\d+)\\s*(?:(?:BYTE|CHAR)\\s*)?(?:,\\s*(\\d+)\\s*)?\\))?$"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = typed.match(oracleType.trimmed());
    // A type of another shape, such as one made of several words, goes through as written.
    if (!match.hasMatch())
        return oracleType;
    const QString name = match.captured(1).toUpper();
    const QString size = match.captured(2);
    const int scale = match.captured(3).toInt();
    if (name == QLatin1String("VARCHAR2") || name == QLatin1String("NVARCHAR2") || name == QLatin1String("VARCHAR"))
        return QStringLiteral("VARCHAR(%1)").arg(size.isEmpty() ? QStringLiteral("4000") : size);
    if (name == QLatin1String("CHAR") || name == QLatin1String("NCHAR"))
        return QStringLiteral("CHAR(%1)").arg(size.isEmpty() ? QStringLiteral("1") : size);
    if (name == QLatin1String("NUMBER") || name == QLatin1String("NUMERIC") || name == QLatin1String("DECIMAL")) {
        // Oracle's NUMBER without a precision keeps whatever decimals it is given, which a
        // fixed-scale NUMERIC would round away.
        if (size.isEmpty())
            return QStringLiteral("DOUBLE PRECISION");
        // Precision is capped and the scale kept: NUMBER(22,4) becomes NUMERIC(18,4), and
        // NUMBER(5) becomes NUMERIC(5,0).
        return QStringLiteral("NUMERIC(%1,%2)").arg(std::min(size.toInt(), kLongestNumeric)).arg(scale);
    }
    if (name == QLatin1String("INTEGER") || name == QLatin1String("INT"))
        return QStringLiteral("BIGINT");
    if (name == QLatin1String("FLOAT"))
        return QStringLiteral("DOUBLE PRECISION");
    // Oracle's DATE carries a time of day, which Firebird's DATE in dialect 3 would lose.
    if (name == QLatin1String("DATE") || name == QLatin1String("TIMESTAMP"))
        return QStringLiteral("TIMESTAMP");
    if (name == QLatin1String("CLOB") || name == QLatin1String("LONG"))
        return QStringLiteral("BLOB SUB_TYPE TEXT");
    if (name == QLatin1String("BLOB") || name == QLatin1String("RAW"))
        return QStringLiteral("BLOB");
    return oracleType;
}

TFirebirdSchema FirebirdSchema(const QStringList& oracleStatements) {
    // The greedy body runs to the last parenthesis, which must end the statement. A CREATE TABLE
    // with clauses after it does not match and lands in Statements as written.
    static const QRegularExpression createTable(QStringLiteral("^CREATE\\s+TABLE\\s+(\\S+)\\s*\\((.*)\\)$"),
                                                QRegularExpression::CaseInsensitiveOption |
                                                    QRegularExpression::DotMatchesEverythingOption);
    // ADD CONSTRAINT matches as well: the constraint joins the table's items and is recognised
    // later by IsConstraint.
    static const QRegularExpression addColumn(
        QStringLiteral("^ALTER\\s+TABLE\\s+(\\S+)\\s+ADD\\s+(?:COLUMN\\s+)?(.*)$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression createIndex(QStringLiteral("^CREATE\\s+(UNIQUE\\s+)?INDEX\\b"),
                                                QRegularExpression::CaseInsensitiveOption);

    // Kept in script order for the output. The hash stores positions and not pointers, because the
    // vector moves its elements as it grows.
    std::vector<TTableDefinition> tables;
    QHash<QString, std::size_t> byName;
    QStringList indexes;
    TFirebirdSchema schema;
    for (const QString& statement : oracleStatements) {
        // Comments go: the table is written anew.
        QString text;
        for (const TSQLToken& token : TokenizeSQL(statement))
            text += token.Kind == TSQLTokenKind::Space ? QStringLiteral(" ") : token.Text;
        text = Normalized(text);
        if (const QRegularExpressionMatch match = createTable.match(text); match.hasMatch()) {
            // The upper-case key lets an ALTER TABLE find its table however either statement
            // spells the name; the spelling of CREATE TABLE is the one written out.
            byName.insert(match.captured(1).toUpper(), tables.size());
            tables.push_back({match.captured(1), ListItems(match.captured(2))});
            continue;
        }
        if (const QRegularExpressionMatch match = addColumn.match(text); match.hasMatch()) {
            const auto found = byName.constFind(match.captured(1).toUpper());
            // A table that these statements did not create has no definition to extend, so its
            // ALTER TABLE falls through to Statements.
            if (found != byName.constEnd()) {
                QString added = match.captured(2).trimmed();
                // ADD (c1 t1, c2 t2): several columns at once.
                if (added.startsWith(QLatin1Char('(')) && added.endsWith(QLatin1Char(')')))
                    tables[found.value()].Items << ListItems(added.mid(1, added.size() - 2));
                else
                    tables[found.value()].Items << added;
                continue;
            }
        }
        if (createIndex.match(text).hasMatch()) {
            indexes << text;
            continue;
        }
        // Keeps the original text, comments and spacing included, unlike the normalised copy used
        // for matching.
        schema.Statements << statement;
    }
    // Waits until the whole list is read, since an ADD may come long after its CREATE TABLE.
    // Indexes follow all the tables, so the tables and columns they name exist by then.
    for (const TTableDefinition& table : tables)
        schema.Definitions << CreateTable(table);
    schema.Definitions << indexes;
    return schema;
}

// The order of the list matters, as DUAL must exist before its row. In TO_CHAR, YYYY is replaced
// before YY, which would otherwise match inside it. TO_DATE shortens HH24 to HH so that positions
// in the format equal positions in the text: in 'DD/MM/YYYY HH24:MI' the minutes then stand at 15
// in both. It therefore needs parts of full width, and parts absent from the format default to 1
// for the date and 0 for the time. ORA_TRUNC_DATE subtracts YEARDAY directly because it counts
// from 0, while DAY counts from 1.
QStringList FirebirdCompatibilityStatements() {
    // Dates are timestamps; the formats are the ones the program writes (YYYY, RRRR, MM, DD,
    // HH24, MI, SS).
    return {
        QStringLiteral("CREATE TABLE DUAL (DUMMY VARCHAR(1))"),
        QStringLiteral("INSERT INTO DUAL (DUMMY) VALUES ('X')"),
        // The Oracle catalogue the program asks: this session, and the tables' keys and columns.
        QStringLiteral("CREATE VIEW V$MYSTAT (SID, \"STATISTIC#\", \"VALUE\") AS "
                       "SELECT CURRENT_CONNECTION, 0, 0 FROM RDB$DATABASE"),
        QStringLiteral("CREATE VIEW GV$SESSION (INST_ID, SID, AUDSID, USERNAME, STATUS) AS "
                       "SELECT 1, CURRENT_CONNECTION, CURRENT_CONNECTION, CURRENT_USER, 'ACTIVE' FROM RDB$DATABASE"),
        QStringLiteral("CREATE VIEW V$INSTANCE (INSTANCE_NUMBER, INSTANCE_NAME, HOST_NAME, VERSION, STATUS) AS "
                       "SELECT 1, 'QUELTA', 'localhost', RDB$GET_CONTEXT('SYSTEM', 'ENGINE_VERSION'), 'OPEN' "
                       "FROM RDB$DATABASE"),
        QStringLiteral("CREATE VIEW USER_CONSTRAINTS (CONSTRAINT_NAME, CONSTRAINT_TYPE, TABLE_NAME, STATUS) AS "
                       "SELECT TRIM(RDB$CONSTRAINT_NAME), 'P', TRIM(RDB$RELATION_NAME), 'ENABLED' "
                       "FROM RDB$RELATION_CONSTRAINTS WHERE RDB$CONSTRAINT_TYPE = 'PRIMARY KEY'"),
        QStringLiteral("CREATE VIEW USER_CONS_COLUMNS (CONSTRAINT_NAME, TABLE_NAME, COLUMN_NAME, \"POSITION\") AS "
                       "SELECT TRIM(C.RDB$CONSTRAINT_NAME), TRIM(C.RDB$RELATION_NAME), TRIM(S.RDB$FIELD_NAME), "
                       "S.RDB$FIELD_POSITION + 1 FROM RDB$RELATION_CONSTRAINTS C "
                       "JOIN RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME = C.RDB$INDEX_NAME "
                       "WHERE C.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY'"),
        QStringLiteral("CREATE VIEW USER_TAB_COLUMNS (TABLE_NAME, COLUMN_NAME, DATA_TYPE, COLUMN_ID) AS "
                       "SELECT TRIM(R.RDB$RELATION_NAME), TRIM(R.RDB$FIELD_NAME), "
                       "CASE F.RDB$FIELD_TYPE WHEN 37 THEN 'VARCHAR2' WHEN 14 THEN 'CHAR' WHEN 35 THEN 'DATE' "
                       "WHEN 261 THEN IIF(F.RDB$FIELD_SUB_TYPE = 1, 'CLOB', 'BLOB') ELSE 'NUMBER' END, "
                       "R.RDB$FIELD_POSITION + 1 FROM RDB$RELATION_FIELDS R "
                       "JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = R.RDB$FIELD_SOURCE "
                       "WHERE COALESCE(R.RDB$SYSTEM_FLAG, 0) = 0"),
        QStringLiteral(
            "CREATE FUNCTION ORA_SYSDATE RETURNS TIMESTAMP AS\n"
            "BEGIN\n"
            "  RETURN DATEADD(-EXTRACT(MILLISECOND FROM LOCALTIMESTAMP) MILLISECOND TO LOCALTIMESTAMP);\n"
            "END"),
        QStringLiteral(
            "CREATE FUNCTION TO_CHAR (VALOR TIMESTAMP, FORMATO VARCHAR(60) = 'DD/MM/YYYY') RETURNS VARCHAR(60) AS\n"
            "DECLARE TEXTO VARCHAR(60);\n"
            "BEGIN\n"
            "  IF (VALOR IS NULL) THEN RETURN NULL;\n"
            "  TEXTO = UPPER(FORMATO);\n"
            "  TEXTO = REPLACE(TEXTO, 'YYYY', LPAD(EXTRACT(YEAR FROM VALOR), 4, '0'));\n"
            "  TEXTO = REPLACE(TEXTO, 'RRRR', LPAD(EXTRACT(YEAR FROM VALOR), 4, '0'));\n"
            "  TEXTO = REPLACE(TEXTO, 'HH24', LPAD(EXTRACT(HOUR FROM VALOR), 2, '0'));\n"
            "  TEXTO = REPLACE(TEXTO, 'MI', LPAD(EXTRACT(MINUTE FROM VALOR), 2, '0'));\n"
            "  TEXTO = REPLACE(TEXTO, 'SS', LPAD(TRUNC(EXTRACT(SECOND FROM VALOR)), 2, '0'));\n"
            "  TEXTO = REPLACE(TEXTO, 'MM', LPAD(EXTRACT(MONTH FROM VALOR), 2, '0'));\n"
            "  TEXTO = REPLACE(TEXTO, 'DD', LPAD(EXTRACT(DAY FROM VALOR), 2, '0'));\n"
            "  TEXTO = REPLACE(TEXTO, 'YY', LPAD(MOD(EXTRACT(YEAR FROM VALOR), 100), 2, '0'));\n"
            "  RETURN TEXTO;\n"
            "END"),
        QStringLiteral(
            "CREATE FUNCTION TO_DATE (TEXTO VARCHAR(60), FORMATO VARCHAR(60) = 'DD/MM/YYYY') RETURNS TIMESTAMP AS\n"
            "DECLARE F VARCHAR(60);\n"
            "DECLARE ANO INTEGER = 1;\n"
            "DECLARE MES INTEGER = 1;\n"
            "DECLARE DIA INTEGER = 1;\n"
            "DECLARE HORA INTEGER = 0;\n"
            "DECLARE MINUTO INTEGER = 0;\n"
            "DECLARE SEGUNDO INTEGER = 0;\n"
            "DECLARE P INTEGER;\n"
            "BEGIN\n"
            "  IF (TEXTO IS NULL) THEN RETURN NULL;\n"
            "  F = REPLACE(UPPER(FORMATO), 'HH24', 'HH');\n"
            "  P = POSITION('YYYY', F); IF (P > 0) THEN ANO = SUBSTRING(TEXTO FROM P FOR 4);\n"
            "  P = POSITION('RRRR', F); IF (P > 0) THEN ANO = SUBSTRING(TEXTO FROM P FOR 4);\n"
            "  P = POSITION('MM', F); IF (P > 0) THEN MES = SUBSTRING(TEXTO FROM P FOR 2);\n"
            "  P = POSITION('DD', F); IF (P > 0) THEN DIA = SUBSTRING(TEXTO FROM P FOR 2);\n"
            "  P = POSITION('HH', F); IF (P > 0) THEN HORA = SUBSTRING(TEXTO FROM P FOR 2);\n"
            "  P = POSITION('MI', F); IF (P > 0) THEN MINUTO = SUBSTRING(TEXTO FROM P FOR 2);\n"
            "  P = POSITION('SS', F); IF (P > 0) THEN SEGUNDO = SUBSTRING(TEXTO FROM P FOR 2);\n"
            "  RETURN DATEADD(SEGUNDO SECOND TO DATEADD(MINUTO MINUTE TO DATEADD(HORA HOUR TO\n"
            "    CAST(LPAD(ANO, 4, '0') || '-' || LPAD(MES, 2, '0') || '-' || LPAD(DIA, 2, '0') AS TIMESTAMP))));\n"
            "END"),
        QStringLiteral(
            "CREATE FUNCTION ORA_TRUNC_DATE (VALOR TIMESTAMP, FORMATO VARCHAR(10)) RETURNS TIMESTAMP AS\n"
            "DECLARE DIA DATE;\n"
            "BEGIN\n"
            "  DIA = CAST(VALOR AS DATE);\n"
            "  IF (UPPER(FORMATO) IN ('MM', 'MON', 'MONTH')) THEN\n"
            "    RETURN DATEADD(1 - EXTRACT(DAY FROM DIA) DAY TO DIA);\n"
            "  IF (UPPER(FORMATO) IN ('YYYY', 'YEAR', 'RRRR')) THEN\n"
            "    RETURN DATEADD(-EXTRACT(YEARDAY FROM DIA) DAY TO DIA);\n"
            "  RETURN DIA;\n"
            "END"),
        QStringLiteral(
            "CREATE FUNCTION ADD_MONTHS (VALOR TIMESTAMP, MESES INTEGER) RETURNS TIMESTAMP AS\n"
            "BEGIN\n"
            "  RETURN DATEADD(MESES MONTH TO VALOR);\n"
            "END"),
        QStringLiteral(
            "CREATE FUNCTION LAST_DAY (VALOR TIMESTAMP) RETURNS TIMESTAMP AS\n"
            "BEGIN\n"
            "  RETURN DATEADD(-EXTRACT(DAY FROM VALOR) DAY TO DATEADD(1 MONTH TO VALOR));\n"
            "END"),
        QStringLiteral(
            "CREATE FUNCTION TO_NUMBER (TEXTO VARCHAR(100)) RETURNS DOUBLE PRECISION AS\n"
            "BEGIN\n"
            "  RETURN CAST(TRIM(TEXTO) AS DOUBLE PRECISION);\n"
            "END"),
    };
}
