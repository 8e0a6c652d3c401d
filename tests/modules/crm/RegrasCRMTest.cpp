/*
 * Runs the CRM rules against a test database: rescue, rescheduling and blocking, the pursuit mail,
 * the visit status and the editable registers with their audits. Tests prepare rows, create the
 * module, act through it and read the tables back as text with columns joined by "|". The module
 * is created in each test body rather than in the fixtures, so a test can first change the session
 * it is created under. Rows a register should show must exist before it is opened, and rows
 * changed afterwards make its copy stale.
 */
#include <cmath>

#include "LoopbackSmtpServer.h"
#include "modules/crm/udmCACServer.h"
#include "platform/datetime/DateTime.h"
#include "tests/modules/crm/ParCACNoBanco.h"

namespace {

// The rescue and rescheduling rules of the CRM library, reached through the server module on the
// library loaded by name. Session: company 1, branch 1, user 7.
class RegrasCRM : public ParCACNoBanco {
protected:
    // Contact 1 meets every condition of the overdue rules; each other contact fails one: 2 lies
    // in the future, 3 has situation F, 4 is in branch 2 and 5 belongs to user 4. A change to
    // these rows must be carried into donosIniciais and the expected lists.
    void SetUp() override {
        ParCACNoBanco::SetUp();
        // 7 answers to 9, 9 to the blocked 3, 6 to itself; 4 has no manager.
        Usuario(7, 9, QStringLiteral("N"));
        Usuario(9, 3, QString());
        Usuario(3, 0, QStringLiteral("S"));
        Usuario(6, 6, QString());
        Usuario(4, 0, QString());
        // A TDateTime counts days, with the time of day as its fraction; truncating leaves today
        // at midnight, the base for all dates here.
        hoje = std::trunc(Aplicacao->DataHora(false, true));
        // The fraction 0.375 is 09:00 and 0.5 in the next row is 12:00, which lets a test tell a
        // moved day from a lost time.
        Contato(1, 1, 1, QStringLiteral("A"), 7, hoje - 5 + 0.375);  // overdue
        Contato(1, 1, 2, QStringLiteral("A"), 7, hoje + 5 + 0.5);
        Contato(1, 1, 3, QStringLiteral("F"), 7, hoje - 5);
        Contato(1, 2, 4, QStringLiteral("A"), 7, hoje - 5);
        Contato(1, 1, 5, QStringLiteral("A"), 4, hoje - 5);
    }

    // A manager of 0 or an empty blocked flag leaves the typed parameter without a value, so the
    // column is stored as null rather than as 0 or an empty text.
    void Usuario(int usuario, int gerente, const QString& bloqueado) {
        TParams params;
        params.CreateParam(ftInteger, QStringLiteral("USUARIO")).SetAsInteger(usuario);
        TParam& chefe = params.CreateParam(ftInteger, QStringLiteral("GERENTE"));
        if (gerente > 0) {
            chefe.SetAsInteger(gerente);
        }
        TParam& bloqueio = params.CreateParam(ftString, QStringLiteral("BLOQUEADO"));
        if (!bloqueado.isEmpty()) {
            bloqueio.SetAsString(bloqueado);
        }
        banco.Connection().Execute(
            QStringLiteral("insert into GER_USUARIO (USUARIO, GERENTE, BLOQUEADO) values "
                           "(:USUARIO, :GERENTE, :BLOQUEADO)"),
            &params);
    }
    // Binding the date as a parameter keeps its time without any text format. CLIENTE and
    // USUARIO_ENCAMINHADO_ORIGINAL stay null, which the mail and rescue tests start from.
    void Contato(int empresa, int revenda, int contato, const QString& situacao, int usuario,
                 TDateTime novo) {
        TParams params;
        params.CreateParam(ftInteger, QStringLiteral("EMPRESA")).SetAsInteger(empresa);
        params.CreateParam(ftInteger, QStringLiteral("REVENDA")).SetAsInteger(revenda);
        params.CreateParam(ftInteger, QStringLiteral("CONTATO")).SetAsInteger(contato);
        params.CreateParam(ftString, QStringLiteral("SITUACAO")).SetAsString(situacao);
        params.CreateParam(ftInteger, QStringLiteral("USUARIO")).SetAsInteger(usuario);
        params.CreateParam(ftDateTime, QStringLiteral("NOVO")).SetAsDateTime(novo);
        banco.Connection().Execute(
            QStringLiteral(
                "insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, SITUACAO, USUARIO_ENCAMINHADO, "
                "DTA_NOVO_CONTATO) values (:EMPRESA, :REVENDA, :CONTATO, :SITUACAO, :USUARIO, :NOVO)"),
            &params);
    }
    // Looks up by contact number alone, which works because the fixture uses each number once
    // across both branches. The contact must exist, as the result of Next is not checked.
    TDateTime NovoContato(int contato) {
        auto cursor = banco.OpenConnection()->OpenCursor(
            QStringLiteral("select DTA_NOVO_CONTATO from CAC_CONTATO where CONTATO = %1").arg(contato));
        cursor->Next();
        return cursor->Value(0).toDouble();
    }
    // Gives "contact|current owner|first owner" for each contact; the fixed order lets whole lists
    // be compared.
    QStringList Donos() {
        return Linhas(
            QStringLiteral("select CONTATO, USUARIO_ENCAMINHADO, USUARIO_ENCAMINHADO_ORIGINAL from "
                           "CAC_CONTATO order by CONTATO"));
    }
    // The reason a call raised with; empty when it did not raise.
    template <typename Call>
    static QString Recusa(Call call) {
        // Only Exception and its descendants are caught; anything else still fails the test. An
        // exception with an empty message would look like no exception.
        try {
            call();
        } catch (const Exception& e) {
            return e.Message();
        }
        return {};
    }

