// An NF-e access key checked with the authority of the key's own state, on the demo branch against
// the stand-in authority: the branch's query address and state come back however the query ends.
#include <gtest/gtest.h>

#include "ServicosNfeNoBanco.h"
#include "core/utils/QORUtils.h"
#include "fiscal/nfe/uNotaFiscalEletronicaObj.h"
#include "modules/general/functions/udmFuncoesGerais.h"

namespace {

class ChaveAcesso : public ServicosNfeNoBanco {
protected:
    void SetUp() override {
        ServicosNfeNoBanco::SetUp();
        // The key folder has to be set before Cript is used below to store the certificate's
        // password.
        DefineDiretorioChave(banco.Folder());
        integracao.Server().Get("/", [](const httplib::Request&, httplib::Response& r) { r.set_content("ok", "text/plain"); });
        integracao.Start();
        Executa("update GER_REVENDA set WS_INTEGRACAO_NFE = '" + integracao.BaseUrl() + "/', NFE_CERTIFICADO = '" +
                Aplicacao->NfeCertificado + "', PATH_CERTIFICADO = '" + Aplicacao->PathCertificado +
                "', PASSWORD_CERTIFICADO = '" + Cript(Aplicacao->PasswordCertificado) + "' where EMPRESA = 1");
        Executa("insert into GER_ESTADO (UF, COD_UF, NOME) values ('RS', 43, 'Rio Grande do Sul'), ('RO', 11, "
                "'Rondonia')");
        Executa("insert into GER_NFE_WEBSERVICE (WS_UF, VERSAO, HOM_NFECONSULTAPROTOCOLO) values ('RS', '4.00', '" +
                Autoridade().Url("consulta") + "')");
        funcoes = std::make_unique<TdmFuncoesGerais>();
    }
    void TearDown() override {
        funcoes.reset();
        ServicosNfeNoBanco::TearDown();
    }
    // Builds a key of 44 digits for the given state: 2 for the state, 4 for year and month, 14 for
    // the CNPJ, 2 for the model, 3 for the series, 9 for the number, 1 and 8 more, which makes 43,
    // and the modulo 11 check digit over them.
    static QString Chave(const QString& uf) {
        const QString corpo = uf + "2612" + "41552908000276" + "55" + "001" + "000000421" + "1" + "00000421";
        return corpo + CalculaModulo11(corpo, 9, false);
    }
    // The branch's own settings, as the service check leaves them.
    void EsperaContextoDaRevenda() {
        EXPECT_EQ(Aplicacao->WsNfeConsultaProtocolo, "https://127.0.0.1:8443/ws/consulta");
        // The keys asked about belong to states 43 and 11, so a context left on the key's state
        // would show here.
        EXPECT_EQ(Aplicacao->NfeCodigoUf, 35);
    }

    LoopbackHttpServer integracao;
    std::unique_ptr<TdmFuncoesGerais> funcoes;
};

}  // namespace

TEST_F(ChaveAcesso, TheKeysStateAnswers) {
    EXPECT_TRUE(funcoes->ValidaChaveAcesso(1, "1", Chave("43")));
    EXPECT_TRUE(dialogos.Shown().empty());
    EsperaContextoDaRevenda();

    // The authority now answers with a status that is not accepted. The code must appear in the
    // message, and the branch's settings must be back after a refusal too.
    Autoridade().CStatConsulta = "217";
    EXPECT_FALSE(funcoes->ValidaChaveAcesso(1, "1", Chave("43")));
    EXPECT_TRUE(dialogos.Last().Message.Text.startsWith(
        "[Erro 2647] Não foi possível validar a chave de acesso.\r\nMotivo [217] - ["))
        << dialogos.Last().Message.Text.toStdString();
    EsperaContextoDaRevenda();
}

TEST_F(ChaveAcesso, AStateWithoutServiceIsRefusedWithoutAQuery) {
    // Compared as a difference, so that requests made earlier do not matter: a state without an
    // address must add none.
    const size_t antes = Autoridade().Pedidos().size();
    EXPECT_FALSE(funcoes->ValidaChaveAcesso(1, "1", Chave("11")));
    EXPECT_TRUE(dialogos.Last().Message.Text.contains("Motivo [99]")) << dialogos.Last().Message.Text.toStdString();
    EXPECT_EQ(Autoridade().Pedidos().size(), antes);
    EsperaContextoDaRevenda();
}

TEST_F(ChaveAcesso, AFailedQueryStillRestoresTheBranchsSettings) {
    // Nothing is expected to listen on port 1, so the query fails at the connection and not with
    // an answer. Both ways out are accepted, false or an exception, since the point is the state
    // of the context afterwards.
    Executa("update GER_NFE_WEBSERVICE set HOM_NFECONSULTAPROTOCOLO = 'https://127.0.0.1:1/ws/consulta' where WS_UF "
            "= 'RS'");
    try {
        EXPECT_FALSE(funcoes->ValidaChaveAcesso(1, "1", Chave("43")));
    } catch (const std::exception&) {
        // The connector's failure reaches the caller; the settings must be back all the same.
    }
    EsperaContextoDaRevenda();
}
