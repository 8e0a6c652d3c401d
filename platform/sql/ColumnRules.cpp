#include "platform/sql/ColumnRules.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/sql/DeclaredType.h"
#include "platform/sql/OracleFunctions.h"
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

// The rules of a table travel as one text literal, so that the engine parses a single token for
// them whenever it reads the schema: "TABLE;N5,0 EMPRESA;T60 NOME;D DTA;N0,0 VALOR;", one entry
// per checked column (T: text of that many characters; N: number of that precision and scale,
// precision 0 taking any number; D: date). A ';' inside a name is doubled.
class TRuleText {
public:
    TRuleText(const char* text, int size) : at_(text), end_(text + size) {}

    bool AtEnd() const { return at_ >= end_; }
    char Kind() { return at_ < end_ ? *at_++ : '\0'; }
    int Number() {
        const bool negative = at_ < end_ && *at_ == '-';
        if (negative)
            ++at_;
        int number = 0;
        while (at_ < end_ && *at_ >= '0' && *at_ <= '9')
            number = number * 10 + (*at_++ - '0');
        return negative ? -number : number;
    }
    void Skip(char symbol) {
        if (at_ < end_ && *at_ == symbol)
            ++at_;
    }
    // Past the name and its ';'.
    void SkipName() {
        while (at_ < end_) {
            const auto* stop = static_cast<const char*>(std::memchr(at_, ';', end_ - at_));
            at_ = stop == nullptr ? end_ : stop + 1;
            if (at_ >= end_ || *at_ != ';')
                return;
            ++at_;  // a doubled ';' belongs to the name
        }
    }
    qsizetype Offset(const char* start) const { return at_ - start; }
    // The name, for an error.
    QString Name() {
        QByteArray name;
        while (at_ < end_ && (*at_ != ';' || (at_ + 1 < end_ && at_[1] == ';'))) {
            name += *at_;
            at_ += *at_ == ';' ? 2 : 1;
        }
        return QString::fromUtf8(name);
    }

private:
    const char* at_;
    const char* end_;
};

qsizetype CharacterLength(sqlite3_value* value) {
    if (sqlite3_value_type(value) == SQLITE_BLOB)
        return sqlite3_value_bytes(value);
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
    return QString::fromUtf8(text, sqlite3_value_bytes(value)).toUcs4().size();
}

sqlite3_int64 Power10(int digits) {
    sqlite3_int64 power = 1;
    while (digits-- > 0)
        power *= 10;
    return power;
}

// The error of the entry the rules stand at, naming "TABLE"."COLUMN".
QString RuleError(const char* message, sqlite3_value* text, TRuleText& rules) {
    TRuleText table(reinterpret_cast<const char*>(sqlite3_value_text(text)), sqlite3_value_bytes(text));
    const QString name = QStringLiteral("\"%1\".\"%2\"").arg(table.Name(), rules.Name());
    return QString::fromUtf8(message).replace(QLatin1String("%column"), name);
}

// One entry of the rules, read once per rules text: the entries do not depend on the values.
struct TRuleEntry {
    char Kind;
    int Size;
    int Scale;
    double Limit;              // a rounded number this large does not fit
    sqlite3_int64 WholeLimit;  // nor a whole number this large, when WholeChecked
    bool WholeChecked;
    qsizetype NameAt;  // where the entry's name starts, for an error
};

struct TParsedRules {
    QByteArray Text;
    std::vector<TRuleEntry> Entries;
};

// The rules texts a connection's triggers pass, each read once; a text is found again by its
// bytes, so an entry never answers for another text.
class TRulesCache {
public:
    const TParsedRules& Of(const char* text, int size) {
        const QByteArrayView bytes(text, size);
        if (last_ < kept_.size() && kept_[last_].Text == bytes)
            return kept_[last_];
        for (std::size_t i = 0; i < kept_.size(); ++i) {
            if (kept_[i].Text == bytes) {
                last_ = i;
                return kept_[i];
            }
        }
        if (kept_.size() >= MaxTexts)
            kept_.clear();
        kept_.push_back(Parse(text, size));
        last_ = kept_.size() - 1;
        return kept_.back();
    }

    static void Delete(void* cache) { delete static_cast<TRulesCache*>(cache); }

private:
    static constexpr std::size_t MaxTexts = 64;

    static TParsedRules Parse(const char* text, int size) {
        TParsedRules parsed{QByteArray(text, size), {}};
        TRuleText rules(text, size);
        rules.SkipName();
        while (!rules.AtEnd()) {
            TRuleEntry entry{};
            entry.Kind = rules.Kind();
            entry.Size = rules.Number();
            rules.Skip(',');
            entry.Scale = rules.Number();
            rules.Skip(' ');
            entry.NameAt = rules.Offset(text);
            entry.Limit = std::pow(10.0, entry.Size - entry.Scale);
            entry.WholeChecked = entry.Size - entry.Scale < 19;
            entry.WholeLimit = entry.WholeChecked ? Power10(std::max(entry.Size - entry.Scale, 0)) : 0;
            parsed.Entries.push_back(entry);
            rules.SkipName();
        }
        return parsed;
    }