    TDateTime hoje = 0;
    // What Donos() gives while nobody has been moved; tests compare with it to prove that a
    // refused call wrote nothing.
    const QStringList donosIniciais{QStringLiteral("1|7|<null>"), QStringLiteral("2|7|<null>"),
                                    QStringLiteral("3|7|<null>"), QStringLiteral("4|7|<null>"),
                                    QStringLiteral("5|4|<null>")};
};

TEST_F(RegrasCRM, ReschedulesOnlyTheOverdueOpenContactsOfTheSessionsUserKeepingTheirTime) {
    TdmCACServer& servidor = *CriaCAC().Servidor();

    // The count covers contact 1 alone, the one row that is open, overdue, in branch 1 and owned
    // by user 7.
    EXPECT_EQ(servidor.reagendaContatosVencidos(), QStringLiteral("{\"reagendados\":1}"));

    // One second expressed in days, allowing for rounding when the date passes through the
    // database.
    const TDateTime umSegundo = 1.0 / 86400;
    // The day moves from five days ago to today while 09:00 stays: hoje - 5 + 0.375 becomes hoje +
    // 0.375.
    EXPECT_NEAR(NovoContato(1), hoje + 0.375, umSegundo);
    EXPECT_NEAR(NovoContato(2), hoje + 5 + 0.5, umSegundo);
    for (int intocado : {3, 4, 5}) {
        EXPECT_NEAR(NovoContato(intocado), hoje - 5, umSegundo) << intocado;
    }
}

TEST_F(RegrasCRM, RescuesEveryOpenContactOfAUserKeepingTheFirstOwner) {
    TdmCACServer& servidor = *CriaCAC().Servidor();

    // Unlike rescheduling, a rescue ignores the date: contact 2, still in the future, moves along
    // with contact 1.
    EXPECT_EQ(servidor.resgateContatos(
                  QStringLiteral("{\"empresa\":1,\"revenda\":1,\"usuario\":7,\"usuarioResgate\":9}")),
              QStringLiteral("{\"resgatados\":2}"));
    // A second move of the same two contacts, needed to show that the first owner is recorded once
    // and not overwritten by user 9.
    EXPECT_EQ(servidor.resgateContatos(
                  QStringLiteral("{\"empresa\":1,\"revenda\":1,\"usuario\":9,\"usuarioResgate\":6}")),
              QStringLiteral("{\"resgatados\":2}"));

    // Contact 1 goes from "1|7|<null>" over "1|9|7" to "1|6|7".
    EXPECT_EQ(Donos(),
              (QStringList{QStringLiteral("1|6|7"), QStringLiteral("2|6|7"), QStringLiteral("3|7|<null>"),
                           QStringLiteral("4|7|<null>"), QStringLiteral("5|4|<null>")}));
}

TEST_F(RegrasCRM, ARefusedRescueRaisesItsReasonAndMovesNothing) {
    TdmCACServer& servidor = *CriaCAC().Servidor();
    // The reasons in turn: a blocked rescuer, an unknown one, the user itself (reported as not
    // found), a missing member, a number sent as text, and text that is not JSON. Quoted "1"
    // counts as a missing numeric member, so no conversion takes place.
    const struct {
        const char* parametros;
        const char* motivo;
    } casos[] = {
        {"{\"empresa\":1,\"revenda\":1,\"usuario\":7,\"usuarioResgate\":3}",
         "Usuário de resgate [3] está bloqueado."},
        {"{\"empresa\":1,\"revenda\":1,\"usuario\":7,\"usuarioResgate\":99}",
         "Usuário de resgate [99] não encontrado."},
        {"{\"empresa\":1,\"revenda\":1,\"usuario\":7,\"usuarioResgate\":7}",
         "Usuário de resgate [7] não encontrado."},
        {"{\"empresa\":1,\"revenda\":1,\"usuario\":7}",
         "Parâmetros do CRM sem o membro numérico \"usuarioResgate\"."},
        {"{\"empresa\":1,\"revenda\":\"1\",\"usuario\":7,\"usuarioResgate\":9}",
         "Parâmetros do CRM sem o membro numérico \"revenda\"."},
        {"empresa=1", "Parâmetros do CRM não são um objeto JSON."},
    };
    for (const auto& caso : casos) {
        EXPECT_EQ(Recusa([&] { servidor.resgateContatos(QString::fromUtf8(caso.parametros)); }),
                  QString::fromUtf8(caso.motivo))
            << caso.parametros;
    }
    // Checked once after all the cases, so a single refused call that moved a contact would show
    // here.
    EXPECT_EQ(Donos(), donosIniciais);
}

TEST_F(RegrasCRM, BlocksAUserWhoThenCannotRescue) {
    TdmCACServer& servidor = *CriaCAC().Servidor();

    // User 9 starts with a null flag and must read as S afterwards, both in the answer and in the
    // table.
    EXPECT_EQ(servidor.bloqueiaUsuario(QStringLiteral("{\"usuario\":9}")),
              QStringLiteral("{\"usuario\":9,\"bloqueado\":\"S\"}"));
    EXPECT_EQ(Recusa([&] { servidor.bloqueiaUsuario(QStringLiteral("{\"usuario\":99}")); }),
              QStringLiteral("Usuário [99] não encontrado."));

    EXPECT_EQ(Linhas(QStringLiteral("select BLOQUEADO from GER_USUARIO where USUARIO = 9")),
              QStringList{"S"});
    // User 9 is the manager of 7 and was its rescuer until now; once blocked, the search gives 0,
    // meaning nobody.
    EXPECT_EQ(servidor.BuscaUsuarioResgate(1, 1, 7), 0);
}

TEST_F(RegrasCRM, TheRescuerIsTheUsersManagerWhenItCanTakeOver) {
    TdmCACServer& servidor = *CriaCAC().Servidor();
    // A result of 0 covers every way of having no rescuer, including a user with no manager (4)
    // and a user that does not exist (99).
    const struct {
        int usuario;
        int resgate;
    } casos[] = {{7, 9}, {9, 0} /* blocked manager */, {6, 0} /* itself */, {4, 0}, {99, 0}};
    for (const auto& caso : casos) {
        EXPECT_EQ(servidor.BuscaUsuarioResgate(1, 1, caso.usuario), caso.resgate) << caso.usuario;
    }
}

TEST_F(RegrasCRM, PastTheTimeLimitTheOverdueContactsGoToTheRescuer) {
    TdmCACServer& servidor = *CriaCAC().Servidor();

    servidor.verificaTempoLimiteResgate();

    // Only contact 1 moves, to manager 9, with 7 kept as first owner. Contact 5 is just as overdue
    // but belongs to user 4, and the check works for the session's user.
    EXPECT_EQ(Donos(), (QStringList{QStringLiteral("1|9|7"), QStringLiteral("2|7|<null>"),
                                    QStringLiteral("3|7|<null>"), QStringLiteral("4|7|<null>"),
                                    QStringLiteral("5|4|<null>")}));

    // A user without a rescuer keeps the contacts.
    Aplicacao->Usuario = 4;
    // The same server object now acts for user 4, so the session user is read at each call.
    // Contact 5 is overdue, but user 4 has no manager to take it.
    servidor.verificaTempoLimiteResgate();
    EXPECT_EQ(Linhas(QStringLiteral("select USUARIO_ENCAMINHADO from CAC_CONTATO where CONTATO = 5")),
              QStringList{"4"});
}

// The pursuit mail goes to the customers of the branch's overdue open contacts through the CRM mail
// account; without an account or without recipients it says why and sends nothing.
TEST_F(RegrasCRM, ThePursuitMailReachesTheCustomersOfOverdueContacts) {
    TdmCAC& dm = CriaCAC();
    // No parameter row exists yet, so the mail account is missing; this is reported before any
    // search for recipients.
    EXPECT_EQ(Recusa([&] { dm.EnviaCorreioMarketingPerseguicao(); }),
              QStringLiteral("Correio de marketing de perseguição não enviado: servidor, porta ou remetente de "
                             "e-mail não informados nos parâmetros do CRM."));

    // The server must be running before the parameter row is written, since its port goes into
    // that row.
    LoopbackSmtpServer servidor(SmtpServerOptions{});
    Executa(QStringLiteral("insert into CAC_PARAMETRO (EMPRESA, REVENDA, SERVIDOR_EMAIL_SMS, PORTA_EMAIL_SMS, "
                           "EMAIL_SMS) values (1, 1, '127.0.0.1', %1, 'crm@serraazul.test')")
                .arg(servidor.Port()));
    // The account is now complete, but the contacts have no customer, so the refusal changes to
    // the missing recipients.
    EXPECT_EQ(Recusa([&] { dm.EnviaCorreioMarketingPerseguicao(); }),
              QStringLiteral("Correio de marketing de perseguição não enviado: nenhum cliente com e-mail tem "
                             "contato em aberto vencido."));

    // Contact 1 is overdue (the work address serves when the home one is blank); contact 2 is not.
    Executa(QStringLiteral("insert into FAT_CLIENTE (CLIENTE, NOME, E_MAIL_CASA, E_MAIL_TRABALHO) values (801, "
                           "'Rita Sampaio', ' ', 'rita@trabalho.test')"));
    // This customer has a usable address, so only the future date of contact 2 keeps him off the
    // recipient list.
    Executa(QStringLiteral("insert into FAT_CLIENTE (CLIENTE, NOME, E_MAIL_CASA) values (802, 'Davi Lopes', "
                           "'davi@casa.test')"));
    // The contact's description is what the mail body lists under the company name.
    Executa(QStringLiteral("update CAC_CONTATO set CLIENTE = 801, DES_CONTATO = 'Proposta do Onix 2026' where "
                           "CONTATO = 1"));
    Executa(QStringLiteral("update CAC_CONTATO set CLIENTE = 802 where CONTATO = 2"));
    Aplicacao->RazaoSocial = QStringLiteral("Serra Azul Veiculos e Pecas Ltda");
    // An empty reason means that the call went through without raising.
    EXPECT_EQ(Recusa([&] { dm.EnviaCorreioMarketingPerseguicao(); }), QString());

    const std::vector<SmtpSession> sessoes = servidor.Sessions(1);
    // ASSERT rather than EXPECT: the lines below index the first session and must not run on an
    // empty list.
    ASSERT_EQ(sessoes.size(), 1u);
    EXPECT_EQ(sessoes[0].MailFrom, QStringLiteral("<crm@serraazul.test>"));
    // One recipient, at the work address: a home address of a single space counts as blank.
    EXPECT_EQ(sessoes[0].Recipients, QStringList{QStringLiteral("<rita@trabalho.test>")});
    const QByteArray dados = sessoes[0].Data;
    EXPECT_TRUE(dados.contains("Subject: Aguardamos o seu retorno"));
    const QByteArray marca = "Content-Transfer-Encoding: base64\r\n\r\n";
    // The body starts right after the blank line that ends the headers. The line breaks of the
    // encoded text are removed before it is decoded, and the result is read as UTF-8.
    const QString corpo = QString::fromUtf8(
        QByteArray::fromBase64(dados.mid(dados.indexOf(marca) + marca.size()).replace("\r\n", "")));
    EXPECT_TRUE(corpo.startsWith(QStringLiteral("Prezado(a) Rita Sampaio,")));
    EXPECT_TRUE(corpo.contains(QStringLiteral("Serra Azul Veiculos e Pecas Ltda aguarda o seu retorno sobre:\r\n"
                                              "- Proposta do Onix 2026\r\n")));
}

TEST_F(RegrasCRM, WithoutAStartedLibraryEveryRuleRaises) {
    // Has to be set before CriaCAC, so that the module is created under a database version for
    // which the library does not start.
    Aplicacao->VersaoBD = QStringLiteral("4.90");
    TdmCACServer& servidor = *CriaCAC().Servidor();

    EXPECT_THROW(servidor.reagendaContatosVencidos(), Exception);
    EXPECT_THROW(servidor.resgateContatos(QStringLiteral("{}")), Exception);
    EXPECT_THROW(servidor.bloqueiaUsuario(QStringLiteral("{\"usuario\":9}")), Exception);
    EXPECT_THROW(servidor.verificaTempoLimiteResgate(), Exception);
    EXPECT_THROW(servidor.BuscaUsuarioResgate(1, 1, 7), Exception);
    EXPECT_THROW(servidor.EnviaCorreioMarketingPerseguicao(), Exception);
    // The calls do not fall back to some other way of applying the rules: all contacts stay with
    // their owners.
    EXPECT_EQ(Donos(), donosIniciais);
}

}  // namespace

