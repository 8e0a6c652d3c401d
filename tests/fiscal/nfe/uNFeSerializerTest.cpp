#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "NFeTestes.h"
#include "fiscal/nfe/uNFeSerializer.h"
#include "platform/text/Exceptions.h"

namespace {

QString Grava(const QTemporaryDir& pasta, const QByteArray& conteudo) {
    const QString caminho = pasta.filePath(QStringLiteral("NT2016-001.csv"));
    QFile file(caminho);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(conteudo);
    return caminho;
}

}  // namespace

TEST(TNFeSerializer, ExportUnitTableLines) {
    struct Caso {
        QByteArray conteudo;
        QHash<QString, QString> esperado;
    };
    const Caso casos[] = {
        {"NCM;UTRIB", {}},
        {"NCM;UTRIB\r\n87089990;UN", {{"87089990", "UN"}}},
        {"h\n1;A\n1;B\n", {{"1", "B"}}},                           // the later line wins
        {"h\n1;2;3\nsemseparador\n;vazio\nchave;\n a ; b \r2;KG",  // kept: the empty key, empty value, blanks
         {{"", "vazio"}, {"chave", ""}, {" a ", " b "}, {"2", "KG"}}},
        {"\xEF\xBB\xBFh\n40111000;PAR", {{"40111000", "PAR"}}},
        {QByteArray("\xFF\xFEh\0\n\0001\0;\0K\0G\0", 14), {{"1", "KG"}}},
    };
    for (const Caso& c : casos) {
        QTemporaryDir pasta;
        EXPECT_EQ(TNFeSerializer::CarregaTabela(Grava(pasta, c.conteudo)), c.esperado)
            << c.conteudo.toStdString();
    }
}

TEST(TNFeSerializer, AbsentTableGivesEmptyTableAndReaderWorks) {
    QTemporaryDir pasta;
    EXPECT_TRUE(TNFeSerializer::CarregaTabela(pasta.filePath(QStringLiteral("nada.csv"))).isEmpty());
    ASSERT_FALSE(QFile::exists(TNFeSerializer::ArquivoNT2016001()));
    TNFeSerializer serializer;
    EXPECT_TRUE(serializer.NT2016001().isEmpty());
    TNotaFiscalEletronica nota;
    QString erro;
    EXPECT_FALSE(
        serializer.XMLToNota(LeAmostra(QStringLiteral("nfe400-vale-simples-nacional.xml")), nota, erro));
}

// A table written, changed or removed while the program runs is seen by the next serializer.
TEST(TNFeSerializer, TableFollowsTheFileAsItStandsNow) {
    QTemporaryDir pasta;
    const QString caminho = Grava(pasta, "h\n1;A");
    const QHash<QString, QString> primeira{{"1", "A"}};
    EXPECT_EQ(TNFeSerializer::TabelaAtual(caminho), primeira);
    Grava(pasta, "h\n1;BB\n2;C");
    const QHash<QString, QString> segunda{{"1", "BB"}, {"2", "C"}};
    EXPECT_EQ(TNFeSerializer::TabelaAtual(caminho), segunda);
    ASSERT_TRUE(QFile::remove(caminho));
    EXPECT_TRUE(TNFeSerializer::TabelaAtual(caminho).isEmpty());
}

// A table that exists but cannot be opened (here a folder of that name) stops the construction.
TEST(TNFeSerializer, UnreadableTableRaises) {
    QTemporaryDir pasta;
    const QString caminho = pasta.filePath(QStringLiteral("NT2016-001.csv"));
    ASSERT_TRUE(QDir().mkdir(caminho));
    EXPECT_THROW(TNFeSerializer::CarregaTabela(caminho), Exception);
}

