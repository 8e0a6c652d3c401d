// The stock-item rules over the demo database: permissions, numbering, the completeness list,
// derived codes, the first branch record, the price history and the new-product alert.
#include "PecasNoBanco.h"

namespace {

// Each test starts on the demo database with the parts module created. It changes an item through
// the module's dataset, so the rules run inside Post, and then reads the tables back with SQL, so
// the checks see what was stored and not what the dataset holds in memory.
class ItemEstoque : public PecasNoBanco {
protected:
    void SetUp() override {
        PecasNoBanco::SetUp();
        CriaPeca();
    }
    // Closes and reopens the dataset for company 1, so rows changed earlier by Executa are read
    // again. Each call returns the same dataset object: a second call drops the position and any
    // open edit that an earlier reference relied on.
    TClientDataSet& Itens() {
        TClientDataSet& itens = *peca->cdsItemEstoque;
        itens.Close();
        itens.Params.ParamByName(QStringLiteral("Empresa")).Value = 1;
        itens.Open();
        return itens;
    }
    // A new item of group 1 with the fields a user fills; not posted.
    TClientDataSet& NovoItem(const QString& codigo) {
        TClientDataSet& itens = Itens();
        itens.Append();
        itens.FieldByName(QStringLiteral("EMPRESA")).SetAsInteger(1);
        // Zero leaves the number to be assigned on posting. A test that needs a known number
        // overwrites it, as the ones using 30 and 31 do.
        itens.FieldByName(QStringLiteral("ITEM_ESTOQUE")).SetAsInteger(0);
        itens.FieldByName(QStringLiteral("ITEM_ESTOQUE_PUB")).SetAsString(codigo);
        itens.FieldByName(QStringLiteral("DES_ITEM_ESTOQUE"))
            .SetAsString(QStringLiteral("Junta do cabecote"));
        itens.FieldByName(QStringLiteral("MARCA")).SetAsString(QStringLiteral("QLT"));
        itens.FieldByName(QStringLiteral("GRUPO")).SetAsInteger(1);
        itens.FieldByName(QStringLiteral("PRECO_PUBLICO_ATUAL")).SetAsFloat(45.5);
        return itens;
    }
};

TEST_F(ItemEstoque, UserWithoutAnyItemFunctionIsRefusedAndNothingIsWritten) {
    const QStringList antes = Linhas(QStringLiteral("select count(*) from PEC_ITEM_ESTOQUE"));
    TClientDataSet& itens = NovoItem(QStringLiteral("JC-100"));
    // EAbort carries no text for the user, so the reason for the refusal is read from the last
    // recorded dialog.
    EXPECT_THROW(itens.Post(), EAbort);
    EXPECT_EQ(
        dialogos.Last().Message.Text,
        QStringLiteral("[Erro 2170] Usuário não possui permissão para alterar/incluir itens do estoque. "
                       "(Funções: 39 ou 47 ou 326 ou 377 ou 518 ou 519)"));
    // This refusal also abandons the insert, unlike the completeness list, which leaves the record
    // open.
    EXPECT_EQ(itens.State(), dsBrowse);
    EXPECT_EQ(Linhas(QStringLiteral("select count(*) from PEC_ITEM_ESTOQUE")), antes);
}

TEST_F(ItemEstoque, NewItemIsNumberedCodedGivenItsBranchRecordAndAudited) {
    Concede({519});
    // With this edit mask the typed JC100 must be stored as JC-100 in ITEM_EDICAO, while the
    // public code stays as typed.
    Executa(QStringLiteral(
        "update PEC_GRUPO set MASCARA_EDICAO = 'AA-9999', MASCARA_CLASSIFICACAO = NULL where GRUPO = 1"));
    Executa(QStringLiteral("update PEC_PARAMETRO set LOCACAO_ZONA_DEFAULT = 'C', LOCACAO_RUA_DEFAULT = 7"));
    // The item takes the company's next number.
    const QString n = Linhas(QStringLiteral("select PROXIMO_NUMERO from GER_NUMERADOR where EMPRESA = 1 and "
                                            "NUMERADOR = 'ITEM_ESTOQUE'"))
                          .value(0);
    // The counter is read before the post, because its value at that moment is the number the item
    // must receive.
    TClientDataSet& itens = NovoItem(QStringLiteral("JC100"));
    itens.Post();
    // The cash price 45.5 is taken from the public price; NovoItem sets neither it nor the A and T
    // values, so the post has to fill them.
    EXPECT_EQ(Linhas(QStringLiteral(
                  "select ITEM_ESTOQUE, ITEM_EDICAO, CODIGO_INVERTIDO, SITUACAO, PRECO_A_VISTA, "
                  "MANUFATURA_PROPRIA_TERCEIROS from PEC_ITEM_ESTOQUE where ITEM_ESTOQUE_PUB = 'JC100'")),
              QStringList{n + QStringLiteral("|JC-100|<null>|A|45.5|T")});
    // The branch record is created by the same post, with zone C and street 7 coming from the
    // branch defaults set above.
    EXPECT_EQ(Linhas(QStringLiteral(
                         "select EMPRESA, REVENDA, LOCACAO_ZONA, LOCACAO_RUA, CLASS_ABC, ORDEM_TRANSACAO "
                         "from PEC_ITEM_REVENDA where ITEM_ESTOQUE = ") +
                     n),
              QStringList{QStringLiteral("1|1|C|7|N|1")});
    EXPECT_EQ(Linhas(QStringLiteral(
                         "select ITEM_PUBLICO, ITEM_ESTOQUE from PEC_ITEM_RELACAO where ITEM_ESTOQUE = ") +
                     n),
              QStringList{n + QLatin1Char('|') + n});
    // Ordering by the log key also checks the sequence: the item is audited before its branch
    // record.
    EXPECT_EQ(
        Linhas(QStringLiteral("select TIPO_ALTERACAO, TABELA from GER_LOG_CADASTROS order by LOG_CADASTROS")),
        (QStringList{QStringLiteral("I|PEC_ITEM_ESTOQUE"), QStringLiteral("I|PEC_ITEM_REVENDA")}));

    // A second post of the item finds its branch record and makes none.
    itens.Edit();
    itens.FieldByName(QStringLiteral("DES_ITEM_ESTOQUE"))
        .SetAsString(QStringLiteral("Junta do cabecote MLS"));
    itens.Post();
    EXPECT_EQ(Linhas(QStringLiteral("select count(*) from PEC_ITEM_REVENDA where ITEM_ESTOQUE = ") + n),
              QStringList{QStringLiteral("1")});
}

TEST_F(ItemEstoque, RefusedInsertRunsNoneOfTheStepsThatFollowIt) {
    Concede({47});
    Executa(QStringLiteral("insert into GER_ALERTA_USUARIO (USUARIO, ID_ALERTA) values (1, 4)"));
    Executa(QStringLiteral("update GER_REVENDA set APROVACAO_NOVO_PRODUTO = 'S'"));
    // The alert has to be active before the refused post. Otherwise the zero count in
    // GER_ALERTA_PRODUTO below would hold for the wrong reason.
    ASSERT_TRUE(peca->InicializaAlertaProdutoTirvane());
    TClientDataSet& itens = NovoItem(QStringLiteral("JC-200"));
    itens.FieldByName(QStringLiteral("ITEM_ESTOQUE")).SetAsInteger(30);
    // Another program stores item 30 first.
    Executa(QStringLiteral(
        "insert into PEC_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE, ITEM_ESTOQUE_PUB) values (1, 30, 'X')"));
    // The number 30 was free when the dataset was opened, so the clash only shows when the insert
    // reaches the database. Post does not throw here; the failure is seen in the state and in the
    // tables.
    itens.Post();
    EXPECT_EQ(itens.State(), dsEdit);
    for (const char* consulta :
         {"select count(*) from PEC_ITEM_REVENDA where ITEM_ESTOQUE = 30",
          "select count(*) from PEC_ITEM_RELACAO where ITEM_ESTOQUE = 30",
          "select count(*) from GER_ALERTA_PRODUTO", "select count(*) from GER_LOG_CADASTROS"}) {
        EXPECT_EQ(Linhas(QString::fromLatin1(consulta)), QStringList{QStringLiteral("0")}) << consulta;
    }
    // A new item on a free number goes through, alert included.
    itens.Cancel();
    // Cancel ends only the open edit. The dataset also keeps a log of changes not yet applied, and
    // this clears it, so the refused item 30 is not still pending when item 31 is posted.
    itens.CancelUpdates();
    NovoItem(QStringLiteral("JC-200")).FieldByName(QStringLiteral("ITEM_ESTOQUE")).SetAsInteger(31);
    itens.Post();
    EXPECT_EQ(Linhas(QStringLiteral(
                  "select USUARIO, ITEM_ESTOQUE, STATUS, ATENDEU_ALERTA from GER_ALERTA_PRODUTO")),
              QStringList{QStringLiteral("1|31|P|N")});
    // The approval flag switched on for the branch marks the new item as pending.
    EXPECT_EQ(
        Linhas(QStringLiteral("select PENDENTE_APROVACAO from PEC_ITEM_ESTOQUE where ITEM_ESTOQUE = 31")),
        QStringList{QStringLiteral("S")});
}

TEST_F(ItemEstoque, ChangingThePublicCodeNeedsFunction88) {
    // Function 39 is one of those that allow editing items, so the refusal below comes from the
    // separate check on the public code.
    Concede({39});
    TClientDataSet& itens = Itens();
    ASSERT_TRUE(itens.Locate(QStringLiteral("ITEM_ESTOQUE"), 13));
    itens.Edit();
    itens.FieldByName(QStringLiteral("ITEM_ESTOQUE_PUB")).SetAsString(QStringLiteral("MER-10452-B"));
    EXPECT_THROW(itens.Post(), EAbort);
    EXPECT_EQ(
        dialogos.Last().Message.Text,
        QStringLiteral(
            "[Erro 2232] Usuário não possui permissão para alterar código público do item. (Função: 88)"));
    EXPECT_EQ(Linhas(QStringLiteral("select ITEM_ESTOQUE_PUB from PEC_ITEM_ESTOQUE where ITEM_ESTOQUE = 13")),
              QStringList{QStringLiteral("MER-10452")});
}

TEST_F(ItemEstoque, CompletenessListWhenSwitchedOn) {
    Concede({47});
    // This switch is global and outlives the test, so it is turned off right after the refused
    // post; EXPECT_THROW does not stop the test, so that line is reached even if the check fails.
    bValidaCamposItem = true;
    TClientDataSet& itens = NovoItem(QStringLiteral("JC-300"));
    itens.FieldByName(QStringLiteral("PRECO_PUBLICO_ATUAL")).SetAsFloat(-1);
    // The literal SEM GTIN counts as an answer, so this field is missing from the list, while the
    // untouched Trib code closes it.
    itens.FieldByName(QStringLiteral("COD_EAN_GTIN")).SetAsString(QStringLiteral("SEM GTIN"));
    EXPECT_THROW(itens.Post(), EAbort);
    bValidaCamposItem = false;
    const QString texto = dialogos.Last().Message.Text;
    EXPECT_TRUE(texto.startsWith(
        QStringLiteral("Verificar as seguintes informações:\r\n\r\nBase de Pis não informada\n")));
    EXPECT_TRUE(texto.contains(QStringLiteral("\n[Erro 2452] Campo [Público Atual] Inválido.\n")));
    EXPECT_FALSE(texto.contains(QStringLiteral("Código Ean Gtin:")));
    EXPECT_TRUE(texto.endsWith(QStringLiteral("Código Ean Trib Gtin: informe o código ou 'SEM GTIN'\n")));
    // The insert stays open with its values, which lets the same record be posted again below,
    // price of -1 included.
    EXPECT_EQ(itens.State(), dsInsert);
    // Switched off (the default) the same item posts without a word.
    itens.Post();
    EXPECT_EQ(itens.State(), dsBrowse);
}

TEST_F(ItemEstoque, PriceChangeWritesThePreviousPriceToTheHistory) {
    Concede({47});
    TClientDataSet& itens = Itens();
    ASSERT_TRUE(itens.Locate(QStringLiteral("ITEM_ESTOQUE"), 2));
    // The previous price and its date are handed to the module before the edit. After the post,
    // 18.90 is expected both in the history row and as the item's previous price, with 19.90 as
    // the current one.
    peca->dPbPrecoPublicoAnter = 18.90;
    peca->dpbdatanter = EncodeDate(2026, 1, 5);
    itens.Edit();
    itens.FieldByName(QStringLiteral("PRECO_PUBLICO_ATUAL")).SetAsFloat(19.90);
    itens.Post();
    EXPECT_EQ(Linhas(QStringLiteral("select ITEM_ESTOQUE, PRECO_PUBLICO from PEC_PRECO_HISTORICO")),
              QStringList{QStringLiteral("2|18.9")});
    EXPECT_EQ(
        Linhas(QStringLiteral("select PRECO_PUBLICO_ANTER, PRECO_PUBLICO_ATUAL from PEC_ITEM_ESTOQUE where "
                              "ITEM_ESTOQUE = 2")),
        QStringList{QStringLiteral("18.9|19.9")});
}

TEST_F(ItemEstoque, CodeLookupByUnitAndBoxBarcode) {
    Executa(
        QStringLiteral("update PEC_ITEM_ESTOQUE set COD_BARRA = '789001', COD_BARRA_CAIXA = '789099', "
                       "QTD_EMBALAGEM = 12 where ITEM_ESTOQUE = 10"));
    // Opened after the update so that the lookup, which works on this dataset, finds the new
    // barcodes.
    TClientDataSet& itens = Itens();
    struct TCaso {
        const char* codigo;
        const char* item;
        double quantidade;
    };
    // The unit barcode is found despite its surrounding blanks and counts 1; the box barcode gives
    // the same item with its packaging quantity, 12. The zeros and the blank text give an empty
    // item code and quantity 0, without an exception.
    for (const TCaso& caso : {TCaso{" 789001 ", "HZ-5W30-SN", 1}, TCaso{"789099", "HZ-5W30-SN", 12},
                              TCaso{"000000", "", 0}, TCaso{"  ", "", 0}}) {
        const TItemEstoque lido = TdmPeca::GetItemEstoque(QString::fromLatin1(caso.codigo), itens, 0);
        EXPECT_EQ(lido.COD_ITEM, QString::fromLatin1(caso.item)) << caso.codigo;
        EXPECT_EQ(lido.QUANTIDADE, caso.quantidade) << caso.codigo;
    }
}

TEST_F(ItemEstoque, BrandCodeCarriesLettersColourAndQuantity) {
    Aplicacao->SetMarca(QStringLiteral("MBB"));
    // Item 3 is stored as 12345 plus colour 07 with no letters, item 4 as XY plus 55555 plus 01,
    // so the two reads below cover both ways of matching.
    Executa(
        QStringLiteral("update PEC_ITEM_ESTOQUE set ITEM_ESTOQUE_PUB = '1234507' where ITEM_ESTOQUE = 3"));
    Executa(
        QStringLiteral("update PEC_ITEM_ESTOQUE set ITEM_ESTOQUE_PUB = 'XY5555501' where ITEM_ESTOQUE = 4"));
    TClientDataSet& itens = Itens();
    // The text splits into letters ABC, code 12345, colour 07 and quantity 00002,50, read with a
    // decimal comma as 2.5. The letters are returned, but COM_LETRA is false because the stored
    // code matches without them.
    const TItemEstoque semLetra = TdmPeca::GetItemEstoque(QStringLiteral("ABC 12345 07 00002,50"), itens, 0);
    EXPECT_EQ(semLetra.LETRA, QStringLiteral("ABC"));
    EXPECT_FALSE(semLetra.COM_LETRA);
    EXPECT_EQ(semLetra.COD_ITEM, QStringLiteral("12345"));
    EXPECT_EQ(semLetra.COD_COR, QStringLiteral("07"));
    EXPECT_EQ(semLetra.QUANTIDADE, 2.5);
    // The lookup also leaves the dataset it was given on the item it found.
    EXPECT_EQ(itens.FieldByName(QStringLiteral("ITEM_ESTOQUE")).AsInteger(), 3);

    // Here the stored code includes the letters, so COM_LETRA is true, yet COD_ITEM still holds
    // only the five digits.
    const TItemEstoque comLetra = TdmPeca::GetItemEstoque(QStringLiteral("XY 55555 01 00000000"), itens, 0);
    EXPECT_TRUE(comLetra.COM_LETRA);
    EXPECT_EQ(comLetra.COD_ITEM, QStringLiteral("55555"));
    EXPECT_EQ(comLetra.QUANTIDADE, 1);  // zero read: the packaging quantity
}

}  // namespace
