// quelta-criabanco <file> [--demo]: creates the embedded database from db/schema (and db/demo).
// quelta-criabanco <file> --script <sql>: runs one more script on an existing database, whole or not at all.
// quelta-criabanco --firebird <host/port:/path/file.fdb> [--demo]: creates it on a Firebird server, whose
// administrator password comes from QUELTA_SENHA_FIREBIRD_PADRAO.

#include <QCoreApplication>
#include <QFileInfo>
#include <QTextStream>

#include "db/DatabaseBuilder.h"

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments().mid(1);
    const bool withDemo = args.removeAll(QStringLiteral("--demo")) > 0;
    QTextStream err(stderr);
    if (args.size() == 2 && args[0] == QLatin1String("--firebird")) {
        const QString senha = qEnvironmentVariable("QUELTA_SENHA_FIREBIRD_PADRAO");
        if (senha.isEmpty()) {
            err << "quelta-criabanco: QUELTA_SENHA_FIREBIRD_PADRAO is not set\n";
            return 2;
        }
        try {
            CreateFirebirdDatabase(args[1], senha, DatabaseSourceFolder(), withDemo);
        } catch (const Exception& error) {
            err << error.Message() << '\n';
            return 1;
        }
        return 0;
    }
    if (args.size() == 3 && args[1] == QLatin1String("--script")) {
        try {
            TSQLConnection connection;
            connection.Params = EmbeddedConnectionParams(QFileInfo(args[0]).absoluteFilePath());
            connection.Open();
            connection.StartTransaction();
            RunSQLScript(connection, args[2]);
            connection.Commit();
        } catch (const Exception& error) {
            err << error.Message() << '\n';
            return 1;
        }
        return 0;
    }
    if (args.size() != 1) {
        err << "usage: quelta-criabanco <file> [--demo] | <file> --script <sql> | --firebird <address> [--demo]\n";
        return 2;
    }
    try {
        CreateDatabase(args.first(), DatabaseSourceFolder(), withDemo);
    } catch (const Exception& error) {
        err << error.Message() << '\n';
        return 1;
    }
    return 0;
}
