/*
 * Runs the register datasets of TdmGeral against a test database and checks what reaches the
 * tables, the audit log and the dialogs. A typical test opens a dataset through Abre, works on it
 * with Insert, Edit, Post or Delete, and reads the result back with Conta, Linhas or Auditoria, so
 * the stored rows count and not the dataset's own copy. The module has to be connected before a
 * dataset is opened, which SetUp takes care of. Refusals by the module's checks arrive as EAbort
 * after a dialog, so those tests look at both. RevendaEmEdicao extends the fixture and hands its
 * tests a branch row that is already in edit state.
 */
#include <gtest/gtest.h>

#include <QStringList>
#include <functional>
#include <memory>
#include <ostream>

#include "core/context/uAplicacao.h"
#include "core/connection/udmConexao.h"
#include "modules/general/functions/udmFuncoesGerais.h"
#include "modules/general/session/udmGeral.h"
#include "platform/data/Field.h"
#include "support/ConexaoDeTeste.h"
#include "support/PrintQString.h"
#include "support/ScriptedDialogs.h"

namespace {

// The general pair and the audit module on the demo database (company 1, branch 1).
class RegistrosGerais : public ConexaoDeTeste {
protected:
    // The tests count on rows they do not insert themselves, such as the two branches of company
    // 1, so the database has to start with the demo data.
    RegistrosGerais() : ConexaoDeTeste(true) {}
    // The base class comes first because ConexaoOK needs its connection. If the assertion fails,
    // funcoes stays empty and googletest skips the test body but still runs TearDown.
    void SetUp() override {
        ConexaoDeTeste::SetUp();
        geral = std::make_unique<TdmGeral>();
        ASSERT_TRUE(geral->ConexaoOK());
        funcoes = std::make_unique<TdmFuncoesGerais>();
    }
    // Releases the modules in the reverse order of their creation, while the connection they work
    // on still exists. Calling reset on an empty pointer does nothing, so this also holds after a
    // SetUp that stopped half way.
    void TearDown() override {
        funcoes.reset();
        geral.reset();
        ConexaoDeTeste::TearDown();
    }
    // Opens a dataset for company 1 and branch 1. Registers differ in the parameters their query
    // has, so FindParam is tested for null and a missing parameter is passed over. The values have
    // to be in place before Open, which runs the query with them.
    TClientDataSet& Abre(TClientDataSet& cds) {
        if (TParam* p = cds.Params.FindParam(QStringLiteral("Empresa"))) {
            p->SetAsInteger(1);
        }
        if (TParam* p = cds.Params.FindParam(QStringLiteral("Revenda"))) {
            p->SetAsInteger(1);
        }
        cds.Open();
        return cds;
    }
    // Sets a field through QVariant, so the same helper takes text, integers and decimals. The
    // dataset must already be in insert or edit state.
    static void Campo(TDataSet& ds, const char* nome, const QVariant& valor) {
        ds.FieldByName(QString::fromLatin1(nome)).SetValue(valor);
    }
    // The audit headers of a table as "kind|key" in the order written.
    QStringList Auditoria(const QString& tabela) {
        // Grouping by the header number folds the item rows of one change into a single line, and
        // min picks the key text they share. Inserting state ZZ thus gives "I|ZZ" however many
        // fields were logged. The join leaves out a header that has no items.
        return Linhas(
            QStringLiteral("select C.TIPO_ALTERACAO, min(I.CONTEUDO_CHAVE) from GER_LOG_CADASTROS C, "
                           "GER_LOG_CADASTROS_ITENS I where I.LOG_CADASTROS = C.LOG_CADASTROS and "
                           "C.TABELA = '%1' group by C.LOG_CADASTROS, C.TIPO_ALTERACAO order by "
                           "C.LOG_CADASTROS")
                .arg(tabela));
    }

