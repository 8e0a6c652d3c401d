/*
 * Runs a local HTTPS server that plays the tax authority's NF-e web services, so client code can
 * be tested over a real TLS connection. Each POST is parsed, checked for edit characters, schema
 * and signatures, recorded, and answered with a canned SOAP reply chosen by the document in its
 * body. When a hostile mode is set, the checks are skipped and a misbehaving reply is sent
 * instead. Requests are handled on server threads, so the record is shared under a mutex. The
 * owning fixture creates the certificates and points the process's CA bundle at them before the
 * server starts, then restores the bundle once it has stopped.
 */
#include "AutoridadeNfeLoopback.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <zlib.h>

#include <QHash>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <chrono>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "ConferenciaAutoridade.h"
#include "platform/net/NetSettings.h"

namespace {

const char* kNs = "http://www.portalfiscal.inf.br/nfe";

// Looks at direct children only and compares local names without their namespace; the first match
// wins. A null parent gives null, so lookups can be chained.
xmlNode* Filho(xmlNode* pai, const char* nome) {
    for (xmlNode* n = pai ? pai->children : nullptr; n; n = n->next) {
        if (n->type == XML_ELEMENT_NODE && std::strcmp(reinterpret_cast<const char*>(n->name), nome) == 0)
            return n;
    }
    return nullptr;
}

// Nothing is escaped, so valor must already be valid XML content.
std::string Elemento(const std::string& tag, const std::string& valor) {
    return "<" + tag + ">" + valor + "</" + tag + ">";
}

// The distribution service wraps its answer in two elements of its own, while the others share
// nfeResultMsg. In both, wsdl becomes the wrapper's namespace.
std::string Envelope(const std::string& wsdl, const std::string& conteudo, bool distribuicao) {
    const std::string corpo =
        distribuicao ? "<nfeDistDFeInteresseResponse xmlns=\"" + wsdl + "\"><nfeDistDFeInteresseResult>" + conteudo +
                           "</nfeDistDFeInteresseResult></nfeDistDFeInteresseResponse>"
                     : "<nfeResultMsg xmlns=\"" + wsdl + "\">" + conteudo + "</nfeResultMsg>";
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
           "xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body>" +
           corpo + "</soap:Body></soap:Envelope>";
}

// A fixed time keeps the answers identical from run to run.
const std::string kMomento = "2026-12-14T10:00:00-03:00";
const std::string kWsdl = "http://www.portalfiscal.inf.br/nfe/wsdl/";

// The answer refusing the whole request, in the answer document of its service.
std::string Recusa(const QString& documento, const std::string& cStat, const std::string& motivo) {
    struct TServico {
        const char* resposta;
        const char* wsdl;
        const char* versao;
    };
    // The name must be one of these five, because a missing key would yield null pointers for the
    // concatenation below. Responde guarantees this by looking for the same five names.
    static const QHash<QString, TServico> servicos = {
        {"consStatServ", {"retConsStatServ", "NFeStatusServico4", "4.00"}},
        {"consSitNFe", {"retConsSitNFe", "NFeConsultaProtocolo4", "4.00"}},
        {"envEvento", {"retEnvEvento", "NFeRecepcaoEvento4", "1.00"}},
        {"inutNFe", {"retInutNFe", "NFeInutilizacao4", "4.00"}},
        {"distDFeInt", {"retDistDFeInt", "NFeDistribuicaoDFe", "1.01"}}};
    const TServico servico = servicos.value(documento);
    std::string campos = Elemento("tpAmb", "2") + Elemento("verAplic", "LOOPBACK") + Elemento("cStat", cStat) +
                         Elemento("xMotivo", motivo);
    // This answer carries its fields one level deeper than the others, inside infInut.
    if (documento == QLatin1String("inutNFe"))
        campos = "<infInut>" + campos + "</infInut>";
    return Envelope(kWsdl + servico.wsdl,
                    std::string("<") + servico.resposta + " xmlns=\"" + kNs + "\" versao=\"" + servico.versao +
                        "\">" + campos + "</" + servico.resposta + ">",
                    documento == QLatin1String("distDFeInt"));
}

// Makes a deep copy of the node as the root of its own document, because the checks need the
// message without the SOAP envelope around it. The caller owns the copy, and the parsed request
// stays untouched.
std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> DocumentoAvulso(xmlNode* no) {
    std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> avulso(xmlNewDoc(BAD_CAST "1.0"), xmlFreeDoc);
    xmlDocSetRootElement(avulso.get(), xmlDocCopyNode(no, avulso.get(), 1));
    return avulso;
}

// What the authority finds wrong in the request, in the order it looks: edit characters, the
// schema (the extension request's detail against its own), the signatures.
std::pair<std::string, std::string> Confere(const std::string& corpo, xmlNode* documento, const QString& autoridade,
                                            TPedidoRecebido& pedido) {
    // Looks at the raw body rather than the parsed tree. A refusal here returns early, so pedido
    // gets no schema or signature results.
    if (TemCaracteresDeEdicao(corpo))
        return {"588", "Rejeicao: Nao e permitida a presenca de caracteres de edicao no inicio/fim da mensagem ou "
                       "entre as tags da mensagem"};
    auto avulso = DocumentoAvulso(documento);
    // Documents outside the NF-e namespace, such as a CT-e distribution request, keep an empty
    // Esquema and skip schema validation. Their signatures are still checked.
    const bool nfe = documento->ns && std::strcmp(reinterpret_cast<const char*>(documento->ns->href), kNs) == 0;
    pedido.Esquema = nfe ? EsquemaDoPedido(documento) : QString();
    if (!pedido.Esquema.isEmpty())
        pedido.ErroEsquema = ValidaNoEsquema(avulso.get(), pedido.Esquema);
    // The detail is validated only when the main schema passed, so an earlier error is not
    // overwritten.
    xmlNode* detalhe = Procura(documento, "detEvento");
    if (pedido.ErroEsquema.isEmpty() && Texto(Procura(documento, "tpEvento")) == "111500" && detalhe)
        pedido.ErroEsquema = ValidaNoEsquema(DocumentoAvulso(detalhe).get(), kEsquemaDetalheProrrogacao);
    // Comes before the schema verdict is returned, so a request refused with 225 still has its
    // signature results recorded.
    VerificaAssinaturas(avulso.get(), autoridade, pedido);
    if (!pedido.ErroEsquema.isEmpty())
        return {"225", "Rejeicao: Falha no Schema XML: " + pedido.ErroEsquema.toStdString()};
    if (pedido.AssinaturasValidas != pedido.Assinaturas)
        return {"297", "Rejeicao: Assinatura difere do calculado"};
    // The empty pair means accepted; Responde tests the code for emptiness.
    return {};
}

// Pads to 15 digits, so 42 becomes thirteen zeros followed by 42.
std::string Nsu(long long valor) {
    return QStringLiteral("%1").arg(valor, 15, 10, QLatin1Char('0')).toStdString();
}

}  // namespace

