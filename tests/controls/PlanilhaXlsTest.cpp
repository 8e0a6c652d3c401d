// The .xls workbook read back as a spreadsheet program reads it: the compound file's allocation
// tables (the extended ones too, for a big sheet), the workbook stream, the sheet the globals
// point to and its cells.
#include <gtest/gtest.h>

#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <QtEndian>

#include "controls/grids/PlanilhaXls.h"
#include "support/PrintQString.h"

namespace {

// Reads from any byte position, aligned or not. There is no bounds check: the four bytes at p must
// lie inside d.
quint32 U32(const QByteArray& d, qsizetype p) {
    return qFromLittleEndian<quint32>(d.constData() + p);
}
quint16 U16(const QByteArray& d, qsizetype p) {
    return qFromLittleEndian<quint16>(d.constData() + p);
}

// Cells are keyed by row and column, both from 0. Numbers are held as double and texts as QString;
// a cell that was not in the file reads as an invalid QVariant.
struct Planilha {
    QString aba;
    QMap<QPair<int, int>, QVariant> celulas;
};

// Goes from the header to the list of table sectors, then to the table, the directory, the stream
// and its records. It uses EXPECT and not ASSERT because ASSERT needs a function that returns
// void.
Planilha Le(const QString& arquivo) {
    QFile f(arquivo);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray d = f.readAll();
    EXPECT_EQ(d.left(8), QByteArray::fromHex("D0CF11E0A1B11AE1"));
    // Sector 0 follows the 512-byte header, so sector 3 starts at 2048.
    const auto setor = [&](quint32 s) { return d.mid(512 + qsizetype(s) * 512, 512); };
    QList<quint32> setoresFat;
    // The header's list fills it to the end: 76 + 109 * 4 = 512.
    for (int i = 0; i < 109; ++i) {
        setoresFat << U32(d, 76 + i * 4);
    }
    for (quint32 s = U32(d, 68); s != 0xFFFFFFFE;) {
        const QByteArray difat = setor(s);
        // An extension sector holds 127 more entries, and its last four bytes, at 508, give the
        // next such sector.
        for (int i = 0; i < 127; ++i) {
            setoresFat << U32(difat, i * 4);
        }
        s = U32(difat, 508);
    }
    QByteArray fat;
    // The lists also hold unused entries; the count at 44 says how many to read.
    for (quint32 i = 0; i < U32(d, 44); ++i) {
        fat += setor(setoresFat.at(i));
    }
    // Directory entries take 128 bytes, and the second one is expected to be the workbook.
    const QByteArray diretorio = setor(U32(d, 48));
    EXPECT_EQ(QString::fromUtf16(reinterpret_cast<const char16_t*>(diretorio.constData() + 128), 8), "Workbook");
    QByteArray fluxo;
    // The table entry of a sector is the number of the sector after it, until the end mark.
    for (quint32 s = U32(diretorio, 128 + 116); s != 0xFFFFFFFE; s = U32(fat, s * 4)) {
        fluxo += setor(s);
    }
    // The chain gives whole sectors; a stream of 5000 bytes comes as 5120 and is cut to its size.
    fluxo.truncate(U32(diretorio, 128 + 120));
    Planilha p;
    qsizetype pos = 0;
    while (pos + 4 <= fluxo.size()) {
        const quint16 tipo = U16(fluxo, pos);
        const quint16 tamanho = U16(fluxo, pos + 2);
        const qsizetype corpo = pos + 4;
        if (tipo == 0x0085) {
            EXPECT_EQ(U16(fluxo, U32(fluxo, corpo)), 0x0809) << "the sheet starts where the globals say";
            p.aba = QString::fromUtf16(reinterpret_cast<const char16_t*>(fluxo.constData() + corpo + 8),
                                       quint8(fluxo.at(corpo + 6)));
        } else if (tipo == 0x0203) {
            p.celulas[{U16(fluxo, corpo), U16(fluxo, corpo + 2)}] = qFromLittleEndian<double>(fluxo.constData() + corpo + 6);
        } else if (tipo == 0x0204) {
            p.celulas[{U16(fluxo, corpo), U16(fluxo, corpo + 2)}] =
                QString::fromUtf16(reinterpret_cast<const char16_t*>(fluxo.constData() + corpo + 9), U16(fluxo, corpo + 6));
        }
        // Moving on by the stated length also skips the record types not handled above.
        pos = corpo + tamanho;
    }
    return p;
}

TEST(PlanilhaXls, CellsComeBackAsTextsAndNumbers) {
    QTemporaryDir pasta;
    const QString arquivo = pasta.filePath(QStringLiteral("r.xls"));
    // The euro sign is outside Latin-1, so its text must survive as 16-bit characters. The integer
    // 15 comes back as a double.
    GravaPlanilhaXls(arquivo, QStringLiteral("Estoque"),
                     {{QStringLiteral("Chassi"), QStringLiteral("Dias"), QStringLiteral("Descrição")},
                      {QStringLiteral("9BW0001"), 15, QString(QChar(0x20AC)) + QStringLiteral(" ação")},
                      {QStringLiteral("9BW0002"), 91.5, QString(300, QLatin1Char('x'))}});
    const Planilha p = Le(arquivo);
    EXPECT_EQ(p.aba, "Estoque");
    EXPECT_EQ(p.celulas.value({0, 2}), QStringLiteral("Descrição"));
    EXPECT_EQ(p.celulas.value({1, 1}).toDouble(), 15.0);
    EXPECT_EQ(p.celulas.value({1, 2}), QString(QChar(0x20AC)) + QStringLiteral(" ação"));
    EXPECT_EQ(p.celulas.value({2, 1}).toDouble(), 91.5);
    EXPECT_EQ(p.celulas.value({2, 2}).toString().size(), 255) << "a cell holds at most 255 characters";
}

// Past about 7 MB the allocation tables no longer fit in the header's list.
TEST(PlanilhaXls, BigSheetUsesTheExtendedTableList) {
    QTemporaryDir pasta;
    const QString arquivo = pasta.filePath(QStringLiteral("g.xls"));
    QList<QVariantList> linhas;
    // A number record takes at least 18 bytes, so 458752 cells pass 8 MB. The header's 109 entries
    // cover 109 * 128 * 512 bytes, about 6.8 MB.
    for (int r = 0; r < 65536; ++r) {
        linhas << QVariantList{r, r * 2.0, r * 3.0, r * 4.0, r * 5.0, r * 6.0, r * 7.0};
    }
    GravaPlanilhaXls(arquivo, QStringLiteral("G"), linhas);
    EXPECT_GT(QFile(arquivo).size(), 7 * 1024 * 1024);
    const Planilha p = Le(arquivo);
    EXPECT_EQ(p.celulas.size(), 65536 * 7);
    EXPECT_EQ(p.celulas.value({65535, 6}).toDouble(), 65535 * 7.0);
    // One row more than the 65536 accepted above.
    linhas << QVariantList{1};
    EXPECT_ANY_THROW(GravaPlanilhaXls(arquivo, QStringLiteral("G"), linhas));
    EXPECT_EQ(Le(arquivo).celulas.size(), 65536 * 7) << "a refused sheet leaves the file as it was";
}

}  // namespace
