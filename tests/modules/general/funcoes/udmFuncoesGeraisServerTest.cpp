// The general-functions pair on the embedded database: start-up with the library's version check,
// the transaction and supplier-source attribute look-ups, the margin look-up, the branch's
// four-decimal flag and a user's group.
#include <nlohmann/json.hpp>

#include "FuncoesGeraisNoBanco.h"
#include "core/messages/QORUtilsMensagens.h"

namespace {

// Runs the general-functions library through both of its halves: the client module in funcoes and
// its server twin, reached through servidor. The base set-up comes first, then CriaFuncoes, and
// only then is the twin's pointer read, because it hangs from the module just created. Tests write
// rows with Executa, ask one half or the other, and compare the answer; messages for the user are
// captured in dialogos, while the server's look-ups report into callback. The derived margin
// fixture adds its own rows on top of this start-up.
class FuncoesGeraisServerTest : public FuncoesGeraisNoBanco {
protected:
    void SetUp() override {
        FuncoesGeraisNoBanco::SetUp();
        CriaFuncoes();
        servidor = funcoes->dmFuncoesGeraisServer;
    }
    // Points into the module held by funcoes and is read once, in SetUp. A test that recreates
    // funcoes has to read it again before using it.
    TdmFuncoesGeraisServer* servidor = nullptr;
    // Texts pile up in Textos from one call to the next, so a test that compares the exact list
    // has to clear it first or make just one reporting call.
    CallbackGravado callback;
};

// Start-up has to leave the globals pointing at this pair of modules and the client datasets bound
// to the twin's providers. The version check runs in the same step, and the empty dialog list
// shows that it passed.
TEST_F(FuncoesGeraisServerTest, StartUpBindsTheDatasetsToTheTwinsProviders) {
    EXPECT_EQ(dmFuncoesGerais, funcoes.get());
    EXPECT_EQ(dmFuncoesGeraisServer, servidor);
    EXPECT_EQ(funcoes->cdsMovtoCapaSubstituido->Provider(),
              servidor->Provedor(QStringLiteral("dspMovtoCapaSubstituido")));
    EXPECT_EQ(funcoes->sdsAux->Provider(), servidor->Provedor(QStringLiteral("dspAux")));
    EXPECT_EQ(funcoes->sdsAux->SQLConnection(), dmConexao->SQLConnection);
    // This dataset is the exception: it stays without a provider after start-up.
    EXPECT_EQ(funcoes->cdsParametrosRel->Provider(), nullptr);
    EXPECT_EQ(funcoes->EmpresaA, -1);
    EXPECT_EQ(funcoes->RevendaA, QStringLiteral("-1"));
    EXPECT_TRUE(dialogos.Shown().empty());

    // A statement given to the client dataset has to travel to the database and back. GER_USUARIO
    // exists but has no rows yet, so an empty result is the right answer and a missing table would
    // raise.
    funcoes->cdsAux->CommandText = QStringLiteral("select USUARIO, GRUPO from GER_USUARIO");
    funcoes->cdsAux->Open();
    EXPECT_TRUE(funcoes->cdsAux->IsEmpty());
}

// The version check runs while the module is being created, so the module made by SetUp is dropped
// and a new one is built after VersaoBD changes.
TEST_F(FuncoesGeraisServerTest, AnotherDatabaseVersionShowsTheMismatchAndEndsTheProgram) {
    funcoes.reset();
    int terminos = 0;
    // The termination hook is global and its replacement captures a local counter by reference.
    // The old hook therefore has to go back before the test returns, or a later call would write
    // to a variable that no longer exists.
    const std::function<void()> anterior = TerminaAplicacao;
    TerminaAplicacao = [&] { ++terminos; };
    Aplicacao->VersaoBD = QStringLiteral("4.00");
    CriaFuncoes();

    const TShownDialog aviso = dialogos.Last();
    EXPECT_EQ(
        aviso.Message.Text,
        QStringLiteral("Versão da DLL VIVarevovEdivad01.dll 5.17.0.1 incompatível com banco versão 4.00"));
    EXPECT_EQ(aviso.Message.Type, mtError);
    TerminaAplicacao = anterior;
    EXPECT_EQ(terminos, 1);
}

TEST_F(FuncoesGeraisServerTest, BuildCheckRaisesTheLibrarysReason) {
    Executa(QStringLiteral(
        "insert into GER_VERSAO_PROGRAMA (PROGRAMA, VERSAO_MINIMA) values ('XMLENTRADA', '5.2')"));
    // Versions compare part by part as numbers: 5.10 passes a minimum of 5.2 because 10 is greater
    // than 2, though as text it would sort before it. 5.1.9 fails at the second part, 1 against 2,
    // whatever follows.
    EXPECT_NO_THROW(funcoes->VerificaVersao(QStringLiteral("5.10"), QStringLiteral("XMLENTRADA")));
    try {
        funcoes->VerificaVersao(QStringLiteral("5.1.9"), QStringLiteral("XMLENTRADA"));
        FAIL() << "refused build accepted";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(),
                  QStringLiteral("A versão [5.1.9] do programa [XMLENTRADA] não é mais aceita. Atualize "
                                 "para a versão [5.2] ou posterior."));
    }
}

