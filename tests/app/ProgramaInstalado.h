#pragma once
// The built program installed as a user meets it, for the tests that run it as a child process: the
// program and its sibling libraries in a temporary folder with their own configuration and database.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <memory>

#include "core/utils/QORUtils.h"
#include "db/DatabaseBuilder.h"
#include "support/TestDatabase.h"
#include "platform/sql/SQLConnection.h"
#include "platform/text/TextUtils.h"

// Every sibling library the run command installs beside the program.
inline const QStringList kBibliotecas = {"ZURuvar01", "RAVuvev01", "KVPecas01",  "VIVarevovEdivad01",
                                         "VIRedad02", "KVCRM01",   "VornLeadsVW"};
inline constexpr const char* kSenha = "SENHA1";

inline QString PastaDoBuild() {
    return QCoreApplication::applicationDirPath();
}

inline void Escreve(const QString& caminho, const QByteArray& conteudo) {
    QFile file(caminho);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << caminho.toStdString();
    file.write(conteudo);
}

inline QString Le(const QString& caminho) {
    QFile file(caminho);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

struct TExecucao {
    QProcess::ExitStatus status = QProcess::CrashExit;
    int codigo = -1;
    QString saida;
    QString erros;
    QString log;  // "logeis.txt" and "logquelta.txt" of the program's folder
};

// An installation as the run command lays it out: the program and its sibling libraries in
// "programa/" beside "quelta.ini", the database, "conexao.dat" and the key in "servidor/", and the
// update folder; user DEMO has the password SENHA1, enciphered with the server folder's key.
class ProgramaInstalado : public ::testing::Test {
protected:
    void SetUp() override { Instala(); }

    // A fresh installation in a new temporary folder.
    void Instala() {
        temp = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(temp->isValid());
        for (const char* pasta : {"programa", "servidor", "atualizacao"}) {
            ASSERT_TRUE(QDir(temp->path()).mkdir(QLatin1String(pasta)));
        }
        ASSERT_TRUE(QFile::copy(PastaDoBuild() + "/QORXmlEntrada", Programa("QORXmlEntrada")));
        for (const QString& biblioteca : kBibliotecas) {
            ASSERT_TRUE(QFile::copy(PastaDoBuild() + "/lib" + biblioteca + ".so", Biblioteca(biblioteca)));
        }
        ASSERT_TRUE(QFile::copy(TTestDatabase::Template(true), Banco()));
        Escreve(Servidor("conexao.dat"), "[BANCODADOS]=ORACLE\n[DATABASE]=" + Banco().toUtf8() +
                                             "\n[DIRATUALIZACAO]=" + Atualizacao("").toUtf8() + "\n");
        Escreve(Programa("quelta.ini"), Servidor("").chopped(1).toUtf8() + "\n");
        DefineDiretorioChave(Servidor(""));
        ExecutaNoBanco(QStringLiteral("update GER_USUARIO set SENHA = ") + QuotedStr(Cript(kSenha)) +
                       QStringLiteral(" where LOGIN = 'DEMO'"));
    }

    void ExecutaNoBanco(const QString& sql) {
        TSQLConnection conexao;
        conexao.DriverName = QStringLiteral("ORACLE");
        conexao.Params = EmbeddedConnectionParams(Banco());
        conexao.Open();
        conexao.Execute(sql);
    }

    QString Programa(const QString& nome) const { return temp->path() + "/programa/" + nome; }
    QString Servidor(const QString& nome) const { return temp->path() + "/servidor/" + nome; }
    QString Atualizacao(const QString& nome) const { return temp->path() + "/atualizacao/" + nome; }
    QString Banco() const { return Servidor("quelta.db"); }
    QString Chave() const { return Servidor("quelta.key"); }
    QString Biblioteca(const QString& nome) const { return Programa("lib" + nome + ".so"); }

    // The program started from its folder as a user starts it, with no setting that points at the
    // libraries and the password in its environment.
    void Inicia(QProcess& processo, const QString& programa, const QStringList& argumentos) const {
        QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
        ambiente.remove(QStringLiteral("QUELTA_LIB_DIR"));
        ambiente.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        ambiente.insert(QStringLiteral("QUELTA_SENHA_LOGIN"), QString::fromLatin1(kSenha));
        processo.setProcessEnvironment(ambiente);
        processo.setWorkingDirectory(Programa(""));
        processo.start(programa, argumentos);
    }

    // A start without a person ("/AUT=S"): whatever fails ends the program with its reason in the log.
    TExecucao Executa() { return Executa(Programa("QORXmlEntrada")); }
    TExecucao Executa(const QString& programa,
                      const QStringList& argumentos = {QStringLiteral("/USU=DEMO"), QStringLiteral("/AUT=S")}) {
        QProcess processo;
        Inicia(processo, programa, argumentos);
        if (!processo.waitForFinished(60000)) {
            processo.kill();
            processo.waitForFinished();
            ADD_FAILURE() << "the program did not end";
        }
        TExecucao execucao;
        execucao.status = processo.exitStatus();
        execucao.codigo = processo.exitCode();
        execucao.saida = QString::fromUtf8(processo.readAllStandardOutput());
        execucao.erros = QString::fromUtf8(processo.readAllStandardError());
        execucao.log = Le(Programa("logeis.txt")) + Le(Programa("logquelta.txt"));
        return execucao;
    }

    // A login from the switches, a person's shortcut: the program logs in and stays in use. What it
    // said until a second after its login; it is then ended (ainda_em_uso says whether it still ran).
    TExecucao ExecutaLoginPelaLinha(const QString& programa, bool& ainda_em_uso) {
        QProcess processo;
        Inicia(processo, programa, {QStringLiteral("/USU=DEMO")});
        QByteArray saida;
        while (!saida.contains("Login efetuado") && processo.state() != QProcess::NotRunning) {
            processo.waitForReadyRead(60000);
            saida += processo.readAllStandardOutput();
        }
        ainda_em_uso = !processo.waitForFinished(1000);
        if (ainda_em_uso) {
            processo.kill();
            processo.waitForFinished();
        }
        TExecucao execucao;
        execucao.status = processo.exitStatus();
        execucao.codigo = processo.exitCode();
        execucao.saida = QString::fromUtf8(saida + processo.readAllStandardOutput());
        execucao.erros = QString::fromUtf8(processo.readAllStandardError());
        execucao.log = Le(Programa("logeis.txt")) + Le(Programa("logquelta.txt"));
        return execucao;
    }

    // Takes a sibling library away; the program's message names its file.
    QString SemBiblioteca(const QString& nome) {
        QFile::remove(Biblioteca(nome));
        return Biblioteca(nome);
    }

    // A password file enciphered with this installation's key, or with another one's.
    void SenhaDoBanco(bool desta) {
        QTemporaryDir outra;
        DefineDiretorioChave(desta ? Servidor("") : outra.path());
        Escreve(Atualizacao("senhabd.dat"), (Cript("senha do banco") + "\n").toUtf8());
    }

    std::unique_ptr<QTemporaryDir> temp;
};
