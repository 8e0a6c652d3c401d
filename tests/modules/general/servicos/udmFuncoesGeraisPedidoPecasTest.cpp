// Parts order lines on the embedded database: the item's data, the discount rules, IPI, the
// own-operation and retained ICMS-ST with the poverty fund, the numbering of a selection, the
// price by valuation letter and the public price history; and a line of a demo part.
#include "../funcoes/FuncoesGeraisNoBanco.h"
#include "platform/data/Field.h"

#include <algorithm>

namespace {

// The columns a parts order packet carries.
TDataPacket PacoteLinhas(QObject* dono) {
    TClientDataSet linhas(dono);
    for (const char* campo : {"ORDEM", "ITEM_ESTOQUE", "POSICAO_FISCAL", "INDTOT", "CODIGO_TRIBUTACAO_S"}) {
        linhas.FieldDefs.Add(QString::fromLatin1(campo), ftInteger);
    }
    for (const char* campo : {"ITEM_ESTOQUE_PUB", "ITEM_ESTOQUE_PUB_PAF", "DES_ITEM_ESTOQUE", "FORNECEDOR", "LOCACAO",
                              "CALCULAR_ICMS_ST_BRUTO", "CATEGORIA_PECAS_ST", "ORDEM_COMPRA_CLIENTE",
                              "COD_ITEM_PEDIDO_COMPRA"}) {
        linhas.FieldDefs.Add(QString::fromLatin1(campo), ftString, 60);
    }
    for (const char* campo :
         {"LOTE_ECONOMICO", "QUANTIDADE", "VALOR", "VAL_UNITARIO_4CASAS", "PCT_MARGEM_LUCRO", "PCT_PIS_IMPORTA",
          "PCT_BASE_ICMS_RETIDO", "QTDE_DISPONIVEL", "QTD_PERTENCE_TERCEIROS", "VALOR_DESCONTO", "VALOR_TOTAL",
          "PCT_DESCONTO", "BASE_IPI", "ALIQUOTA_IPI", "VALOR_IPI", "BASE_ICMS", "BASE_ICMS_NORMAL",
          "BASE_ICMS_RETIDO_UNITARIO", "BASE_ICMS_RETIDO", "VALOR_ICMS_RETIDO", "ALIQUOTA_ICMS", "ICMS_RETIDO",
          "ICMS_INTERESTADUAL", "BASE_ICMS_OPERACAO_PROPRIA", "VAL_ICMS_OPER_PROPRIA", "ALIQ_ICMS_COMB_POBRE",
          "VAL_ICMS_COMB_POBREZA", "VAL_BC_FCP", "VAL_BCFCP_ST", "VAL_FCP_ST"}) {
        linhas.FieldDefs.Add(QString::fromLatin1(campo), ftFloat);
    }
    linhas.CreateDataSet();
    return linhas.Data();
}

// One line of the packet by the order lines were added (a new line goes in at the cursor, so the
// packet's own order is not that).
class Linha {
public:
    Linha(const TDataPacket& pacote, int n) : pacote_(pacote) {
        std::vector<std::pair<qint64, int>> ids;
        for (int i = 0; i < int(pacote.Rows.size()); ++i) {
            ids.emplace_back(pacote.Rows.at(i).Id, i);
        }
        std::sort(ids.begin(), ids.end());
        indice_ = ids.at(n).second;
    }
    QVariant operator[](const char* campo) const {
        return pacote_.Rows.at(indice_).Values.value(pacote_.FieldIndex(QString::fromLatin1(campo)));
    }
    double Num(const char* campo) const { return (*this)[campo].toDouble(); }

private:
    const TDataPacket& pacote_;
    int indice_;
};

class PedidoPecasTest : public FuncoesGeraisNoBanco {
protected:
    explicit PedidoPecasTest(bool comDemo = false) : FuncoesGeraisNoBanco(comDemo) {}
    void SetUp() override {
        FuncoesGeraisNoBanco::SetUp();
        CriaGeral();
        CriaFuncoes();
        servidor = funcoes->dmFuncoesGeraisServer;
        Aplicacao->UFRevenda = QStringLiteral("SP");
        Aplicacao->Tributa_IPI_Pecas = true;
        linhas = PacoteLinhas(funcoes.get());
        a.TipoTransacao = QStringLiteral("P51");
        a.pFisjur = QStringLiteral("J");
        a.CEmpresa = 1;
        a.CRevenda = 1;
        a.ICMS_InterEstadual = 12;
        // A customer without a fiscal category: the references of category 0 apply.
        Executa(QStringLiteral("insert into FAT_CLIENTE (CLIENTE, NOME, FISJUR) values (950, 'Cliente de balcao', "
                               "'J')"));
        Aplicacao->Codigo_do_Cliente = 950;
    }
    // A sale CFOP of the transaction for a tax code, with its rates.
    void Cfop(int tributacao, int cfop, const QString& colunas, const QString& valores, double margem = 0) {
        Executa(QStringLiteral("delete from FAT_REF_CODIGO_FISCAL where EMPRESA = 1 and REVENDA = 1 and CATEGORIA = 0 "
                               "and CODIGO_TRIBUTACAO_ORI = %1 and TIPO_TRANSACAO = 'P51' and UF = 'SP'")
                    .arg(tributacao));
        Executa(QStringLiteral("insert into FAT_REF_CODIGO_FISCAL (EMPRESA, REVENDA, CATEGORIA, CODIGO_TRIBUTACAO_ORI, "
                               "TIPO_TRANSACAO, UF, CODFISCAL_OPERACAO, PCT_MARGEM_LUCRO_CFOP) values (1, 1, 0, %1, "
                               "'P51', 'SP', %2, %3)")
                    .arg(tributacao)
                    .arg(cfop)
                    .arg(margem));
        Executa(QStringLiteral("delete from FAT_CODFISCAL_OPERACAO where EMPRESA = 1 and REVENDA = 1 and "
                               "CODFISCAL_OPERACAO = %1")
                    .arg(cfop));
        Executa(QStringLiteral("insert into FAT_CODFISCAL_OPERACAO (EMPRESA, REVENDA, CODFISCAL_OPERACAO, %1) values "
                               "(1, 1, %2, %3)")
                    .arg(colunas)
                    .arg(cfop)
                    .arg(valores));
    }
    Linha UmItem(int item, double quantidade, double valor, double desconto = 0, double pct = 0) {
        servidor->InsereUmItem(1, item, quantidade, valor, desconto, pct, 0, linhas, a, QString(), QString());
        return Linha(linhas, int(linhas.Rows.size()) - 1);
    }
    TdmFuncoesGeraisServer* servidor = nullptr;
    TDataPacket linhas;
    TArgumentosItemPeca a;
    CallbackGravado callback;
};

// Item 700 (public price 100, IPI 10 %, category 3) with four units in the branch; tax code 60 with
// ST leads to CFOP 5405 (ICMS 18 %, retained 18 %, poverty fund 2 %), its bonus code 61 without ST
// to CFOP 5910.
class LinhasPecaTest : public PedidoPecasTest {
protected:
    void SetUp() override {
        PedidoPecasTest::SetUp();
        Executa(QStringLiteral("insert into GER_REVENDA (EMPRESA, REVENDA, UF) values (1, 1, 'SP')"));
        Executa(QStringLiteral(
            "insert into PEC_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE, ITEM_ESTOQUE_PUB, DES_ITEM_ESTOQUE, PRECO_PUBLICO_ATUAL, "
            "PRECO_GARANTIA, PRECO_CUSTO, PRECO_MARKUP, CODIGO_TRIBUTACAO_S, CODIGO_TRIBUTACAO_BONIF, CATEGORIA, "
            "ALIQUOTA_IPI, IPI_VENDA, POSICAO_FISCAL, LOTE_ECONOMICO) values (1, 700, 'AB-700', 'Disco de freio', 100, "
            "80, 50, 120, 60, 61, 3, 10, 'S', '87083090', 6)"));
        Executa(QStringLiteral(
            "insert into PEC_ITEM_REVENDA (EMPRESA, REVENDA, ITEM_ESTOQUE, QTD_CONTABIL, BASE_ICMS_RETIDO, "
            "VAL_ESTOQUE_SEM_ICMSRET, QTD_PERTENCE_TERCEIROS, PCT_MARGEM_LUCRO, LOCACAO_ZONA, LOCACAO_RUA, "
            "LOCACAO_ESTANTE, LOCACAO_PRATELEIRA, LOCACAO_NUMERO) values (1, 1, 700, 4, 300, 200, 1, 40, 'A', 1, 2, "
            "'B', 3)"));
        Executa(QStringLiteral("insert into PEC_CATEGORIA (EMPRESA, CATEGORIA, PCT_MARGEM_LUCRO) values (1, 3, 30)"));
        Executa(QStringLiteral("insert into GER_CODIGO_TRIBUTACAO (EMPRESA, CODIGO_TRIBUTACAO, BASE_ICM, SUBSTITUICAO) "
                               "values (1, 60, 100, 'S'), (1, 61, 100, 'N')"));
        Cfop(60, 5405, QStringLiteral("ALIQUOTA_ICMS, ICMS_RETIDO, SOMA_ICMS_RETIDO_NOTA, PCT_FECOP"),
             QStringLiteral("18, 18, 'S', 2"));
        Cfop(61, 5910, QStringLiteral("ALIQUOTA_ICMS, ICMS_RETIDO"), QStringLiteral("18, 18"));
    }
};

TEST_F(LinhasPecaTest, RetainedStByMarginWithIpiAndPovertyFund) {
    a.Para_ICMS_Retido = QStringLiteral("V");
    a.pIpiVendaTransacao = QStringLiteral("S");
    const Linha l = UmItem(700, 2, 100);
    EXPECT_EQ(l["ITEM_ESTOQUE_PUB"].toString(), QStringLiteral("AB-700"));
    EXPECT_EQ(l["ITEM_ESTOQUE_PUB_PAF"].toString(), QStringLiteral("00000000AB-700"));
    EXPECT_EQ(l["LOCACAO"].toString(), QStringLiteral("A 1 2 B 3"));
    EXPECT_EQ(l["POSICAO_FISCAL"].toInt(), 87083090);
    EXPECT_EQ(l["CODIGO_TRIBUTACAO_S"].toInt(), 60);
    EXPECT_EQ(l.Num("QTD_PERTENCE_TERCEIROS"), 1);
    EXPECT_EQ(l.Num("VALOR_TOTAL"), 200);
    // IPI: (100 x 2) x 10 %.
    EXPECT_EQ(l.Num("VALOR_IPI"), 20);
    EXPECT_EQ(l.Num("BASE_IPI"), 100);
    // Base 20 + 200 with the branch's margin of 40 %: 308; 18 % of it less the own 36, less the
    // fund's 2 % (6.16).
    EXPECT_EQ(l.Num("PCT_MARGEM_LUCRO"), 40);
    EXPECT_EQ(l.Num("BASE_ICMS_RETIDO_UNITARIO"), 120);
    EXPECT_DOUBLE_EQ(l.Num("BASE_ICMS_RETIDO"), 308);
    EXPECT_DOUBLE_EQ(l.Num("VALOR_ICMS_RETIDO"), 13.28);
    EXPECT_DOUBLE_EQ(l.Num("VAL_ICMS_COMB_POBREZA"), 6.16);
    EXPECT_DOUBLE_EQ(l.Num("VAL_BC_FCP"), 308);
    EXPECT_EQ(l.Num("ALIQ_ICMS_COMB_POBRE"), 2);
    EXPECT_EQ(l.Num("ICMS_RETIDO"), 18);
    EXPECT_EQ(l.Num("ICMS_INTERESTADUAL"), 12);
    EXPECT_EQ(l["CATEGORIA_PECAS_ST"].toString(), QStringLiteral("3"));
    EXPECT_EQ(l.Num("VAL_FCP_ST"), 0);

    // The margin look-up of the CFOP reference takes over in mode "V".
    Cfop(60, 5405, QStringLiteral("ALIQUOTA_ICMS, ICMS_RETIDO, SOMA_ICMS_RETIDO_NOTA"), QStringLiteral("18, 18, 'S'"),
         50);
    const Linha m = UmItem(700, 2, 100);
    EXPECT_EQ(m.Num("PCT_MARGEM_LUCRO"), 50);
    EXPECT_DOUBLE_EQ(m.Num("BASE_ICMS_RETIDO"), 330);  // 220 x 1.5
}

TEST_F(LinhasPecaTest, OwnOperationStFromTheStockValueWithoutSt) {
    a.Para_ICMS_Retido = QStringLiteral("P");
    a.CalculaICMRetVendaDE = QStringLiteral("S");
    // Category margin 30 %, stock value without ST 200 / 4 = 50: base 1.3 x 50 x 2 = 130; 18 % of
    // it less the own 18 % of 80.
    const Linha l = UmItem(700, 2, 40);
    EXPECT_EQ(l.Num("BASE_ICMS_OPERACAO_PROPRIA"), 50);
    EXPECT_DOUBLE_EQ(l.Num("VAL_ICMS_OPER_PROPRIA"), 14.4);
    EXPECT_DOUBLE_EQ(l.Num("BASE_ICMS_RETIDO"), 130);
    EXPECT_DOUBLE_EQ(l.Num("VALOR_ICMS_RETIDO"), 9);
    EXPECT_EQ(l.Num("PCT_MARGEM_LUCRO"), 30);
    EXPECT_TRUE(l["CATEGORIA_PECAS_ST"].toString().isEmpty());
    // A dearer line gives a negative value: no ST at all.
    const Linha m = UmItem(700, 2, 100);
    for (const char* campo : {"VAL_ICMS_OPER_PROPRIA", "BASE_ICMS_RETIDO", "VALOR_ICMS_RETIDO", "ICMS_RETIDO",
                              "PCT_MARGEM_LUCRO"}) {
        EXPECT_EQ(m.Num(campo), 0) << campo;
    }
}

TEST_F(LinhasPecaTest, WhenNoStApplies) {
    // The average tax load gives every computed line a retained value.
    a.pPctCargaTribMedia = 5;
    struct Caso {
        const char* nome;
        const char* modo;
        const char* fisjur;
        const char* uf;
        const char* transacao;
        bool comSt;
    };
    for (const Caso& caso : {
             Caso{"mode N", "N", "J", "SP", "P51", false},
             Caso{"a person of MT even with mode N", "N", "F", "MT", "P51", true},
             Caso{"no CFOP for the transaction", "P", "F", "MT", "P99", false},
             // IndTot 0: the bonus code, no ST substitution and CFOP 5910 adds no ST to the invoice.
             Caso{"IndTot 0", "P", "J;0", "SP", "P51", false},
         }) {
        SCOPED_TRACE(caso.nome);
        a.Para_ICMS_Retido = QString::fromLatin1(caso.modo);
        a.pFisjur = QString::fromLatin1(caso.fisjur);
        a.pUFCliente = QString::fromLatin1(caso.uf);
        a.TipoTransacao = QString::fromLatin1(caso.transacao);
        a.pIpiVendaTransacao = QStringLiteral("S");
        const Linha l = UmItem(700, 2, 100);
        EXPECT_EQ(l.Num("VALOR_ICMS_RETIDO") > 0, caso.comSt);
        if (!caso.comSt) {
            EXPECT_EQ(l.Num("BASE_ICMS_RETIDO"), 0);
            EXPECT_TRUE(l["CATEGORIA_PECAS_ST"].toString().isEmpty());
        }
    }
    const Linha bonificada = Linha(linhas, 3);
    EXPECT_EQ(bonificada["INDTOT"].toInt(), 0);
    EXPECT_EQ(bonificada["CODIGO_TRIBUTACAO_S"].toInt(), 61);
    EXPECT_EQ(bonificada.Num("VALOR_IPI"), 0);  // the sale IPI needs IndTot 1
    EXPECT_EQ(bonificada.Num("PCT_MARGEM_LUCRO"), 0);

    a.pFisjur = QStringLiteral("J;X");
    EXPECT_THROW(UmItem(700, 1, 100), std::exception);
}

TEST_F(LinhasPecaTest, DiscountsAndTheReferencePrice) {
    a.Para_ICMS_Retido = QStringLiteral("N");
    // A negative discount counts as its size.
    const Linha negativo = UmItem(700, 2, 100, -5, 5);
    EXPECT_EQ(negativo.Num("VALOR_DESCONTO"), 5);
    EXPECT_EQ(negativo.Num("VALOR_TOTAL"), 190);
    EXPECT_EQ(negativo.Num("PCT_DESCONTO"), 5);
    // The public price is 100: a net price below it keeps its percentage, one not below it none.
    EXPECT_EQ(UmItem(700, 1, 100, 10, 10).Num("PCT_DESCONTO"), 10);
    EXPECT_EQ(UmItem(700, 1, 120, 10, 8).Num("PCT_DESCONTO"), 0);
    EXPECT_EQ(UmItem(700, 1, 100.0005, 0.001, 1).Num("PCT_DESCONTO"), 0);
    a.pValorizacao = QStringLiteral("M");  // reference: the cost, 50
    EXPECT_EQ(UmItem(700, 1, 100, 10, 10).Num("PCT_DESCONTO"), 0);
}

TEST_F(LinhasPecaTest, SelectionRowsWithoutOrderAreNumberedInTurn) {
    a.Para_ICMS_Retido = QStringLiteral("N");
    TClientDataSet selecao(funcoes.get());
    selecao.FieldDefs.Add(QStringLiteral("SEQ"), ftInteger);
    selecao.FieldDefs.Add(QStringLiteral("ITEM"), ftInteger);
    selecao.FieldDefs.Add(QStringLiteral("QTD"), ftFloat);
    selecao.FieldDefs.Add(QStringLiteral("PRECO"), ftFloat);
    selecao.FieldDefs.Add(QStringLiteral("DESCONTO"), ftFloat);
    selecao.FieldDefs.Add(QStringLiteral("PCT"), ftFloat);
    selecao.FieldDefs.Add(QStringLiteral("VAL_FRETE"), ftFloat);
    selecao.CreateDataSet();
    for (int ordem : {0, 5, 0, -1}) {
        selecao.AppendRecord({ordem, 700, 2, 100, 20, 10, 0});
    }
    servidor->InsereSelecao(linhas, selecao.Data(), a, QStringLiteral("SEQ"), QStringLiteral("ITEM"),
                            QStringLiteral("QTD"), QStringLiteral("PRECO"), QStringLiteral("DESCONTO"), QString(),
                            QStringLiteral("PCT"));
    ASSERT_EQ(linhas.Rows.size(), 4u);
    QList<int> ordens;
    for (int i = 0; i < 4; ++i) {
        ordens << Linha(linhas, i)["ORDEM"].toInt();
    }
    EXPECT_EQ(ordens, (QList<int>{1, 5, 2, 3}));
    // The discount column is the line's: 20 over two units.
    EXPECT_EQ(Linha(linhas, 0).Num("VALOR_DESCONTO"), 10);
    EXPECT_EQ(Linha(linhas, 0).Num("VALOR_TOTAL"), 180);
    // Without a quantity column: one unit, no price.
    servidor->InsereSelecao(linhas, selecao.Data(), a, QString(), QStringLiteral("ITEM"), QString(), QString(),
                            QString(), QString(), QString());
    EXPECT_EQ(Linha(linhas, 4)["ORDEM"].toInt(), 0);
    EXPECT_EQ(Linha(linhas, 4).Num("QUANTIDADE"), 1);
    EXPECT_EQ(Linha(linhas, 4).Num("VALOR"), 0);
}

TEST_F(LinhasPecaTest, PriceByValuationLetter) {
    EXPECT_EQ(servidor->RetornaPrecoPublico(QStringLiteral("G"), false, 700), 80);
    EXPECT_EQ(servidor->RetornaPrecoPublico(QStringLiteral("M"), true, 700), 50);
    EXPECT_EQ(servidor->RetornaPrecoPublico(QStringLiteral("R"), false, 700), 50);
    EXPECT_EQ(servidor->RetornaPrecoPublico(QStringLiteral("N"), false, 700), 100);
    EXPECT_EQ(servidor->RetornaPrecoPublico(QStringLiteral("N"), true, 700), 120);
    EXPECT_EQ(servidor->RetornaPrecoPublico(QStringLiteral("N"), true, 701), 0);
}

TEST_F(LinhasPecaTest, PriceHistoryKeepsOneRowADay) {
    Aplicacao->DataProcessamento = EncodeDate(2026, 3, 10);
    EXPECT_TRUE(servidor->GravaPrecoHistorico(1, 700, 99.9, &callback, false));
    EXPECT_TRUE(servidor->GravaPrecoHistorico(1, 700, 101.25, &callback, false));
    EXPECT_EQ(Linhas(QStringLiteral("select PRECO_PUBLICO from PEC_PRECO_HISTORICO where ITEM_ESTOQUE = 700")),
              QStringList{QStringLiteral("101.25")});
    Executa(QStringLiteral("drop table PEC_PRECO_HISTORICO"));
    EXPECT_FALSE(servidor->GravaPrecoHistorico(1, 700, 1, &callback, true));
    EXPECT_TRUE(callback.Textos.isEmpty());
    EXPECT_FALSE(servidor->GravaPrecoHistorico(1, 700, 1, &callback, false));
    ASSERT_EQ(callback.Textos.size(), 1);
    EXPECT_TRUE(callback.Textos.first().startsWith(QStringLiteral("mtError#$#")));
}

class LinhaPecaDemoTest : public PedidoPecasTest {
protected:
    LinhaPecaDemoTest() : PedidoPecasTest(true) {}
};

// The demo brake pads (public price 96.50) under the demo ST tax code, sold with the margin of the
// CFOP reference, 71.78 %: base 96.50 x 1.7178 = 165.77, ICMS-ST 18 % of it less the own 17.37.
TEST_F(LinhaPecaDemoTest, DemoPartLineMatchesTheHandWorkedSt) {
    Executa(QStringLiteral("update PEC_ITEM_ESTOQUE set CODIGO_TRIBUTACAO_S = 2 where EMPRESA = 1 and ITEM_ESTOQUE = 1"));
    Cfop(2, 5405, QStringLiteral("ALIQUOTA_ICMS, ICMS_RETIDO, SOMA_ICMS_RETIDO_NOTA"), QStringLiteral("18, 18, 'S'"),
         71.78);
    a.Para_ICMS_Retido = QStringLiteral("V");
    const Linha l = UmItem(1, 1, 96.50);
    EXPECT_EQ(l["ITEM_ESTOQUE_PUB"].toString(), QStringLiteral("CD-44120"));
    EXPECT_DOUBLE_EQ(l.Num("BASE_ICMS_RETIDO"), 165.77);
    EXPECT_DOUBLE_EQ(l.Num("VALOR_ICMS_RETIDO"), 12.47);
}

}  // namespace