// The attribute name is accepted in either case. A transaction that does not exist gives an empty
// text, and so does a code with a quote in it, which has to reach the database as a value and not
// break the statement.
TEST_F(FuncoesGeraisServerTest, TransactionAttributeLookUp) {
    Executa(QStringLiteral(
        "insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, DES_TIPO_TRANSACAO, SUBTIPO_TRANSACAO) "
        "values ('V01', 'Venda', 'VND')"));
    EXPECT_EQ(servidor->BuscaAtributoTransacao(QStringLiteral("V01"), QStringLiteral("subtipo_transacao"),
                                               &callback, true),
              QStringLiteral("VND"));
    EXPECT_EQ(servidor->BuscaAtributoTransacao(QStringLiteral("X99"), QStringLiteral("SUBTIPO_TRANSACAO"),
                                               &callback, true),
              QString());
    EXPECT_EQ(servidor->BuscaAtributoTransacao(QStringLiteral("V'1"), QStringLiteral("DES_TIPO_TRANSACAO"),
                                               &callback, true),
              QString());
    // A missing row is not a failure: even with the last argument true, none of the three calls
    // above reports anything.
    EXPECT_TRUE(callback.Textos.isEmpty());

    // No column of the table: an unknown name, and names the database would answer without being a
    // column of it (a pseudo-column, a constant), which only the column check refuses.
    for (const char* atributo : {"subtipo", "rowid", "1"}) {
        callback.Textos.clear();
        // The message names the column in upper case, so "rowid" is reported as ROWID, while "1"
        // has no letters to change.
        const QString coluna = QString::fromLatin1(atributo).toUpper();
        EXPECT_EQ(servidor->BuscaAtributoTransacao(QStringLiteral("V01"), QString::fromLatin1(atributo),
                                                   &callback, true),
                  QString())
            << atributo;
        EXPECT_EQ(callback.Textos,
                  QStringList{QStringLiteral("mtError#$#[Erro 2368] Não foi possível obter o campo [%1] da "
                                             "transação ['V01'].")
                                  .arg(coluna)})
            << atributo;
    }
}

TEST_F(FuncoesGeraisServerTest, AttributeLookUpRefusesAnythingButAColumnName) {
    Executa(QStringLiteral(
        "insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, DES_TIPO_TRANSACAO) values ('V01', 'Venda')"));
    Executa(
        QStringLiteral("insert into FAT_FONTE (FONTE, DES_FONTE, TIPO_FONTE) values (3, 'Fabrica', 'FAB')"));
    Executa(QStringLiteral("insert into GER_USUARIO (USUARIO, LOGIN, SENHA) values (1, 'ADM', 'segredo')"));
    // Pasted between "select" and "from", this text would still make a valid statement and return
    // a login with its password. The row in GER_USUARIO gives it something to find, so the empty
    // answer means that it did not run.
    const QString hostil = QStringLiteral("(select LOGIN || SENHA from GER_USUARIO) x, DES_TIPO_TRANSACAO");
    EXPECT_EQ(servidor->BuscaAtributoTransacao(QStringLiteral("V01"), hostil, &callback, false), QString());
    EXPECT_EQ(servidor->BuscaAtributoFonteFornecedora(3, QStringLiteral("TIPO_FONTE FROM FAT_FONTE --"),
                                                      &callback, true),
              QString());
    // Two refusals, one message: the first call passed false as its last argument and stays
    // silent, the second passed true. The supplier-source look-up has its own number, 2369, where
    // the transaction look-up uses 2368.
    EXPECT_EQ(callback.Textos,
              QStringList{QStringLiteral("mtError#$#[Erro 2369] Não foi possível obter o campo "
                                         "[TIPO_FONTE FROM FAT_FONTE --] da fonte fornecedora [3].")});
}

