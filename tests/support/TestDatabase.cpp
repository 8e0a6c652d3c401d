/*
 * Gives each test object a database of its own: a copy of an embedded template, or one that
 * TServidorFirebird supplies when the environment asks for the server. The constructor settles
 * path_ first and then opens connection_ through OpenConnection, which reads it. The engine is
 * chosen by OnFirebird(), whose answer is fixed at its first call, so a later change of the
 * variable has no effect.
 */
#include "support/TestDatabase.h"

#include <QFile>
#include <QSet>

#include "db/DatabaseBuilder.h"
#include "support/ServidorFirebird.h"

// Running the schema and the demo scripts takes far longer than copying their result: each test
// program builds each kind of database once and every test starts from a copy of it.
const QString& TTestDatabase::Template(bool withDemo) {
    // Static, so the folder and the templates in it last until the program ends, beyond the test
    // that first asked for them.
    static QTemporaryDir folder;
    static QString templates[2];
    QString& path = templates[withDemo ? 1 : 0];
    if (path.isEmpty()) {
        if (!folder.isValid())
            throw ESQLError(QStringLiteral("Cannot create a temporary folder"));
        const QString built = folder.filePath(withDemo ? QStringLiteral("demo.db") : QStringLiteral("schema.db"));
        CreateDatabase(built, DatabaseSourceFolder(), withDemo);
        // Set only after the build has succeeded: if CreateDatabase throws, the path stays empty
        // and the next call does not hand out a half-built file.
        path = built;
    }
    return path;
}

bool TTestDatabase::OnFirebird() {
    static const bool firebird = qEnvironmentVariable("QUELTA_TESTE_FIREBIRD") == QLatin1String("1");
    return firebird;
}

QString TTestDatabase::Kind() {
    return OnFirebird() ? QStringLiteral("INTERBASE") : QStringLiteral("ORACLE");
}

TTestDatabase::TTestDatabase(bool withDemo) {
    if (!dir_.isValid())
        throw ESQLError(QStringLiteral("Cannot create a temporary folder"));
    if (OnFirebird()) {
        path_ = TServidorFirebird::Instancia().NovoBanco(withDemo);
    } else {
        path_ = dir_.filePath(QStringLiteral("quelta.db"));
        if (!QFile::copy(Template(withDemo), path_))
            throw ESQLError(QStringLiteral("Cannot copy the test database to \"%1\"").arg(path_));
    }
    connection_ = OpenConnection();
}

TTestDatabase::~TTestDatabase() {
    // The connection closes before the database is removed; the temporary folder goes later still,
    // when dir_ is destroyed after this body.
    if (connection_)
        connection_->Close();
    if (OnFirebird())
        TServidorFirebird::Instancia().RemoveBanco(path_);
}

std::unique_ptr<TSQLConnection> TTestDatabase::OpenConnection() const {
    if (OnFirebird())
        return TServidorFirebird::Instancia().Conecta(path_);
    auto connection = std::make_unique<TSQLConnection>();
    connection->DriverName = QStringLiteral("ORACLE");
    connection->ConnectionName = QStringLiteral("ORACLE");
    connection->Params = EmbeddedConnectionParams(path_);
    connection->Open();
    return connection;
}

void TTestDatabase::RemoveDemoInvoices() {
    for (const char* tabela : {"FAT_MOVIMENTO_ITEM", "FAT_MOVIMENTO_NFE", "FAT_MOVIMENTO_VEICULO",
                               "OFI_FICHA_MOVIMENTO", "FAT_MOVIMENTO_CAPA"}) {
        connection_->Execute(QStringLiteral("delete from ") + QLatin1String(tabela));
    }
}

QString TTestDatabase::TablesQuery() {
    // Firebird pads catalogue names with blanks, hence the trim; a null RDB$VIEW_BLR leaves out
    // the views.
    return OnFirebird() ? QStringLiteral(
                              "select trim(RDB$RELATION_NAME) from RDB$RELATIONS "
                              "where RDB$SYSTEM_FLAG = 0 and RDB$VIEW_BLR is null order by 1")
                        : QStringLiteral("select name from sqlite_master where type = 'table' order by name");
}

QStringList TTestDatabase::Tables() const {
    QStringList tables;
    // Reads on a connection of its own, so changes not yet committed on another connection do not
    // show here.
    auto connection = OpenConnection();
    auto cursor = connection->OpenCursor(TablesQuery());
    while (cursor->Next()) {
        tables.append(cursor->Value(0).toString());
    }
    return tables;
}

QStringList TTestDatabase::TablesWithRows(TSQLConnection& connection) const {
    // In statements of a hundred tables: the embedded engine unites at most 500 selects.
    constexpr qsizetype kPerStatement = 100;
    const QStringList tables = Tables();
    QSet<QString> withRows;
    // With 250 tables this runs three statements, of 100, 100 and 50 selects; mid() shortens the
    // last slice by itself.
    for (qsizetype first = 0; first < tables.size(); first += kPerStatement) {
        QStringList parts;
        for (const QString& table : tables.mid(first, kPerStatement))
            parts << QStringLiteral("select '%1' from DUAL where exists (select 1 from %1)").arg(table);
        auto cursor = connection.OpenCursor(parts.join(QStringLiteral(" union all ")));
        while (cursor->Next())
            withRows.insert(cursor->Value(0).toString());
    }
    // "union all" promises no row order, so the names are put back in the order of Tables() by
    // walking that list again.
    QStringList inOrder;
    for (const QString& table : tables) {
        if (withRows.contains(table))
            inOrder.append(table);
    }
    return inOrder;
}

const QStringList& TTestDatabase::DemoInvoiceKeys() {
    // The demo database exists only while this initialiser runs, once per program; the keys are
    // copied out of it. The cursor is declared after demo and so is destroyed before its
    // connection closes.
    static const QStringList chaves = [] {
        TTestDatabase demo(true);
        QStringList lidas;
        auto cursor = demo.Connection().OpenCursor(QStringLiteral(
            "select EMPRESA || '-' || REVENDA || '-' || NUMERO_NOTA_FISCAL || '-' || SERIE_NOTA_FISCAL || '-' || "
            "TIPO_TRANSACAO || '-' || CONTADOR from FAT_MOVIMENTO_CAPA"));
        while (cursor->Next()) {
            lidas.append(cursor->Value(0).toString());
        }
        return lidas;
    }();
    return chaves;
}
