/*
 * Runs the contact, follow-up and activity routines of TdmCAC against a test database and compares
 * the rows, notices, dialogs and transaction state they leave. ContatoCAC seeds a customer, a
 * department, users and parameters; the fixtures derived from it add follow-ups, lead reporting, a
 * card with activities or a phone call in progress. A test usually adjusts rows or the brand
 * first, then creates the module with CriaCAC() and calls it. Results are read back as text, one
 * string per row with columns joined by a bar and nulls shown as <null>, so column order matters
 * in the expected values.
 */
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include "modules/crm/udmCACServer.h"
#include "platform/data/DataSetProvider.h"
#include "platform/datetime/DateTime.h"
#include "platform/libs/SiblingLibrary.h"
#include "platform/text/NumberText.h"
#include "tests/modules/crm/ParCACNoBanco.h"

namespace {

// Seeds the rows that decide what a new contact writes. Tests change single values of this seed to
// switch a notice or a default off, so a change here reaches the expected rows of every fixture
// derived from it.
class ContatoCAC : public ParCACNoBanco {
protected:
    void SetUp() override {
        ParCACNoBanco::SetUp();
        // Customer 500 meets two notice rules at once: TIPOCLI 2 calls for the users in
        // MAIL_USU_C2, and CLIENTE_VIP calls for user 9, who is named in USU_INDICOU_VIP. Both
        // phones are filled so that tests can tell the first from the second.
        Executa(QStringLiteral(
            "insert into FAT_CLIENTE (CLIENTE, NOME, DDD_TELEFONE, TELEFONE, DDD_CELULAR, CELULAR, TIPOCLI, "
            "CLIENTE_VIP, USU_INDICOU_VIP) values (500, 'ACME PECAS', 11, 987654321, 11, 912345678, '2', "
            "'S', 9)"));
        Executa(QStringLiteral(
            "insert into GER_DEPARTAMENTO (EMPRESA, REVENDA, DEPARTAMENTO, NOME) values (1, 1, 10, "
            "'OFICINA')"));
        for (int usuario : {3, 5, 9}) {
            Executa(
                QStringLiteral("insert into GER_USUARIO (USUARIO, NOME) values (%1, 'U%1')").arg(usuario));
        }
        // Users 3 and 5 receive the category notices. TIPO_ATENDIMENTO 4 is the value a contact
        // gets when its caller passes an empty type.
        Executa(
            QStringLiteral("insert into CAC_PARAMETRO (EMPRESA, REVENDA, MAIL_USU_C2, TIPO_ATENDIMENTO) "
                           "values (1, 1, '3,5', '4')"));
    }
    // A visit of the VIP category-2 customer: two category notices and one VIP notice.
    int ContatoDeVisita(TdmCAC& dm, const QString& descricao) {
        // User 7 opens the contact and user 8 receives it. The service type and traffic type are
        // empty and the agenda is zero, so these columns show the defaults. A result of 0 means
        // that the contact was refused.
        return dm.NovoContato(QStringLiteral("A"), descricao, QStringLiteral("A"), QStringLiteral("V"), 10, 1,
                              1, 7, 8, 500, 2, 3, 0, QString(), QString(), 0, 0);
    }
    // The argument is a table name that may carry its own filter, as in "FAT_CLIENTE where CLIENTE
    // = 600".
    int Conta(const QString& tabelaEFiltro) { return ConexaoDeTeste::Conta(tabelaEFiltro); }
};

TEST_F(ContatoCAC, DrawsInsertsAndReadsBackTheContactWithItsNotices) {
    TdmCAC& dm = CriaCAC();

    const int contato = ContatoDeVisita(dm, QStringLiteral("Cliente d'Avila na loja"));

    ASSERT_EQ(contato, 1);
    ASSERT_TRUE(dm.cdsIncluiContato->Active());
    ASSERT_EQ(dm.cdsIncluiContato->RecordCount(), 1);
    EXPECT_EQ(dm.cdsIncluiContato->FieldByName(QStringLiteral("CONTATO")).AsInteger(), 1);
    // This form drops the apostrophe from the description, so d'Avila is stored as dAvila.
    // NovoContatoTran() keeps it, as its own test shows.
    EXPECT_EQ(dm.cdsIncluiContato->FieldByName(QStringLiteral("DES_CONTATO")).AsString(),
              QStringLiteral("Cliente dAvila na loja"));
    // User 8 appears twice because the receiver is also kept as the original receiver. The 4 comes
    // from CAC_PARAMETRO, since the visit passes no service type; without a campaign or pre-sale
    // those columns are null and not zero.
    EXPECT_EQ(
        Linhas(QStringLiteral("select SITUACAO, ORIGEM, USUARIO_ABRIU, USUARIO_ENCAMINHADO, "
                              "USUARIO_ENCAMINHADO_ORIGINAL, TIPO_ATENDIMENTO, CAMPANHA, PRE_VENDA from "
                              "CAC_CONTATO")),
        QStringList{QStringLiteral("A|V|7|8|8|4|<null>|<null>")});
    // Users 3 and 5 get the category text, which calls the customer Prata, and user 9 gets the VIP
    // text. Sorting by time and then by user keeps the order fixed even when notices share a time.
    EXPECT_EQ(
        Linhas(QStringLiteral("select USUARIO_DESTINO, ASSUNTO, MENSAGEM from GER_MENSAGEM order by "
                              "DTA_MENSAGEM, USUARIO_DESTINO")),
        (QStringList{
            QStringLiteral(
                "3|VISITA DE CLIENTE ESPECIAL|Foi aberto um contato para o cliente Prata [ACME PECAS] "
                "no departamento de OFICINA"),
            QStringLiteral(
                "5|VISITA DE CLIENTE ESPECIAL|Foi aberto um contato para o cliente Prata [ACME PECAS] "
                "no departamento de OFICINA"),
            QStringLiteral("9|VISITA DE CLIENTE VIP|Foi aberto um contato para o cliente VIP [ACME PECAS] no "
                           "departamento de OFICINA")}));
    EXPECT_TRUE(mensagens.isEmpty());
}

TEST_F(ContatoCAC, KeepsTheNineDigitPhonesOfTheCustomerInTheNewRow) {
    TdmCAC& dm = CriaCAC();

    ContatoDeEntrada(dm, 500);

    EXPECT_EQ(Linhas(QStringLiteral(
                  "select DDD_1, TELEFONE_1, MELHOR_TELEFONE, DDD_2, TELEFONE_2 from CAC_CONTATO")),
              QStringList{QStringLiteral("11|987654321|1|11|912345678")});
}

TEST_F(ContatoCAC, AnUnknownCustomerLeavesThePhonesEmpty) {
    TdmCAC& dm = CriaCAC();

    ContatoDeEntrada(dm, 999);

    // Customer 999 is not in FAT_CLIENTE. The contact is still written, with null phones instead
    // of zeros.
    EXPECT_EQ(Linhas(QStringLiteral(
                  "select DDD_1, TELEFONE_1, MELHOR_TELEFONE, DDD_2, TELEFONE_2 from CAC_CONTATO")),
              QStringList{QStringLiteral("<null>|<null>|<null>|<null>|<null>")});
}

// An incoming-invoice contact gets the processing date with the database's time of day, sends no
// notice, and two of them in one second keep distinct, ordered times without waiting.
TEST_F(ContatoCAC, ContactsOfOneSecondKeepDistinctTimesWithoutWaiting) {
    TdmCAC& dm = CriaCAC();
    // Three contacts are needed for the time limit to prove anything. If each one waited for the
    // next full second, the second could be lucky and wait a few milliseconds, but the third would
    // then wait a whole second and pass the 900 ms limit.
    QElapsedTimer relogio;
    relogio.start();

    const int primeiro = ContatoDeEntrada(dm, 500);
    const int segundo = ContatoDeEntrada(dm, 500);
    const int terceiro = ContatoDeEntrada(dm, 500);

    EXPECT_LT(relogio.elapsed(), 900);
    EXPECT_EQ(QList<int>({primeiro, segundo, terceiro}), QList<int>({1, 2, 3}));
    TSQLDataSet datas(nullptr);
    datas.SetSQLConnection(&banco.Connection());
    datas.SetCommandText(QStringLiteral("select DTA_CONTATO from CAC_CONTATO order by CONTATO"));
    datas.Open();
    QList<double> horas;
    for (datas.First(); !datas.Eof(); datas.Next()) {
        horas.append(datas.Fields(0).AsDateTime());
    }
    ASSERT_EQ(horas.size(), 3);
    // Int() drops the time of day, so this checks only the date. The strict comparisons below
    // check that no two contacts share a time and that times follow the contact numbers.
    EXPECT_EQ(Int(horas[0]), EncodeDate(2026, 3, 14));
    EXPECT_LT(horas[0], horas[1]);
    EXPECT_LT(horas[1], horas[2]);
    EXPECT_EQ(Conta(QStringLiteral("GER_MENSAGEM")), 0);
}

// A branch with thousands of contacts, an hour of them ahead of the clock (a burst of an earlier
// run): the new contact's time reads one row, not every later contact, and runs at most a minute
// ahead of the clock while keeping after the latest one it can.
TEST_F(ContatoCAC, TheContactTimeReadsOneRowAndStaysWithinAMinuteOfTheClock) {
    TdmCAC& dm = CriaCAC();
    const int primeiro = ContatoDeEntrada(dm, 500);
    // Reads the stored time of one contact through a query of its own, opened anew on each call.
    const auto HoraDe = [&](int contato) {
        TSQLDataSet hora(nullptr);
        hora.SetSQLConnection(&banco.Connection());
        hora.SetCommandText(
            QStringLiteral("select DTA_CONTATO from CAC_CONTATO where CONTATO = %1").arg(contato));
        hora.Open();
        return hora.Fields(0).AsDateTime();
    };
    // The time of the first contact serves as the reference clock for both the seeded burst and
    // the final check.
    const double agora = HoraDe(primeiro);
    TParams inicio;
    inicio.CreateParam(ftDateTime, QStringLiteral("INICIO")).SetAsDateTime(agora);
    banco.Connection().Execute(
        QStringLiteral("insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, DTA_CONTATO, SITUACAO) "
                       "with recursive N(I) as (select 1 union all select I + 1 from N where I < 3600) "
                       "select 1, 1, 1000 + I, :INICIO + I / 86400.0, 'F' from N"),
        &inicio);
    // The count is taken on the connection the program uses, after the seeding, and compared as a
    // difference. HoraDe() is called again only after that comparison, so its own read is not
    // counted.
    TSQLConnection& doPrograma = *dmConexao->SQLConnection;
    const qint64 lidas = doPrograma.StatementCounts().RowsRead;

    const int contato = ContatoDeEntrada(dm, 500);

    ASSERT_GT(contato, 0);
    // A scan of the later contacts would read about 3600 rows; the limit of 100 leaves room for
    // the other lookups of a new contact.
    EXPECT_LT(doPrograma.StatementCounts().RowsRead - lidas, 100);
    const double segundos = (HoraDe(contato) - agora) * 86400.0;
    EXPECT_GE(segundos, 0);
    // The difference is measured from the first contact, not from the present clock. The bound is
    // therefore the minute allowed ahead plus two seconds for the time the test itself has used.
    EXPECT_LE(segundos, 62);
}

// The row is refused (a description longer than the column): the number goes back to the counter,
// the notices written before the insert go too, and the reason reaches the caller.
TEST_F(ContatoCAC, AFailingInsertLeavesNoRowNoNoticeAndNoLostNumber) {
    TdmCAC& dm = CriaCAC();

    // The 2001 characters make the insert itself fail, after the number has been drawn and the
    // three notices of a visit have been written. That is the latest point of failure, with the
    // most to undo.
    const int contato = ContatoDeVisita(dm, QString(2001, QLatin1Char('X')));

    EXPECT_EQ(contato, 0);
    EXPECT_EQ(mensagens, QStringList{QStringLiteral("mtError#$#Erro na gravação do contato.")});
    EXPECT_EQ(Conta(QStringLiteral("CAC_CONTATO")), 0);
    EXPECT_EQ(Conta(QStringLiteral("GER_MENSAGEM")), 0);
    // After the failure the dataset is open but empty, so a caller that looks at it finds no row
    // of an earlier contact.
    EXPECT_TRUE(dm.cdsIncluiContato->Active());
    EXPECT_EQ(dm.cdsIncluiContato->RecordCount(), 0);
    EXPECT_FALSE(dmConexao->SQLConnection->InTransaction());

    // Getting 1 proves that the refused contact gave its number back; a number lost to it would
    // make this 2.
    EXPECT_EQ(ContatoDeVisita(dm, QStringLiteral("Segunda visita")), 1);
}

// Inside an imported invoice's transaction a refused contact undoes only itself.
TEST_F(ContatoCAC, AFailingInsertInsideTheCallersTransactionUndoesOnlyItself) {
    TdmCAC& dm = CriaCAC();
    TSQLConnection& conexao = *dmConexao->SQLConnection;
    // The caller's transaction is open before the contact starts, so the contact must not commit
    // it or roll it back. Customer 600 is written first as the witness: undoing too much would
    // lose that row.
    conexao.StartTransaction();
    conexao.Execute(QStringLiteral("insert into FAT_CLIENTE (CLIENTE, NOME) values (600, 'DA NOTA')"));

    EXPECT_EQ(ContatoDeVisita(dm, QString(2001, QLatin1Char('X'))), 0);
    // The second visit gets number 1, so the counter was restored inside the transaction that is
    // still open. The commit below then has to keep both customer 600 and this contact.
    EXPECT_EQ(ContatoDeVisita(dm, QStringLiteral("Visita")), 1);
    ASSERT_TRUE(conexao.InTransaction());
    conexao.Commit();

    EXPECT_EQ(Conta(QStringLiteral("FAT_CLIENTE where CLIENTE = 600")), 1);
    EXPECT_EQ(Conta(QStringLiteral("CAC_CONTATO")), 1);
}

TEST_F(ContatoCAC, TheCompanyFormReadsTheRowBackFromTheBranchItWasWrittenIn) {
    TdmCAC& dm = CriaCAC();

    // This overload takes the pair 1, 2 after the usual arguments, the company and branch the row
    // is written in. Reading back from branch 1 would find no row, so the dataset must be opened
    // with the same pair.
    const int contato =
        dm.NovoContato(QStringLiteral("F"), QStringLiteral("NOTA FISCAL ENTRADA"), QStringLiteral("P"),
                       QStringLiteral("E"), 10, 1, 1, 7, 7, 500, 2, 3, 1, 2, 0, QString(), QString(), 0, 0);

    ASSERT_EQ(contato, 1);
    ASSERT_EQ(dm.cdsIncluiContato->RecordCount(), 1);
    EXPECT_EQ(dm.cdsIncluiContato->FieldByName(QStringLiteral("REVENDA")).AsInteger(), 2);
}

TEST_F(ContatoCAC, TheNumberOnlyFormWritesTheContactWithoutReadingItBack) {
    TdmCAC& dm = CriaCAC();
    // The first contact leaves the dataset open on its row. Without this step, finding it closed
    // at the end would not show that NovoContatoSemReler() closes it.
    ASSERT_EQ(ContatoDeVisita(dm, QStringLiteral("Visita")), 1);
    ASSERT_TRUE(dm.cdsIncluiContato->Active());

    const int contato = dm.NovoContatoSemReler(QStringLiteral("F"), QStringLiteral("NOTA FISCAL ENTRADA"),
                                               QStringLiteral("P"), QStringLiteral("E"), 10, 1, 1, 7, 7, 500,
                                               2, 3, 0, QString(), QString(), 0, 0);

    EXPECT_EQ(contato, 2);
    EXPECT_FALSE(dm.cdsIncluiContato->Active());
    EXPECT_EQ(Linhas(QStringLiteral("select EMPRESA, REVENDA, DES_CONTATO, CLIENTE from CAC_CONTATO where "
                                    "CONTATO = 2")),
              QStringList{QStringLiteral("1|1|NOTA FISCAL ENTRADA|500")});
}

// Each contact writes its own optional columns: one without agenda, traffic type or phones leaves
// them null whatever the contact before it wrote.
TEST_F(ContatoCAC, EachContactWritesOnlyItsOwnOptionalColumns) {
    Executa(QStringLiteral("insert into FAT_CLIENTE (CLIENTE, NOME) values (501, 'SEM FONE')"));
    TdmCAC& dm = CriaCAC();

    // Fills all the optional values: type 5, traffic LOJA, agenda 3/2026 and, through customer
    // 500, both phones. The next call passes none of them.
    ASSERT_EQ(dm.NovoContatoSemReler(QStringLiteral("A"), QStringLiteral("Primeiro"), QStringLiteral("A"),
                                     QStringLiteral("P"), 10, 1, 1, 7, 8, 500, 2, 3, 0, QStringLiteral("5"),
                                     QStringLiteral("LOJA"), 2026, 3),
              1);
    ASSERT_EQ(dm.NovoContatoSemReler(QStringLiteral("F"), QStringLiteral("Segundo"), QStringLiteral("P"),
                                     QStringLiteral("E"), 10, 1, 1, 7, 7, 501, 2, 3, 0, QString(), QString(),
                                     0, 0),
              2);

    // In the second row the empty type becomes the default 4, while the empty traffic text and the
    // zero year and month become null. Customer 501 has no phones, so nothing of the first
    // contact's phones may appear there.
    EXPECT_EQ(Linhas(QStringLiteral(
                  "select CONTATO, SITUACAO, DES_CONTATO, ATIVO_PASSIVO, ORIGEM, USUARIO_ENCAMINHADO, "
                  "CLIENTE, TIPO_ATENDIMENTO, TIPO_TRAFEGO, ANO_AGENDAMENTO, MES_AGENDAMENTO, DDD_1, "
                  "TELEFONE_1, MELHOR_TELEFONE, TELEFONE_2 from CAC_CONTATO order by CONTATO")),
              (QStringList{QStringLiteral("1|A|Primeiro|A|P|8|500|5|LOJA|2026|3|11|987654321|1|912345678"),
                           QStringLiteral("2|F|Segundo|P|E|7|501|4|<null>|<null>|<null>|<null>|<null>|<null>|"
                                          "<null>")}));
}

TEST_F(ContatoCAC, RefreshesThePhonesOfTheCustomersOtherOpenContactsOnly) {
    // One contact for each case: 90 is open with an old phone, 91 is closed with the same old
    // phone, and 92 is open and gets the current phones in the update below. Only 90 may change.
    Executa(QStringLiteral(
        "insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, SITUACAO, CLIENTE, TELEFONE_1) values "
        "(1, 1, 90, 'A', 500, 1234), (1, 1, 91, 'F', 500, 1234), (1, 1, 92, 'A', 500, 987654321)"));
    Executa(QStringLiteral(
        "update CAC_CONTATO set DDD_1 = 11, DDD_2 = 11, TELEFONE_2 = 912345678 where CONTATO = 92"));
    // The counter starts at 100 so that the new contact does not collide with 90 to 92, and so
    // that the filter CONTATO < 100 below leaves it out.
    Executa(QStringLiteral(
        "insert into GER_NUMERADOR (EMPRESA, REVENDA, NUMERADOR, TABELA, PROXIMO_NUMERO) values "
        "(1, 1, 'CONTATO', 'CAC_CONTATO', 100)"));
    TdmCAC& dm = CriaCAC();

    ASSERT_EQ(ContatoDeEntrada(dm, 500), 100);

    EXPECT_EQ(
        Linhas(QStringLiteral("select CONTATO, DDD_1, TELEFONE_1, DDD_2, TELEFONE_2 from CAC_CONTATO where "
                              "CONTATO < 100 order by CONTATO")),
        (QStringList{QStringLiteral("90|11|987654321|11|912345678"),
                     QStringLiteral("91|<null>|1234|<null>|<null>"),
                     QStringLiteral("92|11|987654321|11|912345678")}));
}

TEST_F(ContatoCAC, DrawsAPreSaleNumberWhenAsked) {
    TdmCAC& dm = CriaCAC();
    // The flag belongs to the module and stays set until it is changed, so it applies to each
    // contact created meanwhile. The drawn number is read from iPbPrevenda() after the call.
    dm.setbPbPrevenda(true);

    ContatoDeEntrada(dm, 500);
    EXPECT_EQ(dm.iPbPrevenda(), 1);
    dm.setbPbPrevenda(false);
    ContatoDeEntrada(dm, 500);

    // A contact without a pre-sale resets the number to 0, so a caller cannot take the 1 of the
    // contact before it for its own.
    EXPECT_EQ(dm.iPbPrevenda(), 0);
    EXPECT_EQ(Linhas(QStringLiteral("select PRE_VENDA from CAC_CONTATO order by CONTATO")),
              (QStringList{QStringLiteral("1"), QStringLiteral("<null>")}));
}

TEST_F(ContatoCAC, NotifiesTheComplaintWatchersOfACustomerWithAComplaint) {
    // Clearing MAIL_USU_C2 here and the VIP mark below silences the two notices the seed would
    // cause. The single message expected at the end can then come only from the complaint rule.
    Executa(
        QStringLiteral("update CAC_PARAMETRO set ALERTA_CLIENTE_RECLAMACAO = 'S', "
                       "USU_ALERTA_CLIENTE_RECLAMACAO = '3', MAIL_USU_C2 = null"));
    Executa(QStringLiteral("update FAT_CLIENTE set CLIENTE_VIP = 'N'"));
    Executa(
        QStringLiteral("insert into CAC_TIPO_CONTATO (EMPRESA, TIPO_CONTATO, DES_TIPO_CONTATO) values (1, 4, "
                       "'RECLAMAÇÃO')"));
    // The complaint is found in the customer's past contacts: this one is already closed, and its
    // type 4 is described as RECLAMAÇÃO. The new contact itself is no complaint.
    Executa(QStringLiteral(
        "insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, SITUACAO, CLIENTE, TIPO_CONTATO) values "
        "(1, 1, 90, 'F', 500, 4)"));
    TdmCAC& dm = CriaCAC();

    dm.NovoContato(QStringLiteral("A"), QStringLiteral("Balcao"), QStringLiteral("A"), QStringLiteral("P"),
                   10, 1, 1, 7, 7, 500, 2, 3, 0, QString(), QString(), 0, 0);

    EXPECT_EQ(Linhas(QStringLiteral("select USUARIO_DESTINO, ASSUNTO, MENSAGEM from GER_MENSAGEM")),
              QStringList{QStringLiteral(
                  "3|ATENDIMENTO P/CLIENTE COM RECLAMAÇÃO|Foi aberto um contato para o cliente "
                  "[ACME PECAS] no departamento de OFICINA")});
}

// Texts reach the statement as values: an apostrophe is stored as typed.
TEST_F(ContatoCAC, TheTransactionalFormBindsItsTexts) {
    TdmCAC& dm = CriaCAC();
    // NovoContatoTran() works inside a transaction that the caller opens and commits, unlike
    // NovoContato(), which the other tests also call without one.
    dmConexao->SQLConnection->StartTransaction();

    const int contato =
        dm.NovoContatoTran(QStringLiteral("A"), QStringLiteral("Pedido d'Avila"), QStringLiteral("A"),
                           QStringLiteral("P"), 10, 1, 1, 7, 7, 500, 2, 3, QString(), QStringLiteral("5'"),
                           QStringLiteral("11"), QStringLiteral("987654321"), QString(), QString(), 0);
    dmConexao->SQLConnection->Commit();

    EXPECT_EQ(contato, 1);
    // The phones are those passed in, not those of the customer: the second is empty and stays
    // null although customer 500 has a mobile number. The empty service type still becomes 4.
    EXPECT_EQ(Linhas(QStringLiteral(
                  "select DES_CONTATO, TIPO_TRAFEGO, TIPO_ATENDIMENTO, DDD_1, TELEFONE_1, TELEFONE_2 "
                  "from CAC_CONTATO")),
              QStringList{QStringLiteral("Pedido d'Avila|5'|4|11|987654321|<null>")});
}

TEST_F(ContatoCAC, TheContactViewIsAuditedAndAppliedAtOnce) {
    TdmCAC& dm = CriaCAC();
    const int contato = ContatoDeEntrada(dm, 500);

    // The new contact has left its row current in the dataset, so it can be edited without a
    // search.
    dm.cdsIncluiContato->Edit();
    dm.cdsIncluiContato->FieldByName(QStringLiteral("CLIENTE")).SetAsInteger(501);
    dm.cdsIncluiContato->Post();

    // Post alone sends the change to the database. No ApplyUpdates call is made here, and nothing
    // stays pending.
    EXPECT_EQ(dm.cdsIncluiContato->ChangeCount(), 0);
    EXPECT_EQ(Linhas(QStringLiteral("select CLIENTE from CAC_CONTATO where CONTATO = %1").arg(contato)),
              QStringList{QStringLiteral("501")});
    // The log holds one item, for the one field that changed, with its old and new values. The key
    // text 1-1-1 joins company, branch and contact number.
    EXPECT_EQ(
        Linhas(QStringLiteral("select L.TABELA, L.TIPO_ALTERACAO, I.CAMPO, I.VALOR_ANTERIOR, I.VALOR_ATUAL, "
                              "I.CONTEUDO_CHAVE from GER_LOG_CADASTROS L, GER_LOG_CADASTROS_ITENS I where "
                              "I.LOG_CADASTROS = L.LOG_CADASTROS")),
        QStringList{QStringLiteral("CAC_CONTATO|A|CLIENTE|500|501|1-1-1")});
}

TEST_F(ContatoCAC, APurchaseInterestTakesTheNextNumberOfTheOneCounter) {
    TdmCAC& dm = CriaCAC();

    // The two interests belong to different companies and branches, yet get 1 and 2, so the number
    // is unique across all of them. Contacts 40 and 41 have no rows in this test; the interest is
    // written without them.
    EXPECT_EQ(dm.NovoInteresse(1, 2, 40, 2026, QStringLiteral("SEDAN"), QStringLiteral("N"),
                               QStringLiteral("F"), QString(), 1, 95000.5),
              1);
    EXPECT_EQ(dm.NovoInteresse(2, 1, 41, 2025, QStringLiteral("PICAPE"), QStringLiteral("U"),
                               QStringLiteral("D"), QStringLiteral("9BW000"), 2, 80000),
              2);

    EXPECT_EQ(Linhas(QStringLiteral(
                  "select INTERESSE, EMPRESA, REVENDA, CONTATO, MODELO, TIPO_MOEDA, PRETENDIDO_NU, "
                  "PRECO from CAC_INTERESSE order by INTERESSE")),
              (QStringList{QStringLiteral("1|1|2|40|SEDAN|R|N|95000.5"),
                           QStringLiteral("2|2|1|41|PICAPE|R|U|80000")}));
}

TEST_F(ContatoCAC, TheBranchOfTheRenaultEditionFillsTheLeadColumnsOfAVisitOnly) {
    Aplicacao->SetMarca(QStringLiteral("RENA"));
    Executa(QStringLiteral("insert into REN_PARAMETRO (EMPRESA, REVENDA, NUMERO_DN) values (1, 1, '07123')"));
    // These three rows link the customer to the brand: customer 500 owns chassis 93Y000, that
    // chassis has MOLICAR M1, and M1 belongs to RENAULT. This chain is what puts the S in
    // EH_CLIENTE_RENAULT.
    Executa(QStringLiteral("insert into OFI_FICHA_PROPRIETARIO (CHASSI, CLIENTE) values ('93Y000', 500)"));
    Executa(QStringLiteral("insert into OFI_FICHA_SEGUIMENTO (CHASSI, MOLICAR) values ('93Y000', 'M1')"));
    Executa(QStringLiteral("insert into REN_MOLICAR (MOLICAR, MARCA) values ('M1', 'RENAULT')"));
    TdmCAC& dm = CriaCAC();

    ContatoDeVisita(dm, QStringLiteral("Visita"));
    dm.NovoContato(QStringLiteral("A"), QStringLiteral("Balcao"), QStringLiteral("A"), QStringLiteral("P"),
                   10, 1, 1, 7, 7, 500, 2, 3, 0, QString(), QString(), 0, 0);

    // The last column compares the lead date with the contact date in SQL: 1 means equal, and a
    // null lead date gives null. The second contact has origin P instead of V, so all eight
    // columns are null.
    EXPECT_EQ(Linhas(QStringLiteral(
                  "select CODIGO_LEAD_NA_RENAULT, CODIGO_LEAD_NA_ORIGEM, STATUS_LEADS, NUMERO_DN, "
                  "EH_CLIENTE_RENAULT, SITUACAO_CONTEMPLACAO, HORARIO_ATENDIMENTO, "
                  "DTA_LEADS_ORIGEM = DTA_CONTATO from CAC_CONTATO order by CONTATO")),
              (QStringList{QStringLiteral("1|1|4|07123|S|*|01|1"),
                           QStringLiteral("<null>|<null>|<null>|<null>|<null>|<null>|<null>|<null>")}));
}

TEST_F(ContatoCAC, TheRegisterOfActivitiesMarksItsKeyAndHidesTheReservedRows) {
    Executa(
        QStringLiteral("insert into CAC_RAMO_ATIVIDADE (RAMO_ATIVIDADE, DES_RAMO_ATIVIDADE) values (1, 'A'), "
                       "(9999, 'RESERVADO')"));
    TdmCAC& dm = CriaCAC();
    TSQLDataSet& ramo = dm.Servidor()->DataSetPorNome(QStringLiteral("sdsRamoAtividade"));

    ramo.Open();

    // Two rows are in the table and one is returned; row 9999 is held back by the dataset's own
    // query.
    EXPECT_EQ(ramo.RecordCount(), 1);
    // The key field carries the key and where flags as well, which lets an update locate its row.
    // The description is only updated and takes no part in the search.
    EXPECT_EQ(ramo.FieldByName(QStringLiteral("RAMO_ATIVIDADE")).ProviderFlags,
              pfInUpdate | pfInWhere | pfInKey);
    EXPECT_EQ(ramo.FieldByName(QStringLiteral("DES_RAMO_ATIVIDADE")).ProviderFlags, unsigned(pfInUpdate));
    ramo.Close();
}

TEST_F(ContatoCAC, ARefusedStartOfTheCRMLibraryIsReported) {
    // The version has to be set before CriaCAC(), because the library is started while the module
    // is being created. A refusal does not throw: the module exists, CRMIniciado() is false and a
    // dialog names the version.
    Aplicacao->VersaoBD = QStringLiteral("4.90");

    TdmCAC& dm = CriaCAC();

    EXPECT_FALSE(dm.Servidor()->CRMIniciado());
    EXPECT_EQ(dialogos.Last().Message.Type, mtError);
    EXPECT_TRUE(dialogos.Last().Message.Text.contains(QStringLiteral("4.90")));
}

TEST_F(ContatoCAC, StartsTheCRMLibraryForTheSession) {
    TdmCAC& dm = CriaCAC();

    EXPECT_TRUE(dm.Servidor()->CRMIniciado());
    EXPECT_TRUE(dialogos.Shown().empty());
}

}  // namespace

