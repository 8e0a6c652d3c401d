#include "AutoridadeNfeLoopback.h"

#include <libxml/c14n.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <zlib.h>

#include <QRegularExpression>
#include <QTemporaryDir>
#include <chrono>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "platform/net/NetSettings.h"

namespace {

const char* kNs = "http://www.portalfiscal.inf.br/nfe";
const char* kDs = "http://www.w3.org/2000/09/xmldsig#";

xmlNode* Filho(xmlNode* pai, const char* nome) {
    for (xmlNode* n = pai ? pai->children : nullptr; n; n = n->next) {
        if (n->type == XML_ELEMENT_NODE && std::strcmp(reinterpret_cast<const char*>(n->name), nome) == 0)
            return n;
    }
    return nullptr;
}

xmlNode* Procura(xmlNode* no, const char* nome) {
    for (xmlNode* n = no; n; n = n->next) {
        if (n->type != XML_ELEMENT_NODE)
            continue;
        if (std::strcmp(reinterpret_cast<const char*>(n->name), nome) == 0)
            return n;
        if (xmlNode* achado = Procura(n->children, nome))
            return achado;
    }
    return nullptr;
}

std::string Texto(xmlNode* no) {
    if (!no)
        return {};
    xmlChar* conteudo = xmlNodeGetContent(no);
    std::string texto = conteudo ? reinterpret_cast<const char*>(conteudo) : "";
    xmlFree(conteudo);
    return texto;
}

int DentroDe(void* raiz, xmlNodePtr no, xmlNodePtr pai) {
    xmlNode* n = (no == nullptr || no->type == XML_NAMESPACE_DECL) ? pai : no;
    for (; n; n = n->parent) {
        if (n == raiz)
            return 1;
    }
    return 0;
}

std::string Canonico(xmlDoc* doc, xmlNode* raiz) {
    xmlOutputBuffer* buffer = xmlAllocOutputBuffer(nullptr);
    if (xmlC14NExecute(doc, DentroDe, raiz, XML_C14N_1_0, nullptr, 0, buffer) < 0) {
        xmlOutputBufferClose(buffer);
        return {};
    }
    const std::string texto(reinterpret_cast<const char*>(xmlOutputBufferGetContent(buffer)),
                            xmlOutputBufferGetSize(buffer));
    xmlOutputBufferClose(buffer);
    return texto;
}

QByteArray Sha1(const std::string& texto) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int tamanho = 0;
    EVP_Digest(texto.data(), texto.size(), digest, &tamanho, EVP_sha1(), nullptr);
    return QByteArray(reinterpret_cast<const char*>(digest), int(tamanho));
}

