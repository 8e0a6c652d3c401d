/*
 * Checks the last-purchase search, the substitute-item lookup, rounding, the adding of fields at
 * run time and the key flags of the server datasets. UltimaCompra first writes a chain of
 * movements that the search has to walk backwards, and its helper Primeira flattens the returned
 * packet into one line of text, so that a whole row is compared at once. The later tests need only
 * the base fixture. They reach the server half through geral->Servidor() and look its datasets up
 * by object name, so renaming a dataset object breaks them.
 */
#include "GeralNoDemo.h"
#include "platform/data/ClientDataSet.h"
#include "support/PrintQString.h"

namespace {

// Item 777 bought in branch 1.3 (4 units, ST base 400 and value 72) and passed on by transfer to
// 1.2 and from there to 1.1.
class UltimaCompra : public GeralNoDemo {
protected:
    void SetUp() override {
        GeralNoDemo::SetUp();
        // X01 and X05 are both incoming, and only the subtype separates the purchase (N) from a
        // transfer (T). X06 is the outgoing side of a transfer.
        Executa("insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO, SUBTIPO_TRANSACAO) values ('X01', 'E', 'N')");
        Executa("insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO, SUBTIPO_TRANSACAO) values ('X05', 'E', 'T')");
        Executa("insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO, SUBTIPO_TRANSACAO) values ('X06', 'S', 'T')");
        // The purchase carries no origin, which makes it the end of the walk.
        Nota(3, 10, "X01", "01/03/2026 10:00", "01/03/2026", "null, null, null", 4, 400, 72);
        // This call and the next Nota form a pair. Both use invoice 20, and the origin "1, 3, 500"
        // names company 1, branch 3 and operation 500 of this outgoing invoice. Change one side
        // alone and the chain is cut.
        Saida(3, 20, 500, "05/03/2026 09:00");
        Nota(2, 20, "X05", "06/03/2026 10:00", "06/03/2026", "1, 3, 500", 2, 0, 0);
        Saida(2, 30, 600, "08/03/2026 09:00");
        // From 1.1 the search goes through invoice 30 and operation 600 to branch 2, then through
        // invoice 20 and operation 500 to branch 3, where it meets invoice 10.
        Nota(1, 30, "X05", "09/03/2026 10:00", "09/03/2026", "1, 2, 600", 1, 0, 0);
    }
    // Writes one incoming invoice with a single line of item 777. The origem text is pasted in as
    // the SQL for three columns, so it must be three nulls or "company, branch, operation".
    void Nota(int revenda, int nota, const char* transacao, const char* processamento, const char* entrada,
              const char* origem, double quantidade, double baseST, double valorST) {
        // Marker %2 is used twice, as the invoice's own number and as NF_ORIGINAL_TRANS, so an
        // incoming transfer must share the number of the outgoing invoice it came from. The
        // purchase also gets its own number there; its null branch and operation are what leave it
        // without an origin.
        Executa(QStringLiteral("insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, "
                               "SERIE_NOTA_FISCAL, TIPO_TRANSACAO, CONTADOR, STATUS, DTA_PROCESSAMENTO, "
                               "DTA_ENTRADA_SAIDA, EMPRESA_ORIGINAL_TRANS, REVENDA_ORIGINAL_TRANS, "
                               "OPERACAO_ORIGINAL_TRANS, NF_ORIGINAL_TRANS) values (1, %1, %2, '1', '%3', 1, 'F', "
                               "TO_DATE('%4', 'DD/MM/YYYY HH24:MI'), TO_DATE('%5', 'DD/MM/YYYY'), %6, %2)")
                    .arg(revenda)
                    .arg(nota)
                    .arg(QLatin1String(transacao), QLatin1String(processamento), QLatin1String(entrada),
                         QLatin1String(origem)));
        // The own ICMS is the same on every line (200, 36 and 18), while the ST pair comes from
        // the caller. Transfers pass 0 for ST, so a result with 100 and 18 of ST can only have
        // come from the purchase line.
        Executa(QStringLiteral("insert into FAT_MOVIMENTO_ITEM (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, "
                               "SERIE_NOTA_FISCAL, TIPO_TRANSACAO, CONTADOR, ORDEM, ORDEM_TRANSACAO, ITEM_ESTOQUE, "
                               "QUANTIDADE, BASE_ICMS_RET_ULT_COMPRA, VAL_ICMS_RET_ULT_COMPRA, BASE_ICMS, VAL_ICMS, "
                               "ALIQUOTA_ICMS) values (1, %1, %2, '1', '%3', 1, 1, 1, 777, %4, %5, %6, 200, 36, 18)")
                    .arg(revenda)
                    .arg(nota)
                    .arg(QLatin1String(transacao))
                    .arg(quantidade)
                    .arg(baseST)
                    .arg(valorST));
    }
    // Writes just the header of the outgoing transfer, without an item line. Its OPERACAO is the
    // value the matching Nota has to name in its origin.
    void Saida(int revenda, int nota, int operacao, const char* processamento) {
        Executa(QStringLiteral("insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, "
                               "SERIE_NOTA_FISCAL, TIPO_TRANSACAO, CONTADOR, STATUS, DTA_PROCESSAMENTO, OPERACAO) "
                               "values (1, %1, %2, '1', 'X06', 1, 'F', TO_DATE('%3', 'DD/MM/YYYY HH24:MI'), %4)")
                    .arg(revenda)
                    .arg(nota)
                    .arg(QLatin1String(processamento))
                    .arg(operacao));
    }
    // Branch, invoice and the ST and own ICMS per unit of the first row.
    QString Primeira(const TDataPacket& packet) {
        TClientDataSet ds;
        ds.SetData(packet);
        // A separate text for an empty packet keeps "nothing found" distinct from a row whose
        // fields are blank.
        if (ds.IsEmpty()) {
            return QStringLiteral("<none>");
        }
        QStringList valores;
        // The order here fixes the order of the expected strings: "3 10 100 18 50 9 18" reads
        // branch 3, invoice 10, ST base 100, ST value 18, own base 50, own value 9 and rate 18.
        for (const char* campo : {"REVENDA", "NUMERO_NOTA_FISCAL", "BASE_ICMS_RET_ULT_COMPRA",
                                  "VAL_ICMS_RET_ULT_COMPRA", "BASE_ICMS_ULT_COMPRA", "VAL_ICMS_ULT_COMPRA",
                                  "ALIQ_ICMS_ULT_COMPRA"}) {
            valores.append(ds.FieldByName(QLatin1String(campo)).AsString());
        }
        return valores.join(QLatin1Char(' '));
    }
};

TEST_F(UltimaCompra, TheTransfersAreFollowedToTheBranchThatBought) {
    // Per unit: ST 400 / 4 and 72 / 4; own ICMS 200 / 4 and 36 / 4 at 18 %.
    EXPECT_EQ(Primeira(geral->BuscaUltimaNotaCompra(1, 1, QStringLiteral("777"), QStringLiteral("P"),
                                                    EncodeDate(2026, 3, 16))),
              QStringLiteral("3 10 100 18 50 9 18"));
    // Before the last transfer came in, the search starts at 1.2.
    EXPECT_EQ(Primeira(geral->BuscaUltimaNotaCompra(1, 2, QStringLiteral("777"), QStringLiteral("P"),
                                                    EncodeDate(2026, 3, 7))),
              QStringLiteral("3 10 100 18 50 9 18"));
    // Invoice 30 entered 1.1 on 9 March, so on the 8th that branch has no entry to start from, and
    // the search does not turn to another branch instead.
    EXPECT_EQ(Primeira(geral->BuscaUltimaNotaCompra(1, 1, QStringLiteral("777"), QStringLiteral("P"),
                                                    EncodeDate(2026, 3, 8))),
              QStringLiteral("<none>"));
    // The quotes belong to the item code, which matches no row. Spliced into the query text they
    // would close the literal and add a condition that is true for every row.
    EXPECT_EQ(Primeira(geral->BuscaUltimaNotaCompra(1, 1, QStringLiteral("777' or '1'='1"), QStringLiteral("P"),
                                                    EncodeDate(2026, 3, 16))),
              QStringLiteral("<none>"));
}

// A line without quantity keeps its values as read rather than dividing by nothing.
TEST_F(UltimaCompra, ALineOfNoQuantityKeepsItsValues) {
    Executa("update FAT_MOVIMENTO_ITEM set QUANTIDADE = 0 where REVENDA = 3 and ITEM_ESTOQUE = 777");
    // The search starts at the buying branch itself, so no transfer is followed. The ST pair comes
    // back undivided as 400 and 72, while the own ICMS fields are expected as 0 although the line
    // stores 200, 36 and 18.
    EXPECT_EQ(Primeira(geral->BuscaUltimaNotaCompra(1, 3, QStringLiteral("777"), QStringLiteral("P"),
                                                    EncodeDate(2026, 3, 16))),
              QStringLiteral("3 10 400 72 0 0 0"));
}

TEST_F(UltimaCompra, SubstitutedItemsAndRounding) {
    Executa("insert into PEC_ITEM_RELACAO (EMPRESA, ITEM_PUBLICO, ITEM_ESTOQUE) values (1, 900, 901)");
    // An item related to itself counts as not substituted, which is why 902 gives 0 below. Company
    // 2 gets 0 as well, because the relation belongs to company 1.
    Executa("insert into PEC_ITEM_RELACAO (EMPRESA, ITEM_PUBLICO, ITEM_ESTOQUE) values (1, 902, 902)");
    EXPECT_EQ(geral->ItemSubstituido(1, 900), 901);
    EXPECT_EQ(geral->ItemSubstituido(1, 902), 0);
    EXPECT_EQ(geral->ItemSubstituido(2, 900), 0);
    // "S" rounds to two decimals and "N" cuts the rest off: 10.456 becomes 10.46 or 10.45.
    EXPECT_DOUBLE_EQ(geral->Servidor()->ArredondaUmValor(QStringLiteral("S"), 10.456), 10.46);
    EXPECT_DOUBLE_EQ(geral->Servidor()->ArredondaUmValor(QStringLiteral("N"), 10.456), 10.45);
}

using CamposGerais = GeralNoDemo;

// Calls go alternately to the client and the server half on the same dataset, so the indexes show
// that both append behind what is already there: USUARIO 0, VALOR 1, TOTAL 2, SALDO 3. The dataset
// is never opened, as only the field definitions matter.
TEST_F(CamposGerais, FieldsAreAddedAfterTheStoredOnesOnBothHalves) {
    TClientDataSet lookup;
    lookup.FieldDefs.Add(QStringLiteral("USUARIO"), ftInteger);
    lookup.FieldDefs.Add(QStringLiteral("LOGIN"), ftString, 15);
    lookup.CreateDataSet();
    lookup.AppendRecord({7, QStringLiteral("ana")});

    TClientDataSet ds;
    ds.AddField(QStringLiteral("USUARIO"), ftInteger);
    ds.AddField(QStringLiteral("VALOR"), ftFloat);
    geral->IncluiCampoFloatCalculado(ds, QStringLiteral("TOTAL"), QStringLiteral("#,##0.00"), QStringLiteral("Total"), 2);
    geral->Servidor()->IncluiCampoFloatCalculado(ds, QStringLiteral("SALDO"), QStringLiteral("0.00"),
                                                 QStringLiteral("Saldo"), 4);
    // USUARIO is passed twice because the key has the same name in both datasets, and LOGIN is
    // both the new field's name and the column read from the lookup.
    geral->IncluiCampoStringLookUp(ds, lookup, QStringLiteral("LOGIN"), QStringLiteral("Login"),
                                   QStringLiteral("USUARIO"), QStringLiteral("USUARIO"), QStringLiteral("LOGIN"), 15);
    geral->IncluiCampoDataSet(ds, QStringLiteral("DETALHE"), QStringLiteral("Detalhe"));
    EXPECT_EQ(ds.FieldByName(QStringLiteral("TOTAL")).Index(), 2);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("SALDO")).Index(), 3);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("SALDO")).Precision, 4);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("TOTAL")).DisplayFormat, QStringLiteral("#,##0.00"));
    EXPECT_EQ(ds.FieldByName(QStringLiteral("TOTAL")).FieldKind(), fkCalculated);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("LOGIN")).DisplayLabel, QStringLiteral("Login"));
    EXPECT_EQ(ds.FieldByName(QStringLiteral("DETALHE")).DataType(), ftDataSet);

    EXPECT_TRUE(geral->EncontrouCampo(QStringLiteral("'A', 'B', 'C'"), QStringLiteral("B")));
    EXPECT_TRUE(geral->Servidor()->EncontrouCampo(QStringLiteral("10, 20"), QStringLiteral("20")));
    // Entries are told apart by a comma followed by a blank. In "10,20" the value 20 is therefore
    // not found, so callers must build their lists with the blank.
    EXPECT_FALSE(geral->Servidor()->EncontrouCampo(QStringLiteral("10,20"), QStringLiteral("20")));
    EXPECT_FALSE(geral->EncontrouCampo(QString(), QStringLiteral("1")));
}

