#include "platform/sql/ColumnRules.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>

#include "platform/sql/DeclaredType.h"
#include "platform/sql/SQLLexer.h"

namespace {

using TArgs = sqlite3_value**;

QString Text(sqlite3_value* value) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
    return QString::fromUtf8(text, sqlite3_value_bytes(value));
}

// "T"."C", as the server names a column in its errors.
QString ColumnName(TArgs table, TArgs column) {
    return QStringLiteral("\"%1\".\"%2\"").arg(Text(*table), Text(*column));
}

void Fail(sqlite3_context* context, const QString& message) {
    sqlite3_result_error(context, message.toUtf8().constData(), -1);
}

bool IsNumber(sqlite3_value* value) {
    const int type = sqlite3_value_type(value);
    return type == SQLITE_INTEGER || type == SQLITE_FLOAT;
}

// ORA_CHECK_TEXT(value, size, table, column): the length in characters, as the connection counts
// them (CharLength=1).
void CheckText(sqlite3_context* context, int, TArgs argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return sqlite3_result_null(context);
    const int size = sqlite3_value_int(argv[1]);
    const qsizetype length = sqlite3_value_type(argv[0]) == SQLITE_BLOB ? sqlite3_value_bytes(argv[0])
                                                                        : Text(argv[0]).toUcs4().size();
    if (length > size) {
        return Fail(context,
                    QStringLiteral("ORA-12899: value too large for column %1 (actual: %2, maximum: %3)")
                        .arg(ColumnName(&argv[2], &argv[3]))
                        .arg(length)
                        .arg(size));
    }
    sqlite3_result_null(context);
}

// ORA_CHECK_NUMBER(value, precision, scale, table, column); precision 0 takes any number. A text
// that reads as a number was already stored as one by the column's affinity.
void CheckNumber(sqlite3_context* context, int, TArgs argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return sqlite3_result_null(context);
    if (!IsNumber(argv[0])) {
        return Fail(
            context,
            QStringLiteral("ORA-01722: invalid number for column %1").arg(ColumnName(&argv[3], &argv[4])));
    }
    const int precision = sqlite3_value_int(argv[1]);
    const int scale = sqlite3_value_int(argv[2]);
    if (precision > 0) {
        const long double factor = std::pow(10.0L, scale);
        const long double value = sqlite3_value_type(argv[0]) == SQLITE_INTEGER
                                      ? static_cast<long double>(sqlite3_value_int64(argv[0]))
                                      : static_cast<long double>(sqlite3_value_double(argv[0]));
        // Rounded as the stored value is (ROUND, with its whisker against binary fractions).
        const long double scaled = value * factor;
        const long double rounded =
            std::round(scaled + std::copysign(1e-9L * std::max(1.0L, std::fabs(scaled) * 1e-6L), scaled)) /
            factor;
        if (std::fabs(rounded) >= std::pow(10.0L, precision - scale)) {
            return Fail(context,
                        QStringLiteral("ORA-01438: value larger than specified precision allowed for "
                                       "column %1 (precision %2, scale %3)")
                            .arg(ColumnName(&argv[3], &argv[4]))
                            .arg(precision)
                            .arg(scale));
        }
    }
    sqlite3_result_null(context);
}

// ORA_CHECK_DATE(value, table, column): dates are day numbers.
void CheckDate(sqlite3_context* context, int, TArgs argv) {
    if (sqlite3_value_type(argv[0]) != SQLITE_NULL && !IsNumber(argv[0])) {
        return Fail(context, QStringLiteral("ORA-01858: a non-numeric character was found where a numeric "
                                            "was expected for column %1")
                                 .arg(ColumnName(&argv[1], &argv[2])));
    }
    sqlite3_result_null(context);
}

QString Quoted(const QString& name) {
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
           QLatin1Char('"');
}

QString Literal(const QString& text) {
    return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QStringLiteral("''")) +
           QLatin1Char('\'');
}

QString NameOf(const TSQLToken& token) {
    return token.Kind == TSQLTokenKind::QuotedName ? token.Text.mid(1, token.Text.size() - 2) : token.Text;
}

}  // namespace

void RegisterColumnRuleFunctions(sqlite3* db) {
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    sqlite3_create_function_v2(db, "ORA_CHECK_TEXT", 4, flags, nullptr, CheckText, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "ORA_CHECK_NUMBER", 5, flags, nullptr, CheckNumber, nullptr, nullptr,
                               nullptr);
    sqlite3_create_function_v2(db, "ORA_CHECK_DATE", 3, flags, nullptr, CheckDate, nullptr, nullptr, nullptr);
}

