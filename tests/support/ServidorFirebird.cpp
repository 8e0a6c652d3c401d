#include "support/ServidorFirebird.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <cstdio>
#include <cstdlib>

#include "db/DatabaseBuilder.h"

namespace {

QString Script() {
    return QDir(DatabaseSourceFolder()).filePath(QStringLiteral("../scripts/firebird-privado.sh"));
}

QString SenhaNova() {
    QString senha;
    const QString letras = QStringLiteral("ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnpqrstuvwxyz23456789");
    for (int i = 0; i < 20; ++i)
        senha += letras[QRandomGenerator::global()->bounded(static_cast<int>(letras.size()))];
    return senha;
}

// A test database is thrown away with its test: the server need not wait for the disk at each
// commit, which on a busy machine costs more than the statements. The flag lives in the model's
// header and goes with each copy. The password reaches the tool in its environment.
void EscreveSemEsperarODisco(const QString& endereco, const QString& senha) {
    QProcess gfix;
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    ambiente.insert(QStringLiteral("ISC_USER"), QStringLiteral("SYSDBA"));
    ambiente.insert(QStringLiteral("ISC_PASSWORD"), senha);
    gfix.setProcessEnvironment(ambiente);
    gfix.start(QStringLiteral("gfix"), {QStringLiteral("-write"), QStringLiteral("async"), endereco});
    if (!gfix.waitForFinished(60000) || gfix.exitStatus() != QProcess::NormalExit || gfix.exitCode() != 0) {
        gfix.kill();
        throw Exception(QStringLiteral("gfix could not switch the synchronous writes of ") + endereco +
                        QStringLiteral(" off: ") + QString::fromUtf8(gfix.readAllStandardError()));
    }
}

}  // namespace

TServidorFirebird& TServidorFirebird::Instancia() {
    static TServidorFirebird servidor;
    return servidor;
}

TServidorFirebird::TServidorFirebird() {
    const QString base = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
    pasta_ = QDir(base).filePath(QStringLiteral("quelta-fb-%1").arg(QCoreApplication::applicationPid()));
    senha_ = SenhaNova();
    // The program under test reads the administrator's password from its setting, the environment.
    qputenv("QUELTA_SENHA_FIREBIRD_PADRAO", senha_.toUtf8());
    QProcess script;
    script.start(Script(), {QStringLiteral("start"), pasta_, QString::number(QCoreApplication::applicationPid())});
    if (!script.waitForFinished(120000) || script.exitCode() != 0) {
        throw Exception(QStringLiteral("The private Firebird server did not start: ") +
                        QString::fromUtf8(script.readAllStandardError()));
    }
    porta_ = QString::fromUtf8(script.readAllStandardOutput()).trimmed();
}

// Runs after the program's main has returned: no Qt process object, a plain call of the script (the
// server's watcher would stop it a second later anyway).
TServidorFirebird::~TServidorFirebird() {
    const QByteArray comando = "'" + Script().toUtf8() + "' stop '" + pasta_.toUtf8() + "' >/dev/null 2>&1";
    if (std::system(comando.constData()) != 0) {
        std::fprintf(stderr, "The private Firebird server in %s did not stop cleanly\n", pasta_.toUtf8().constData());
    }
}

QString TServidorFirebird::Endereco(const QString& arquivo) const {
    return QStringLiteral("127.0.0.1/%1:%2/dados/%3").arg(porta_, pasta_, arquivo);
}

QString TServidorFirebird::NovoBanco(bool comDemo) {
    QString& modelo = modelos_[comDemo ? 1 : 0];
    if (modelo.isEmpty()) {
        const QString arquivo = comDemo ? QStringLiteral("modelo-demo.fdb") : QStringLiteral("modelo.fdb");
        CreateFirebirdDatabase(Endereco(arquivo), senha_, DatabaseSourceFolder(), comDemo);
        EscreveSemEsperarODisco(Endereco(arquivo), senha_);
        modelo = arquivo;
    }
    // The server has the model closed once its last connection ended: a copy of the file is a database.
    const QString arquivo = QStringLiteral("teste-%1.fdb").arg(++bancos_);
    const QString dados = QDir(pasta_).filePath(QStringLiteral("dados/"));
    if (!QFile::copy(dados + modelo, dados + arquivo))
        throw Exception(QStringLiteral("Cannot copy the model database to ") + dados + arquivo);
    return Endereco(arquivo);
}

void TServidorFirebird::RemoveBanco(const QString& endereco) {
    const QString arquivo = endereco.section(QLatin1Char('/'), -1);
    QFile::remove(QDir(pasta_).filePath(QStringLiteral("dados/")) + arquivo);
}

std::unique_ptr<TSQLConnection> TServidorFirebird::Conecta(const QString& endereco) const {
    auto conexao = std::make_unique<TSQLConnection>();
    conexao->DriverName = QStringLiteral("Firebird");
    conexao->ConnectionName = QStringLiteral("FBConnection");
    conexao->Params = FirebirdConnectionParams(endereco, senha_);
    conexao->Open();
    return conexao;
}