namespace {

class ProvidenciaCAC : public ContatoCAC {
protected:
    int Providencia(TdmCAC& dm, int contato, const QString& descricao, TDateTime novoContato, QString& erro,
                    const QString& resgate = QString(), const QString& outros = QString()) {
        // User 7 writes the follow-up and passes it to user 8. A positive result is the number of
        // the follow-up; -1 means refusal, with the reason in erro.
        return dm.NovaProvidencia(1, 1, contato, 7, 8, 2, 3, descricao, novoContato, 0, erro,
                                  QStringLiteral("S"), QStringLiteral("N"), QStringLiteral("L"),
                                  QStringLiteral("S"), QString(), resgate, outros);
    }
};

TEST_F(ProvidenciaCAC, TheLibraryWritesNumberedFollowUpsOfAnOpenContact) {
    TdmCAC& dm = CriaCAC();
    const int contato = ContatoDeVisita(dm, QStringLiteral("Visita"));
    QString erro;

    EXPECT_EQ(
        Providencia(dm, contato, QStringLiteral("Ligou"), EncodeDateTime(2026, 4, 1, 9, 30, 0, 0), erro), 1);
    // With resgate set to S and a text in outros, the description is completed to "Retorno - Sem
    // interesse". The first call leaves both empty and keeps its text as given.
    EXPECT_EQ(Providencia(dm, contato, QStringLiteral("Retorno"), 0, erro, QStringLiteral("S"),
                          QStringLiteral("Sem interesse")),
              2);

    EXPECT_TRUE(erro.isEmpty());
    EXPECT_FALSE(dmConexao->SQLConnection->InTransaction());
    EXPECT_EQ(Linhas(QStringLiteral(
                  "select PROVIDENCIA, USUARIO, FORMA_CONTATO, DES_PROVIDENCIA, USUARIO_ENCAMINHADO, "
                  "AGENDA_TIPO_PROV, RECLAMACAO from CAC_PROVIDENCIA order by PROVIDENCIA")),
              (QStringList{QStringLiteral("1|7|2|Ligou|8|L|S"),
                           QStringLiteral("2|7|2|Retorno - Sem interesse|8|L|S")}));
    // The follow-up also updates its contact. Of the two values 2 and 3 passed by Providencia(),
    // the 2 is stored as FORMA_CONTATO of the follow-up and the 3 as that of the contact.
    EXPECT_EQ(Linhas(QStringLiteral("select FORMA_CONTATO, USUARIO_ENCAMINHADO from CAC_CONTATO")),
              QStringList{QStringLiteral("3|8")});
}

// Every form of the follow-up hands the reason of a refusal back, and nothing stays written.
TEST_F(ProvidenciaCAC, ARefusedFollowUpAnswersMinusOneWithItsReason) {
    TdmCAC& dm = CriaCAC();
    // An incoming-invoice contact is closed from the start, which gives the second refusal without
    // a separate closing step.
    const int fechado = ContatoDeEntrada(dm, 500);
    struct Caso {
        int contato;
        QString descricao;
        QString motivo;
    };
    const Caso casos[] = {
        {99, QStringLiteral("Ligou"), QStringLiteral("Contato [99] não encontrado.")},
        {fechado, QStringLiteral("Ligou"), QStringLiteral("Contato [%1] não está aberto.").arg(fechado)},
    };
    for (const Caso& caso : casos) {
        // A fresh text for each case, so a reason cannot carry over from the case before.
        QString erro;
        EXPECT_EQ(Providencia(dm, caso.contato, caso.descricao, 0, erro), -1);
        EXPECT_EQ(erro, QStringLiteral("Não foi possível criar a providência.\r\n") + caso.motivo);
    }
    QString erro;
    // This form hands back the same reason, but only the end of its text is compared here.
    EXPECT_EQ(dm.NovaProvidenciaMsgErro(1, 1, 99, 7, 7, 2, 3, QStringLiteral("x"), 0, 0, erro, QString(),
                                        QString(), QString(), QString(), QString(), QString(), QString()),
              -1);
    EXPECT_TRUE(erro.endsWith(QStringLiteral("Contato [99] não encontrado.")));
    EXPECT_EQ(Conta(QStringLiteral("CAC_PROVIDENCIA")), 0);
    EXPECT_FALSE(dmConexao->SQLConnection->InTransaction());
}

TEST_F(ProvidenciaCAC, ClosesAContactThroughTheLibrary) {
    TdmCAC& dm = CriaCAC();
    const int contato = ContatoDeVisita(dm, QStringLiteral("Visita"));

    dm.FechaContato(1, 1, contato, QStringLiteral("F"), QStringLiteral("R"), EncodeDate(2026, 3, 20));

    EXPECT_EQ(Linhas(QStringLiteral("select SITUACAO, RESULTADO from CAC_CONTATO")),
              QStringList{QStringLiteral("F|R")});
    // Closing has no result to carry an error, so an unknown contact is reported by an exception.
    // The follow-up answers the same situation with -1 and a text.
    EXPECT_THROW(dm.FechaContato(1, 1, 99, QStringLiteral("F"), QStringLiteral("R"), EncodeDate(2026, 3, 20)),
                 ELibraryError);
}

}  // namespace