// The client's method takes no callback, and here it finds the value through the server. An
// unknown source, 4, gives an empty text without a dialog.
TEST_F(FuncoesGeraisServerTest, SupplierSourceAttributeLookUp) {
    Executa(
        QStringLiteral("insert into FAT_FONTE (FONTE, DES_FONTE, TIPO_FONTE) values (3, 'Fabrica', 'FAB')"));
    EXPECT_EQ(funcoes->BuscaAtributoFonteFornecedora(3, QStringLiteral("tipo_fonte"), true),
              QStringLiteral("FAB"));
    EXPECT_EQ(funcoes->BuscaAtributoFonteFornecedora(4, QStringLiteral("TIPO_FONTE"), true), QString());
    // The source arrives as a floating-point number but has to be whole: 3.5 raises and is not
    // rounded to source 3 or 4.
    EXPECT_THROW(funcoes->BuscaAtributoFonteFornecedora(3.5, QStringLiteral("TIPO_FONTE"), true),
                 EConvertError);
    EXPECT_EQ(servidor->BuscaAtributoFonteFornecedora(3, QStringLiteral("NADA"), &callback, false),
              QString());
    EXPECT_TRUE(callback.Textos.isEmpty());
    EXPECT_TRUE(dialogos.Shown().empty());
}

// Seeds every source of a margin with a different figure, so the number returned tells which
// source answered: 30 and 25 come from the CFOP table, 40 and 55 from an NCM range, 71.7 and 50
// from the national table. Keep the figures distinct when adding rows.
class MargemLucroTest : public FuncoesGeraisServerTest {
protected:
    void SetUp() override {
        FuncoesGeraisServerTest::SetUp();
        // Customer 10 delivers in MG, category 2; customer 11 has no delivery state, category null.
        Executa(
            QStringLiteral("insert into FAT_CLIENTE (CLIENTE, UF_ENTREGA, CATEGORIA) values (10, 'MG', 2)"));
        Executa(QStringLiteral(
            "insert into FAT_CLIENTE (CLIENTE, UF_ENTREGA, CATEGORIA) values (11, null, null)"));
        Executa(QStringLiteral(
            "insert into FAT_REF_CODIGO_FISCAL (EMPRESA, REVENDA, CATEGORIA, CODIGO_TRIBUTACAO_ORI, "
            "TIPO_TRANSACAO, UF, PCT_MARGEM_LUCRO_CFOP) values (1, 1, 2, 60, 'E01', 'MG', 30)"));
        // Category 0 serves customers whose category is null: customer 11 asked with SP finds this
        // row and gets 25.
        Executa(QStringLiteral(
            "insert into FAT_REF_CODIGO_FISCAL (EMPRESA, REVENDA, CATEGORIA, CODIGO_TRIBUTACAO_ORI, "
            "TIPO_TRANSACAO, UF, PCT_MARGEM_LUCRO_CFOP) values (1, 1, 0, 60, 'E01', 'SP', 25)"));
        // The range bounds are numbers, and 87082999 lies between them. The row carries two
        // margins: 40 for an original part and 55 for a parallel one.
        Executa(QStringLiteral(
            "insert into FAT_REF_NCM_COD_TRIB (EMPRESA, REVENDA, NCM_INICIAL, NCM_FINAL, TIPO_TRANSACAO, UF, "
            "CATEGORIA, COD_TRIBUTACAO_ORI, PCT_MARGEM_LUCRO_NCM, PCT_MARGEM_LUCRO_NCM_PARALELO) values (1, "
            "1, 87080000, 87089999, 'E01', 'MG', 2, 60, "
            "40, 55)"));
        // A range that matches but offers no margin, 0 for original parts and null for parallel
        // ones. NCM 40111000 falls in it and the look-up still answers the CFOP margin, 30.
        Executa(QStringLiteral(
            "insert into FAT_REF_NCM_COD_TRIB (EMPRESA, REVENDA, NCM_INICIAL, NCM_FINAL, TIPO_TRANSACAO, UF, "
            "CATEGORIA, COD_TRIBUTACAO_ORI, PCT_MARGEM_LUCRO_NCM, PCT_MARGEM_LUCRO_NCM_PARALELO) values (1, "
            "1, 40110000, 40119999, 'E01', 'MG', 2, 60, "
            "0, null)"));
        // The national table holds its code as text and is keyed by state. The MG and SP rows
        // share one code, so the margin shows which state was used.
        Executa(QStringLiteral("insert into FAT_IMPOSTO_NCM_NBS (UF, TABELA_NCM_NBS, CODIGO_NCM_NBS, "
                               "PCT_MARGEM_LUCRO_NCM) values ('MG', 0, '84212300', 71.7)"));
        Executa(QStringLiteral("insert into FAT_IMPOSTO_NCM_NBS (UF, TABELA_NCM_NBS, CODIGO_NCM_NBS, "
                               "PCT_MARGEM_LUCRO_NCM) values ('SP', 0, '84212300', 50)"));
    }
    // Company 1, branch 1, taxation code 60 and transaction E01 are fixed here because the rows
    // seeded in SetUp use them; changing one side alone would make the CFOP and range rows stop
    // matching.
    double Margem(int cliente, const QString& uf, const QString& ncm,
                  const QString& original = QStringLiteral("S")) {
        return funcoes->BuscaPercMargemLucro(1, 1, cliente, 60, QStringLiteral("E01"), uf, ncm, original);
    }
};

