#include "support/TestDatabase.h"

#include "db/DatabaseBuilder.h"

TTestDatabase::TTestDatabase(bool withDemo) : path_(dir_.filePath(QStringLiteral("quelta.db"))) {
    if (!dir_.isValid())
        throw ESQLError(QStringLiteral("Cannot create a temporary folder"));
    CreateDatabase(path_, DatabaseSourceFolder(), withDemo);
    connection_ = OpenConnection();
}

TTestDatabase::~TTestDatabase() {
    if (connection_)
        connection_->Close();
}

std::unique_ptr<TSQLConnection> TTestDatabase::OpenConnection() const {
    auto connection = std::make_unique<TSQLConnection>();
    connection->DriverName = QStringLiteral("ORACLE");
    connection->ConnectionName = QStringLiteral("ORACLE");
    connection->Params = EmbeddedConnectionParams(path_);
    connection->Open();
    return connection;
}