TTableChange TableChangedBy(const QString& sql) {
    std::vector<TSQLToken> words;
    for (const TSQLToken& token : TokenizeSQL(sql)) {
        if (token.Kind != TSQLTokenKind::Space)
            words.push_back(token);
        if (words.size() >= 16)
            break;
    }
    TTableChange change;
    std::size_t i = 0;
    const auto at = [&](const char* word) { return i < words.size() && words[i].IsWord(word); };
    if (at("CREATE")) {
        ++i;
        if (at("GLOBAL"))
            ++i;
        if (at("TEMP") || at("TEMPORARY")) {
            change.Temporary = true;
            ++i;
        }
    } else if (at("ALTER")) {
        change.Altered = true;
        ++i;
    } else {
        return {};
    }
    if (!at("TABLE"))
        return {};
    ++i;
    if (at("IF"))
        i += 3;  // IF NOT EXISTS
    if (i >= words.size())
        return {};
    change.Table = NameOf(words[i++]);
    if (i + 1 < words.size() && words[i].IsSymbol(".")) {
        change.Temporary =
            change.Temporary || change.Table.compare(QLatin1String("temp"), Qt::CaseInsensitive) == 0;
        change.Table = NameOf(words[i + 1]);
        i += 2;
    }
    if (change.Altered && at("RENAME") && i + 2 < words.size() && words[i + 1].IsWord("TO"))
        change.Renamed = NameOf(words[i + 2]);
    return change;
}

QStringList DropColumnRuleStatements(const QString& table) {
    const QString upper = table.toUpper();
    return {QStringLiteral("DROP TRIGGER IF EXISTS ") + Quoted(QStringLiteral("ORA_RULES_I_") + upper),
            QStringLiteral("DROP TRIGGER IF EXISTS ") + Quoted(QStringLiteral("ORA_RULES_U_") + upper)};
}

QStringList ColumnRuleStatements(const QString& table, const std::vector<TDeclaredColumn>& columns,
                                 bool temporary) {
    const QString upper = table.toUpper();
    const QString insertTrigger = Quoted(QStringLiteral("ORA_RULES_I_") + upper);
    const QString updateTrigger = Quoted(QStringLiteral("ORA_RULES_U_") + upper);
    QStringList statements = DropColumnRuleStatements(table);
    QStringList checks, checked, rounded, unrounded;
    for (const TDeclaredColumn& declared : columns) {
        TSQLColumnInfo column;
        bool hasPrecision = false;
        if (!ColumnFromDeclaredType(declared.Type, column, &hasPrecision))
            continue;
        const QString name = Quoted(declared.Name);
        const QString where = Literal(upper) + QStringLiteral(", ") + Literal(declared.Name.toUpper());
        const bool numeric = declared.Type.contains(QLatin1String("NUM"), Qt::CaseInsensitive) ||
                             declared.Type.contains(QLatin1String("DEC"), Qt::CaseInsensitive);
        switch (column.DataType) {
            case ftString:
                checks
                    << QStringLiteral("ORA_CHECK_TEXT(NEW.%1, %2, %3)").arg(name).arg(column.Size).arg(where);
                break;
            case ftInteger:
            case ftLargeint:
            case ftFloat:
                checks << QStringLiteral("ORA_CHECK_NUMBER(NEW.%1, %2, %3, %4)")
                              .arg(name)
                              .arg(numeric && hasPrecision ? column.Precision : 0)
                              .arg(column.Scale)
                              .arg(where);
                if (numeric && hasPrecision) {
                    const QString round = QStringLiteral("ROUND(%1, %2)").arg(name).arg(column.Scale);
                    rounded << name + QStringLiteral(" = ") + round;
                    unrounded << name + QStringLiteral(" <> ") + round;
                }
                break;
            case ftDateTime:
            case ftTimeStamp:
                checks << QStringLiteral("ORA_CHECK_DATE(NEW.%1, %2)").arg(name, where);
                break;
            default:
                continue;
        }
        checked << name;
    }
    if (checks.isEmpty())
        return statements;
    QString body = QStringLiteral(" BEGIN SELECT ") + checks.join(QStringLiteral(", ")) + QLatin1Char(';');
    if (!rounded.isEmpty()) {
        body += QStringLiteral(" UPDATE ") + Quoted(table) + QStringLiteral(" SET ") +
                rounded.join(QStringLiteral(", ")) + QStringLiteral(" WHERE rowid = NEW.rowid AND (") +
                unrounded.join(QStringLiteral(" OR ")) + QStringLiteral(");");
    }
    body += QStringLiteral(" END");
    const QString create =
        temporary ? QStringLiteral("CREATE TEMP TRIGGER ") : QStringLiteral("CREATE TRIGGER ");
    statements << create + insertTrigger + QStringLiteral(" AFTER INSERT ON ") + Quoted(table) + body;
    statements << create + updateTrigger + QStringLiteral(" AFTER UPDATE OF ") +
                      checked.join(QStringLiteral(", ")) + QStringLiteral(" ON ") + Quoted(table) + body;
    return statements;
}
