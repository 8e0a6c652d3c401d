/*
 * Copies a database through SQLite's backup API, prepares the copy's connection and replays
 * recorded statements on it against a clock. Set-up throws on an error, whereas Reproduz counts a
 * failing statement and goes on, so one bad statement does not end the measurement. Prepared
 * statements live in preparados_ until the destructor, and the failure and step counts add up over
 * successive calls of Reproduz.
 */
#include "bench/ReproducaoSQL.h"

#include <sqlite3.h>

#include <QElapsedTimer>
#include <stdexcept>

#include "platform/sql/ColumnRules.h"
#include "platform/sql/OracleCatalog.h"
#include "platform/sql/OracleFunctions.h"
#include "platform/sql/SQLiteDriver.h"

namespace {

// SQLITE_DONE passes as success too. The message is read from db, so it describes that
// connection's most recent error.
void Confere(sqlite3* db, int rc, const char* onde) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE) {
        throw std::runtime_error(std::string(onde) + ": " + sqlite3_errmsg(db));
    }
}

// Binds by the variant's stored type, without guessing from its content: a QString "12" is bound
// as text, not as a number. A type without a case of its own, an invalid variant included, becomes
// NULL.
void Vincula(sqlite3_stmt* stmt, int posicao, const QVariant& valor) {
    switch (valor.typeId()) {
        case QMetaType::LongLong:
            sqlite3_bind_int64(stmt, posicao, valor.toLongLong());
            break;
        case QMetaType::Double:
            sqlite3_bind_double(stmt, posicao, valor.toDouble());
            break;
        case QMetaType::QString: {
            const QByteArray utf8 = valor.toString().toUtf8();
            // SQLITE_TRANSIENT makes SQLite take its own copy; utf8 is gone at the end of this
            // case, before the statement is stepped.
            sqlite3_bind_text(stmt, posicao, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
            break;
        }
        case QMetaType::QByteArray: {
            const QByteArray bytes = valor.toByteArray();
            sqlite3_bind_blob(stmt, posicao, bytes.constData(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
            break;
        }
        default:
            sqlite3_bind_null(stmt, posicao);
    }
}

}  // namespace

TReproducaoSQL::TReproducaoSQL(const QString& origem, const QString& destino) {
    sqlite3* fonte = nullptr;
    Confere(fonte, sqlite3_open_v2(origem.toUtf8().constData(), &fonte, SQLITE_OPEN_READONLY, nullptr),
            "abrir a origem");
    Confere(db_, sqlite3_open_v2(destino.toUtf8().constData(), &db_,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr),
            "abrir a cópia");
    sqlite3_backup* copia = sqlite3_backup_init(db_, "main", fonte, "main");
    if (copia == nullptr) {
        throw std::runtime_error(sqlite3_errmsg(db_));
    }
    // -1 asks for all remaining pages in a single step.
    sqlite3_backup_step(copia, -1);
    Confere(db_, sqlite3_backup_finish(copia), "copiar o banco");
    sqlite3_close_v2(fonte);
    // What every embedded connection of the program gets.
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, 10000);
    Executa("PRAGMA journal_mode=WAL");
    Executa("PRAGMA foreign_keys=ON");
    Executa("PRAGMA case_sensitive_like=ON");
    RegisterOracleFunctions(db_, {1, QStringLiteral("QUELTA")});
    RegisterColumnRuleFunctions(db_);
    // The catalogue statements run after both registrations, so they may call the functions
    // registered above.
    for (const QString& comando : OracleCatalogStatements()) {
        Executa(comando.toUtf8().constData());
    }
}

// The statements belong to this connection, so they are finalized before it is closed.
TReproducaoSQL::~TReproducaoSQL() {
    for (sqlite3_stmt* stmt : preparados_) {
        sqlite3_finalize(stmt);
    }
    sqlite3_close_v2(db_);
}

// The counter is read without being reset (last argument 0): it runs from the opening of the copy,
// set-up included. For one replay, take the difference between two readings.
long long TReproducaoSQL::PaginasLidas() const {
    int lidas = 0;
    int maximo = 0;
    sqlite3_db_status(db_, SQLITE_DBSTATUS_CACHE_MISS, &lidas, &maximo, 0);
    return lidas;
}

void TReproducaoSQL::Executa(const char* sql) {
    Confere(db_, sqlite3_exec(db_, sql, nullptr, nullptr, nullptr), sql);
}

// Returns the cached statement for this exact text, or prepares and keeps it. A text that fails to
// prepare gives nullptr and is not cached, so it is tried again the next time it comes.
sqlite3_stmt* TReproducaoSQL::Preparado(const QByteArray& sql) {
    if (sqlite3_stmt* stmt = preparados_.value(sql)) {
        return stmt;
    }
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v3(db_, sql.constData(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &stmt,
                           nullptr) != SQLITE_OK) {
        return nullptr;
    }
    preparados_.insert(sql, stmt);
    return stmt;
}

double TReproducaoSQL::Reproduz(const std::vector<TSQLRunStatement>& comandos) {
    // The values as the engine got them, converted before the clock starts: the import's driver
    // converts them in its own time.
    std::vector<std::vector<QVariant>> valores;
    valores.reserve(comandos.size());
    for (const TSQLRunStatement& comando : comandos) {
        std::vector<QVariant>& doComando = valores.emplace_back();
        doComando.reserve(comando.Values.size());
        for (const TSQLRunValue& valor : comando.Values) {
            doComando.push_back(EngineValue(valor));
        }
    }
    QElapsedTimer relogio;
    relogio.start();
    for (size_t c = 0; c < comandos.size(); ++c) {
        const TSQLRunStatement& comando = comandos[c];
        // A text's first preparation falls within the measured time; its later runs reuse the
        // statement.
        sqlite3_stmt* stmt = Preparado(comando.Sql);
        if (stmt == nullptr) {
            ++falhas_;
            continue;
        }
        for (size_t i = 0; i < valores[c].size(); ++i) {
            // SQLite numbers parameters from 1, the vector from 0: valores[c][0] goes to parameter
            // 1.
            Vincula(stmt, static_cast<int>(i) + 1, valores[c][i]);
        }
        int rc = sqlite3_step(stmt);
        const int colunas = sqlite3_column_count(stmt);
        while (rc == SQLITE_ROW) {
            // The values are read as a program reads them.
            for (int c = 0; c < colunas; ++c) {
                if (sqlite3_column_type(stmt, c) == SQLITE_TEXT) {
                    sqlite3_column_text(stmt, c);
                }
            }
            rc = sqlite3_step(stmt);
        }
        if (rc != SQLITE_DONE) {
            ++falhas_;
        }
        // The final 1 zeroes the statement's counter after reading, so each run adds just its own
        // steps: runs of 120 and 80 steps give 200 for the text.
        passos_[comando.Sql] += sqlite3_stmt_status(stmt, SQLITE_STMTSTATUS_VM_STEP, 1);
        // Without the reset the cached statement could not take new values on its next use.
        sqlite3_reset(stmt);
    }
    return static_cast<double>(relogio.nsecsElapsed()) / 1e9;
}