namespace {

// Gives contact 40 one action row in each of branches 1 and 2, but status parameters to branch 1
// only. The codes 11 to 15 all differ, so each result shows which parameter column it came from.
class StatusHyundai : public ParCACNoBanco {
protected:
    void SetUp() override {
        ParCACNoBanco::SetUp();
        Executa(QStringLiteral(
            "insert into HYU_PARAMETRO (EMPRESA, REVENDA, STATUS_VISITA_AGENDADA, STATUS_VISITA_REAGENDADA, "
            "STATUS_CLIENTE_COMPARECEU, STATUS_CLIENTE_N_COMPARECEU, STATUS_CLIENTE_CANCELOU) values (1, 1, "
            "11, "
            "12, 13, 14, 15)"));
        // DTA_PROVIDENCIA starts null so that a test can see the update fill it in.
        for (int revenda : {1, 2}) {
            Executa(QStringLiteral("insert into CAC_PROVIDENCIA (EMPRESA, REVENDA, CONTATO, PROVIDENCIA, "
                                   "DTA_PROVIDENCIA) values (1, %1, 40, 1, null)")
                        .arg(revenda));
        }
    }
    // A null status reads as "<null>", while a missing row gives an empty string, so the two
    // cannot be confused.
    QString Status(int revenda) {
        return Linhas(QStringLiteral("select STATUS_CONTATO from CAC_PROVIDENCIA where REVENDA = %1")
                          .arg(revenda))
            .value(0);
    }
};

TEST_F(StatusHyundai, EachVisitOutcomeTakesTheStatusOfTheBranchsParameters) {
    TdmCAC& dm = CriaCAC();
    // The scheduling flags win over the visit code: code 1 gives 14 by itself, but 11 when
    // scheduled and 12 when only rescheduled. A code outside 0 to 2, such as 5, gives 0.
    const struct {
        bool agendada;
        bool reagendada;
        int visita;
        const char* status;
    } casos[] = {{true, true, 1, "11"},   {false, true, 1, "12"},  {false, false, 0, "13"},
                 {false, false, 1, "14"}, {false, false, 2, "15"}, {false, false, 5, "0"}};
    // Every case updates the same row, so each status replaces the one before it and must be read
    // before the next pass.
    for (const auto& caso : casos) {
        EXPECT_TRUE(
            dm.AtualizaStatusProvidenciaHyundai(1, 1, 40, 1, caso.agendada, caso.reagendada, caso.visita));
        EXPECT_EQ(Status(1), QString::fromLatin1(caso.status)) << caso.status;
    }
    EXPECT_EQ(Conta(QStringLiteral("CAC_PROVIDENCIA where REVENDA = 1 and DTA_PROVIDENCIA is not null")), 1);
}

TEST_F(StatusHyundai, WithoutParametersTheStatusIsZero) {
    TdmCAC& dm = CriaCAC();

    // Scheduled, which gives 11 in branch 1, but branch 2 has no parameter row to take a code
    // from.
    dm.AtualizaStatusProvidenciaHyundai(1, 2, 40, 1, true, false, 0);

    EXPECT_EQ(Status(2), QStringLiteral("0"));
    // Both branches hold the same contact and action numbers; the null status shows that the
    // update was limited to the branch asked for.
    EXPECT_EQ(Status(1), QStringLiteral("<null>"));
}

}  // namespace