namespace {

// A branch that reports its VW leads: the follow-ups and closings queue lead updates.
class LeadsVW : public ProvidenciaCAC {
protected:
    void SetUp() override {
        ProvidenciaCAC::SetUp();
        // Switches lead reporting on and stops the category notices. The other rows of ContatoCAC
        // stay as they are.
        Executa(
            QStringLiteral("update CAC_PARAMETRO set UTILIZA_INTEGRACAO_LEADVW = 'S', MAIL_USU_C2 = null"));
    }
    QStringList Atualizacoes() {
        return Linhas(
            QStringLiteral("select ID_LEAD_VW, SEQUENCIA, CONTATO, USUARIO_ATUALIZACAO, CODIGO_ATUALIZACAO, "
                           "DATA_REAGENDAMENTO from CAC_LEAD_ATUALIZACAO_VW order by SEQUENCIA"));
    }
};

TEST_F(LeadsVW, FollowUpsReportTheirLeadCode) {
    TdmCAC& dm = CriaCAC();
    const int contato = ContatoDeVisita(dm, QStringLiteral("Visita"));
    // The contact is linked to two leads, and every update expected below names 42, so one lead is
    // reported per follow-up and not both.
    Executa(QStringLiteral(
                "insert into CAC_LEAD_CONTATO (EMPRESA, REVENDA, CONTATO, ID_LEAD_VW) values (1, 1, %1, 41), "
                "(1, 1, %1, 42)")
                .arg(contato));
    const TDateTime hoje = Aplicacao->DataHora(false, true);
    // Int() leaves a whole day, so the text is built from the same value that is stored as the
    // return date.
    const QString daqui120 = DateTimeToStr(Int(hoje) + 120);
    QString erro;

    EXPECT_EQ(Providencia(dm, contato, QStringLiteral("Primeira"), Int(hoje) + 120, erro), 1);
    EXPECT_EQ(Providencia(dm, contato, QStringLiteral("Longe"), Int(hoje) + 120, erro), 2);
    EXPECT_EQ(Providencia(dm, contato, QStringLiteral("Perto"), Int(hoje) + 30, erro), 3);

    EXPECT_TRUE(erro.isEmpty()) << erro.toStdString();
    // The first follow-up gives code 10 although its return is 120 days away, so being first
    // outweighs the distance. From the second on the distance decides: 120 days gives code 9 with
    // the date, 30 days gives code 1 without one.
    EXPECT_EQ(Atualizacoes(),
              (QStringList{QStringLiteral("42|1|1|7|10|<null>"), QStringLiteral("42|2|1|7|9|") + daqui120,
                           QStringLiteral("42|3|1|7|1|<null>")}));
}

// The update is part of the follow-up: a refused one undoes it.
TEST_F(LeadsVW, ARefusedLeadUpdateUndoesTheFollowUp) {
    TdmCAC& dm = CriaCAC();
    const int contato = ContatoDeVisita(dm, QStringLiteral("Visita"));
    QString erro;

    // The 5 stands where Providencia() passes 0 and leads to update code -1, which is refused. By
    // then the follow-up would be valid on its own, so both tables must be empty to show that they
    // are written as one unit.
    EXPECT_EQ(dm.NovaProvidencia(1, 1, contato, 7, 7, 2, 3, QStringLiteral("Motivo sem código"), 0, 5, erro,
                                 QString(), QString(), QString(), QString(), QString(), QString(), QString()),
              -1);

    EXPECT_EQ(erro, QStringLiteral("Código de atualização de lead inválido: -1."));
    EXPECT_EQ(Conta(QStringLiteral("CAC_PROVIDENCIA")), 0);
    EXPECT_EQ(Conta(QStringLiteral("CAC_LEAD_ATUALIZACAO_VW")), 0);
}

TEST_F(LeadsVW, OnlyAClosingWithASaleIsReported) {
    TdmCAC& dm = CriaCAC();
    const int venda = ContatoDeVisita(dm, QStringLiteral("Venda"));
    const int perda = ContatoDeVisita(dm, QStringLiteral("Perda"));
    // Links user 8, who receives both contacts, to a salesperson. The update below is written in
    // the name of this user and not of user 7, who opened the contact.
    Executa(QStringLiteral(
        "insert into FAT_VENDEDOR (EMPRESA, REVENDA, VENDEDOR, USUARIO) values (1, 1, 30, 8)"));

    // The results differ only in R for the sale and P for the loss, and the update is queued for R
    // alone.
    dm.FechaContato(1, 1, venda, QStringLiteral("F"), QStringLiteral("R"), EncodeDate(2026, 3, 20));
    dm.FechaContato(1, 1, perda, QStringLiteral("F"), QStringLiteral("P"), EncodeDate(2026, 3, 20));

    ASSERT_EQ(Atualizacoes().size(), 1);
    // No lead is linked to this contact, so its lead number is 0; the update is queued all the
    // same. The comparison stops before the last column, the date.
    EXPECT_TRUE(Atualizacoes().first().startsWith(QStringLiteral("0|1|%1|8|7|").arg(venda)));
}

}  // namespace

