// The program's start-up as a user meets it: the built program installed with its sibling libraries
// in a temporary folder, run as a child process on its own configuration files and database.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <functional>

#include "core/QORUtils.h"
#include "db/DatabaseBuilder.h"
#include "platform/sql/SQLConnection.h"
#include "platform/text/TextUtils.h"
#include "support/PrintQString.h"

namespace {

const QStringList kBibliotecas = {"ZURuvar01", "RAVuvev01", "KVPecas01", "VIVarevovEdivad01"};
constexpr const char* kSenha = "SENHA1";

QString PastaDoBuild() {
    return QCoreApplication::applicationDirPath();
}

void Escreve(const QString& caminho, const QByteArray& conteudo) {
    QFile file(caminho);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << caminho.toStdString();
    file.write(conteudo);
}

QString Le(const QString& caminho) {
    QFile file(caminho);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

unsigned Modo(const QString& caminho) {
    struct stat info {};
    return ::stat(QFile::encodeName(caminho).constData(), &info) == 0 ? info.st_mode & 0777 : 0;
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
        CreateDatabase(Banco(), DatabaseSourceFolder(), true);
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

    // The automatic run as a user starts it, with no setting that points at the libraries.
    TExecucao Executa() { return Executa(Programa("QORXmlEntrada")); }
    TExecucao Executa(const QString& programa) {
        QProcess processo;
        processo.setWorkingDirectory(Programa(""));
        QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
        ambiente.remove(QStringLiteral("QUELTA_LIB_DIR"));
        ambiente.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        ambiente.insert(QStringLiteral("QUELTA_SENHA_LOGIN"), QString::fromLatin1(kSenha));
        processo.setProcessEnvironment(ambiente);
        processo.start(programa, {QStringLiteral("/USU=DEMO")});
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

QString ErroArquivo(const QString& caminho) {
    return "[Erro 2001] Não foi possível abrir o arquivo [" + caminho + "].";
}

QString ErroSenhaDoBanco(const QString& arquivo) {
    return "Não foi possível decifrar a senha do banco de dados do arquivo [" + arquivo + "]. ";
}

QString PastaNoLugar(const QString& arquivo) {
    QFile::remove(arquivo);
    QDir().mkdir(arquivo);
    return ErroArquivo(arquivo);
}

QString Ilegivel(const QString& arquivo) {
    QFile::setPermissions(arquivo, {});
    return ErroArquivo(arquivo);
}

}  // namespace

// Started as installed, or through a link from elsewhere: the libraries are those beside the
// program's real file.
TEST_F(ProgramaInstalado, FindsItsLibrariesBesideItselfAndLogsIn) {
    const QString atalho = temp->path() + "/atalho";
    ASSERT_TRUE(QFile::link(Programa("QORXmlEntrada"), atalho));
    for (const QString& programa : {Programa("QORXmlEntrada"), atalho}) {
        SCOPED_TRACE(programa.toStdString());
        const TExecucao execucao = Executa(programa);
        EXPECT_EQ(execucao.status, QProcess::NormalExit) << execucao.erros.toStdString();
        EXPECT_EQ(execucao.codigo, 0) << execucao.log.toStdString() << execucao.erros.toStdString();
        EXPECT_TRUE(execucao.saida.contains("Login efetuado: usuário DEMO")) << execucao.saida.toStdString();
    }
}

// A start-up that cannot go on ends as a program should: no crash, a non-zero status, no login,
// and its reason in the log, which only the owner may read.
TEST_F(ProgramaInstalado, EachStartUpFailureEndsWithItsReasonInTheLog) {
    struct TCaso {
        const char* nome;
        std::function<QString()> prepara;  // breaks the installation; returns the expected reason
        std::function<void()> confere = [] {};
        bool precisaPermissoes = false;  // the owner's read permission does not bind root
    };
    const std::vector<TCaso> casos = {
        {"a folder in place of quelta.ini", [this] { return PastaNoLugar(Programa("quelta.ini")); }},
        {"a folder in place of conexao.dat", [this] { return PastaNoLugar(Servidor("conexao.dat")); }},
        {"a folder in place of memoria.txt", [this] { return PastaNoLugar(Atualizacao("memoria.txt")); }},
        {"quelta.ini that cannot be read", [this] { return Ilegivel(Programa("quelta.ini")); }, [] {}, true},
        {"conexao.dat that cannot be read", [this] { return Ilegivel(Servidor("conexao.dat")); }, [] {},
         true},
        {"senhabd.dat of another installation",
         [this] {
             SenhaDoBanco(false);
             return ErroSenhaDoBanco(Atualizacao("senhabd.dat")) + "O texto não foi cifrado com a chave [" +
                    Chave() + "]: veio de outra instalação ou foi alterado.";
         }},
        {"senhabd.dat without its key",
         [this] {
             SenhaDoBanco(true);
             QFile::remove(Chave());
             return ErroSenhaDoBanco(Atualizacao("senhabd.dat")) + "O arquivo de chave [" + Chave() +
                    "] não existe";
         },
         [this] { EXPECT_FALSE(QFile::exists(Chave())); }},
        {"users' passwords without their key",
         [this] {
             QFile::remove(Chave());
             return "O arquivo de chave [" + Chave() + "] não existe";
         },
         [this] { EXPECT_FALSE(QFile::exists(Chave())); }},
        {"users' passwords without their key, under the branch's password rules",
         [this] {
             ExecutaNoBanco("update GER_REVENDA set CRITERIO_SEGURANCA_SENHA = 1");
             QFile::remove(Chave());
             return "O arquivo de chave [" + Chave() + "] não existe";
         },
         [this] { EXPECT_FALSE(QFile::exists(Chave())); }},
        {"a database file of no bytes",
         [this] {
             QFile::resize(Banco(), 0);
             return QStringLiteral("[Erro 2004] Não consegui conectar com o banco de dados.");
         },
         [this] { EXPECT_EQ(QFileInfo(Banco()).size(), 0); }},
        {"ZURuvar01 missing", [this] { return SemBiblioteca("ZURuvar01"); }},
        {"RAVuvev01 missing", [this] { return SemBiblioteca("RAVuvev01"); }},
        {"KVPecas01 missing", [this] { return SemBiblioteca("KVPecas01"); }},
        {"VIVarevovEdivad01 missing", [this] { return SemBiblioteca("VIVarevovEdivad01"); }},
        {"RAVuvev01 refusing the database version",
         [this] {
             QFile::remove(Biblioteca("RAVuvev01"));
             QFile::copy(PastaDoBuild() + "/libQueltaRecusaVersao.so", Biblioteca("RAVuvev01"));
             return QStringLiteral("Versão da DLL RAVuvev01.dll 0.0.1 incompatível com banco versão 5.17");
         }},
    };
    for (const TCaso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        if (caso.precisaPermissoes && ::geteuid() == 0) {
            continue;
        }
        Instala();
        const QString motivo = caso.prepara();
        const TExecucao execucao = Executa();
        EXPECT_EQ(execucao.status, QProcess::NormalExit) << execucao.erros.toStdString();
        EXPECT_NE(execucao.codigo, 0);
        EXPECT_FALSE(execucao.saida.contains("Login efetuado")) << execucao.saida.toStdString();
        EXPECT_TRUE(execucao.log.contains(motivo))
            << "expected: " << motivo.toStdString() << "\nlog: " << execucao.log.toStdString()
            << "\nstderr: " << execucao.erros.toStdString();
        for (const char* log : {"logeis.txt", "logquelta.txt"}) {
            if (QFile::exists(Programa(log))) {
                EXPECT_EQ(Modo(Programa(log)), 0600u) << log;
            }
        }
        caso.confere();
    }
}
