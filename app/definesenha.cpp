// quelta-definesenha <database> <server folder> <login> (the database a file or a Firebird address): enciphers the password given in the
// environment variable QUELTA_SENHA_NOVA with the server folder's key (made on first use) and
// stores it as the user's password. The run command uses it for the demo user.

#include <QCoreApplication>
#include <QTextStream>

#include "core/utils/QORUtils.h"
#include "db/DatabaseBuilder.h"
#include "platform/sql/SQLConnection.h"
#include "platform/text/TextUtils.h"

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    QTextStream erro(stderr);
    const QString senha = qEnvironmentVariable("QUELTA_SENHA_NOVA");
    if (args.size() != 3 || senha.isEmpty()) {
        erro << "usage: QUELTA_SENHA_NOVA=<password> quelta-definesenha <database> <server folder> <login>\n";
        return 2;
    }
    try {
        DefineDiretorioChave(args[1]);
        TSQLConnection conexao;
        ConfigureConnection(conexao, args[0]);
        conexao.Open();
        conexao.Execute(QStringLiteral("update GER_USUARIO set SENHA = ") + QuotedStr(Cript(senha)) +
                        QStringLiteral(" where LOGIN = ") + QuotedStr(args[2]));
        conexao.Close();
    } catch (const Exception& e) {
        erro << e.Message() << '\n';
        return 1;
    }
    return 0;
}
