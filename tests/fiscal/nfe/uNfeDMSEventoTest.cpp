/*
 * Checks the event command from two sides: the XML it writes for its event types, and its exchange
 * with an authority listening on the loopback interface. The text tests start from one event with
 * fixed dates, lot and time zone, adjust a few fields and compare what MontaXmlEvento returns, so
 * they send nothing. The sending tests also set version, address and certificate, call Executa,
 * and then read both the command's own status and the request the authority recorded. Those runs
 * leave signed copies in the work folder, which the tests find by comparing its listing before and
 * after, and then delete.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <cstdlib>
#include <functional>

#include "AutoridadeNfeLoopback.h"
#include "fiscal/nfe/uNfeDMSEvento.h"

namespace {

// The 44 digits split as state 35, year and month 2612, CNPJ 00000000000191, model 55, series 001,
// number 000000123, then 1, 00000123 and the check digit 0. Several expectations below depend on
// the leading 35.
const QString kChave = "35261200000000000191550010000001231000001230";

// An event of that type with the dates, lot and time zone fixed.
TEvento Evento(const QString& tipo) {
    TEvento evento;
    evento.TipoEvento = tipo;
    evento.ChaveNfe = kChave;
    evento.Ambiente = 2;
    // Padded with zeros to 00000000000191, the same issuer as in the key.
    evento.SetCnpj("191");
    evento.Lote = 12;
    // Deliberately not 1: the correction letter must write this 2, while the cancellation must
    // write 1 whatever is set here.
    evento.Sequencia = 2;
    // A value other than 0 keeps the machine's own time zone out of the result, so the expected
    // -03:00 holds wherever the test runs.
    evento.FusoLocal = 180;
    evento.DtHrRequisicao = EncodeDateTime(2026, 12, 14, 9, 30, 0, 0);
    return evento;
}

QString InfEvento(const TEvento& evento) {
    // Drops the envelope in front of infEvento; the closing tags stay at the end of the result,
    // which does no harm to tests that only look for fragments.
    const QString xml = evento.MontaXmlEvento();
    return xml.mid(xml.indexOf("<infEvento"));
}

}  // namespace

TEST(Evento, CancellationDocumentIsTheExpectedText) {
    TEvento evento = Evento("110111");
    evento.CodigoUF = 35;
    evento.Protocolo = "135260000000001";
    evento.MotivoOUCorrecao = "Erro de digitação\nno valor <x>";
    // Compared whole, so element order counts as well. Lot 12 is padded to 15 digits, and sequence
    // 2 gives way to 1 in nSeqEvento and to 01 at the end of the Id. The justification loses its
    // accents, its line break becomes a space, and the angle brackets are escaped. The @Versao@
    // markers are still in place in the text that MontaXmlEvento returns.
    EXPECT_EQ(evento.MontaXmlEvento(),
              "<envEvento xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"@Versao@\"><idLote>000000000000012</idLote>"
              "<evento versao=\"@Versao@\"><infEvento Id=\"ID110111" + kChave + "01\"><cOrgao>35</cOrgao><tpAmb>2</tpAmb>"
              "<CNPJ>00000000000191</CNPJ><chNFe>" + kChave + "</chNFe><dhEvento>2026-12-14T09:30:00-03:00</dhEvento>"
              "<tpEvento>110111</tpEvento><nSeqEvento>1</nSeqEvento><verEvento>@Versao@</verEvento>"
              "<detEvento versao=\"@Versao@\"><descEvento>Cancelamento</descEvento><nProt>135260000000001</nProt>"
              "<xJust>Erro de digitacao no valor &lt;x&gt;</xJust></detEvento></infEvento></evento></envEvento>");
}

// The elements each event writes after descEvento, and where its receiving body comes from.
TEST(Evento, EachEventWritesItsOwnDetail) {
    // The fragments in esperado are separated by a vertical bar and searched for one by one, so
    // their order among themselves is not checked, only the text inside each.
    struct TCaso {
        QString tipo;
        std::function<void(TEvento&)> prepara;
        QString esperado;
    };
    // CodigoUF stays 0 in the first cases, so 35 can only come from the key: EPEC writes 91 as
    // cOrgao yet 35 as cOrgaoAutor. The last case sets CodigoUF to 42 and still expects 91. Of the
    // recipient's events, 210240 writes an xJust element even when the text is empty, while 210220
    // and 210200 close detEvento straight after the description.
    const std::vector<TCaso> casos = {
        {"110110", [](TEvento& e) { e.MotivoOUCorrecao = "Peso: 10,5 kg."; },
         "<infEvento Id=\"ID110110" + kChave + "02\"><cOrgao>35</cOrgao>|<nSeqEvento>2</nSeqEvento>|"
         "<descEvento>Carta de Correcao</descEvento><xCorrecao>Peso: 10,5 kg.</xCorrecao><xCondUso>A Carta de Correcao e"},
        {"110140",
         [](TEvento& e) {
             // Three digits are padded to 11 and written as a CPF element; the 14 digits given in
             // the next case come out as CNPJ.
             e.SetCpfCnpj("123");
             e.UF = "SP";
             e.TipoNota = 1;
             e.IEEmitente = "111";
             e.DhEmissao = EncodeDateTime(2026, 12, 13, 8, 0, 0, 0);
             // Amounts are written with two decimals, so 1234.5 becomes 1234.50, and the ICMS and
             // ST values left unset come out as 0.00.
             e.vNF = 1234.5;
         },
         "<cOrgao>91</cOrgao>|<descEvento>EPEC</descEvento><cOrgaoAutor>35</cOrgaoAutor><tpAutor>1</tpAutor>"
         "<verAplic>2.11</verAplic><dhEmi>2026-12-13T08:00:00-03:00</dhEmi><tpNF>1</tpNF><IE>111</IE>"
         "<dest><UF>SP</UF><CPF>00000000123</CPF><vNF>1234.50</vNF><vICMS>0.00</vICMS><vST>0.00</vST></dest>"},
        {"110150",
         [](TEvento& e) {
             e.SetCpfCnpjAutorizado("12345678000199");
             e.TpAutorizacao = "1";
         },
         "<tpAutor>1</tpAutor><verAplic>2.11</verAplic><autXML><CNPJ>12345678000199</CNPJ></autXML>"
         "<tpAutorizacao>1</tpAutorizacao><xCondUso>O emitente ou destinatário"},
        {"110750",
         [](TEvento& e) {
             e.IndPag = "0";
             // Payment code 99 is the one expected to bring the extra xPag element with OUTROS.
             e.TPag = "99";
             e.VPag = 10;
             e.DPag = EncodeDate(2026, 12, 1);
             e.cAut = "A1";
         },
         "<verAplic>2.11</verAplic><detPag><indPag>0</indPag><tPag>99</tPag><xPag>OUTROS</xPag><vPag>10.00</vPag>"
         "<dPag>2026-12-01</dPag><cAut>A1</cAut></detPag>"},
        {"110751", [](TEvento& e) { e.Protocolo = "9"; },
         "<descEvento>Cancelamento Conciliação Financeira</descEvento><verAplic>2.11</verAplic><nProtEvento>9</nProtEvento>"},
        {"111500", [](TEvento& e) { e.ProtAutNFe = "7"; e.MotivoOUCorrecao = "Prorrogacao"; },
         "<descEvento>Pedido de Prorrogacao</descEvento><nProt>7</nProt><itemPedido numItem=\"1\">"
         "<qtdeItem>1</qtdeItem></itemPedido></detEvento>"},
        {"210220", [](TEvento&) {}, "<descEvento>Desconhecimento da Operacao</descEvento></detEvento>"},
        {"210240", [](TEvento&) {}, "<descEvento>Operacao nao Realizada</descEvento><xJust></xJust></detEvento>"},
        {"210200", [](TEvento& e) { e.OrgaoRecepcaoEve = "0"; e.CodigoUF = 42; },
         "<cOrgao>91</cOrgao>|<descEvento>Confirmacao da Operacao</descEvento></detEvento>"},
    };
    for (const TCaso& caso : casos) {
        TEvento evento = Evento(caso.tipo);
        // Runs on a fresh event each time, so no field set for one type can leak into the next.
        caso.prepara(evento);
        const QString info = InfEvento(evento);
        for (const QString& parte : caso.esperado.split('|'))
            EXPECT_TRUE(info.contains(parte)) << caso.tipo.toStdString() << ": " << parte.toStdString() << "\n"
                                              << info.toStdString();
    }
}

TEST(Evento, ReceivingBodyAndTimeZone) {
    TEvento cancelamento = Evento("110111");
    EXPECT_TRUE(InfEvento(cancelamento).contains("<cOrgao>35</cOrgao>")) << "the key's state when CodigoUF is 0";
    cancelamento.CodigoUF = 41;
    EXPECT_TRUE(InfEvento(cancelamento).contains("<cOrgao>41</cOrgao>"));
    TEvento manifestacao = Evento("210210");
    // Set to 35 to show that it does not decide the body here: with the national environment's
    // host in the address, the recipient's event still goes to 91.
    manifestacao.CodigoUF = 35;
    manifestacao.UrlEvento = "https://" + TEvento::DominioAmbienteNacional() + "/NFeRecepcaoEvento4/x.asmx";
    EXPECT_TRUE(InfEvento(manifestacao).contains("<cOrgao>91</cOrgao>"));

    // Hours or minutes west of UTC; the offset is always written as the schema wants it.
    for (const auto& [fuso, sufixo] : std::vector<std::pair<int, QString>>{
             {3, "-03:00"}, {180, "-03:00"}, {600, "-10:00"}, {150, "-02:30"}, {5, "-05:00"}}) {
        TEvento evento = Evento("210210");
        // Small numbers are hours and larger ones minutes: 5 gives -05:00, while 150 is 2 x 60 +
        // 30 and gives -02:30.
        evento.FusoLocal = fuso;
        EXPECT_TRUE(InfEvento(evento).contains("T09:30:00" + sufixo + "</dhEvento>")) << fuso;
    }
    TEvento sistema = Evento("210210");
    // Zero means no zone was configured, and the event then takes the offset of the system.
    sistema.FusoLocal = 0;
    int bias = 0;
    TEvento::LeFusoHorario(bias);
    // The bias is in minutes and counts westward, the opposite sign to Qt's offset: at UTC-3 Qt
    // says -10800 seconds, so the bias is 180.
    EXPECT_EQ(bias, -QDateTime::currentDateTime().offsetFromUtc() / 60);
    // The sign turns round again for the text: a bias of 180 is written -03:00, and a bias of 0
    // takes the plus sign.
    const QString esperado = QStringLiteral("%1%2:%3")
                                 .arg(bias > 0 ? '-' : '+')
                                 .arg(std::abs(bias) / 60, 2, 10, QLatin1Char('0'))
                                 .arg(std::abs(bias) % 60, 2, 10, QLatin1Char('0'));
    EXPECT_TRUE(InfEvento(sistema).contains("T09:30:00" + esperado + "</dhEvento>")) << "UTC gives +00:00";
}

// Every event the command builds goes through the stand-in authority as the real one takes it: its
// official schema (the extension request's detail too), one certificate, no edit character.
TEST(Evento, EveryEventTypeIsAcceptedByTheAuthority) {
    TAutoridadeDeTeste ambiente;
    const QDir trabalho(TEvento::PastaTrabalho());
    // Taken before anything is sent, so that the cleanup at the end removes only the copies made
    // by this test and leaves files that were already there.
    const QStringList antes = trabalho.entryList({"*-eve.xml"});
    const std::vector<std::pair<QString, std::function<void(TEvento&)>>> casos = {
        {"110110", [](TEvento& e) { e.MotivoOUCorrecao = "Peso bruto correto: 10,5 kg."; }},
        {"110111", [](TEvento& e) { e.Protocolo = "135260000000001"; e.MotivoOUCorrecao = "Cancelamento de teste"; }},
        {"110140",
         [](TEvento& e) {
             e.SetCpfCnpj("12345678909");
             e.UF = "SP";
             e.TipoNota = 1;
             e.IEEmitente = "111222333444";
             e.DhEmissao = EncodeDateTime(2026, 12, 13, 8, 0, 0, 0);
             e.vNF = 1234.5;
         }},
        {"110150", [](TEvento& e) { e.SetCpfCnpjAutorizado("12345678000199"); e.TpAutorizacao = "1"; }},
        {"110750",
         [](TEvento& e) {
             e.IndPag = "0";
             e.TPag = "01";
             e.VPag = 10;
             e.DPag = EncodeDate(2026, 12, 1);
         }},
        {"110751", [](TEvento& e) { e.Protocolo = "135260000000009"; }},
        {"111500", [](TEvento& e) { e.ProtAutNFe = "135260000000007"; }},
        {"210200", [](TEvento&) {}},
        {"210210", [](TEvento&) {}},
        {"210220", [](TEvento&) {}},
        {"210240", [](TEvento& e) { e.MotivoOUCorrecao = "Operacao nao realizada pelo cliente"; }},
    };
    for (const auto& [tipo, prepara] : casos) {
        TEvento evento = Evento(tipo);
        evento.Versao = "4.00";
        evento.CodigoUF = 35;
        evento.UrlEvento = ambiente.Autoridade().Url("evento");
        // A different certificate file from the ClienteP12 of the cancellation test; whatever it
        // holds, the request must still carry exactly one certificate.
        evento.PathCertificado = ambiente.Certificados().ClienteComCadeia;
        evento.PasswordCertificado = ambiente.Certificados().SenhaP12;
        // Comes after the common settings, so a case could override any of them.
        prepara(evento);
        // Kept in a variable instead of being asserted at once, so that a refusal is reported with
        // both the command's reason and the authority's schema error.
        const bool aceito = evento.Executa();
        const TPedidoRecebido pedido = ambiente.Autoridade().Pedidos().back();
        EXPECT_TRUE(aceito) << tipo.toStdString() << ": " << evento.Motivo().toStdString();
        EXPECT_EQ(pedido.Rejeicao, "") << tipo.toStdString() << ": " << pedido.ErroEsquema.toStdString();
        // An empty rejection alone would not prove validation took place; a schema name shows that
        // the document was matched to one.
        EXPECT_FALSE(pedido.Esquema.isEmpty()) << tipo.toStdString();
        EXPECT_EQ(pedido.Certificados, 1) << tipo.toStdString();
        EXPECT_EQ(pedido.AssinaturasValidas, 1) << tipo.toStdString();
    }
    for (const QString& nome : trabalho.entryList({"*-eve.xml"})) {
        if (!antes.contains(nome))
            QFile::remove(trabalho.filePath(nome));
    }
}

TEST(Evento, InterestedPartyWithoutANumericAuthorisationIsNotSent) {
    TEvento evento = Evento("110150");
    evento.TpAutorizacao = "x";
    evento.UrlEvento = "https://127.0.0.1:1/nunca";
    EXPECT_FALSE(evento.Executa());
    // 9000 is the command's own failure status, not one given by the authority, and Detalhe
    // carries the refused value.
    EXPECT_EQ(evento.Status(), "9000");
    EXPECT_TRUE(evento.Detalhe().contains("x"));
}

TEST(Evento, CancellationThroughTheStandInKeepsTheSignedCopy) {
    TAutoridadeDeTeste ambiente;
    TEvento evento = Evento("110111");
    evento.Versao = "4.00";
    evento.CodigoUF = 35;
    evento.Protocolo = "135260000000001";
    evento.MotivoOUCorrecao = "Cancelamento de teste";
    evento.UrlEvento = ambiente.Autoridade().Url("evento");
    evento.PathCertificado = ambiente.Certificados().ClienteP12;
    evento.PasswordCertificado = ambiente.Certificados().SenhaP12;
    const QDir trabalho(TEvento::PastaTrabalho());
    const QStringList antes = trabalho.entryList({"*-eve.xml"});
    ASSERT_TRUE(evento.Executa()) << evento.Motivo().toStdString();
    EXPECT_EQ(evento.Status(), "135");
    EXPECT_EQ(evento.ProtocoloEvento(), "135260000000001");
    EXPECT_EQ(ambiente.Autoridade().Pedidos().at(0).AssinaturasValidas, 1);
    QStringList novos = trabalho.entryList({"*-eve.xml"});
    // What remains after removing the earlier names is what this run wrote, and it must be a
    // single file.
    for (const QString& nome : antes)
        novos.removeAll(nome);
    ASSERT_EQ(novos.size(), 1);
    EXPECT_TRUE(QRegularExpression("^\\d{14}\\d{3}-eve\\.xml$").match(novos.at(0)).hasMatch());
    QFile copia(trabalho.filePath(novos.at(0)));
    ASSERT_TRUE(copia.open(QIODevice::ReadOnly));
    // The signature value can only be there if the copy was written after signing.
    EXPECT_TRUE(copia.readAll().contains("SignatureValue"));
    copia.remove();
}