    // Stands in for the user and records the messages. Being declared before the two modules, it
    // is constructed before them and destroyed after them.
    ScriptedDialogs dialogos;
    std::unique_ptr<TdmGeral> geral;
    std::unique_ptr<TdmFuncoesGerais> funcoes;
};

// One register in the table-driven audit test: how to fill a new row, which field to change
// afterwards and what the audit must then say.
struct CasoAuditado {
    const char* dataSet;
    const char* tabela;
    const char* filtro;  // where clause finding the row
    // Runs between Insert and Post, so it has to supply whatever key fields the module does not
    // fill by itself.
    std::function<void(TDataSet&)> preenche;
    const char* campoAlterado;
    QVariant valorAlterado;
    // The key as the audit stores it: the key columns in order, joined by hyphens. Company 1,
    // branch 1, year 2026 and month 3 become "1-1-2026-3".
    const char* chave;
};

// Takes each register through the same life: insert, change one field, post again without a
// change, delete. The cases share one database and some share a table, so each has to leave its
// row and its audit lines cleared away for the next.
TEST_F(RegistrosGerais, EveryAuditedRegisterAuditsInsertChangeAndDeleteWithItsKey) {
    // The cdsDocumento case fills in DOCUMENTO alone and still expects the key "1-3", so the
    // company in that key has to come from the module and not from the case.
    const CasoAuditado casos[] = {
        {"cdsEstado", "GER_ESTADO", "UF = 'ZZ'", [](TDataSet& ds) { Campo(ds, "UF", "ZZ"); }, "NOME", "Zeta",
         "ZZ"},
        {"cdsMarca", "GER_MARCA", "MARCA = 'VX'", [](TDataSet& ds) { Campo(ds, "MARCA", "VX"); },
         "NOME_MARCA", "Vx", "VX"},
        {"cdsMarcaVodida", "GER_MARCA", "MARCA = 'VY'", [](TDataSet& ds) { Campo(ds, "MARCA", "VY"); },
         "NOME_MARCA", "Vy", "VY"},
        {"cdsTipoVia", "GER_TIPOVIA", "TIPOVIA = 'AL'", [](TDataSet& ds) { Campo(ds, "TIPOVIA", "AL"); },
         "DES_TIPOVIA", "Alameda", "AL"},
        {"cdsImpressora", "GER_IMPRESSORA", "IMPRESSORA = 5",
         [](TDataSet& ds) {
             Campo(ds, "EMPRESA", 1);
             Campo(ds, "REVENDA", 1);
             Campo(ds, "IMPRESSORA", 5);
         },
         "DES_IMPRESSORA", "Balcao", "1-1-5"},
        {"cdsObservacaoPadrao", "GER_OBSERVACAO_PADRAO", "OBSERVACAO_PADRAO = 2",
         [](TDataSet& ds) {
             Campo(ds, "EMPRESA", 1);
             Campo(ds, "REVENDA", 1);
             Campo(ds, "OBSERVACAO_PADRAO", 2);
         },
         "OBSERVACAO", "Obs", "1-1-2"},
        {"cdsICMSSimplesNac", "FAT_ICMS_SIMPLES_NACIONAL", "ANO = 2026",
         [](TDataSet& ds) {
             Campo(ds, "EMPRESA", 1);
             Campo(ds, "REVENDA", 1);
             Campo(ds, "ANO", 2026);
             Campo(ds, "MES", 3);
         },
         "PCT_ICMS", 1.25, "1-1-2026-3"},
        {"cdsDepartamento", "GER_DEPARTAMENTO", "DEPARTAMENTO = 9",
         [](TDataSet& ds) {
             Campo(ds, "EMPRESA", 1);
             Campo(ds, "REVENDA", 1);
             Campo(ds, "DEPARTAMENTO", 9);
         },
         "NOME", "Pecas", "1-1-9"},
        {"cdsDocumento", "GER_DOCUMENTO", "DOCUMENTO = 3", [](TDataSet& ds) { Campo(ds, "DOCUMENTO", 3); },
         "DES_DOCUMENTO", "Recibo", "1-3"},
        {"cdsCodigoTributacaoSai", "GER_CODIGO_TRIBUTACAO", "CODIGO_TRIBUTACAO = 777",
         [](TDataSet& ds) {
             Campo(ds, "EMPRESA", 1);
             Campo(ds, "CODIGO_TRIBUTACAO", 777);
         },
         "DESCRICAO", "Saida", "1-777"},
        {"cdsMenu", "GER_MENU", "MENU = 990001", [](TDataSet& ds) { Campo(ds, "MENU", 990001); }, "DES_MENU",
         "Item", "990001"},
        {"cdsMntNumerador", "GER_NUMERADOR", "NUMERADOR = 'OPERACAO'",
         [](TDataSet& ds) {
             Campo(ds, "EMPRESA", 1);
             Campo(ds, "REVENDA", 1);
             Campo(ds, "NUMERADOR", "OPERACAO");
             Campo(ds, "TABELA", "GER_OPERACAO");
             // The later change to 11 passes only if 11 is above the largest number in
             // GER_OPERACAO. The refusal test below shows the same check turning down a counter
             // that equals that number.
             Campo(ds, "PROXIMO_NUMERO", 10);
         },
         "PROXIMO_NUMERO", 11, "1-1-OPERACAO-GER_OPERACAO"},
    };
    for (const CasoAuditado& caso : casos) {
        SCOPED_TRACE(caso.dataSet);
        const QString tabela = QString::fromLatin1(caso.tabela);
        // Builds the text that Conta expects after "from", for example "GER_ESTADO where UF =
        // 'ZZ'".
        const QString onde = tabela + QStringLiteral(" where ") + QString::fromLatin1(caso.filtro);
        // Looks the dataset up by its Qt object name, so renaming that object breaks the case. A
        // null result ends the whole test, and the cases after it do not run.
        auto* cds = geral->findChild<TClientDataSet*>(QString::fromLatin1(caso.dataSet));
        ASSERT_NE(cds, nullptr);
        Abre(*cds);
        cds->Insert();
        caso.preenche(*cds);
        cds->Post();
        // The count comes from the database, so it is 1 only if Post itself has sent the row. The
        // test makes no separate call to apply updates.
        EXPECT_EQ(Conta(onde), 1);
        cds->Edit();
        Campo(*cds, caso.campoAlterado, caso.valorAlterado);
        cds->Post();
        // Posting an unchanged row in browse state writes nothing.
        cds->Post();
        cds->Delete();
        EXPECT_EQ(Conta(onde), 0);
        const QString chave = QString::fromLatin1(caso.chave);
        // Exact equality matters here: an audit line written by the idle Post would make the list
        // four long. The key is the same in all three lines because the changed field is not part
        // of it.
        EXPECT_EQ(Auditoria(tabela), (QStringList{QStringLiteral("I|") + chave, QStringLiteral("A|") + chave,
                                                  QStringLiteral("E|") + chave}));
        // No change may be left waiting in the dataset once the three steps have been sent.
        EXPECT_EQ(cds->ChangeCount(), 0);
        // Items go before the headers they refer to. Without this clearing, cdsMarcaVodida, which
        // writes GER_MARCA just after cdsMarca, would find the previous three lines in front of
        // its own.
        Executa(QStringLiteral("delete from GER_LOG_CADASTROS_ITENS"));
        Executa(QStringLiteral("delete from GER_LOG_CADASTROS"));
    }
    EXPECT_TRUE(dialogos.Shown().empty());
}

// Both datasets show GER_MARCA, but only cdsMarcaVodida is moved to BB. The audit has to take key
// and old values from the dataset that deletes; reading them from cdsMarca would log whatever row
// that one stands on.
TEST_F(RegistrosGerais, DeletingThroughTheSecondBrandDatasetAuditsTheRowDeletedThere) {
    Executa("insert into GER_MARCA (MARCA, NOME_MARCA) values ('AA', 'Primeira')");
    Executa("insert into GER_MARCA (MARCA, NOME_MARCA) values ('BB', 'Segunda')");
    Abre(*geral->cdsMarca);
    Abre(*geral->cdsMarcaVodida);
    ASSERT_TRUE(geral->cdsMarcaVodida->Locate(QStringLiteral("MARCA"), QStringLiteral("BB")));
    geral->cdsMarcaVodida->Delete();
    EXPECT_EQ(Auditoria(QStringLiteral("GER_MARCA")), QStringList{QStringLiteral("E|BB")});
    // For a deletion the audit keeps the field's last content as the previous value.
    EXPECT_EQ(Linhas("select VALOR_ANTERIOR from GER_LOG_CADASTROS_ITENS where CAMPO = 'NOME_MARCA'"),
              QStringList{QStringLiteral("Segunda")});
}

// The checks that refuse a post or delete: their warning, the row kept, no audit.
struct CasoRecusa {
    const char* nome;
    const char* arranjo;
    // Has to end in EAbort. The menu cases move to their row themselves, while the counter cases
    // rely on the loop having done so.
    std::function<void(TdmGeral&)> tenta;
    const char* aviso;
    const char* linhasEsperadas;  // count query that must still hold 1
};

// Prepares one obstacle for each rule: menu 500 has the active child 501, menu 600 is released to
// two users, menu 700 to one group, and operation 41 is already in use. The numbers in brackets in
// the expected warnings are these counts, and 41 itself.
TEST_F(RegistrosGerais, RefusedChecksShowTheirWarningAndLeaveTheDatabaseAsItWas) {
    Executa("insert into GER_MENU (MENU, MENU_PAI, DES_MENU, ATIVO) values (500, null, 'Pai', 'S')");
    Executa("insert into GER_MENU (MENU, MENU_PAI, DES_MENU, ATIVO) values (501, 500, 'Filho', 'S')");
    Executa("insert into GER_MENU (MENU, MENU_PAI, DES_MENU, ATIVO) values (600, null, 'So usuarios', 'S')");
    Executa("insert into GER_USUARIO_MENU (USUARIO, MENU, EMPRESA, REVENDA) values (1, 600, 1, 1)");
    Executa("insert into GER_USUARIO_MENU (USUARIO, MENU, EMPRESA, REVENDA) values (2, 600, 1, 1)");
    Executa("insert into GER_MENU (MENU, MENU_PAI, DES_MENU, ATIVO) values (700, null, 'Grupo', 'S')");
    Executa("insert into GER_GRUPO_MENU (GRUPO, MENU) values (3, 700)");
    // This is the largest operation number in use, so it becomes the bound that the counter of
    // GER_OPERACAO is compared with.
    Executa("insert into GER_OPERACAO (EMPRESA, REVENDA, OPERACAO) values (1, 1, 41)");
    Executa(
        "insert into GER_NUMERADOR (EMPRESA, REVENDA, NUMERADOR, TABELA, PROXIMO_NUMERO) "
        "values (1, 1, 'OPERACAO', 'GER_OPERACAO', 50)");
    // A failed Locate is reported but does not stop the case, so the refusal that follows might
    // then concern the wrong row.
    const auto posiciona = [](TClientDataSet& cds, const char* campo, const QVariant& valor) {
        EXPECT_TRUE(cds.Locate(QString::fromLatin1(campo), valor));
    };
    const CasoRecusa casos[] = {
        {"menu with a sub-menu", "",
         [&](TdmGeral& g) {
             posiciona(*g.cdsMenu, "MENU", 500);
             g.cdsMenu->Delete();
         },
         "Este item de menu possui [1] sub-menus. Impossível excluir.", "GER_MENU where MENU = 500"},
        {"menu released to users only", "",
         [&](TdmGeral& g) {
             posiciona(*g.cdsMenu, "MENU", 600);
             g.cdsMenu->Delete();
         },
         "Este item de menu está liberado para [2] Usuários. Impossível excluir.",
         "GER_MENU where MENU = 600"},
        {"menu released to a group", "",
         [&](TdmGeral& g) {
             posiciona(*g.cdsMenu, "MENU", 700);
             g.cdsMenu->Delete();
         },
         "Este item de menu está liberado para [1] Grupos de Usuários. Impossível excluir.",
         "GER_MENU where MENU = 700"},
        {"deactivating a menu with an active sub-menu", "",
         [&](TdmGeral& g) {
             posiciona(*g.cdsMenu, "MENU", 500);
             g.cdsMenu->Edit();
             // Refused because child 501 still has ATIVO 'S'. Once it is 'N', the same change goes
             // through at the end of the test.
             Campo(*g.cdsMenu, "ATIVO", "N");
             g.cdsMenu->Post();
         },
         "Este item de menu possui [1] sub-menus. Impossível Desativá-lo",
         "GER_MENU where MENU = 500 and ATIVO = 'S'"},
        {"counter equal to the largest number used", "",
         [&](TdmGeral& g) {
             g.cdsMntNumerador->Edit();
             // Equal is not enough: with 41 already taken, a counter standing at 41 would hand out
             // the same number again.
             Campo(*g.cdsMntNumerador, "PROXIMO_NUMERO", 41);
             g.cdsMntNumerador->Post();
         },
         "Número menor que o mínimo [41] aceitável para esta tabela",
         "GER_NUMERADOR where PROXIMO_NUMERO = 50"},
        {"counter naming a table the catalogue does not know", "",
         [&](TdmGeral& g) {
             g.cdsMntNumerador->Edit();
             // The whole text is taken as a table name. The warning repeats it in upper case with
             // the where clause and the comment mark still in it, and the stored counter keeps its
             // old table.
             Campo(*g.cdsMntNumerador, "TABELA", "GER_OPERACAO where 1=1 --");
             g.cdsMntNumerador->Post();
         },
         "Tabela [GER_OPERACAO WHERE 1=1 --] não encontrada no banco de dados.",
         "GER_NUMERADOR where TABELA = 'GER_OPERACAO'"},
    };
    // Opened after the inserts above, so that the new rows are among those loaded.
    Abre(*geral->cdsMenu);
    Abre(*geral->cdsMntNumerador);
    for (const CasoRecusa& caso : casos) {
        SCOPED_TRACE(caso.nome);
        posiciona(*geral->cdsMntNumerador, "NUMERADOR", QStringLiteral("OPERACAO"));
        // The warning is shown before the exception leaves Delete or Post, which is why the dialog
        // can be read right after this line.
        EXPECT_THROW(caso.tenta(*geral), EAbort);
        EXPECT_EQ(dialogos.Last().Message.Text, QString::fromUtf8(caso.aviso));
        EXPECT_EQ(Conta(QString::fromLatin1(caso.linhasEsperadas)), 1);
        for (TClientDataSet* cds : {geral->cdsMenu, geral->cdsMntNumerador}) {
            // A refused Post leaves its dataset in edit state with the rejected value. Cancel
            // drops that value, so the next case can move and edit again; a dataset already
            // browsing needs nothing.
            if (cds->State() != dsBrowse) {
                cds->Cancel();
            }
        }
    }
    // Checked once after the loop, so a single audit header written by one of the refused attempts
    // would show up here.
    EXPECT_EQ(Conta("GER_LOG_CADASTROS"), 0);
    // A menu whose sub-menus are all inactive can be set inactive; one greater than the largest passes.
    Executa("update GER_MENU set ATIVO = 'N' where MENU = 501");
    // Menu 501 was changed directly in the database, so the dataset is reopened to load its new
    // state.
    geral->cdsMenu->Close();
    Abre(*geral->cdsMenu);
    posiciona(*geral->cdsMenu, "MENU", 500);
    geral->cdsMenu->Edit();
    Campo(*geral->cdsMenu, "ATIVO", "N");
    geral->cdsMenu->Post();
    EXPECT_EQ(Conta("GER_MENU where MENU = 500 and ATIVO = 'N'"), 1);
    posiciona(*geral->cdsMntNumerador, "NUMERADOR", QStringLiteral("OPERACAO"));
    geral->cdsMntNumerador->Edit();
    // 42 is one above the largest number used. It is also below the stored 50, so a counter may be
    // lowered as long as it stays above 41.
    Campo(*geral->cdsMntNumerador, "PROXIMO_NUMERO", 42);
    geral->cdsMntNumerador->Post();
    EXPECT_EQ(Conta("GER_NUMERADOR where PROXIMO_NUMERO = 42"), 1);
}

// GER_DOCUMENTO is filled here by company without a branch. For company 1 the largest number is
// 30, so 30 is refused and 31 accepted. The 90 belongs to company 2; if it counted, 31 would be
// refused as well.
TEST_F(RegistrosGerais, CounterOfATableWithCompanyOnlyComparesTheWholeCompany) {
    Executa("insert into GER_DOCUMENTO (EMPRESA, DOCUMENTO) values (1, 30)");
    Executa("insert into GER_DOCUMENTO (EMPRESA, DOCUMENTO) values (2, 90)");
    Executa(
        "insert into GER_NUMERADOR (EMPRESA, REVENDA, NUMERADOR, TABELA, PROXIMO_NUMERO) "
        "values (1, 1, 'DOCUMENTO', 'GER_DOCUMENTO', 31)");
    Abre(*geral->cdsMntNumerador);
    ASSERT_TRUE(geral->cdsMntNumerador->Locate("NUMERADOR", QStringLiteral("DOCUMENTO")));
    geral->cdsMntNumerador->Edit();
    Campo(*geral->cdsMntNumerador, "PROXIMO_NUMERO", 30);
    EXPECT_THROW(geral->cdsMntNumerador->Post(), EAbort);
    EXPECT_EQ(dialogos.Last().Message.Text,
              QStringLiteral("Número menor que o mínimo [30] aceitável para esta tabela"));
    // No new Edit is needed, because the refused Post has left the row in edit state.
    Campo(*geral->cdsMntNumerador, "PROXIMO_NUMERO", 31);
    geral->cdsMntNumerador->Post();
    EXPECT_EQ(Conta("GER_NUMERADOR where PROXIMO_NUMERO = 31"), 1);
}

// Covers two sources for values the user does not type: defaults set on Insert, and key fields
// taken from the parameters the dataset was opened with.
TEST_F(RegistrosGerais, NewRowsTakeTheirDefaultsAndKeysFromTheirOwnParameters) {
    // Gives the branch the setting that a new department is expected to take over. The 'S' read
    // after Insert comes from here, while COBRA_TAXA has 'N' as its own default.
    Executa("update GER_REVENDA set NFE_ENVIA_PDF = 'S'");
    Abre(*geral->cdsCadDepartamento);
    geral->cdsCadDepartamento->Insert();
    EXPECT_EQ(geral->cdsCadDepartamento->FieldByName("COBRA_TAXA").AsString(), QStringLiteral("N"));
    EXPECT_EQ(geral->cdsCadDepartamento->FieldByName("NFE_ENVIA_PDF").AsString(), QStringLiteral("S"));
    Campo(*geral->cdsCadDepartamento, "EMPRESA", 1);
    Campo(*geral->cdsCadDepartamento, "REVENDA", 1);
    Campo(*geral->cdsCadDepartamento, "DEPARTAMENTO", 4);
    geral->cdsCadDepartamento->Post();
    // The test does not set MODALIDADE, so the 'V' has to be filled in on the way to the table.
    EXPECT_EQ(Linhas("select MODALIDADE from GER_DEPARTAMENTO where DEPARTAMENTO = 4"),
              QStringList{QStringLiteral("V")});

    TClientDataSet& romaneio = *geral->cdsRomaneioUsuario;
    // The printer is the only field entered below, so 1, 1 and 7 in the stored row can come only
    // from these parameters.
    romaneio.Params.ParamByName("Empresa").SetAsInteger(1);
    romaneio.Params.ParamByName("Revenda").SetAsInteger(1);
    romaneio.Params.ParamByName("Usuario").SetAsInteger(7);
    romaneio.Open();
    romaneio.Insert();
    Campo(romaneio, "IMPRESSORA", "lp0");
    romaneio.Post();
    EXPECT_EQ(Linhas("select EMPRESA, REVENDA, USUARIO from GER_USUARIO_ROMANEIO"),
              QStringList{QStringLiteral("1|1|7")});
}

// The NF-e server register starts new rows not created and inactive; the user lists show the user
// narrow; the look-ups keep no change log.
TEST_F(RegistrosGerais, ServerRowsUserListsAndLookUpsTakeTheirHandlers) {
    TClientDataSet& servidores = *geral->cdsServidorNFe;
    // The condition 1 = 0 gives a dataset with the two fields and no rows. That is enough here,
    // because the insert handler only has to find fields named CRIADO and ATIVO.
    servidores.CommandText = QStringLiteral("select BLOQUEADO CRIADO, ATIVO from GER_USUARIO where 1 = 0");
    servidores.Open();
    servidores.Insert();
    EXPECT_EQ(servidores.FieldByName("CRIADO").AsString(), QStringLiteral("N"));
    EXPECT_EQ(servidores.FieldByName("ATIVO").AsString(), QStringLiteral("N"));
    servidores.Cancel();

    for (TClientDataSet* cds : {geral->cdsUsuarioCon, geral->cdsUsuarioConUsuLog, geral->cdsUsuarioConAlt}) {
        cds->Open();
        EXPECT_EQ(cds->FieldByName("USUARIO").DisplayWidth, 7) << cds->Name().toStdString();
    }
    geral->cdsUsuario->Params.ParamByName("Login").SetAsString(QStringLiteral("DEMO"));
    geral->cdsUsuario->Open();
    // A width of 3 makes the effect visible: opening cdsUsuarioV has to set the field of
    // cdsUsuario back to 7.
    geral->cdsUsuario->FieldByName("USUARIO").DisplayWidth = 3;
    geral->cdsUsuarioV->Params.ParamByName("Usuario").SetAsInteger(1);
    geral->cdsUsuarioV->Open();
    EXPECT_EQ(geral->cdsUsuario->FieldByName("USUARIO").DisplayWidth, 7);

    for (TClientDataSet* cds : {geral->cdsBuscaCliente, geral->cdsDigitroStatus, geral->cdsContatosAbertos}) {
        // The query itself does not matter; the check is that opening the dataset leaves
        // LogChanges off.
        cds->CommandText = QStringLiteral("select CLIENTE, NOME from FAT_CLIENTE");
        cds->Open();
        EXPECT_FALSE(cds->LogChanges()) << cds->Name().toStdString();
    }
}

// ---- branches ----

TEST_F(RegistrosGerais, NewBranchProposesTheRootOfBranchOneOrNothing) {
    Executa("insert into GER_EMPRESA (EMPRESA, NOME) values (2, 'Outra')");
    Abre(*geral->cdsEmpresa);
    ASSERT_TRUE(geral->cdsEmpresa->Locate("EMPRESA", 1));
    EXPECT_EQ(geral->cdsRevenda->RecordCount(), 2);
    geral->cdsRevenda->Insert();
    EXPECT_EQ(geral->cdsRevenda->FieldByName("CNPJ").AsString(), QStringLiteral("41552908"));
    EXPECT_EQ(geral->cdsRevenda->FieldByName("EMPRESA").AsInteger(), 1);
    EXPECT_EQ(geral->cdsRevenda->FieldByName("DESC_ICMS").AsString(), QStringLiteral("N"));
    EXPECT_EQ(geral->cdsRevenda->FieldByName("EH_ENCERRAMES_CONVERSAO").AsString(), QStringLiteral("S"));
    // Drops the pending branch before the company changes, so that nothing half filled is left
    // when the list reloads.
    geral->cdsRevenda->Cancel();
    ASSERT_TRUE(geral->cdsEmpresa->Locate("EMPRESA", 2));
    EXPECT_TRUE(geral->cdsRevenda->IsEmpty());
    // Showing the branches of company 2 must not change the company the program is working in.
    EXPECT_EQ(Aplicacao->Empresa, 1);
    geral->cdsRevenda->Insert();
    EXPECT_EQ(geral->cdsRevenda->FieldByName("CNPJ").AsString(), QString());
    EXPECT_EQ(geral->cdsRevenda->FieldByName("EMPRESA").AsInteger(), 2);
    geral->cdsRevenda->Cancel();
}

TEST_F(RegistrosGerais, BranchListRestoresTheContextCompanyWhenItFailsToOpen) {
    Executa("insert into GER_EMPRESA (EMPRESA, NOME) values (2, 'Outra')");
    Abre(*geral->cdsEmpresa);
    // Makes the next opening of the branch list fail. The reload happens inside the move to
    // company 2, so the exception comes out of Locate.
    geral->cdsRevenda->BeforeOpen = [](TDataSet&) { throw EDatabaseError(QStringLiteral("sem conexão")); };
    EXPECT_THROW(geral->cdsEmpresa->Locate("EMPRESA", 2), EDatabaseError);
    // The context must be company 1 again on the error path too, or later work would run for the
    // wrong company.
    EXPECT_EQ(Aplicacao->Empresa, 1);
}

// The demo's branch 2 of company 1 in the register, ready to edit.
class RevendaEmEdicao : public RegistrosGerais {
protected:
    // Company 5 gets a branch marked as head office and with another CNPJ root, so the tests can
    // see what reaches beyond company 1. Its row is inserted before cdsEmpresa opens. The last
    // step puts branch 2 into edit state, so the tests change fields at once.
    void SetUp() override {
        RegistrosGerais::SetUp();
        Executa("insert into GER_EMPRESA (EMPRESA, NOME) values (5, 'Terceira')");
        Executa(
            "insert into GER_REVENDA (EMPRESA, REVENDA, RAZAO_SOCIAL, CNPJ, EMPRESA_REVENDA_MATRIZ) values "
            "(5, 1, 'Outra', '11222333000181', 'S')");
        Abre(*geral->cdsEmpresa);
        geral->cdsEmpresa->Locate("EMPRESA", 1);
        ASSERT_TRUE(geral->cdsRevenda->Locate("REVENDA", 2));
        geral->cdsRevenda->Edit();
    }
};

// The edit is not cancelled between cases, so each one builds on the row the last refusal left.
// Every case passes the checks of the earlier ones and stops at the next: first the check digits,
// then the root, then the chat fields.
TEST_F(RevendaEmEdicao, RefusalsInTheirOrder) {
    struct Caso {
        const char* nome;
        std::function<void(TDataSet&)> muda;
        const char* aviso;
    };
    // The first CNPJ differs from the valid 41552908000357 only in its last digit, so the check
    // digits fail. The second has valid check digits but starts with 11222333 instead of 41552908.
    const Caso casos[] = {
        {"invalid CNPJ", [](TDataSet& ds) { Campo(ds, "CNPJ", "41552908000358"); },
         "CNPJ informado não é válido."},
        {"other root", [](TDataSet& ds) { Campo(ds, "CNPJ", "11222333000181"); },
         "[Erro 2011] Parte inicial do CNPJ deve ser igual em todas as revendas cadastradas."},
        {"chat fields missing",
         [](TDataSet& ds) {
             // Puts the branch's right CNPJ back; with the other root still in the row, the
             // earlier check would answer first.
             Campo(ds, "CNPJ", "41552908000357");
             Campo(ds, "USA_INTEGRACAO_FLYCHAT", "S");
         },
         "ATENÇÃO. É necessário informar os campos abaixo: \r\nTipos de Transação na aba "
         "FlyChats.\r\nUsuário na aba "
         "FlyChats.\r\nVendedores na aba FlyChats.\r\nDepartamento na aba FlyChats.\r\n"},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        caso.muda(*geral->cdsRevenda);
        EXPECT_THROW(geral->cdsRevenda->Post(), EAbort);
        EXPECT_EQ(dialogos.Last().Message.Text, QString::fromUtf8(caso.aviso));
        EXPECT_EQ(geral->cdsRevenda->State(), dsEdit);
    }
    // The refusals must not have reached the table: the stored CNPJ is the original one and the
    // chat switch is still null.
    EXPECT_EQ(
        Conta("GER_REVENDA where REVENDA = 2 and CNPJ = '41552908000357' and USA_INTEGRACAO_FLYCHAT is null"),
        1);
    EXPECT_EQ(Conta("GER_LOG_CADASTROS"), 0);
}

// Marking 1.2 as head office clears the mark of 1.1 and also that of 5.1 in another company. The
// EIS mapping moves in the same save: row 8.1, which pointed to 1.2, is set to 0 and 0, and a row
// 9.3 pointing to 1.2 appears.
TEST_F(RevendaEmEdicao, HeadOfficeClearsEveryOtherMarkAndMapsTheEisCodes) {
    Executa("insert into EIS_REVENDA (EMPRESA, REVENDA, EMPRESA_QUELTA, REVENDA_QUELTA) values (8, 1, 1, 2)");
    // The EIS codes travel in members of the module and not in the branch row, so they have to be
    // set before Post.
    geral->iPbEmpresaEIS = 9;
    geral->iPbRevendaEIS = 3;
    Campo(*geral->cdsRevenda, "EMPRESA_REVENDA_MATRIZ", "S");
    geral->cdsRevenda->Post();
    EXPECT_EQ(
        Linhas("select EMPRESA, REVENDA, EMPRESA_REVENDA_MATRIZ from GER_REVENDA order by EMPRESA, REVENDA"),
        (QStringList{"1|1|N", "1|2|S", "5|1|N"}));
    EXPECT_EQ(
        Linhas("select EMPRESA, REVENDA, EMPRESA_QUELTA, REVENDA_QUELTA from EIS_REVENDA order by EMPRESA"),
        (QStringList{"8|1|0|0", "9|3|1|2"}));
    EXPECT_EQ(Linhas("select EMPRESA from EIS_EMPRESA"), QStringList{"9"});
    // Only the edited branch is audited; clearing the marks of the others adds no header.
    EXPECT_EQ(Auditoria("GER_REVENDA").size(), 1);
}

// Saving a branch touches several tables, and a refusal of the branch row must undo all of them.
// The trigger fires only for the new company name, so clearing the marks on other branches is not
// what fails.
TEST_F(RevendaEmEdicao, RefusedSaveLeavesTheMappingAndTheMarksAsTheyWere) {
    Executa("insert into EIS_REVENDA (EMPRESA, REVENDA, EMPRESA_QUELTA, REVENDA_QUELTA) values (8, 1, 1, 2)");
    // The database refuses the branch's row itself.
    Executa(
        "create trigger RECUSA_REVENDA before update on GER_REVENDA when NEW.RAZAO_SOCIAL = 'Recusada' "
        "begin select raise(abort, 'recusada'); end");
    // Joins mapping, EIS companies, branches and the audit count into one list, so a single
    // comparison shows a difference in any of them.
    const auto estado = [this] {
        return Linhas("select EMPRESA, REVENDA, EMPRESA_QUELTA, REVENDA_QUELTA from EIS_REVENDA") +
               Linhas("select EMPRESA from EIS_EMPRESA") +
               Linhas("select EMPRESA, REVENDA, RAZAO_SOCIAL, EMPRESA_REVENDA_MATRIZ from GER_REVENDA") +
               Linhas("select count(*) from GER_LOG_CADASTROS");
    };
    const QStringList antes = estado();
    geral->iPbEmpresaEIS = 9;
    geral->iPbRevendaEIS = 3;
    Campo(*geral->cdsRevenda, "EMPRESA_REVENDA_MATRIZ", "S");
    Campo(*geral->cdsRevenda, "RAZAO_SOCIAL", "Recusada");
    geral->cdsRevenda->Post();
    // Unlike the checks that raise EAbort, a refusal by the database does not leave Post as an
    // exception here. The row stays in edit state, so the user's input is kept.
    EXPECT_EQ(geral->cdsRevenda->State(), dsEdit);
    EXPECT_EQ(estado(), antes);
}

TEST_F(RegistrosGerais, GroupMenusFollowTheGroup) {
    Executa("delete from GER_GRUPO_MENU");
    Executa("delete from GER_GRUPO");
    Executa("insert into GER_GRUPO (GRUPO, DES_GRUPO) values (1, 'Um')");
    Executa("insert into GER_GRUPO (GRUPO, DES_GRUPO) values (2, 'Dois')");
    Executa("insert into GER_GRUPO_MENU (GRUPO, MENU) values (2, 10)");
    // The menu list opens for the current group, which is 1 and has no menus. The test moves
    // cdsGrupo next without opening it, so it has to be open by then.
    geral->cdsGrupoMenu->Open();
    EXPECT_TRUE(geral->cdsGrupoMenu->IsEmpty());
    geral->cdsGrupo->Locate("GRUPO", 2);
    EXPECT_EQ(geral->cdsGrupoMenu->RecordCount(), 1);
    geral->cdsGrupoMenu->Insert();
    // A new row takes its group from the current group row, so the menu is all that is left to
    // enter.
    EXPECT_EQ(geral->cdsGrupoMenu->FieldByName("GRUPO").AsInteger(), 2);
    Campo(*geral->cdsGrupoMenu, "MENU", 11);
    geral->cdsGrupoMenu->Post();
    EXPECT_EQ(Conta("GER_GRUPO_MENU where GRUPO = 2"), 2);
}

}  // namespace

