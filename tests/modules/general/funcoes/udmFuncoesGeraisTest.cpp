// The client module's own work: the change audit of inserts, changes and deletions, its generic
// handlers, the error log row, the supplier-code cleaners and the small utilities.
#include "FuncoesGeraisNoBanco.h"

#include <iterator>

#include "platform/text/NumberText.h"
#include "platform/text/TextUtils.h"

namespace {

class AuditoriaTest : public FuncoesGeraisNoBanco {
protected:
    void SetUp() override {
        FuncoesGeraisNoBanco::SetUp();
        CriaGeral();
        CriaFuncoes();
        // The text fields are 500 wide so that a value longer than the audit keeps can still be
        // stored in the dataset.
        cds.FieldDefs.Add(QStringLiteral("CODIGO"), ftInteger);
        cds.FieldDefs.Add(QStringLiteral("NOME"), ftString, 500);
        cds.FieldDefs.Add(QStringLiteral("OBS"), ftString, 500);
        cds.FieldDefs.Add(QStringLiteral("DEPARTAMENTO"), ftInteger);
        cds.CreateDataSet();
    }
    // One stored record, as a register dataset holds it after its open.
    void RegistroGravado() {
        // DEPARTAMENTO is left null on purpose: one test changes it from null to a value, and
        // another expects no item for it on deletion.
        cds.Append();
        cds.FieldByName(QStringLiteral("CODIGO")).SetAsInteger(1);
        cds.FieldByName(QStringLiteral("NOME")).SetAsString(QStringLiteral("Filtro"));
        cds.FieldByName(QStringLiteral("OBS")).SetAsString(QStringLiteral("x"));
        cds.Post();
        // Makes the posted values the record's original ones. Without it the row would still count
        // as a pending insert, with no old values to compare against.
        cds.MergeChangeLog();
    }
    QStringList Cabecalhos() {
        return Linhas(
            QStringLiteral("select LOG_CADASTROS, EMPRESA, REVENDA, USUARIO, TIPO_ALTERACAO, TABELA from "
                           "GER_LOG_CADASTROS order by LOG_CADASTROS"));
    }
    // Sorted by field name within a header, so expected lists are alphabetical and not in the
    // dataset's order: DEPARTAMENTO comes before NOME.
    QStringList Itens() {
        return Linhas(
            QStringLiteral("select LOG_CADASTROS, CAMPO, VALOR_ANTERIOR, VALOR_ATUAL, CONTEUDO_CHAVE from "
                           "GER_LOG_CADASTROS_ITENS order by LOG_CADASTROS, CAMPO"));
    }
    // The header number is generated, so tests read it back to build their expected rows. With no
    // header the missing text converts to 0, which no expected row should carry.
    int Numero() { return Cabecalhos().value(0).section(QLatin1Char('|'), 0, 0).toInt(); }

