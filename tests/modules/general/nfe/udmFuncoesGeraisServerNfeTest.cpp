#include <gtest/gtest.h>

#include <QFile>

#include "ServicosNfeNoBanco.h"
#include "modules/general/nfe/udmFuncoesGeraisServerNfe.h"

namespace {

// An NF-e issued by the demo branch (CNPJ 41552908000276), normal emission.
const QString kChaveDemo = "35261241552908000276550010000004211000004217";

// A file that can't be opened reads as an empty string, so comparing it with a reply that has
// content fails as it should.
QString Le(const QString& caminho) {
    QFile arquivo(caminho);
    return arquivo.open(QIODevice::ReadOnly) ? QString::fromUtf8(arquivo.readAll()) : QString();
}

// Shortens the long CancelaNFe call to what the tests vary. The emission protocol 135260000000010
// is fixed here, while protocolo goes in and out: its value on entry decides which protocol is
// sent. The printed form returned in danfe is dropped.
class ServicosNfe : public ServicosNfeNoBanco {
protected:
    bool Cancela(const QString& chave, QString& protocolo, int& status, QString& motivo, QString& xml) {
        QString danfe;
        return NfeServer::CancelaNFe(1, 1, chave, "135260000000010", "Cancelamento por erro de digitacao", "", "", 7,
                                     motivo, protocolo, status, xml, 180, danfe, "", 0);
    }
};

}  // namespace

TEST_F(ServicosNfe, CancelaNFeOfADemoInvoiceGets135AndWritesItsCanFile) {
    // The text "null" counts as no protocol given: the emission protocol is sent in its place, and
    // the event's own comes back.
    QString protocolo = "null", motivo, xml;
    int status = 0;
    ASSERT_TRUE(Cancela(kChaveDemo, protocolo, status, motivo, xml)) << motivo.toStdString();
    EXPECT_EQ(status, 135);
    EXPECT_EQ(motivo, "Evento registrado e vinculado a NF-e");
    EXPECT_EQ(protocolo, "135260000000001") << "the event's protocol replaces \"null\"";
    EXPECT_TRUE(xml.startsWith("<retEnvEvento"));
    EXPECT_EQ(Le(Emitida(kChaveDemo + "-can.xml")), xml);
    const TPedidoRecebido pedido = Autoridade().Pedidos().at(0);
    EXPECT_EQ(pedido.AssinaturasValidas, 1);
    EXPECT_TRUE(pedido.Corpo.contains("<cOrgao>35</cOrgao>")) << "the state's receiving body of the demo row";
    EXPECT_TRUE(pedido.Corpo.contains("<nProt>135260000000010</nProt>")) << "the emission protocol is sent";
    EXPECT_TRUE(pedido.Corpo.contains("<CNPJ>41552908000276</CNPJ>"));
}

// A protocol present on entry wins over the emission one in the request, and the event's protocol
// does not overwrite it on return.
TEST_F(ServicosNfe, CancelaNFeSendsAGivenProtocolAndKeepsIt) {
    QString protocolo = "135269999999999", motivo, xml;
    int status = 0;
    ASSERT_TRUE(Cancela(kChaveDemo, protocolo, status, motivo, xml));
    EXPECT_EQ(protocolo, "135269999999999");
    EXPECT_TRUE(Autoridade().Pedidos().at(0).Corpo.contains("<nProt>135269999999999</nProt>"));
}

TEST_F(ServicosNfe, CancelaNFeInContingencyUsesTheContingencyAddressesForTheCallOnly) {
    Executa("update GER_REVENDA set NFE_UF_CONTINGENCIA = 'SV' where EMPRESA = 1 and REVENDA = 1");
    Executa("insert into GER_NFE_WEBSERVICE (WS_UF, HOM_NFEEVENTO) values ('SV', '" + Autoridade().Url("svc") + "')");
    const QString normal = Aplicacao->WsNfeEvento;
    QString chave = kChaveDemo;
    // Index 34 is the emission type, after state (2), year and month (4), CNPJ (14), model (2),
    // series (3) and number (9). Changing 1 to 7 makes the key a contingency one, which sends the
    // call to the 'SV' row.
    chave[34] = '7';
    QString protocolo, motivo, xml;
    int status = 0;
    ASSERT_TRUE(Cancela(chave, protocolo, status, motivo, xml)) << motivo.toStdString();
    EXPECT_EQ(Autoridade().Pedidos().at(0).Acao, "http://www.portalfiscal.inf.br/nfe/wsdl/NFeRecepcaoEvento4/nfeRecepcaoEvento");
    // The contingency address replaces this shared setting during the call, so it must be put
    // back: later events of normal invoices read the same field.
    EXPECT_EQ(Aplicacao->WsNfeEvento, normal);
    EXPECT_EQ(Aplicacao->WsNfeCancelamento, "");
}

