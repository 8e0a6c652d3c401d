// The shared routines of the import dialog's engines, on a fresh demo database.

#include <gtest/gtest.h>

#include <memory>

#include "import/uImportaNFeAuxiliares.h"
#include "modules/general/functions/udmFuncoesGerais.h"
#include "modules/general/session/udmGeral.h"
#include "modules/parts/module/udmPeca.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Params.h"
#include "platform/datetime/DateTime.h"
#include "support/ConexaoDeTeste.h"
#include "support/PrintQString.h"
#include "support/ScriptedDialogs.h"

using namespace ImportaNFe;

namespace {

// Fixture for the routines that need a connection. GoogleTest builds a new object for each test,
// so rows inserted by one test come from its own setup and not from an earlier test. The modules
// stay null until a test calls CriaModulos, since only the branch record test needs them.
class AuxiliaresImportacao : public ConexaoDeTeste {
protected:
    AuxiliaresImportacao() : ConexaoDeTeste(true) { banco.RemoveDemoInvoices(); }
    // Destroys the modules in the reverse of their creation order, and before the base class tears
    // down what they were built on. Resetting a null pointer does nothing, so tests that never
    // called CriaModulos pass through here too.
    void TearDown() override {
        peca.reset();
        funcoes.reset();
        geral.reset();
        ConexaoDeTeste::TearDown();
    }
    void CriaModulos() {
        // The processing date is fixed before the modules are constructed, so they never start
        // with the day the test happens to run on.
        Aplicacao->DataProcessamento = EncodeDate(2026, 3, 10);
        geral = std::make_unique<TdmGeral>();
        funcoes = std::make_unique<TdmFuncoesGerais>();
        peca = std::make_unique<TdmPeca>();
    }
    // An in-memory list with the given fields and rows.
    static std::unique_ptr<TClientDataSet> Lista(const QStringList& campos,
                                                 const QList<QVariantList>& linhas) {
        auto lista = std::make_unique<TClientDataSet>();
        for (const QString& campo : campos) {
            // Only these two names become text fields, ten characters wide; any other name becomes
            // a float. A list with another text column needs its name added here.
            const bool texto = campo == QLatin1String("SELECIONAR") || campo == QLatin1String("PEDIDO");
            lista->FieldDefs.Add(campo, texto ? ftString : ftFloat, texto ? 10 : 0);
        }
        lista->CreateDataSet();
        for (const QVariantList& linha : linhas) {
            // Values go in by position, so each row must follow the order of campos.
            lista->AppendRecord(linha);
        }
        // Appending leaves the cursor on the last row; callers get the list positioned on the
        // first one.
        lista->First();
        return lista;
    }

