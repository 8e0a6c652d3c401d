#include "fiscal/nfe/uNFeCarga.h"

#include <cstring>
#include <string_view>

namespace {

constexpr std::string_view kUriNFe = "http://www.portalfiscal.inf.br/nfe";
const QString kNamespaceNFe = QString::fromLatin1(kUriNFe.data(), static_cast<qsizetype>(kUriNFe.size()));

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

// The same steps over a read tree, whose elements know their namespace.
bool ElementoNFe(const TXMLReadElement& no, std::string_view nome) {
    return no.LocalName() == nome && XMLSameNamespace(no.NamespaceURI(), kUriNFe);
}

const TXMLReadElement* Filho(const TXMLReadElement* pai, std::string_view nome) {
    for (const TXMLReadElement* no = pai->firstChild; no != nullptr; no = no->nextSibling) {
        if (ElementoNFe(*no, nome)) {
            return no;
        }
    }
    return nullptr;
}

// Whether the first infNFe start tag, as written, may be of layout 4.00: a text that plainly declares
// another layout goes to CarregaNFe without being read twice. Only the speed depends on this glance.
bool Talvez400(const QByteArray& utf8) {
    const qsizetype tag = utf8.indexOf("infNFe ");
    const qsizetype fim = tag < 0 ? -1 : utf8.indexOf('>', tag);
    if (fim < 0) {
        return true;
    }
    const QByteArrayView abertura = QByteArrayView(utf8).sliced(tag, fim - tag);
    const qsizetype versao = abertura.indexOf("versao=");
    if (versao < 0 || abertura.size() - versao < 13) {
        return true;
    }
    const QByteArrayView valor = abertura.sliced(versao + 7, 6);
    return (valor.front() != '"' && valor.front() != '\'') || valor.back() != valor.front() ||
           valor.sliced(1, 4) == "4.00";
}

// Finds the invoice as CarregaNFe does; false where CarregaNFe would raise or find another layout.
bool Localiza400(TNFe400Carregado& nfe) {
    const TXMLReadElement* achado = nfe.Arvore.Find([](const TXMLReadElement& no) {
        return (no.LocalName() == "nfeProc" || no.LocalName() == "NFe") &&
               XMLSameNamespace(no.NamespaceURI(), kUriNFe);
    });
    if (achado == nullptr) {
        return false;
    }
    if (achado->LocalName() == "nfeProc") {
        nfe.NfeProc = achado;
        nfe.NFe = Filho(achado, "NFe");
    } else {
        nfe.NFe = achado;
    }
    nfe.InfNFe = nfe.NFe != nullptr ? Filho(nfe.NFe, "infNFe") : nullptr;
    if (nfe.InfNFe == nullptr || nfe.InfNFe->Attribute("Id").empty()) {
        return false;
    }
    std::string_view versao = nfe.InfNFe->Attribute("versao");
    if (versao.empty() && nfe.NfeProc != nullptr) {
        versao = nfe.NfeProc->Attribute("versao");
    }
    return versao == "4.00";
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

bool CarregaNFe400(const QByteArray& utf8, TNFe400Carregado& nfe) {
    if (Talvez400(utf8) && nfe.Arvore.Parse(utf8) && Localiza400(nfe)) {
        return true;
    }
    nfe.Arvore.Clear();
    nfe.NfeProc = nfe.NFe = nfe.InfNFe = nullptr;
    return false;
}

void CopiaNFe400(const TNFeCarregado& carga, TNFe400Carregado& nfe) {
    nfe.Arvore.Copy(carga.Documento);
    Localiza400(nfe);
}