QString CompactaDocumento(const QByteArray& xml) {
    z_stream fluxo{};
    // Window bits of 31 are 15, the largest window, plus 16, which asks zlib for a gzip wrapper
    // instead of its own.
    deflateInit2(&fluxo, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY);
    // The bound depends on the settings just made, so it must follow deflateInit2. It leaves room
    // for the whole output, which is why a single deflate call with Z_FINISH is enough.
    QByteArray saida(int(deflateBound(&fluxo, uLong(xml.size()))) + 32, '\0');
    fluxo.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(xml.constData()));
    fluxo.avail_in = uInt(xml.size());
    fluxo.next_out = reinterpret_cast<Bytef*>(saida.data());
    fluxo.avail_out = uInt(saida.size());
    deflate(&fluxo, Z_FINISH);
    // Cuts the unused tail before encoding; otherwise the padding zeros would end up in the base64
    // text.
    saida.resize(int(fluxo.total_out));
    deflateEnd(&fluxo);
    return QString::fromLatin1(saida.toBase64());
}

// Passing the authority's certificate as the third argument makes the server demand a client
// certificate signed by it. Both throws come before the thread starts, so a failed construction
// leaves no running thread behind.
TAutoridadeNfeLoopback::TAutoridadeNfeLoopback(const TCertificadosDeTeste& certificados)
    : certificados_(certificados),
      server_(certificados.Servidor.toLocal8Bit().constData(), certificados.ChaveServidor.toLocal8Bit().constData(),
              certificados.Autoridade.toLocal8Bit().constData()) {
    if (!server_.is_valid())
        throw std::runtime_error("stand-in authority: TLS context");
    server_.Post(R"(/ws/.*)", [this](const httplib::Request& pedido, httplib::Response& resposta) {
        // The reply comes first and the lock afterwards, so a long silence does not block Pedidos.
        // As a result, a silent request is recorded only when its wait ends, while streamed
        // replies are recorded before their body is sent.
        if (Hostil != THostil::Nenhum) {
            RespondeHostil(resposta);
            TPedidoRecebido recebido;
            recebido.Documento = QStringLiteral("hostil");
            recebido.Corpo = QByteArray::fromStdString(pedido.body);
            std::lock_guard<std::mutex> trava(mutex_);
            pedidos_.push_back(recebido);
            return;
        }
        resposta.set_content(Responde(pedido.body, pedido.get_header_value("Content-Type")),
                             "application/soap+xml; charset=utf-8");
    });
    // The system picks a free port, so several servers can run side by side; the number is known
    // only from here on.
    port_ = server_.bind_to_any_port("127.0.0.1");
    if (port_ <= 0)
        throw std::runtime_error("stand-in authority could not bind");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // Waits up to about five seconds, 5000 steps of 1 ms, for the listener to come up, so that a
    // stop or a request does not arrive before it runs.
    for (int tentativa = 0; tentativa < 5000 && !server_.is_running(); ++tentativa)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// The flag is raised first so that silent waits and endless streams give up. Without it, stopping
// could hang on a handler that is still busy. The join comes last because the thread uses this
// object's server.
TAutoridadeNfeLoopback::~TAutoridadeNfeLoopback() {
    *parando_ = true;
    server_.stop();
    if (thread_.joinable())
        thread_.join();
}

// Any path under /ws/ reaches the same handler. The service name does not select the answer; the
// document in the body does.
QString TAutoridadeNfeLoopback::Url(const QString& servico) const {
    return QStringLiteral("https://127.0.0.1:%1/ws/%2").arg(port_).arg(servico);
}

// Returns a copy made under the lock, so the caller can read it while further requests arrive.
std::vector<TPedidoRecebido> TAutoridadeNfeLoopback::Pedidos() const {
    std::lock_guard<std::mutex> trava(mutex_);
    return pedidos_;
}

void TAutoridadeNfeLoopback::RespondeHostil(httplib::Response& resposta) {
    const char* tipo = "application/soap+xml; charset=utf-8";
    // The chunk provider runs after this method has returned, so it holds its own share of the
    // flag and copies of the other values instead of references.
    const std::shared_ptr<std::atomic<bool>> parando = parando_;
    // Streams pedaco, `vezes` times, `pausa` apart; ends when the stand-in stops or the client leaves.
    const auto fluxo = [&](std::string pedaco, long vezes, std::chrono::milliseconds pausa) {
        resposta.set_chunked_content_provider(tipo, [parando, pedaco, vezes, pausa, feitos = 0L](
                                                        size_t, httplib::DataSink& saida) mutable {
            // Pauses before each piece, the first included.
            std::this_thread::sleep_for(pausa);
            if (*parando || !saida.write(pedaco.data(), pedaco.size()))
                return false;
            if (++feitos == vezes)
                saida.done();
            return true;
        });
    };
    const std::string envelope = "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body>";
    switch (Hostil) {
        case THostil::Silencio:
            // Up to 600 waits of 50 ms, about 30 seconds, with the flag checked between them so
            // that shutdown need not wait for the rest.
            for (int i = 0; i < 600 && !*parando; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            resposta.set_content("", tipo);
            break;
        case THostil::Gotejamento:
            // One byte every 200 ms keeps the connection active, so a timeout that restarts on
            // each read does not fire; only a limit on the total time ends it. The full stream
            // would take 200,000 seconds.
            fluxo("<", 1000000, std::chrono::milliseconds(200));
            break;
        case THostil::Enorme:
            // Each piece is padded to exactly 64 KiB and sent 3200 times without a pause, 200 MiB
            // in all. The envelope is never closed.
            fluxo(envelope + std::string(64 * 1024 - envelope.size(), ' '), 200 * 16, std::chrono::milliseconds(0));
            break;
        case THostil::Profundo: {
            std::string profundo = envelope;
            // 100,000 elements nested in each other and closed again, so the document is well
            // formed and only its depth is unusual.
            for (int i = 0; i < 100000; ++i)
                profundo += "<a>";
            for (int i = 0; i < 100000; ++i)
                profundo += "</a>";
            profundo += "</soap:Body></soap:Envelope>";
            resposta.set_content(profundo, tipo);
            break;
        }
        case THostil::Cdata:
            // A normal status answer except for the CDATA section, whose content looks like markup
            // but is plain text to a parser.
            resposta.set_content(Envelope(kWsdl + "NFeStatusServico4",
                                          std::string("<retConsStatServ xmlns=\"") + kNs + "\" versao=\"4.00\">" +
                                              Elemento("cStat", "107") + Elemento("xMotivo", "Servico em Operacao") +
                                              "<obs><![CDATA[texto <b>livre</b>]]></obs>"
                                              "</retConsStatServ>",
                                          false),
                                 tipo);
            break;
        case THostil::FalhaEm200:
            // The HTTP status is left at success, so the failure is visible only in the SOAP body.
            resposta.set_content(envelope +
                                     "<soap:Fault><soap:Code><soap:Value>soap:Receiver</soap:Value></soap:Code>"
                                     "<soap:Reason><soap:Text xml:lang=\"pt\">Servico temporariamente "
                                     "indisponivel</soap:Text></soap:Reason></soap:Fault></soap:Body></soap:Envelope>",
                                 tipo);
            break;
        case THostil::Lixo:
            resposta.set_content("\x01\x02 isto nao e XML", tipo);
            break;
        case THostil::Redirecionamento:
            // A 307 asks for the same POST to be repeated at the new address. That address leads
            // back to this handler, so a client that follows it is redirected again and appears as
            // a further request.
            resposta.status = 307;
            resposta.set_header("Location", Url(QStringLiteral("outra")).toStdString());
            break;
        case THostil::Nenhum:
            break;
    }
}

// Finds the request document inside the SOAP body, lets Confere judge it and fill the record, then
// builds the answer for its type. Both refused and accepted requests are recorded before the
// answer goes out, so a test that has its reply can already see the request.
std::string TAutoridadeNfeLoopback::Responde(const std::string& corpo, const std::string& tipo) {
    TPedidoRecebido pedido;
    pedido.Corpo = QByteArray::fromStdString(corpo);
    // SOAP 1.2 carries the action as a parameter of the content type. When it is absent, Acao
    // stays empty.
    const QRegularExpressionMatch acao =
        QRegularExpression(QStringLiteral("action=\"([^\"]*)\"")).match(QString::fromStdString(tipo));
    pedido.Acao = acao.captured(1);
    // The tree must stay alive until the answer is built, because documento and the nodes taken
    // from it point into it. XML_PARSE_NONET stops the parser from fetching anything over the
    // network.
    std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> doc(
        xmlReadMemory(corpo.data(), int(corpo.size()), "pedido.xml", nullptr, XML_PARSE_NONET), xmlFreeDoc);
    xmlNode* mensagem = doc ? Procura(xmlDocGetRootElement(doc.get()), "Body") : nullptr;
    xmlNode* documento = nullptr;
    for (const char* nome : {"consStatServ", "consSitNFe", "envEvento", "inutNFe", "distDFeInt"}) {
        if ((documento = Procura(mensagem, nome)))
            break;
    }
    // A body that does not parse or holds none of the five documents gets a bare error element and
    // is not recorded.
    if (!documento)
        return Envelope("x", "<erro/>", false);
    pedido.Documento = QString::fromUtf8(reinterpret_cast<const char*>(documento->name));
    const auto [cStatRecusa, motivoRecusa] = Confere(corpo, documento, certificados_.Autoridade, pedido);
    if (!cStatRecusa.empty()) {
        pedido.Rejeicao = QString::fromStdString(cStatRecusa);
        std::lock_guard<std::mutex> trava(mutex_);
        pedidos_.push_back(pedido);
        return Recusa(pedido.Documento, cStatRecusa, motivoRecusa);
    }
    const std::string ns = kNs;
    const std::string& wsdl = kWsdl;
    std::string resposta;
    if (pedido.Documento == "consStatServ") {
        // Only the code follows the configurable CStatStatus; the reason text stays the same
        // whatever the code. The query, event and voiding answers work the same way with their own
        // codes.
        resposta = Envelope(wsdl + "NFeStatusServico4",
                            "<retConsStatServ xmlns=\"" + ns + "\" versao=\"4.00\">" + Elemento("tpAmb", "2") +
                                Elemento("verAplic", "LOOPBACK") + Elemento("cStat", CStatStatus.toStdString()) +
                                Elemento("xMotivo", "Servico em Operacao") + Elemento("cUF", "35") +
                                Elemento("dhRecbto", kMomento) + "</retConsStatServ>",
                            false);
    } else if (pedido.Documento == "consSitNFe") {
        // The requested key is echoed both at the top and inside the protocol. The protocol's own
        // code stays 100 even when CStatConsulta is changed.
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
        // Gives one retEvento for each event, in request order; children without infEvento, such
        // as idLote, are skipped. CStatEvento applies to the single events while the batch itself
        // always reports 128, so an event can be refused inside a processed batch.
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
        // Echoes the voided range from the request, so the client can match the answer to what it
        // asked.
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
        // The namespace decides between the CT-e and NF-e lists and also the namespace of the
        // answer.
        const bool cte = documento->ns && std::strstr(reinterpret_cast<const char*>(documento->ns->href), "/cte");
        const std::string nsDist = cte ? "http://www.portalfiscal.inf.br/cte" : ns;
        // A missing or empty number reads as 0, so each document with a positive NSU is sent.
        const long long ultimo = std::atoll(Texto(Procura(documento, "ultNSU")).c_str());
        const std::vector<TDocumentoDistribuido>& todos = cte ? DocumentosCTe : DocumentosNFe;
        long long maximo = 0;
        std::string lote;
        long long ultimoEnviado = ultimo;
        // Sends what lies above the client's last number, all in one batch. With documents 1, 2
        // and 3 and ultNSU 1, it sends 2 and 3 and reports 3 as both last and highest. The list
        // has to be in ascending order, because ultimoEnviado takes the last one sent, not the
        // largest.
        for (const TDocumentoDistribuido& d : todos) {
            maximo = std::max(maximo, d.NSU);
            if (d.NSU <= ultimo)
                continue;
            lote += "<docZip NSU=\"" + Nsu(d.NSU) + "\" schema=\"" + d.Schema.toStdString() + "\">" +
                    CompactaDocumento(d.Xml).toStdString() + "</docZip>";
            ultimoEnviado = d.NSU;
        }
        // An empty CnpjAutorizado admits everyone. Otherwise a different CNPJ gets 641, which
        // takes precedence over 137 and 138, and the batch is left out.
        const bool recusado = !CnpjAutorizado.isEmpty() && Texto(Procura(documento, "CNPJ")) != CnpjAutorizado.toStdString();
        const std::string cStat = recusado ? "641" : lote.empty() ? "137" : "138";
        const std::string motivo = recusado      ? "Rejeicao: NF-e indisponivel para o emitente"
                                   : lote.empty() ? "Nenhum documento localizado"
                                                  : "Documento localizado";
        // The highest number reported is never below the one asked for: with documents up to 3 and
        // ultNSU 10, both numbers come back as 10 with code 137.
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

// The certificates must exist before the server is built from them. The previous CA bundle is
// saved before being replaced, because the setting is shared with other code in the process.
TAutoridadeDeTeste::TAutoridadeDeTeste() : pasta_(std::make_unique<QTemporaryDir>()) {
    certificados_ = CriaCertificadosDeTeste(pasta_->path());
    caAnterior_ = NetSettings().CaBundle;
    NetSettings().CaBundle = certificados_.Autoridade;
    Reinicia();
}

// Stops the server before the earlier CA bundle is put back.
TAutoridadeDeTeste::~TAutoridadeDeTeste() {
    autoridade_.reset();
    NetSettings().CaBundle = caAnterior_;
}

void TAutoridadeDeTeste::Reinicia() {
    // Destroys the old server before building the new one; the assignment alone would keep both
    // running for a while. The new one has its own port, an empty record and default settings, so
    // addresses from Url must be fetched again.
    autoridade_.reset();
    autoridade_ = std::make_unique<TAutoridadeNfeLoopback>(certificados_);
}