// The entry takes a file's bytes as XML allows them: UTF-8 (with or without its mark) and UTF-16 by
// its mark are read; what is not UTF-8, or declares a document type, is refused with its reason.
TEST(TNFeSerializer, TheEntryReadsUtf16ByItsMarkAndRefusesWhatIsNoUtf8OrDeclaresADocumentType) {
    const QString amostra = LeAmostra(QStringLiteral("nfe400-vale-simples-nacional.xml"));
    const QByteArray utf8 = amostra.toUtf8();
    auto utf16 = [&amostra](QSysInfo::Endian ordem) {
        QByteArray bytes(ordem == QSysInfo::LittleEndian ? "\xFF\xFE" : "\xFE\xFF");
        for (const QChar c : amostra) {
            const char alto = static_cast<char>(c.unicode() >> 8);
            const char baixo = static_cast<char>(c.unicode() & 0xFF);
            bytes.append(ordem == QSysInfo::LittleEndian ? baixo : alto);
            bytes.append(ordem == QSysInfo::LittleEndian ? alto : baixo);
        }
        return bytes;
    };
    QByteArray doctypeNoProlog = utf8;
    doctypeNoProlog.replace("<nfeProc", "<!-- nota --><?pi x?>\n<!DOCTYPE nfeProc>\n<nfeProc");
    QByteArray doctypeNoTexto = utf8;
    doctypeNoTexto.replace("<natOp>", "<natOp>&lt;!DOCTYPE x&gt; ");
    const struct {
        const char* caso;
        QByteArray bytes;
        QString erro;
    } casos[] = {
        {"utf-8", utf8, QString()},
        {"utf-8 com marca", QByteArray("\xEF\xBB\xBF") + utf8, QString()},
        {"utf-16le", utf16(QSysInfo::LittleEndian), QString()},
        {"utf-16be", utf16(QSysInfo::BigEndian), QString()},
        {"doctype no texto", doctypeNoTexto, QString()},
        {"vazio", QByteArray(), QStringLiteral("Erro ao montar Nota: o arquivo está vazio.")},
        {"latin-1", amostra.toLatin1().replace("Acessorios", "Acess\xF3rios"),
         QStringLiteral("Erro ao montar Nota: o arquivo não é UTF-8 válido.")},
        {"doctype no prólogo", doctypeNoProlog,
         QStringLiteral("Erro ao montar Nota: o XML tem uma declaração DOCTYPE, que uma NF-e não pode ter.")},
    };
    for (const auto& caso : casos) {
        TNotaFiscalEletronica nota;
        QString erro;
        TNFeSerializer serializer;
        EXPECT_EQ(serializer.XMLToNota(caso.bytes, nota, erro), !caso.erro.isEmpty()) << caso.caso;
        EXPECT_EQ(erro, caso.erro) << caso.caso;
        if (caso.erro.isEmpty()) {
            EXPECT_EQ(nota.Identificacao->nNF, 7719) << caso.caso;
        }
    }
}

// A byte that is no UTF-8 is refused wherever it stands: at each place of a block the check looks at
// whole, across the bounds of two, and in the last bytes after the blocks; a character of two or three
// bytes across a bound is read.
TEST(TNFeSerializer, AByteThatIsNoUtf8IsRefusedAtAnyPlaceOfTheText) {
    const QByteArray utf8 = LeAmostra(QStringLiteral("nfe400-vale-simples-nacional.xml")).toUtf8();
    const qsizetype raiz = utf8.indexOf("<nfeProc");
    ASSERT_GT(raiz, 0);
    const QString recusa = QStringLiteral("Erro ao montar Nota: o arquivo não é UTF-8 válido.");
    const auto le = [](const QByteArray& bytes) {
        TNotaFiscalEletronica nota;
        QString erro;
        TNFeSerializer(TNFeSerializer::TSoLeitura{}).XMLToNota(bytes, nota, erro);
        return erro;
    };
    for (int brancos = 0; brancos < 270; ++brancos) {
        // The comment's text begins right after the declaration and its line end.
        const auto comComentario = [&](const QByteArray& texto) {
            return utf8.left(raiz) + "<!--" + QByteArray(brancos, ' ') + texto + "-->" + utf8.mid(raiz);
        };
        for (const char* ruim : {"\xC3", "\xFF", "\x80", "\xE2\x82", "\xED\xA0\x80"}) {
            EXPECT_EQ(le(comComentario(ruim)), recusa) << brancos << " " << QByteArray(ruim).toHex().constData();
        }
        for (const char* bom : {"\xC3\xA9", "\xE2\x82\xAC"}) {
            EXPECT_EQ(le(comComentario(bom)), QString()) << brancos << " " << QByteArray(bom).toHex().constData();
        }
    }
    for (int depois = 0; depois < 140; ++depois) {
        EXPECT_EQ(le(utf8 + "<!--\xFF-->" + QByteArray(depois, '\n')), recusa) << depois;
    }
}
