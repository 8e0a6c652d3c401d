// quelta-criabanco <file> [--demo]: creates the embedded database from db/schema (and db/demo).
// quelta-criabanco <file> --script <sql>: runs one more script on an existing database, whole or not at all.
// A database given as a Firebird address (host/port:/path/file.fdb) is made on that server, whose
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
    if (args.size() == 3 && args[1] == QLatin1String("--script")) {
        try {
            TSQLConnection connection;
            ConfigureConnection(connection, args[0]);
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
        err << "usage: quelta-criabanco <file> [--demo] | <file> --script <sql>\n";
        return 2;
    }
    try {
        if (IsFirebirdAddress(args.first())) {
            CreateFirebirdDatabase(args.first(), qEnvironmentVariable("QUELTA_SENHA_FIREBIRD_PADRAO"),
                                   DatabaseSourceFolder(), withDemo);
        } else {
            CreateDatabase(args.first(), DatabaseSourceFolder(), withDemo);
        }
    } catch (const Exception& error) {
        err << error.Message() << '\n';
        return 1;
    }
    return 0;
}