namespace {

// Every register of the module opens on the schema with its parameters filled.
TEST_F(ContatoCAC, EveryRegisterOpensThroughItsProvider) {
    TdmCAC& dm = CriaCAC();
    int abertos = 0;
    for (TDataSetProvider* provider : dm.Servidor()->findChildren<TDataSetProvider*>()) {
        auto* dataSet = qobject_cast<TSQLDataSet*>(provider->DataSet());
        // Providers without an SQL dataset, and datasets without a statement, have nothing to open
        // and are not counted.
        if (dataSet == nullptr || dataSet->CommandText().isEmpty()) {
            continue;
        }
        SCOPED_TRACE(provider->Name().toStdString());
        for (int i = 0; i < dataSet->Params.Count(); ++i) {
            // Every parameter needs a value before opening. The number 1 serves for all but this
            // one, which takes a date. A new date parameter would need its own case here.
            if (dataSet->Params[i].Name.compare(QStringLiteral("DataBloqueio"), Qt::CaseInsensitive) == 0) {
                dataSet->Params[i].SetAsDateTime(EncodeDate(2026, 3, 14));
            } else {
                dataSet->Params[i].SetAsInteger(1);
            }
        }
        // Rows are not checked: opening is enough to show that the tables and columns of the
        // statement exist in the schema.
        EXPECT_NO_THROW(dataSet->Open());
        dataSet->Close();
        ++abertos;
    }
    // The fixed count keeps the loop from passing with nothing opened. It has to change whenever a
    // register with a statement is added or removed.
    EXPECT_EQ(abertos, 50);
}

}  // namespace