TEST_F(MargemLucroTest, FollowsTheOrderOfPrecedence) {
    struct Caso {
        const char* nome;
        int cliente;
        const char* uf;
        const char* ncm;
        const char* original;
        double margem;
    };
    // An NCM range wins over the national table, and that over the CFOP margin. The customer's
    // delivery state wins over the state passed in: customer 10 asked with SP but no NCM gets 30
    // from the MG row, not 25. An unknown customer gets 0, even though SP has a CFOP row for
    // category 0.
    for (const Caso& caso : {
             Caso{"no NCM: the CFOP margin", 10, "SP", "", "S", 30},
             Caso{"NCM range of an original part", 10, "SP", "87082999", "S", 40},
             Caso{"NCM range, parallel part", 10, "SP", "87082999", "N", 55},
             Caso{"range with margin 0 keeps the CFOP margin", 10, "SP", "40111000", "N", 30},
             Caso{"no range: the national table of the delivery state", 10, "SP", "84212300", "S", 71.7},
             Caso{"no delivery state: the state given", 11, "SP", "84212300", "S", 50},
             Caso{"no delivery state, CFOP margin of the state given", 11, "SP", "", "S", 25},
             Caso{"unknown customer", 99, "SP", "", "S", 0},
             Caso{"nothing applies", 10, "SP", "11111111", "S", 30},
         }) {
        EXPECT_DOUBLE_EQ(Margem(caso.cliente, QString::fromUtf8(caso.uf), QString::fromUtf8(caso.ncm),
                                QString::fromUtf8(caso.original)),
                         caso.margem)
            << caso.nome;
    }
}

TEST_F(MargemLucroTest, HostileNcmFromAnXmlFileIsOnlyAValue) {
    for (const char* ncm :
         {"1 or 1 = 1", "0) or (1 = 1", "84212300' or '1' = '1", "87082999; delete from FAT_CLIENTE"}) {
        // Each text has to count as an NCM that matches nothing, which leaves the CFOP margin of
        // 30. Were it read as part of the statement, or cut down to its leading digits, a range or
        // the national table could answer 55 or 71.7 instead.
        EXPECT_DOUBLE_EQ(Margem(10, QStringLiteral("SP"), QString::fromUtf8(ncm), QStringLiteral("N")), 30)
            << ncm;
    }
    // The plain code still finds its row, so the 30s above come from the texts and not from a
    // look-up that has stopped working. Both customers from SetUp have to be there as well.
    EXPECT_DOUBLE_EQ(Margem(10, QStringLiteral("SP"), QStringLiteral("84212300"), QStringLiteral("N")), 71.7);
    EXPECT_EQ(Linhas(QStringLiteral("select count(*) from FAT_CLIENTE")), QStringList{QStringLiteral("2")});
}

