// Every register of the parts pair opens over the demo database, and the smaller registers'
// defaults, numbering and flags.
#include "PecasNoBanco.h"
#include "modules/parts/uDataSetsPeca.h"

namespace {

class Registros : public PecasNoBanco {
protected:
    void SetUp() override {
        PecasNoBanco::SetUp();
        CriaPeca();
    }
    TClientDataSet& Abre(const char* nome) {
        TClientDataSet& dataSet = peca->DataSetPorNome(QString::fromLatin1(nome));
        dataSet.Close();
        for (int i = 0; i < dataSet.Params.Count(); ++i) {
            dataSet.Params[i].Value = 1;
        }
        dataSet.Open();
        return dataSet;
    }
};

TEST_F(Registros, EveryDesignedStatementOpens) {
    for (const TDataSetPeca& declaracao : DataSetsPeca()) {
        if (QString::fromUtf8(declaracao.Texto).isEmpty()) {
            continue;
        }
        const QByteArray nome =
            (ConsultaCliente(QString::fromLatin1(declaracao.Nome)) ? QByteArray("sds") : QByteArray("cds")) +
            declaracao.Nome;
        EXPECT_NO_THROW(Abre(nome.constData())) << nome.constData();
    }
}

TEST_F(Registros, DeliveryForecastNamesItsOrderTypeAndNeverWritesTheName) {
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
    EXPECT_EQ(previsao.FieldByName(QStringLiteral("DES_TIPO_PEDIDO")).Value().toString(),
              QStringLiteral(" "));
    previsao.Edit();
    previsao.FieldByName(QStringLiteral("DIAS_ENTREGA")).SetAsInteger(10);
    previsao.Post();
    EXPECT_EQ(previsao.State(), dsBrowse);
    EXPECT_EQ(Linhas(QStringLiteral("select CODIGO, DIAS_ENTREGA from PEC_PREVISAO_ENTREGA_PED order by 1")),
              (QStringList{QStringLiteral("1|2"), QStringLiteral("2|10")}));
}

TEST_F(Registros, StoredModelPostMarksTheParametersChanged) {
    TClientDataSet& modelos = Abre("cdsModConsumo");
    modelos.Append();
    modelos.FieldByName(QStringLiteral("EMPRESA")).SetAsInteger(1);
    modelos.FieldByName(QStringLiteral("MODELO")).SetAsInteger(3);
    EXPECT_EQ(modelos.FieldByName(QStringLiteral("TIPO_MODELO")).AsString(), QStringLiteral("M"));
    modelos.Post();
    EXPECT_TRUE(peca->alterou_parametros);
    EXPECT_EQ(Linhas(QStringLiteral("select MODELO, MES01, MES12 from PEC_MODELO_CONSUMO")),
              QStringList{QStringLiteral("3|0|0")});
}

TEST_F(Registros, ColourSizeFlagAndTagAreNumberedAndNeedADescription) {
    for (const char* nome :
         {"cdsCorItemEstoque", "cdsTamanhoItemEstoque", "cdsFlagItemEstoque", "cdsTagItemEstoque"}) {
        TClientDataSet& registro = Abre(nome);
        registro.Append();
        EXPECT_EQ(registro.FieldByName(QStringLiteral("ID")).AsInteger(), 1) << nome;
        EXPECT_THROW(registro.Post(), EAbort) << nome;
        EXPECT_EQ(dialogos.Last().Message.Text, QStringLiteral("Descrição deve ser preenchido!\n"));
        registro.FieldByName(QStringLiteral("NOME")).SetAsString(QStringLiteral("Azul"));
        registro.Post();
        registro.Append();
        EXPECT_EQ(registro.FieldByName(QStringLiteral("ID")).AsInteger(), 2) << nome;
        registro.Cancel();
    }
    EXPECT_EQ(Linhas(QStringLiteral("select ID, NOME from PEC_TAG_ITEM_ESTOQUE")),
              QStringList{QStringLiteral("1|Azul")});
}

}  // namespace
