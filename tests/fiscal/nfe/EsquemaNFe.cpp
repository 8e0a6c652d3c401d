/*
 * Checks the first NFe element of a document against its layout's XSD with libxml2. The layout's
 * folder is first copied to a temporary directory with the signature made optional, then parsed,
 * and the schema is kept in function statics for later calls. Only the NFe subtree is validated,
 * so an enclosing nfeProc plays no part.
 */
#include "EsquemaNFe.h"

#include <libxml/parser.h>
#include <libxml/xmlschemas.h>

#include <QDir>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <memory>

namespace {

const QString kPastaEsquemas = QStringLiteral(QUELTA_SCHEMAS_DIR);

// A copy of the layout's folder whose NFe signature is optional.
QString CopiaSemAssinaturaObrigatoria(const QString& origem, const QString& destino) {
    // All the .xsd files are copied because the schemas include one another by relative name. Any
    // failed read or write gives an empty path, which Esquema takes as no schema.
    QDir().mkpath(destino);
    for (const QString& nome : QDir(origem).entryList({QStringLiteral("*.xsd")}, QDir::Files)) {
        QFile arquivo(QDir(origem).filePath(nome));
        if (!arquivo.open(QIODevice::ReadOnly)) {
            return QString();
        }
        QByteArray texto = arquivo.readAll();
        if (nome.startsWith(QLatin1String("leiauteNFe_"))) {
            const QByteArray obrigatoria = "<xs:element ref=\"ds:Signature\"/>";
            const qsizetype onde = texto.indexOf(obrigatoria);
            if (onde >= 0) {
                texto.replace(onde, obrigatoria.size(), "<xs:element ref=\"ds:Signature\" minOccurs=\"0\"/>");
            }
        }
        QFile copia(QDir(destino).filePath(nome));
        if (!copia.open(QIODevice::WriteOnly) || copia.write(texto) != texto.size()) {
            return QString();
        }
    }
    return destino;
}

// Sole owner of the parsed schema; sharing goes through shared_ptr so that it is freed once.
struct TEsquema {
    xmlSchemaPtr esquema = nullptr;
    ~TEsquema() { xmlSchemaFree(esquema); }
};

// Parsed once per layout for the whole run.
xmlSchemaPtr Esquema(const QString& versao) {
    static QTemporaryDir pasta;
    static QHash<QString, std::shared_ptr<TEsquema>> carregados;
    if (const auto achado = carregados.constFind(versao); achado != carregados.constEnd()) {
        return (*achado)->esquema;
    }
    // Version "4.00" gives the folder v400, while the file name keeps the dot: nfe_v4.00.xsd.
    const QString sufixo = QString(versao).remove(QLatin1Char('.'));
    const QString copia = CopiaSemAssinaturaObrigatoria(kPastaEsquemas + QStringLiteral("/nfe/v") + sufixo,
                                                        pasta.filePath(QStringLiteral("v") + sufixo));
    auto carregado = std::make_shared<TEsquema>();
    const QByteArray arquivo =
        QFile::encodeName(copia + QStringLiteral("/nfe_v") + versao + QStringLiteral(".xsd"));
    if (!copia.isEmpty() && QFile::exists(QString::fromLocal8Bit(arquivo))) {
        xmlSchemaParserCtxtPtr leitor = xmlSchemaNewParserCtxt(arquivo.constData());
        carregado->esquema = xmlSchemaParse(leitor);
        xmlSchemaFreeParserCtxt(leitor);
    }
    // A failed load is stored too, as a null schema, so it is not tried again in this run.
    carregados.insert(versao, carregado);
    return carregado->esquema;
}

// Walks depth first in document order and compares the local name only, whatever the namespace.
xmlNodePtr PrimeiroNFe(xmlNodePtr no) {
    for (; no; no = no->next) {
        if (no->type != XML_ELEMENT_NODE) {
            continue;
        }
        if (xmlStrEqual(no->name, BAD_CAST "NFe")) {
            return no;
        }
        if (xmlNodePtr dentro = PrimeiroNFe(no->children)) {
            return dentro;
        }
    }
    return nullptr;
}

// libxml2 ends its messages with a newline, so they are joined without a separator.
void JuntaErro(void* destino, xmlErrorPtr erro) {
    auto& erros = *static_cast<QString*>(destino);
    erros += QStringLiteral("line %1: %2").arg(erro->line).arg(QString::fromUtf8(erro->message));
}

}  // namespace

QString ErrosDeEsquemaNFe(const QString& xml, const QString& versao) {
    const xmlSchemaPtr esquema = Esquema(versao);
    if (!esquema) {
        return QStringLiteral("no schema of layout %1 under %2").arg(versao, kPastaEsquemas);
    }
    const QByteArray utf8 = xml.toUtf8();
    const std::unique_ptr<xmlDoc, void (*)(xmlDocPtr)> documento(
        xmlReadMemory(utf8.constData(), int(utf8.size()), "nfe.xml", "UTF-8",
                      XML_PARSE_NONET | XML_PARSE_NOERROR),
        xmlFreeDoc);
    if (!documento) {
        return QStringLiteral("not well-formed XML");
    }
    xmlNodePtr nfe = PrimeiroNFe(xmlDocGetRootElement(documento.get()));
    if (!nfe) {
        return QStringLiteral("no NFe element");
    }
    QString erros;
    const std::unique_ptr<xmlSchemaValidCtxt, void (*)(xmlSchemaValidCtxtPtr)> validador(
        xmlSchemaNewValidCtxt(esquema), xmlSchemaFreeValidCtxt);
    xmlSchemaSetValidStructuredErrors(validador.get(), JuntaErro, &erros);
    // A failure that reported no message must still give text, because an empty result means
    // valid.
    if (xmlSchemaValidateOneElement(validador.get(), nfe) != 0 && erros.isEmpty()) {
        erros = QStringLiteral("invalid");
    }
    return erros;
}