// PovoaUsa4CasasDecimais loads the flag of the current branch and is called again once the branch
// changes. Only a capital S counts: branch 2 holds a small one and reads as false.
TEST_F(FuncoesGeraisServerTest, FourDecimalFlagAndGroupOfAUser) {
    Executa(QStringLiteral(
        "insert into GER_REVENDA (EMPRESA, REVENDA, USAR_4DECIMAIS_PECAS) values (1, 1, 'S')"));
    Executa(QStringLiteral(
        "insert into GER_REVENDA (EMPRESA, REVENDA, USAR_4DECIMAIS_PECAS) values (1, 2, 's')"));
    Executa(QStringLiteral("insert into GER_USUARIO (USUARIO, GRUPO) values (7, 3)"));
    funcoes->PovoaUsa4CasasDecimais();
    EXPECT_TRUE(servidor->Utiliza4DecimaisPecas());
    Aplicacao->Revenda = 2;
    funcoes->PovoaUsa4CasasDecimais();
    EXPECT_FALSE(servidor->Utiliza4DecimaisPecas());
    EXPECT_EQ(servidor->BuscaGrupo(7), 3);
    // A user without a row is given group 0, not an error.
    EXPECT_EQ(servidor->BuscaGrupo(8), 0);
}

TEST_F(FuncoesGeraisServerTest, ExecutaDMLKeepsTheFailureText) {
    // The colon sits inside a quoted value and must not be taken for the start of a parameter
    // name.
    EXPECT_TRUE(
        servidor->ExecutaDML(dmConexao->SQLConnection,
                             QStringLiteral("insert into FAT_FONTE (FONTE, DES_FONTE) values (1, 'a:b')")));
    EXPECT_FALSE(
        servidor->ExecutaDML(dmConexao->SQLConnection, QStringLiteral("insert into NAO_EXISTE values (1)")));
    // A refused statement answers false without raising, and the reason is left in this member for
    // the caller to read.
    EXPECT_FALSE(servidor->sPvMensagemErro.isEmpty());
    // These calls have no expectation of their own; an exception from either of them would still
    // fail the test.
    servidor->FechaSds(QStringLiteral("sdsNenhum"));
    servidor->FechaSds(QStringLiteral("sdsAux"));
}

TEST_F(FuncoesGeraisServerTest, CompaniesAndBranchesNarrowedToTheMenusRights) {
    CriaGeral();
    Executa(QStringLiteral("insert into GER_USUARIO (USUARIO, GRUPO) values (5, 3)"));
    Executa(QStringLiteral("insert into GER_USUARIO (USUARIO, GRUPO) values (6, 0)"));
    // The values are user, menu, company and branch. Under menu 900 user 5 holds 1.2 and 3.1; the
    // right to 1.1 belongs to menu 901 and must not show up in the answers.
    for (const char* direito : {"(5, 900, 1, 2)", "(5, 900, 3, 1)", "(5, 901, 1, 1)"}) {
        Executa(QStringLiteral("insert into GER_USUARIO_MENU (USUARIO, MENU, EMPRESA, REVENDA) values ") +
                QString::fromLatin1(direito));
    }
    struct Caso {
        const char* campo;
        const char* modo;
        int usuario;
        const char* esperado;
    };
    // User 0, who has no row, and user 6, whose group is 0, get the list back whole. Mode E checks
    // companies, R branches and ER pairs; an unknown mode gives an empty text. Branch 1 is granted
    // in company 3 only, so R answering just "2" shows that branches are judged within one
    // company. An empty item ends the list: "1,,3" stops at 1 although company 3 is granted. Pairs
    // lose their inner blanks.
    for (const Caso& caso : {
             Caso{"1, 2, 3", "E", 0, "1, 2, 3"},
             Caso{"1, 2, 3", "E", 6, "1, 2, 3"},
             Caso{"1, 2, 3", "E", 5, "1, 3"},
             Caso{"1,,3", "E", 5, "1"},
             Caso{"1, 2", "R", 5, "2"},
             Caso{"1.1, 1.2", "ER", 5, "1.2"},
             Caso{" 1 . 2 ,3.1", "ER", 5, "1.2,3.1"},
             Caso{"1, 3", "X", 5, ""},
         }) {
        EXPECT_EQ(funcoes->VerificaEmpresaRevenda(QString::fromLatin1(caso.campo),
                                                  QString::fromLatin1(caso.modo), 900, caso.usuario),
                  QString::fromLatin1(caso.esperado))
            << caso.campo << " " << caso.modo << " " << caso.usuario;
    }
    // An item is a number: anything else never reaches the statement.
    EXPECT_THROW(funcoes->VerificaEmpresaRevenda(QStringLiteral("1 or 1 = 1"), QStringLiteral("E"), 900, 5),
                 EConvertError);
    // The refused item must not leave the server module's auxiliary query open behind the
    // exception.
    EXPECT_FALSE(geral->Servidor()->sdsAux->Active());
}

