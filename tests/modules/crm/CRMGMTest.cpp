// GM CRM lead updates recorded by the customer-service pair.
#include "controls/search/uSelRegistro.h"
#include "modules/crm/uIVornOssGM.h"
#include "modules/crm/udmCACServer.h"
#include "platform/net/SoapTypes.h"
#include "tests/modules/crm/ParCACNoBanco.h"

namespace {

// Fixture with one GM lead, L-77, linked to contact 500. The tests drive the client pair, which
// records lead updates as numbered rows in GMC_LEADS_ATUALIZACOES, and Atualizacoes reads those
// rows back in sequence order. Other tests add parameter, motive or user-function rows first and
// check how the answers change.
class CRMGM : public ParCACNoBanco {
protected:
    void SetUp() override {
        ParCACNoBanco::SetUp();
        // Points at the pair owned by the base class, so it is valid until TearDown or another
        // CriaCAC call.
        cliente = &CriaCAC();
        Executa(QStringLiteral("insert into GMC_LEADS_CONTATO (EMPRESA, REVENDA, LEAD_ID, CONTATO) values (1, 1, "
                               "'L-77', 500)"));
    }
    QStringList Atualizacoes() {
        // Null columns come back as a dash, which separates a flag that was not set from one
        // stored as N.
        return Linhas("select SEQUENCIA, METODO, ENVIADO, coalesce(CLOSE_OPTY, '-'), coalesce(OFFER_MADE, '-'), "
                      "coalesce(CAR_BOUGHT, '-'), coalesce(USED_CAR, '-'), coalesce(REASON_NO_PURCHASE, '-') from "
                      "GMC_LEADS_ATUALIZACOES order by SEQUENCIA");
    }
    TdmCAC* cliente = nullptr;
};

TEST_F(CRMGM, TheFirstUpdateOpensTheLeadAndLaterOnesFollowItsSequence) {
    // One call writes two rows on a lead without updates: an opening row of method 10 with
    // CLOSE_OPTY N, then the requested method 5.
    EXPECT_TRUE(cliente->IntegraCRMGM(1, 1, 500, 5, 0, 0, true, false, QString(), QString(), true));
    EXPECT_EQ(Atualizacoes(), (QStringList{"1|10|N|N|-|-|-|-", "2|5|N|-|S|-|-|-"}));

    EXPECT_TRUE(cliente->IntegraCRMGM(1, 1, 500, 3, 0, 0, true, false, QString(), QString(), true));
    // With the flag false and reason 4, the same method 3 stores CAR_BOUGHT N and the reason,
    // where the call before stored S and no reason.
    EXPECT_TRUE(cliente->IntegraCRMGM(1, 1, 500, 3, 4, 0, false, false, QString(), QString(), true));
    // Skips the two rows already checked; the numbering goes on at 3 and no second opening row
    // appears.
    EXPECT_EQ(Atualizacoes().mid(2), (QStringList{"3|3|N|-|-|S|N|-", "4|3|N|-|-|N|-|4"}));
    EXPECT_TRUE(cliente->ExisteIntegraCRMGM(1, 1, 500, 3));
    EXPECT_FALSE(cliente->ExisteIntegraCRMGM(1, 1, 500, 7));
}

TEST_F(CRMGM, AFailedMotiveCheckStopsTheUpdateAndAReasonWithoutCodeGivesMinusOne) {
    // Sets by hand the state a failed VerificaMotivoCRMGM leaves behind: this message together
    // with a motive of -1.
    cliente->sPbMensagemErro = QStringLiteral("O motivo selecionado não possui Motivo GM vinculado!");
    EXPECT_FALSE(cliente->IntegraCRMGM(1, 1, 500, 5, -1, 0, true, false, QString(), QString(), true));
    // Not even the opening row may be written when the update is refused.
    EXPECT_EQ(Conta("GMC_LEADS_ATUALIZACOES"), 0);

    // The three motives cover a code of 0, a null code and a real one; the first two both count as
    // having no code and give -1.
    Executa(QStringLiteral("insert into GER_MOTIVO (EMPRESA, REVENDA, MOTIVO, CODIGO_LEAD_GM) values (1, 1, 1, 0)"));
    Executa(QStringLiteral("insert into GER_MOTIVO (EMPRESA, REVENDA, MOTIVO) values (1, 1, 2)"));
    Executa(QStringLiteral("insert into GER_MOTIVO (EMPRESA, REVENDA, MOTIVO, CODIGO_LEAD_GM) values (1, 1, 3, 14)"));
    TdmCACServer& servidor = *cliente->Servidor();
    EXPECT_EQ(servidor.BuscaMotivoCRMGM(1, 1, 1), -1);
    EXPECT_EQ(servidor.BuscaMotivoCRMGM(1, 1, 2), -1);
    EXPECT_EQ(servidor.BuscaMotivoCRMGM(1, 1, 3), 14);
}

TEST_F(CRMGM, BranchSwitchAndPartsLeadMove) {
    // Contact 500 has a lead, but without a parameter row for the branch the integration counts as
    // off.
    EXPECT_FALSE(cliente->VerificaIntegraCRMGM(1, 1, 500));
    Executa(QStringLiteral("insert into GMC_PARAMETRO (EMPRESA, REVENDA, UTILIZA_INTEGRACAO_CRM) values (1, 1, 'S')"));
    EXPECT_TRUE(cliente->VerificaIntegraCRMGM(1, 1, 500));
    // Contact -1 has no lead and is still accepted, so here only the branch switch decides,
    // whereas 501 is refused for lacking a lead.
    EXPECT_TRUE(cliente->VerificaIntegraCRMGM(1, 1, -1));
    EXPECT_FALSE(cliente->VerificaIntegraCRMGM(1, 1, 501));

    // No open parts lead of the customer: nothing changes.
    EXPECT_TRUE(cliente->VerificaLeadPecasGM(1, 1, 40, 600));
    EXPECT_EQ(Linhas("select CONTATO from GMC_LEADS_CONTATO"), QStringList{"500"});
    // Makes contact 500 an open parts contact of customer 40, which is what lets the next call
    // move its lead to contact 600.
    Executa(QStringLiteral("insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, SITUACAO, ORIGEM, CLIENTE) values (1, "
                           "1, 500, 'A', 'P', 40)"));
    // The answer is true both with and without a move, so only the table shows whether the lead
    // changed contact.
    EXPECT_TRUE(cliente->VerificaLeadPecasGM(1, 1, 40, 600));
    EXPECT_EQ(Linhas("select CONTATO from GMC_LEADS_CONTATO"), QStringList{"600"});
}

TEST_F(CRMGM, MotiveCheckKeepsALeadMotiveAndMapsAGeneralOne) {
    Executa(QStringLiteral("insert into GER_MOTIVO (EMPRESA, REVENDA, MOTIVO, CODIGO_LEAD_GM) values (1, 1, 3, 14)"));
    Executa(QStringLiteral("insert into GER_MOTIVO (EMPRESA, REVENDA, MOTIVO) values (1, 1, 4)"));
    TSelRegistro busca;
    struct Caso {
        int motivo;
        const char* tipo;
        int esperado;
        const char* mensagem;
    };
    // Motive 7 has no GER_MOTIVO row and still comes back unchanged under RFNC. Under RNCO the
    // motive is translated through its code, so 3 becomes 14, while 4 has no code and yields -1
    // with the message.
    const Caso casos[] = {
        {7, "RFNC", 7, ""},
        {3, "RNCO", 14, ""},
        {4, "RNCO", -1, "O motivo selecionado não possui Motivo GM vinculado!"},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.motivo);
        EXPECT_EQ(cliente->VerificaMotivoCRMGM(1, 1, caso.motivo, busca, QString::fromLatin1(caso.tipo)),
                  caso.esperado);
        EXPECT_EQ(cliente->sPbMensagemErro, QString::fromUtf8(caso.mensagem));
    }
}