namespace {

// Helpers for registers: opening one on company 1, branch 1, and reading back the audits written
// for it.
class RegistrosCAC : public ParCACNoBanco {
protected:
    // Opens a register with every parameter 1 (company 1, branch 1 of the session).
    static TClientDataSet& Abre(TClientDataSet& registro) {
        // Parameters are set by position, so registers with different parameter names can share
        // this. They must be set before Open, which uses them to select the rows.
        for (int i = 0; i < registro.Params.Count(); ++i) {
            registro.Params[i].SetAsInteger(1);
        }
        registro.Open();
        return registro;
    }
    // Each audit as "kind|table|key".
    QStringList Auditorias() {
        // An audit has one item row per field, all grouped here into one line; max picks the key
        // from them. Ordering by the audit number keeps the sequence in which audits were written.
        return Linhas(QStringLiteral(
            "select L.TIPO_ALTERACAO, L.TABELA, max(I.CONTEUDO_CHAVE) from GER_LOG_CADASTROS L, "
            "GER_LOG_CADASTROS_ITENS I where I.LOG_CADASTROS = L.LOG_CADASTROS group by L.LOG_CADASTROS, "
            "L.TIPO_ALTERACAO, L.TABELA order by L.LOG_CADASTROS"));
    }
};

// Each register writes its post at once and audits it under its table with its key.
TEST_F(RegistrosCAC, APostIsAppliedAtOnceAndAuditedWithTheRegistersKey) {
    TdmCAC& dm = CriaCAC();
    // The code field receives 4 in each register, so the key shows its make-up: "4" is the code
    // alone, "1-4" has the company before it and "1-1-4" company and branch. For the parameters
    // the branch is the code, hence "1-4" there.
    const struct {
        TClientDataSet* registro;
        const char* codigo;
        const char* tabela;
        const char* chave;
    } casos[] = {{dm.cdsOrigemTrafego, "ORIGEM_TRAFEGO", "CAC_ORIGEM_TRAFEGO", "1-4"},
                 {dm.cdsTextoCarta, "TEXTO_CARTA", "CAC_TEXTO_CARTA", "1-4"},
                 {dm.cdsCargo, "CARGO", "CAC_CARGO", "1-4"},
                 {dm.cdsPassatempo, "PASSATEMPO", "CAC_PASSATEMPO", "4"},
                 {dm.cdsCampanha, "CAMPANHA", "CAC_CAMPANHA", "1-4"},
                 {dm.cdsListaEventos, "EVENTO", "CAC_LISTA_EVENTOS", "1-4"},
                 {dm.cdsCategInteresse, "CATEGORIA_INTERESSE", "CAC_CATEGORIA_INTERESSE", "1-1-4"},
                 {dm.cdsPrazoIntencaoCompra, "PRAZO_INTENCAO_COMPRA", "CAC_PRAZO_INTENCAO_COMPRA", "1-1-4"},
                 {dm.cdsEscolha, "ESCOLHA", "CAC_ESCOLHA", "1-4"},
                 {dm.cdsQuestionario, "QUESTIONARIO", "CAC_QUESTIONARIO", "1-4"},
                 {dm.cdsTipoContato, "TIPO_CONTATO", "CAC_TIPO_CONTATO", "1-4"},
                 {dm.cdsRamoAtividade, "RAMO_ATIVIDADE", "CAC_RAMO_ATIVIDADE", "4"},
                 {dm.cdsTipoAtendimento, "COD_TIPO_ATENDIMENTO", "CAC_TIPO_ATENDIMENTO", "1-4"},
                 // The group's key is the table's own code column.
                 {dm.cdsGrupoGraficos, "GRUPO_GRAFICOS", "CAC_GRUPO_GRAFICOS", "1-4"},
                 {dm.cdsStatusContato, "STATUS_CONTATO", "CAC_STATUS_CONTATO", "1-4"},
                 {dm.cdsCanalAcesso, "CANAL_ACESSO", "CAC_CANAL_ACESSO", "1-4"},
                 {dm.cdsAgendaPesquisa, "AGENDA_PESQUISA", "CAC_AGENDA_PESQUISA", "1-1-4"},
                 {dm.cdsExeAutomatica, "EXE_AUTOMATICA", "CAC_EXE_AUTOMATICA", "1-1-4"},
                 {dm.cdsPeriodoTroca, "PERIODO_TROCA", "CAC_PERIODO_TROCA", "1-1-4"},
                 {dm.cdsParametro, "REVENDA", "CAC_PARAMETRO", "1-4"}};
    for (const auto& caso : casos) {
        TClientDataSet& registro = *caso.registro;
        // Not every register has both parameters, so a name that is not found is skipped.
        for (const char* nome : {"Empresa", "Revenda"}) {
            if (TParam* param = registro.Params.FindParam(QString::fromLatin1(nome))) {
                param->SetAsInteger(1);
            }
        }
        registro.Open();
        registro.Append();
        // Fills the company and branch only where the new record's defaults left them null, so
        // values set by the register are kept.
        for (const char* nome : {"EMPRESA", "REVENDA"}) {
            if (TField* campo = registro.FindField(QString::fromLatin1(nome)); campo && campo->IsNull()) {
                campo->SetAsInteger(1);
            }
        }
        // Comes after the filling above on purpose: for the parameters it replaces branch 1 with
        // 4.
        registro.FieldByName(QString::fromLatin1(caso.codigo)).SetAsInteger(4);
        registro.Post();

        // No pending change after Post means that it was already sent to the database, without a
        // separate apply step; the row count below confirms it.
        EXPECT_EQ(registro.ChangeCount(), 0) << caso.tabela;
        EXPECT_EQ(Conta(QString::fromLatin1(caso.tabela)), 1) << caso.tabela;
        EXPECT_EQ(
            Linhas(QStringLiteral("select L.TIPO_ALTERACAO, max(I.CONTEUDO_CHAVE) from GER_LOG_CADASTROS L, "
                                  "GER_LOG_CADASTROS_ITENS I where I.LOG_CADASTROS = L.LOG_CADASTROS and "
                                  "L.TABELA = '%1' group by L.TIPO_ALTERACAO")
                       .arg(QString::fromLatin1(caso.tabela))),
            QStringList{QStringLiteral("I|") + QString::fromLatin1(caso.chave)})
            << caso.tabela;
    }
}

TEST_F(RegistrosCAC, ANewTrafficOriginBelongsToTheSessionsCompany) {
    // Set before the module is created. Company 3 differs from the usual 1, so a fixed default
    // would be noticed.
    Aplicacao->Empresa = 3;
    TdmCAC& dm = CriaCAC();
    dm.cdsOrigemTrafego->Params.ParamByName(QStringLiteral("Empresa")).SetAsInteger(3);
    dm.cdsOrigemTrafego->Open();

    dm.cdsOrigemTrafego->Append();

    EXPECT_EQ(dm.cdsOrigemTrafego->FieldByName(QStringLiteral("EMPRESA")).AsInteger(), 3);
}

}  // namespace

