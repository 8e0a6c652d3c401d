/*
 * Closes after-sales contacts, creates campaign contacts and shares customers out among sellers,
 * checking the outcome in the database. The tests prepare rows, call geral or one of the free
 * look-up functions, and read the contacts back by SQL. The fixtures build on one another: a
 * campaign layer adds a seller with a daily limit, and a distribution layer adds two more sellers
 * and a filled request. Each SetUp therefore runs its base first. Where a contact is refused,
 * EAbort is expected, and dialogos shows which message, if any, went with it.
 */
#include "GeralNoDemo.h"
#include "platform/data/ClientDataSet.h"
#include "platform/text/Exceptions.h"
#include "support/PrintQString.h"

namespace {

using ContatosGerais = GeralNoDemo;

// Sale contact 9001 points to after-sales contact 9002, whose survey schedule 5 is of kind 1.
TEST_F(ContatosGerais, ClosesTheAfterSalesContactOfTheSurveyKindAsked) {
    Executa(
        "insert into CAC_AGENDA_PESQUISA (EMPRESA, REVENDA, AGENDA_PESQUISA, TIPO_PESQUISA) values (1, 1, 5, "
        "1)");
    struct Caso {
        const char* agenda;
        int tipoPesquisa;
        const char* banco;
        bool fecha;
    };
    // Schedule 5 is of kind 1, so asking for kind 2 leaves the contact open. Kind 0 asks for no
    // particular kind, and a contact without a schedule closes whatever kind is asked. Schedule 6
    // does not exist, so it matches no kind.
    for (const Caso& caso : {Caso{"5", 2, "ORACLE", false}, Caso{"5", 1, "ORACLE", true},
                             Caso{"null", 2, "ORACLE", true}, Caso{"5", 0, "SQLSERVER", true},
                             Caso{"6", 1, "ORACLE", false}}) {
        // Both contacts are made afresh for each case, since an earlier case may have closed 9002.
        Executa("delete from CAC_CONTATO where CONTATO in (9001, 9002)");
        Executa("insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, SITUACAO, CONTATO_POSVENDA) values (1, 1, "
                "9001, 'A', 9002)");
        // The schedule goes in as SQL text, which is how the case "null" becomes an empty column.
        Executa(QStringLiteral("insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, SITUACAO, AGENDA_PESQUISA) "
                               "values (1, 1, 9002, 'A', %1)")
                    .arg(QLatin1String(caso.agenda)));
        geral->FechaContatoPosVenda(1, 1, 9001, QString::fromLatin1(caso.banco), caso.tipoPesquisa);
        // Gives "F+" when the contact is closed and has a closing time, and "A" when it is open
        // without one. A closed contact with no time would give a plain "F" and fail.
        const QString fechado = Valor(
            "select SITUACAO || case when DTA_FECHAMENTO is null then '' else '+' end from CAC_CONTATO where "
            "CONTATO = 9002");
        EXPECT_EQ(fechado, caso.fecha ? QStringLiteral("F+") : QStringLiteral("A"))
            << caso.agenda << " " << caso.tipoPesquisa << " " << caso.banco;
        // The sale contact is just the way to the after-sales one and stays open itself.
        EXPECT_EQ(Valor("select SITUACAO from CAC_CONTATO where CONTATO = 9001"), QStringLiteral("A"));
    }
    // A contact without an after-sales contact, or an unknown contact, closes nothing.
    Executa("update CAC_CONTATO set SITUACAO = 'A', CONTATO_POSVENDA = null");
    geral->FechaContatoPosVenda(1, 1, 9001, QStringLiteral("ORACLE"), 0);
    geral->FechaContatoPosVenda(1, 1, 9999, QStringLiteral("ORACLE"), 0);
    // Contacts below 9001 are left out, so closed ones that the demo data may hold do not disturb
    // the count.
    EXPECT_EQ(Valor("select count(*) from CAC_CONTATO where SITUACAO = 'F' and CONTATO >= 9001"),
              QStringLiteral("0"));
}

// The closing time is the database clock's, on the connection handed in.
TEST_F(ContatosGerais, TheAfterSalesContactIsClosedAtTheDatabaseTime) {
    Executa("insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, CONTATO_POSVENDA) values (1, 1, 9001, 9002)");
    Executa("insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, SITUACAO) values (1, 1, 9002, 'A')");
    const TDateTime antes = Now();
    // This overload takes the connection first and works on it.
    geral->FechaContatoPosVenda(dmConexao->SQLConnection, 1, 1, 9001, QStringLiteral("ORACLE"), 0);
    auto cursor = banco.Connection().OpenCursor(
        QStringLiteral("select DTA_FECHAMENTO from CAC_CONTATO where CONTATO = 9002"));
    ASSERT_TRUE(cursor->Next());
    const TDateTime fechamento = cursor->Value(0).toDouble();
    // Dates are counted in days, so 5.0 / 86400 allows a difference of five seconds.
    EXPECT_NEAR(fechamento, antes, 5.0 / 86400);
}

// Campaign contacts: seller 30 (user 41, department 4) with a daily limit of 3; the workshop
// parameters give form 7, type 8, subtype 9 and traffic origin 10.
class ContatosCampanha : public ContatosGerais {
protected:
    void SetUp() override {
        ContatosGerais::SetUp();
        Executa("insert into FAT_VENDEDOR (EMPRESA, REVENDA, VENDEDOR, USUARIO, DEPARTAMENTO, NRO_CONTATOS) "
                "values (1, 1, 30, 41, 4, 3)");
        // An update and not an insert: it relies on the demo's parameter row for this branch, and
        // would change nothing if that row were not there.
        Executa("update OFI_PARAMETRO set FORMA_CONTATO = 7, TIPO_CONTATO = 8, SUB_TIPO_CONTATO = 9, "
                "ORIGEM_TRAFEGO = 10 where EMPRESA = 1 and REVENDA = 1");
        // The campaign runs from 01/03 to 30/04/2026, so the processing date used in these tests,
        // 16/03/2026, lies within it.
        Executa("insert into CAC_CAMPANHA (EMPRESA, CAMPANHA, DES_CAMPANHA, TIPO, DTA_VALIDADE_INI, "
                "DTA_VALIDADE_FIM) values (1, 12, 'Revisão de outono', 'O', TO_DATE('01/03/2026', "
                "'DD/MM/YYYY'), TO_DATE('30/04/2026', 'DD/MM/YYYY'))");
    }
    // A parts contact for customer 504. Campaign, form, type, subtype and start date are left
    // unset for the tests to give or to see filled. The apostrophe in the description shows that
    // the text is stored whole.
    TContatoCampanha Dados() {
        TContatoCampanha d;
        d.Empresa = 1;
        d.Revenda = 1;
        d.Cliente = 504;
        d.Vendedor = 30;
        d.Descricao = QStringLiteral("Contato d'oficina");
        d.Origem = QStringLiteral("P");
        d.AnoAgenda = 2026;
        d.MesAgenda = 4;
        return d;
    }
    // Puts the checked columns into one text. In standard SQL joining with a null gives null, so
    // CAMPANHA, which is empty without a campaign, is turned into 0.
    QString Linha(qint64 contato) {
        return Valor(QStringLiteral("select DES_CONTATO || '|' || ORIGEM || '|' || FORMA_CONTATO || '|' || "
                                    "TIPO_CONTATO || '|' || SUB_TIPO_CONTATO || '|' || ORIGEM_TRAFEGO || '|' || "
                                    "ANO_AGENDAMENTO || '|' || MES_AGENDAMENTO || '|' || USUARIO_ENCAMINHADO || "
                                    "'|' || DEPARTAMENTO || '|' || coalesce(CAMPANHA, 0) || '|' || "
                                    "TO_CHAR(DTA_CONTATO, 'DD/MM/YYYY') from CAC_CONTATO where CONTATO = %1")
                         .arg(contato));
    }
    // Numbers the contacts from 9100, so three of them are 9100 to 9102. A second call in the same
    // test would use the same numbers again. All go to user 41, the user of seller 30.
    void ContatosAbertos(int quantos, const char* dia) {
        for (int i = 0; i < quantos; ++i) {
            Executa(QStringLiteral("insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, SITUACAO, ORIGEM, "
                                   "USUARIO_ENCAMINHADO, DTA_CONTATO) values (1, 1, %1, 'A', 'V', 41, "
                                   "TO_DATE('%2 10:00', 'DD/MM/YYYY HH24:MI'))")
                        .arg(9100 + i)
                        .arg(QLatin1String(dia)));
        }
    }
};

TEST_F(ContatosCampanha, TheCampaignAndTheAreaParametersFillTheContact) {
    // Without a campaign the parts parameters of the demo fill what was not given, and a contact
    // that is not of the workshop has no schedule month.
    TContatoCampanha d = Dados();
    const qint64 pecas = geral->GravaContatoCampanha(d);
    // Schedule year and month are 0 although Dados gave 2026 and 4. User 41 and department 4 come
    // from seller 30, and the day is the processing date since none was given.
    EXPECT_EQ(Linha(pecas), QStringLiteral("Contato d'oficina|P|1|1|1|1|0|0|41|4|0|16/03/2026"));
    // A workshop campaign takes the place of origin and description and keeps the schedule.
    d.Campanha = 12;
    d.FormaContato = 3;
    const qint64 campanha = geral->GravaContatoCampanha(d);
    // The form 3 that was given is kept; type 8, subtype 9 and origin 10 come from the workshop
    // parameters. The campaign's 'O' replaces the 'P' of Dados.
    EXPECT_EQ(Linha(campanha), QStringLiteral("Revisão de outono|O|3|8|9|10|2026|4|41|4|12|16/03/2026"));
    EXPECT_GT(campanha, pecas);
    // A campaign that starts later moves the day to its start.
    Executa("update CAC_CAMPANHA set DTA_VALIDADE_INI = TO_DATE('20/03/2026', 'DD/MM/YYYY')");
    // The processing date, 16/03, lies before the new start.
    EXPECT_TRUE(Linha(geral->GravaContatoCampanha(d)).endsWith(QStringLiteral("|20/03/2026")));
    EXPECT_TRUE(dialogos.Shown().empty());
}

TEST_F(ContatosCampanha, ASellerAtTheDailyLimitGetsTheContactOnTheNextWorkingDay) {
    // Friday 20/03 is full: Saturday 21/03 is a half day, Sunday none, so Monday 23/03 takes it.
    ContatosAbertos(3, "20/03/2026");
    TContatoCampanha d = Dados();
    // The wanted day is given as text in day/month/year form.
    d.DataInicialContato = QStringLiteral("20/03/2026");
    EXPECT_TRUE(Linha(geral->GravaContatoCampanha(d)).endsWith(QStringLiteral("|23/03/2026")));
    // Two open contacts leave room; a closed one does not count.
    Executa("update CAC_CONTATO set SITUACAO = 'F' where CONTATO = 9100");
    // Contacts 9101 and 9102 are still open on the 20th, and the one just made lies on the 23rd.
    // That is two against a limit of 3, so the 20th is free again.
    EXPECT_TRUE(Linha(geral->GravaContatoCampanha(d)).endsWith(QStringLiteral("|20/03/2026")));
}

TEST_F(ContatosCampanha, StopsWithoutAContact) {
    // Customer 504 answered questionnaire 5 two days ago.
    Executa("insert into CAC_RESPOSTA (EMPRESA, REVENDA, CONTATO, QUESTIONARIO, CLIENTE, DTA_RESPOSTA) values "
            "(1, 1, 1, 5, 504, SYSDATE - 2)");
    TContatoCampanha d = Dados();
    // A period of 10 days covers the answer and the list includes 5, so the contact is abandoned
    // with EAbort and without a message.
    d.PeriodoRespostaQues = 10;
    d.QuestionarioResp = QStringLiteral("4,5");
    EXPECT_THROW(geral->GravaContatoCampanha(d), EAbort);
    EXPECT_TRUE(dialogos.Shown().empty());
    // Outside the period, or with text for a list, the contact is made.
    d.PeriodoRespostaQues = 1;
    EXPECT_GT(geral->GravaContatoCampanha(d), 0);
    d.PeriodoRespostaQues = 10;
    // Not a list of numbers, so it does not count as naming questionnaire 5, although the period
    // of 10 days would cover the answer.
    d.QuestionarioResp = QStringLiteral("4) or (1=1");
    EXPECT_GT(geral->GravaContatoCampanha(d), 0);

    // A campaign that ended before the processing date draws no number.
    const QString antes = Valor("select PROXIMO_NUMERO from GER_NUMERADOR where TABELA = 'CAC_CONTATO'");
    // One day before the processing date of 16/03.
    Executa("update CAC_CAMPANHA set DTA_VALIDADE_FIM = TO_DATE('15/03/2026', 'DD/MM/YYYY')");
    // Starting again from Dados also drops the questionnaire fields set above, so the campaign
    // alone decides the outcome.
    d = Dados();
    d.Campanha = 12;
    EXPECT_THROW(geral->GravaContatoCampanha(d), EAbort);
    EXPECT_EQ(dialogos.Last().Message.Text,
              QStringLiteral("Data de processamento menor que a data final da campanha. Não é possível gravar o "
                             "contato."));
    // The numbering row is unchanged, which shows that the dates are checked before a number is
    // taken.
    EXPECT_EQ(Valor("select PROXIMO_NUMERO from GER_NUMERADOR where TABELA = 'CAC_CONTATO'"), antes);

    // A revision contact needs the seller's user to be a seller of the contact's branch.
    d = Dados();
    // Seller 30 is registered in branch 1 alone, so his user is no seller of branch 2.
    d.Revenda = 2;
    d.TipoRevisaoServico = 3;
    EXPECT_THROW(geral->GravaContatoCampanha(d), EAbort);
    EXPECT_EQ(dialogos.Last().Message.Type, mtError);
    // The message opens with the user, so only the part after that is compared.
    EXPECT_TRUE(dialogos.Last().Message.Text.endsWith(
        QStringLiteral(" não está cadastrado na revenda 1.2!\rInclua o cadastro de um vendedor para este "
                       "usuário para continuar o encaminhamento.")));
    // The two contacts are those made with the period of 1 day and with the text that is no list.
    // The three refused calls stored nothing.
    EXPECT_EQ(Valor("select count(*) from CAC_CONTATO where CLIENTE = 504"), QStringLiteral("2"));
}

TEST_F(ContatosCampanha, FreeDayOfASellerAndTheRevisionDescription) {
    ContatosAbertos(3, "16/03/2026");
    const QList<TDateTime> dias = {EncodeDate(2026, 3, 16), EncodeDate(2026, 3, 17)};
    // The 16th already holds three open contacts, the limit of seller 30, so the next day in the
    // list is returned.
    EXPECT_EQ(BuscaDiaLivreVendedor(30, dias), EncodeDate(2026, 3, 17));
    // When none of the days offered is free the result is 0; the function does not look beyond the
    // list.
    EXPECT_EQ(BuscaDiaLivreVendedor(30, {EncodeDate(2026, 3, 16)}), 0);
    EXPECT_EQ(BuscaDiaLivreVendedor(31, dias), 0);  // no seller, no limit
    Executa("insert into OFI_REVISAO_SERVICO (TIPO_REVISAO_SERVICO, DES_REVISAO_SERVICO) values (3, '10.000 km')");
    // The description comes with its leading " - ", ready to be added to another text. An unknown
    // kind gives an empty text, so nothing is added.
    EXPECT_EQ(BuscaDescricaoRevisao(3), QStringLiteral(" - 10.000 km"));
    EXPECT_EQ(BuscaDescricaoRevisao(4), QString());
}

// Distribution over the campaign fixture: sellers 31 and 32 (users 51 and 52, operators of
// department 4) rotate; seller 30 (user 41) is the session user's own.
class Distribuicao : public ContatosCampanha {
protected:
    void SetUp() override {
        ContatosCampanha::SetUp();
        // Sellers 31 and 32 differ in FUNCAO, 'O' and 'V', which decides a case in the last test.
        // Neither is given a daily limit.
        Executa("insert into FAT_VENDEDOR (EMPRESA, REVENDA, VENDEDOR, USUARIO, DEPARTAMENTO, FUNCAO) values (1, 1, "
                "31, 51, 4, 'O')");
        Executa("insert into FAT_VENDEDOR (EMPRESA, REVENDA, VENDEDOR, USUARIO, DEPARTAMENTO, FUNCAO) values (1, 1, "
                "32, 52, 4, 'V')");
        // The seller of the session's user, who receives the second contact when a campaign goes
        // to both.
        Aplicacao->VendedorUsuario = 30;
        d.psLcOrigem = QStringLiteral("P");
        // One seller number per line; the order is the order of rotation.
        d.plstVendedorCampanha = QStringLiteral("31\n32\n");
        d.pedtDescricaoContatoGerado = QStringLiteral("Oferta de revisão");
    }
    // Builds the customer list as a data packet. With origem set, each row also names revision
    // kind 3 and branch 1.2 as the customer's own.
    static TDataPacket Clientes(const QList<int>& clientes, bool origem = false) {
        TClientDataSet ds;
        ds.FieldDefs.Add(QStringLiteral("CLIENTE"), ftInteger);
        if (origem) {
            ds.FieldDefs.Add(QStringLiteral("TIPO_REVISAO_SERVICO"), ftInteger);
            ds.FieldDefs.Add(QStringLiteral("EMPRESA_ORIGEM"), ftInteger);
            ds.FieldDefs.Add(QStringLiteral("REVENDA_ORIGEM"), ftInteger);
        }
        // The field definitions have to be complete by now, because the columns are created from
        // them here.
        ds.CreateDataSet();
        for (int cliente : clientes) {
            ds.Append();
            ds.FieldByName(QStringLiteral("CLIENTE")).SetAsInteger(cliente);
            if (origem) {
                ds.FieldByName(QStringLiteral("TIPO_REVISAO_SERVICO")).SetAsInteger(3);
                ds.FieldByName(QStringLiteral("EMPRESA_ORIGEM")).SetAsInteger(1);
                ds.FieldByName(QStringLiteral("REVENDA_ORIGEM")).SetAsInteger(2);
            }
            ds.Post();
        }
        return ds.Data();
    }
    // Customer, user, branch and day of each contact made, in number order.
    QString Contatos() {
        QStringList linhas;
        // The customer range leaves out the rows of ContatosAbertos, which have no customer. A
        // result such as "504:51@1 16/03" reads customer 504, user 51, branch 1, 16 March.
        auto cursor = banco.Connection().OpenCursor(QStringLiteral(
            "select CLIENTE || ':' || USUARIO_ENCAMINHADO || '@' || REVENDA || ' ' || TO_CHAR(DTA_CONTATO, 'DD/MM') "
            "from CAC_CONTATO where CLIENTE between 500 and 600 order by EMPRESA, REVENDA, CONTATO"));
        while (cursor->Next()) {
            linhas.append(cursor->Value(0).toString());
        }
        return linhas.join(QStringLiteral(", "));
    }

