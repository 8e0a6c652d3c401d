/*
 * Builds a program folder and an update folder in a temporary directory, then checks which
 * arguments the updater would get and when it is started. Files differ in modification time rather
 * than content, because the choice rests on which copy is newer or missing. Most cases ask for the
 * argument list alone, while the last one goes through the full start, with its dialogs, a shell
 * script as the updater and the memory of an earlier start.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include "core/context/uAtualizacao.h"
#include "support/PrintQString.h"
#include "support/ScriptedDialogs.h"

namespace {

// A fixed pair one month apart: a copy dated kNovo is newer than one dated kAntigo, and two files
// with the same constant count as equally old.
const QDateTime kAntigo = QDateTime::fromString(QStringLiteral("2024-01-10T08:00:00"), Qt::ISODate);
const QDateTime kNovo = QDateTime::fromString(QStringLiteral("2024-02-10T08:00:00"), Qt::ISODate);

// Both assertions leave just this helper, not the calling test, which is also why it must return
// void.
void CriaArquivo(const QString& caminho, const QDateTime& data, const QByteArray& conteudo = "x") {
    QFile file(caminho);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(conteudo);
    // Flushed before the date is set, since bytes still buffered would be written on close and
    // move the modification time to the present.
    file.flush();
    ASSERT_TRUE(file.setFileTime(data, QFileDevice::FileModificationTime));
}

// The program's folder with its executable, and the update folder beside it.
class PastasAtualizacao : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(temp.isValid());
        QDir(temp.path()).mkdir(QStringLiteral("programa"));
        QDir(temp.path()).mkdir(QStringLiteral("atualizacao"));
        programa = temp.path() + "/programa";
        atualizacao = temp.path() + "/atualizacao";
        executavel = programa + "/quelta";
        // Dated kAntigo, so a kNovo copy in the update folder counts as newer and a kAntigo copy
        // as current.
        CriaArquivo(executavel, kAntigo);
    }
    QStringList Argumentos(bool forcado = false, bool silencioso = false) const {
        return ArgumentosAtualizador(atualizacao, executavel, forcado, silencioso);
    }

    QTemporaryDir temp;
    QString programa;
    QString atualizacao;
    QString executavel;
};

TEST_F(PastasAtualizacao, NothingNewerGivesNoUpdate) {
    CriaArquivo(atualizacao + "/quelta", kAntigo);
    CriaArquivo(atualizacao + "/KVPecas01.dll", kAntigo);
    CriaArquivo(programa + "/KVPecas01.dll", kAntigo);
    EXPECT_TRUE(Argumentos().isEmpty());
}

// The expected order is neither alphabetical nor the order of creation: RAVuvev01 precedes
// KVPecas01. With no newer executable, the first argument is the update folder itself and "DLL"
// marks a libraries-only run.
TEST_F(PastasAtualizacao, NewerOrMissingLibrariesAloneAreListedInOrder) {
    CriaArquivo(atualizacao + "/KVPecas01.dll", kNovo);
    CriaArquivo(programa + "/KVPecas01.dll", kAntigo);
    CriaArquivo(atualizacao + "/RAVuvev01.dll", kAntigo);  // missing in the program's folder
    CriaArquivo(atualizacao + "/ZURuvar01.dll", kAntigo);
    CriaArquivo(programa + "/ZURuvar01.dll", kAntigo);  // same date: current
    EXPECT_EQ(Argumentos(),
              QStringList({atualizacao, executavel, "DLL", "DLLS_ESTATICAS=RAVuvev01.dll:KVPecas01.dll"}));
}

// Now the first argument is the new executable's path and the "DLL" mark is gone. Skins.dll is
// listed because the program folder has none, and the silent flag appends "EAgenda" at the end.
TEST_F(PastasAtualizacao, NewerExecutableCarriesTheLibraries) {
    CriaArquivo(atualizacao + "/quelta", kNovo);
    CriaArquivo(atualizacao + "/Skins.dll", kNovo);
    EXPECT_EQ(Argumentos(), QStringList({atualizacao + "/quelta", executavel, "DLLS_ESTATICAS=Skins.dll"}));
    EXPECT_EQ(Argumentos(false, true),
              QStringList({atualizacao + "/quelta", executavel, "DLLS_ESTATICAS=Skins.dll", "EAgenda"}));
}

// The copies have equal dates, so just the forced flag makes the difference. With no libraries to
// copy, the DLLS_ESTATICAS argument is left out.
TEST_F(PastasAtualizacao, ForcedUpdateTakesAnyCopyOfTheExecutable) {
    CriaArquivo(atualizacao + "/quelta", kAntigo);
    EXPECT_TRUE(Argumentos().isEmpty());
    EXPECT_EQ(Argumentos(true), QStringList({atualizacao + "/quelta", executavel}));
}

// One test, since a started updater is remembered for the rest of the run.
TEST_F(PastasAtualizacao, UpdaterStartsOnlyWhenItCanAndOnceARun) {
    ScriptedDialogs dialogos;
    // The last argument is the silent flag: the same missing folder gives no dialog here and one
    // confirmation two lines below.
    EXPECT_FALSE(VerificaVersaoArquivos(temp.path() + "/nao-existe", executavel, false, true));
    EXPECT_TRUE(dialogos.Shown().empty());
    EXPECT_FALSE(VerificaVersaoArquivos(temp.path() + "/nao-existe", executavel, false, false));
    ASSERT_EQ(dialogos.Shown().size(), 1u);
    EXPECT_EQ(dialogos.Last().Message.Type, mtConfirmation);
    EXPECT_TRUE(
        dialogos.Last().Message.Text.startsWith("Não foi possível localizar o diretório configurado"));

    // Nothing to replace: no start, no message.
    EXPECT_FALSE(VerificaVersaoArquivos(atualizacao, executavel, false, false));
    EXPECT_EQ(dialogos.Shown().size(), 1u);

    // Something to replace but no updater beside the program, or one that is not executable.
    CriaArquivo(atualizacao + "/quelta", kNovo);
    EXPECT_FALSE(VerificaVersaoArquivos(atualizacao, executavel, false, false));
    EXPECT_EQ(dialogos.Last().Message.Type, mtError);
    EXPECT_EQ(dialogos.Last().Message.Text,
              "[Erro 2099] Não foi possível realizar a atualização do Vorn DMS.\r\nArquivo QORUpd.exe não "
              "encontrado.");
    // The script writes one argument per line to a temporary name and then renames it, so the wait
    // below cannot find a half-written argumentos.txt.
    const QString atualizador = programa + "/QORUpd.exe";
    const QString saida = programa + "/argumentos.txt";
    CriaArquivo(atualizador, kAntigo,
                "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$(dirname \"$0\")/argumentos.tmp\"\n"
                "mv \"$(dirname \"$0\")/argumentos.tmp\" \"$(dirname \"$0\")/argumentos.txt\"\n");
    EXPECT_FALSE(VerificaVersaoArquivos(atualizacao, executavel, false, true));  // not executable yet

    // A real start, with the arguments as a list: blanks and quotes reach the updater untouched.
    QFile::setPermissions(atualizador, QFile::permissions(atualizador) | QFileDevice::ExeOwner);
    EXPECT_TRUE(VerificaVersaoArquivos(atualizacao, executavel, false, true));
    QElapsedTimer espera;
    espera.start();
    // The start does not wait for the script to finish, so its output is polled every 20 ms for up
    // to 10 seconds. If it has not appeared by then, opening the file fails the test.
    while (!QFile::exists(saida) && espera.elapsed() < 10000) {
        QThread::msleep(20);
    }
    QFile resultado(saida);
    ASSERT_TRUE(resultado.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(resultado.readAll()), atualizacao + "/quelta\n" + executavel + "\nEAgenda\n");

    // Remembered for the rest of the run, whatever the folders hold.
    EXPECT_TRUE(VerificaVersaoArquivos(temp.path() + "/nao-existe", executavel, false, false));
}

}  // namespace