TEST_F(FuncoesGeraisServerTest, WebOnlyMenuThroughTheGeneralModule) {
    CriaGeral();
    // With no web address set, the first menu still answers true but also shows an error. The
    // second is not a web-only menu, and the count of one dialog shows that it added none.
    Aplicacao->URLVornDMS.clear();
    EXPECT_TRUE(funcoes->VerificaMenuWeb(113020, false, 0));
    EXPECT_EQ(dialogos.Last().Message.Type, mtError);
    EXPECT_FALSE(funcoes->VerificaMenuWeb(113021, false, 0));
    EXPECT_EQ(dialogos.Shown().size(), 1u);
}

TEST_F(FuncoesGeraisServerTest, SpreadsheetCellTableIsRebuiltEmptyWithItsKey) {
    funcoes->CriaDatasetPlanilhaExcel();
    // The reference is kept across the second CriaDatasetPlanilhaExcel below, so that call has to
    // refill the same dataset object and not put another in its place.
    TClientDataSet& planilha = *funcoes->cdsPlanilhaExcel;
    ASSERT_TRUE(planilha.Active());
    const struct {
        const char* nome;
        TFieldType tipo;
        int tamanho;
    } campos[] = {
        {"WORKSHEET", ftString, 100}, {"CELULA", ftString, 10},        {"VALOR", ftString, 500},
        {"ALINHAMENTO", ftString, 3}, {"COR", ftInteger, 0},           {"NEGRITO", ftBoolean, 0},
        {"NOME_FONTE", ftString, 50}, {"TAMANHO_FONTE", ftInteger, 0}, {"COR_FONTE", ftInteger, 0},
        {"BORDA", ftBoolean, 0},      {"MERGE", ftBoolean, 0},         {"VERSAO_PLANILHA", ftString, 10},
    };
    // Checked with an ASSERT because the loop below indexes both the fields and the table of
    // twelve expected entries.
    ASSERT_EQ(planilha.FieldCount(), 12);
    for (int i = 0; i < 12; ++i) {
        const TField& campo = planilha.Fields(i);
        EXPECT_EQ(campo.FieldName(), QString::fromLatin1(campos[i].nome)) << i;
        EXPECT_TRUE(campo.DataType() == campos[i].tipo) << campos[i].nome;
        if (campos[i].tipo == ftString) {
            EXPECT_EQ(campo.Size, campos[i].tamanho) << campos[i].nome;
        }
    }
    // Plan2 goes in before Plan1, yet First later lands on Plan1, so the rows follow the key and
    // not the order of entry. The third row repeats worksheet Plan1 and cell B2 with another value
    // and is refused, which shows that the key is unique.
    planilha.AppendRecord({"Plan2", "A1", "x", "E", 0, false, "Arial", 10, 0, false, false, "2007"});
    planilha.AppendRecord({"Plan1", "B2", "y", "D", 255, true, "Arial", 12, 0, true, false, "2007"});
    EXPECT_THROW(
        planilha.AppendRecord({"Plan1", "B2", "z", "D", 255, true, "Arial", 12, 0, true, false, "2007"}),
        EDatabaseError);
    // The refused row is still pending after the exception. Dropping it lets First move without
    // trying to post it again.
    planilha.Cancel();
    planilha.First();
    EXPECT_EQ(planilha.FieldByName(QStringLiteral("WORKSHEET")).AsString(), QStringLiteral("Plan1"));
    EXPECT_EQ(planilha.RecordCount(), 2);

    // A second call removes the rows but must not add the field definitions again: there are still
    // 12 fields, not 24.
    funcoes->CriaDatasetPlanilhaExcel();
    EXPECT_TRUE(planilha.Active());
    EXPECT_EQ(planilha.RecordCount(), 0);
    EXPECT_EQ(planilha.FieldCount(), 12);
}

}  // namespace