TEST_F(CRMGM, SimplifiedRegistrationNeedsFunction82AndFunction83OrTheParameter) {
    // Only branch 1 gets the parameter, so calls for branch 2 show what the functions allow by
    // themselves.
    Executa(QStringLiteral("insert into CAC_PARAMETRO (EMPRESA, REVENDA, OBRIGA_CPF_CLI_SIMPLIFICADO) values (1, 1, "
                           "'S')"));
    Executa(QStringLiteral("insert into GER_FUNCAO_USUARIO (USUARIO, FUNCAO) values (21, 82)"));
    Executa(QStringLiteral("insert into GER_FUNCAO_USUARIO (USUARIO, FUNCAO) values (22, 82)"));
    Executa(QStringLiteral("insert into GER_FUNCAO_USUARIO (USUARIO, FUNCAO) values (22, 83)"));
    Executa(QStringLiteral("insert into GER_FUNCAO_USUARIO (USUARIO, FUNCAO) values (23, 83)"));
    // User 21 has only function 82 and passes where the parameter stands in for 83, but not in
    // branch 2. User 22 has both and needs no parameter. User 23 lacks 82, which the parameter
    // does not replace.
    EXPECT_TRUE(cliente->PodeUtilizarCadastroSimplificado(1, 1, 21));
    EXPECT_FALSE(cliente->PodeUtilizarCadastroSimplificado(1, 2, 21));
    EXPECT_TRUE(cliente->PodeUtilizarCadastroSimplificado(1, 2, 22));
    EXPECT_FALSE(cliente->PodeUtilizarCadastroSimplificado(1, 1, 23));
}

// Needs no database, hence the plain TEST: the registration is already there without any call to
// make it.
TEST(IVornOssGM, IsRegisteredUnderItsNamespaceWhenTheModuleLoads) {
    const TSoapPortInfo& porta = InvRegistry().Port(QLatin1String(kPortTypeIVornOssGM));
    EXPECT_EQ(porta.Namespace, QStringLiteral("urn:VornOssGMIntf-IVornOssGM"));
    // The operation name stays in the registry as a literal placeholder, so one entry covers the
    // whole port.
    EXPECT_EQ(porta.SoapAction, QStringLiteral("urn:VornOssGMIntf-IVornOssGM#%operationName%"));
}

}  // namespace
