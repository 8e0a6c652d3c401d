#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>

#include "ServicosNfeNoBanco.h"
#include "modules/general/nfe/udmFuncoesGeraisNfe.h"

namespace {

class ClienteNfe : public ServicosNfeNoBanco {};

}  // namespace

TEST_F(ClienteNfe, TimeZoneComesFromTheBranchElseFromTheSystem) {
    // The zone counts minutes west of UTC while Qt gives seconds east, hence the minus sign: at
    // UTC-3 offsetFromUtc() is -10800, which makes 180.
    EXPECT_EQ(NfeCliente::BuscaFusoHorario(1, 1), -QDateTime::currentDateTime().offsetFromUtc() / 60);
    Executa("update GER_REVENDA set FUSO_HORARIO = 240 where EMPRESA = 1 and REVENDA = 2");
    EXPECT_EQ(NfeCliente::BuscaFusoHorario(1, 2), 240);
}

TEST_F(ClienteNfe, ReceivingBodiesFollowTheEventKindAndFallBackToTheState) {
    // 55 differs from both 35 and 91, so each result below tells which source it came from.
    Executa("update GER_ESTADO set ORGAO_RECEPCAO_EVENTO_NFE = '55' where UF = 'SP'");
    Aplicacao->UFRevenda = "SP";
    EXPECT_EQ(NfeCliente::BuscaOrgaoEventoNFe(1, 1, "210210"), "91");
    EXPECT_EQ(NfeCliente::BuscaOrgaoEventoNFe(1, 1, "110111"), "35");
    EXPECT_EQ(NfeCliente::BuscaOrgaoRecepcaoEvento(1, 1), "35");
    // A '0' and a null both count as not set, so both kinds of event drop to the state's 55.
    Executa("update GER_NFE_WEBSERVICE set HOM_ORGAO_EVENTO = '0', HOM_ORGAO_MANDEST = null");
    EXPECT_EQ(NfeCliente::BuscaOrgaoEventoNFe(1, 1, "210210"), "55");
    EXPECT_EQ(NfeCliente::BuscaOrgaoRecepcaoEvento(1, 1), "55");
    // With 'SV' the answer is 91 although the state still has 55: this case comes before the
    // fallback.
    Executa("update GER_NFE_WEBSERVICE set TIPO_AUTORIZADO = 'SV'");
    EXPECT_EQ(NfeCliente::BuscaOrgaoRecepcaoEvento(1, 1), "91");
}

TEST_F(ClienteNfe, QueryDateReadsBackWhatItWrites) {
    TDateTime momento = 0;
    QString status, motivo, protocolo;
    NfeCliente::ConsultaNfe("35261241552908000276550010000004211000004217", status, motivo, protocolo, momento);
    // In this format mm is the month and nn the minutes.
    EXPECT_EQ(FormatDateTime("dd/mm/yyyy hh:nn:ss", momento), "14/12/2026 10:00:00");
}

// The client fills what the caller does not give: the branch's zone and its receiving body.
TEST_F(ClienteNfe, EconfAndIcmsExtensionTakeTheBranchsZoneAndReceivingBody) {
    const QString chave = "35261241552908000276550010000004211000004217";
    // 120 minutes west must appear as -02:00 in dhEvento, and 43 differs from the 35 seen above,
    // so neither can pass by default.
    Executa("update GER_REVENDA set FUSO_HORARIO = 120 where EMPRESA = 1 and REVENDA = 1");
    Executa("update GER_NFE_WEBSERVICE set HOM_ORGAO_EVENTO = '43'");
    // 128 is the status on which these two events keep their reply; the file checks at the end
    // depend on it.
    Autoridade().CStatEvento = "128";
    NfeServer::TPagamentoECONF pagamento;
    pagamento.sPfIndPag = "0";
    pagamento.sPfTPAG = "03";
    pagamento.dPfValor = 150.5;
    pagamento.dtPfDataRec = EncodeDate(2026, 12, 10);
    pagamento.sPfCNPJPag = "41552908000276";
    pagamento.sPfUFPag = "SP";
    pagamento.sPfCNPJIF = "60701190000104";
    NfeServer::TRetornoEvento r;
    ASSERT_TRUE(NfeCliente::EventoECONF(1, 1, 1, "110750", chave, "", " Pagamento ", 9, r, "", pagamento));
    EXPECT_EQ(r.pStatus, 128) << Autoridade().Pedidos().back().ErroEsquema.toStdString();
    ASSERT_TRUE(NfeCliente::EventoProrrogSuspICMS(1, 1, 2, "111500", chave, "", "Prorrogacao", "135260000000099", 10,
                                                  r, ""));
    const std::vector<TPedidoRecebido> pedidos = Autoridade().Pedidos();
    ASSERT_EQ(pedidos.size(), 2u);
    for (const TPedidoRecebido& pedido : pedidos) {
        EXPECT_TRUE(pedido.Corpo.contains("<cOrgao>43</cOrgao>")) << pedido.Corpo.toStdString();
        EXPECT_TRUE(pedido.Corpo.contains("-02:00</dhEvento>")) << pedido.Corpo.toStdString();
        EXPECT_EQ(pedido.AssinaturasValidas, 1);
    }
    // Amounts go out with two decimals, 150.5 as 150.50, and the date in ISO order without a time.
    EXPECT_TRUE(pedidos[0].Corpo.contains("<tPag>03</tPag><vPag>150.50</vPag><dPag>2026-12-10</dPag>"
                                          "<CNPJPag>41552908000276</CNPJPag><UFPag>SP</UFPag>"
                                          "<CNPJIF>60701190000104</CNPJIF>"));
    EXPECT_TRUE(pedidos[1].Corpo.contains("<nProt>135260000000099</nProt>"));
    // The event's sequence number, padded to two digits, follows the key and keeps the two replies
    // for one key apart.
    EXPECT_TRUE(QFile::exists(Emitida(chave + "01-eve.xml")));
    EXPECT_TRUE(QFile::exists(Emitida(chave + "02-eve.xml")));
}

TEST_F(ClienteNfe, VoidingGoesThroughWithTheBranchsSettingsOrTheGivenOnes) {
    QString status, motivo, protocolo, xml;
    ASSERT_TRUE(NfeCliente::InutilizaNFE(2026, 55, 1, "Falha na numeracao", 10, 20, status, motivo, protocolo, xml));
    EXPECT_EQ(status, "102");
    EXPECT_TRUE(xml.contains("<retInutNFe"));
    EXPECT_TRUE(Autoridade().Pedidos().at(0).Corpo.contains("<CNPJ>41552908000276</CNPJ>"));
    // Same root 41552908 but another establishment: the request must carry this given CNPJ, not
    // the branch's 41552908000276.
    ASSERT_TRUE(NfeCliente::InutilizaNFEServer(2026, 55, 1, "Falha na numeracao", 30, 31, 35, 2,
                                               Autoridade().Url("inutilizacao"), "", "", "41552908000357",
                                               Aplicacao->NfeCertificado, Aplicacao->PathCertificado,
                                               Aplicacao->PasswordCertificado, status, motivo, protocolo, xml));
    EXPECT_EQ(status, "102");
    EXPECT_TRUE(Autoridade().Pedidos().at(1).Corpo.contains("<CNPJ>41552908000357</CNPJ>"));
}
