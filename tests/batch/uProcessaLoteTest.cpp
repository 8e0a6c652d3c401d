// The batch's own listing of a folder: which entries are the run's files and in what order, and how
// a file's origin is noted.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <QTemporaryDir>
#include <algorithm>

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

    const Lote::TListagem listagem = Lote::ArquivosXML(pasta.path(), Lote::kMaximoArquivos);
    EXPECT_EQ(listagem.Nomes,
              (QStringList{QStringLiteral("C.Xml"), QStringLiteral("a.XML"), QStringLiteral("b.xml"),
                           QStringLiteral("c.xml"), QStringLiteral("e-link.xml")}));
    EXPECT_EQ(listagem.Total, 5);
    const Lote::TListagem nenhuma =
        Lote::ArquivosXML(pasta.filePath(QStringLiteral("nao-existe")), Lote::kMaximoArquivos);
    EXPECT_TRUE(nenhuma.Nomes.isEmpty());
    EXPECT_EQ(nenhuma.Total, 0);
}

// A folder of more files than a walk takes: the walk's are the first names in order, written in
// another order, and the count is the folder's.
TEST(ListagemDoLote, GivesTheFirstNamesInOrderAndCountsTheWholeFolder) {
    QTemporaryDir temporaria;
    ASSERT_TRUE(temporaria.isValid());
    const QDir pasta(temporaria.path());
    const int total = 3 * Lote::kMaximoArquivos + 7;
    QStringList nomes;
    for (int i = 0; i < total; ++i) {
        // A multiplier prime to the total writes every number once, out of order.
        nomes.append(QStringLiteral("nota-%1.xml").arg((i * 37) % total, 4, 10, QLatin1Char('0')));
        Grava(pasta, nomes.last());
    }
    Grava(pasta, QStringLiteral("0-fora.txt"));
    std::sort(nomes.begin(), nomes.end());

    for (const qsizetype maximo : {qsizetype(0), qsizetype(1), qsizetype(Lote::kMaximoArquivos),
                                   qsizetype(total), qsizetype(total + 1)}) {
        const Lote::TListagem listagem = Lote::ArquivosXML(pasta.path(), maximo);
        EXPECT_EQ(listagem.Nomes, nomes.first(std::min<qsizetype>(maximo, total))) << maximo;
        EXPECT_EQ(listagem.Total, total) << maximo;
    }
}

// The origin names the file by its full, clean path, whatever form the path was given in.
TEST(OrigemDoLote, NamesTheFileByItsFullCleanPath) {
    const QString maquina = QSysInfo::machineHostName() + QLatin1Char(':');
    const QString atual = QDir::currentPath();
    const struct {
        QString caminho;
        QString esperado;
    } casos[] = {
        {QStringLiteral("/lote/nota.xml"), QStringLiteral("/lote/nota.xml")},
        {QStringLiteral("/lote//entrada/./nota.xml"), QStringLiteral("/lote/entrada/nota.xml")},
        {QStringLiteral("/lote/entrada/../nota.xml"), QStringLiteral("/lote/nota.xml")},
        {QStringLiteral("/lote/pasta/"), QStringLiteral("/lote/pasta/")},
        {QStringLiteral("nota.xml"), atual + QStringLiteral("/nota.xml")},
        {QStringLiteral("./entrada/../nota.xml"), atual + QStringLiteral("/nota.xml")},
    };
    for (const auto& caso : casos) {
        EXPECT_EQ(Lote::OrigemDoArquivo(caso.caminho), maquina + caso.esperado) << caso.caminho.toStdString();
        EXPECT_EQ(Lote::OrigemDoArquivo(caso.caminho), maquina + QFileInfo(caso.caminho).absoluteFilePath())
            << caso.caminho.toStdString();
    }
    const QString longo = QLatin1Char('/') + QString(300, QLatin1Char('x'));
    EXPECT_EQ(Lote::OrigemDoArquivo(longo), longo.right(255)) << "the last 255 characters";
}

}  // namespace
