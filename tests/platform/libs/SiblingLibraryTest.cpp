/*
 * Checks that a library is found by its bare name in the program's folder, that its exports can be
 * called, and that failures name what was missing. Bind hands out a shared library object, while
 * Load is used where loading must fail. QUELTA_LIB_DIR replaces the folder for one test.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "platform/libs/SiblingLibrary.h"

namespace {

QString ErrorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const ELibraryError& e) {
        return e.Message();
    }
    return QString();
}

}  // namespace

TEST(SiblingLibrary, BindsFromTheProgramFolderAndResolvesExports) {
    auto& library = TSiblingLibrary::Bind("QueltaSiblingTeste");
    EXPECT_TRUE(library.FileName().endsWith("/libQueltaSiblingTeste.so"));
    auto soma = library.Export<int (*)(int, int)>("DLL_Soma");
    EXPECT_EQ(soma(2, 3), 5);
    EXPECT_EQ(&TSiblingLibrary::Bind("QueltaSiblingTeste"), &library);
}

TEST(SiblingLibrary, MissingExportIsNamed) {
    auto& library = TSiblingLibrary::Bind("QueltaSiblingTeste");
    const QString message = ErrorOf([&] { library.Resolve("DLL_Inexistente"); });
    EXPECT_TRUE(message.contains("DLL_Inexistente")) << message.toStdString();
    EXPECT_TRUE(message.contains("libQueltaSiblingTeste.so")) << message.toStdString();
}

TEST(SiblingLibrary, MissingLibraryIsNamed) {
    const QString message = ErrorOf([] { TSiblingLibrary::Load("NaoExiste01"); });
    EXPECT_TRUE(message.contains("libNaoExiste01.so")) << message.toStdString();
}

TEST(SiblingLibrary, FolderOverrideIsHonoured) {
    QTemporaryDir folder;
    qputenv("QUELTA_LIB_DIR", folder.path().toUtf8());
    // The temporary folder is empty, so loading must fail, and the folder's path in the message
    // proves that the override was used.
    const QString message = ErrorOf([] { TSiblingLibrary::Load("QueltaSiblingTeste"); });
    qunsetenv("QUELTA_LIB_DIR");
    EXPECT_TRUE(message.contains(folder.path())) << message.toStdString();
}
