// The program's start-up as a user meets it: the built program installed with its sibling libraries
// in a temporary folder, run as a child process on its own configuration files and database.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <functional>

#include "ProgramaInstalado.h"
#include "support/PrintQString.h"

namespace {

unsigned Modo(const QString& caminho) {
    struct stat info {};
    return ::stat(QFile::encodeName(caminho).constData(), &info) == 0 ? info.st_mode & 0777 : 0;
}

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
// program's real file. A login from the switches leaves the program in use, and no box of it was
// answered for a person who is there.
TEST_F(ProgramaInstalado, FindsItsLibrariesBesideItselfAndLogsIn) {
    const QString atalho = temp->path() + "/atalho";
    ASSERT_TRUE(QFile::link(Programa("QORXmlEntrada"), atalho));
    for (const QString& programa : {Programa("QORXmlEntrada"), atalho}) {
        SCOPED_TRACE(programa.toStdString());
        bool emUso = false;
        const TExecucao execucao = ExecutaLoginPelaLinha(programa, emUso);
        EXPECT_TRUE(emUso) << execucao.saida.toStdString() << execucao.erros.toStdString();
        EXPECT_TRUE(execucao.saida.contains("Login efetuado: usuário DEMO")) << execucao.saida.toStdString();
        EXPECT_FALSE(QFile::exists(Programa("logeis.txt"))) << execucao.log.toStdString();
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
        {"VIRedad02 of random bytes",
         [this] {
             QByteArray lixo(4096, '\0');
             for (int i = 0; i < lixo.size(); ++i) {
                 lixo[i] = static_cast<char>((i * 7919 + 13) % 251);
             }
             Escreve(Biblioteca("VIRedad02"), lixo);
             return QStringLiteral("Não foi possível inicializar a biblioteca VIRedad02: ");
         }},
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
        // A start nobody watches also says why on its error output, which a scheduler keeps.
        EXPECT_TRUE(execucao.erros.contains(motivo)) << "stderr: " << execucao.erros.toStdString();
        for (const char* log : {"logeis.txt", "logquelta.txt"}) {
            if (QFile::exists(Programa(log))) {
                EXPECT_EQ(Modo(Programa(log)), 0600u) << log;
            }
        }
        caso.confere();
    }
}