    std::vector<TParsedRules> kept_;
    std::size_t last_ = 0;
};

// ORA_RULES(rules, value...): checks each value by its entry of the rules; true when a NUMBER(p,s)
// value holds more decimals than s, so that the trigger stores the rounded row.
void CheckRules(sqlite3_context* context, int argc, TArgs argv) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    const int size = text == nullptr ? 0 : sqlite3_value_bytes(argv[0]);
    const TParsedRules& parsed =
        static_cast<TRulesCache*>(sqlite3_user_data(context))->Of(text == nullptr ? "" : text, size);
    const auto at = [&](const TRuleEntry& entry) {
        return TRuleText(parsed.Text.constData() + entry.NameAt,
                         static_cast<int>(parsed.Text.size() - entry.NameAt));
    };
    bool unrounded = false;
    const std::size_t count =
        std::min(static_cast<std::size_t>(std::max(argc - 1, 0)), parsed.Entries.size());
    for (std::size_t i = 0; i < count; ++i) {
        const TRuleEntry& entry = parsed.Entries[i];
        sqlite3_value* value = argv[i + 1];
        const int type = sqlite3_value_type(value);
        if (type == SQLITE_NULL)
            continue;
        if (entry.Kind == 'T') {
            // Characters never outnumber bytes: only a text longer in bytes needs counting.
            const qsizetype length = sqlite3_value_bytes(value) > entry.Size ? CharacterLength(value) : 0;
            if (length > entry.Size) {
                TRuleText rules = at(entry);
                return Fail(
                    context,
                    RuleError("ORA-12899: value too large for column %column (actual: ", argv[0], rules) +
                        QStringLiteral("%1, maximum: %2)").arg(length).arg(entry.Size));
            }
        } else if (entry.Kind == 'N' && type != SQLITE_INTEGER && type != SQLITE_FLOAT) {
            TRuleText rules = at(entry);
            return Fail(context, RuleError("ORA-01722: invalid number for column %column", argv[0], rules));
        } else if (entry.Kind == 'N' && entry.Size > 0) {
            bool tooLarge = false;
            if (type == SQLITE_FLOAT || entry.Scale < 0) {
                // Checked as the trigger stores it: rounded to the scale.
                const double stored = sqlite3_value_double(value);
                const double rounded = OracleRound(stored, entry.Scale);
                unrounded = unrounded || rounded != stored;
                tooLarge = std::fabs(rounded) >= entry.Limit;
            } else if (entry.WholeChecked) {
                // A whole number has no decimals to lose: only its digits count.
                const sqlite3_int64 whole = sqlite3_value_int64(value);
                tooLarge = whole >= entry.WholeLimit || whole <= -entry.WholeLimit;
            }
            if (tooLarge) {
                TRuleText rules = at(entry);
                return Fail(context,
                            RuleError("ORA-01438: value larger than specified precision allowed for column "
                                      "%column",
                                      argv[0], rules) +
                                QStringLiteral(" (precision %1, scale %2)").arg(entry.Size).arg(entry.Scale));
            }
        } else if (entry.Kind == 'D' && type != SQLITE_INTEGER && type != SQLITE_FLOAT) {
            TRuleText rules = at(entry);
            return Fail(context, RuleError("ORA-01858: a non-numeric character was found where a numeric was "
                                           "expected for column %column",
                                           argv[0], rules));
        }
    }
    sqlite3_result_int(context, unrounded ? 1 : 0);
}

QString Quoted(const QString& name) {
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
           QLatin1Char('"');
}

QString Literal(const QString& text) {
    return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QStringLiteral("''")) +
           QLatin1Char('\'');
}

constexpr qsizetype RulesPerCall = 100;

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
    sqlite3_create_function_v2(db, "ORA_RULES", -1, flags, new TRulesCache, CheckRules, nullptr, nullptr,
                               TRulesCache::Delete);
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
    } else if (at("DROP")) {
        ++i;
    } else {
        return {};
    }
    if (!at("TABLE"))
        return {};
    ++i;
    if (at("IF"))
        i += words[0].IsWord("DROP") ? 2 : 3;  // IF EXISTS, IF NOT EXISTS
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
    // The view takes its rounding trigger with it.
    return {QStringLiteral("DROP TRIGGER IF EXISTS ") + Quoted(QStringLiteral("ORA_RULES_I_") + upper),
            QStringLiteral("DROP TRIGGER IF EXISTS ") + Quoted(QStringLiteral("ORA_RULES_U_") + upper),
            QStringLiteral("DROP VIEW IF EXISTS ") + Quoted(QStringLiteral("ORA_RULES_V_") + upper)};
}