// A cancellation the authority registered but whose proof could not be kept is told, not hidden.
TEST_F(ServicosNfe, CancelaNFeReportsAProofThatCouldNotBeSaved) {
    // A plain file stands where the folder should be, so nothing can be created under it.
    QFile ocupado(emitidas.path() + "/arquivo");
    ASSERT_TRUE(ocupado.open(QIODevice::WriteOnly));
    Aplicacao->PathNfeEmitida = ocupado.fileName();
    QString protocolo, motivo, xml;
    int status = 0;
    // Still true with 135, because the cancellation stands at the authority whatever happens on
    // disk; the failed save is added to the message after a dash.
    EXPECT_TRUE(Cancela(kChaveDemo, protocolo, status, motivo, xml));
    EXPECT_EQ(status, 135);
    EXPECT_TRUE(motivo.startsWith("Evento registrado e vinculado a NF-e - Não foi possível gravar o XML do evento"))
        << motivo.toStdString();
}

TEST(GravaXmlEvento, NameIsBuiltOnlyFromA44DigitKey) {
    QTemporaryDir pasta;
    QString erro;
    // The first would lead out of the folder, the second is too short, and the third has 44 digits
    // but ends in a letter.
    for (const QString& nome : {QString("../../x"), QString("123"), QString(kChaveDemo + "a")}) {
        EXPECT_FALSE(NfeServer::GravaXmlEvento(pasta.path(), nome, "<a/>", "can", erro)) << nome.toStdString();
        EXPECT_TRUE(erro.contains("chave de acesso inválida")) << nome.toStdString();
    }
    EXPECT_TRUE(QDir(pasta.path()).entryList(QDir::Files).isEmpty());
    // The key may carry the two-digit event sequence, 46 digits in all, and a folder that does not
    // exist yet is created.
    EXPECT_TRUE(NfeServer::GravaXmlEvento(pasta.path() + "/nova", kChaveDemo + "01", "<a/>", "eve", erro));
    EXPECT_EQ(Le(pasta.path() + "/nova/" + kChaveDemo + "01-eve.xml"), "<a/>");
}

// Which status keeps the reply of each event, and under which suffix.
TEST_F(ServicosNfe, EventsKeepTheirReplyOnlyForTheirOwnStatus) {
    // One result object serves all the calls, and each call has its own sequence number, so a file
    // left by an earlier event can't satisfy a later check.
    NfeServer::TRetornoEvento r;
    Autoridade().CStatEvento = "135";
    ASSERT_TRUE(NfeServer::EventoNFe(1, 1, 1, "210210", kChaveDemo, "", "", 3, r, 180, "91", ""));
    EXPECT_EQ(r.pStatus, 135);
    EXPECT_TRUE(QFile::exists(Emitida(kChaveDemo + "01-eve.xml")));
    EXPECT_TRUE(Autoridade().Pedidos().at(0).Corpo.contains("<cOrgao>91</cOrgao>"));

    // A correction letter is also kept on 135 but under the suffix cce, not eve.
    ASSERT_TRUE(NfeServer::CartaCorrecaoNFe(1, 1, 2, kChaveDemo, " Peso correto: 10 kg ", 4, r, 180, ""));
    EXPECT_TRUE(QFile::exists(Emitida(kChaveDemo + "02-cce.xml")));
    EXPECT_FALSE(r.pXmlEnvioEvento.isEmpty());

    Aplicacao->WsNfeManifestoDest = Autoridade().Url("manifesto");
    ASSERT_TRUE(NfeServer::EventoAtorInteressado(1, 1, 3, "110150", kChaveDemo, "", "", 5, r, 180, "", "",
                                                 "12345678000199", "1"));
    EXPECT_FALSE(QFile::exists(Emitida(kChaveDemo + "03-eve.xml"))) << "135 is not this event's saving status";

    // On 128 the same EventoNFe that was filed on 135 leaves no file, while the ICMS extension
    // does: the saving status belongs to the event.
    Autoridade().CStatEvento = "128";
    ASSERT_TRUE(NfeServer::EventoNFe(1, 1, 4, "210200", kChaveDemo, "", "", 6, r, 180, "91", ""));
    EXPECT_FALSE(QFile::exists(Emitida(kChaveDemo + "04-eve.xml")));
    ASSERT_TRUE(NfeServer::EventoProrrogSuspICMS(1, 1, 5, "111500", kChaveDemo, "", "Prorrogacao", "135260000001352", 7, r, 180,
                                                 "", ""));
    EXPECT_TRUE(QFile::exists(Emitida(kChaveDemo + "05-eve.xml")));

    // A status that is not a number becomes 99, so callers can go on comparing integers.
    Autoridade().CStatEvento = "abc";
    NfeServer::EventoNFe(1, 1, 6, "210200", kChaveDemo, "", "", 8, r, 180, "91", "");
    EXPECT_EQ(r.pStatus, 99);
}