    ScriptedDialogs dialogos;
    std::unique_ptr<TdmGeral> geral;
    std::unique_ptr<TdmFuncoesGerais> funcoes;
    std::unique_ptr<TdmPeca> peca;
};

// Five characters are skipped and the code runs to the next blank: "ABCDE12345 PARAFUSO" loses
// "ABCDE" and stops before " PARAFUSO". Without that closing blank the result is empty, not the
// rest of the text.
TEST(ExtraiCodigoDescricao, TakesTheCodeAfterTheFifthCharacterUpToItsBlank) {
    const struct {
        const char* descricao;
        const char* codigo;
    } casos[] = {
        {"ABCDE12345 PARAFUSO", "12345"},  // the blank after the code is not part of it
        {"ABCDE12345 PARAFUSO M8", "12345"},
        {"ABCDE12345", ""},  // no blank after the code
        {"ABC", ""},         // shorter than six characters
        {"", ""},
    };
    for (const auto& caso : casos) {
        EXPECT_EQ(ExtraiCodigoDescricao(QString::fromUtf8(caso.descricao)), QString::fromUtf8(caso.codigo))
            << caso.descricao;
    }
}

// The closing label decides the outcome: without "Caixa(s)", or with nothing before it, the whole
// text comes back unchanged. A missing opening label is no reason to fall back, as the third case
// shows. The number is returned without the blanks around it.
TEST(ExtraiNumeroPedido, TakesTheNumberBetweenItsLabelsOrTheWholeText) {
    const struct {
        const char* texto;
        const char* pedido;
    } casos[] = {
        {"Numero Pedido : 4512 Caixa(s) 3", "4512"},
        {"Numero Pedido : 4512", "Numero Pedido : 4512"},              // no "Caixa(s)"
        {"XXXXXXXXXXXXXX 77 Caixa(s) 1", "77"},                        // label missing: from position 15
        {"Numero Pedido : Caixa(s) 2", "Numero Pedido : Caixa(s) 2"},  // empty number
    };
    for (const auto& caso : casos) {
        EXPECT_EQ(ExtraiNumeroPedido(QString::fromUtf8(caso.texto)), QString::fromUtf8(caso.pedido))
            << caso.texto;
    }
}

TEST(RetiraPrefixoPedido, DropsTheFirstThreeCharacters) {
    EXPECT_EQ(RetiraPrefixoPedido(QStringLiteral("PED12345")), QStringLiteral("12345"));
    // A text shorter than the prefix gives an empty result instead of an error. QString compares
    // null and empty as equal, so this does not pin which of the two is returned.
    EXPECT_EQ(RetiraPrefixoPedido(QStringLiteral("PE")), QString());
}

TEST_F(AuxiliaresImportacao, ConversionFactorOfAUnitIsOneWhenUnknownAndAnErrorWhenStoredAsZero) {
    Executa(QStringLiteral(
        "insert into PEC_UNIDADE_MEDIDA (UNIDADE_MEDIDA, FATOR_CONVERSAO_MEDIDA) values ('CX', 12)"));
    Executa(QStringLiteral(
        "insert into PEC_UNIDADE_MEDIDA (UNIDADE_MEDIDA, FATOR_CONVERSAO_MEDIDA) values ('DZ', 0)"));
    // This row is stored without naming a factor, and must raise just as the stored 0 does. The
    // fallback to 1 is for a unit that has no row, such as ZZ below.
    Executa(QStringLiteral("insert into PEC_UNIDADE_MEDIDA (UNIDADE_MEDIDA) values ('CT')"));

    EXPECT_DOUBLE_EQ(RetornaFatorConversao(QStringLiteral("CX")), 12);
    EXPECT_DOUBLE_EQ(RetornaFatorConversao(QStringLiteral("ZZ")), 1);
    // A factor of 0 would turn every quantity into 0.
    EXPECT_THROW(RetornaFatorConversao(QStringLiteral("DZ")), Exception);
    EXPECT_THROW(RetornaFatorConversao(QStringLiteral("CT")), Exception);
}

TEST_F(AuxiliaresImportacao, SupplierConversionUnitOfAnItemOrEmpty) {
    Executa(
        QStringLiteral("insert into PEC_UNIDADE_CONV_FORNITEM (EMPRESA, CLIENTE, ITEM_ESTOQUE, "
                       "UNIDADE_MEDIDA_CONVERSAO) values (1, 500, 1, 'CX')"));
    EXPECT_EQ(RetornaUnidadeConversaoFornecedor(QStringLiteral("500"), QStringLiteral("1")),
              QStringLiteral("CX"));
    // Same item, other supplier: the unit belongs to the pair, so the row of supplier 500 must not
    // answer for 501.
    EXPECT_EQ(RetornaUnidadeConversaoFornecedor(QStringLiteral("501"), QStringLiteral("1")), QString());
}

TEST_F(AuxiliaresImportacao, ColumnValuesAreBoundByTheirTypeLetter) {
    TParam texto(QStringLiteral("T"), ftUnknown, TParamType::ptInput);
    FormataCampoInsert(texto, QStringLiteral("O'Brien"), QStringLiteral("A"));
    EXPECT_EQ(texto.AsString(), QStringLiteral("O'Brien"));

    TParam numero(QStringLiteral("F"), ftUnknown, TParamType::ptInput);
    // The text is in Brazilian notation, with the dot grouping thousands and the comma before the
    // decimals, so "1.234,56" must become 1234.56.
    FormataCampoInsert(numero, QStringLiteral("1.234,56"), QStringLiteral("F"));
    EXPECT_DOUBLE_EQ(numero.AsFloat(), 1234.56);

    TParam inteiro(QStringLiteral("N"), ftUnknown, TParamType::ptInput);
    FormataCampoInsert(inteiro, QStringLiteral("42"), QStringLiteral("N"));
    EXPECT_DOUBLE_EQ(inteiro.AsFloat(), 42);

    TParam data(QStringLiteral("D"), ftUnknown, TParamType::ptInput);
    FormataCampoInsert(data, QStringLiteral("10/03/2026"), QStringLiteral("D"));
    EXPECT_DOUBLE_EQ(data.AsDateTime(), EncodeDate(2026, 3, 10));

    for (const char* tipo : {"A", "D", "H", "F", "N"}) {
        TParam vazio(QStringLiteral("V"), ftUnknown, TParamType::ptInput);
        // The parameter holds a value beforehand, so a null afterwards proves that the call
        // cleared it and did not merely leave it untouched.
        vazio.SetAsString(QStringLiteral("antes"));
        FormataCampoInsert(vazio, QString(), QString::fromLatin1(tipo));
        EXPECT_TRUE(vazio.IsNull()) << tipo;
    }
}

TEST_F(AuxiliaresImportacao, ColumnValueOfAnUnknownTypeOrABadDateIsAnError) {
    TParam valor(QStringLiteral("V"), ftUnknown, TParamType::ptInput);
    valor.SetAsString(QStringLiteral("antes"));
    EXPECT_THROW(FormataCampoInsert(valor, QStringLiteral("1"), QStringLiteral("X")), Exception);
    // The type letter is checked even when the value is empty; an unknown letter must not slip
    // through as a null.
    EXPECT_THROW(FormataCampoInsert(valor, QString(), QStringLiteral("X")), Exception);
    // A day that does not exist is refused, not rolled over into March.
    EXPECT_THROW(FormataCampoInsert(valor, QStringLiteral("31/02/2026"), QStringLiteral("D")), Exception);
}

TEST_F(AuxiliaresImportacao, TextWithAQuoteReachesItsColumnWhole) {
    TParams params;
    // CreateParam adds the parameter to the list and hands it back to be filled in place. Its name
    // has to match the :NOME marker in the statement below. Since the text travels as a bound
    // value, its quote and "--" are never read as SQL.
    FormataCampoInsert(params.CreateParam(ftString, QStringLiteral("NOME")), QStringLiteral("D'Ávila'); --"),
                       QStringLiteral("A"));
    dmConexao->SQLConnection->Execute(
        QStringLiteral("insert into FAT_CLIENTE (CLIENTE, NOME) values (9901, :NOME)"), &params);
    EXPECT_EQ(Linhas(QStringLiteral("select NOME from FAT_CLIENTE where CLIENTE = 9901")),
              QStringList{QStringLiteral("D'Ávila'); --")});
}

TEST_F(AuxiliaresImportacao, RimOrdersOnlyForANissanBranchThatSaysSo) {
    Executa(QStringLiteral(
        "insert into NIS_PARAMETRO (EMPRESA, REVENDA, UTILIZA_RIM_NISSAN) values (1, 1, 'S')"));
    // The stored flag is already 'S' here, so the refusal comes from the brand alone.
    Aplicacao->SetMarca(QStringLiteral("GM"));
    EXPECT_FALSE(UtilizaRIMNissan());
    Aplicacao->SetMarca(QStringLiteral("NISS"));
    EXPECT_TRUE(UtilizaRIMNissan());
    // The brand stays NISS and only the row changes: the next call must see it, so the answer
    // cannot be kept from the call before.
    Executa(QStringLiteral("update NIS_PARAMETRO set UTILIZA_RIM_NISSAN = 'N'"));
    EXPECT_FALSE(UtilizaRIMNissan());
}

TEST_F(AuxiliaresImportacao, OrderChoiceKeepsOneRowTicked) {
    auto pedidos = Lista({QStringLiteral("PEDIDO"), QStringLiteral("SELECIONAR")},
                         {{QStringLiteral("A"), QStringLiteral("S")},
                          {QStringLiteral("B"), QStringLiteral("N")},
                          {QStringLiteral("C"), QStringLiteral("N")}});
    EXPECT_TRUE(PedidoNissanSelecionado(*pedidos));
    // On success the cursor is left on the ticked order, where the caller can read its fields.
    EXPECT_EQ(pedidos->FieldByName(QStringLiteral("PEDIDO")).AsString(), QStringLiteral("A"));

    pedidos->SetRecNo(3);
    pedidos->Edit();
    pedidos->FieldByName(QStringLiteral("SELECIONAR")).SetAsString(QStringLiteral("S"));
    pedidos->Post();
    // The current row is the one that wins. At this point both A and C are ticked and the cursor
    // is on C, so A loses its tick, and the cursor must still be on row 3 afterwards.
    MantemUmPedidoSelecionado(*pedidos);
    EXPECT_EQ(pedidos->RecNo(), 3);
    QStringList marcas;
    for (pedidos->First(); !pedidos->Eof(); pedidos->Next()) {
        marcas << pedidos->FieldByName(QStringLiteral("SELECIONAR")).AsString();
    }
    EXPECT_EQ(marcas, (QStringList{QStringLiteral("N"), QStringLiteral("N"), QStringLiteral("S")}));

    pedidos->SetRecNo(2);
    // C is the only row still ticked; clearing it leaves the list without a choice.
    pedidos->Last();
    pedidos->Edit();
    pedidos->FieldByName(QStringLiteral("SELECIONAR")).SetAsString(QStringLiteral("N"));
    pedidos->Post();
    pedidos->SetRecNo(2);
    EXPECT_FALSE(PedidoNissanSelecionado(*pedidos));
    // When nothing is ticked, the search puts the cursor back where it found it.
    EXPECT_EQ(pedidos->RecNo(), 2);
}

TEST_F(AuxiliaresImportacao, OriginItemCostPerUnitAndZeroWithoutQuantity) {
    auto itens = std::make_unique<TClientDataSet>();
    // An integer field, which Lista would have made a float.
    itens->FieldDefs.Add(QStringLiteral("ITEM_ESTOQUE"), ftInteger);
    itens->FieldDefs.Add(QStringLiteral("QUANTIDADE"), ftFloat);
    itens->FieldDefs.Add(QStringLiteral("VAL_CUSTO_MEDIO"), ftFloat);
    itens->FieldDefs.Add(QStringLiteral("VAL_CUSTO_MEDIO_SEM_ICMSRET"), ftFloat);
    itens->CreateDataSet();
    EXPECT_DOUBLE_EQ(RetornaCustoItemOrigem(*itens, 10, 1), 0);  // empty list
    // The cost columns hold the value of the whole quantity, so the unit cost is a division: 100 /
    // 4 = 25 for type 1, and 80 / 4 = 20 for type 2, which takes the column without ICMSRET.
    // Another type, or an item not in the list, gives 0.
    itens->AppendRecord({10, 4.0, 100.0, 80.0});
    itens->AppendRecord({11, 0.0, 50.0, 40.0});

    EXPECT_DOUBLE_EQ(RetornaCustoItemOrigem(*itens, 10, 1), 25);
    EXPECT_DOUBLE_EQ(RetornaCustoItemOrigem(*itens, 10, 2), 20);
    EXPECT_DOUBLE_EQ(RetornaCustoItemOrigem(*itens, 10, 3), 0);
    EXPECT_DOUBLE_EQ(RetornaCustoItemOrigem(*itens, 12, 1), 0);
    EXPECT_DOUBLE_EQ(RetornaCustoItemOrigem(*itens, 11, 1), 0);  // quantity 0: no division
}

TEST_F(AuxiliaresImportacao, IcmsWithheldOfACfopOrN) {
    // An update, so it relies on the demo having a row for CFOP 1403 in this branch; without one
    // nothing would change and the check below would fail.
    Executa(
        QStringLiteral("update FAT_CODFISCAL_OPERACAO set ICMS_RETIDO_RECOLHER = 'S' where EMPRESA = 1 and "
                       "REVENDA = 1 and CODFISCAL_OPERACAO = 1403"));
    EXPECT_EQ(RetornaICMSRetidoRecolher(1403), QStringLiteral("S"));
    EXPECT_EQ(RetornaICMSRetidoRecolher(1999), QStringLiteral("N"));  // no row for this CFOP
}

TEST_F(AuxiliaresImportacao, BranchRecordOfAStockItemIsCreatedOnceThroughThePartsRules) {
    // The record is created through the parts module, so the modules must exist before the first
    // call.
    CriaModulos();
    // Stops the test if the demo already has this record, because the first call could then not
    // show a creation.
    ASSERT_EQ(Conta(QStringLiteral("PEC_ITEM_REVENDA where ITEM_ESTOQUE = 9001")), 0);
    EXPECT_TRUE(IncluiItemRevenda(9001));
    // Linhas joins the columns of a row with "|", so the one expected string also proves that
    // exactly one record was written.
    EXPECT_EQ(Linhas(QStringLiteral("select EMPRESA, REVENDA, CLASS_ABC from PEC_ITEM_REVENDA where "
                                    "ITEM_ESTOQUE = 9001")),
              QStringList{QStringLiteral("1|1|N")});
    EXPECT_FALSE(IncluiItemRevenda(9001));  // the key exists: refused, no exception
}

}  // namespace
