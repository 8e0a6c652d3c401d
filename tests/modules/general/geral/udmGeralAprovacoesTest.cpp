// Approvals and transaction permissions of the general module: the key fill-ins of the approval
// datasets, approved requests, the last approved value of a condition, the transactions a user may
// issue invoices with, and the call screen's copy of the called number.
#include <gtest/gtest.h>

#include <memory>

#include "core/context/uAplicacao.h"
#include "modules/general/session/udmGeral.h"
#include "platform/data/Field.h"
#include "support/ConexaoDeTeste.h"
#include "support/PrintQString.h"
#include "support/ScriptedDialogs.h"

namespace {

// Three users cover the sources of the transaction list: 20 has a list of his own, 21 has none and
// falls back to group 3, and 22 has none in a group without one either.
class Aprovacoes : public ConexaoDeTeste {
protected:
    void SetUp() override {
        ConexaoDeTeste::SetUp();
        geral = std::make_unique<TdmGeral>();
        Executa("insert into GER_GRUPO (GRUPO, DES_GRUPO, TRANSACOES_EMITIR_NOTA) values (3, 'Balcao', '60')");
        Executa("insert into GER_GRUPO (GRUPO, DES_GRUPO) values (4, 'Livre')");
        // The stray spaces around and between 51 and 52 are deliberate: splitting the list must
        // not yield empty codes.
        Executa("insert into GER_USUARIO (USUARIO, LOGIN, NOME, GRUPO, TRANSACOES_EMITIR_NOTA, "
                "TIPO_TELA_SOLICITACAO) values (20, 'PROPRIA', 'Com lista', 3, ' 51  52 ', 'L')");
        Executa("insert into GER_USUARIO (USUARIO, LOGIN, NOME, GRUPO) values (21, 'GRUPO', 'Do grupo', 3)");
        Executa("insert into GER_USUARIO (USUARIO, LOGIN, NOME, GRUPO, TIPO_TELA_SOLICITACAO) values (22, "
                "'LIVRE', 'Aprovador', 4, 'N')");
        // Only transaction 60 has a description, which a later message is expected to show.
        Executa("insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, DES_TIPO_TRANSACAO) values ('60', 'Venda "
                "balcao')");
    }
    void TearDown() override {
        geral.reset();
        ConexaoDeTeste::TearDown();
    }
    // A request of contact 900, function 15, approved by user 22.
    void Pedido(int aprovacao, const char* aprovado, const char* valores) {
        // The last two arguments go in as SQL text: aprovado is a quoted letter or null, and
        // valores holds two numbers, value and percentage, as in "100.00, 5".
        Executa(QStringLiteral("insert into GER_APROVACAO (EMPRESA, REVENDA, APROVACAO, CONTATO, FUNCAO, "
                               "USUARIO_APROV, APROVADO, VAL_SOLICITADO, PER_SOLICITADO) values (1, 1, %1, 900, "
                               "15, 22, %2, %3)")
                    .arg(aprovacao)
                    .arg(QString::fromLatin1(aprovado), QString::fromLatin1(valores)));
    }
    bool Aprovada(double valor, double percentual, bool verificaTela = false, int usuario = 20) {
        // Starts as true so that the check below proves the call sets it to false and does not
        // merely leave it alone.
        bool aguardando = true;
        const bool resultado =
            geral->SolicitacaoAprovada(1, 1, 900, 15, usuario, aguardando, valor, 0, percentual, 0, verificaTela);
        EXPECT_FALSE(aguardando);
        return resultado;
    }