    TDistribuicaoContatos d;
};

TEST_F(Distribuicao, WithoutASellerTheListRotates) {
    d.pClientes = Clientes({504, 505, 506});
    // Given explicitly, so the second call below looks for an open contact of exactly the kind the
    // first one made.
    d.piLcTipoContato = d.piLcSubTipoContato = d.piLcFormaContato = d.piLcOrigemTrafego = 1;
    geral->DistribuiContatos(d, EncodeDate(2026, 3, 16));
    // With two sellers and three customers, the third customer goes back to the first seller.
    EXPECT_EQ(Contatos(), QStringLiteral("504:51@1 16/03, 505:52@1 16/03, 506:51@1 16/03"));
    // Asked to skip customers with an open contact of the same kind, nobody gets a second one.
    d.pckbVerificarContatoAberto = true;
    geral->DistribuiContatos(d, EncodeDate(2026, 3, 16));
    EXPECT_EQ(Valor("select count(*) from CAC_CONTATO where CLIENTE between 500 and 600"), QStringLiteral("3"));
}

TEST_F(Distribuicao, TheCustomersSellerComesFirstAndACampaignForBothGoesTwice) {
    TClientDataSet vendedores;
    for (const char* campo : {"EMPRESA", "REVENDA", "VENDEDOR", "CLIENTE"}) {
        vendedores.FieldDefs.Add(QLatin1String(campo), ftInteger);
    }
    vendedores.CreateDataSet();
    // Customer 505 already has seller 32; 504 has no entry and depends on the list.
    vendedores.AppendRecord({1, 1, 32, 505});
    d.pcdsVenCliente = vendedores.Data();
    // Sellers are named as company.branch.seller. Here they are quoted and separated by commas,
    // while a later test passes one without quotes; both forms are accepted.
    d.pedtSelVendedorCampanha = QStringLiteral("'1.1.31', '1.1.32'");
    d.pClientes = Clientes({504, 505});
    d.pedtSelCampanha = QStringLiteral("Revisão de outono");
    d.pCampanha = 12;
    d.pDestino = QStringLiteral("T");
    // No start day is given, and the contacts fall on the processing date, 16/03.
    geral->DistribuiContatos(d, 0);
    // 504 takes the list's first seller and the user's own; 505 its own seller, then the list has
    // moved on once.
    EXPECT_EQ(Contatos(), QStringLiteral("504:51@1 16/03, 504:41@1 16/03, 505:52@1 16/03, 505:41@1 16/03"));
    // All four contacts carry the campaign and its type 'O', although the request asked for origin
    // 'P'.
    EXPECT_EQ(Valor("select count(*) from CAC_CONTATO where CAMPANHA = 12 and ORIGEM = 'O'"), QStringLiteral("4"));
}

TEST_F(Distribuicao, ARevisionWithoutSellerOpensInTheCustomersBranch) {
    // Seller 33 is user 51 in branch 2. A revision contact needs its user to be a seller of the
    // contact's branch, so without this row the call would be refused.
    Executa("insert into FAT_VENDEDOR (EMPRESA, REVENDA, VENDEDOR, USUARIO, DEPARTAMENTO) values (1, 2, 33, 51, 4)");
    Executa("insert into OFI_REVISAO_SERVICO (TIPO_REVISAO_SERVICO, DES_REVISAO_SERVICO) values (3, '10.000 km')");
    d.psLcOrigem = QStringLiteral("R");
    d.pClientes = Clientes({504}, true);
    geral->DistribuiContatos(d, EncodeDate(2026, 3, 16));
    // The user comes from the first seller of the list, the branch from the customer's row.
    EXPECT_EQ(Contatos(), QStringLiteral("504:51@2 16/03"));
    // The text of the request is followed by the result of BuscaDescricaoRevisao for kind 3.
    EXPECT_EQ(Valor("select DES_CONTATO from CAC_CONTATO where CLIENTE = 504"),
              QStringLiteral("Oferta de revisão - 10.000 km"));
}

TEST_F(Distribuicao, ASellerAtTheLimitIsScheduledOnHisNextFreeDay) {
    // Turns on the use of the sellers' daily limits for the branch.
    Executa("insert into CAC_PARAMETRO (EMPRESA, REVENDA, UTILIZAR_NRO_CONTATOS) values (1, 1, 'S')");
    ContatosAbertos(3, "16/03/2026");
    // Seller 30 alone is in the list, so the day has to move, since no other seller could take the
    // contact.
    d.plstVendedorCampanha = QStringLiteral("30");
    d.pClientes = Clientes({504});
    geral->DistribuiContatos(d, EncodeDate(2026, 3, 16));
    // The 16th is full with three contacts, and the 17th, a Tuesday, is the next working day.
    EXPECT_EQ(Contatos(), QStringLiteral("504:41@1 17/03"));
}

// An empty list with no seller for a customer stops there, naming the customer; the contacts
// made before stay.
TEST_F(Distribuicao, NoSellerAndAnEmptyListStopsNamingTheCustomer) {
    TClientDataSet vendedores;
    for (const char* campo : {"EMPRESA", "REVENDA", "VENDEDOR", "CLIENTE"}) {
        vendedores.FieldDefs.Add(QLatin1String(campo), ftInteger);
    }
    vendedores.CreateDataSet();
    // Only customer 504 has a seller of his own, so 505 would need the list that is emptied below.
    vendedores.AppendRecord({1, 1, 31, 504});
    d.pcdsVenCliente = vendedores.Data();
    d.pedtSelVendedorCampanha = QStringLiteral("1.1.31");
    d.plstVendedorCampanha.clear();
    // The distribution stops at 505, so 506, who has no seller either, is not reached and not
    // named.
    d.pClientes = Clientes({504, 505, 506});
    EXPECT_THROW(geral->DistribuiContatos(d, EncodeDate(2026, 3, 16)), EAbort);
    EXPECT_EQ(dialogos.Last().Message.Type, mtError);
    EXPECT_EQ(dialogos.Last().Message.Text,
              QStringLiteral("Nenhum vendedor encontrado para o cliente 505 e a lista de vendedores está vazia."));
    // The contact of 504 remains, so the customers are not stored as one all-or-nothing step. A
    // caller who repeats the run has to allow for it.
    EXPECT_EQ(Contatos(), QStringLiteral("504:51@1 16/03"));
}

// The newest contact's first addressee gives the seller when asked, by function and department.
TEST_F(Distribuicao, TheLastSellerOfTheCustomer) {
    // Contact 9200 first went to user 51 and the newer 9201 to user 52, so the last seller of
    // customer 504 is 32.
    Executa("insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, CLIENTE, USUARIO_ENCAMINHADO_ORIGINAL) values (1, 1, "
            "9200, 504, 51)");
    Executa("insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, CLIENTE, USUARIO_ENCAMINHADO_ORIGINAL) values (1, 1, "
            "9201, 504, 52)");
    const QList<TVendedorCliente> doCliente = {{1, 1, 31, 504}};
    struct Caso {
        // Sellers are written as company.branch.seller and departments as
        // company.branch.department; an empty department text sets no limit.
        const char* vendedores;
        const char* departamentos;
        bool mantem;
        int funcao;
        bool ultimo;
        // The seller number expected, or 0 when none qualifies.
        int esperado;
    };
    // Customer 504 belongs to seller 31, so "1.1.31" finds him and "1.1.30" does not. When he is
    // found, mantem decides whether he stays or gives way to the last seller. The entry "x.1.31"
    // is not numeric throughout and matches nobody.
    for (const Caso& caso : {
             Caso{"1.1.31", "", true, 1, true, 31},       // found and kept
             Caso{"1.1.31", "", false, 1, true, 32},      // the last one's seller takes over
             Caso{"1.1.31", "", false, 0, true, 31},      // 32 is no operator
             Caso{"1.1.30", "", true, 2, true, 32},       // nothing found
             Caso{"1.1.30", "1.1.5", true, 2, true, 0},   // not of the departments
             Caso{"1.1.30", "'1.1.4'", true, 2, true, 32},
             Caso{"1.1.30", "", true, 2, false, 0},
             Caso{"x.1.31", "", true, 2, false, 0},
         }) {
        EXPECT_EQ(BuscaVendedorCliente(504, QString::fromLatin1(caso.vendedores), QString::fromLatin1(caso.departamentos),
                                       caso.mantem, caso.funcao, doCliente, caso.ultimo),
                  caso.esperado)
            << caso.vendedores << " " << caso.departamentos << " " << caso.mantem << caso.funcao << caso.ultimo;
    }
    // Repeats a case that returned 32 above: once the seller is inactive, the same arguments give
    // 0.
    Executa("update FAT_VENDEDOR set ATIVO = 'N' where VENDEDOR = 32");
    EXPECT_EQ(BuscaVendedorCliente(504, QStringLiteral("1.1.30"), {}, true, 2, doCliente, true), 0);
}

}  // namespace