namespace {

// Adds nothing to its base; it gives the tests of the registers' own rules a separate suite name.
class RegrasRegistrosCAC : public RegistrosCAC {};

TEST_F(RegrasRegistrosCAC, ANewRecordOfEachRegisterTakesItsDefaults) {
    TdmCAC& dm = CriaCAC();
    // Fields and expected values are parallel lists separated by semicolons: in "ATIVO;TIPO" with
    // "S;N", ATIVO is S and TIPO is N. Adding a field means adding its value at the same position.
    const struct {
        TClientDataSet* registro;
        const char* campos;
        const char* valores;
    } casos[] = {
        {dm.cdsEscolha, "TIPO_ESCOLHA", "E"},
        {dm.cdsQuestionario, "ATIVO;CAMPO_OBRIGATORIO", "S;N"},
        {dm.cdsAgendaPesquisa, "SITUACAO;TIPO_TEMPO;TIPO_RESULTADO", "A;H;C"},
        {dm.cdsTipoAtendimento, "EFETIVO", "S"},
        {dm.cdsStatusContato, "ATIVO;TIPO_VISUALIZACAO", "S;T"},
        {dm.cdsSituacaoAgenda, "ATIVO;TIPO", "S;N"},
        {dm.cdsTipoTrafego, "ATIVO;TIPO", "S;O"},
        {dm.cdsCanalAcesso, "ATIVO", "S"},
        {dm.cdsExeAutomatica, "EMPRESA;REVENDA;DTA_ULTIMA_EXECUCAO", "1;1;01/01/1900"},
        {dm.cdsAlertaContatosAtraso,
         "EMPRESA;REVENDA;ENVIAR_EMAIL_VENDEDOR;NOTIFICAR_GERENTE;ENVIAR_EMAIL_GERENTE;STATUS_ATENDIMENTO;"
         "TEMPO_ATRASO;INTERVALO_EXIBICAO;TIPO_ALERTA;DES_TEXTO_ALERTA",
         "1;1;N;N;N;A;0;0;A;Contato em atraso (Dia.Hor:Min:Seg):"},
        {dm.cdsQuestao, "TIPO_QUESTAO", "U"},
        {dm.cdsInteresse, "PRETENDIDO_NU;POSSIBILIDADE_FECHAR", "N;0"},
        {dm.cdsProvidencia, "POSSIBILIDADE_FECHAR", "0"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.registro->Name().toStdString());
        // The defaults must be there right after Append, before any field is touched or the record
        // is posted.
        Abre(*caso.registro).Append();
        QStringList valores;
        for (const QString& campo : QString::fromLatin1(caso.campos).split(QLatin1Char(';'))) {
            valores.append(caso.registro->FieldByName(campo).AsString());
        }
        EXPECT_EQ(valores.join(QLatin1Char(';')), QString::fromUtf8(caso.valores));
        // Drops the new record, so this test writes nothing to the tables.
        caso.registro->Cancel();
    }
}

TEST_F(RegrasRegistrosCAC, AFormTypeStaysOnOneContactFormOfTheCompany) {
    Executa(
        QStringLiteral("insert into CAC_FORMA_CONTATO (EMPRESA, FORMA_CONTATO, TIPO_FORMA_CONTATO) values "
                       "(1, 1, 2)"));
    Executa(
        QStringLiteral("insert into CAC_FORMA_CONTATO (EMPRESA, FORMA_CONTATO, TIPO_FORMA_CONTATO) values "
                       "(1, 2, 3)"));
    Executa(
        QStringLiteral("insert into CAC_FORMA_CONTATO (EMPRESA, FORMA_CONTATO, TIPO_FORMA_CONTATO) values "
                       "(2, 1, 2)"));
    TdmCAC& dm = CriaCAC();
    TClientDataSet& formas = Abre(*dm.cdsFormaContato);

    // Form 4 asks for type 2, which form 1 of the same company already holds.
    formas.Append();
    formas.FieldByName(QStringLiteral("EMPRESA")).SetAsInteger(1);
    formas.FieldByName(QStringLiteral("FORMA_CONTATO")).SetAsInteger(4);
    formas.FieldByName(QStringLiteral("TIPO_FORMA_CONTATO")).SetAsInteger(2);
    formas.Post();

    // Form 1 of company 1 loses the type to the newcomer. Form 1 of company 2 keeps its own type
    // 2, as the rule stops at the company.
    EXPECT_EQ(
        Linhas(QStringLiteral("select EMPRESA, FORMA_CONTATO, TIPO_FORMA_CONTATO from CAC_FORMA_CONTATO "
                              "order by EMPRESA, FORMA_CONTATO")),
        (QStringList{"1|1|<null>", "1|2|3", "1|4|2", "2|1|2"}));
    // Read again: the register shows the type taken away.
    ASSERT_TRUE(formas.Locate(QStringLiteral("FORMA_CONTATO"), 1));
    EXPECT_TRUE(formas.FieldByName(QStringLiteral("TIPO_FORMA_CONTATO")).IsNull());
    EXPECT_EQ(formas.FieldByName(QStringLiteral("FORMA_CONTATO")).DisplayText(), QStringLiteral("1"));
}

TEST_F(RegrasRegistrosCAC, ATrafficKindStaysOnOneTrafficTypeAndTheOthersFallBackToO) {
    // Company 1 starts with two types of kind P, a state the rule has to settle when one of them
    // is saved; the X row and company 2 serve as controls.
    for (const char* linha : {"1, 1, 'P'", "1, 2, 'P'", "1, 3, 'X'", "2, 1, 'P'"}) {
        Executa(QStringLiteral("insert into CAC_TIPO_TRAFEGO (EMPRESA, TIPO_TRAFEGO, TIPO) values (%1)")
                    .arg(QString::fromLatin1(linha)));
    }
    TdmCAC& dm = CriaCAC();
    TClientDataSet& tipos = Abre(*dm.cdsTipoTrafego);

    // Only the description is edited, so the rule works on every save and not just when the kind
    // changes. The saved record keeps P.
    ASSERT_TRUE(tipos.Locate(QStringLiteral("TIPO_TRAFEGO"), 2));
    tipos.Edit();
    tipos.FieldByName(QStringLiteral("DES_TIPO_TRAFEGO")).SetAsString(QStringLiteral("SITE"));
    tipos.Post();

    // Type 1 gives up P and becomes O, while X, a kind nobody else claims, stays as it was.
    EXPECT_EQ(Linhas(QStringLiteral(
                  "select EMPRESA, TIPO_TRAFEGO, TIPO from CAC_TIPO_TRAFEGO order by EMPRESA, TIPO_TRAFEGO")),
              (QStringList{"1|1|O", "1|2|P", "1|3|X", "2|1|P"}));
    ASSERT_TRUE(tipos.Locate(QStringLiteral("TIPO_TRAFEGO"), 1));
    // The open register shows the new kind as well, though the change was made to a record other
    // than the one being edited.
    EXPECT_EQ(tipos.FieldByName(QStringLiteral("TIPO")).AsString(), QStringLiteral("O"));
}

TEST_F(RegrasRegistrosCAC, AScheduleStatusRefusesAColourOrAnIntervalAnotherActiveStatusHolds) {
    Executa(
        QStringLiteral("insert into CAC_STATUS_AGENDA (EMPRESA, STATUS_AGENDA, COR, TIPO, ATIVO) values "
                       "(1, 1, 255, 'I', 'S')"));
    Executa(
        QStringLiteral("insert into CAC_STATUS_AGENDA (EMPRESA, STATUS_AGENDA, COR, TIPO, ATIVO) values "
                       "(1, 2, 128, 'N', 'N')"));
    Executa(
        QStringLiteral("insert into CAC_STATUS_AGENDA (EMPRESA, STATUS_AGENDA, COR, TIPO, ATIVO) values "
                       "(2, 1, 64, 'I', 'S')"));
    TdmCAC& dm = CriaCAC();
    TClientDataSet& situacoes = Abre(*dm.cdsSituacaoAgenda);
    // Colour 255 belongs to active status 1. Colour 16 is free, but status 1 is also the active
    // interval. Colour 128 belongs to status 2, which is inactive. The accepted case has to stay
    // last: it stores status 3, and the refused cases expect none.
    const struct {
        int cor;
        const char* tipo;
        const char* mensagem;  // empty: posted
    } casos[] = {
        {255, "N", "Cor selecionada para outra situação."},
        {16, "I", "Já existe um status do tipo <Intervalo> cadastrado."},
        {128, "N", ""},  // the colour of an inactive status and of another company is free
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.cor);
        situacoes.Append();
        situacoes.FieldByName(QStringLiteral("EMPRESA")).SetAsInteger(1);
        situacoes.FieldByName(QStringLiteral("STATUS_AGENDA")).SetAsInteger(3);
        situacoes.FieldByName(QStringLiteral("COR")).SetAsInteger(caso.cor);
        situacoes.FieldByName(QStringLiteral("TIPO")).SetAsString(QString::fromLatin1(caso.tipo));
        const QString mensagem = QString::fromUtf8(caso.mensagem);
        if (mensagem.isEmpty()) {
            situacoes.Post();
            EXPECT_EQ(Conta(QStringLiteral("CAC_STATUS_AGENDA where EMPRESA = 1 and STATUS_AGENDA = 3")), 1);
            continue;
        }
        // Taken before the post, so the check below proves that this very post showed exactly one
        // dialog.
        const size_t mostrados = dialogos.Shown().size();
        // The refusal is shown to the user first and then ends the post with EAbort, which carries
        // no second message.
        EXPECT_THROW(situacoes.Post(), EAbort);
        ASSERT_EQ(dialogos.Shown().size(), mostrados + 1);
        EXPECT_EQ(dialogos.Last().Message.Text, mensagem);
        EXPECT_EQ(dialogos.Last().Message.Type, mtError);
        // The record stays open for correction, so it must be cancelled before the next pass can
        // append a fresh one.
        EXPECT_EQ(situacoes.State(), dsInsert);
        situacoes.Cancel();
        EXPECT_EQ(Conta(QStringLiteral("CAC_STATUS_AGENDA where EMPRESA = 1 and STATUS_AGENDA = 3")), 0);
    }
}

