// The part-selection pair: wiring by name in any letter case and the fields it prepares once.
#include "PecasNoBanco.h"
#include "modules/general/session/udmGeral.h"
#include "modules/parts/selection/udmGeralBD.h"
#include "platform/text/Exceptions.h"
#include "support/GatilhoDeTeste.h"

namespace {

// Gives each test a newly built module over the test database. Tests rely on its fields not being
// prepared yet, so a module shared between them would hide what the first opening does.
class ParGeralBD : public PecasNoBanco {
protected:
    void SetUp() override {
        PecasNoBanco::SetUp();
        geralBD = std::make_unique<TdmGeralBD>();
    }
    void TearDown() override {
        geralBD.reset();
        PecasNoBanco::TearDown();
    }
    std::unique_ptr<TdmGeralBD> geralBD;
};

TEST_F(ParGeralBD, DatasetsBindToProvidersWhateverTheLetterCase) {
    // The dataset is spelled with a small c and its provider with a capital one. The name stored
    // is the provider's own spelling.
    EXPECT_EQ(geralBD->cdscustoRentabilidade->ProviderName, QStringLiteral("dspCustoRentabilidade"));
    EXPECT_EQ(geralBD->cdsMensagemRec->ProviderName, QStringLiteral("dspMensagemRec"));
    EXPECT_EQ(geralBD->sdsItensPromo->ProviderName, QStringLiteral("dspItensPromo"));
    // A dataset can also end up with an empty provider name, so code using the module cannot
    // assume that all of them are bound.
    EXPECT_EQ(geralBD->cdsPrecoRegiao->ProviderName, QString());
}

TEST_F(ParGeralBD, FirstOpenPreparesTheFieldsOnce) {
    // The message matches the parameters set below: it is addressed to user 7 and dated 9 March,
    // after the start date of 1 March. Its sender, user 1, is the one shown as DEMO.
    Executa(QStringLiteral(
        "insert into GER_MENSAGEM (DTA_MENSAGEM, USUARIO_ORIGEM, USUARIO_DESTINO, ASSUNTO, SITUACAO) "
        "values (TO_DATE('09/03/2026', 'DD/MM/YYYY'), 1, 7, 'Pedido chegou', 'N')"));
    EXPECT_FALSE(geralBD->Preparado());
    TClientDataSet& recebidas = *geralBD->cdsMensagemRec;
    recebidas.Params.ParamByName(QStringLiteral("DataIni")).SetAsDateTime(EncodeDate(2026, 3, 1));
    recebidas.Params.ParamByName(QStringLiteral("Usuario")).SetAsInteger(7);
    // Opening any one dataset can trigger the preparation of the whole module: the sent mail and
    // the part selection have their fields below without being opened.
    recebidas.Open();
    EXPECT_TRUE(geralBD->Preparado());
    ASSERT_EQ(recebidas.RecordCount(), 1);
    EXPECT_EQ(recebidas.FieldByName(QStringLiteral("ENVIADOPOR")).AsString(), QStringLiteral("DEMO"));
    EXPECT_EQ(recebidas.FieldByName(QStringLiteral("LIDA")).AsString(), QStringLiteral("N"));
    EXPECT_EQ(recebidas.FieldByName(QStringLiteral("ENVIADOPOR")).DisplayLabel, QStringLiteral("De"));
    // The sent mail shares the received mail's layout, with its own look-up at the end.
    const TClientDataSet& enviadas = *geralBD->cdsMensagemEnv;
    ASSERT_EQ(enviadas.FieldCount(), recebidas.FieldCount());
    // Stops one short of the end because the last fields differ: ENVIADOPOR for received mail,
    // ENVIADOPARA for sent mail.
    for (int i = 0; i + 1 < enviadas.FieldCount(); ++i) {
        EXPECT_EQ(enviadas.Fields(i).FieldName(), recebidas.Fields(i).FieldName()) << i;
    }
    EXPECT_EQ(enviadas.FieldByName(QStringLiteral("ENVIADOPARA")).DisplayLabel, QStringLiteral("Para"));

    const int campos = geralBD->cdsSelPeca->FieldCount();
    // A second, explicit call must leave the field count as it was; building again would add each
    // field twice.
    geralBD->PreparaCampos();
    EXPECT_EQ(geralBD->cdsSelPeca->FieldCount(), campos);
    EXPECT_EQ(geralBD->cdsSelPeca->Fields(0).FieldName(), QStringLiteral("DRT_MBB"));
    // The cost is a calculated field, filled while the row is computed and not read from the
    // statement.
    EXPECT_EQ(geralBD->cdsSelPeca->FieldByName(QStringLiteral("PRC_CUSTO")).FieldKind(), fkCalculated);
    EXPECT_NE(geralBD->cdsAlternativa->FindField(QStringLiteral("DISPONIVEL")), nullptr);
}

TEST_F(ParGeralBD, SelectionCostOfZeroOrBelowShowsZero) {
    geralBD->PreparaCampos();
    const TField& custo = geralBD->cdsSelPeca->FieldByName(QStringLiteral("PRC_CUSTO"));
    TClientDataSet valores;
    valores.FieldDefs.Add(QStringLiteral("CUSTO"), ftFloat);
    valores.CreateDataSet();
    // Lends the real field's text handler to a plain float column held in memory, so the
    // formatting can be checked with chosen values and without running the price calculation.
    valores.FieldByName(QStringLiteral("CUSTO")).OnGetText = custo.OnGetText;
    // Both 0 and -3 give 0,00, so a negative cost is never shown as such. 1234.5 shows the
    // ordinary format, with two decimals and a point for thousands.
    for (const auto& [valor, esperado] :
         {std::pair{0.0, "0,00"}, std::pair{-3.0, "0,00"}, std::pair{1234.5, "1.234,50"}}) {
        valores.Append();
        valores.FieldByName(QStringLiteral("CUSTO")).SetAsFloat(valor);
        EXPECT_EQ(valores.FieldByName(QStringLiteral("CUSTO")).DisplayText(), QString::fromLatin1(esperado))
            << valor;
        // Discards the pending row, so the next Append starts clean and no row is ever posted.
        valores.Cancel();
    }
}

TEST_F(ParGeralBD, BranchListShowsTheCounterAvailability) {
    // Gives item 13 a row in branch 2, so the list has a second line to show beside branch 1.
    Executa(QStringLiteral(
        "insert into PEC_ITEM_REVENDA (EMPRESA, REVENDA, ITEM_ESTOQUE, QTD_CONTABIL) values (1, 2, 13, 0)"));
    Executa(QStringLiteral(
        "insert into PEC_SALDO_CANAL (EMPRESA, REVENDA, ITEM_ESTOQUE, OPCAO, CAMPO, QUANTIDADE) "
        "values (1, 1, 13, 'BALCAO', 'DISPONIVEL', 1234.5)"));
    Executa(QStringLiteral(
        "insert into PEC_SALDO_CANAL (EMPRESA, REVENDA, ITEM_ESTOQUE, OPCAO, CAMPO, QUANTIDADE) "
        "values (1, 2, 13, 'BALCAO', 'DISPONIVEL', -2)"));
    TClientDataSet& revendas = *geralBD->cdsRevenda;
    revendas.Params.ParamByName(QStringLiteral("Empresa")).SetAsInteger(1);
    revendas.Params.ParamByName(QStringLiteral("Item_Estoque")).SetAsInteger(13);
    revendas.Open();
    QStringList textos;
    // The text is read row by row because DisplayText reflects the current record. Quantities show
    // three decimals, so 1234.5 becomes 1.234,500, and the balance of -2 in branch 2 is shown as
    // 0,000.
    for (revendas.First(); !revendas.Eof(); revendas.Next()) {
        textos.append(revendas.FieldByName(QStringLiteral("DISPONIVEL")).DisplayText());
    }
    EXPECT_EQ(textos, (QStringList{QStringLiteral("1.234,500"), QStringLiteral("0,000")}));
}

}  // namespace

