// The batch's own listing of a folder: which entries are the run's files and in what order.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "batch/uProcessaLote.h"

namespace {

void Grava(const QDir& pasta, const QString& nome) {
    QFile arquivo(pasta.filePath(nome));
    ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly));
    arquivo.write("<NFe/>");
}

// Regular files and links to them, ".xml" in any case, in name order; not a hidden file, a folder, a
// link to a folder or to nothing, nor another extension.
TEST(ListagemDoLote, TakesTheFolderXMLFilesAndLinksToThemInNameOrder) {
    QTemporaryDir temporaria;
    ASSERT_TRUE(temporaria.isValid());
    const QDir pasta(temporaria.path());
    for (const char* nome :
         {"b.xml", "a.XML", "C.Xml", "c.xml", ".oculto.xml", "nota.xml.bak", "xml", "d.txt"}) {
        Grava(pasta, QString::fromUtf8(nome));
    }
    ASSERT_TRUE(pasta.mkdir(QStringLiteral("pasta.xml")));
    ASSERT_TRUE(
        QFile::link(pasta.filePath(QStringLiteral("b.xml")), pasta.filePath(QStringLiteral("e-link.xml"))));
    ASSERT_TRUE(QFile::link(pasta.filePath(QStringLiteral("pasta.xml")),
                            pasta.filePath(QStringLiteral("f-link-pasta.xml"))));
    ASSERT_TRUE(QFile::link(pasta.filePath(QStringLiteral("nada")),
                            pasta.filePath(QStringLiteral("g-sem-destino.xml"))));

    EXPECT_EQ(Lote::ArquivosXML(pasta.path()),
              (QStringList{QStringLiteral("C.Xml"), QStringLiteral("a.XML"), QStringLiteral("b.xml"),
                           QStringLiteral("c.xml"), QStringLiteral("e-link.xml")}));
    EXPECT_TRUE(Lote::ArquivosXML(pasta.filePath(QStringLiteral("nao-existe"))).isEmpty());
}

}  // namespace