    TClientDataSet cds;
};

TEST_F(AuditoriaTest, ChangeLogsEachChangedFieldUnderOneHeader) {
    RegistroGravado();
    // The record stays in edit, unposted, while the audit runs: the pending values are compared
    // with the stored ones. The quote in the new name has to arrive unchanged in the log.
    cds.Edit();
    cds.FieldByName(QStringLiteral("NOME")).SetAsString(QStringLiteral("Filtro d'óleo"));
    cds.FieldByName(QStringLiteral("DEPARTAMENTO")).SetAsInteger(4);
    // This field changes too, from "x" to 401 characters, but no item is expected for it: a text
    // this long is left out of the log.
    cds.FieldByName(QStringLiteral("OBS")).SetAsString(QString(401, QLatin1Char('a')));
    funcoes->GravaLogAlteracao(cds, QStringLiteral("PEC_TESTE"), QStringLiteral("1"), QStringLiteral("A"), -1,
                               -1);

    const int numero = Numero();
    EXPECT_GT(numero, 0);
    // Passing -1 for company and branch puts the current ones, 1 and 1, in the header; the user,
    // 7, is not an argument at all. Other tests pass real numbers and find those in the header.
    EXPECT_EQ(Cabecalhos(), QStringList{QStringLiteral("%1|1|1|7|A|PEC_TESTE").arg(numero)});
    EXPECT_EQ(Itens(), (QStringList{QStringLiteral("%1|DEPARTAMENTO|<null>|4|1").arg(numero),
                                    QStringLiteral("%1|NOME|Filtro|Filtro d'óleo|1").arg(numero)}));
    EXPECT_EQ(
        Linhas(QStringLiteral("select count(*) from GER_LOG_CADASTROS where DTA_ALTERACAO is not null")),
        QStringList{QStringLiteral("1")});
}

// A change of more fields than one statement carries logs them all, in the fields' order; a field
// the database refuses costs only its own row, and each refused statement is in the error log.
TEST_F(AuditoriaTest, WideChangeLogsEveryFieldAndARefusedOneCostsOnlyItself) {
    // The trigger makes the database refuse one row and accept its neighbours. C077 is the field
    // at index 77, as the names are padded to three digits.
    Executa(
        QStringLiteral("create trigger TR_RECUSA_CAMPO before insert on GER_LOG_CADASTROS_ITENS when "
                       "new.CAMPO = 'C077' begin select raise(abort, 'recusado'); end"));
    TClientDataSet largo;
    for (int i = 0; i < 120; ++i) {
        largo.FieldDefs.Add(QStringLiteral("C%1").arg(i, 3, 10, QLatin1Char('0')), ftInteger);
    }
    largo.CreateDataSet();
    largo.Append();
    for (int i = 0; i < 120; ++i) {
        largo.Fields(i).SetAsInteger(i);
    }
    largo.Post();
    largo.MergeChangeLog();
    largo.Edit();
    QStringList esperados;
    for (int i = 0; i < 120; ++i) {
        // Each field goes from i to i + 1, so all 120 count as changed. Field 77 is left out of
        // the expected list because the trigger refuses it.
        largo.Fields(i).SetAsInteger(i + 1);
        if (i != 77) {
            esperados << QStringLiteral("C%1|%2|%3").arg(i, 3, 10, QLatin1Char('0')).arg(i).arg(i + 1);
        }
    }
    funcoes->GravaLogAlteracao(largo, QStringLiteral("PEC_TESTE"), QStringLiteral("1"), QStringLiteral("A"),
                               -1, -1);
    // Read in order of insertion and not by name, because the order of writing is part of what is
    // checked.
    EXPECT_EQ(Linhas(QStringLiteral(
                  "select CAMPO, VALOR_ANTERIOR, VALOR_ATUAL from GER_LOG_CADASTROS_ITENS order by rowid")),
              esperados);
    // Two refusals for one bad field: first the statement that carried C077 along with other
    // fields, then C077's row on its own once the fields are written one by one.
    EXPECT_EQ(Linhas(QStringLiteral("select count(*) from GER_LOG_ERRO where EMESSAGE like '%recusado%' and "
                                    "SQL like '%GER_LOG_CADASTROS_ITENS%'")),
              QStringList{QStringLiteral("2")});
}

// A row edited again before its change was applied is judged against the values as read: a field
// changed by the first edit and not touched by the second is still logged.
TEST_F(AuditoriaTest, SecondEditBeforeTheApplyLogsTheFirstEditsChangesToo) {
    RegistroGravado();
    cds.Edit();
    cds.FieldByName(QStringLiteral("NOME")).SetAsString(QStringLiteral("Vela"));
    // Posted but not merged, so the original values are still those of RegistroGravado. NOME is
    // then logged from Filtro to Vela although the second edit touches only OBS; comparing with
    // the row as it stood when that edit began would lose it.
    cds.Post();
    cds.Edit();
    cds.FieldByName(QStringLiteral("OBS")).SetAsString(QStringLiteral("y"));
    funcoes->GravaLogAlteracao(cds, QStringLiteral("PEC_TESTE"), QStringLiteral("1"), QStringLiteral("A"), -1,
                               -1);
    const int numero = Numero();
    EXPECT_EQ(Itens(), (QStringList{QStringLiteral("%1|NOME|Filtro|Vela|1").arg(numero),
                                    QStringLiteral("%1|OBS|x|y|1").arg(numero)}));
}

TEST_F(AuditoriaTest, ChangeWithoutDifferenceWritesNothing) {
    RegistroGravado();
    cds.Edit();
    // Assigning the same text puts the record in edit without changing it. Not even a header may
    // be written, or the log would hold changes with no items.
    cds.FieldByName(QStringLiteral("NOME")).SetAsString(QStringLiteral("Filtro"));
    funcoes->GravaLogAlteracao(cds, QStringLiteral("PEC_TESTE"), QStringLiteral("1"), QStringLiteral("A"), 3,
                               4);
    EXPECT_TRUE(Cabecalhos().isEmpty());
    EXPECT_TRUE(Itens().isEmpty());
}

TEST_F(AuditoriaTest, InsertLogsOneField) {
    struct Caso {
        const char* tabela;
        bool comDepartamento;
        QStringList campos;
    };
    // An ordinary table logs CODIGO alone, although NOME and DEPARTAMENTO are filled as well.
    // OFI_ATENDIMENTO logs DEPARTAMENTO instead, and no item at all when that field is null.
    for (const Caso& caso : {Caso{"PEC_TESTE", true, {QStringLiteral("CODIGO|<null>|5")}},
                             Caso{"OFI_ATENDIMENTO", true, {QStringLiteral("DEPARTAMENTO|<null>|9")}},
                             Caso{"OFI_ATENDIMENTO", false, {}}}) {
        // Only the items are cleared between rounds. The headers stay, which is why the last query
        // asks for distinct ones.
        Executa(QStringLiteral("delete from GER_LOG_CADASTROS_ITENS"));
        cds.Append();
        cds.FieldByName(QStringLiteral("CODIGO")).SetAsInteger(5);
        cds.FieldByName(QStringLiteral("NOME")).SetAsString(QStringLiteral("Novo"));
        if (caso.comDepartamento) {
            cds.FieldByName(QStringLiteral("DEPARTAMENTO")).SetAsInteger(9);
        }
        funcoes->GravaLogAlteracao(cds, QString::fromUtf8(caso.tabela), QStringLiteral("5"),
                                   QStringLiteral("I"), 2, 3);
        // The audit ran on a row still being inserted. Cancelling drops it, so the next round
        // starts with an empty dataset.
        cds.Cancel();
        // The old value of an insert may be stored as an empty text or as null; nullif makes both
        // read as <null>.
        EXPECT_EQ(Linhas(QStringLiteral("select CAMPO, nullif(VALOR_ANTERIOR, ''), VALOR_ATUAL from "
                                        "GER_LOG_CADASTROS_ITENS")),
                  caso.campos)
            << caso.tabela;
    }
    EXPECT_EQ(
        Linhas(QStringLiteral("select distinct EMPRESA, REVENDA, TIPO_ALTERACAO from GER_LOG_CADASTROS")),
        QStringList{QStringLiteral("2|3|I")});
}

// A number's edit is logged by its texts: a value that appears, goes or changes sign is a change,
// the same value given again is none.
TEST_F(AuditoriaTest, NumberChangesAreJudgedByTheirTexts) {
    struct Caso {
        QVariant antes;
        QVariant depois;
        QStringList itens;
    };
    const QVariant nulo;
    // Null and 0 have to be told apart in both directions, though a null field read as a number
    // would also give 0. The last case shows the form of the text: 1.25 is logged with a comma, as
    // "1,25".
    const Caso casos[] = {{nulo, 0.0, {QStringLiteral("VALOR|<null>|0")}},
                          {0.0, nulo, {QStringLiteral("VALOR|0|<null>")}},
                          {2.5, 2.5, {}},
                          {nulo, nulo, {}},
                          {1.0, 1.25, {QStringLiteral("VALOR|1|1,25")}}};
    for (const Caso& caso : casos) {
        Executa(QStringLiteral("delete from GER_LOG_CADASTROS_ITENS"));
        // A new dataset for each case, so no earlier row or pending change can reach the next one.
        TClientDataSet valores;
        valores.FieldDefs.Add(QStringLiteral("VALOR"), ftFloat);
        valores.CreateDataSet();
        valores.Append();
        // An empty variant leaves the field null.
        valores.FieldByName(QStringLiteral("VALOR")).SetValue(caso.antes);
        valores.Post();
        valores.MergeChangeLog();
        valores.Edit();
        valores.FieldByName(QStringLiteral("VALOR")).SetValue(caso.depois);
        funcoes->GravaLogAlteracao(valores, QStringLiteral("PEC_TESTE"), QStringLiteral("1"),
                                   QStringLiteral("A"), -1, -1);
        EXPECT_EQ(Linhas(QStringLiteral("select CAMPO, nullif(VALOR_ANTERIOR, ''), nullif(VALOR_ATUAL, '') "
                                        "from GER_LOG_CADASTROS_ITENS")),
                  caso.itens)
            << caso.antes.toString().toStdString() << " -> " << caso.depois.toString().toStdString();
    }
}

// The texts of the amounts an edit logs are the general conversion's, whether they are whole
// hundredths or not: signs, a zero before the separator, dropped trailing zeros, the largest amounts.
TEST_F(AuditoriaTest, AmountTextsAreTheGeneralConversions) {
    // Whole hundredths of either sign first, then values hundredths do not hold.
    const double valores[] = {
        0.01,      -0.05,   0.5,   7,     100.1,  1234.56, -1234.5,      9999999999999.99,
        0.1 + 0.2, 123.456, 1.005, 2.675, 4.0e-3, 1e-7,    -1e13 - 0.25, 1e15};
    TClientDataSet largo;
    for (int i = 0; i < int(std::size(valores)); ++i) {
        // The types alternate, so both floating and currency fields pass through the audit. The
        // two-digit padding makes the order by name equal the order by index; without it V10 would
        // sort before V2.
        largo.FieldDefs.Add(QStringLiteral("V%1").arg(i, 2, 10, QLatin1Char('0')),
                            i % 2 ? ftCurrency : ftFloat);
    }
    largo.CreateDataSet();
    largo.Append();
    for (int i = 0; i < largo.FieldCount(); ++i) {
        largo.Fields(i).SetAsFloat(valores[i]);
    }
    largo.Post();
    largo.MergeChangeLog();
    largo.Edit();
    for (int i = 0; i < largo.FieldCount(); ++i) {
        // The new value always differs from the old one, because none of the amounts is zero.
        // Dividing by ten also moves it off the hundredths at times: 1234.56 becomes -123.456,
        // while 7 becomes -0.7.
        largo.Fields(i).SetAsFloat(-valores[i] / 10);
    }
    funcoes->GravaLogAlteracao(largo, QStringLiteral("PEC_TESTE"), QStringLiteral("1"), QStringLiteral("A"),
                               -1, -1);
    QStringList esperados;
    for (int i = 0; i < largo.FieldCount(); ++i) {
        // The expected texts come from FloatToStr itself, so the audit is held to that conversion
        // digit for digit and not to texts typed in here.
        esperados << QStringLiteral("%1|%2|%3")
                         .arg(largo.Fields(i).FieldName(), FloatToStr(valores[i]),
                              FloatToStr(-valores[i] / 10));
    }
    EXPECT_EQ(Linhas(QStringLiteral("select CAMPO, VALOR_ANTERIOR, VALOR_ATUAL from GER_LOG_CADASTROS_ITENS "
                                    "order by CAMPO")),
              esperados);
}

// A deletion is audited from the record as it stands, without an edit. Each filled field gives an
// item with its old value and a null new one; DEPARTAMENTO, which is null, gives none.
TEST_F(AuditoriaTest, DeletionLogsTheOldValues) {
    RegistroGravado();
    funcoes->GravaLogAlteracao(cds, QStringLiteral("PEC_TESTE"), QStringLiteral("1"), QStringLiteral("E"), -1,
                               -1);
    const int numero = Numero();
    EXPECT_EQ(Itens(), (QStringList{QStringLiteral("%1|CODIGO|1|<null>|1").arg(numero),
                                    QStringLiteral("%1|NOME|Filtro|<null>|1").arg(numero),
                                    QStringLiteral("%1|OBS|x|<null>|1").arg(numero)}));
}

TEST_F(AuditoriaTest, InsideATransactionTheAuditBelongsToIt) {
    RegistroGravado();
    // The audit must write inside the transaction already open and leave it open. If it committed
    // on its own, the rollback would fail or the rows would outlive it.
    ASSERT_TRUE(dmConexao->IniciaTransacao());
    funcoes->GravaLogAlteracao(cds, QStringLiteral("PEC_TESTE"), QStringLiteral("1"), QStringLiteral("E"), -1,
                               -1);
    ASSERT_TRUE(dmConexao->RollbackTransacao());
    EXPECT_TRUE(Cabecalhos().isEmpty());
    EXPECT_TRUE(Itens().isEmpty());

    // The dataset has not changed since the rollback, and the same deletion is logged twice with
    // no transaction opened by the test. Each call writes a header of its own; equal calls are not
    // folded into one.
    funcoes->GravaLogAlteracao(cds, QStringLiteral("PEC_TESTE"), QStringLiteral("1"), QStringLiteral("E"), -1,
                               -1);
    funcoes->GravaLogAlteracao(cds, QStringLiteral("PEC_TESTE"), QStringLiteral("1"), QStringLiteral("E"), -1,
                               -1);
    EXPECT_EQ(Cabecalhos().size(), 2);
}

// The header's time text is made once for a moment: a header of another moment gets its own.
TEST_F(AuditoriaTest, EachHeaderCarriesTheTimeOfItsOwnClockRead) {
    RegistroGravado();
    // The third date returns to the first. A time text kept from an earlier header would show up
    // as a repeated date in the second or third row.
    for (const TDateTime dia : {EncodeDate(2023, 1, 10), EncodeDate(2023, 2, 20), EncodeDate(2023, 1, 10)}) {
        Aplicacao->DataProcessamento = dia;
        funcoes->GravaLogAlteracao(cds, QStringLiteral("PEC_TESTE"), QStringLiteral("1"), QStringLiteral("E"),
                                   -1, -1);
    }
    EXPECT_EQ(
        Linhas(QStringLiteral("select TO_CHAR(DTA_ALTERACAO, 'DD/MM/YYYY') from GER_LOG_CADASTROS order "
                              "by LOG_CADASTROS")),
        (QStringList{QStringLiteral("10/01/2023"), QStringLiteral("20/02/2023"),
                     QStringLiteral("10/01/2023")}));
}

// The time of day goes with the date, to the second of the clock's read.
TEST_F(AuditoriaTest, TheHeaderTimeIsTheClockReadToTheSecond) {
    RegistroGravado();
    auto texto = [](TDateTime momento) {
        return FormatDateTime(QStringLiteral("dd/mm/yyyy hh:nn:ss"), momento, TFormatSettings());
    };
    // The clock is read on both sides of the call, because the second may turn in between; the
    // stored time has to equal one of the two readings.
    const QString antes = texto(dmGeral->DataHoraBD(false, true));
    funcoes->GravaLogAlteracao(cds, QStringLiteral("PEC_TESTE"), QStringLiteral("1"), QStringLiteral("E"), -1,
                               -1);
    const QString depois = texto(dmGeral->DataHoraBD(false, true));

    const QString gravada =
        Linhas(
            QStringLiteral("select TO_CHAR(DTA_ALTERACAO, 'DD/MM/YYYY HH24:MI:SS') from GER_LOG_CADASTROS"))
            .value(0);
    EXPECT_TRUE(gravada == antes || gravada == depois) << gravada.toStdString();
    // The comparison uses a text cut to the second, so it finds the row only if the stored time
    // has nothing finer than that.
    EXPECT_EQ(Linhas(QStringLiteral("select count(*) from GER_LOG_CADASTROS where DTA_ALTERACAO = "
                                    "TO_DATE('%1', 'DD/MM/YYYY HH24:MI:SS')")
                         .arg(gravada)),
              QStringList{QStringLiteral("1")});
}

TEST_F(AuditoriaTest, GenericHandlersReadTableAndKeyFromTheAggregates) {
    // The first aggregate's name is the table and the one starting with CHAVE: lists the key
    // fields. Blanks around a name are dropped and an empty item ends the list, so OBS after the
    // double semicolon is not part of the key, which comes out as "1-Filtro".
    cds.Aggregates.Add().Name = QStringLiteral("PEC_TESTE");
    cds.Aggregates.Add().Name = QStringLiteral("CHAVE:CODIGO; NOME;;OBS");
    RegistroGravado();
    cds.Append();
    cds.FieldByName(QStringLiteral("CODIGO")).SetAsInteger(2);
    cds.FieldByName(QStringLiteral("NOME")).SetAsString(QStringLiteral("Vela"));
    cds.Post();
    cds.MergeChangeLog();

    // The append left the dataset on the second record, so the first has to be found again before
    // it is edited.
    cds.Locate(QStringLiteral("CODIGO"), 1);
    cds.Edit();
    cds.FieldByName(QStringLiteral("OBS")).SetAsString(QStringLiteral("y"));
    // Called before Post, while the old and the new value of OBS can still be told apart.
    funcoes->GravaLogAlteracaoBeforePost(cds);
    cds.Post();
    cds.MergeChangeLog();  // applied at once, as the register datasets do
    cds.Delete();          // the set now stands on the other record
    // The handler has to log the record that was just deleted, not the one the dataset now stands
    // on: code 1 and Filtro, with OBS already "y" from the merged edit. Reading the current fields
    // would log Vela as deleted.
    funcoes->GravaLogAlteracaoAfterDelete(cds);

    EXPECT_EQ(
        Linhas(QStringLiteral("select C.TIPO_ALTERACAO, C.TABELA, I.CAMPO, I.VALOR_ANTERIOR, I.VALOR_ATUAL, "
                              "I.CONTEUDO_CHAVE from GER_LOG_CADASTROS C join GER_LOG_CADASTROS_ITENS I on "
                              "I.LOG_CADASTROS = C.LOG_CADASTROS order by C.LOG_CADASTROS, I.CAMPO")),
        (QStringList{QStringLiteral("A|PEC_TESTE|OBS|x|y|1-Filtro"),
                     QStringLiteral("E|PEC_TESTE|CODIGO|1|<null>|1-Filtro"),
                     QStringLiteral("E|PEC_TESTE|NOME|Filtro|<null>|1-Filtro"),
                     QStringLiteral("E|PEC_TESTE|OBS|y|<null>|1-Filtro")}));
}

TEST_F(FuncoesGeraisNoBanco, ErrorLogRow) {
    CriaFuncoes();
    // A statement of blanks only is stored as null. Company 0 means that no branch is given
    // either: both columns come back null although 2 was passed for the branch.
    EXPECT_TRUE(funcoes->GravaLogErro(7, QStringLiteral("frmTeste"), QStringLiteral("falhou 'x'"),
                                      QStringLiteral("  "), QStringLiteral("Mensagem"), 0, 2,
                                      QStringLiteral("N")));
    // Empty texts are stored as null too, and with a real company the branch is kept.
    EXPECT_TRUE(funcoes->GravaLogErro(8, QString(), QString(), QStringLiteral("select 1"), QString(), 1, 2,
                                      QStringLiteral("N")));
    // The time of the error changes with each run, so the query only asks whether it was filled
    // in.
    EXPECT_EQ(Linhas(QStringLiteral(
                  "select USUARIO, FORMULARIO, EMESSAGE, SQL, MENSAGEM, EMPRESA, REVENDA, VORN_DMS, "
                  "case when DTA_ERRO is null then 0 else 1 end from GER_LOG_ERRO order by USUARIO")),
              (QStringList{QStringLiteral("7|frmTeste|falhou 'x'|<null>|Mensagem|<null>|<null>|N|1"),
                           QStringLiteral("8|<null>|<null>|select 1|<null>|1|2|N|1")}));
}

TEST(FuncoesGeraisTexto, SupplierCodeCleaners) {
    struct Caso {
        // The cleaners are static functions that need no module or database, so the table holds
        // plain pointers to them.
        QString (*limpa)(const QString&);
        const char* entrada;
        const char* saida;
    };
    // RetiraZeros takes off leading zeros only, so "1020" keeps its inner and final ones, and a
    // text of nothing but zeros keeps one: "0000" gives "0", not an empty text. RetiraEspacos
    // removes blanks wherever they stand but leaves a tab alone.
    for (const Caso& caso :
         {Caso{&TdmFuncoesGerais::RetiraZeros, "000123", "123"},
          Caso{&TdmFuncoesGerais::RetiraZeros, "0", "0"}, Caso{&TdmFuncoesGerais::RetiraZeros, "0000", "0"},
          Caso{&TdmFuncoesGerais::RetiraZeros, "1020", "1020"}, Caso{&TdmFuncoesGerais::RetiraZeros, "", ""},
          Caso{&TdmFuncoesGerais::RetiraBarras, "12/34/5", "12345"},
          Caso{&TdmFuncoesGerais::RetiraPontos, "1.2.3", "123"},
          Caso{&TdmFuncoesGerais::Retiratraco, "AB-12-3", "AB123"},
          Caso{&TdmFuncoesGerais::RetiraEspacos, "A B\t1 ", "AB\t1"}}) {
        EXPECT_EQ(caso.limpa(QString::fromUtf8(caso.entrada)), QString::fromUtf8(caso.saida)) << caso.entrada;
    }
}

TEST(FuncoesGeraisTexto, DateAndListHelpers) {
    // Only the date part counts; the time after the T is dropped. Letters where digits belong give
    // 1 January 1980 without an error, but digits that form no real date raise: 2023 has no 29
    // February.
    EXPECT_EQ(TdmFuncoesGerais::StrParaData(QStringLiteral("2024-02-29T10:00:00")), EncodeDate(2024, 2, 29));
    EXPECT_EQ(TdmFuncoesGerais::StrParaData(QStringLiteral("xxxx-ab-cd")), EncodeDate(1980, 1, 1));
    EXPECT_THROW(TdmFuncoesGerais::StrParaData(QStringLiteral("2023-02-29")), EConvertError);

    // The option picks the form: 0 gives a condition for each company and branch pair, 1 a company
    // condition with "in", and 2 the bare list of companies. Repeated companies are kept, so
    // "1.2,1.3" gives "1,1".
    const auto lista = [](int opcao) {
        return TdmFuncoesGerais::SQLEmpresaRevenda(QStringLiteral("1.2,1.3"), QStringLiteral("EMPRESA"),
                                                   QStringLiteral("REVENDA"), opcao, QStringLiteral(","));
    };
    EXPECT_EQ(lista(0), QStringLiteral("(EMPRESA = 1 and REVENDA = 2) or (EMPRESA = 1 and REVENDA = 3)"));
    EXPECT_EQ(lista(1), QStringLiteral("EMPRESA in (1,1)"));
    EXPECT_EQ(lista(2), QStringLiteral("1,1"));
    // An empty list is not refused: it gives a condition with nothing between the brackets, so a
    // caller that may have no branches has to deal with that itself.
    EXPECT_EQ(TdmFuncoesGerais::SQLEmpresaRevenda(QString(), QStringLiteral("EMPRESA"),
                                                  QStringLiteral("REVENDA"), 1, QStringLiteral(",")),
              QStringLiteral("EMPRESA in ()"));
    // Both sides of the dot have to be numbers, since they go into the condition as text. The
    // first item fails on its branch, the other two on their company.
    for (const char* hostil : {"1.2) or (1=1", "1 or 1=1.2", "x.1"}) {
        EXPECT_THROW(
            TdmFuncoesGerais::SQLEmpresaRevenda(QString::fromLatin1(hostil), QStringLiteral("EMPRESA"),
                                                QStringLiteral("REVENDA"), 0, QStringLiteral(",")),
            EConvertError)
            << hostil;
    }
}

TEST_F(FuncoesGeraisNoBanco, SqlDateTimeAndForbiddenCharacters) {
    CriaFuncoes();
    const TDateTime dia = EncodeDate(2024, 3, 15);
    // doEndDay replaces the time with the last second of the day, while doNone keeps the time
    // given. EncodeDate gives midnight, which is why doNone and doBeginDay agree for this date.
    EXPECT_EQ(funcoes->DateTimeToSQLDateTime(dia, doEndDay),
              QStringLiteral("TO_DATE('15/03/2024 23:59:59','DD/MM/YYYY HH24:MI:SS')"));
    EXPECT_EQ(funcoes->DateTimeToSQLDateTime(dia, doNone),
              QStringLiteral("TO_DATE('15/03/2024 00:00:00','DD/MM/YYYY HH24:MI:SS')"));
    EXPECT_EQ(funcoes->DateTimeToSQLDateTime(dia, doBeginDay), funcoes->DateTimeToSQLDateTime(dia, doNone));

    // The second argument is looked for as one piece, not as a set of characters: "AB/C" has a
    // slash but not "/-", so the answer is false and nothing is shown. When the piece is found the
    // answer is true and the user gets a warning that names it.
    EXPECT_FALSE(funcoes->ProcuraStringEmString(QStringLiteral("AB/C"), QStringLiteral("/-")));
    EXPECT_TRUE(dialogos.Shown().empty());
    EXPECT_TRUE(funcoes->ProcuraStringEmString(QStringLiteral("AB/C"), QStringLiteral("/")));
    EXPECT_EQ(dialogos.Last().Message.Text, QStringLiteral("Campo não pode conter o(s) caracter(es) [/]."));
    EXPECT_EQ(dialogos.Last().Message.Type, mtWarning);
}

}  // namespace
