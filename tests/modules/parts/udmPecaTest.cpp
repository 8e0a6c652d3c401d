// The parts pair over the demo database: wiring, the datasets the import and the registers use,
// the register rules and the parameter look-ups.
#include "PecasNoBanco.h"
#include "core/utils/QORUtilsTexto.h"
#include "modules/parts/module/uDataSetsPeca.h"
#include "platform/sql/SQLConnection.h"

namespace {

// Drives the parts module through its client datasets and then reads the tables directly, so that
// what counts is the stored row and not the dataset's buffer. Abre opens a dataset by name with
// its parameters, Executa prepares rows or breaks a table beforehand, and Linhas returns query
// rows as text with the columns joined by a bar. The register rules run inside Post, Delete or
// ApplyUpdates; the dialogs they raise are answered and recorded by dialogos. The closing test
// uses the base fixture, because it has to change the application's state before the module is
// created.
class ParPeca : public PecasNoBanco {
protected:
    void SetUp() override {
        PecasNoBanco::SetUp();
        CriaPeca();
    }
    // Returns the module's own dataset, not a copy, so a second call with the same name reloads
    // the one an earlier reference points to. Only the parameters listed are written.
    TClientDataSet& Abre(const char* nome,
                         std::initializer_list<std::pair<const char*, QVariant>> parametros) {
        TClientDataSet& dataSet = peca->DataSetPorNome(QString::fromLatin1(nome));
        // The new values are used by the query that Open runs, so a dataset left open by an
        // earlier pass has to be closed first. The loops below reopen one dataset several times.
        dataSet.Close();
        for (const auto& [parametro, valor] : parametros) {
            dataSet.Params.ParamByName(QString::fromLatin1(parametro)).Value = valor;
        }
        dataSet.Open();
        return dataSet;
    }
};

TEST_F(ParPeca, EveryClientDatasetIsBoundToTheProviderOfItsName) {
    // Walks the module's own declaration table, so a dataset added there is covered without
    // touching this test.
    for (const TDataSetPeca& declaracao : DataSetsPeca()) {
        const QString nome = QString::fromLatin1(declaracao.Nome);
        // ConsultaCliente decides the prefix of the client side: sds for the names it accepts, cds
        // for the rest. The provider is dsp plus the bare name in both cases.
        const bool consulta = ConsultaCliente(nome);
        TClientDataSet& dataSet =
            peca->DataSetPorNome((consulta ? QStringLiteral("sds") : QStringLiteral("cds")) + nome);
        EXPECT_EQ(dataSet.ProviderName, QStringLiteral("dsp") + nome);
        EXPECT_TRUE(static_cast<bool>(dataSet.BeforeOpen)) << nome.toStdString();
    }
    EXPECT_TRUE(peca->dmPecaServer->BibliotecaAtiva());
}

TEST_F(ParPeca, DatasetsOfTheImportOpenWithTheirFields) {
    struct TCaso {
        const char* nome;
        std::initializer_list<std::pair<const char*, QVariant>> parametros;
        const char* campos;
        int linhas;  // kCadaItem: one row per stock item of the company
    };
    // A negative marker cannot collide with a real row count.
    constexpr int kCadaItem = -1;
    // Counted from the table instead of written as a number, so the item rows of company 1 can
    // change without breaking the cases that return them all.
    const int itensDaEmpresa =
        Linhas(QStringLiteral("select count(*) from PEC_ITEM_ESTOQUE where EMPRESA = 1")).value(0).toInt();
    // Parameter names appear in several spellings, such as EMPRESA and Empresa, so the look-up
    // must ignore case. cdsGrupo comes twice to show that its parameter filters: 0 gives six
    // groups and -1 gives none.
    const TCaso casos[] = {
        {"cdsIESelecionado",
         {{"EMPRESA", 1}, {"ITEMESTOQUE", 13}},
         "POSICAO_FISCAL;PRECO_ALTERNATIVO;CEST;CODIGO_FCI",
         1},
        {"cdsIERSelecionado",
         {{"Empresa", 1}, {"Revenda", 1}, {"ItemEstoque", 13}},
         "CODIGO_FCI;QTD_CONTABIL",
         1},
        {"cdsItemRevenda", {{"Empresa", 1}, {"Revenda", 1}, {"Item_Estoque", 13}}, "LOCACAO_ZONA", 1},
        {"cdsUnidadeMedida", {}, "UNIDADE_MEDIDA", 6},
        {"cdsParametros",
         {{"EMPRESA", 1}, {"REVENDA", 1}},
         "PEDE_CODTRIBUTACAO;CONTROLE_RECEBIMENTO_COMPRA;BLOQUEAR_DTA_ENTRADA;DESPESA_ENTRADA_PECAS_VEI",
         1},
        {"cdsSelecionado", {{"Empresa", 1}}, "ITEM_ESTOQUE_PUB;DES_ITEM_ESTOQUE", kCadaItem},
        {"cdsItemEstoque", {{"Empresa", 1}}, "ITEM_ESTOQUE_PUB", kCadaItem},
        {"cdsFornecedores", {{"Empresa", 1}, {"Item", 13}}, "ITEM_XML_FORNECEDOR;NOME", 1},
        {"cdsGrupo", {{"Empresa", 0}}, "MASCARA_EDICAO", 6},
        {"cdsGrupo", {{"Empresa", -1}}, "MASCARA_EDICAO", 0},
    };
    for (const TCaso& caso : casos) {
        TClientDataSet& dataSet = Abre(caso.nome, caso.parametros);
        EXPECT_EQ(dataSet.RecordCount(), caso.linhas == kCadaItem ? itensDaEmpresa : caso.linhas)
            << caso.nome;
        // The expected fields are one semicolon-separated text. EXPECT lets the loop go on, so a
        // single run reports each missing field together with its dataset.
        for (const QString& campo : QString::fromLatin1(caso.campos).split(QLatin1Char(';'))) {
            EXPECT_NE(dataSet.FindField(campo), nullptr) << caso.nome << " " << campo.toStdString();
        }
    }
    // Works because the loop leaves its datasets open; this one still holds its six units.
    EXPECT_TRUE(peca->cdsUnidadeMedida->Locate(QStringLiteral("UNIDADE_MEDIDA"), QStringLiteral("PC")));
    EXPECT_EQ(peca->cdsItemEstoque->FieldByName(QStringLiteral("PRECO_PUBLICO_ATUAL")).DisplayFormat,
              QStringLiteral("###,###,###,##0.000"));
    // Only SQL Server keeps the designed texts of the opened statements.
    EXPECT_EQ(peca->dmPecaServer->cdsComandosds->RecordCount(), 0);
}

TEST_F(ParPeca, ImportPostsFiscalCodesThroughTheSelectedItemOnly) {
    // No ApplyUpdates follows in this test: Post alone must bring the change to the database,
    // since the checks read the tables after both datasets are closed.
    TClientDataSet& item = Abre("cdsIESelecionado", {{"Empresa", 1}, {"ItemEstoque", 13}});
    item.Edit();
    item.FieldByName(QStringLiteral("CODIGO_FCI"))
        .SetAsString(QStringLiteral("B01F70AF-10BF-4B1F-848C-65FF57F616FE"));
    item.Post();
    item.Close();
    TClientDataSet& revenda =
        Abre("cdsIERSelecionado", {{"Empresa", 1}, {"Revenda", 1}, {"ItemEstoque", 13}});
    revenda.Edit();
    revenda.FieldByName(QStringLiteral("CODIGO_FCI")).SetAsString(QStringLiteral("FCI-REVENDA"));
    revenda.Post();
    revenda.Close();
    // The query has no item filter, so a code written to another item would show up as an
    // additional row. The branch table is checked in the same way, with a different text to prove
    // that the two codes do not mix.
    EXPECT_EQ(Linhas(QStringLiteral(
                  "select ITEM_ESTOQUE, CODIGO_FCI from PEC_ITEM_ESTOQUE where CODIGO_FCI is not null")),
              QStringList{QStringLiteral("13|B01F70AF-10BF-4B1F-848C-65FF57F616FE")});
    EXPECT_EQ(Linhas(QStringLiteral(
                  "select ITEM_ESTOQUE, CODIGO_FCI from PEC_ITEM_REVENDA where CODIGO_FCI is not null")),
              QStringList{QStringLiteral("13|FCI-REVENDA")});
    // Unlike a post in the category register, these two posts leave no audit row.
    EXPECT_EQ(Linhas(QStringLiteral("select TIPO_ALTERACAO, TABELA from GER_LOG_CADASTROS")), QStringList{});
}

// Both companies own a sub-group 5. An update keyed on the sub-group alone would rename the two
// rows.
TEST_F(ParPeca, SubGroupChangeReachesOnlyItsCompanysRow) {
    Executa(QStringLiteral(
        "insert into PEC_SUBGRUPO (EMPRESA, SUB_GRUPO, DES_SUB_GRUPO) values (1, 5, 'Filtros')"));
    Executa(QStringLiteral(
        "insert into PEC_SUBGRUPO (EMPRESA, SUB_GRUPO, DES_SUB_GRUPO) values (2, 5, 'Outra empresa')"));
    TClientDataSet& subgrupos = Abre("cdsSubGrpItem", {{"Empresa", 1}});
    subgrupos.Edit();
    subgrupos.FieldByName(QStringLiteral("DES_SUB_GRUPO")).SetAsString(QStringLiteral("Filtros e elementos"));
    subgrupos.Post();
    // The argument allows no errors and the result is the number of errors, so 0 means that the
    // change was applied.
    EXPECT_EQ(subgrupos.ApplyUpdates(0), 0);
    EXPECT_EQ(Linhas(QStringLiteral("select EMPRESA, DES_SUB_GRUPO from PEC_SUBGRUPO order by EMPRESA")),
              (QStringList{QStringLiteral("1|Filtros e elementos"), QStringLiteral("2|Outra empresa")}));
}

TEST_F(ParPeca, RegisterPostIsAuditedOnlyWhenItsApplySucceeds) {
    TClientDataSet& categorias = Abre("cdsCategoria", {{"Empresa", 1}});
    categorias.Append();
    categorias.FieldByName(QStringLiteral("EMPRESA")).SetAsInteger(1);
    categorias.FieldByName(QStringLiteral("CATEGORIA")).SetAsInteger(9);
    categorias.FieldByName(QStringLiteral("DES_CATEGORIA")).SetAsString(QStringLiteral("Nova"));
    categorias.Post();
    EXPECT_EQ(Linhas(QStringLiteral("select TIPO_ALTERACAO, TABELA from GER_LOG_CADASTROS")),
              QStringList{QStringLiteral("I|PEC_CATEGORIA")});

    // Another program takes the same key first: the insert is refused and leaves no audit row.
    Executa(QStringLiteral(
        "insert into PEC_CATEGORIA (EMPRESA, CATEGORIA, DES_CATEGORIA) values (1, 10, 'Outra')"));
    // The dataset was opened before the rival row was inserted, so it does not know key 10. The
    // conflict comes up only when the insert reaches the database.
    categorias.Append();
    categorias.FieldByName(QStringLiteral("EMPRESA")).SetAsInteger(1);
    categorias.FieldByName(QStringLiteral("CATEGORIA")).SetAsInteger(10);
    categorias.FieldByName(QStringLiteral("DES_CATEGORIA")).SetAsString(QStringLiteral("Repetida"));
    categorias.FieldByName(QStringLiteral("GRUPO_DESCONTO")).SetAsInteger(3);
    categorias.Post();
    // Post does not throw here. The refusal shows in the state: the record stays open for editing,
    // so the user can correct it instead of typing it again.
    EXPECT_EQ(categorias.State(), dsEdit);
    EXPECT_EQ(Linhas(QStringLiteral("select TIPO_ALTERACAO, TABELA from GER_LOG_CADASTROS")),
              QStringList{QStringLiteral("I|PEC_CATEGORIA")});
    // Nor does the refused category carry its discount group over to the items.
    EXPECT_EQ(Linhas(QStringLiteral("select count(*) from PEC_ITEM_ESTOQUE where GRUPO_DESCONTO = 3")),
              QStringList{QStringLiteral("3")});
}

TEST_F(ParPeca, CategoryCarriesItsDiscountGroupToItsItems) {
    TClientDataSet& categorias = Abre("cdsCategoria", {{"Empresa", 1}});
    ASSERT_TRUE(categorias.Locate(QStringLiteral("CATEGORIA"), 2));
    categorias.Edit();
    categorias.FieldByName(QStringLiteral("GRUPO_DESCONTO")).SetAsInteger(3);
    categorias.Post();
    // With distinct, a single row proves that all items of category 2 now share group 3. The next
    // query proves that category 1 kept its group 1.
    EXPECT_EQ(
        Linhas(QStringLiteral("select distinct GRUPO_DESCONTO from PEC_ITEM_ESTOQUE where CATEGORIA = 2")),
        QStringList{QStringLiteral("3")});
    EXPECT_EQ(
        Linhas(QStringLiteral("select distinct GRUPO_DESCONTO from PEC_ITEM_ESTOQUE where CATEGORIA = 1")),
        QStringList{QStringLiteral("1")});
}

// The brand reaches the statement bound, quote and all.
TEST_F(ParPeca, NewClassificationMaskRecodesTheGroupsItems) {
    // The doubled quote is SQL escaping; the stored brand is D'AL, as the Locate below spells it.
    Executa(QStringLiteral("insert into PEC_GRUPO (MARCA, GRUPO, DES_GRUPO) values ('D''AL', 1, 'Filtros')"));
    Executa(QStringLiteral(
        "update PEC_ITEM_ESTOQUE set MARCA = 'D''AL', ITEM_EDICAO = 'AB/12' where ITEM_ESTOQUE in (2, 13)"));
    TClientDataSet& grupos = Abre("cdsGrupo", {{"Empresa", 0}});
    ASSERT_TRUE(grupos.Locate(QStringLiteral("MARCA;GRUPO"), QVariantList{QStringLiteral("D'AL"), 1}));
    // The answer has to be queued before Post, because the confirmation is asked while Post runs.
    dialogos.Answer(mrYes);
    grupos.Edit();
    grupos.FieldByName(QStringLiteral("MASCARA_CLASSIFICACAO")).SetAsString(QStringLiteral("0301"));
    grupos.Post();
    EXPECT_EQ(dialogos.Last().Message.Text,
              QStringLiteral("Confirma repassar itens do grupo, alterando o código invertido?"));
    // The expected code is built with the production functions from AB12, while the items hold
    // AB/12. This pins the removal of the slash and the order of the two conversions, not the
    // conversion itself.
    const QString codigo =
        ConverteCodigoClassificacao(MontaCodigoClassificacao(QStringLiteral("AB12"), QStringLiteral("0301")));
    // No filter on the brand, so a recoded item outside the group would appear in the list.
    EXPECT_EQ(Linhas(QStringLiteral("select ITEM_ESTOQUE, CODIGO_INVERTIDO from PEC_ITEM_ESTOQUE where "
                                    "CODIGO_INVERTIDO is not null order by 1")),
              (QStringList{QStringLiteral("2|") + codigo, QStringLiteral("13|") + codigo}));
}

TEST_F(ParPeca, MarkupRangeSharingAnyValueWithAnotherIsRefused) {
    Executa(
        QStringLiteral("insert into PEC_REAJUSTE_MARKUP (EMPRESA, COD_REAJUSTE_MARKUP, PRECO_BASE, VALOR1, "
                       "VALOR2, PCT_REAJUSTE) values (1, 1, 'P', 10, 20, 5)"));
    struct TCaso {
        double de, ate;
        bool recusado;
    };
    // Against the stored range 10 to 20 both ends count: 20-30 and 5-10 share one value, 12-18
    // lies inside and 5-25 encloses it. 20.01-30 shares nothing and is accepted.
    const TCaso casos[] = {{20, 30, true}, {5, 10, true}, {12, 18, true}, {5, 25, true}, {20.01, 30, false}};
    int codigo = 2;
    for (const TCaso& caso : casos) {
        TClientDataSet& faixas = Abre("cdsReajusteMarkUp", {{"Empresa", 1}});
        faixas.Append();
        faixas.FieldByName(QStringLiteral("EMPRESA")).SetAsInteger(1);
        // The code advances for refused ranges too. The four refusals use 2 to 5, so the accepted
        // range is stored as 6.
        faixas.FieldByName(QStringLiteral("COD_REAJUSTE_MARKUP")).SetAsInteger(codigo++);
        faixas.FieldByName(QStringLiteral("PRECO_BASE")).SetAsString(QStringLiteral("P"));
        faixas.FieldByName(QStringLiteral("VALOR1")).SetAsFloat(caso.de);
        faixas.FieldByName(QStringLiteral("VALOR2")).SetAsFloat(caso.ate);
        if (caso.recusado) {
            EXPECT_THROW(faixas.Post(), EAbort) << caso.de << "-" << caso.ate;
            // The number in brackets is the code of the range already stored, not of the one being
            // posted.
            EXPECT_EQ(dialogos.Last().Message.Text,
                      QStringLiteral(
                          "Atenção! Já existe código de Reajuste cadastrado - [1] - para este intervalo de "
                          "valores."));
            // The refused record is still pending after the exception and must be dropped before
            // the next pass reopens the dataset.
            faixas.Cancel();
        } else {
            EXPECT_NO_THROW(faixas.Post());
        }
    }
    EXPECT_EQ(Linhas(QStringLiteral("select COD_REAJUSTE_MARKUP from PEC_REAJUSTE_MARKUP order by 1")),
              (QStringList{QStringLiteral("1"), QStringLiteral("6")}));
}

TEST_F(ParPeca, IntegrationDeleteUndoesEveryDependentRowOnTheFirstFailure) {
    Executa(QStringLiteral(
        "insert into PEC_INTEGRACOES (EMPRESA, REVENDA, ID_INTEGRACAO, INTEGRACAO, ACTIVE) values "
        "(1, 1, 4, 'Loja', 'S')"));
    Executa(QStringLiteral(
        "insert into PEC_INTEGRACOES_CONTROLE (ID_INTEGRACAO, CHAVE, VALOR) values (4, 'A', 'x')"));
    // The missing table makes the delete fail while it is removing the dependent rows.
    Executa(QStringLiteral("drop table PEC_INTEGRACOES_FILA"));
    TClientDataSet& integracoes = Abre("cdsIntegracoes", {{"EMPRESA", 1}, {"REVENDA", 1}});
    // The reason is shown in a dialog and EAbort then stops the delete, so the integration's own
    // row must survive as well.
    EXPECT_THROW(integracoes.Delete(), EAbort);
    EXPECT_TRUE(dialogos.Last().Message.Text.startsWith(
        QStringLiteral("Não foi possível remover dados da integração:[ ")));
    // The control row is still there, so whatever was deleted before the failure has been rolled
    // back.
    EXPECT_EQ(Linhas(QStringLiteral("select count(*) from PEC_INTEGRACOES_CONTROLE")),
              QStringList{QStringLiteral("1")});
    EXPECT_EQ(Linhas(QStringLiteral("select count(*) from PEC_INTEGRACOES")),
              QStringList{QStringLiteral("1")});
}

TEST_F(ParPeca, HistoryExtensionsAreNumberedFromTheirOwnTable) {
    // %1 takes the extension number. The series contains a quote, which must survive both this
    // insert and the dataset's parameter.
    const QString linha = QStringLiteral(
        " (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, ITEM_ESTOQUE, CONTADOR, "
        "ORDEM, "
        "NRO_PRORROGACAO) values (1, 1, 500, 'A''1', 'E21', 13, 0, 1, %1)");
    Executa(QStringLiteral("insert into PEC_RECON_HISTORICO") + linha.arg(1));
    Executa(QStringLiteral("insert into PEC_RECON_HISTORICO") + linha.arg(2));
    Executa(QStringLiteral("insert into PEC_ARMAZENAGEM_HISTORICO") + linha.arg(1));
    const std::initializer_list<std::pair<const char*, QVariant>> chave = {
        {"empresa", 1},
        {"revenda", 1},
        {"numero_nota_fiscal", 500},
        {"serie_nota_fiscal", QStringLiteral("A'1")},
        {"tipo_transacao", QStringLiteral("E21")},
        {"item_estoque", 13}};
    // The first table holds extensions 1 and 2, so the next is 3; the second holds only 1, so the
    // next is 2. Taking the number from the wrong table would fail one of the two.
    for (const auto& [nome, esperado] : {std::pair{"cdsreconhist", 3}, std::pair{"cdsarmazemhist", 2}}) {
        TClientDataSet& historico = Abre(nome, chave);
        historico.Last();
        historico.Append();
        EXPECT_EQ(historico.FieldByName(QStringLiteral("NRO_PRORROGACAO")).AsInteger(), esperado) << nome;
        EXPECT_EQ(historico.FieldByName(QStringLiteral("CONTADOR")).AsInteger(), 0);
        // The default is compared with a constant, so the test depends on the module not taking it
        // from the machine's clock.
        EXPECT_EQ(historico.FieldByName(QStringLiteral("DTA_PRORROGACAO")).AsDateTime(),
                  EncodeDate(2026, 3, 10));
        historico.Post();
        historico.Close();
    }
    EXPECT_EQ(Linhas(QStringLiteral("select max(NRO_PRORROGACAO) from PEC_ARMAZENAGEM_HISTORICO")),
              QStringList{QStringLiteral("2")});
}

TEST_F(ParPeca, ParametersPostIsBoundedAndStaysInTheLog) {
    struct TCaso {
        QVariant valor;
        double esperado;
    };
    // The value is held between 0 and 1: 1.5 becomes 1, -0.2 becomes 0, null becomes 0 and 0.25
    // passes unchanged.
    for (const TCaso& caso : {TCaso{1.5, 1}, TCaso{-0.2, 0}, TCaso{QVariant(), 0}, TCaso{0.25, 0.25}}) {
        TClientDataSet& parametros = Abre("cdsParametros", {{"Empresa", 1}, {"Revenda", 1}});
        parametros.Edit();
        parametros.FieldByName(QStringLiteral("VALOR_MEIO_TURNO")).SetValue(caso.valor);
        parametros.Post();
        EXPECT_DOUBLE_EQ(parametros.FieldByName(QStringLiteral("VALOR_MEIO_TURNO")).AsFloat(), caso.esperado);
        // The posted row is still a pending change, in contrast to the category register, whose
        // Post applies it at once.
        EXPECT_EQ(parametros.ChangeCount(), 1);
        // Drops the pending change, so the next case starts again from the stored row.
        parametros.CancelUpdates();
    }
}

TEST_F(ParPeca, PricingSwitchesAndIssRate) {
    // The lower-case s is deliberate: only a capital S turns the origin policy on. The ABC switch
    // is set for branch 1 alone, which is why branch 2 answers false below.
    Executa(QStringLiteral(
        "update PEC_PARAMETRO set UTILIZA_POLITICA_ORIGEM_PC_IT = 's', PER_ORIGEM_NACIONAL_PC_IT "
        "= 4, PER_ORIGEM_IMPORTADO_PC_IT = 9, UTILIZA_POLT_DEPTO_ABC = 'S' where REVENDA = 1"));
    // Starts at -1 so that the 0 expected next must have been written by the call, even though it
    // returns false and percentages are configured.
    double percentual = -1;
    EXPECT_FALSE(peca->UtilizaPoliticaOrigemPercentual(1, 1, QStringLiteral("I"), percentual));
    EXPECT_EQ(percentual, 0);
    EXPECT_TRUE(peca->UtilizaPoliticaAbc(1, 1));
    EXPECT_FALSE(peca->UtilizaPoliticaAbc(1, 2));
    Executa(QStringLiteral("update PEC_PARAMETRO set UTILIZA_POLITICA_ORIGEM_PC_IT = 'S'"));
    for (const auto& [origem, esperado] : {std::pair{"I", 9.0}, std::pair{"N", 4.0}, std::pair{"", 4.0}}) {
        EXPECT_TRUE(peca->UtilizaPoliticaOrigemPercentual(1, 1, QString::fromLatin1(origem), percentual));
        EXPECT_EQ(percentual, esperado) << origem;
    }

    Executa(QStringLiteral("update GER_REVENDA set PCT_ISSQN = 2"));
    Executa(QStringLiteral(
        "insert into GER_CODIGO_TRIBUTACAO (EMPRESA, CODIGO_TRIBUTACAO, OPERACAO_FISCAL, BASE_ICM, "
        "BCRED_ISEN_OUT, ALIQUOTA_ISSQN) values (1, 50, 5, 80, 'I', 5)"));
    Executa(QStringLiteral(
        "insert into GER_CODIGO_TRIBUTACAO (EMPRESA, CODIGO_TRIBUTACAO, OPERACAO_FISCAL, BASE_ICM, "
        "BCRED_ISEN_OUT, ALIQUOTA_ISSQN) values (1, 10, 1, 100, 'O', 5)"));
    struct TCaso {
        int codigo;
        double aliquota, base;
        int operacao;
        const char* isento;
    };
    // Code 50 returns its own row. Code 10 also has a rate of 5 in its row but gets the branch's
    // rate of 2, and so does code 99, which was not inserted here. The last two share base 100,
    // operation 1 and O.
    for (const TCaso& caso :
         {TCaso{50, 5, 80, 5, "I"}, TCaso{10, 2, 100, 1, "O"}, TCaso{99, 2, 100, 1, "O"}}) {
        // Fresh outputs in each pass, so a value left by the previous code cannot satisfy the
        // checks.
        double aliquota = 0, base = 0;
        int operacao = 0;
        QString isento;
        peca->BuscaAliquotaISS(caso.codigo, aliquota, base, operacao, isento);
        EXPECT_EQ(aliquota, caso.aliquota) << caso.codigo;
        EXPECT_EQ(base, caso.base) << caso.codigo;
        EXPECT_EQ(operacao, caso.operacao) << caso.codigo;
        EXPECT_EQ(isento, QString::fromLatin1(caso.isento)) << caso.codigo;
    }
}

TEST_F(ParPeca, TransactionTypesOfTheBranch) {
    EXPECT_EQ(peca->BuscaTipoTransacao(), QStringLiteral("P21"));
    EXPECT_EQ(peca->BuscaTipoTransacaoSimulacao(), QStringLiteral("P29"));
    // The type is looked up for the current branch at each call. Branch 2 yields an empty text and
    // no error.
    Aplicacao->Revenda = 2;
    EXPECT_EQ(peca->BuscaTipoTransacao(), QString());
    // The setter on the client side must reach the field of the server part.
    peca->setsPbMensagemTran(QStringLiteral("falhou"));
    EXPECT_EQ(peca->dmPecaServer->sPbMensagemTran, QStringLiteral("falhou"));
}

// A library that refuses the database is reported, and the module stops using it.
TEST_F(PecasNoBanco, RefusedLibraryStartIsReportedAndEndsItsUse) {
    // Must precede CriaPeca, since the library is started, and here refused, while the module is
    // being created.
    Aplicacao->VersaoBD = QStringLiteral("4.00");
    CriaPeca();
    EXPECT_FALSE(peca->dmPecaServer->BibliotecaAtiva());
    // With the library inactive the call answers false. The last dialog is still the start error,
    // which names the library.
    EXPECT_FALSE(peca->dmPecaServer->AtualizaTAplicacaoPecas02());
    EXPECT_EQ(dialogos.Last().Message.Type, mtError);
    EXPECT_TRUE(dialogos.Last().Message.Text.contains(QStringLiteral("VIRedad02")));
}

}  // namespace