// The certificate of KeyInfo must be the authority's, the digest the signed element's and the
// signature the one of SignedInfo under that certificate's key.
bool AssinaturaValida(xmlDoc* doc, xmlNode* assinado, xmlNode* assinatura, const QString& autoridade) {
    xmlNode* signedInfo = Filho(assinatura, "SignedInfo");
    xmlNode* referencia = Filho(signedInfo, "Reference");
    if (!signedInfo || !referencia || !assinatura->ns ||
        std::strcmp(reinterpret_cast<const char*>(assinatura->ns->href), kDs) != 0)
        return false;
    xmlChar* uri = xmlGetProp(referencia, BAD_CAST "URI");
    xmlChar* id = xmlGetProp(assinado, BAD_CAST "Id");
    const bool mesmoId = uri && id && std::string("#") + reinterpret_cast<char*>(id) == reinterpret_cast<char*>(uri);
    xmlFree(uri);
    xmlFree(id);
    const std::string metodo = [&] {
        xmlChar* a = xmlGetProp(Filho(signedInfo, "SignatureMethod"), BAD_CAST "Algorithm");
        std::string t = a ? reinterpret_cast<char*>(a) : "";
        xmlFree(a);
        return t;
    }();
    if (!mesmoId || metodo != "http://www.w3.org/2000/09/xmldsig#rsa-sha1")
        return false;
    if (QByteArray::fromBase64(QByteArray::fromStdString(Texto(Filho(referencia, "DigestValue")))) !=
        Sha1(Canonico(doc, assinado)))
        return false;
    const QByteArray der = QByteArray::fromBase64(
        QByteArray::fromStdString(Texto(Procura(Filho(assinatura, "KeyInfo"), "X509Certificate"))));
    const unsigned char* cursor = reinterpret_cast<const unsigned char*>(der.constData());
    std::unique_ptr<X509, decltype(&X509_free)> certificado(d2i_X509(nullptr, &cursor, der.size()), X509_free);
    FILE* arquivo = std::fopen(autoridade.toLocal8Bit().constData(), "rb");
    std::unique_ptr<X509, decltype(&X509_free)> ac(arquivo ? PEM_read_X509(arquivo, nullptr, nullptr, nullptr)
                                                           : nullptr,
                                                   X509_free);
    if (arquivo)
        std::fclose(arquivo);
    if (!certificado || !ac)
        return false;
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> chaveAc(X509_get_pubkey(ac.get()), EVP_PKEY_free);
    if (X509_verify(certificado.get(), chaveAc.get()) != 1)
        return false;
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> chave(X509_get_pubkey(certificado.get()), EVP_PKEY_free);
    const QByteArray valor = QByteArray::fromBase64(QByteArray::fromStdString(Texto(Filho(assinatura, "SignatureValue"))));
    const std::string info = Canonico(doc, signedInfo);
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> contexto(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    return EVP_DigestVerifyInit(contexto.get(), nullptr, EVP_sha1(), nullptr, chave.get()) == 1 &&
           EVP_DigestVerify(contexto.get(), reinterpret_cast<const unsigned char*>(valor.constData()),
                            size_t(valor.size()), reinterpret_cast<const unsigned char*>(info.data()),
                            info.size()) == 1;
}

void ConfereAssinaturas(xmlDoc* doc, xmlNode* no, const QString& autoridade, TPedidoRecebido& pedido) {
    for (xmlNode* n = no; n; n = n->next) {
        if (n->type != XML_ELEMENT_NODE)
            continue;
        if (std::strcmp(reinterpret_cast<const char*>(n->name), "Signature") == 0) {
            ++pedido.Assinaturas;
            xmlNode* anterior = xmlPreviousElementSibling(n);
            if (anterior && AssinaturaValida(doc, anterior, n, autoridade))
                ++pedido.AssinaturasValidas;
            continue;
        }
        ConfereAssinaturas(doc, n->children, autoridade, pedido);
    }
}

std::string Elemento(const std::string& tag, const std::string& valor) {
    return "<" + tag + ">" + valor + "</" + tag + ">";
}

std::string Envelope(const std::string& wsdl, const std::string& conteudo, bool distribuicao) {
    const std::string corpo =
        distribuicao ? "<nfeDistDFeInteresseResponse xmlns=\"" + wsdl + "\"><nfeDistDFeInteresseResult>" + conteudo +
                           "</nfeDistDFeInteresseResult></nfeDistDFeInteresseResponse>"
                     : "<nfeResultMsg xmlns=\"" + wsdl + "\">" + conteudo + "</nfeResultMsg>";
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
           "xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body>" +
           corpo + "</soap:Body></soap:Envelope>";
}

const std::string kMomento = "2026-12-14T10:00:00-03:00";

std::string Nsu(long long valor) {
    return QStringLiteral("%1").arg(valor, 15, 10, QLatin1Char('0')).toStdString();
}

}  // namespace

QString CompactaDocumento(const QByteArray& xml) {
    z_stream fluxo{};
    deflateInit2(&fluxo, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY);
    QByteArray saida(int(deflateBound(&fluxo, uLong(xml.size()))) + 32, '\0');
    fluxo.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(xml.constData()));
    fluxo.avail_in = uInt(xml.size());
    fluxo.next_out = reinterpret_cast<Bytef*>(saida.data());
    fluxo.avail_out = uInt(saida.size());
    deflate(&fluxo, Z_FINISH);
    saida.resize(int(fluxo.total_out));
    deflateEnd(&fluxo);
    return QString::fromLatin1(saida.toBase64());
}