namespace {

// Adds an open contact 70 with card 5 at temperature A. The activities are posted against this
// pair, so each test can follow both the activity rows and the temperature of the card.
class AtividadeCAC : public ContatoCAC {
protected:
    void SetUp() override {
        ContatoCAC::SetUp();
        Executa(QStringLiteral(
            "insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, SITUACAO, CLIENTE) values (1, 1, 70, "
            "'A', 500)"));
        Executa(QStringLiteral(
            "insert into CAC_FICHA (EMPRESA, REVENDA, FICHA, CONTATO_PRINCIPAL, TEMPERATURA) values "
            "(1, 1, 5, 70, 'A')"));
    }
    bool Atividade(TdmCAC& dm, const QString& codigo, const QString& status,
                   const QString& observacao = QString()) {
        // Only the code, status and note vary between tests. The result tells whether the activity
        // was recorded.
        return dm.PostCacAtividade(1, 1, 70, codigo, 5, status, QString(),
                                   QStringLiteral("20/03/2026 10:00:00"), observacao, false, QString(), 0,
                                   QString(), QString(), QString(), QString());
    }
    QStringList Atividades() {
        return Linhas(
            QStringLiteral("select ID_ATIVIDADE, COD_ATIVIDADE, STATUS, INTEGRADO, OBSERVACAO from "
                           "CAC_ATIVIDADE order by ID_ATIVIDADE"));
    }
    QStringList Temperatura() { return Linhas(QStringLiteral("select TEMPERATURA from CAC_FICHA")); }
};

TEST_F(AtividadeCAC, RealisingAPendingActivityCompletesItAndRecordsAChangeOfTemperature) {
    TdmCAC& dm = CriaCAC();
    ASSERT_TRUE(Atividade(dm, QStringLiteral("NEG"), QStringLiteral("P")));
    // The realised NEG finds the pending one and completes it in place, so there is still one row,
    // now with status R and the note. The temperature was A already, so no change is recorded.
    ASSERT_TRUE(Atividade(dm, QStringLiteral("NEG"), QStringLiteral("R"), QStringLiteral("Fechou")));
    EXPECT_EQ(Atividades(), QStringList{QStringLiteral("1|NEG|R|N|Fechou")});
    EXPECT_EQ(Temperatura(), QStringList{QStringLiteral("A")});

    // Moves the card away from A so that the next NEG has something to change. No NEG is pending
    // any more, so that call adds row 2, sets the temperature back to A and records the change as
    // row 3, FSR.
    Executa(QStringLiteral("update CAC_FICHA set TEMPERATURA = 'P'"));
    ASSERT_TRUE(Atividade(dm, QStringLiteral("NEG"), QStringLiteral("R")));

    EXPECT_EQ(Atividades(),
              (QStringList{QStringLiteral("1|NEG|R|N|Fechou"), QStringLiteral("2|NEG|R|N|<null>"),
                           QStringLiteral("3|FSR|R|N|<null>")}));
    EXPECT_EQ(Temperatura(), QStringList{QStringLiteral("A")});
}

TEST_F(AtividadeCAC, AnActivityWithoutStatusAndAPendingOneAgainAreNewRows) {
    TdmCAC& dm = CriaCAC();

    // An empty status is stored as N. The two ENT calls after it show that a pending activity does
    // not take over an earlier pending one; only a realised one does.
    ASSERT_TRUE(Atividade(dm, QStringLiteral("RTD"), QString()));
    ASSERT_TRUE(Atividade(dm, QStringLiteral("ENT"), QStringLiteral("P")));
    ASSERT_TRUE(Atividade(dm, QStringLiteral("ENT"), QStringLiteral("P")));

    EXPECT_EQ(Atividades(),
              (QStringList{QStringLiteral("1|RTD|N|N|<null>"), QStringLiteral("2|ENT|P|N|<null>"),
                           QStringLiteral("3|ENT|P|N|<null>")}));
    EXPECT_EQ(Temperatura(), QStringList{QStringLiteral("A")});
}

// The own edition's card order follows a realised "CBF"; a card without an order records the
// activity and its temperature and moves no order.
TEST_F(AtividadeCAC, TheOwnEditionMovesTheCardsOrderWhenItHasOne) {
    Aplicacao->SetMarca(QStringLiteral("ZRVK"));
    TdmCAC& dm = CriaCAC();

    EXPECT_TRUE(Atividade(dm, QStringLiteral("CBF"), QStringLiteral("R")));
    // Two rows: the CBF itself and the FSR for the temperature going from A to P. The missing
    // order does not make the call fail.
    EXPECT_EQ(Atividades().size(), 2);
    EXPECT_EQ(Temperatura(), QStringList{QStringLiteral("P")});
    // Puts the card back to its start. With the temperature still at P the second CBF would record
    // no change, and its rows would add to the old ones.
    Executa(QStringLiteral("delete from CAC_ATIVIDADE"));
    Executa(QStringLiteral("update CAC_FICHA set TEMPERATURA = 'A'"));

    // The order is reached from the contact through its proposal: contact 70, proposal 3, order
    // 33. The realised CBF then moves the order from situation 1 to 8.
    Executa(QStringLiteral(
        "insert into VEI_PROPOSTA (EMPRESA, PROPOSTA, CONTATO, PEDIDO) values (1, 3, 70, 33)"));
    Executa(QStringLiteral("insert into VEI_PEDIDO (EMPRESA, PEDIDO, SITUACAO) values (1, 33, 1)"));
    EXPECT_TRUE(Atividade(dm, QStringLiteral("CBF"), QStringLiteral("R")));

    EXPECT_EQ(Linhas(QStringLiteral("select SITUACAO from VEI_PEDIDO")), QStringList{QStringLiteral("8")});
    EXPECT_EQ(Temperatura(), QStringList{QStringLiteral("P")});
    EXPECT_EQ(Atividades().size(), 2);
}

TEST_F(AtividadeCAC, TheInvoicedVehicleIsAnActivityOfTheOwnEditionOnly) {
    TdmCAC& dm = CriaCAC();
    // Under another brand the call answers true and writes nothing, so true does not mean that an
    // activity exists.
    EXPECT_TRUE(dm.IncluiPendenciasFicha(1, 1, 70, QStringLiteral("N"), QString(), QStringLiteral("123")));
    EXPECT_TRUE(Atividades().isEmpty());

    // The brand changes while the module is already in use, so it has to be read at each call and
    // not kept from creation.
    Aplicacao->SetMarca(QStringLiteral("ZRVK"));
    // For the used vehicle the card is found from the chassis: 9BW1 has appraisal 4, which belongs
    // to proposal 3, which belongs to contact 70. Each of these rows is one step of that path.
    Executa(QStringLiteral(
        "insert into VEI_AVALIACAO (EMPRESA, AVALIACAO, CHASSI, SITUACAO) values (1, 4, '9BW1', "
        "'A')"));
    Executa(QStringLiteral(
        "insert into VEI_AVALIACAO_FICHA (EMPRESA, REVENDA, AVALIACAO, TIPO) values (1, 1, 4, 'A')"));
    Executa(
        QStringLiteral("insert into VEI_AVALIACAO_PROPOSTA (EMPRESA, AVALIACAO, PROPOSTA) values (1, 4, 3)"));
    Executa(QStringLiteral(
        "insert into VEI_PROPOSTA (EMPRESA, PROPOSTA, CONTATO, PEDIDO) values (1, 3, 70, 33)"));
    EXPECT_TRUE(dm.IncluiPendenciasFicha(1, 1, 70, QStringLiteral("U"), QStringLiteral("9BW1"),
                                         QStringLiteral("123")));

    // The activity BFT moves the card from A to F, and FSR records this with the same note. The
    // call also leaves one pending event for the contact.
    EXPECT_EQ(Atividades(),
              (QStringList{QStringLiteral("1|BFT|R|N|FATURAMENTO DO VEICULO NOTA FISCAL: 123"),
                           QStringLiteral("2|FSR|R|N|FATURAMENTO DO VEICULO NOTA FISCAL: 123")}));
    EXPECT_EQ(Temperatura(), QStringList{QStringLiteral("F")});
    EXPECT_EQ(Linhas(QStringLiteral("select ID, CONTATO, EVENTO, STATUS from ZRV_LISTA_EVENTOS")),
              QStringList{QStringLiteral("1|70|FAU|P")});
}

}  // namespace

