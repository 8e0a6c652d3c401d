// The checked plug-in loader: a plain name in a folder of the program's folder, loaded only when it is
// a regular file nobody else may change, in folders nobody else may change; unloaded after use.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <sys/stat.h>

#include "platform/libs/PluginLibrary.h"

namespace {

// Returns the message of the ELibraryError that the action throws, or an empty string if it throws
// nothing. Another kind of exception passes through and fails the test.
QString ErrorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const ELibraryError& e) {
        return e.Message();
    }
    return QString();
}

// The file is mapped into the process (read from the process's own map: opening it could block).
bool Carregada(const QString& arquivo) {
    QFile mapa(QStringLiteral("/proc/self/maps"));
    if (!mapa.open(QIODevice::ReadOnly)) {
        return false;
    }
    const QByteArray caminho = QFile::encodeName(arquivo);
    for (const QByteArray& linha : mapa.readAll().split('\n')) {
        // The path ends its line in the map. The space before it makes the whole path match, not
        // just the tail of a longer one.
        if (linha.endsWith(" " + caminho)) {
            return true;
        }
    }
    return false;
}

// A program folder of its own holding the test library as Plugins/plugin_1.so.
class PluginLibrary : public ::testing::Test {
protected:
    void SetUp() override {
        // Asked for before QUELTA_LIB_DIR is set below, since that variable moves the folder where
        // libraries are looked for. With it set, this would name a file inside the temporary
        // folder.
        const QString original = TSiblingLibrary::FileNameOf(QStringLiteral("QueltaSiblingTeste"));
        programa = pasta.filePath(QStringLiteral("programa"));
        plugins = programa + QStringLiteral("/Plugins");
        arquivo = plugins + QStringLiteral("/plugin_1.so");
        ASSERT_TRUE(QDir().mkpath(plugins));
        // The modes are set outright because the umask could leave the group write bit on, and the
        // loader would then refuse even the good case.
        chmod(QFile::encodeName(programa).constData(), 0755);
        chmod(QFile::encodeName(plugins).constData(), 0755);
        ASSERT_TRUE(QFile::copy(original, arquivo));
        chmod(QFile::encodeName(arquivo).constData(), 0755);
        qputenv("QUELTA_LIB_DIR", programa.toUtf8());
    }
    void TearDown() override { qunsetenv("QUELTA_LIB_DIR"); }

    QTemporaryDir pasta;
    QString programa;
    QString plugins;
    QString arquivo;
};

TEST_F(PluginLibrary, LoadsAPlainNameOfItsFolderAndUnloadsItAfterUse) {
    EXPECT_EQ(TPluginLibrary::FileNameOf("Plugins", "plugin_1.so"), arquivo);
    {
        // The inner block ends the life of the returned object, which unloads the library, so the
        // map can be checked again after it.
        auto biblioteca = TPluginLibrary::Load("Plugins", "plugin_1.so");
        EXPECT_EQ(biblioteca->Export<int (*)(int, int)>("DLL_Soma")(2, 3), 5);
        EXPECT_TRUE(Carregada(arquivo));
    }
    EXPECT_FALSE(Carregada(arquivo));
}

TEST_F(PluginLibrary, ANameWithPathCharactersIsRefused) {
    // Both kinds of slash, the parent folder and an empty name are refused. The last row leads to
    // the real plug-in, so it shows that the folder's text is judged, not only where it points.
    for (const auto& [pastaDoPlugin, nome] : std::initializer_list<std::pair<const char*, const char*>>{
             {"Plugins", "../plugin_1.so"},
             {"Plugins", "sub/plugin_1.so"},
             {"Plugins", "sub\\plugin_1.so"},
             {"Plugins", ".."},
             {"Plugins", ""},
             {"../programa/Plugins", "plugin_1.so"}}) {
        SCOPED_TRACE(nome);
        const QString mensagem = ErrorOf([&] { TPluginLibrary::Load(pastaDoPlugin, nome); });
        EXPECT_TRUE(mensagem.startsWith("Nome de biblioteca inválido")) << mensagem.toStdString();
    }
    EXPECT_FALSE(Carregada(arquivo));
}

TEST_F(PluginLibrary, EachUnsafeFileOrFolderIsRefusedAndNeverLoaded) {
    // Kept outside the program folder, so it survives the clean-up before each case and can serve
    // as the link's target.
    const QString copia = pasta.filePath(QStringLiteral("copia.so"));
    ASSERT_TRUE(QFile::copy(arquivo, copia));
    struct Caso {
        const char* nome;
        std::function<void()> prepara;
        const char* motivo;
    };
    const auto modo = [](const QString& caminho, mode_t m) { chmod(QFile::encodeName(caminho).constData(), m); };
    // Each case spoils one thing in a good layout, so the message must give that reason. Mode 0775
    // adds write access for the group and 0757 for others. A blocking open of a fifo without a
    // writer would hang, so its type has to be found without such an open.
    const Caso casos[] = {
        {"link to a library", [&] { QFile::remove(arquivo); QFile::link(copia, arquivo); }, "é um link"},
        {"folder named as the library", [&] { QFile::remove(arquivo); QDir().mkdir(arquivo); },
         "não é um arquivo comum"},
        {"fifo named as the library",
         [&] { QFile::remove(arquivo); mkfifo(QFile::encodeName(arquivo).constData(), 0644); },
         "não é um arquivo comum"},
        {"group-writable library", [&] { modo(arquivo, 0775); }, "outros usuários"},
        {"world-writable library", [&] { modo(arquivo, 0757); }, "outros usuários"},
        {"group-writable plug-in folder", [&] { modo(plugins, 0775); }, "A pasta"},
        {"world-writable program folder", [&] { modo(programa, 0777); }, "A pasta"},
        {"linked plug-in folder",
         [&] {
             QDir(plugins).rename(plugins, pasta.filePath(QStringLiteral("outra")));
             QFile::link(pasta.filePath(QStringLiteral("outra")), plugins);
         },
         "é um link"},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        // Each case starts from a fresh layout. The variable must be unset before SetUp looks up
        // the original library, and the old tree must go because QFile::copy does not overwrite.
        // The folder outra lies outside that tree and is removed separately.
        TearDown();
        ASSERT_TRUE(QDir(programa).removeRecursively());
        QDir(pasta.filePath(QStringLiteral("outra"))).removeRecursively();
        SetUp();
        caso.prepara();
        const QString mensagem = ErrorOf([] { TPluginLibrary::Load("Plugins", "plugin_1.so"); });
        EXPECT_TRUE(mensagem.contains(QString::fromUtf8(caso.motivo))) << mensagem.toStdString();
        // If the link were followed, the map would show its target, so the copy is checked as
        // well.
        EXPECT_FALSE(Carregada(copia));
        EXPECT_FALSE(Carregada(arquivo));
    }
}

TEST_F(PluginLibrary, AMissingPluginIsNamed) {
    const QString mensagem = ErrorOf([] { TPluginLibrary::Load("Plugins", "plugin_2.so"); });
    EXPECT_TRUE(mensagem.contains("plugin_2.so")) << mensagem.toStdString();
}

}  // namespace