TEST_F(ServicosNfe, QueryAndVoidingCopyTheirOutputs) {
    // The moment comes back as text here, whereas NfeCliente::ConsultaNfe gives a TDateTime.
    QString status, motivo, protocolo, momento;
    NfeServer::ConsultaNfe(kChaveDemo, status, motivo, protocolo, momento, nullptr, 0);
    EXPECT_EQ(status, "100");
    EXPECT_EQ(protocolo, "135260000000077");
    EXPECT_EQ(momento, "14/12/2026 10:00:00");
    QString xml;
    ASSERT_TRUE(NfeServer::InutilizaNFE(2026, 55, 1, "Falha na numeracao", 10, 20, status, motivo, protocolo, xml));
    EXPECT_EQ(status, "102");
    EXPECT_TRUE(xml.contains("<retInutNFe versao=\"4.00\""));
}

TEST_F(ServicosNfe, NfceCancellationGoesToTheMiddlewareAndSavesNoFile) {
    QString chave = kChaveDemo;
    // Index 20 starts the model, after state, date and CNPJ: 55 becomes 65, an NFC-e.
    chave.replace(20, 2, "65");
    LoopbackHttpServer intermediario;
    // The event's status and protocol lie inside this compacted document. The envelope around it
    // says 0000 and 1, so the 135 and 77 expected below prove that it was unpacked.
    const QString compactado = CompactaDocumento("<retEvento><cStat>135</cStat><nProt>77</nProt></retEvento>");
    intermediario.Server().Post("/NFe", [&](const httplib::Request&, httplib::Response& r) {
        r.set_content(("<VornDmNfeRet><NfeStatus>0000</NfeStatus><NfeChave>" + chave + "</NfeChave><NfeProtocolo>1</NfeProtocolo><NfceXmlComp>" + compactado +
                       "</NfceXmlComp><NfceDanfe>DANFE</NfceDanfe></VornDmNfeRet>")
                          .toStdString(),
                      "application/xml");
    });
    intermediario.Start();
    Aplicacao->UsaNFCe = true;
    Aplicacao->UrlKelbClient = intermediario.BaseUrl() + "/NFe";
    QString protocolo, motivo, xml, danfe;
    int status = 0;
    ASSERT_TRUE(NfeServer::CancelaNFe(1, 1, chave, "1", "Cancelamento de teste", "", "", 7, motivo, protocolo, status,
                                      xml, 180, danfe, "", 0))
        << motivo.toStdString();
    EXPECT_EQ(status, 135);
    // The XML is returned as received, still compacted, unlike the plain text an NF-e cancellation
    // gives.
    EXPECT_EQ(xml, compactado);
    EXPECT_EQ(danfe, "DANFE");
    EXPECT_EQ(protocolo, "77");
    EXPECT_FALSE(QFile::exists(Emitida(chave + "-can.xml")));
    EXPECT_TRUE(Autoridade().Pedidos().empty());
}

// With NFC-e in use, the ECONF of an NF-e stays with the authority while a CF-e's goes to the
// middleware; without it, an NFC-e cancellation is an NF-e one.
TEST_F(ServicosNfe, RoutingFollowsTheModelAndTheNfceSwitch) {
    LoopbackHttpServer intermediario;
    // Read beside the number of authority requests: every step below must raise one of the two and
    // leave the other alone.
    int chamadas = 0;
    intermediario.Server().Post("/NFe", [&](const httplib::Request&, httplib::Response& r) {
        ++chamadas;
        r.set_content("<VornDmNfeRet><NfeStatus>0000</NfeStatus><NfeCStat>135</NfeCStat></VornDmNfeRet>",
                      "application/xml");
    });
    intermediario.Start();
    Aplicacao->UsaNFCe = true;
    Aplicacao->UrlKelbClient = intermediario.BaseUrl() + "/NFe";
    NfeServer::TPagamentoECONF pagamento;
    pagamento.sPfTPAG = "01";
    NfeServer::TRetornoEvento r;
    NfeServer::EventoECONF(1, 1, 1, "110750", kChaveDemo, "", "", 1, r, 180, "35", "", pagamento);
    EXPECT_EQ(Autoridade().Pedidos().size(), 1u);
    EXPECT_EQ(chamadas, 0);
    QString cfe = kChaveDemo;
    // Model 59 in place of 55 is enough to change the route; the call is otherwise the same but
    // for one number.
    cfe.replace(20, 2, "59");
    NfeServer::EventoECONF(1, 1, 1, "110750", cfe, "", "", 2, r, 180, "35", "", pagamento);
    EXPECT_EQ(Autoridade().Pedidos().size(), 1u);
    EXPECT_EQ(chamadas, 1);

    // The middleware's address stays set, so the switch alone sends this model 65 key to the
    // authority, where it is filed like an NF-e cancellation.
    Aplicacao->UsaNFCe = false;
    QString nfce = kChaveDemo;
    nfce.replace(20, 2, "65");
    QString protocolo, motivo, xml;
    int status = 0;
    ASSERT_TRUE(Cancela(nfce, protocolo, status, motivo, xml)) << motivo.toStdString();
    EXPECT_EQ(chamadas, 1);
    EXPECT_EQ(Autoridade().Pedidos().size(), 2u);
    EXPECT_TRUE(QFile::exists(Emitida(nfce + "-can.xml")));
}