namespace {

TEST_F(ProvidenciaCAC, AFailedFollowUpOfAVWAppointmentIsLoggedForTheDay) {
    Aplicacao->SetMarca(QStringLiteral("VW"));
    Aplicacao->TipoMarca = QStringLiteral("A");
    Aplicacao->DirArquivos = banco.Folder();
    // Neither 98 nor 99 exists as a contact, so both follow-ups are refused. Only 99 has an
    // appointment number, and that alone decides whether the refusal is logged.
    Executa(QStringLiteral(
        "insert into OFI_ATENDIMENTO (EMPRESA, REVENDA, ATENDIMENTO, CONTATO, AGENDAMENTO_OSS_GM) "
        "values (1, 1, 1, 99, 'AG-1'), (1, 1, 2, 98, null)"));
    TdmCAC& dm = CriaCAC();
    QString erro;

    EXPECT_EQ(Providencia(dm, 98, QStringLiteral("Sem agendamento"), 0, erro), -1);
    EXPECT_EQ(Providencia(dm, 99, QStringLiteral("Agendado"), 0, erro), -1);

    // The log has one file per day, named after the computer's date and not the processing date of
    // the tests.
    QFile log(QDir(banco.Folder())
                  .filePath(QStringLiteral("LogVornSOBVW") +
                            FormatDateTime(QStringLiteral("yyyy_mm_dd"), Now()) + QStringLiteral(".txt")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString texto = QString::fromUtf8(log.readAll());
    // Two follow-ups failed and one entry is present, the one for contact 99. The entry is
    // compared from its end because the text before the branch number is not fixed.
    EXPECT_EQ(texto.count(QStringLiteral("Erro ao gravar")), 1);
    EXPECT_TRUE(
        texto.endsWith(QStringLiteral(" Emp.Rev 1.1 - Erro ao gravar providência - Não foi possível criar a "
                                      "providência.\r\nContato [99] não encontrado.\n")))
        << texto.toStdString();
}

}  // namespace

namespace {

// A client dataset "cds" + name finds its provider by the pair's rule, whatever its SQL dataset is called.
TEST_F(ContatoCAC, TheJobTitleRegisterKeepsItsDatasetNameAndTheProviderOfItsBaseName) {
    TdmCAC& dm = CriaCAC();

    TDataSetProvider* provider = dm.Servidor()->ProvedorDoDataSet(QStringLiteral("cdsCargo"), false);

    ASSERT_NE(provider, nullptr);
    // The names differ in more than the prefix: cdsCargo against sdscARGO. Comparing the addresses
    // proves that the provider serves this very dataset and not another with a similar name.
    EXPECT_EQ(provider->DataSet(), &dm.Servidor()->DataSetPorNome(QStringLiteral("sdscARGO")));
}

}  // namespace

namespace {

// Customer 500 called from (11) 987654321; the call opened phone contact 90.
class LigacaoCAC : public ContatoCAC {
protected:
    // The call is kept in two places that must agree: the number held by geral and the open phone
    // contact 90 with the same number and customer. A new contact uses the first to find the
    // second.
    void SetUp() override {
        ContatoCAC::SetUp();
        Executa(
            QStringLiteral("insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, SITUACAO, CLIENTE, DDD_1, "
                           "TELEFONE_1, ORIGEM, "
                           "FORMA_CONTATO) values (1, 1, 90, 'A', 500, 11, 987654321, 'T', 6)"));
        geral->SetAtendeLigacao(true);
        geral->SetaLigacaoTelefonica(11, 987654321);
    }
};

TEST_F(LigacaoCAC, AVisitDuringTheCallClosesItsPhoneContactAndLetsTheCallGo) {
    TdmCAC& dm = CriaCAC();

    const int contato = ContatoDeVisita(dm, QStringLiteral("Veio pela ligacao"));

    ASSERT_EQ(contato, 1);
    EXPECT_EQ(Linhas(QStringLiteral("select CONTATO, SITUACAO from CAC_CONTATO order by CONTATO")),
              (QStringList{QStringLiteral("1|A"), QStringLiteral("90|F")}));
    // The phone contact is closed with a follow-up of its own, which names the number of the
    // contact that replaced it.
    EXPECT_EQ(Linhas(QStringLiteral("select CONTATO, PROVIDENCIA, DES_PROVIDENCIA from CAC_PROVIDENCIA")),
              QStringList{QStringLiteral("90|1|Aberto contato nro. 1 em veículos.")});
    // The number, the area code and the answering flag are all cleared, so the next contact is not
    // taken as part of this call.
    EXPECT_EQ(geral->NroLigacaoTelefonica(), 0);
    EXPECT_EQ(geral->DDDLigacaoTelefonica(), 0);
    EXPECT_FALSE(geral->AtendeLigacao());
}

// Origins other than workshop, parts and vehicles leave the call and its phone contact alone.
TEST_F(LigacaoCAC, AnotherOriginKeepsTheCall) {
    TdmCAC& dm = CriaCAC();

    ASSERT_EQ(ContatoDeEntrada(dm, 500), 1);

    EXPECT_EQ(Linhas(QStringLiteral("select SITUACAO from CAC_CONTATO where CONTATO = 90")),
              QStringList{QStringLiteral("A")});
    EXPECT_EQ(Conta(QStringLiteral("CAC_PROVIDENCIA")), 0);
    EXPECT_EQ(geral->NroLigacaoTelefonica(), 987654321);
    EXPECT_EQ(geral->DDDLigacaoTelefonica(), 11);
}

// The phone contact's close is part of the new contact: when it fails neither is written and the
// call is still there to be closed later.
TEST_F(LigacaoCAC, AFailedPhoneContactCloseUndoesTheNewContactAndKeepsTheCall) {
    TdmCAC& dm = CriaCAC();
    // The trigger makes the insert of the phone contact's follow-up fail, which happens after the
    // new contact has started. It is the way to break the closing without touching the contact's
    // own insert.
    Executa(
        QStringLiteral("create trigger RECUSA_PROVIDENCIA before insert on CAC_PROVIDENCIA begin select "
                       "raise(abort, 'recusada'); end"));

    // This failure reaches the caller as an exception, while a refused contact row is answered
    // with 0 and a message.
    EXPECT_ANY_THROW(ContatoDeVisita(dm, QStringLiteral("Veio pela ligacao")));

    EXPECT_EQ(Linhas(QStringLiteral("select CONTATO, SITUACAO from CAC_CONTATO")),
              QStringList{QStringLiteral("90|A")});
    EXPECT_EQ(Conta(QStringLiteral("GER_MENSAGEM")), 0);
    EXPECT_FALSE(dmConexao->SQLConnection->InTransaction());
    // The call lives in memory, where a rollback has no effect. It may therefore be cleared only
    // once the database work has succeeded.
    EXPECT_EQ(geral->NroLigacaoTelefonica(), 987654321);
    EXPECT_EQ(geral->DDDLigacaoTelefonica(), 11);
}

TEST_F(ContatoCAC, TheCampaignIsWrittenOnlyForContactsOfItsType) {
    // Visits have origin V, and the campaign is stored only when its type is the same letter.
    // Campaign 12 with type V is written, with O or an empty type it is null, and number 0 gives
    // null even when the type matches.
    const struct {
        int campanha;
        const char* tipo;
        const char* gravada;
    } casos[] = {{0, "V", "<null>"}, {12, "V", "12"}, {12, "O", "<null>"}, {12, "", "<null>"}};
    TdmCAC& dm = CriaCAC();
    for (const auto& caso : casos) {
        // The campaign is set again for each case because it is kept in geral, outside the
        // contact's arguments.
        geral->SetaNroCampanha(caso.campanha, QString::fromLatin1(caso.tipo));
        const int contato = ContatoDeVisita(dm, QStringLiteral("Campanha"));
        EXPECT_EQ(Linhas(QStringLiteral("select CAMPANHA from CAC_CONTATO where CONTATO = %1").arg(contato)),
                  QStringList{QString::fromLatin1(caso.gravada)})
            << caso.campanha << caso.tipo;
    }
    // The transactional form follows the same rule.
    geral->SetaNroCampanha(7, QStringLiteral("P"));
    dmConexao->SQLConnection->StartTransaction();
    const int contato = dm.NovoContatoTran(QStringLiteral("A"), QStringLiteral("Pedido"), QStringLiteral("A"),
                                           QStringLiteral("P"), 10, 1, 1, 7, 7, 500, 2, 3, QString(),
                                           QString(), QString(), QString(), QString(), QString(), 0);
    dmConexao->SQLConnection->Commit();
    EXPECT_EQ(Linhas(QStringLiteral("select CAMPANHA from CAC_CONTATO where CONTATO = %1").arg(contato)),
              QStringList{QStringLiteral("7")});
}

}  // namespace
