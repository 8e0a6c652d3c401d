// Every NF-e file of the tree read and written again: valid against the official schema when its
// original is, and keeping the payment, billing, tax-burden and volume groups its layout has room for.

#include <QDirIterator>
#include <pugixml.hpp>

#include "EsquemaNFe.h"
#include "NFeTestes.h"
#include "fiscal/nfe/uNFeSerializer.h"
#include "fiscal/nfe/uNotaFiscalEletronicaObj.h"

namespace {

// The NF-e files of the samples and the test fixtures.
QStringList ArquivosNFe() {
    // A file counts as an NF-e when its text holds the unprefixed tag opening, so other XML among
    // the samples and fixtures is passed over without being parsed.
    QStringList arquivos;
    for (const char* pasta : {"samples", "tests"}) {
        QDirIterator i(PastaFonte() + QLatin1Char('/') + QLatin1String(pasta), {"*.xml", "*.XML"},
                       QDir::Files, QDirIterator::Subdirectories);
        while (i.hasNext()) {
            const QString arquivo = i.next();
            if (LeArquivo(arquivo).contains(QLatin1String("<infNFe"))) {
                arquivos << arquivo;
            }
        }
    }
    // Directory iteration has no promised order; sorting makes the files run, and failures appear,
    // in the same sequence everywhere.
    arquivos.sort();
    return arquivos;
}

// Drops a namespace prefix, so "ns:det" and "det" compare alike. Without a colon indexOf gives -1,
// and mid(0) keeps the whole name.
QString Nome(pugi::xml_node no) {
    const QString nome = QString::fromUtf8(no.name());
    return nome.mid(nome.indexOf(QLatin1Char(':')) + 1);
}

// Looks at direct children only and returns the first match, or a null node. pugixml lets a null
// node be queried like an empty one, which is why callers can nest these calls without checking
// each level.
pugi::xml_node Filho(pugi::xml_node pai, const char* nome) {
    for (pugi::xml_node filho : pai.children()) {
        if (Nome(filho) == QLatin1String(nome)) {
            return filho;
        }
    }
    return {};
}

// Walks the siblings and, depth first, what lies below them, so infNFe is found at whatever depth
// the document wraps it.
pugi::xml_node InfNFe(pugi::xml_node no) {
    for (; no; no = no.next_sibling()) {
        if (Nome(no) == QLatin1String("infNFe")) {
            return no;
        }
        if (pugi::xml_node dentro = InfNFe(no.first_child())) {
            return dentro;
        }
    }
    return {};
}

// Amounts compare by value, whatever the digits the issuer wrote; codes and texts as written.
QString Valor(pugi::xml_node folha) {
    // An amount of "10.5" and one of "10.50" both become "10.5000", while nDup "001" stays "001"
    // and so differs from "1". Differences beyond the fourth decimal disappear in the rounding.
    const QString texto = QString::fromUtf8(folha.text().get()).trimmed();
    static const QStringList kCodigos = {"tPag", "nFat", "nDup", "nVol", "dVenc", "esp", "marca"};
    bool numero = false;
    const double valor = texto.toDouble(&numero);
    return numero && !kCodigos.contains(Nome(folha)) ? QString::number(valor, 'f', 4) : texto;
}

// One line per value of the group, "path=value"; a zero amount is no value, as the model holds it.
void Linhas(pugi::xml_node grupo, const QString& caminho, QStringList& linhas) {
    for (pugi::xml_node filho : grupo.children()) {
        if (filho.type() != pugi::node_element) {
            continue;
        }
        const QString aqui = caminho + QLatin1Char('/') + Nome(filho);
        // The first child decides: an element there means a nested group to descend into, anything
        // else a leaf. A zero in one of the code fields stays "0", not "0.0000", and is therefore
        // still listed.
        if (filho.first_child().type() == pugi::node_element) {
            Linhas(filho, aqui, linhas);
        } else if (Valor(filho) != QLatin1String("0.0000")) {
            linhas << aqui + QLatin1Char('=') + Valor(filho);
        }
    }
}

// The groups a rewrite must keep, as lines; the payments as tPag and vPag only.
QStringList GruposGuardados(const QString& xml) {
    // The result is compared as an ordered list, so swapping two instalments, payments or volumes
    // counts as a difference even when the values are the same.
    pugi::xml_document documento;
    const QByteArray utf8 = xml.toUtf8();
    EXPECT_TRUE(documento.load_buffer(utf8.constData(), utf8.size()));
    const pugi::xml_node infNFe = InfNFe(documento.first_child());
    QStringList linhas;
    const pugi::xml_node cobr = Filho(infNFe, "cobr");
    // Unlike the lines made by Linhas, a field absent from an existing fat is written out as zero.
    // An original without vDesc thus equals a rewrite that carries 0.00, and the reverse.
    for (const char* campo : {"nFat", "vOrig", "vDesc", "vLiq"}) {
        if (pugi::xml_node fat = Filho(cobr, "fat")) {
            const pugi::xml_node folha = Filho(fat, campo);
            linhas << QStringLiteral("cobr/fat/") + QLatin1String(campo) + QLatin1Char('=') +
                          (folha ? Valor(folha) : QStringLiteral("0.0000"));
        }
    }
    for (pugi::xml_node dup : cobr.children()) {
        if (Nome(dup) == QLatin1String("dup")) {
            Linhas(dup, QStringLiteral("cobr/dup"), linhas);
        }
    }
    for (pugi::xml_node no : infNFe.children()) {
        if (Nome(no) == QLatin1String("pag")) {
            // 4.00 lists detPag in one pag; 3.10 repeats pag itself.
            QList<pugi::xml_node> entradas;
            for (pugi::xml_node det : no.children()) {
                if (Nome(det) == QLatin1String("detPag")) {
                    entradas << det;
                }
            }
            if (entradas.isEmpty()) {
                entradas << no;
            }
            // Code and amount share one line, so two payments that exchanged their amounts would
            // not pass as equal. A missing field leaves its half blank.
            for (pugi::xml_node det : entradas) {
                linhas << QStringLiteral("pag/tPag=") + Valor(Filho(det, "tPag")) + QStringLiteral(" vPag=") +
                              Valor(Filho(det, "vPag"));
            }
        } else if (Nome(no) == QLatin1String("det")) {
            // Here a zero is listed as "0.0000" and only an absent element gives no line, so a
            // zero that is dropped or added by the rewrite shows up.
            if (pugi::xml_node v = Filho(Filho(no, "imposto"), "vTotTrib")) {
                linhas << QStringLiteral("det/imposto/vTotTrib=") + Valor(v);
            }
        }
    }
    if (pugi::xml_node v = Filho(Filho(Filho(infNFe, "total"), "ICMSTot"), "vTotTrib")) {
        linhas << QStringLiteral("total/ICMSTot/vTotTrib=") + Valor(v);
    }
    for (pugi::xml_node vol : Filho(infNFe, "transp").children()) {
        if (Nome(vol) == QLatin1String("vol")) {
            Linhas(vol, QStringLiteral("transp/vol"), linhas);
            // Closes each volume, even one without values. Without this mark, a weight moved from
            // the end of one volume to the start of the next could give the same lines.
            linhas << QStringLiteral("transp/vol end");
        }
    }
    return linhas;
}

// Gives the versao attribute as written; when infNFe or the attribute is absent, the null handles
// of pugixml yield empty text.
QString Versao(const QString& xml) {
    pugi::xml_document documento;
    const QByteArray utf8 = xml.toUtf8();
    documento.load_buffer(utf8.constData(), utf8.size());
    return QString::fromUtf8(InfNFe(documento.first_child()).attribute("versao").value());
}

}  // namespace

