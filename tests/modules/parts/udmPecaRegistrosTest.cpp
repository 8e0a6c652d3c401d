// Every register of the parts pair opens over the demo database, and the smaller registers'
// defaults, numbering and flags.
#include "PecasNoBanco.h"
#include "modules/parts/module/uDataSetsPeca.h"

namespace {

// Opens the registers of the parts module by name, edits them through their client data sets and
// then reads the tables with SQL to see what was really written. Abre gives the statement's
// parameters the value 1 before opening, so the rows seeded by Cenario and by the tests mostly
// belong to company 1, branch 1 and kit 1. The tests never send changes themselves: a Post has to
// carry the row to the database, which is why a change count of 0 or a query follows it. Columns
// that are only shown, not stored in the register's own table, must be left unwritten.
class Registros : public PecasNoBanco {
protected:
    void SetUp() override {
        PecasNoBanco::SetUp();
        CriaPeca();
    }
    // Closes first, as the register may still be open from an earlier call and new parameter
    // values count only at the next Open. The result is a reference to the module's own data set,
    // not a copy, so opening the same name again affects whoever still holds it.
    TClientDataSet& Abre(const char* nome) {
        TClientDataSet& dataSet = peca->DataSetPorNome(QString::fromLatin1(nome));
        dataSet.Close();
        // A text: the server reads it as the number a numeric column compares it with, where a
        // number would make a text column's values be read as numbers.
        for (int i = 0; i < dataSet.Params.Count(); ++i) {
            dataSet.Params[i].Value = QStringLiteral("1");
        }
        dataSet.Open();
        return dataSet;
    }
    // Rows for the registers of other areas, the item's models, the purchase proposal and a kit's
    // service with its workshop records.
    void Cenario() {
        // Labour MO1 and model MS1 come before service 10, which names them, and the service
        // before the kit line that uses it. The update of PEC_GRUPO ties group 2 of QLT to
        // frequency model 4 and consumption model 5, which lets one register show the months of
        // both. Proposal item 2 is inserted before item 1 on purpose for the check of the first
        // row below.
        for (const char* sql : {
                 "insert into FIN_INDICE_FINANCEIRO (EMPRESA, INDICE, DES_INDICE) values (1, 1, 'Dolar')",
                 "insert into FAT_SEGMENTO (SEGMENTO, DES_SEGMENTO) values (1, 'Varejo')",
                 "update PEC_GRUPO set MODELO = 4, MODELO_CONSUMO = 5 where MARCA = 'QLT' and GRUPO = 2",
                 "insert into PEC_MODELO_FREQUENCIA (EMPRESA, MODELO, TIPO_PONTUACAO, MES01, MES12) values "
                 "(1, 4, 'M', 1, 12)",
                 "insert into PEC_MODELO_CONSUMO (EMPRESA, MODELO, TIPO_MODELO, MES01, MES12) values "
                 "(1, 5, 'M', 30, 45)",
                 "insert into PEC_PRE_ORDEM_COMPRA (EMPRESA, REVENDA, ITEM_ESTOQUE, ITEM_ESTOQUE_PUB, SEL, "
                 "QTD_MODIFICADA, PRECO_REPOSICAO, PRECO_REPOSICAO_QTD) values (1, 1, 2, 'CD-51007', 'N', 1, "
                 "10, 10)",
                 "insert into PEC_PRE_ORDEM_COMPRA (EMPRESA, REVENDA, ITEM_ESTOQUE, ITEM_ESTOQUE_PUB, SEL, "
                 "QTD_MODIFICADA, PRECO_REPOSICAO, PRECO_REPOSICAO_QTD) values (1, 1, 1, 'CD-44120', 'N', 1, "
                 "10, 10)",
                 "insert into OFI_MAODEOBRA (EMPRESA, MAODEOBRA, DES_RESUMIDA, AUTORIZACAO) values (1, "
                 "'MO1', "
                 "'Troca de pastilhas', 'S')",
                 "insert into OFI_MODELO_SERVICO (EMPRESA, MODELO_SERVICO, DES_MODELO_SERVICO) values (1, "
                 "'MS1', 'Freios')",
                 "insert into OFI_SERVICO (EMPRESA, SERVICO, MAODEOBRA, MODELO_SERVICO, ANO_MODELO, "
                 "DETALHAMENTO_ENGENHARIA) values (1, 10, 'MO1', 'MS1', 2026, 'Eixo dianteiro')",
                 "insert into PEC_KIT_SERVICO (EMPRESA, KIT, SERVICO, UNIDADE_TEMPO, VAL_UNITARIO) values "
                 "(1, 1, "
                 "10, 1.5, 80)",
             }) {
            Executa(QString::fromUtf8(sql));
        }
    }
};

TEST_F(Registros, EveryDesignedStatementOpens) {
    Cenario();
    for (const TDataSetPeca& declaracao : DataSetsPeca()) {
        // A declaration without a statement has nothing to open; cdsSelPromocao, checked at the
        // end of the test, is filled in memory.
        if (QString::fromUtf8(declaracao.Texto).isEmpty()) {
            continue;
        }
        // Declarations carry the name without its prefix. ConsultaCliente decides which of the two
        // applies, so PreOC is looked up as cdsPreOC unless it is one of those queries.
        const QByteArray nome =
            (ConsultaCliente(QString::fromLatin1(declaracao.Nome)) ? QByteArray("sds") : QByteArray("cds")) +
            declaracao.Nome;
        EXPECT_NO_THROW(Abre(nome.constData())) << nome.constData();
    }
    // The field names, split at semicolons, are only checked for presence; the values, split at
    // bars, are compared as displayed.
    struct TCaso {
        const char* nome;
        const char* campos;
        const char* valores;  // "FIELD=display text" checked on the first row (the proposal has two)
    };
    // Values are display texts, with the register's formatting and decimal comma: the stored 1.5
    // shows as 1,50 and 80 as 80,00. In cdsModFreq, CMES01 and CMES12 are the 30 and 45 of the
    // consumption model, beside MES12 of the frequency model. cdsPreOC must start with CD-44120,
    // item 1, although item 2 was inserted first.
    const TCaso casos[] = {
        {"cdsIndiceFinanceiro", "EMPRESA;INDICE;DES_INDICE", "DES_INDICE=Dolar"},
        {"cdsSegmento", "SEGMENTO;DES_SEGMENTO", "DES_SEGMENTO=Varejo"},
        {"cdsModFreq", "EMPRESA;MODELO;TIPO_PONTUACAO;MES01;MES12;GRUPO;MARCA;CMES01;CMES12",
         "MES12=12|GRUPO=2|MARCA=QLT|CMES01=30|CMES12=45"},
        {"cdsPreOC", "EMPRESA;REVENDA;ITEM_ESTOQUE;SEL;TAXA_ESGOTAMENTO;PRECO_REPOSICAO_QTD",
         "ITEM_ESTOQUE_PUB=CD-44120"},
        {"cdsServicosKit", "EMPRESA;KIT;SERVICO;UNIDADE_TEMPO;VAL_UNITARIO", "SERVICO=10"},
        {"cdsServicosKitCon",
         "KSEMPRESA;KSKIT;SERVICO;ANO_MODELO;COD_MO;COD_MS;DET_ENG;UNI_TEMPO;AUTORIZACAO",
         "COD_MO=MO1|DES_MO=Troca de pastilhas|DES_MS=Freios|DET_ENG=Eixo dianteiro|UNI_TEMPO=1,50"},
        {"cdsInsereServicoKit", "EMPRESA;KIT;SERVICO;UNIDADE_TEMPO;VAL_UNITARIO;MAODEOBRA;MODELO_SERVICO",
         "DES_RESUMIDA=Troca de pastilhas|VAL_UNITARIO=80,00"},
    };
    for (const TCaso& caso : casos) {
        TClientDataSet& dataSet = Abre(caso.nome);
        // Cenario seeds two proposal rows and a single row for the other cases. Wrapping the name
        // in QByteArray compares the text and not the pointers.
        EXPECT_EQ(dataSet.RecordCount(), QByteArray(caso.nome) == "cdsPreOC" ? 2 : 1) << caso.nome;
        for (const QString& campo : QString::fromLatin1(caso.campos).split(QLatin1Char(';'))) {
            EXPECT_NE(dataSet.FindField(campo), nullptr) << caso.nome << " " << campo.toStdString();
        }
        for (const QString& valor : QString::fromUtf8(caso.valores).split(QLatin1Char('|'))) {
            const QString campo = valor.section(QLatin1Char('='), 0, 0);
            // Taking the section from 1 onwards keeps all that follows the first equals sign, so
            // an expected value may contain one itself.
            EXPECT_EQ(dataSet.FieldByName(campo).DisplayText(), valor.section(QLatin1Char('='), 1))
                << caso.nome;
        }
    }
    // The promotion selection is a table in memory, with no provider behind it.
    TClientDataSet& promocao = peca->DataSetPorNome(QStringLiteral("cdsSelPromocao"));
    EXPECT_TRUE(promocao.ProviderName.isEmpty());
    // Takes the place of Open: the table is built from its field definitions, since no statement
    // supplies the columns.
    promocao.CreateDataSet();
    EXPECT_EQ(promocao.FieldByName(QStringLiteral("ITEM_ESTOQUE")).DataType(), ftInteger);
    for (const char* campo : {"DESCONTO", "PRECO", "QUANTIDADE"}) {
        EXPECT_EQ(promocao.FieldByName(QString::fromLatin1(campo)).DataType(), ftFloat) << campo;
    }
    promocao.Append();
    promocao.FieldByName(QStringLiteral("PRECO")).SetAsFloat(9.5);
    promocao.Post();
    EXPECT_EQ(promocao.RecordCount(), 1);
}

// The proposal is read through texts that the caller can replace, so its own table cannot be taken
// from the first table named in the statement.
TEST_F(Registros, PurchaseProposalWritesItsOwnTableButNeverTheSelection) {
    Cenario();
    // Whatever the first table of the text it runs, the proposal's updates go to its own table.
    QString tabela = QStringLiteral("PEC_ITEM_ESTOQUE");
    // The handler is called directly. The table name goes in and out through the last argument: it
    // enters as PEC_ITEM_ESTOQUE and must come back changed.
    peca->dmPecaServer->dspPreOCGetTableName(*peca->dmPecaServer->Provedor(QStringLiteral("dspPreOC")),
                                             peca->dmPecaServer->DataSetPorNome(QStringLiteral("sdsPreOC")),
                                             tabela);
    EXPECT_EQ(tabela, QStringLiteral("PEC_PRE_ORDEM_COMPRA"));
    TClientDataSet& proposta = peca->DataSetPorNome(QStringLiteral("cdsPreOC"));
    proposta.Close();
    // The joined table stands first and the proposal's own name is in lower case, so an update
    // sent to the first table would miss PEC_PRE_ORDEM_COMPRA.
    proposta.CommandText = QStringLiteral(
        "select P.* from PEC_ITEM_ESTOQUE IE, pec_pre_ordem_compra P where IE.EMPRESA = P.EMPRESA and "
        "IE.ITEM_ESTOQUE = P.ITEM_ESTOQUE and IE.ITEM_ESTOQUE = 2");
    proposta.Open();
    proposta.Edit();
    // The selection mark is set and posted, yet the final query still finds N: it lives only in
    // the open data set.
    proposta.FieldByName(QStringLiteral("SEL")).SetAsString(QStringLiteral("S"));
    proposta.FieldByName(QStringLiteral("QTD_MODIFICADA")).SetAsFloat(4);
    proposta.FieldByName(QStringLiteral("PRECO_REPOSICAO")).SetAsFloat(11);
    proposta.Post();
    // No pending changes after Post means the row was already sent to the database.
    EXPECT_EQ(proposta.ChangeCount(), 0);
    // A user who may see purchase-order prices leaves the replacement prices as they are.
    Aplicacao->VisualizarOrdemCompra = true;
    proposta.Close();
    proposta.Open();
    proposta.Edit();
    proposta.FieldByName(QStringLiteral("QTD_MODIFICADA")).SetAsFloat(6);
    // Both prices are set to 99 so that a write would be obvious; the quantity changed in the same
    // edit must still be saved.
    proposta.FieldByName(QStringLiteral("PRECO_REPOSICAO")).SetAsFloat(99);
    proposta.FieldByName(QStringLiteral("PRECO_REPOSICAO_QTD")).SetAsFloat(99);
    proposta.Post();
    // Item 2 went from quantity 1 to 4 and then 6. Its price keeps the 11 of the first edit and
    // its quantity price the original 10, as neither 99 was written. Item 1 was not in the query
    // and is unchanged.
    EXPECT_EQ(Linhas(QStringLiteral("select ITEM_ESTOQUE, SEL, QTD_MODIFICADA, PRECO_REPOSICAO, "
                                    "PRECO_REPOSICAO_QTD from PEC_PRE_ORDEM_COMPRA order by 1")),
              (QStringList{QStringLiteral("1|N|1|10|10"), QStringLiteral("2|N|6|11|10")}));
    proposta.Close();
    // This text returns neither QTD_MODIFICADA nor PRECO_REPOSICAO_QTD, columns edited above, and
    // the register refuses to open over it.
    proposta.CommandText = QStringLiteral(
        "select EMPRESA, REVENDA, ITEM_ESTOQUE, SEL, PRECO_REPOSICAO from pec_pre_ordem_compra");
    EXPECT_ANY_THROW(proposta.Open());
    // Put back so that the permission does not outlast this test. The checks above do not stop the
    // test when they fail, so this line still runs after one.
    Aplicacao->VisualizarOrdemCompra = false;
}

TEST_F(Registros, KitServiceLinesTakeTheKitAndWriteOnlyTheirOwnColumns) {
    Cenario();
    TClientDataSet& servicos = Abre("cdsServicosKit");
    // Company and kit are not filled in here. The row is stored as 1, 1, 11 all the same, so the
    // register supplies them from the kit it was opened for.
    servicos.Append();
    servicos.FieldByName(QStringLiteral("SERVICO")).SetAsInteger(11);
    servicos.FieldByName(QStringLiteral("UNIDADE_TEMPO")).SetAsFloat(2);
    servicos.Post();
    TClientDataSet& insere = Abre("cdsInsereServicoKit");
    insere.Edit();
    insere.FieldByName(QStringLiteral("UNIDADE_TEMPO")).SetAsFloat(3);
    // The description comes from OFI_MAODEOBRA through a join. The Post must save the time of 3
    // and drop this change, neither failing on it nor writing it to the other table.
    insere.FieldByName(QStringLiteral("DES_RESUMIDA")).SetAsString(QStringLiteral("Outra"));
    insere.Post();
    EXPECT_EQ(insere.ChangeCount(), 0);
    // Service 10 has the 3 set through the joined register, and 11 the 2 of the appended line.
    EXPECT_EQ(
        Linhas(QStringLiteral("select EMPRESA, KIT, SERVICO, UNIDADE_TEMPO from PEC_KIT_SERVICO order by 3")),
        (QStringList{QStringLiteral("1|1|10|3"), QStringLiteral("1|1|11|2")}));
    EXPECT_EQ(Linhas(QStringLiteral("select DES_RESUMIDA from OFI_MAODEOBRA")),
              QStringList{QStringLiteral("Troca de pastilhas")});
}

TEST_F(Registros, DeliveryForecastNamesItsOrderTypeAndNeverWritesTheName) {
    // Type E has a name to show. The next row uses X, which has none, to test the blank case.
    Executa(QStringLiteral(
        "insert into PEC_PREVISAO_ENTREGA_PED (EMPRESA, REVENDA, CODIGO, TIPO_PEDIDO, CATEGORIA, "
        "DIAS_ENTREGA) values (1, 1, 1, 'E', 1, 2)"));
    Executa(QStringLiteral(
        "insert into PEC_PREVISAO_ENTREGA_PED (EMPRESA, REVENDA, CODIGO, TIPO_PEDIDO, CATEGORIA, "
        "DIAS_ENTREGA) values (1, 1, 2, 'X', 1, 9)"));
    TClientDataSet& previsao = Abre("cdsPrevisaoEntregaPedido");
    EXPECT_EQ(previsao.FieldByName(QStringLiteral("DES_TIPO_PEDIDO")).AsString(),
              QStringLiteral("Emergência"));
    previsao.Next();
    // A blank name: the server hands a fixed text back without its padding.
    EXPECT_EQ(previsao.FieldByName(QStringLiteral("DES_TIPO_PEDIDO")).Value().toString().trimmed(),
              QString());
    // Editing the row with the unknown type shows that the derived name does not get in the way of
    // the update.
    previsao.Edit();
    previsao.FieldByName(QStringLiteral("DIAS_ENTREGA")).SetAsInteger(10);
    previsao.Post();
    // Back in browse state, so the Post was completed and not left pending in the edit.
    EXPECT_EQ(previsao.State(), dsBrowse);
    EXPECT_EQ(Linhas(QStringLiteral("select CODIGO, DIAS_ENTREGA from PEC_PREVISAO_ENTREGA_PED order by 1")),
              (QStringList{QStringLiteral("1|2"), QStringLiteral("2|10")}));
}

// Saving a model has a side effect on the module: it sets a flag that the other code can read to
// know the parameters changed.
TEST_F(Registros, StoredModelPostMarksTheParametersChanged) {
    TClientDataSet& modelos = Abre("cdsModConsumo");
    modelos.Append();
    modelos.FieldByName(QStringLiteral("EMPRESA")).SetAsInteger(1);
    modelos.FieldByName(QStringLiteral("MODELO")).SetAsInteger(3);
    // Filled by the Append itself, as nothing in the test sets it.
    EXPECT_EQ(modelos.FieldByName(QStringLiteral("TIPO_MODELO")).AsString(), QStringLiteral("M"));
    modelos.Post();
    EXPECT_TRUE(peca->alterou_parametros);
    // The months were never given a value and are stored as 0, not null.
    EXPECT_EQ(Linhas(QStringLiteral("select MODELO, MES01, MES12 from PEC_MODELO_CONSUMO where MODELO = 3")),
              QStringList{QStringLiteral("3|0|0")});
}

// Four registers share the same rules, so one loop runs them through the same steps; the name in
// each message tells which one failed.
TEST_F(Registros, ColourSizeFlagAndTagAreNumberedAndNeedADescription) {
    for (const char* nome :
         {"cdsCorItemEstoque", "cdsTamanhoItemEstoque", "cdsFlagItemEstoque", "cdsTagItemEstoque"}) {
        TClientDataSet& registro = Abre(nome);
        registro.Append();
        // The number is given as soon as the row is appended, not on saving: 1 in an empty table,
        // and 2 below once row 1 is stored.
        EXPECT_EQ(registro.FieldByName(QStringLiteral("ID")).AsInteger(), 1) << nome;
        // The refusal shows a dialog and then raises EAbort. The row stays in insert mode with its
        // number, so the name can be filled in and the same row posted again.
        EXPECT_THROW(registro.Post(), EAbort) << nome;
        EXPECT_EQ(dialogos.Last().Message.Text, QStringLiteral("Descrição deve ser preenchido!\n"));
        registro.FieldByName(QStringLiteral("NOME")).SetAsString(QStringLiteral("Azul"));
        registro.Post();
        registro.Append();
        EXPECT_EQ(registro.FieldByName(QStringLiteral("ID")).AsInteger(), 2) << nome;
        // Drops the second row, which was appended only to read its number; the query at the end
        // finds row 1 alone.
        registro.Cancel();
    }
    EXPECT_EQ(Linhas(QStringLiteral("select ID, NOME from PEC_TAG_ITEM_ESTOQUE")),
              QStringList{QStringLiteral("1|Azul")});
}

}  // namespace