    ScriptedDialogs dialogos;
    std::unique_ptr<TdmGeral> geral;
};

TEST_F(Aprovacoes, EachApprovalDatasetFillsItsOwnKeysFromItsOwnParameters) {
    // These keys are set first although this dataset is opened last. If another dataset took its
    // keys from here, its row would read 5|5|55.
    geral->cdsAprovacao->Params.ParamByName("Empresa").SetAsInteger(5);
    geral->cdsAprovacao->Params.ParamByName("Revenda").SetAsInteger(5);
    geral->cdsAprovacao->Params.ParamByName("Aprovacao").SetAsInteger(55);

    TClientDataSet& mnt = *geral->cdsMntAprovacao;
    mnt.Params.ParamByName("Empresa").SetAsInteger(1);
    mnt.Params.ParamByName("Revenda").SetAsInteger(2);
    mnt.Params.ParamByName("Aprovacao").SetAsInteger(70);
    mnt.Open();
    mnt.Insert();
    // The test fills in the approver alone; company, branch and number have to come from the
    // dataset's parameters when the row is inserted.
    mnt.FieldByName("USUARIO_APROV").SetAsInteger(22);
    mnt.Post();

    // The approver's lists number a new request from their own "Aprovacao".
    int numero = 71;
    // Both lists get branch 3 and differ in the number, 71 for the first and 72 for the second.
    for (TClientDataSet* lista : {geral->cdsConAprovacao, geral->cdsAprovacoes}) {
        lista->Params.ParamByName("Empresa").SetAsInteger(1);
        lista->Params.ParamByName("Revenda").SetAsInteger(3);
        lista->Params.ParamByName("UsuarioAprovador").SetAsInteger(22);
        lista->Params.ParamByName("Aprovacao").SetAsInteger(numero++);
        lista->Open();
        lista->Insert();
        lista->FieldByName("USUARIO_APROV").SetAsInteger(22);
        lista->Post();
    }

    TClientDataSet& pedido = *geral->cdsAprovacao;
    pedido.Open();
    pedido.Insert();
    pedido.Post();

    // The last column is 1 when the inclusion date is empty. That is so for row 70, from
    // cdsMntAprovacao; the other three datasets fill the date in.
    EXPECT_EQ(Linhas("select EMPRESA, REVENDA, APROVACAO, DTA_INCLUSAO is null from GER_APROVACAO order by "
                     "APROVACAO"),
              (QStringList{"5|5|55|0", "1|2|70|1", "1|3|71|0", "1|3|72|0"}));
}

TEST_F(Aprovacoes, ARequestIsApprovedOnlyForTheValuesOnFile) {
    EXPECT_FALSE(Aprovada(100, 0));  // nothing on file
    // Request 1 was refused, so its value of 50 approves nothing.
    Pedido(1, "'N'", "50, 0");
    Pedido(2, "'S'", "100.00, 5");
    // Values are compared with a small tolerance: 100.0005 still passes for 100, while 100.01 does
    // not.
    EXPECT_TRUE(Aprovada(100.0005, 0));
    EXPECT_FALSE(Aprovada(100.01, 0));
    EXPECT_TRUE(Aprovada(0, 5));  // only the percentage is compared
    EXPECT_FALSE(Aprovada(0, 6));
    // With the window check on, user 20 passes because his TIPO_TELA_SOLICITACAO is 'L'; user 22
    // below has 'N'.
    EXPECT_TRUE(Aprovada(100, 5, true));
    // A user who does not work with the sending window gets false at once.
    EXPECT_FALSE(Aprovada(100, 5, true, 22));
    EXPECT_TRUE(dialogos.Shown().empty());
}

TEST_F(Aprovacoes, ARequestStillWaitingIsReportedWithTheApproversName) {
    // A null in APROVADO means no decision yet, unlike the 'N' of a refused request.
    Pedido(3, "null", "100, 0");
    // Starts as false here, the opposite of the helper, so that the true is proved to come from
    // the call.
    bool aguardando = false;
    EXPECT_FALSE(geral->SolicitacaoAprovada(1, 1, 900, 15, 20, aguardando, 100, 0, 0, 0, true));
    EXPECT_TRUE(aguardando);
    // The name shown is the NOME of user 22, not the login LIVRE.
    EXPECT_EQ(dialogos.Last().Message.Text,
              "Solicitação já enviada para o usuário:\r\n[Aprovador].\r\nAguarde aprovação.");
}

TEST_F(Aprovacoes, AValueAboveTheLastApprovedOneIsRefusedNamingTheCondition) {
    Executa("insert into FAT_CONDICAO_PAGAMENTO (EMPRESA, CONDICAO, DES_CONDICAO) values (1, 8, '30 dias')");
    Executa("insert into GER_APROVACAO (EMPRESA, REVENDA, APROVACAO, VAL_APROVADO, CONDICAO) values (1, 1, 9, "
            "250, 8)");
    // The limit itself is still allowed; 250.5 is the first value tried above it.
    EXPECT_TRUE(geral->AutorizacaoLiberada(1, 1, 9, 0, 250));
    EXPECT_FALSE(geral->AutorizacaoLiberada(1, 1, 9, 0, 250.5));
    // Numbers are shown with a decimal comma and without needless zeros, and the condition by its
    // code and description.
    EXPECT_EQ(dialogos.Last().Message.Text,
              "Valor selecionado [250,5] é maior que o último valor aprovado [250] para a condição [8 - 30 dias].");
    EXPECT_FALSE(geral->AutorizacaoLiberada(1, 1, 99, 0, 1));  // no approval: nothing approved
}

TEST_F(Aprovacoes, TransactionsFollowTheUsersListElseTheGroups) {
    struct Caso {
        int usuario;
        const char* transacoes;
        bool permitida;
    };
    // Codes are compared whole, so "5" does not match 51, and all the codes asked for must be
    // allowed, so "51 60" fails for user 20. Without a list for user or group everything passes,
    // as for 22 and the unknown user 0. A blank request passes too.
    const Caso casos[] = {
        {20, "51", true},  {20, "52 51", true}, {20, "60", false}, {20, "5", false}, {20, "51 60", false},
        {21, "60", true},  {21, "51", false},   {22, "99", true},  {0, "99", true},  {20, "  ", true},
    };
    for (const Caso& caso : casos) {
        // The third argument turns the message off, which is why no dialog is expected after the
        // loop.
        EXPECT_EQ(geral->ValidaTransacaoGrupoUsuario(caso.usuario, QString::fromLatin1(caso.transacoes), false, {}),
                  caso.permitida)
            << caso.usuario << " " << caso.transacoes;
    }
    EXPECT_TRUE(dialogos.Shown().empty());
    // Builds a filter on the column named by the caller. The last argument asks for the leading "
    // and ".
    EXPECT_EQ(geral->TransacoesPermitidasGrupoUsuario(20, "FMC.TIPO_TRANSACAO", true),
              " and FMC.TIPO_TRANSACAO in ('51','52')");
    EXPECT_EQ(geral->TransacoesPermitidasGrupoUsuario(21, "TIPO_TRANSACAO", false), " TIPO_TRANSACAO in ('60')");
    // No list means no restriction, so the text is empty, without even the " and " that was asked
    // for.
    EXPECT_EQ(geral->TransacoesPermitidasGrupoUsuario(22, "TIPO_TRANSACAO", true), "");
}

TEST_F(Aprovacoes, ARefusedTransactionIsNamedWithItsDescription) {
    // 51 is allowed, so the message names 60, the code that failed, with its description and the
    // text handed in.
    EXPECT_FALSE(geral->ValidaTransacaoGrupoUsuario(20, "51 60", true, "Nota 12"));
    EXPECT_EQ(dialogos.Last().Message.Text,
              "Usuário não possui permissão para utilização da transação '60 - Venda balcao'!\r\rNota 12");
    // A code with a quote is a value of the look-up, not part of its statement.
    EXPECT_FALSE(geral->ValidaTransacaoGrupoUsuario(20, "6'0", true, ""));
    // The quote is shown doubled, and no description follows because there is no such transaction.
    EXPECT_EQ(dialogos.Last().Message.Text, "Usuário não possui permissão para utilização da transação '6''0'!");
}

TEST_F(Aprovacoes, TheCalledNumberReachesThePersonRecordOnlyAfterTheCallScreensRowIsStored) {
    Executa("insert into FAT_CLIENTE (CLIENTE, NOME, FISJUR, DDD_TELEFONE, TELEFONE) values (40, 'Ana', 'F', 11, "
            "1234)");
    Executa("insert into FAT_PESSOA_FISICA (CLIENTE) values (40)");
    Executa("insert into FAT_CLIENTE (CLIENTE, NOME, FISJUR) values (41, 'Oficina', 'J')");
    Executa("insert into FAT_PESSOA_JURIDICA (CLIENTE) values (41)");
    TClientDataSet& chamada = *geral->cdsRealizaChamada;
    int vez = 0;
    // Closes the dataset first so that the new customer number is used when it opens. The running
    // number changes NOME on each call, which gives every Post something to store.
    const auto edita = [&](int cliente, QVariant ddd, QVariant fone) {
        chamada.Close();
        chamada.Params.ParamByName("Cliente").SetAsInteger(cliente);
        chamada.Open();
        chamada.Edit();
        chamada.FieldByName("NOME").SetAsString(QStringLiteral("Alterado %1").arg(++vez));
        chamada.FieldByName("DDD_PESSOA").SetValue(ddd);
        chamada.FieldByName("FONE_PESSOA").SetValue(fone);
        chamada.Post();
    };
    edita(40, 19, 55550000);  // no call in progress: nothing copied
    // The customer's row was stored, but its personal record is untouched because no call was
    // being answered.
    EXPECT_EQ(Linhas("select DDD_COMERCIAL, TELEFONE_COMERCIAL from FAT_PESSOA_FISICA"),
              QStringList{"<null>|<null>"});

    geral->SetAtendeLigacao(true);
    edita(40, 19, 55550000);
    // An empty area code is copied as null and does not stop the number from being copied.
    edita(41, QVariant(), 998877);
    // NOME reads "Alterado 2" because the third edit was made on customer 41.
    EXPECT_EQ(Linhas("select NOME, DDD_TELEFONE, TELEFONE from FAT_CLIENTE where CLIENTE = 40"),
              QStringList{"Alterado 2|11|1234"});  // the edited number is not the customer's own
    EXPECT_EQ(Linhas("select DDD_COMERCIAL, TELEFONE_COMERCIAL from FAT_PESSOA_FISICA"),
              QStringList{"19|55550000"});
    // Customer 41 is a company ('J'), so the number goes to the company record and to other
    // columns than a person's.
    EXPECT_EQ(Linhas("select DDD_LOCADOR, TELEFONE_LOCADOR from FAT_PESSOA_JURIDICA"), QStringList{"<null>|998877"});

    // A row the database refuses stays in edit and copies nothing.
    Executa("create trigger RECUSA before update on FAT_CLIENTE begin select raise(abort, 'recusado'); end");
    edita(40, 21, 33334444);
    // An exception leaving Post would end the test, so the refusal by the trigger is seen in the
    // state: the row is still being edited.
    EXPECT_EQ(chamada.State(), dsEdit);
    // The number is the one from the second edit, not 21 and 33334444.
    EXPECT_EQ(Linhas("select DDD_COMERCIAL, TELEFONE_COMERCIAL from FAT_PESSOA_FISICA"),
              QStringList{"19|55550000"});
}

}  // namespace