TEST_F(RegrasRegistrosCAC, ASubtypeWithoutCodeOrDescriptionIsQuietlyNotPosted) {
    Executa(QStringLiteral("insert into CAC_TIPO_CONTATO (EMPRESA, TIPO_CONTATO) values (1, 5)"));
    TdmCAC& dm = CriaCAC();
    TClientDataSet& subtipos = *dm.cdsSubTipoContato;
    // Opening the detail opens its master and follows its current record.
    dm.cdsTipoContato->Params.ParamByName(QStringLiteral("Empresa")).SetAsInteger(1);
    // The contact type register is never opened explicitly; its parameter is set beforehand
    // because this call opens it too.
    subtipos.Open();
    ASSERT_TRUE(dm.cdsTipoContato->Active());

    // The first pass gives a code without a description, the second a description without a code;
    // either gap is enough to stop the post.
    for (const char* descricao : {"", "RETORNO"}) {
        subtipos.Append();
        // The new subtype takes its contact type from the master's current record.
        EXPECT_EQ(subtipos.FieldByName(QStringLiteral("TIPO_CONTATO")).AsInteger(), 5);
        if (*descricao != '\0') {
            subtipos.FieldByName(QStringLiteral("DES_SUB_TIPO_CONTATO"))
                .SetAsString(QString::fromLatin1(descricao));
        } else {
            subtipos.FieldByName(QStringLiteral("SUB_TIPO_CONTATO")).SetAsInteger(1);
        }
        EXPECT_THROW(subtipos.Post(), EAbort);
        subtipos.Cancel();
    }

    // Unlike the schedule status, which explains itself in a dialog, this refusal shows nothing.
    EXPECT_TRUE(dialogos.Shown().empty());
    EXPECT_EQ(Conta(QStringLiteral("CAC_SUB_TIPO_CONTATO")), 0);
}