TAutoridadeNfeLoopback::TAutoridadeNfeLoopback(const TCertificadosDeTeste& certificados)
    : certificados_(certificados),
      server_(certificados.Servidor.toLocal8Bit().constData(), certificados.ChaveServidor.toLocal8Bit().constData(),
              certificados.Autoridade.toLocal8Bit().constData()) {
    if (!server_.is_valid())
        throw std::runtime_error("stand-in authority: TLS context");
    server_.Post(R"(/ws/.*)", [this](const httplib::Request& pedido, httplib::Response& resposta) {
        resposta.set_content(Responde(pedido.body, pedido.get_header_value("Content-Type")),
                             "application/soap+xml; charset=utf-8");
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    if (port_ <= 0)
        throw std::runtime_error("stand-in authority could not bind");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    for (int tentativa = 0; tentativa < 5000 && !server_.is_running(); ++tentativa)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TAutoridadeNfeLoopback::~TAutoridadeNfeLoopback() {
    server_.stop();
    if (thread_.joinable())
        thread_.join();
}

QString TAutoridadeNfeLoopback::Url(const QString& servico) const {
    return QStringLiteral("https://127.0.0.1:%1/ws/%2").arg(port_).arg(servico);
}

std::vector<TPedidoRecebido> TAutoridadeNfeLoopback::Pedidos() const {
    std::lock_guard<std::mutex> trava(mutex_);
    return pedidos_;
}

std::string TAutoridadeNfeLoopback::Responde(const std::string& corpo, const std::string& tipo) {
    TPedidoRecebido pedido;
    pedido.Corpo = QByteArray::fromStdString(corpo);
    const QRegularExpressionMatch acao =
        QRegularExpression(QStringLiteral("action=\"([^\"]*)\"")).match(QString::fromStdString(tipo));
    pedido.Acao = acao.captured(1);
    std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> doc(
        xmlReadMemory(corpo.data(), int(corpo.size()), "pedido.xml", nullptr, XML_PARSE_NONET), xmlFreeDoc);
    xmlNode* mensagem = doc ? Procura(xmlDocGetRootElement(doc.get()), "Body") : nullptr;
    xmlNode* documento = nullptr;
    for (const char* nome : {"consStatServ", "consSitNFe", "envEvento", "inutNFe", "distDFeInt"}) {
        if ((documento = Procura(mensagem, nome)))
            break;
    }
    if (!documento)
        return Envelope("x", "<erro/>", false);
    pedido.Documento = QString::fromUtf8(reinterpret_cast<const char*>(documento->name));
    // The authority reads the request apart from the envelope, whose namespaces are not signed.
    std::unique_ptr<xmlBuffer, decltype(&xmlBufferFree)> texto(xmlBufferCreate(), xmlBufferFree);
    xmlNodeDump(texto.get(), doc.get(), documento, 0, 0);
    std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> avulso(
        xmlReadMemory(reinterpret_cast<const char*>(xmlBufferContent(texto.get())), xmlBufferLength(texto.get()),
                      "documento.xml", nullptr, XML_PARSE_NONET),
        xmlFreeDoc);
    if (avulso)
        ConfereAssinaturas(avulso.get(), xmlDocGetRootElement(avulso.get()), certificados_.Autoridade, pedido);
    const std::string ns = kNs;
    const std::string wsdl = "http://www.portalfiscal.inf.br/nfe/wsdl/";
    std::string resposta;
    if (pedido.Documento == "consStatServ") {
        resposta = Envelope(wsdl + "NFeStatusServico4",
                            "<retConsStatServ xmlns=\"" + ns + "\" versao=\"4.00\">" + Elemento("tpAmb", "2") +
                                Elemento("verAplic", "LOOPBACK") + Elemento("cStat", CStatStatus.toStdString()) +
                                Elemento("xMotivo", "Servico em Operacao") + Elemento("cUF", "35") +
                                Elemento("dhRecbto", kMomento) + "</retConsStatServ>",
                            false);
    } else if (pedido.Documento == "consSitNFe") {
        const std::string chave = Texto(Procura(documento, "chNFe"));
        resposta = Envelope(wsdl + "NFeConsultaProtocolo4",
                            "<retConsSitNFe xmlns=\"" + ns + "\" versao=\"4.00\">" + Elemento("tpAmb", "2") +
                                Elemento("cStat", CStatConsulta.toStdString()) +
                                Elemento("xMotivo", "Autorizado o uso da NF-e") + Elemento("cUF", "35") +
                                Elemento("dhRecbto", kMomento) + Elemento("chNFe", chave) +
                                "<protNFe versao=\"4.00\"><infProt>" + Elemento("chNFe", chave) +
                                Elemento("dhRecbto", kMomento) + Elemento("nProt", "135260000000077") +
                                Elemento("cStat", "100") + "</infProt></protNFe></retConsSitNFe>",
                            false);
    } else if (pedido.Documento == "envEvento") {
        std::string eventos;
        for (xmlNode* evento = documento->children; evento; evento = evento->next) {
            xmlNode* info = Filho(evento, "infEvento");
            if (!info)
                continue;
            eventos += "<retEvento versao=\"1.00\"><infEvento>" + Elemento("tpAmb", "2") +
                       Elemento("verAplic", "LOOPBACK") + Elemento("cOrgao", Texto(Filho(info, "cOrgao"))) +
                       Elemento("cStat", CStatEvento.toStdString()) +
                       Elemento("xMotivo", "Evento registrado e vinculado a NF-e") +
                       Elemento("chNFe", Texto(Filho(info, "chNFe"))) +
                       Elemento("tpEvento", Texto(Filho(info, "tpEvento"))) +
                       Elemento("nSeqEvento", Texto(Filho(info, "nSeqEvento"))) + Elemento("dhRegEvento", kMomento) +
                       Elemento("nProt", ProtocoloEvento.toStdString()) + "</infEvento></retEvento>";
        }
        resposta = Envelope(wsdl + "NFeRecepcaoEvento4",
                            "<retEnvEvento xmlns=\"" + ns + "\" versao=\"1.00\">" +
                                Elemento("idLote", Texto(Filho(documento, "idLote"))) + Elemento("tpAmb", "2") +
                                Elemento("verAplic", "LOOPBACK") + Elemento("cOrgao", "35") + Elemento("cStat", "128") +
                                Elemento("xMotivo", "Lote de evento processado") + eventos + "</retEnvEvento>",
                            false);
    } else if (pedido.Documento == "inutNFe") {
        xmlNode* info = Filho(documento, "infInut");
        std::string campos;
        for (const char* nome : {"cUF", "ano", "CNPJ", "mod", "serie", "nNFIni", "nNFFin"})
            campos += Elemento(nome, Texto(Filho(info, nome)));
        resposta = Envelope(wsdl + "NFeInutilizacao4",
                            "<retInutNFe xmlns=\"" + ns + "\" versao=\"4.00\"><infInut>" + Elemento("tpAmb", "2") +
                                Elemento("verAplic", "LOOPBACK") + Elemento("cStat", CStatInutilizacao.toStdString()) +
                                Elemento("xMotivo", "Inutilizacao de numero homologado") + campos +
                                Elemento("dhRecbto", kMomento) + Elemento("nProt", "135260000000099") +
                                "</infInut></retInutNFe>",
                            false);
    } else {
        const bool cte = documento->ns && std::strstr(reinterpret_cast<const char*>(documento->ns->href), "/cte");
        const std::string nsDist = cte ? "http://www.portalfiscal.inf.br/cte" : ns;
        const long long ultimo = std::atoll(Texto(Procura(documento, "ultNSU")).c_str());
        const std::vector<TDocumentoDistribuido>& todos = cte ? DocumentosCTe : DocumentosNFe;
        long long maximo = 0;
        std::string lote;
        long long ultimoEnviado = ultimo;
        for (const TDocumentoDistribuido& d : todos) {
            maximo = std::max(maximo, d.NSU);
            if (d.NSU <= ultimo)
                continue;
            lote += "<docZip NSU=\"" + Nsu(d.NSU) + "\" schema=\"" + d.Schema.toStdString() + "\">" +
                    CompactaDocumento(d.Xml).toStdString() + "</docZip>";
            ultimoEnviado = d.NSU;
        }
        const bool recusado = !CnpjAutorizado.isEmpty() && Texto(Procura(documento, "CNPJ")) != CnpjAutorizado.toStdString();
        const std::string cStat = recusado ? "641" : lote.empty() ? "137" : "138";
        const std::string motivo = recusado      ? "Rejeicao: NF-e indisponivel para o emitente"
                                   : lote.empty() ? "Nenhum documento localizado"
                                                  : "Documento localizado";
        resposta = Envelope(
            wsdl + "NFeDistribuicaoDFe",
            "<retDistDFeInt xmlns=\"" + nsDist + "\" versao=\"1.01\">" + Elemento("tpAmb", "2") +
                Elemento("verAplic", "LOOPBACK") + Elemento("cStat", cStat) + Elemento("xMotivo", motivo) +
                Elemento("dhResp", kMomento) + Elemento("ultNSU", Nsu(ultimoEnviado)) +
                Elemento("maxNSU", Nsu(std::max(maximo, ultimo))) +
                (lote.empty() || recusado ? std::string() : "<loteDistDFeInt>" + lote + "</loteDistDFeInt>") +
                "</retDistDFeInt>",
            true);
    }
    std::lock_guard<std::mutex> trava(mutex_);
    pedidos_.push_back(pedido);
    return resposta;
}

TAutoridadeDeTeste::TAutoridadeDeTeste() : pasta_(std::make_unique<QTemporaryDir>()) {
    certificados_ = CriaCertificadosDeTeste(pasta_->path());
    caAnterior_ = NetSettings().CaBundle;
    NetSettings().CaBundle = certificados_.Autoridade;
    Reinicia();
}

TAutoridadeDeTeste::~TAutoridadeDeTeste() {
    autoridade_.reset();
    NetSettings().CaBundle = caAnterior_;
}

void TAutoridadeDeTeste::Reinicia() {
    autoridade_.reset();
    autoridade_ = std::make_unique<TAutoridadeNfeLoopback>(certificados_);
}