// Opened through its provider, a campaign's contact list keys the contact and never writes the
// campaign's columns.
TEST_F(CamposGerais, ServerDatasetsMarkTheirKeysAndJoinedColumns) {
    Executa("insert into CAC_CAMPANHA (EMPRESA, CAMPANHA, DES_CAMPANHA, TIPO) values (1, 12, 'Outono', 'O')");
    Executa("insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, CAMPANHA, DES_CONTATO) values (1, 1, 9300, 12, "
            "'x')");
    TdmGeralServer& servidor = *geral->Servidor();
    auto* campanha = servidor.findChild<TSQLDataSet*>(QStringLiteral("sdsConCampanha"));
    ASSERT_NE(campanha, nullptr);
    // The query's parameters have to be filled before Open. They select the contact 9300 inserted
    // above, joined to its campaign 12.
    campanha->Params.ParamByName(QStringLiteral("Empresa")).SetAsInteger(1);
    campanha->Params.ParamByName(QStringLiteral("Revenda")).SetAsInteger(1);
    campanha->Params.ParamByName(QStringLiteral("Campanha")).SetAsInteger(12);
    campanha->Open();
    // The three flag sets cover three roles: the key is written and used to locate the row, the
    // joined column takes no part in an update, and the contact's own text is written but not used
    // to locate the row.
    EXPECT_EQ(campanha->FieldByName(QStringLiteral("CONTATO")).ProviderFlags, pfInUpdate | pfInWhere | pfInKey);
    EXPECT_EQ(campanha->FieldByName(QStringLiteral("DES_CAMPANHA")).ProviderFlags, TProviderFlags());
    EXPECT_EQ(campanha->FieldByName(QStringLiteral("DES_CONTATO")).ProviderFlags, TProviderFlags(pfInUpdate));
    campanha->Close();

    // Without its handler the menu marks nothing as key; bound again, MENU is the key.
    auto* menu = servidor.findChild<TSQLDataSet*>(QStringLiteral("sdsMenu"));
    ASSERT_NE(menu, nullptr);
    // The argument works against the method's name: true takes the handler off and false puts it
    // back. The flags are set when the dataset opens, so each change needs a fresh Open to show.
    geral->SetsdsMenuAfterOpen(true);
    menu->Open();
    EXPECT_EQ(menu->FieldByName(QStringLiteral("MENU")).ProviderFlags & pfInKey, 0u);
    menu->Close();
    geral->SetsdsMenuAfterOpen(false);
    menu->Open();
    EXPECT_NE(menu->FieldByName(QStringLiteral("MENU")).ProviderFlags & pfInKey, 0u);
    menu->Close();

    // The quick-access text must bring its whole key.
    auto* acesso = servidor.findChild<TSQLDataSet*>(QStringLiteral("sdsAcessoRapido"));
    ASSERT_NE(acesso, nullptr);
    // Both columns exist in the table, so the select itself can run. The exception comes from the
    // key field that the text does not bring.
    acesso->SetCommandText(QStringLiteral("select EMPRESA, REVENDA from GER_REVENDA"));
    EXPECT_ANY_THROW(acesso->Open());
}