TEST(NFeReescrita, EveryFileWrittenAgainStaysValidAndKeepsItsGroups) {
    // Names of the files that went through to the schema check of the rewrite; the list at the end
    // is looked up here.
    QStringList validados;
    for (const QString& arquivo : ArquivosNFe()) {
        SCOPED_TRACE(arquivo.toStdString());
        const QString original = LeArquivo(arquivo);
        TNotaFiscalEletronica nota;
        QString erro;
        TNFeSerializer serializer;
        // The two calls answer in opposite senses: XMLToNota returns true when it refuses the
        // file, NotaToXML returns true when it has written it.
        if (serializer.XMLToNota(original, nota, erro)) {
            continue;  // refused on reading: a malformed file has nothing to write again
        }
        const QString versao = Versao(original);
        // No schema of 3.10 here; an original invalid as received proves nothing.
        const bool valido = versao != QLatin1String("3.10") && ErrosDeEsquemaNFe(original, versao).isEmpty();
        QString escrito;
        // Refusing to write is accepted only for an original not known to be valid, which includes
        // every 3.10 file, since valido is false for that version.
        if (!serializer.NotaToXML(nota, escrito, erro)) {
            EXPECT_FALSE(valido) << erro.toStdString();
            continue;
        }
        // A 3.10 file goes on to the comparison of groups, though not to the schema check; an
        // invalid file of another version stops here.
        if (!valido && versao != QLatin1String("3.10")) {
            continue;
        }
        EXPECT_EQ(GruposGuardados(escrito), GruposGuardados(original));
        if (!valido) {
            continue;
        }
        EXPECT_EQ(ErrosDeEsquemaNFe(escrito, versao), QString()) << escrito.toStdString();
        validados << QFileInfo(arquivo).fileName();
    }
    // The loop has several early exits and would pass even if it skipped every file. These samples
    // must have reached its end, so a reader that starts refusing them, or a folder that is not
    // found, makes the test fail.
    for (const char* amostra :
         {"nfe400-meridiano-regime-normal-10-itens.xml", "nfe400-vale-simples-nacional.xml",
          "nfe400-planalto-veiculo-novo.xml", "nfe400-horizonte-duplicatas-volumes.xml",
          "nfe200-cordilheira-autopecas-nfeproc.xml"}) {
        EXPECT_TRUE(validados.contains(QLatin1String(amostra))) << amostra;
    }
}