QStringList ColumnRuleStatements(const QString& table, const std::vector<TDeclaredColumn>& columns,
                                 bool temporary) {
    const QString upper = table.toUpper();
    QStringList statements = DropColumnRuleStatements(table);
    const auto entry = [](const QString& name) {
        return QString(name).replace(QLatin1Char(';'), QStringLiteral(";;"));
    };
    QStringList rules, values, checked, rounded;
    for (const TDeclaredColumn& declared : columns) {
        TSQLColumnInfo column;
        bool hasPrecision = false;
        if (!ColumnFromDeclaredType(declared.Type, column, &hasPrecision))
            continue;
        const QString name = Quoted(declared.Name);
        const bool numeric = declared.Type.contains(QLatin1String("NUM"), Qt::CaseInsensitive) ||
                             declared.Type.contains(QLatin1String("DEC"), Qt::CaseInsensitive);
        switch (column.DataType) {
            case ftString:
                rules << QStringLiteral("T%1").arg(column.Size);
                break;
            case ftInteger:
            case ftLargeint:
            case ftFloat:
                rules << QStringLiteral("N%1,%2")
                             .arg(numeric && hasPrecision ? column.Precision : 0)
                             .arg(column.Scale);
                if (numeric && hasPrecision)
                    rounded << name + QStringLiteral(" = ROUND(") + name + QStringLiteral(", ") +
                                   QString::number(column.Scale) + QLatin1Char(')');
                break;
            case ftDateTime:
            case ftTimeStamp:
                rules << QStringLiteral("D");
                break;
            default:
                continue;
        }
        rules.last() += QLatin1Char(' ') + entry(declared.Name.toUpper()) + QLatin1Char(';');
        values << QStringLiteral("NEW.") + name;
        checked << name;
    }
    if (checked.isEmpty())
        return statements;
    // One call checks a whole row; the engine takes at most 127 arguments to a function, so a very
    // wide table is checked in parts, each with its own rules (the entries of its columns).
    QStringList calls;
    for (qsizetype first = 0; first < checked.size(); first += RulesPerCall) {
        calls << QStringLiteral("ORA_RULES(") +
                     Literal(entry(upper) + QLatin1Char(';') +
                             rules.mid(first, RulesPerCall).join(QString())) +
                     QStringLiteral(", ") + values.mid(first, RulesPerCall).join(QStringLiteral(", ")) +
                     QLatin1Char(')');
    }
    const QString create =
        temporary ? QStringLiteral("CREATE TEMP TRIGGER ") : QStringLiteral("CREATE TRIGGER ");
    // The rounding runs only when a value holds more decimals than its column keeps. The engine
    // zeroes a trigger's whole frame at each firing, and the rounding UPDATE needs two registers a
    // column: it lives in the trigger of a one-column view, whose frame is made only for a row
    // that needs it, so that the rules' own triggers stay as small as their call.
    const QString rounding = Quoted(QStringLiteral("ORA_RULES_V_") + upper);
    QString body;
    if (rounded.isEmpty()) {
        body = QStringLiteral(" BEGIN SELECT ") + calls.join(QStringLiteral(", ")) + QStringLiteral("; END");
    } else {
        statements << (temporary ? QStringLiteral("CREATE TEMP VIEW ") : QStringLiteral("CREATE VIEW ")) +
                          rounding + QStringLiteral(" AS SELECT NULL AS ROW_ID");
        statements << create + Quoted(QStringLiteral("ORA_RULES_R_") + upper) +
                          QStringLiteral(" INSTEAD OF INSERT ON ") + rounding +
                          QStringLiteral(" BEGIN UPDATE ") + Quoted(table) + QStringLiteral(" SET ") +
                          rounded.join(QStringLiteral(", ")) +
                          QStringLiteral(" WHERE rowid = NEW.ROW_ID; END");
        body = QStringLiteral(" WHEN ") + calls.join(QStringLiteral(" | ")) +
               QStringLiteral(" BEGIN INSERT INTO ") + rounding + QStringLiteral(" VALUES (NEW.rowid); END");
    }
    // With every column checked, any update is one to check.
    const QString updated = checked.size() == static_cast<qsizetype>(columns.size())
                                ? QString()
                                : QStringLiteral(" OF ") + checked.join(QStringLiteral(", "));
    statements << create + Quoted(QStringLiteral("ORA_RULES_I_") + upper) +
                      QStringLiteral(" AFTER INSERT ON ") + Quoted(table) + body;
    statements << create + Quoted(QStringLiteral("ORA_RULES_U_") + upper) + QStringLiteral(" AFTER UPDATE") +
                      updated + QStringLiteral(" ON ") + Quoted(table) + body;
    return statements;
}
