#pragma once
// The anchor of the import benchmark: the statements the import ran, replayed through the plain
// SQLite API on a copy of the database taken before they ran. The copy gets what every embedded
// connection gets (the same PRAGMAs, the Oracle functions and catalogue, the column rules), each
// statement text is prepared once, and the transactions are the import's own (one BEGIN IMMEDIATE
// ... COMMIT per invoice, at the durability the engine runs with).

#include <QByteArray>
#include <QHash>
#include <QString>
#include <vector>

#include "platform/sql/SQLConnection.h"

struct sqlite3;
struct sqlite3_stmt;

class TReproducaoSQL {
public:
    // Copies the database file (committed state, WAL included) to destino and opens the copy.
    TReproducaoSQL(const QString& origem, const QString& destino);
    ~TReproducaoSQL();
    TReproducaoSQL(const TReproducaoSQL&) = delete;
    TReproducaoSQL& operator=(const TReproducaoSQL&) = delete;

    // Runs the statements in order, stepping through every row; the seconds they took.
    double Reproduz(const std::vector<TSQLRunStatement>& comandos);
    // Statements that failed in the replay (the import may have met the same failure).
    long long Falhas() const { return falhas_; }
    // The pages the replay read from the file (its page cache's misses): a number per invoice that
    // grows with the database is a statement whose reads grow with a table.
    long long PaginasLidas() const;
    // The engine's virtual machine steps, by statement text: where the replay's work lies.
    const QHash<QByteArray, long long>& Passos() const { return passos_; }

private:
    sqlite3_stmt* Preparado(const QByteArray& sql);
    void Executa(const char* sql);

    sqlite3* db_ = nullptr;
    QHash<QByteArray, sqlite3_stmt*> preparados_;
    long long falhas_ = 0;
    QHash<QByteArray, long long> passos_;
};