namespace {

// The trigger raises the text SQLite uses for a failed check constraint, so the module sees what a
// real constraint would produce. It has to answer with its own message instead of the database's,
// and write neither the row nor an audit header. Both tax-code datasets must behave alike.
TEST_F(RegistrosGerais, TaxCodeRefusedByACheckConstraintAsksForTheScript) {
    Executa(
        "create trigger CHECA_TRIBUTACAO before insert on GER_CODIGO_TRIBUTACAO "
        "begin select raise(abort, 'CHECK constraint failed: CK_BASE'); end");
    for (TClientDataSet* cds : {geral->cdsCodigoTributacao, geral->cdsCodigoTributacaoBonif}) {
        Abre(*cds);
        cds->Insert();
        Campo(*cds, "EMPRESA", 1);
        Campo(*cds, "CODIGO_TRIBUTACAO", 88);
        cds->Post();
        EXPECT_EQ(dialogos.Last().Message.Text,
                  QStringLiteral("Execute o scrip complementar da versão 2.07."));
        EXPECT_EQ(Conta("GER_CODIGO_TRIBUTACAO where CODIGO_TRIBUTACAO = 88"), 0);
        EXPECT_EQ(Conta("GER_LOG_CADASTROS"), 0);
        // The rejected row is still pending after Post and is dropped before the next dataset
        // takes the same code.
        cds->Cancel();
    }
}

}  // namespace
