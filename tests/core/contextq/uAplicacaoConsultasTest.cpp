// The parameter cache, the project switches, the price policies, the brand enumerations and the
// small questions the context answers while modules work.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include "ContextoNoBanco.h"
#include "platform/sql/SQLConnection.h"
#include "platform/text/NumberText.h"

namespace {

// Starts each test as company 1, branch 1. Rows must carry the same pair to be found, unless the
// test switches the branch.
class Consultas : public ContextoNoBanco {
protected:
    void SetUp() override {
        ContextoNoBanco::SetUp();
        Aplicacao->Empresa = 1;
        Aplicacao->Revenda = 1;
    }
};

// The limit is inclusive: at exactly 900 seconds the old 'S' still answers, and at 901 the changed
// 'N' is read.
TEST_F(Consultas, CachedParameterIsReadAgainOnlyAfter900Seconds) {
    Executa("insert into REN_PARAMETRO (EMPRESA, REVENDA, UTILIZA_AGENDA_ONLINE) values (1, 1, 'S')");
    EXPECT_TRUE(Aplicacao->UtilizaAgendaOnline());

    Executa("update REN_PARAMETRO set UTILIZA_AGENDA_ONLINE = 'N'");
    AvancaRelogio(900);
    EXPECT_TRUE(Aplicacao->UtilizaAgendaOnline()) << "answered from the cache";
    AvancaRelogio(1);
    EXPECT_FALSE(Aplicacao->UtilizaAgendaOnline()) << "read again after 900 seconds";

    Executa("update REN_PARAMETRO set UTILIZA_AGENDA_ONLINE = 'S'");
    // The clock has not moved since the last read, so without this call the cached 'N' would still
    // answer.
    Aplicacao->RelerParametros_GERProjeto();
    EXPECT_TRUE(CacheParametros().Empty());
    EXPECT_TRUE(Aplicacao->UtilizaAgendaOnline()) << "read again after the cache was emptied";
}

// The clock stands still here, so the differing answers cannot come from expiry. They show that
// the branch is part of what identifies a cached answer.
TEST_F(Consultas, CachedAnswersBelongToTheirBranch) {
    Executa("insert into OFI_PARAMETRO (EMPRESA, REVENDA, UTILIZA_GAR_RECALL) values (1, 1, 'S')");
    Executa("insert into OFI_PARAMETRO (EMPRESA, REVENDA, UTILIZA_GAR_RECALL) values (1, 2, 'N')");
    EXPECT_TRUE(Aplicacao->ParOfi_UtilizaGarRecall());
    Aplicacao->Revenda = 2;
    EXPECT_FALSE(Aplicacao->ParOfi_UtilizaGarRecall()) << "a switched branch gets its own answer at once";
    Aplicacao->Revenda = 3;
    EXPECT_FALSE(Aplicacao->ParOfi_UtilizaGarRecall()) << "no parameter row";
    Aplicacao->Revenda = 1;
    EXPECT_TRUE(Aplicacao->ParOfi_UtilizaGarRecall());
}

TEST(TDataStore, NewStoreIsStaleAndBooleansAreTF) {
    const TDateTime agora = EncodeDate(2024, 3, 1);
    TDataStore store(agora);
    // A new store is dated 20 days back, far beyond the 900 seconds, so its first use leads to a
    // read.
    EXPECT_DOUBLE_EQ(store.LastChange(), agora - 20);
    store.Define(true, agora);
    EXPECT_EQ(store.GetDataAsString(), "T");
    EXPECT_TRUE(store.GetDataAsBoolean());
    // Just the capital "T" reads as true. Lower-case "t" is stored like any other text and gives
    // false.
    store.Define(QStringLiteral("t"), agora);
    EXPECT_FALSE(store.GetDataAsBoolean());
    EXPECT_EQ(store.LastChange(), agora);
}

// The session is user 2 of company 1, branch 2, with brand FIAT and brand type A. The rows in
// GER_PROJETOS are matched against these values, so "1.2" is the company and branch pair that
// fits.
class Projetos : public Consultas {
protected:
    void SetUp() override {
        Consultas::SetUp();
        Aplicacao->Usuario = 2;
        Aplicacao->Revenda = 2;
        Aplicacao->TipoMarca = QStringLiteral("A");
        Aplicacao->SetMarca(QStringLiteral("FIAT"));
    }
    // A null pointer becomes an SQL null, which leaves that list open to everybody. Situation 'L'
    // is the default, and the row is otherwise active and of type 'P'.
    void Projeto(const char* projeto, const char* usuario, const char* empresaRevenda, const char* tipoMarca,
                 const char* marca, const char* situacao = "L") {
        Executa(QStringLiteral(
                    "insert into GER_PROJETOS (ID, PROJETO, USUARIO, EMPRESA_REVENDA, TIPO_MARCA, MARCA, "
                    "SITUACAO, DESCRICAO, ATIVO, TIPO) values (%1, '%2', %3, %4, %5, %6, '%7', 'x', 'S', "
                    "'P')")
                    .arg(++id_)
                    .arg(QString::fromLatin1(projeto), Lit(usuario), Lit(empresaRevenda), Lit(tipoMarca),
                         Lit(marca), QString::fromLatin1(situacao)));
    }
    // QuotedStr doubles inner quotes, so a list passed as '1.2' with its quotes is stored with
    // them, as the quoted-pair case needs.
    static QString Lit(const char* valor) { return valor ? QuotedStr(QString::fromLatin1(valor)) : "null"; }

private:
    // Raised before use, so the first row gets 1. It keeps rising when a test deletes its rows, so
    // an id does not repeat within a test.
    int id_ = 0;
};

// The lists apply together: user, company and branch pair, brand type and brand must each admit
// the session. Entries count as a whole, so user 2 is not found in "10,20", while blanks around "
// 2,3 " do no harm.
TEST_F(Projetos, RowListsMustCoverTheSession) {
    struct {
        const char* nome;
        const char* usuario;
        const char* empresaRevenda;
        const char* tipoMarca;
        const char* marca;
        bool ativo;
    } casos[] = {
        {"empty lists cover everybody", nullptr, nullptr, nullptr, "FIAT", true},
        {"pair in quotes", "2", "'1.2'", "A", "FIAT", true},
        {"pair in the comma list", " 2,3 ", "1.1,1.2", "A", "GM,FIAT", true},
        {"other pair", nullptr, "1.1,2.2", nullptr, "FIAT", false},
        {"brand type X covers every type", nullptr, nullptr, "X", "FIAT", true},
        {"other brand type", nullptr, nullptr, "C", "FIAT", false},
        {"users 10 and 20 do not cover user 2", "10,20", nullptr, nullptr, "FIAT", false},
        {"brand filtered in the statement", nullptr, nullptr, nullptr, "GM", false},
    };
    for (const auto& caso : casos) {
        Executa("delete from GER_PROJETOS");
        // Deleting the row is not enough: the answer of the case before could still come from the
        // cache, because the clock stands still.
        Aplicacao->RelerParametros_GERProjeto();
        Projeto("P649", caso.usuario, caso.empresaRevenda, caso.tipoMarca, caso.marca);
        EXPECT_EQ(Aplicacao->UtilizaGrupoEconomico(), caso.ativo) << caso.nome;
    }
}

// Three rows exist, yet a row alone does not switch a project on. P521 and P777 have matching rows
// and are still refused by the ordinary check, since the code must be a known one unless
// validation is forced.
TEST_F(Projetos, KnownCodesTypesAndForcedChecks) {
    Projeto("P521", nullptr, nullptr, nullptr, "FIAT");
    Projeto("P777", nullptr, nullptr, nullptr, nullptr);
    Projeto("P027", nullptr, nullptr, nullptr, "FIAT", "H");
    EXPECT_FALSE(Aplicacao->UtilizaLeadsNok()) << "not a known project";
    EXPECT_FALSE(Aplicacao->ProjetoAtivo_GerProjeto("P777", QString(), true, false, "P", false));
    EXPECT_TRUE(Aplicacao->ProjetoAtivo_GerProjetos("P777")) << "forced validation checks any code";
    EXPECT_TRUE(Aplicacao->UtilizaServiceBoxPSA()) << "situation H counts unless released only";
    // The fourth argument asks for released rows only, so the P027 row with situation 'H' that
    // counted a moment ago is now passed over.
    EXPECT_FALSE(Aplicacao->ProjetoAtivo_GerProjeto("P027", "liberado", false, true, "P", false));
    EXPECT_FALSE(Aplicacao->ProjetoAtivo_GerProjeto("P027", "tipo", false, false, "O'X", false))
        << "another type; its quote is doubled";
}

TEST_F(Projetos, QuoteInTheBrandCannotChangeTheStatement) {
    Projeto("P649", nullptr, nullptr, nullptr, "FIAT");
    // Placed in a statement with its quotes undoubled, this text would end the list and add a
    // condition true for every row, and the FIAT row would be found. With them doubled it is
    // merely a brand nobody has.
    Aplicacao->SetMarca(QStringLiteral("FI') or ('1'='1"));
    EXPECT_FALSE(Aplicacao->UtilizaGrupoEconomico());
}

// Both switches need their project row and a parameter of the branch. With the projects alone they
// answer false, and adding the parameter rows turns them on.
TEST_F(Projetos, CombinedSwitchesNeedTheirParameters) {
    Projeto("P519", nullptr, nullptr, nullptr, "FIAT");
    Projeto("P639", nullptr, nullptr, nullptr, "FIAT");
    EXPECT_FALSE(Aplicacao->UtilizaReagendamentoRenault());
    EXPECT_FALSE(Aplicacao->UtilizaGarantiaRemessaPertencenteTerceiro());

    Executa("insert into REN_PARAMETRO (EMPRESA, REVENDA, UTILIZA_AGENDA_ONLINE) values (1, 2, 'S')");
    Executa("insert into OFI_PARAMETRO (EMPRESA, REVENDA, UTILIZA_GAR_RECALL) values (1, 2, 'S')");
    // Drops the answers given before the parameter rows existed, so that the next questions reach
    // the tables.
    Aplicacao->RelerParametros_GERProjeto();
    EXPECT_TRUE(Aplicacao->UtilizaReagendamentoRenault());
    EXPECT_TRUE(Aplicacao->UtilizaGarantiaRemessaPertencenteTerceiro());

    // Removing the table provokes a real statement error. The cache has to be emptied as well, or
    // the stored 'S' would answer without touching the table.
    Executa("drop table OFI_PARAMETRO");
    Aplicacao->RelerParametros_GERProjeto();
    EXPECT_FALSE(Aplicacao->UtilizaGarantiaRemessaPertencenteTerceiro()) << "any error answers false";
    EXPECT_THROW(Aplicacao->ParOfi_UtilizaGarRecall(), Exception) << "elsewhere errors propagate";
}

// A missing row is not remembered, so the question is repeated until one is found. After that the
// answer ignores the branch: branch 6 holds 'N' but still gets the 'S' found for branch 5.
TEST_F(Consultas, AccountingAnswerIsKeptOnceABranchRowWasFound) {
    Aplicacao->Revenda = 5;
    EXPECT_FALSE(Aplicacao->NaoUsaContabilidade());
    Executa("insert into GER_REVENDA (EMPRESA, REVENDA, NAO_USA_CONTABILIDADE) values (1, 5, 'S')");
    EXPECT_TRUE(Aplicacao->NaoUsaContabilidade()) << "asked again while no row was found";
    Executa("insert into GER_REVENDA (EMPRESA, REVENDA, NAO_USA_CONTABILIDADE) values (1, 6, 'N')");
    Aplicacao->Revenda = 6;
    EXPECT_TRUE(Aplicacao->NaoUsaContabilidade()) << "kept for the life of the context";
}

// User 4 has sales policy '2' in GER_USUARIO, while the branch's percentages come from
// PEC_PARAMETRO. The tests vary the second and the policy in force beforehand.
class Politicas : public Consultas {
protected:
    // Takes the twelve values as raw SQL in column order: four percentages, four descriptions,
    // four warranty percentages. Text must bring its own quotes.
    void Parametro(const char* valores) {
        Executa(
            QStringLiteral("insert into PEC_PARAMETRO (EMPRESA, REVENDA, PCT_POLITICA_1, PCT_POLITICA_2, "
                           "PCT_POLITICA_3, PCT_POLITICA_4, DES_POLITICA_1, DES_POLITICA_2, DES_POLITICA_3, "
                           "DES_POLITICA_4, PCT_POLITICA1_GAR, PCT_POLITICA2_GAR, PCT_POLITICA3_GAR, "
                           "PCT_POLITICA4_GAR) values (1, 1, %1)")
                .arg(QString::fromLatin1(valores)));
    }
    void SetUp() override {
        Consultas::SetUp();
        Aplicacao->Usuario = 4;
        Executa("insert into GER_USUARIO (USUARIO, POLITICA_VENDAPC) values (4, '2')");
    }
};

// The sole percentage above zero is the third warranty one, 5. That is enough for
// Usa_Politica_Preco, while the four ordinary percentages, null or 0, all read as 0.
TEST_F(Politicas, WarrantyPercentageAloneSwitchesPoliciesOnButNoUserPolicy) {
    Parametro("0, null, null, null, 'A', 'B', 'C', 'D', null, null, 5, null");
    Aplicacao->Politica_Atual = 3;
    Aplicacao->VerificaPolitica();
    EXPECT_TRUE(Aplicacao->Usa_Politica_Preco);
    EXPECT_EQ(Aplicacao->Politica_1 + Aplicacao->Politica_2 + Aplicacao->Politica_3 + Aplicacao->Politica_4,
              0);
    EXPECT_EQ(Aplicacao->Des_Politica_3, "C");
    // The user's policy is still loaded here, though it does not replace the 3 already in force.
    EXPECT_EQ(Aplicacao->Politica_Unica, "2");
    EXPECT_EQ(Aplicacao->Politica_Atual, 3) << "a policy in force stays";
}

// Percentages are stored as whole numbers and kept as fractions: 10 becomes 0.10 and 20 becomes
// 0.20. The 7 set beforehand gives way to the user's policy 2.
TEST_F(Politicas, BranchPercentagesAreFractionsAndTheUserPolicyApplies) {
    Parametro("10, 20, 0, 0, 'Varejo', 'Atacado', null, null, 0, 0, 0, 0");
    Aplicacao->Politica_Atual = 7;
    Aplicacao->VerificaPolitica();
    EXPECT_DOUBLE_EQ(Aplicacao->Politica_1, 0.10);
    EXPECT_DOUBLE_EQ(Aplicacao->Politica_2, 0.20);
    EXPECT_EQ(Aplicacao->Des_Politica_2, "Atacado");
    EXPECT_EQ(Aplicacao->Politica_Atual, 2);
    EXPECT_TRUE(Aplicacao->Usa_Politica_Preco);
}

// No PEC_PARAMETRO row is inserted. The old values are set on purpose, to show that
// VerificaPolitica clears what an earlier branch may have left instead of keeping it.
TEST_F(Politicas, WithoutParametersPoliciesAreZeroAndNoneIsInForce) {
    Aplicacao->Politica_1 = 0.5;
    Aplicacao->Des_Politica_1 = QStringLiteral("velha");
    Aplicacao->Politica_Atual = 2;
    Aplicacao->VerificaPolitica();
    EXPECT_EQ(Aplicacao->Politica_1, 0);
    EXPECT_TRUE(Aplicacao->Des_Politica_1.isEmpty());
    EXPECT_FALSE(Aplicacao->Usa_Politica_Preco);
    EXPECT_EQ(Aplicacao->Politica_Atual, 0);
}

// Needs no database, just a bare context. Codes are trimmed and compared without regard to case,
// so " vw " is Volkswagen. Several codes may share one brand, as NIS and NISS do, and unknown
// brands or types give the none value instead of an error.
TEST(Marcas, CodesAndTypesAsEnumerations) {
    TAplicacao aplicacao;
    struct {
        const char* marca;
        const char* tipo;
        TMarca esperada;
        TTipoMarca tipoEsperado;
    } casos[] = {
        {" vw ", "a", tmVolkswagen, ttmAutomoveis},
        {"FIAT", "Q", tmFiat, ttmMaquinas},
        {"MBB", "C", tmMercedes, ttmCaminhoes},
        {"GM", "M", tmGM, ttmMotos},
        {"HYUN", "T", tmHyundai, ttmTratores},
        {"NIS", "P", tmNissan, ttmPostos},
        {"NISS", "", tmNissan, ttmNone},
        {"ZRVK", "X", tmZorvek, ttmNone},
        {"AUDI", "A", tmAudi, ttmAutomoveis},
        {"JEEP", "A", tmJeep, ttmAutomoveis},
        {"CHRY", "A", tmChrysler, ttmAutomoveis},
        {"FORD", "A", tmNone, ttmAutomoveis},
    };
    for (const auto& caso : casos) {
        aplicacao.TipoMarca = QString::fromLatin1(caso.tipo);
        aplicacao.SetMarca(QString::fromLatin1(caso.marca));
        EXPECT_EQ(aplicacao.Get_Marca(), caso.esperada) << caso.marca;
        EXPECT_EQ(aplicacao.Get_TipoMarca(), caso.tipoEsperado) << caso.tipo;
        EXPECT_TRUE(aplicacao.Get_TipoMarca(caso.tipoEsperado));
        // In these questions tmNone and ttmNone mean "do not care", so passing both is true for
        // whatever brand is set, even an unknown one.
        EXPECT_TRUE(aplicacao.Get_Marca(tmNone, ttmNone));
        EXPECT_TRUE(aplicacao.Get_Marca(caso.esperada, ttmNone));
    }
    aplicacao.SetMarca(QStringLiteral("GM"));
    aplicacao.TipoMarca = QStringLiteral("A");
    // When brand and type are both given, both must match: GM with type A fails for Fiat and for
    // GM trucks, and passes for GM cars.
    EXPECT_FALSE(aplicacao.Get_Marca(tmFiat, ttmNone));
    EXPECT_FALSE(aplicacao.Get_Marca(tmGM, ttmCaminhoes));
    EXPECT_TRUE(aplicacao.Get_Marca(tmGM, ttmAutomoveis));
}

TEST(Marcas, HyundaiCodesAgcoTablesAndCnpjRoot) {
    TAplicacao aplicacao;
    for (const char* codigo : {"HYU", "hmb", "HYD"}) {
        aplicacao.SetMarca(QString::fromLatin1(codigo));
        EXPECT_TRUE(aplicacao.IsHyundai()) << codigo;
    }
    // Two letters are not enough: "HY" is refused although it begins like two of the accepted
    // codes.
    aplicacao.SetMarca(QStringLiteral("HY"));
    EXPECT_FALSE(aplicacao.IsHyundai());

    // The table prefix is the first three letters of the brand, FEN for FEND and MAS for MASS. The
    // parameter table does not follow it and is AGC_PARAMETRO.
    aplicacao.SetMarca(QStringLiteral("FEND"));
    EXPECT_EQ(aplicacao.TabelaAGCO(tttTabelaDIn), "FEN_D_IN");
    EXPECT_EQ(aplicacao.TabelaAGCO(tttTabelaXML), "FEN_XML");
    EXPECT_EQ(aplicacao.TabelaAGCO(tttTabelaParametro), "AGC_PARAMETRO");
    aplicacao.SetMarca(QStringLiteral("MASS"));
    EXPECT_EQ(aplicacao.TabelaAGCO(tttTabelaDIn), "MAS_D_IN");
    EXPECT_EQ(aplicacao.TabelaAGCO(tttTabelaXML), "MAS_XML");

    // The root is the first eight digits after trimming. Text that is too short gives an empty
    // string, not the few digits it has.
    EXPECT_EQ(aplicacao.BuscaCnpjBase(QStringLiteral("  11222333000181 ")), "11222333");
    EXPECT_EQ(aplicacao.BuscaCnpjBase(QStringLiteral("123")), "");
}

TEST_F(Consultas, ServerClockOnTheProcessingDateWithTheBranchOffset) {
    Executa("insert into GER_DBVERSAO (VERSAO) values ('5.17')");
    const TDateTime antes = Now();
    const TDateTime banco = Aplicacao->DataHora(true, false);
    // Two seconds, written as a fraction of a day, allow for the time that passes between the two
    // clock readings.
    EXPECT_NEAR(banco, antes, 2.0 / 86400);

    Aplicacao->QtdHorasDifServidor = 3;
    // Three hours are 3/24 = 0.125 of a day. The tolerance is needed because the two calls read
    // the clock separately.
    EXPECT_NEAR(Aplicacao->DataHora(true, true) - Aplicacao->DataHora(true, false), 3.0 / 24, 2.0 / 86400);

    Aplicacao->DataProcessamento = EncodeDate(2020, 2, 10);
    // With the first argument false the date comes from DataProcessamento and the time of day from
    // the clock, so the whole and fractional parts are checked apart.
    const TDateTime processamento = Aplicacao->DataHora(false, false);
    EXPECT_EQ(Int(processamento), EncodeDate(2020, 2, 10));
    EXPECT_NEAR(Frac(processamento), Frac(Now()), 2.0 / 86400);
}

// The embedded engine runs in the process: its clock is read without a statement, and is to the
// value what the engine's SYSDATE gives as the server's text.
TEST_F(Consultas, TheEmbeddedEnginesClockIsItsSysdateReadWithoutAStatement) {
    TSQLConnection& conexao = *dmConexao->SQLConnection;
    const auto sysdate = [&conexao] {
        auto cursor = conexao.OpenCursor(QStringLiteral("select TO_CHAR(SYSDATE, 'DD/MM/YYYY HH24:MI:SS') from DUAL"));
        return cursor->Next() ? cursor->Value(0).toString() : QString();
    };
    // A changed copy of the settings, so the day-first text from TO_CHAR is parsed the same way
    // whatever the machine's own date format is.
    TFormatSettings formato = FormatSettings();
    formato.ShortDateFormat = QStringLiteral("dd/mm/yyyy");
    formato.DateSeparator = QLatin1Char('/');
    formato.TimeSeparator = QLatin1Char(':');
    // A second that ticks between the readings says nothing: read again.
    for (int tentativa = 0; tentativa < 5; ++tentativa) {
        const QString antes = sysdate();
        // Counted after the first sysdate() call and again before the second, so the difference
        // covers DataHora alone.
        const qint64 comandos = conexao.StatementCounts().Executed;
        const TDateTime relogio = Aplicacao->DataHora(true, false);
        const qint64 lidos = conexao.StatementCounts().Executed - comandos;
        // Equal text before and after means that DataHora ran within one second, which makes the
        // exact comparison below fair. Otherwise the attempt is thrown away, up to five times.
        if (sysdate() != antes) {
            continue;
        }
        EXPECT_EQ(lidos, 0);
        EXPECT_EQ(relogio, StrToDateTime(antes, formato)) << antes.toStdString();
        // Leaves on the first steady attempt. Falling out of the loop means that none was steady,
        // and that is reported as a failure.
        return;
    }
    FAIL() << "the clock never held a second";
}

TEST_F(Consultas, WebFolderOfTheBranchIsCreated) {
    Aplicacao->DirArquivosWeb = banco.Folder() + QStringLiteral("/web");
    Aplicacao->Empresa = 3;
    Aplicacao->Revenda = 12;
    const QString relativo = Aplicacao->VerificaDiretorioWeb();
    // The returned path is relative: the default web folder followed by company and branch, here
    // "3.12/". The caller has to put DirArquivosWeb in front, as the next check does.
    EXPECT_EQ(relativo, Aplicacao->DirArquivosWebPadrao + "3.12/");
    EXPECT_TRUE(QFileInfo(Aplicacao->DirArquivosWeb + "/" + relativo).isDir());
    EXPECT_EQ(Aplicacao->VerificaDiretorioWeb(), relativo) << "existing folders are fine";
}

TEST_F(Consultas, WebFolderWithoutBranchFolderStaysInTheWorkingFolder) {
    const QString anterior = QDir::currentPath();
    // The working folder belongs to the whole process. It is moved to the test's own folder so
    // that the relative path is created there, and put back before the result is checked.
    ASSERT_TRUE(QDir::setCurrent(banco.Folder()));
    Aplicacao->DirArquivosWeb.clear();
    Aplicacao->Empresa = 3;
    Aplicacao->Revenda = 12;
    const QString relativo = Aplicacao->VerificaDiretorioWeb();
    QDir::setCurrent(anterior);
    EXPECT_TRUE(QFileInfo(banco.Folder() + "/" + relativo).isDir()) << relativo.toStdString();
}

TEST_F(Consultas, MemoryReportNamesTheMemoryLog) {
    Aplicacao->AtualizaMemoriaUsada(false);
    const QStringList linhas = Aplicacao->StrMensagem.split('\n');
    ASSERT_EQ(linhas.size(), 7);
    EXPECT_TRUE(linhas[0].startsWith("Current memory load: ") && linhas[0].endsWith("%"));
    EXPECT_TRUE(linhas[1].startsWith("Total physical memory: ") && linhas[1].endsWith(" bytes"));
    EXPECT_TRUE(linhas[6].startsWith("Total available virtual memory: "));
    EXPECT_TRUE(linhas[1].contains('.')) << "thousands separators";
    // The report also sets the log file name, which lies in the folder of the database.
    EXPECT_EQ(Aplicacao->NomeArquivoLog, banco.Folder() + "/logmemo.txt");
    EXPECT_GT(Aplicacao->PctMemoriaUsada, 0);
    EXPECT_LE(Aplicacao->PctMemoriaUsada, 100);
}

}  // namespace