namespace {

// A blob column is one of the copied classes: the mail datasets get it and the module is prepared.
TEST_F(ParGeralBD, ABlobColumnIsCopiedLikeAnyForeseenOne) {
    // The column must exist before PreparaCampos runs, since the fields are built from the columns
    // found at that moment and are not built again later.
    Executa(QStringLiteral("alter table GER_MENSAGEM add ANEXO BLOB"));
    geralBD->PreparaCampos();
    EXPECT_TRUE(geralBD->Preparado());
    const TField* anexo = geralBD->cdsMensagemRec->FindField(QStringLiteral("ANEXO"));
    ASSERT_NE(anexo, nullptr);
    EXPECT_EQ(anexo->DataType(), ftBlob);
}

// The embedded engine yields none of the classes the builder leaves out; another kind of database
// can, and the message names the class.
TEST(CamposPreparados, OnlyTheClassesTheBuilderLeavesOutAreReportedByName) {
    // An empty text means the type is accepted. Near relatives can fall on different sides: ftMemo
    // passes but ftWideMemo is reported, and ftDate and ftDateTime pass but ftTime does not.
    const std::pair<TFieldType, const char*> casos[] = {
        {ftInteger, ""},
        {ftSmallint, ""},
        {ftLargeint, ""},
        {ftString, ""},
        {ftWideString, ""},
        {ftBCD, ""},
        {ftFMTBcd, ""},
        {ftFloat, ""},
        {ftDate, ""},
        {ftDateTime, ""},
        {ftTimeStamp, ""},
        {ftBlob, ""},
        {ftMemo, ""},
        {ftBoolean, "Campo do tipo [TBooleanField] encontrado e não previsto!"},
        {ftCurrency, "Campo do tipo [TCurrencyField] encontrado e não previsto!"},
        {ftTime, "Campo do tipo [TTimeField] encontrado e não previsto!"},
        {ftWideMemo, "Campo do tipo [TWideMemoField] encontrado e não previsto!"},
        {ftDataSet, "Campo do tipo [TDataSetField] encontrado e não previsto!"},
    };
    for (const auto& [tipo, mensagem] : casos) {
        // The messages contain accented letters, so they are read as UTF-8. The number printed on
        // failure is the type's enum value.
        EXPECT_EQ(MensagemCampoNaoPrevisto(tipo), QString::fromUtf8(mensagem)) << static_cast<int>(tipo);
    }
}

// A register row needs its whole key, reaches the database at once with its audit, and a refused apply
// leaves it in edit with nothing audited; a delete is applied and audited under the old key.
TEST_F(ParGeralBD, CostRegisterRowsApplyAtOnceWithTheirAudit) {
    TClientDataSet& custo = *geralBD->cdscustoRentabilidade;
    // Limits the dataset to one department number used by this test, so the row counts and the
    // current row concern its own record.
    custo.CommandText = QStringLiteral("select * from GER_CUSTO_RENTABILIDADE where EMPRESA = 1 and DEPARTAMENTO = 990003");
    custo.Open();
    EXPECT_EQ(custo.FieldByName(QStringLiteral("ANO_MES")).DisplayFormat, QStringLiteral("0000/00"));
    // Counts the audit's item rows by kind of change for one key, written as company, branch,
    // department and month. A result of I|1 means insertions with one item row.
    const QString auditoria = QStringLiteral("select L.TIPO_ALTERACAO, count(*) from GER_LOG_CADASTROS L join "
                                             "GER_LOG_CADASTROS_ITENS I on I.LOG_CADASTROS = L.LOG_CADASTROS where "
                                             "I.CONTEUDO_CHAVE = '1-1-990003-202403' group by L.TIPO_ALTERACAO order by 1");
    custo.Append();
    custo.FieldByName(QStringLiteral("EMPRESA")).SetAsInteger(1);
    custo.FieldByName(QStringLiteral("REVENDA")).SetAsInteger(1);
    custo.FieldByName(QStringLiteral("DEPARTAMENTO")).SetAsInteger(990003);
    custo.FieldByName(QStringLiteral("PERCENTUAL")).SetAsFloat(4.5);
    // ANO_MES is still missing, so Post aborts. The row stays in insert state, which lets the
    // missing value be filled in and the same row posted again.
    EXPECT_THROW(custo.Post(), EAbort);
    EXPECT_EQ(custo.State(), dsInsert);
    custo.FieldByName(QStringLiteral("ANO_MES")).SetAsInteger(202403);
    custo.Post();
    // Read straight from the table, with no separate apply call after Post, to show that posting
    // alone stored the row.
    EXPECT_EQ(Linhas(QStringLiteral("select PERCENTUAL from GER_CUSTO_RENTABILIDADE where DEPARTAMENTO = 990003")),
              QStringList({"4.5"}));
    EXPECT_EQ(Linhas(auditoria), QStringList({"I|1"}));

    // Created only after the insertion, and limited to updates, so it blocks just the change that
    // follows.
    CriaGatilhoQueRecusa(banco.Connection(),
                         {QStringLiteral("FALHA_CUSTO"), QStringLiteral("before update"),
                          QStringLiteral("GER_CUSTO_RENTABILIDADE"), QString()},
                         QStringLiteral("custo bloqueado"));
    custo.Edit();
    custo.FieldByName(QStringLiteral("PERCENTUAL")).SetAsFloat(6);
    // Unlike the missing key, a refusal by the database does not throw here. Callers have to look
    // at the state, which remains dsEdit, to learn that the change was not stored.
    custo.Post();
    EXPECT_EQ(custo.State(), dsEdit);
    EXPECT_EQ(Linhas(auditoria), QStringList({"I|1"}));
    custo.Cancel();
    // Cancelling drops the refused value completely; a change left pending could be sent along
    // with the deletion below.
    EXPECT_EQ(custo.ChangeCount(), 0);
    Executa(QStringLiteral("drop trigger FALHA_CUSTO"));

    custo.Delete();
    EXPECT_TRUE(Linhas(QStringLiteral("select 1 from GER_CUSTO_RENTABILIDADE where DEPARTAMENTO = 990003")).isEmpty());
    // The deletion adds five item rows where the insertion added one, as many as the columns
    // filled above. They are found under the same key although the row itself is gone.
    EXPECT_EQ(Linhas(auditoria), QStringList({"E|5", "I|1"}));
}

}  // namespace
