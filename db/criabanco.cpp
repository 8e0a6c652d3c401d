// quelta-criabanco <file> [--demo]: creates the embedded database from db/schema (and db/demo).

#include <QCoreApplication>
#include <QTextStream>

#include "db/DatabaseBuilder.h"

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments().mid(1);
    const bool withDemo = args.removeAll(QStringLiteral("--demo")) > 0;
    QTextStream err(stderr);
    if (args.size() != 1) {
        err << "usage: quelta-criabanco <file> [--demo]\n";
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