TEST_F(RegrasRegistrosCAC, MovingInAMasterReopensItsDetailOnTheMastersKey) {
    // Each type gets one subtype whose code doubles its digit, 55 for type 5 and 66 for type 6, so
    // the code tells which master the detail is following.
    for (int tipo : {5, 6}) {
        Executa(
            QStringLiteral("insert into CAC_TIPO_CONTATO (EMPRESA, TIPO_CONTATO) values (1, %1)").arg(tipo));
        Executa(QStringLiteral("insert into CAC_SUB_TIPO_CONTATO (EMPRESA, TIPO_CONTATO, SUB_TIPO_CONTATO, "
                               "DES_SUB_TIPO_CONTATO) values (1, %1, %1%1, 'S%1')")
                    .arg(tipo));
    }
    Executa(QStringLiteral("insert into CAC_RAMO_ATIVIDADE (RAMO_ATIVIDADE) values (3)"));
    Executa(QStringLiteral(
        "insert into CAC_SUB_RAMO_ATIVIDADE (RAMO_ATIVIDADE, SUB_RAMO_ATIVIDADE) values (3, 1)"));
    TdmCAC& dm = CriaCAC();

    Abre(*dm.cdsTipoContato);
    // Opening the master was enough to open the detail on the first type.
    EXPECT_EQ(dm.cdsSubTipoContato->FieldByName(QStringLiteral("SUB_TIPO_CONTATO")).AsInteger(), 55);
    dm.cdsTipoContato->Next();
    // One record, not two: the detail was read again for type 6 instead of adding to the rows of
    // type 5.
    EXPECT_EQ(dm.cdsSubTipoContato->RecordCount(), 1);
    EXPECT_EQ(dm.cdsSubTipoContato->FieldByName(QStringLiteral("SUB_TIPO_CONTATO")).AsInteger(), 66);

    Abre(*dm.cdsRamoAtividade);
    ASSERT_TRUE(dm.cdsSubRamoAtividade->Active());
    // This record is left unposted on purpose; only the master is posted further down.
    dm.cdsSubRamoAtividade->Append();
    dm.cdsSubRamoAtividade->FieldByName(QStringLiteral("SUB_RAMO_ATIVIDADE")).SetAsInteger(2);
    // Posting the master writes the detail's pending record first.
    dm.cdsRamoAtividade->Edit();
    dm.cdsRamoAtividade->FieldByName(QStringLiteral("DES_RAMO_ATIVIDADE"))
        .SetAsString(QStringLiteral("COMERCIO"));
    dm.cdsRamoAtividade->Post();
    // The pending branch 2 arrived with RAMO_ATIVIDADE 3, which was taken from the master and
    // never set here.
    EXPECT_EQ(
        Linhas(QStringLiteral("select RAMO_ATIVIDADE, SUB_RAMO_ATIVIDADE from CAC_SUB_RAMO_ATIVIDADE order "
                              "by SUB_RAMO_ATIVIDADE")),
        (QStringList{"3|1", "3|2"}));
}

TEST_F(RegrasRegistrosCAC, NumberedKeysComeFromTheirCounters) {
    // Branch 2 makes the two counters distinguishable, since the shared one is kept under branch
    // 1.
    Aplicacao->Revenda = 2;
    TdmCAC& dm = CriaCAC();
    TClientDataSet& mercado = *dm.cdsMovimMarketShare;
    mercado.CommandText = QStringLiteral("select * from CAC_MOVIMENTO_MARKET_SHARE");
    mercado.Open();
    TClientDataSet& alertas = *dm.cdsAlertaContatosAtraso;
    // Abre would set the branch to 1, so the parameters are given by name here.
    alertas.Params.ParamByName(QStringLiteral("empresa")).SetAsInteger(1);
    alertas.Params.ParamByName(QStringLiteral("revenda")).SetAsInteger(2);
    alertas.Open();

    // Two posts in each register, taken in turns, show that the counters advance independently:
    // both end up with 1 and 2. Neither key is set by the test.
    for (double valor : {1234.5, 10.0}) {
        mercado.Append();
        mercado.FieldByName(QStringLiteral("VALOR")).SetAsFloat(valor);
        mercado.Post();
        alertas.Append();
        alertas.Post();
    }

    // One market-share counter for every branch (company 1, branch 1); alerts count per branch.
    EXPECT_EQ(
        Linhas(QStringLiteral("select EMPRESA, REVENDA, LANCAMENTO from CAC_MOVIMENTO_MARKET_SHARE order "
                              "by LANCAMENTO")),
        (QStringList{"1|2|1", "1|2|2"}));
    // The rows belong to branch 2, yet their counter is stored under company 1, branch 1.
    EXPECT_EQ(Linhas(QStringLiteral("select EMPRESA, REVENDA, NUMERADOR from GER_NUMERADOR where TABELA = "
                                    "'CAC_MOVIMENTO_MARKET_SHARE'")),
              QStringList{"1|1|LANCAMENTO"});
    EXPECT_EQ(
        Linhas(QStringLiteral(
            "select EMPRESA, REVENDA, SEQUENCIA_ALERTA from CAC_ALERTAS_CONTATOS order by SEQUENCIA_ALERTA")),
        (QStringList{"1|2|1", "1|2|2"}));
    // The last record posted holds 10, so the cursor must return to the first to check 1234.5,
    // shown with a point for thousands, a decimal comma and two places.
    mercado.First();
    EXPECT_EQ(mercado.FieldByName(QStringLiteral("VALOR")).DisplayText(), QStringLiteral("1.234,50"));
}

