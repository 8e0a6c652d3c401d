/*
 * Runs the helpers for appending lines, writing logs, limiting the number of files, starting
 * programs and measuring memory against the real file system and real processes. Tests that write
 * do so in a temporary folder of their own, which disappears with the test, so they share no
 * files. Three small helpers prepare and read back the contents, and the results are compared as
 * whole contents or lines. Timestamps are checked by their form, as their values change with each
 * run.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <functional>

#include "core/utils/QORUtilsArquivos.h"

namespace {

// Empty parts are dropped, so the final line break does not count as one more line. Blank lines
// inside a file go unnoticed for the same reason.
QStringList Linhas(const QString& arquivo) {
    QFile file(arquivo);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Opening for writing replaces what the file held before. The assertion ends only this helper, not
// the test that called it.
void Escreve(const QString& arquivo, const QByteArray& dados) {
    QFile file(arquivo);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(dados);
}

// Returns a marker when the file cannot be opened, so that a missing file is told apart from an
// empty one.
QByteArray Conteudo(const QString& arquivo) {
    QFile file(arquivo);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(sem arquivo)");
}

// Between two appends of the process, whatever else happens to the file: another program appends
// to it, cuts it, removes it or puts another file in its place. Each append lands at the end of the
// file the path leads to, and a last line without its break gets one first.
TEST(AcrescentaLinhas, EachAppendGoesAfterWhatTheFileThePathNamesHoldsNow) {
    QTemporaryDir pasta;
    const QString arquivo = pasta.filePath(QStringLiteral("PedidosNaoEncontrados.txt"));
    const QString outro = pasta.filePath(QStringLiteral("novo.txt"));
    const auto acrescentaDeFora = [&arquivo](const QByteArray& dados) {
        QFile file(arquivo);
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write(dados);
    };
    // Builds the new file under another name and moves it to the path, so the path then leads to a
    // different file. The old one is removed first because QFile::rename does not overwrite.
    const auto substitui = [&](const QByteArray& dados) {
        Escreve(outro, dados);
        ASSERT_TRUE(QFile::remove(arquivo));
        ASSERT_TRUE(QFile::rename(outro, arquivo));
    };
    // The first append leaves 6 bytes. Cutting to 4 leaves a1, a break and a lone a, so the next
    // append has to add the break before b. The text 123456 is also 6 bytes long: an unchanged
    // size must not be taken for an unchanged file.
    const struct {
        const char* caso;
        std::function<void()> entre;
        QByteArray esperado;
    } casos[] = {
        {"nothing", [] {}, "a1\na2\nb\n"},
        {"another program's line", [&] { acrescentaDeFora("x\n"); }, "a1\na2\nx\nb\n"},
        {"another program's line without break", [&] { acrescentaDeFora("x"); }, "a1\na2\nx\nb\n"},
        {"cut to nothing", [&] { ASSERT_TRUE(QFile::resize(arquivo, 0)); }, "b\n"},
        {"cut inside a line", [&] { ASSERT_TRUE(QFile::resize(arquivo, 4)); }, "a1\na\nb\n"},
        {"removed", [&] { ASSERT_TRUE(QFile::remove(arquivo)); }, "b\n"},
        {"replaced", [&] { substitui("novo\n"); }, "novo\nb\n"},
        {"replaced by as many bytes without break", [&] { substitui("123456"); }, "123456\nb\n"},
    };
    for (const auto& caso : casos) {
        // Clears what the previous case left, as all cases use the same path. In the first round
        // there is nothing to remove and the result is ignored.
        QFile::remove(arquivo);
        ASSERT_TRUE(AcrescentaLinhas(arquivo, {QStringLiteral("a1"), QStringLiteral("a2")})) << caso.caso;
        EXPECT_EQ(Conteudo(arquivo), QByteArray("a1\na2\n")) << caso.caso;

        caso.entre();
        ASSERT_TRUE(AcrescentaLinhas(arquivo, {QStringLiteral("b")})) << caso.caso;

        EXPECT_EQ(Conteudo(arquivo), caso.esperado) << caso.caso;
    }
}

// Appends to two files in turns each go to their own file; a file that cannot be made is refused.
TEST(AcrescentaLinhas, FilesInTurnsKeepTheirOwnLinesAndAMissingFolderIsRefused) {
    QTemporaryDir pasta;
    const QString primeiro = pasta.filePath(QStringLiteral("um.txt"));
    const QString segundo = pasta.filePath(QStringLiteral("dois.txt"));
    for (const char* linha : {"1", "2"}) {
        ASSERT_TRUE(AcrescentaLinhas(primeiro, {QStringLiteral("um ") + QLatin1String(linha)}));
        ASSERT_TRUE(AcrescentaLinhas(segundo, {QStringLiteral("dois ") + QLatin1String(linha)}));
    }
    EXPECT_EQ(Conteudo(primeiro), QByteArray("um 1\num 2\n"));
    EXPECT_EQ(Conteudo(segundo), QByteArray("dois 1\ndois 2\n"));

    // The missing folder is not created, and the refusal must not disturb the next append to a
    // file already in use.
    EXPECT_FALSE(AcrescentaLinhas(pasta.filePath(QStringLiteral("nao/existe.txt")), {QStringLiteral("x")}));
    ASSERT_TRUE(AcrescentaLinhas(segundo, {QStringLiteral("dois 3")}));
    EXPECT_EQ(Conteudo(segundo), QByteArray("dois 1\ndois 2\ndois 3\n"));
}

TEST(GravaLogRotativo, AppendsTimedLinesWithLabel) {
    QTemporaryDir pasta;
    const QString log = pasta.filePath(QStringLiteral("erros.txt"));
    GravaLogRotativo(log, QStringLiteral("ERRO: "), QStringLiteral("a"));
    GravaLogRotativo(log, QStringLiteral("ERRO: "), QStringLiteral("b"));
    const QStringList linhas = Linhas(log);
    ASSERT_EQ(linhas.size(), 2);
    // The time ends in three digits of milliseconds after another colon, and the label stands
    // between the time and the text.
    const QRegularExpression forma(
        QStringLiteral(R"(^\d{4}/\d{2}/\d{2} - \d{2}:\d{2}:\d{2}:\d{3} : ERRO: [ab]$)"));
    EXPECT_TRUE(forma.match(linhas[0]).hasMatch()) << linhas[0].toStdString();
    EXPECT_TRUE(linhas[0].endsWith(QStringLiteral("ERRO: a")));
    EXPECT_TRUE(linhas[1].endsWith(QStringLiteral("ERRO: b")));
}

TEST(GravaLogRotativo, RenamesTheFileOnceItPasses500000BytesInWholeBlocks) {
    QTemporaryDir pasta;
    const QString log = pasta.filePath(QStringLiteral("processo.txt"));
    // 500050 bytes plus one line of 40 stays within 3906 blocks of 128 (499968 bytes).
    Escreve(log, QByteArray(500049, 'x') + '\n');
    GravaLogRotativo(log, QStringLiteral("L: "), QStringLiteral("primeira"));
    ASSERT_TRUE(QFileInfo::exists(log));
    // 500096 is 3907 blocks of 128, the first whole-block size above 500000. After the first line
    // the file has 500090 bytes and stays just below it.
    EXPECT_LT(QFileInfo(log).size(), 500096);

    // This line takes 38 bytes and brings the file to 500128, past the 3907th block. The line is
    // written before the file is renamed, which is why it is found at the end of the renamed one.
    GravaLogRotativo(log, QStringLiteral("L: "), QStringLiteral("passou"));
    EXPECT_FALSE(QFileInfo::exists(log));
    const QStringList girados = QDir(pasta.path()).entryList({QStringLiteral("Log*.txt")}, QDir::Files);
    ASSERT_EQ(girados.size(), 1);
    EXPECT_TRUE(QRegularExpression(QStringLiteral(R"(^Log\d{17}\.txt$)")).match(girados[0]).hasMatch());
    EXPECT_TRUE(Linhas(pasta.filePath(girados[0])).last().endsWith(QStringLiteral("L: passou")));

    // The next call starts a new file under the original path, holding nothing but its own line.
    GravaLogRotativo(log, QStringLiteral("L: "), QStringLiteral("nova"));
    const QStringList novas = Linhas(log);
    ASSERT_EQ(novas.size(), 1);
    EXPECT_TRUE(novas[0].endsWith(QStringLiteral("L: nova")));
}

// A log that cannot be written must not interrupt the caller, so the failure stays inside the
// function.
TEST(GravaLogRotativo, SwallowsAMissingFolder) {
    QTemporaryDir pasta;
    EXPECT_NO_THROW(GravaLogRotativo(pasta.filePath(QStringLiteral("nao/existe.txt")), QStringLiteral("X: "),
                                     QStringLiteral("y")));
}

TEST(GravaLogArquivo, AppendsDatedLinesToWhatIsThere) {
    QTemporaryDir pasta;
    const QString log = pasta.filePath(QStringLiteral("log.txt"));
    // The existing text has no final break, so the function has to add one or the first entry
    // would be joined to it. Three separate lines prove that it does.
    Escreve(log, "linha antiga sem quebra");
    EXPECT_EQ(GravaLogArquivo(log, QStringLiteral("primeira")), QStringLiteral("NULL"));
    GravaLogArquivo(log, QStringLiteral("segunda"));
    const QStringList linhas = Linhas(log);
    ASSERT_EQ(linhas.size(), 3);
    EXPECT_EQ(linhas[0], QStringLiteral("linha antiga sem quebra"));
    const QRegularExpression forma(
        QStringLiteral(R"(^\[\d{2}/\d{2}/\d{4}\] \[\d{2}:\d{2}:\d{2}\] : segunda$)"));
    EXPECT_TRUE(forma.match(linhas[2]).hasMatch()) << linhas[2].toStdString();
}

// Seven files match and five may stay, so OSTemp1 and OSTemp2 go. The file outro.pdf does not
// match the mask and is neither counted nor removed. A second call finds exactly five and deletes
// nothing.
TEST(LimpaArquivosExcedentes, KeepsTheMaximumOfMatchingFiles) {
    QTemporaryDir pasta;
    for (int i = 1; i <= 7; ++i) {
        Escreve(pasta.filePath(QStringLiteral("OSTemp%1.pdf").arg(i)), "x");
    }
    Escreve(pasta.filePath(QStringLiteral("outro.pdf")), "x");
    const QString mascara = pasta.filePath(QStringLiteral("OSTemp*.pdf"));
    LimpaArquivosExcedentes(mascara, 5);
    QStringList restantes = QDir(pasta.path()).entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Name);
    EXPECT_EQ(restantes, QStringList({QStringLiteral("OSTemp3.pdf"), QStringLiteral("OSTemp4.pdf"),
                                      QStringLiteral("OSTemp5.pdf"), QStringLiteral("OSTemp6.pdf"),
                                      QStringLiteral("OSTemp7.pdf"), QStringLiteral("outro.pdf")}));
    LimpaArquivosExcedentes(mascara, 5);
    EXPECT_EQ(QDir(pasta.path()).entryList({QStringLiteral("OSTemp*.pdf")}, QDir::Files).size(), 5);
}

// On Linux 2 is the system's code for a file that does not exist. It is returned both for a full
// path and for a name searched in PATH.
TEST(ExecutaEAguarda, MissingProgramGivesTheSystemsCode) {
    EXPECT_EQ(ExecutaEAguarda(QStringLiteral("/nao/existe/programa"), {}), 2);
    EXPECT_EQ(ExecutaEAguarda(QStringLiteral("programa-que-nao-existe-no-path"), {}), 2);
}

TEST(ExecutaEAguarda, WaitsForTheProgramAndPassesArgumentsWithoutAShell) {
    QTemporaryDir pasta;
    // A shell would split this name at the space and the semicolon and try to run the part in
    // parentheses. One file with exactly this name shows that the argument arrived whole.
    const QString nome = pasta.filePath(QStringLiteral("a;b $(x)"));
    EXPECT_EQ(ExecutaEAguarda(QStringLiteral("touch"), {nome}), 0);
    EXPECT_TRUE(QFileInfo::exists(nome));
    EXPECT_EQ(QDir(pasta.path()).entryList(QDir::Files).size(), 1);
}

TEST(Processo, ModuleAndMemory) {
    // The expected ending is the name of the test program itself, so renaming that build target
    // requires a change here.
    EXPECT_TRUE(NomeModulo().endsWith(QStringLiteral("/test_core_files")));
    EXPECT_TRUE(QFileInfo(NomeModulo()).isExecutable());
    EXPECT_GT(MemoriaUsadaKB(), 0);
    // No drop in memory is demanded, as the system decides how much is given back. The check is
    // that measuring still works afterwards.
    LiberaMemoria();
    EXPECT_GT(MemoriaUsadaKB(), 0);
}

}  // namespace