// The registers that expect their whole key fail on a text without it; the user lists key USUARIO
// when the text brings it and pass without it.
TEST_F(CamposGerais, WholeKeyRegistersFailWithoutAKeyFieldAndUserListsPassWithout) {
    TdmGeralServer& servidor = *geral->Servidor();
    // EXPECT is used because ASSERT returns without a value, which does not compile in a lambda
    // that returns a pointer. The name in each message tells which dataset of the loop failed.
    const auto sds = [&servidor](const char* nome) {
        auto* dataSet = servidor.findChild<TSQLDataSet*>(QLatin1String(nome));
        EXPECT_NE(dataSet, nullptr) << nome;
        return dataSet;
    };
    for (const char* nome : {"sdsEmpresa", "sdsRevenda", "sdsGrupo", "sdsImpressora"}) {
        TSQLDataSet* dataSet = sds(nome);
        dataSet->SetCommandText(QStringLiteral("select NOME from GER_USUARIO"));
        EXPECT_ANY_THROW(dataSet->Open()) << nome;
        dataSet->Close();
    }
    for (const char* nome :
         {"sdsUsuarioCon", "sdsUsuarioCon1", "sdsUsuarioV", "sdsUsuarioConUsuLog", "sdsUsuarioConAlt"}) {
        TSQLDataSet* dataSet = sds(nome);
        // With USUARIO in the text it becomes the key and LOGIN is merely updatable. The second
        // text below leaves USUARIO out, and opening must still succeed.
        dataSet->SetCommandText(QStringLiteral("select USUARIO, LOGIN from GER_USUARIO"));
        dataSet->Open();
        EXPECT_EQ(dataSet->FieldByName(QStringLiteral("USUARIO")).ProviderFlags, pfInUpdate | pfInWhere | pfInKey)
            << nome;
        EXPECT_EQ(dataSet->FieldByName(QStringLiteral("LOGIN")).ProviderFlags, TProviderFlags(pfInUpdate)) << nome;
        dataSet->Close();
        dataSet->SetCommandText(QStringLiteral("select LOGIN from GER_USUARIO"));
        EXPECT_NO_THROW(dataSet->Open()) << nome;
        dataSet->Close();
    }
}

}  // namespace
