#include "fiscal/nfe/uNFeCarga.h"

#include <cstring>
#include <string_view>

namespace {

const QString kNamespaceNFe = QStringLiteral("http://www.portalfiscal.inf.br/nfe");

std::string_view NomeLocal(const char* nome) {
    const std::string_view n(nome);
    const std::size_t doisPontos = n.find(':');
    return doisPontos == std::string_view::npos ? n : n.substr(doisPontos + 1);
}

// The NF-e namespace in any case; nearly every file writes it as the schema does, which is found without
// folding the case.
bool NamespaceNFe(const QString& uri) {
    return uri == kNamespaceNFe || uri.compare(kNamespaceNFe, Qt::CaseInsensitive) == 0;
}

bool ElementoNFe(pugi::xml_node no, const IXMLDocument& documento, std::string_view nome) {
    return no.type() == pugi::node_element && NomeLocal(no.name()) == nome &&
           NamespaceNFe(TXMLNode(no, documento).NamespaceURI());
}

// The first nfeProc or NFe in document order. The namespaces in scope are kept along the walk, so that
// a text of many such elements nested in another namespace costs time in proportion to its size.
pugi::xml_node Procura(pugi::xml_node raiz) {
    TXMLNamespaceScope escopo;
    for (pugi::xml_node no = raiz; no;) {
        if (no.type() == pugi::node_element) {
            escopo.Enter(no);
            const std::string_view nome = NomeLocal(no.name());
            if ((nome == "nfeProc" || nome == "NFe") && NamespaceNFe(escopo.NamespaceURI(no))) {
                return no;
            }
            if (no.first_child()) {
                no = no.first_child();
                continue;
            }
        }
        // Leaves the node, and each ancestor whose last child it was, up to the next sibling.
        for (;;) {
            if (no.type() == pugi::node_element) {
                escopo.Leave(no);
            }
            if (no == raiz) {
                return {};
            }
            if (no.next_sibling()) {
                no = no.next_sibling();
                break;
            }
            no = no.parent();
        }
    }
    return {};
}

pugi::xml_node Filho(pugi::xml_node pai, const IXMLDocument& documento, std::string_view nome) {
    for (pugi::xml_node no = pai.first_child(); no; no = no.next_sibling()) {
        if (ElementoNFe(no, documento, nome)) {
            return no;
        }
    }
    return {};
}

QString Atributo(pugi::xml_node no, const char* nome) {
    return QString::fromUtf8(no.attribute(nome).value());
}

}  // namespace

void RemoveQuebrasComBranco(QByteArray& texto) {
    const char* inicio = texto.constData();
    const char* cr = static_cast<const char*>(std::memchr(inicio, '\r', static_cast<size_t>(texto.size())));
    if (cr == nullptr) {
        return;
    }
    char* dados = texto.data();
    const qsizetype tamanho = texto.size();
    qsizetype escrito = cr - inicio;
    for (qsizetype i = escrito; i < tamanho;) {
        if (dados[i] == '\r' && i + 2 < tamanho && dados[i + 1] == '\n' && dados[i + 2] == ' ') {
            i += 3;
            continue;
        }
        dados[escrito++] = dados[i++];
    }
    texto.truncate(escrito);
}

TNFeCarregado CarregaNFe(QByteArray utf8) {
    RemoveQuebrasComBranco(utf8);
    TNFeCarregado carga;
    carga.Documento = TXMLDocument::Create();
    carga.Documento->SetCreatesOnRead(false);
    carga.Documento->LoadFromUTF8(std::move(utf8));
    const pugi::xml_node raiz = carga.Documento->DocumentElement().DOMNode();
    const pugi::xml_node achado = Procura(raiz);
    if (!achado) {
        throw EIntfCastError();
    }
    if (NomeLocal(achado.name()) == "nfeProc") {
        carga.NfeProc = achado;
        carga.NFe = Filho(achado, carga.Documento, "NFe");
    } else {
        carga.NFe = achado;
    }
    const pugi::xml_node infNFe = carga.NFe ? Filho(carga.NFe, carga.Documento, "infNFe") : pugi::xml_node();
    if (!infNFe || Atributo(infNFe, "Id").isEmpty()) {
        throw EXMLDocError(QStringLiteral("NFe without infNFe and its Id"));
    }
    carga.Versao = Atributo(infNFe, "versao");
    if (carga.Versao.isEmpty() && carga.NfeProc) {
        carga.Versao = Atributo(carga.NfeProc, "versao");
    }
    return carga;
}

QString ChaveDoId(const QString& id) {
    qsizetype inicio = 0;
    while (inicio < id.size() && !id.at(inicio).isDigit()) {
        ++inicio;
    }
    const QString chave = id.mid(inicio);
    if (chave.size() != 44) {
        return QString();
    }
    for (const QChar c : chave) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            return QString();
        }
    }
    return chave;
}
