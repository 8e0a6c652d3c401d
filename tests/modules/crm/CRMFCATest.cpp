// FCA CRM lead steps recorded by the customer-service server, and the rules that allow them.
#include "modules/crm/udmCACServer.h"
#include "tests/modules/crm/ParCACNoBanco.h"

namespace {

// Fixture for a customer with two open contacts, of which only contact 300 is linked to a lead,
// LD-9. Passo plants earlier updates of that lead, and the tests then call the server either to
// record a further step (Atualiza) or to ask whether a status is allowed. Both answer with a text
// that is empty on success and otherwise holds the refusal.
class CRMFCA : public ParCACNoBanco {
protected:
    void SetUp() override {
        ParCACNoBanco::SetUp();
        // The pointer comes from the pair that CriaCAC stores in the base class; calling CriaCAC
        // again would replace that pair and leave this pointer stale.
        servidor = CriaCAC().Servidor();
        // Four hours between telephone attempts and none between e-mails; StatusRules depends on
        // both values.
        Executa(QStringLiteral("insert into FCA_PARAMETRO (EMPRESA, REVENDA, UTILIZA_INTEGRACAO_CRM, "
                               "INTERVALO_TELEFONE, INTERVALO_EMAIL) values (1, 1, 'S', 4, 0)"));
        Executa(QStringLiteral("insert into FAT_CLIENTE (CLIENTE, NOME, FISJUR, CELULAR) values (70, 'Madalena', 'F', "
                               "999990000)"));
        Executa(QStringLiteral("insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, CLIENTE, ORIGEM, SITUACAO) values "
                               "(1, 1, 300, 70, 'O', 'A')"));
        // Same customer as contact 300 but without a lead of its own, so a step for it has to find
        // LD-9 through the other contact.
        Executa(QStringLiteral("insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, CLIENTE, ORIGEM, SITUACAO) values "
                               "(1, 1, 301, 70, 'O', 'A')"));
        Executa(QStringLiteral("insert into FCA_LEAD_CONTATO (EMPRESA, REVENDA, CONTATO, ID_LEAD_FCA) values (1, 1, "
                               "300, 'LD-9')"));
    }
    // A pending update of lead LD-9: status, reason, hours ago.
    void Passo(int sequencia, int status, int motivo, double horas) {
        // Date arithmetic counts in days, hence the division by 24: 10 hours ago lies outside the
        // four-hour interval and 1 hour ago inside it.
        Executa(QStringLiteral("insert into FCA_ATUALIZACOES_LEAD (ID_LEAD_FCA, SEQUENCIA, STATUS_LEAD, "
                               "COD_MOTIVO_LEAD, DTA_INCLUSAO) values ('LD-9', %1, %2, %3, SYSDATE - %4 / 24)")
                    .arg(sequencia)
                    .arg(status)
                    .arg(motivo)
                    .arg(horas));
    }
    // The fixed arguments can be traced in the stored row: 7 in USUARIO, V-1 in ID_VENDEDOR_FCA
    // and obs in ALFA_AUX_3.
    QString Atualiza(int contato, int status, int motivo, int cliente, const QString& produto) {
        return servidor->AtualizaCRMFCA(1, 1, contato, status, 7, motivo, 0, 0, cliente, produto, QString(),
                                        QStringLiteral("obs"), QStringLiteral("V-1"), QString(), QString());
    }
    TdmCACServer* servidor = nullptr;
};

TEST_F(CRMFCA, AStepGoesToTheLeadOfAnotherShowroomContactOfTheCustomer) {
    Passo(1, 2, 1, 10);
    // Contact 301 and customer 0 are passed, yet the row is stored as sequence 2 of LD-9, right
    // after the planted step.
    EXPECT_EQ(Atualiza(301, 3, 0, 0, QString()), QString());
    EXPECT_EQ(Linhas("select SEQUENCIA, STATUS_LEAD, USUARIO, ID_VENDEDOR_FCA, ALFA_AUX_3 from FCA_ATUALIZACOES_LEAD "
                     "where SEQUENCIA = 2"),
              QStringList{"2|3|7|V-1|obs"});
}

TEST_F(CRMFCA, ALostSaleGetsItsDefaultReasonAndTheCompetitor) {
    Passo(1, 3, 0, 10);
    Executa(QStringLiteral("update FAT_CLIENTE set NOME = 'Madalena' where CLIENTE = 70"));
    // Reason 0 is stored as 26 for status 7. The product text ends up as the competitor's brand,
    // and a one-word customer name fills only the surname.
    EXPECT_EQ(Atualiza(300, 7, 0, 70, QStringLiteral("Outra Marca")), QString());
    EXPECT_EQ(Linhas("select COD_MOTIVO_LEAD, coalesce(PRODUTO_COMPRADO, '-'), MARCA_CONCORRENTE, "
                     "coalesce(NOME_COMPRADOR, '-'), SOBRENOME_COMPRADOR from FCA_ATUALIZACOES_LEAD where SEQUENCIA = "
                     "2"),
              QStringList{"26|-|Outra Marca|-|Madalena"});
}

TEST_F(CRMFCA, StatusRules) {
    // Discard with a realised contact pending is refused; with a discard pending it is allowed.
    Passo(1, 3, 0, 10);
    EXPECT_EQ(servidor->VerificaStatusCRMFCA(1, 1, 300, 4),
              QStringLiteral("Descarte não permitido para clientes com contato realizado. Utilize a Venda Perdida."));
    // Rewrites the single pending row from status 3 to 4, so only the kind of pending step differs
    // between the two checks.
    Executa(QStringLiteral("update FCA_ATUALIZACOES_LEAD set STATUS_LEAD = 4"));
    EXPECT_EQ(servidor->VerificaStatusCRMFCA(1, 1, 300, 4), QString());

    // A telephone attempt an hour ago, with 4 hours between attempts; e-mail has no interval.
    Executa(QStringLiteral("delete from FCA_ATUALIZACOES_LEAD"));
    Passo(1, 2, 1, 1);
    EXPECT_EQ(servidor->VerificaStatusCRMFCA(1, 1, 300, 102),
              QStringLiteral("O intervalo mínimo para tentativas de contato por telefone é de 4 hora(s)."));
    // The same attempt of an hour ago does not block status 202, as the e-mail interval is 0.
    EXPECT_EQ(servidor->VerificaStatusCRMFCA(1, 1, 300, 202), QString());
    // Discard before the three telephone attempts by default.
    EXPECT_EQ(servidor->VerificaStatusCRMFCA(1, 1, 300, 4),
              QStringLiteral("Descarte não permitido antes de efetuar 3 tentativa(s) de contato por Telefone."));
    // The only pending row has status 2; a lost sale needs a realised contact first.
    EXPECT_EQ(servidor->VerificaStatusCRMFCA(1, 1, 300, 7),
              QStringLiteral("Venda perdida não permitida antes de realizar o primeiro contato com o cliente."));

    // The integrator's login failure comes first.
    Executa(QStringLiteral("insert into CHR_PARAMETROS (EMPRESA, REVENDA, NUMERO_DN) values (1, 1, '0451')"));
    // The service name is LOGIN followed by the branch's NUMERO_DN, here 0451, so the two inserts
    // must agree.
    Executa(QStringLiteral("insert into ITC_LOG (SERVICO) values ('LOGIN0451')"));
    EXPECT_TRUE(servidor->VerificaStatusCRMFCA(1, 1, 300, 9).startsWith(
        QStringLiteral("A integração com o CRM FCA está com problemas no Login")));
}

}  // namespace
