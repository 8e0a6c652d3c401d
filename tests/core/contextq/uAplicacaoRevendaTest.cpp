// Choosing and loading the session's company and branch, the processing-date rules, the database
// version check and the password-change warning.
#include <gtest/gtest.h>

#include "ContextoNoBanco.h"

namespace {

// The refusal is compared as a whole, number included, by the dialog, web and log checks below, so
// a change of wording has to be made here as well.
const QString kSemVinculo = QStringLiteral(
    "[Erro 2009] Nenhuma Revenda vinculada a este usuário. Comunique o administrador do sistema.");

// Fixes the session's user at 7, the same user that Vincula writes into its rows. Changing one
// without the other leaves every search without a linked branch.
class RevendaPadrao : public ContextoNoBanco {
protected:
    void SetUp() override {
        ContextoNoBanco::SetUp();
        Aplicacao->Usuario = 7;
    }
    // Links user 7 to a branch. The printer is derived as the cash desk plus 100, so desk 20 comes
    // with printer 120 and a mix-up of the two columns shows in the comparisons.
    void Vincula(int empresa, int revenda, int caixa, const char* padrao) {
        Executa(QStringLiteral(
                    "insert into GER_USUARIO_REVENDA (USUARIO, EMPRESA, REVENDA, CAIXA, IMPRESSORA, PADRAO) "
                    "values (7, %1, %2, %3, %4, '%5')")
                    .arg(empresa)
                    .arg(revenda)
                    .arg(caixa)
                    .arg(caixa + 100)
                    .arg(QString::fromLatin1(padrao)));
    }
};

TEST_F(RevendaPadrao, UserWithoutBranchIsRefusedWithTheMessage) {
    EXPECT_FALSE(Aplicacao->BuscaRevendaPadraoUsuario(QString(), QString(), true));
    EXPECT_EQ(dialogos.Last().Message.Text, kSemVinculo);
    EXPECT_EQ(dialogos.Last().Message.Type, mtError);
}

// Without a row marked S the first link is taken, branch 1 with desk 10. Once branch 2 is marked
// it wins over the earlier row, and its desk and printer come with it.
TEST_F(RevendaPadrao, FirstRowUnlessOneIsMarkedDefault) {
    Vincula(1, 1, 10, "N");
    Vincula(1, 2, 20, "N");
    ASSERT_TRUE(Aplicacao->BuscaRevendaPadraoUsuario(QString(), QString(), true));
    EXPECT_EQ(Aplicacao->Revenda, 1);
    EXPECT_EQ(Aplicacao->CaixaUsuarioRevenda, 10);

    Executa("update GER_USUARIO_REVENDA set PADRAO = 'S' where REVENDA = 2");
    ASSERT_TRUE(Aplicacao->BuscaRevendaPadraoUsuario(QString(), QString(), true));
    EXPECT_EQ(Aplicacao->Empresa, 1);
    EXPECT_EQ(Aplicacao->Revenda, 2);
    EXPECT_EQ(Aplicacao->CaixaUsuarioRevenda, 20);
    EXPECT_EQ(Aplicacao->ImpressoraUsuarioRomaneio, 120);
    EXPECT_TRUE(dialogos.Shown().empty());
}

// Branch 1 is the marked default, yet the requested pair of company 1 and branch 2 is taken. The
// request has priority over the mark, but only among the user's own links.
TEST_F(RevendaPadrao, AutomaticLoginTakesOnlyALinkedPair) {
    Vincula(1, 1, 10, "S");
    Vincula(1, 2, 20, "N");
    ASSERT_TRUE(Aplicacao->BuscaRevendaPadraoUsuario(QStringLiteral("1"), QStringLiteral("2"), true));
    EXPECT_EQ(Aplicacao->Revenda, 2);
    EXPECT_EQ(Aplicacao->CaixaUsuarioRevenda, 20);

    // One value is a number without a link and the other is not a number at all. Both end in the
    // same refusal, and the branch chosen by the successful call above stays in place.
    for (const char* revenda : {"3", "x"}) {
        EXPECT_FALSE(
            Aplicacao->BuscaRevendaPadraoUsuario(QStringLiteral("1"), QString::fromLatin1(revenda), true))
            << revenda;
        EXPECT_EQ(dialogos.Last().Message.Text, kSemVinculo);
        EXPECT_EQ(Aplicacao->Revenda, 2) << "a refused pair changes nothing";
    }
}

// The result is false on each route and only the destination of the text differs: the web variant
// returns it in the last argument, a false report flag shows nothing, and a hidden run writes it
// to the log.
TEST_F(RevendaPadrao, MessageRoutingWebHiddenAndSilent) {
    QString mensagem;
    EXPECT_FALSE(Aplicacao->BuscaRevendaPadraoUsuarioWeb(QString(), QString(), true, true, mensagem));
    EXPECT_EQ(mensagem, kSemVinculo);
    EXPECT_TRUE(dialogos.Shown().empty());

    EXPECT_FALSE(Aplicacao->BuscaRevendaPadraoUsuario(QString(), QString(), false));
    EXPECT_TRUE(dialogos.Shown().empty());

    // The report flag is true again here, so it is OcultoEIS that keeps the dialog away and sends
    // the text to the log.
    Aplicacao->OcultoEIS = true;
    EXPECT_FALSE(Aplicacao->BuscaRevendaPadraoUsuario(QString(), QString(), true));
    EXPECT_TRUE(dialogos.Shown().empty());
    EXPECT_TRUE(LogEis().contains(kSemVinculo));
}

// Starts from company 1 and its branch 1 with the rows made by CriaEmpresaComRevendas. Tests that
// need another branch change the context before loading.
class DadosRevenda : public ContextoNoBanco {
protected:
    void SetUp() override {
        ContextoNoBanco::SetUp();
        CriaEmpresaComRevendas();
        Aplicacao->Empresa = 1;
        Aplicacao->Revenda = 1;
    }
};

TEST_F(DadosRevenda, LoadsTheBranchRowIntoTheContext) {
    Aplicacao->Revenda = 2;
    // Branch 2 runs two hours ahead of the server: late in the day its date is already tomorrow.
    Aplicacao->DataProcessamento = DateOf(Now() + 2.0 / 24);
    // With no URLAzure the address in URLVornDMS comes from the branch's data. The second half of
    // the test sets URLAzure and expects it to be taken over unchanged.
    Aplicacao->URLAzure.clear();
    ASSERT_TRUE(Aplicacao->BuscaDadosRevenda(true));
    EXPECT_TRUE(dialogos.Shown().empty());
    EXPECT_EQ(Aplicacao->NrFiliais, 2);
    EXPECT_EQ(Aplicacao->NomeEmpresa, "Matriz Ltda");
    EXPECT_EQ(Aplicacao->CNPJ, "11222333000262");
    EXPECT_EQ(Aplicacao->ClienteRevenda, 501);
    EXPECT_EQ(Aplicacao->RevendaMontadora, "S");
    EXPECT_EQ(Aplicacao->RazaoSocial, "Filial Ltda");
    EXPECT_EQ(Aplicacao->RevendaRodape, "Filial Centro");
    EXPECT_EQ(Aplicacao->QtdHorasDifServidor, 2);
    EXPECT_EQ(Aplicacao->Marca(), "ZRVK");
    EXPECT_EQ(Aplicacao->TipoMarca, "C");
    EXPECT_EQ(Aplicacao->DirArquivosWeb, "/web2");
    EXPECT_EQ(Aplicacao->Extensao_agendaProc, ".pdf");
    EXPECT_EQ(Aplicacao->UFRevenda, "PR");
    EXPECT_TRUE(Aplicacao->Regime_Pecas_ST);
    EXPECT_TRUE(Aplicacao->Tributa_IPI_Pecas);
    EXPECT_TRUE(Aplicacao->UsaPAFECF);
    EXPECT_TRUE(Aplicacao->Homologacao);
    EXPECT_TRUE(Aplicacao->IntegraICarros);
    EXPECT_TRUE(Aplicacao->UsaNFCe);
    EXPECT_EQ(Aplicacao->UrlKelbClient, "http://nfce");
    EXPECT_EQ(Aplicacao->SistemaSAT, 3);
    EXPECT_TRUE(Aplicacao->Bitributacao);
    // The closing date is the last day of the previous month: on 10 June it is 31 May. This keeps
    // the current month open whenever the test runs.
    EXPECT_EQ(Aplicacao->DataEncerramento, StartOfTheMonth(Date()) - 1);
    EXPECT_EQ(Aplicacao->URLVornDMS, "https://app/VornDMSPrincipal/api/VornDMSPrincipal");
    EXPECT_EQ(Aplicacao->APIVornDMS(), "https://app/VornDMS/api/VornDMS");
    EXPECT_FALSE(Aplicacao->QueltaVW());

    // Loads another branch into the same context, so values of branch 2 must be replaced and not
    // left behind: the extension goes from .pdf to .rpf and IntegraICarros from true to false.
    Aplicacao->Revenda = 1;
    // The two-hour difference belongs to branch 2, so the date goes back to the server's own day
    // for branch 1.
    Aplicacao->DataProcessamento = Date();
    Aplicacao->URLAzure = QStringLiteral("https://nuvem");
    ASSERT_TRUE(Aplicacao->BuscaDadosRevenda(true));
    EXPECT_EQ(Aplicacao->RevendaRodape, "Matriz Ltda");
    EXPECT_EQ(Aplicacao->Extensao_agendaProc, ".rpf");
    EXPECT_FALSE(Aplicacao->IntegraICarros);
    EXPECT_EQ(Aplicacao->URLVornDMS, "https://nuvem");
}

TEST_F(DadosRevenda, BrandDecidesTheEditionLookAndTheFordSwitch) {
    struct {
        const char* marca;
        const char* tipo;
        bool queltaVW;
        bool agco;
    } casos[] = {
        {"AUDI", "C", true, false}, {"VW", "A", true, false},   {"VW", "C", false, false},
        {"MASS", "Q", false, true}, {"VALT", "T", false, true}, {"FIAT", "A", false, false},
    };
    // All rows go through one context, which also proves that a flag is switched off again: the
    // look is true for VW with type A and false for the next row, and MostrarAGCO falls back to
    // false for FIAT after VALT.
    for (const auto& caso : casos) {
        Executa(QStringLiteral("update GER_REVENDA set MARCA = '%1', TIPO_MARCA = '%2' where REVENDA = 1")
                    .arg(QString::fromLatin1(caso.marca), QString::fromLatin1(caso.tipo)));
        ASSERT_TRUE(Aplicacao->BuscaDadosRevenda(false)) << caso.marca;
        EXPECT_EQ(Aplicacao->QueltaVW(), caso.queltaVW) << caso.marca << caso.tipo;
        EXPECT_EQ(Aplicacao->MostrarAGCO, caso.agco) << caso.marca;
    }

    // The Ford switch is read from the branch's row in FOR_PARAMETRO. Three states are walked
    // through in order, no row, a row with null and a row with S, and only the last one turns it
    // on.
    Executa("update GER_REVENDA set MARCA = 'FORD' where REVENDA = 1");
    ASSERT_TRUE(Aplicacao->BuscaDadosRevenda(false));
    EXPECT_FALSE(Aplicacao->Usa_FordSEIS) << "no parameter row";
    Executa("insert into FOR_PARAMETRO (EMPRESA, REVENDA, UTILIZA_FORDSEIS) values (1, 1, null)");
    ASSERT_TRUE(Aplicacao->BuscaDadosRevenda(false));
    EXPECT_FALSE(Aplicacao->Usa_FordSEIS) << "null reads as N";
    Executa("update FOR_PARAMETRO set UTILIZA_FORDSEIS = 'S'");
    ASSERT_TRUE(Aplicacao->BuscaDadosRevenda(false));
    EXPECT_TRUE(Aplicacao->Usa_FordSEIS);
}

// The order of the rows matters, because the deletions are not undone. Error 2007 needs a company
// without branches, so the branches go first; in the last row both tables are empty and error 2005
// comes out, which shows that the company is checked before the branch.
TEST_F(DadosRevenda, MissingRowsAreRefusedWithTheirMessages) {
    struct {
        const char* nome;
        int empresa;
        int revenda;
        const char* limpa;
        QString mensagem;
    } casos[] = {
        {"unknown branch", 1, 9, "", QStringLiteral("[Erro 2008] Revenda não encontrada. Código [9]")},
        {"unknown company", 5, 1, "", QStringLiteral("[Erro 2006] Empresa não encontrada. Código [5]")},
        {"no branch", 1, 1, "delete from GER_REVENDA",
         QStringLiteral("[Erro 2007] Nenhuma revenda cadastrada.")},
        {"no company", 1, 1, "delete from GER_EMPRESA",
         QStringLiteral("[Erro 2005] Nenhuma empresa cadastrada.")},
    };
    for (const auto& caso : casos) {
        if (*caso.limpa) {
            Executa(QString::fromLatin1(caso.limpa));
        }
        Aplicacao->Empresa = caso.empresa;
        Aplicacao->Revenda = caso.revenda;
        EXPECT_FALSE(Aplicacao->BuscaDadosRevenda(true)) << caso.nome;
        EXPECT_EQ(dialogos.Last().Message.Text, caso.mensagem) << caso.nome;
        EXPECT_EQ(Aplicacao->sPbMsgQueltaWeb, caso.mensagem) << caso.nome;
    }
    QString mensagem;
    EXPECT_FALSE(Aplicacao->BuscaDadosRevendaWeb(false, true, mensagem));
    EXPECT_TRUE(mensagem.isEmpty()) << "not reported, yet kept for the web side";
    EXPECT_EQ(Aplicacao->sPbMsgQueltaWeb, "[Erro 2005] Nenhuma empresa cadastrada.");
}

TEST_F(DadosRevenda, ProcessingDateOtherThanTodayNeedsFunction247) {
    Aplicacao->Usuario = 7;
    Aplicacao->DataProcessamento = Date() - 1;
    // On the first of a month yesterday lies in the month already closed. On 10 June the date 9
    // June is accepted once the permission exists, but on 1 June the date 31 May is still refused
    // by the closing rule, so the expected result depends on the day of the run.
    const bool ontemNoMesmoMes = MonthOf(Date() - 1) == MonthOf(Date());
    EXPECT_FALSE(Aplicacao->BuscaDadosRevenda(true));
    EXPECT_EQ(dialogos.Last().Message.Text,
              "[Erro 2454] Usuário não possui permissão para alterar a Data de Processamento.(Função 247)");

    // The permission is a row for user 7 and function 247. It lifts the permission refusal only;
    // the closing rule is still applied to the date.
    Executa("insert into GER_FUNCAO_USUARIO (USUARIO, FUNCAO) values (7, 247)");
    EXPECT_EQ(Aplicacao->BuscaDadosRevenda(true), ontemNoMesmoMes);

    Aplicacao->Usuario = 0;
    Aplicacao->DataProcessamento = Date();
    EXPECT_TRUE(Aplicacao->BuscaDadosRevenda(true)) << "user 0 passes the permission check";
}

TEST_F(DadosRevenda, ClosingMonthRuleRefusesAndNamesTheMonthToUse) {
    // On 10 June 2024 this goes back to 10 April, then to 1 April, and one day less gives 31
    // March. The current month is then the third after the closing month, too far ahead to be
    // accepted.
    const TDateTime encerramento = StartOfTheMonth(IncMonth(Date(), -2)) - 1;  // three months back
    Executa(QStringLiteral("update PEC_PARAMETRO set DATA_ENCERRAMENTO = %1").arg(Data(encerramento)));
    // Gives the member a known content, so that finding it empty after the refusal proves the load
    // cleared it.
    Aplicacao->RazaoSocial = QStringLiteral("antes");
    EXPECT_FALSE(Aplicacao->BuscaDadosRevenda(true));
    // The month the user is told to use is the one after the closing: a closing on 31 March 2024
    // gives 04/2024.
    const QString mes = FormatDateTime(QStringLiteral("mm/yyyy"), IncMonth(encerramento, 1));
    EXPECT_EQ(dialogos.Last().Message.Type, mtWarning);
    // Only the beginning is compared, as the message goes on after the last colon.
    EXPECT_TRUE(dialogos.Last().Message.Text.startsWith(
        "Mês/Ano da Data de processamento não pode ser superior a dois meses que a data de encerramento. "
        "\r\n\r\nAltere o login para Mês/Ano [" +
        mes + "] e execute a classificação em:"));
    EXPECT_EQ(Aplicacao->sPbMsgQueltaWeb, dialogos.Last().Message.Text);
    EXPECT_TRUE(Aplicacao->RazaoSocial.isEmpty()) << "cleared before the checks";

    // The same dates pass for the system NFE, which is exempt from the closing rule. The table of
    // DataProcessamentoRejeitada below shows that the lower-case spelling is not.
    Aplicacao->Sistema = QStringLiteral("NFE");
    EXPECT_TRUE(Aplicacao->BuscaDadosRevenda(true));
}

// When the parts parameters have no row, the load writes neither the closing date nor
// Bitributacao. The first call therefore works with the starting value 0 and refuses, and the
// second one with the values assigned by hand.
TEST_F(DadosRevenda, BranchWithoutPartsParametersKeepsThePreviousClosingDate) {
    Executa("delete from PEC_PARAMETRO");
    EXPECT_FALSE(Aplicacao->BuscaDadosRevenda(false)) << "closing date 0 holds every current date";
    EXPECT_EQ(Aplicacao->DataEncerramento, 0);

    Aplicacao->DataEncerramento = StartOfTheMonth(Date()) - 1;
    Aplicacao->Bitributacao = true;
    EXPECT_TRUE(Aplicacao->BuscaDadosRevenda(false));
    EXPECT_TRUE(Aplicacao->Bitributacao);
}

// With a closing on 31 May, June is accepted once the server is past May, and May only while the
// server has not passed the closing day. April and July are refused whatever the permitted months
// would say. The systems AFX, PDM and GMA skip the rule, and the name is compared with its case.
TEST(DataProcessamentoRejeitada, AroundAClosingOnTheLastOfMay) {
    const TDateTime encerramento = EncodeDate(2024, 5, 31);
    struct {
        TDateTime processamento;
        TDateTime servidor;
        const char* sistema;
        bool rejeitada;
    } casos[] = {
        {EncodeDate(2024, 6, 10), EncodeDate(2024, 6, 10), "", false},
        {EncodeDate(2024, 6, 10), EncodeDate(2024, 8, 1), "", false},
        {EncodeDate(2024, 6, 10), EncodeDate(2024, 5, 31), "", true},
        {EncodeDate(2024, 5, 20), EncodeDate(2024, 5, 31), "", false},
        {EncodeDate(2024, 5, 20), EncodeDate(2024, 6, 1), "", true},
        {EncodeDate(2024, 7, 1), EncodeDate(2024, 7, 1), "", true},
        {EncodeDate(2024, 4, 30), EncodeDate(2024, 5, 1), "", true},
        {EncodeDate(2024, 7, 1), EncodeDate(2024, 7, 1), "AFX", false},
        {EncodeDate(2024, 7, 1), EncodeDate(2024, 7, 1), "PDM", false},
        {EncodeDate(2024, 7, 1), EncodeDate(2024, 7, 1), "GMA", false},
        {EncodeDate(2024, 7, 1), EncodeDate(2024, 7, 1), "nfe", true},
    };
    for (const auto& caso : casos) {
        EXPECT_EQ(DataProcessamentoRejeitada(caso.processamento, encerramento, caso.servidor,
                                             QString::fromLatin1(caso.sistema)),
                  caso.rejeitada)
            << DateToStr(caso.processamento).toStdString() << " server "
            << DateToStr(caso.servidor).toStdString() << " " << caso.sistema;
    }
    EXPECT_TRUE(DataProcessamentoRejeitada(Date(), 0, Date(), QString())) << "closing date 0";
    // January 2025 counts as the month after December 2024, so the comparison has to carry over
    // the year and cannot subtract bare month numbers.
    EXPECT_FALSE(DataProcessamentoRejeitada(EncodeDate(2025, 1, 5), EncodeDate(2024, 12, 31),
                                            EncodeDate(2025, 1, 5), QString()))
        << "the month after December";
}

class VersaoBanco : public ContextoNoBanco {
protected:
    // Empties the table before inserting, so the check finds exactly one version row however often
    // a test calls this.
    void Versao(const char* versao, int release) {
        Executa("delete from GER_DBVERSAO");
        Executa(QStringLiteral("insert into GER_DBVERSAO (VERSAO, RELEASE) values ('%1', %2)")
                    .arg(QString::fromLatin1(versao))
                    .arg(release));
    }
    // Reads the row through the connection and not through the context, so it proves what was
    // stored. Without a row the result is a null text.
    QString VersaoGravada() {
        auto cursor = banco.Connection().OpenCursor(QStringLiteral("select VERSAO from GER_DBVERSAO"));
        return cursor->Next() ? cursor->Value(0).toString() : QString();
    }
};

// The letter is ignored in either case and at either place: 5.17T and 5.t17 both reduce to 5.17,
// the version a new context starts with.
TEST_F(VersaoBanco, MatchingVersionWithOrWithoutTheLetterT) {
    for (const char* versao : {"5.17", "5.17T", "5.t17"}) {
        Versao(versao, 0);
        EXPECT_TRUE(Aplicacao->VersaoBDValida()) << versao;
    }
    EXPECT_TRUE(dialogos.Shown().empty());
}

TEST_F(VersaoBanco, OtherVersionOrNoRowIsRefused) {
    Versao("5.16", 0);
    EXPECT_FALSE(Aplicacao->VersaoBDValida());
    // Looks at the first dialog, so that another one shown later in the same call does not affect
    // the comparison.
    EXPECT_EQ(
        dialogos.Shown().front().Message.Text,
        "[Erro 2003] Versão do banco de dados incorreta. \r\n\r\nClique em OK e aguarde atualização do "
        "sistema, "
        "caso não ocorra, comunique o administrador do sistema.\r\n\r\nVersão executável: [5.17] \r\nVersão "
        "banco de dados: [5.16] ");

    Executa("delete from GER_DBVERSAO");
    // The answer is queued before the call, because the dialog is answered while VersaoBDValida is
    // still running.
    dialogos.Answer(mrOk);
    EXPECT_FALSE(Aplicacao->VersaoBDValida());
}

// The version itself matches, so the release decides: the database has 2 and the program asks for
// 3. The refusal names the script to run, and raising the stored release to 3 is enough to pass.
TEST_F(VersaoBanco, MissingComplementaryScriptIsNamed) {
    Versao("5.17", 2);
    Aplicacao->ReleaseBD = QStringLiteral("3");
    EXPECT_FALSE(Aplicacao->VersaoBDValida());
    EXPECT_EQ(dialogos.Shown().front().Message.Text,
              "É necessário executar o script [Script_Complementar_05030003.exe]");

    Versao("5.17", 3);
    EXPECT_TRUE(Aplicacao->VersaoBDValida());
}

// A filled menu and process mark the login as automatic. The mismatch is still refused through the
// result, but no dialog is shown.
TEST_F(VersaoBanco, AutomaticLoginShowsNoVersionError) {
    Versao("5.16", 0);
    Aplicacao->MenuLoginAutomatico = QStringLiteral("1000");
    Aplicacao->ProcessoLoginAutomatico = QStringLiteral("7");
    Aplicacao->DirAtualizacao = banco.Folder();
    EXPECT_FALSE(Aplicacao->VersaoBDValida());
    EXPECT_TRUE(dialogos.Shown().empty());
}

// The branch carries the CNPJ registered in GER_EMPRESA_DESENVOLVEDORA, which makes this a
// developer database. Instead of a plain refusal the user may let the stored version follow the
// program's.
TEST_F(VersaoBanco, DeveloperDatabaseMayTakeTheProgramsVersion) {
    Versao("5.16", 0);
    Executa("insert into GER_EMPRESA_DESENVOLVEDORA (CNPJ_EMPRESA_DESENV) values ('99888777000166')");
    Executa("insert into GER_REVENDA (EMPRESA, REVENDA, CNPJ) values (1, 1, '99888777000166')");
    Aplicacao->VersaoBD = QStringLiteral("5,18");

    // Answering no must leave 5.16 in the table. The second half relies on that, since it needs a
    // mismatch again before yes can write 5.18.
    dialogos.Answer(mrNo);
    EXPECT_FALSE(Aplicacao->VersaoBDValida());
    EXPECT_EQ(VersaoGravada(), "5.16");

    dialogos.Answer(mrYes);
    Aplicacao->VersaoBD = QStringLiteral("5.18");
    EXPECT_TRUE(Aplicacao->VersaoBDValida());
    EXPECT_EQ(VersaoGravada(), "5.18");
}

class TrocaSenha : public ContextoNoBanco {
protected:
    // Sets the branch's rule: whether passwords expire, after how many days, and how many days
    // before that the notice begins.
    void Regra(const char* periodica, int dias, int aviso) {
        Executa(QStringLiteral("insert into GER_REVENDA (EMPRESA, REVENDA, TROCA_SENHA_PERIODICA, "
                               "QTDE_DIAS_TROCA_SENHA, QTDE_DIAS_AVISA_TROCA) values (1, 1, '%1', %2, %3)")
                    .arg(QString::fromLatin1(periodica))
                    .arg(dias)
                    .arg(aviso));
    }
};

// With 30 days of validity, a change 23 days ago leaves 7 days, more than the 5 of the notice, so
// nothing is asked. A change 25 days ago leaves exactly 5, and the boundary day already counts.
TEST_F(TrocaSenha, WarnsOnlyWithinTheNoticeDays) {
    Regra("S", 30, 5);
    Aplicacao->DtaUltTrocaSenha = Date() - 23;  // limit 7 days away
    EXPECT_FALSE(Aplicacao->VerificaTrocaSenha());
    EXPECT_TRUE(dialogos.Shown().empty());

    Aplicacao->DtaUltTrocaSenha = Date() - 25;  // 5 days away
    dialogos.Answer(mrYes);
    // True says that a change is due, not that the user agreed. The answer is kept apart in
    // UsuarioTrocaSenha, as the expired case answered with no shows.
    EXPECT_TRUE(Aplicacao->VerificaTrocaSenha());
    EXPECT_EQ(dialogos.Last().Message.Text, "Sua Senha expira em [5] dias.\r\nDeseja alterá-la agora?");
    EXPECT_EQ(dialogos.Last().Message.Type, mtConfirmation);
    EXPECT_TRUE(Aplicacao->UsuarioTrocaSenha);
    EXPECT_FALSE(Aplicacao->UsuarioSenhaExpirada);
}

// A change 30 days ago leaves 0 days, and that already counts as expired: the dialog turns from a
// confirmation into a warning and UsuarioSenhaExpirada is set.
TEST_F(TrocaSenha, ExpiredPasswordAsksWithAWarning) {
    Regra("S", 30, 5);
    Aplicacao->DtaUltTrocaSenha = Date() - 30;
    dialogos.Answer(mrNo);
    EXPECT_TRUE(Aplicacao->VerificaTrocaSenha());
    EXPECT_EQ(dialogos.Last().Message.Text, "Sua Senha expirou.\r\nDeseja alterá-la agora?");
    EXPECT_EQ(dialogos.Last().Message.Type, mtWarning);
    EXPECT_TRUE(Aplicacao->UsuarioSenhaExpirada);
    EXPECT_FALSE(Aplicacao->UsuarioTrocaSenha);
}

// Each half removes one condition. First the rule is off although 100 days have passed, then it is
// on but the date of the last change is 0, which counts as unknown and not as long expired.
TEST_F(TrocaSenha, NoPeriodicRuleOrNoLastChangeAsksNothing) {
    Regra("N", 30, 5);
    Aplicacao->DtaUltTrocaSenha = Date() - 100;
    EXPECT_FALSE(Aplicacao->VerificaTrocaSenha());
    Executa("update GER_REVENDA set TROCA_SENHA_PERIODICA = 'S'");
    Aplicacao->DtaUltTrocaSenha = 0;
    EXPECT_FALSE(Aplicacao->VerificaTrocaSenha());
    EXPECT_TRUE(dialogos.Shown().empty());
}

TEST_F(TrocaSenha, RunWithoutUserTakesNoWithoutAsking) {
    Regra("S", 30, 5);
    Aplicacao->DtaUltTrocaSenha = Date() - 30;
    Aplicacao->OcultoEIS = true;
    // A yes is queued on purpose: if the hidden run did ask, UsuarioTrocaSenha would become true
    // and the test would notice.
    dialogos.Answer(mrYes);
    EXPECT_TRUE(Aplicacao->VerificaTrocaSenha());
    EXPECT_FALSE(Aplicacao->UsuarioTrocaSenha);
    EXPECT_TRUE(dialogos.Shown().empty());
}

}  // namespace