TEST_F(RegrasRegistrosCAC, DeletingAnAlertAuditsItsCompanyAndBranchFromTheCopyTakenBeforeTheDelete) {
    Executa(QStringLiteral(
        "insert into CAC_ALERTAS_CONTATOS (EMPRESA, REVENDA, SEQUENCIA_ALERTA) values (1, 1, 7)"));
    TdmCAC& dm = CriaCAC();
    TClientDataSet& alertas = Abre(*dm.cdsAlertaContatosAtraso);

    alertas.Delete();

    EXPECT_EQ(Conta(QStringLiteral("CAC_ALERTAS_CONTATOS")), 0);
    // Kind E is a deletion. The key is made of company and branch only, so sequence 7 does not
    // appear in it.
    EXPECT_EQ(Auditorias(), QStringList{"E|CAC_ALERTAS_CONTATOS|1-1"});
    // Checked before it is used: the copy exists only once a deletion has filled it, and it still
    // holds the deleted record's sequence.
    ASSERT_TRUE(dm.cdsLcDelete);
    EXPECT_EQ(dm.cdsLcDelete->FieldByName(QStringLiteral("SEQUENCIA_ALERTA")).AsInteger(), 7);
}

TEST_F(RegrasRegistrosCAC, AFilteredRegisterAuditsTheRecordItDeleted) {
    for (int questionario : {1, 2}) {
        Executa(QStringLiteral(
                    "insert into CAC_QUESTIONARIO (EMPRESA, QUESTIONARIO, DES_QUESTIONARIO) values (1, "
                    "%1, 'Q%1')")
                    .arg(questionario));
    }
    TdmCAC& dm = CriaCAC();
    TClientDataSet& questionarios = Abre(*dm.cdsQuestionario);
    // With this filter the register shows only questionnaire 2, so deleting it leaves no record in
    // view from which a key could be read afterwards.
    questionarios.SetFilter(QStringLiteral("QUESTIONARIO = 2"));
    questionarios.SetFiltered(true);

    questionarios.Delete();

    EXPECT_EQ(Linhas(QStringLiteral("select QUESTIONARIO from CAC_QUESTIONARIO")), QStringList{"1"});
    // Key "1-2" names the deleted record and not questionnaire 1, which the filter was hiding.
    EXPECT_EQ(Auditorias(), QStringList{"E|CAC_QUESTIONARIO|1-2"});
}

// A row changed behind the register's back: the database refuses the register's stale change.
TEST_F(RegrasRegistrosCAC, AChangeTheDatabaseRefusesLeavesNoAudit) {
    Executa(
        QStringLiteral("insert into CAC_ORIGEM_TRAFEGO (EMPRESA, ORIGEM_TRAFEGO, DES_ORIGEM_TRAFEGO) values "
                       "(1, 1, 'JORNAL')"));
    TdmCAC& dm = CriaCAC();
    TClientDataSet& origens = Abre(*dm.cdsOrigemTrafego);
    // Must come after the register is opened: its copy still says JORNAL while the table already
    // says RADIO.
    Executa(QStringLiteral("update CAC_ORIGEM_TRAFEGO set DES_ORIGEM_TRAFEGO = 'RADIO'"));

    origens.Edit();
    origens.FieldByName(QStringLiteral("DES_ORIGEM_TRAFEGO")).SetAsString(QStringLiteral("TV"));
    // The refused post does not raise; the state checked next is how the caller can tell.
    origens.Post();
    EXPECT_EQ(origens.State(), dsEdit);  // left for correction
    origens.Cancel();

    // Cancelling brings back JORNAL and not the table's value, so the deletion is based on a stale
    // record as well and is refused too.
    origens.Delete();
    EXPECT_EQ(origens.RecordCount(), 1);  // the record came back

    EXPECT_EQ(Linhas(QStringLiteral("select DES_ORIGEM_TRAFEGO from CAC_ORIGEM_TRAFEGO")),
              QStringList{"RADIO"});
    // Neither the refused edit nor the refused deletion may leave an audit of something that never
    // happened.
    EXPECT_EQ(Auditorias(), QStringList{});
}

TEST_F(RegrasRegistrosCAC, ARefusedPostOfAContactTypeDropsTheChange) {
    Executa(
        QStringLiteral("insert into CAC_TIPO_CONTATO (EMPRESA, TIPO_CONTATO, DES_TIPO_CONTATO) values (1, 5, "
                       "'VISITA')"));
    TdmCAC& dm = CriaCAC();
    TClientDataSet& tipos = Abre(*dm.cdsTipoContato);
    Executa(QStringLiteral("update CAC_TIPO_CONTATO set DES_TIPO_CONTATO = 'LIGACAO'"));

    tipos.Edit();
    tipos.FieldByName(QStringLiteral("DES_TIPO_CONTATO")).SetAsString(QStringLiteral("EMAIL"));
    // The row is stale here just as with the traffic origin, but this register gives the edit up
    // instead of keeping it open.
    tipos.Post();

    EXPECT_EQ(tipos.State(), dsBrowse);
    EXPECT_EQ(tipos.ChangeCount(), 0);
    // The value returns to VISITA, as read when the register was opened; neither EMAIL nor the
    // table's LIGACAO is shown.
    EXPECT_EQ(tipos.FieldByName(QStringLiteral("DES_TIPO_CONTATO")).AsString(), QStringLiteral("VISITA"));
    EXPECT_EQ(Auditorias(), QStringList{});
}

}  // namespace
