// The sample invoices imported through the import dialog in batch mode onto a fresh demo database,
// with the real item engine: every item stored under its number in the document with its stock item,
// tax code, CFOP and tax values; a missing item and a refused item leave the database as it was.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
#include <cmath>
#include <functional>
#include <memory>

#include "controls/edits/EditNumero.h"
#include "controls/search/EditSelRegistro.h"
#include "core/connection/udmConexao.h"
#include "core/context/uAplicacao.h"
#include "fiscal/nfe/uNotaFiscalEletronicaObj.h"
#include "import/ufrmImportaNFe.h"
#include "itemdialogs/IncluiItemModal.h"
#include "modules/billing/udmFaturamento2.h"
#include "modules/crm/udmCAC.h"
#include "modules/general/functions/udmFuncoesGerais.h"
#include "modules/general/session/udmGeral.h"
#include "modules/incoming/udmNotasEntrada.h"
#include "modules/parts/module/udmPeca.h"
#include "platform/datetime/DateTime.h"
#include "platform/sql/SQLConnection.h"
#include "platform/ui/DialogService.h"
#include "support/ConexaoDeTeste.h"
#include "support/PrintQString.h"
#include "support/ScriptedDialogs.h"

namespace {

QString Amostra(const QString& nome) {
    return QStringLiteral(QUELTA_SOURCE_DIR "/samples/") + nome;
}

// The Simples Nacional accessory shop's two items, which the demo leaves out so that its run shows a
// missing item, each with the supplier's code for it.
const char* const kItensForaDoDemo[] = {
    "INSERT INTO PEC_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE, ITEM_ESTOQUE_PUB, ITEM_EDICAO, "
    "DES_ITEM_ESTOQUE, MARCA, GRUPO, GRUPO_DESCONTO, CATEGORIA, UNIDADE_MEDIDA, "
    "QTD_EMBALAGEM, PRECO_PUBLICO_ATUAL, PRECO_GARANTIA, PRECO_A_VISTA, PRECO_CUSTO, "
    "POSICAO_FISCAL, ORIGEM_PECA, SITUACAO, DTA_DO_CADASTRO, MANUFATURA_PROPRIA_TERCEIROS, "
    "ARREDONDA_TRUNCA, BASE_DA_TROCA) VALUES (1, 29, 'SR-0415', 'SR-0415', 'Jogo de tapetes "
    "de borracha', 'QLT', 2, 2, 2, 'JG', 1, 45.90, 45.90, 45.90, 0, '40169990', 'N', 'A', "
    "TO_DATE('05/01/2026', 'DD/MM/YYYY'), 'T', 'T', 'N')",
    "INSERT INTO PEC_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE, ITEM_ESTOQUE_PUB, ITEM_EDICAO, "
    "DES_ITEM_ESTOQUE, MARCA, GRUPO, GRUPO_DESCONTO, CATEGORIA, UNIDADE_MEDIDA, "
    "QTD_EMBALAGEM, PRECO_PUBLICO_ATUAL, PRECO_GARANTIA, PRECO_A_VISTA, PRECO_CUSTO, "
    "POSICAO_FISCAL, ORIGEM_PECA, SITUACAO, DTA_DO_CADASTRO, MANUFATURA_PROPRIA_TERCEIROS, "
    "ARREDONDA_TRUNCA, BASE_DA_TROCA) VALUES (1, 30, 'SR-1102', 'SR-1102', 'Calha de chuva "
    "dianteira', 'QLT', 2, 2, 2, 'PC', 1, 38.50, 38.50, 38.50, 0, '87082999', 'N', 'A', "
    "TO_DATE('05/01/2026', 'DD/MM/YYYY'), 'T', 'T', 'N')",
    "INSERT INTO PEC_ITEM_RELACAO (EMPRESA, ITEM_PUBLICO, ITEM_ESTOQUE) VALUES (1, 29, 29)",
    "INSERT INTO PEC_ITEM_RELACAO (EMPRESA, ITEM_PUBLICO, ITEM_ESTOQUE) VALUES (1, 30, 30)",
    "INSERT INTO PEC_ITEM_FORNECEDOR (EMPRESA, FORNECEDOR, ITEM_ESTOQUE, ITEM_XML_FORNECEDOR) "
    "VALUES (1, 510, 29, 'SR-0415')",
    "INSERT INTO PEC_ITEM_FORNECEDOR (EMPRESA, FORNECEDOR, ITEM_ESTOQUE, ITEM_XML_FORNECEDOR) "
    "VALUES (1, 510, 30, 'SR-1102')",
};

struct Resultado {
    bool importada = false;
    QString erro;
    QString advertencia;
    QString excecao;
};

class ItensDasAmostras : public ConexaoDeTeste {
protected:
    ItensDasAmostras() : ConexaoDeTeste(true) { banco.RemoveDemoInvoices(); }
    void SetUp() override {
        ConexaoDeTeste::SetUp();
        Aplicacao->DataProcessamento = EncodeDate(2026, 3, 14);
        geral = std::make_unique<TdmGeral>();
        funcoes = std::make_unique<TdmFuncoesGerais>();
        peca = std::make_unique<TdmPeca>();
        notas = std::make_unique<TdmNotasEntrada>();
        cac = std::make_unique<TdmCAC>();
        faturamento2 = std::make_unique<TdmFaturamento2>();
        for (const char* sql : kItensForaDoDemo) {
            Executa(QString::fromLatin1(sql));
        }
    }
    void TearDown() override {
        faturamento2.reset();
        cac.reset();
        notas.reset();
        peca.reset();
        funcoes.reset();
        geral.reset();
        ConexaoDeTeste::TearDown();
    }

    static std::unique_ptr<TNotaFiscalEletronica> Nota(const QString& nome) {
        QFile xml(Amostra(nome));
        EXPECT_TRUE(xml.open(QIODevice::ReadOnly)) << nome.toStdString();
        auto nota = std::make_unique<TNotaFiscalEletronica>();
        QString erro;
        EXPECT_FALSE(XMLToNotaFiscal(xml.readAll(), *nota, erro)) << nome.toStdString() << erro.toStdString();
        return nota;
    }

    int Fornecedor(const TNotaFiscalEletronica& nota) {
        return Linhas(QStringLiteral("select CLIENTE from FAT_PESSOA_JURIDICA where CGC = '") +
                      nota.Emitente->CNPJ.Value() + QStringLiteral("'"))
            .value(0)
            .toInt();
    }

    // The batch's steps for one file: fill the dialog, run it, read its outcome, close it.
    Resultado ImportaEmLote(const QString& nome, const std::function<void(TfrmImportaNFe&)>& ajusta = {}) {
        TfrmImportaNFe dialogo;
        dialogo.show();
        Resultado r = ImportaNoDialogo(dialogo, nome, ajusta);
        dialogo.close();
        return r;
    }

    Resultado ImportaNoDialogo(TfrmImportaNFe& dialogo, const QString& nome,
                               const std::function<void(TfrmImportaNFe&)>& ajusta = {}) {
        const auto nota = Nota(nome);
        dialogo.edtCodFornecedor->SetText(QString::number(Fornecedor(*nota)));
        dialogo.edtCodFornecedorExit();
        dialogo.edtTransacao->setText(QStringLiteral("P21"));
        dialogo.cbxTipoTransacao->SetKeyValue(QStringLiteral("P21"));
        dialogo.cbxTipoTransacaoClick();
        dialogo.edtDepartamento->SetText(QStringLiteral("10"));
        dialogo.edtNFe->setText(Amostra(nome));
        dialogo.cbxViaTransporte->SetKeyValue(QStringLiteral("1"));
        dialogo.bPbTrasquel = true;
        if (ajusta) {
            ajusta(dialogo);
        }
        Resultado r;
        try {
            dialogo.ImportaXMLPub(false);
        } catch (const std::exception& e) {
            r.excecao = QString::fromUtf8(e.what());
        }
        r.importada = dialogo.bPbNotaImportada;
        r.erro = dialogo.sPbMsgErroTrasquel;
        r.advertencia = dialogo.sPbMsgAdvertTrasquel;
        return r;
    }

    ScriptedDialogs dialogos;
    std::unique_ptr<TdmGeral> geral;
    std::unique_ptr<TdmFuncoesGerais> funcoes;
    std::unique_ptr<TdmPeca> peca;
    std::unique_ptr<TdmNotasEntrada> notas;
    std::unique_ptr<TdmCAC> cac;
    std::unique_ptr<TdmFaturamento2> faturamento2;
};

QString S(const char* texto) {
    return QString::fromUtf8(texto);
}

// The item columns compared, as Linhas joins them.
const char* const kColunas =
    "ORDEM, ITEM_ESTOQUE, CODTRIBUTACAO_ITEM, CODFISCAL_OPERACAO, CFOP_NF_ENTRADA, CST_NF_ENTRADA, "
    "QUANTIDADE, "
    "VAL_TOTAL_NOTA_ITEM, BASE_ICMS, ALIQUOTA_ICMS, VAL_ICMS, VAL_BASE_ICM_RETIDO, VAL_ICMS_RETIDO, "
    "PCT_MARGEM_LUCRO_ITEM, PER_CREDITO_ICMS_SIMPLES_NAC, VAL_CREDITO_ICMS_SIMPLES_NAC, IMPOSTO_IMPORTACAO, "
    "NFE_NUMERO_DI";

struct Amostra_ {
    const char* arquivo;
    QString advertencia;  // the last warning of the batch: a CFOP whose rate is not the XML's
    QStringList itens;    // by nItem, in the columns above
};

// Worked out from each file's items and the demo's tax codes 20 to 27 and their CFOP references
// (P21, category 1): the tax code by origin, CST and base percentage, the CFOP by the supplier's
// state, the values as the file gives them.
const Amostra_ kAmostras[] = {
    // normal regime from the branch's state: CST 00 on tax code 20 and CFOP 1102, CST 10 on 21 and 1403 with
    // the XML's ST base, ST value and the reference's 71.78 % margin
    {"nfe400-meridiano-regime-normal-10-itens.xml",
     QString(),
     {"1|13|20|1102|5102|00|24|449.76|449.76|18|80.96|0|0|<null>|0|0|0|<null>",
      "2|14|21|1403|5403|10|12|1155.84|1155.84|18|208.05|2084.77|167.21|71.78|0|0|0|<null>",
      "3|15|21|1403|5403|10|8|1140|1140|18|205.2|2021.94|158.75|71.78|0|0|0|<null>",
      "4|16|21|1403|5403|10|4|1251.6|1251.6|18|225.29|2257.5|181.06|71.78|0|0|0|<null>",
      "5|17|20|1102|5102|00|10|584.7|584.7|18|105.25|0|0|<null>|0|0|0|<null>",
      "6|18|20|1102|5102|00|40|1515.6|1515.6|18|272.81|0|0|<null>|0|0|0|<null>",
      "7|19|21|1403|5403|10|6|985.2|985.2|18|177.34|1747.38|137.19|71.78|0|0|0|<null>",
      "8|20|20|1102|5102|00|20|598|598|18|107.64|0|0|<null>|0|0|0|<null>",
      "9|21|21|1403|5403|10|5|1340|1340|18|241.2|2376.66|186.6|71.78|0|0|0|<null>",
      "10|22|21|1403|5403|10|3|2068.5|2068.5|18|372.33|3730.94|299.24|71.78|0|0|0|<null>"}},
    // Simples Nacional: CSOSN 101 keeps its credit (2.56 % of 823.50), 102 and 500 are other operations
    // without ICMS
    {"nfe400-vale-simples-nacional.xml",
     S("A Alíquota do ICMS do Código Fiscal [1403] é diferente da Alíquota do XML [0,00] do Item "
       "[VA-PEL-330]. \r\nFaça a correção no Menu Configuração > Cadastros > Código Fiscal."),
     {"1|23|25|1102|5102|101|15|823.5|0|0|0|0|0|<null>|2.56|21.08|0|<null>",
      "2|24|26|1102|5102|102|30|672|<null>|<null>|<null>|0|0|<null>|0|0|0|<null>",
      "3|25|27|1403|5405|500|4|756|<null>|<null>|<null>|0|0|<null>|0|0|0|<null>"}},
    // import with DI: origin 1 finds tax code 24; the import duty and the DI number come from the item
    {"nfe400-atlantico-importacao-di.xml",
     QString(),
     {"1|8|24|1102|5949|00|10|12400|12400|18|2232|0|0|<null>|0|0|1776.6|2508812345",
      "2|9|24|1102|5949|00|40|3460|3460|18|622.8|0|0|<null>|0|0|497.7|2508812345"}},
    // vehicle from another state: CST 10 at 12 % gives CFOP 2403
    {"nfe400-planalto-veiculo-novo.xml",
     QString(),
     {"1|28|21|2403|6401|10|1|98450|98450|12|11814|104652.35|744.28|0|0|0|0|<null>"}},
    // CST 60 (tax code 23, no ICMS of its own) and CST 20 with the base cut by 33.33 % (tax code 22)
    {"nfe400-horizonte-duplicatas-volumes.xml",
     S("A Alíquota do ICMS do Código Fiscal [1403] é diferente da Alíquota do XML [0,00] do Item "
       "[HZ-ATF-DX3]. \r\nFaça a correção no Menu Configuração > Cadastros > Código Fiscal."),
     {"1|10|23|1403|5405|60|240|7632|<null>|<null>|<null>|0|0|<null>|0|0|0|<null>",
      "2|11|23|1403|5405|60|120|3294|<null>|<null>|<null>|0|0|<null>|0|0|0|<null>",
      "3|12|22|1102|5101|20|96|1814.4|1239.66|18|223.14|0|0|<null>|0|0|0|<null>"}},
    // normal regime ICMS 00, 10, 20 and 60
    {"nfe310-cordilheira-regime-normal-4-itens.xml",
     S("A Alíquota do ICMS do Código Fiscal [1403] é diferente da Alíquota do XML [0,00] do Item [CD-70418]. "
       "\r\nFaça a correção no Menu Configuração > Cadastros > Código Fiscal."),
     {"1|1|20|1102|5102|00|12|1158|1158|18|208.44|0|0|<null>|0|0|0|<null>",
      "2|2|21|1403|5405|10|40|756|756|18|136.08|1298.66|97.68|71.78|0|0|0|<null>",
      "3|3|22|1102|5102|20|4|851|567.36|18|102.13|0|0|<null>|0|0|0|<null>",
      "4|4|23|1403|5405|60|30|426|<null>|<null>|<null>|0|0|<null>|0|0|0|<null>"}},
    // Simples Nacional from another state: CFOPs 2102 and 2403
    {"nfe310-ribeirao-simples-nacional.XML",
     S("A Alíquota do ICMS do Código Fiscal [2403] é diferente da Alíquota do XML [0,00] do Item [RC-0315]. "
       "\r\nFaça a correção no Menu Configuração > Cadastros > Código Fiscal."),
     {"1|5|25|2102|6102|101|2|778|0|0|0|0|0|<null>|2.56|19.92|0|<null>",
      "2|6|26|2102|6102|102|5|324.5|<null>|<null>|<null>|0|0|<null>|0|0|0|<null>",
      "3|7|27|2403|6403|500|1|259.9|<null>|<null>|<null>|0|0|<null>|0|0|0|<null>"}},
    // NF-e 2.00 within its processing envelope
    {"nfe200-cordilheira-autopecas-nfeproc.xml",
     QString(),
     {"1|26|20|1102|5102|00|12|1038|1038|18|186.84|0|0|<null>|0|0|0|<null>",
      "2|27|21|1403|5403|10|4|848|839.52|18|151.11|1442.13|108.47|71.78|0|0|0|<null>"}},
    // NF-e 2.00, Simples Nacional from another state
    {"nfe200-serrana-simples-nacional-nfe.XML",
     S("A Alíquota do ICMS do Código Fiscal [2102] é diferente da Alíquota do XML [0,00] do Item [SR-1102]. "
       "\r\nFaça a correção no Menu Configuração > Cadastros > Código Fiscal."),
     {"1|29|25|2102|6102|101|10|459|0|0|0|0|0|<null>|2.56|11.75|0|<null>",
      "2|30|26|2102|6102|102|6|231|<null>|<null>|<null>|0|0|<null>|0|0|0|<null>"}},
};

class CadaAmostra : public ItensDasAmostras, public ::testing::WithParamInterface<int> {};

TEST_P(CadaAmostra, ImportsEveryItemUnderItsNumberWithItsTaxColumns) {
    const Amostra_& amostra = kAmostras[GetParam()];
    const QString nome = QString::fromLatin1(amostra.arquivo);
    const auto nota = Nota(nome);

    const Resultado r = ImportaEmLote(nome);

    ASSERT_TRUE(r.importada) << r.erro.toStdString() << r.excecao.toStdString();
    EXPECT_EQ(r.excecao, QString());
    EXPECT_EQ(r.erro, QString());
    EXPECT_EQ(r.advertencia, amostra.advertencia);
    EXPECT_EQ(Linhas(QStringLiteral("select ") + QLatin1String(kColunas) +
                     QStringLiteral(" from FAT_MOVIMENTO_ITEM order by ORDEM")),
              amostra.itens);
    // The header and the options row of the same invoice, as the file gives them.
    const QString chave = QStringLiteral(" where NUMERO_NOTA_FISCAL = %1 and SERIE_NOTA_FISCAL = '%2'")
                              .arg(QString::number(nota->Identificacao->nNF, 'f', 0))
                              .arg(nota->Identificacao->serie);
    EXPECT_EQ(Linhas(QStringLiteral("select TOT_MERCADORIA, TOT_NOTA_FISCAL, NFE_CHAVE_ACESSO from "
                                    "FAT_MOVIMENTO_CAPA") +
                     chave),
              QStringList{QStringLiteral("%1|%2|%3")
                              .arg(QString::number(nota->TotalICMS->vProd, 'g', 15),
                                   QString::number(nota->TotalICMS->vNF, 'g', 15), nota->ChaveDeAcesso())});
    EXPECT_EQ(Conta(QStringLiteral("FAT_PARAMETROS_IMPORTACAO_XML") + chave), 1);
    EXPECT_EQ(Conta(QStringLiteral("FAT_MOVIMENTO_ITEM") + chave), static_cast<int>(nota->Produtos.size()));
    EXPECT_FALSE(dmConexao->EmTransacao());
}

INSTANTIATE_TEST_SUITE_P(Amostras, CadaAmostra, ::testing::Range(0, static_cast<int>(std::size(kAmostras))));

TEST_F(ItensDasAmostras, AMissingItemInABatchNamesItsCodeAndLeavesTheDatabaseAsItWas) {
    // The third item's stock item is known by another code now, and its supplier mapping is gone.
    Executa(QStringLiteral(
        "update PEC_ITEM_ESTOQUE set ITEM_ESTOQUE_PUB = 'MER-30119-A' where ITEM_ESTOQUE = 15"));
    Executa(QStringLiteral("delete from PEC_ITEM_FORNECEDOR where ITEM_ESTOQUE = 15"));
    const QStringList antes = Banco();

    const Resultado r = ImportaEmLote(QStringLiteral("nfe400-meridiano-regime-normal-10-itens.xml"));

    EXPECT_FALSE(r.importada);
    EXPECT_EQ(r.excecao, QString());
    EXPECT_EQ(r.erro, QStringLiteral("ERRO6MER-30119"));
    EXPECT_EQ(Banco(), antes);
    EXPECT_FALSE(dmConexao->EmTransacao());
}

TEST_F(ItensDasAmostras, ARefusedItemUndoesTheInvoiceAndItsBranchRecordsAndTheFileImportsNextTime) {
    // Neither item of this file has a branch record yet; the second one is invoiced in a unit its
    // register cannot convert, so it is refused after the first item's record was created.
    const QString arquivo = QStringLiteral("nfe200-cordilheira-autopecas-nfeproc.xml");
    Executa(QStringLiteral("delete from PEC_ITEM_REVENDA where ITEM_ESTOQUE in (26, 27)"));
    ASSERT_EQ(Conta(QStringLiteral("PEC_ITEM_REVENDA where ITEM_ESTOQUE in (26, 27)")), 0);
    Executa(
        QStringLiteral("update PEC_ITEM_ESTOQUE set UNIDADE_MEDIDA = 'PC', UNIDADE_MEDIDA_CONVERSAO = 'CX' "
                       "where ITEM_ESTOQUE = 27"));
    const QStringList antes = Banco();

    const Resultado recusada = ImportaEmLote(arquivo);

    EXPECT_FALSE(recusada.importada);
    EXPECT_EQ(recusada.excecao, QString());
    EXPECT_TRUE(
        recusada.erro.startsWith(S("[Erro 2627] Unidade de medida do item [CD-77305] do arquivo XML [UN]")))
        << recusada.erro.toStdString();
    EXPECT_EQ(Banco(), antes);

    Executa(
        QStringLiteral("update PEC_ITEM_ESTOQUE set UNIDADE_MEDIDA = 'UN', UNIDADE_MEDIDA_CONVERSAO = null "
                       "where ITEM_ESTOQUE = 27"));
    const Resultado importada = ImportaEmLote(arquivo);

    ASSERT_TRUE(importada.importada) << importada.erro.toStdString() << importada.excecao.toStdString();
    EXPECT_EQ(Linhas(QStringLiteral("select ORDEM, ITEM_ESTOQUE from FAT_MOVIMENTO_ITEM order by ORDEM")),
              (QStringList{QStringLiteral("1|26"), QStringLiteral("2|27")}));
    EXPECT_EQ(Conta(QStringLiteral("PEC_ITEM_REVENDA where ITEM_ESTOQUE in (26, 27)")), 2);
}

TEST_F(ItensDasAmostras, WithAPersonAMissingItemIsRegisteredThroughTheNewItemWindowAndImported) {
    Executa(QStringLiteral(
        "update PEC_ITEM_ESTOQUE set ITEM_ESTOQUE_PUB = 'MER-30119-A' where ITEM_ESTOQUE = 15"));
    Executa(QStringLiteral("delete from PEC_ITEM_FORNECEDOR where ITEM_ESTOQUE = 15"));
    QStringList pedidos;
    const Resultado r = ImportaEmLote(
        QStringLiteral("nfe400-meridiano-regime-normal-10-itens.xml"), [&pedidos](TfrmImportaNFe& d) {
            d.bPbTrasquel = false;
            // The person registers the item the window proposes, under the next number.
            d.IncluiItemNovo = [&pedidos](const TProduto& item, const QString& codigo) {
                pedidos << codigo + QLatin1Char('|') + item.xProd.Value();
                // Written as the window writes it: on the program's connection, in the invoice's transaction.
                dmConexao->SQLConnection->Execute(QStringLiteral(
                    "insert into PEC_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE, ITEM_ESTOQUE_PUB, "
                    "UNIDADE_MEDIDA, CODIGO_TRIBUTACAO_E) values (1, 31, 'MER-30119', 'PC', 21)"));
                return 31;
            };
        });

    ASSERT_TRUE(r.importada) << r.erro.toStdString() << r.excecao.toStdString();
    EXPECT_EQ(pedidos, QStringList{QStringLiteral("MER-30119|Disco de freio ventilado 256mm")});
    EXPECT_EQ(
        dialogos.Shown().front().Message.Text,
        S("Necessário incluir item [MER-30119]. Ou verifique o [Código Substituto] na tela [Manutenção de "
          "itens do XML]"));
    EXPECT_EQ(Linhas(QStringLiteral(
                  "select ITEM_ESTOQUE, CODTRIBUTACAO_ITEM from FAT_MOVIMENTO_ITEM where ORDEM = 3")),
              QStringList{QStringLiteral("31|21")});
    EXPECT_EQ(Conta(QStringLiteral("PEC_ITEM_REVENDA where ITEM_ESTOQUE = 31")), 1);
}

// The person registers the missing item in the new-item window itself, started with what the XML
// says of it, and the import goes on with the new item. On screen for real: the boxes before the
// window are answered as a person would.
TEST_F(ItensDasAmostras, WithAPersonTheNewItemWindowRegistersTheMissingItemAndTheImportGoesOn) {
    Executa(QStringLiteral(
        "update PEC_ITEM_ESTOQUE set ITEM_ESTOQUE_PUB = 'MER-30119-A' where ITEM_ESTOQUE = 15"));
    Executa(QStringLiteral("delete from PEC_ITEM_FORNECEDOR where ITEM_ESTOQUE = 15"));
    Executa(QStringLiteral("insert into GER_FUNCAO_USUARIO (USUARIO, FUNCAO) values (%1, 519)")
                .arg(Aplicacao->Usuario));
    // The items this fixture adds took their numbers without the register's numerator.
    Executa(
        QStringLiteral("update GER_NUMERADOR set PROXIMO_NUMERO = (select max(ITEM_ESTOQUE) + 1 from "
                       "PEC_ITEM_ESTOQUE) where TABELA = 'PEC_ITEM_ESTOQUE'"));
    QString proposto;
    QStringList caixas;
    bool clicando = false;
    QTimer pessoa;
    // The person's clicks are queued, not made inside the tick: a box a click opens runs its own
    // loop, and a tick does not come again while the one before has not returned.
    // Whatever the person's actions raise is noted with the boxes: nothing may leave an event handler.
    const auto anota = [&caixas](const std::function<void()>& acao) {
        try {
            acao();
        } catch (const std::exception& e) {
            caixas << QStringLiteral("raised: ") + QString::fromUtf8(e.what());
        }
    };
    QObject::connect(&pessoa, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* caixa = qobject_cast<QMessageBox*>(modal)) {
            caixas << caixa->text();
            QMetaObject::invokeMethod(caixa, &QMessageBox::accept, Qt::QueuedConnection);
        } else if (auto* janela = qobject_cast<TfrmIncluiItemModal*>(modal); janela && !clicando) {
            clicando = true;
            anota([&] {
                TDataSet& item = janela->Item();
                proposto = item.FieldByName(QStringLiteral("ITEM_ESTOQUE_PUB")).AsString() +
                           QLatin1Char('|') + item.FieldByName(QStringLiteral("DES_ITEM_ESTOQUE")).AsString();
                item.FieldByName(QStringLiteral("MARCA")).SetAsString(QStringLiteral("QLT"));
                item.FieldByName(QStringLiteral("GRUPO")).SetAsInteger(1);
                item.FieldByName(QStringLiteral("PRECO_PUBLICO_ATUAL")).SetAsFloat(310);
                item.FieldByName(QStringLiteral("CODIGO_TRIBUTACAO_E")).SetAsInteger(21);
            });
            QMetaObject::invokeMethod(
                janela,
                [janela, &anota] {
                    anota([janela] { janela->btnOkClick(); });
                    // A save refused once is not tried again: the window is closed and the test
                    // fails on the boxes it showed.
                    if (janela->isVisible()) {
                        janela->done(QDialog::Rejected);
                    }
                },
                Qt::QueuedConnection);
        }
    });
    pessoa.start(20);
    Dialogs().SetMode(TDialogMode::OnScreen);
    const Resultado r = ImportaEmLote(QStringLiteral("nfe400-meridiano-regime-normal-10-itens.xml"),
                                      [](TfrmImportaNFe& d) { d.bPbTrasquel = false; });
    Dialogs().SetMode(TDialogMode::Scripted);
    pessoa.stop();

    ASSERT_TRUE(r.importada) << r.excecao.toStdString() << caixas.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(proposto, QStringLiteral("MER-30119|Disco de freio ventilado 256mm"));
    const QString novo =
        Linhas(
            QStringLiteral("select ITEM_ESTOQUE from PEC_ITEM_ESTOQUE where ITEM_ESTOQUE_PUB = 'MER-30119'"))
            .value(0);
    ASSERT_FALSE(novo.isEmpty());
    EXPECT_EQ(Linhas(QStringLiteral("select ITEM_ESTOQUE from FAT_MOVIMENTO_ITEM where ORDEM = 3")),
              QStringList{novo});
}

// Takes the logged-in user's notice keys (sender and recipient alike) for the given whole seconds
// from the current one on, as notices written a moment earlier would.
void OcupaAvisosDoUsuario(int primeiro, int ultimo) {
    const double agora = std::floor(dmGeral->DataHoraBD(false, true) * 86400.0 + 1e-6);
    for (int segundo = primeiro; segundo <= ultimo; ++segundo) {
        TParams params;
        // The very value the database clock gives for that second.
        params.CreateParam(ftDateTime, QStringLiteral("DATA"))
            .SetAsDateTime(StrToDateTime(DateTimeToStr((agora + segundo) / 86400.0)));
        params.CreateParam(ftInteger, QStringLiteral("USUARIO")).SetAsInteger(Aplicacao->Usuario);
        dmConexao->SQLConnection->Execute(
            QStringLiteral(
                "insert into GER_MENSAGEM (DTA_MENSAGEM, USUARIO_ORIGEM, USUARIO_DESTINO, ASSUNTO, "
                "MENSAGEM, SITUACAO) values (:DATA, :USUARIO, :USUARIO, 'OUTRO AVISO', 'x', 'S')"),
            &params);
    }
}

const char* const kAvisosDePedido =
    "select MENSAGEM from GER_MENSAGEM where ASSUNTO like 'IMPORTA%PEDIDO DO XML%' order by DTA_MENSAGEM";

TEST_F(ItensDasAmostras, TwoInvoicesWithUnfoundOrdersInTheSameSecondBothImportWithTheirNotices) {
    // Every second after the current one is taken: whether the two notices fall in the same second
    // or a later one, the second meets a taken key and steps on to a free one.
    OcupaAvisosDoUsuario(1, 20);

    const Resultado primeira = ImportaEmLote(QStringLiteral("nfe400-meridiano-regime-normal-10-itens.xml"));
    const Resultado segunda = ImportaEmLote(QStringLiteral("nfe310-cordilheira-regime-normal-4-itens.xml"));

    for (const Resultado& r : {primeira, segunda}) {
        EXPECT_TRUE(r.importada) << r.erro.toStdString();
        EXPECT_EQ(r.excecao, QString());
        EXPECT_FALSE(r.advertencia.contains(QStringLiteral("aviso"))) << r.advertencia.toStdString();
    }
    const QStringList avisos = Linhas(QString::fromLatin1(kAvisosDePedido));
    ASSERT_EQ(avisos.size(), 2) << avisos.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(avisos[0].startsWith(S("IMPORTAÇÃO DA NF-E [48213 / "))) << avisos[0].toStdString();
    EXPECT_TRUE(avisos[1].startsWith(S("IMPORTAÇÃO DA NF-E [31862 / "))) << avisos[1].toStdString();
    EXPECT_EQ(Conta(QStringLiteral("FAT_MOVIMENTO_CAPA")), 2);
}

TEST_F(ItensDasAmostras, ANoticeAfterMinutesOfTakenSecondsTakesTheNextFreeOneWithoutAWarning) {
    // A busy run writes its notices ahead of the clock: two minutes of taken seconds, as some hundred
    // invoices imported in one minute leave them, still let the next notice through.
    OcupaAvisosDoUsuario(0, 120);

    const Resultado r = ImportaEmLote(QStringLiteral("nfe400-meridiano-regime-normal-10-itens.xml"));

    EXPECT_TRUE(r.importada) << r.erro.toStdString();
    EXPECT_EQ(r.excecao, QString());
    EXPECT_EQ(r.advertencia, QString());
    EXPECT_EQ(Conta(QStringLiteral("FAT_MOVIMENTO_CAPA")), 1);
    EXPECT_EQ(Linhas(QString::fromLatin1(kAvisosDePedido)).size(), 1);
    // The demo's own messages between its two users are not the run's.
    EXPECT_EQ(Conta(QStringLiteral("GER_MENSAGEM where 41 not in (USUARIO_ORIGEM, USUARIO_DESTINO)")), 122);
}

// The transaction's row holds through one invoice's items only: one dialog's next invoice reads it
// again, here an entry turned exit, whose CFOPs' book then never agrees with the XML's rate.
TEST_F(ItensDasAmostras, OneDialogReadsTheTransactionAgainForItsNextInvoice) {
    TfrmImportaNFe dialogo;
    dialogo.show();
    const Resultado primeira =
        ImportaNoDialogo(dialogo, QStringLiteral("nfe400-meridiano-regime-normal-10-itens.xml"));
    Executa("update FAT_TIPO_TRANSACAO set TIPO = 'S' where TIPO_TRANSACAO = 'P21'");
    dialogo.sPbMsgAdvertTrasquel.clear();
    const Resultado segunda =
        ImportaNoDialogo(dialogo, QStringLiteral("nfe200-cordilheira-autopecas-nfeproc.xml"));
    dialogo.close();

    ASSERT_TRUE(primeira.importada) << primeira.erro.toStdString() << primeira.excecao.toStdString();
    EXPECT_EQ(primeira.advertencia, QString());
    ASSERT_TRUE(segunda.importada) << segunda.erro.toStdString() << segunda.excecao.toStdString();
    EXPECT_TRUE(segunda.advertencia.startsWith(S("A Alíquota do ICMS do Código Fiscal [1403]")))
        << segunda.advertencia.toStdString();
}

// The general library keeps its tax rows only while one invoice's items are imported: a CFOP
// reference changed after an invoice counts for the general look-ups and for the next invoice.
TEST_F(ItensDasAmostras, ACfopReferenceChangedBetweenInvoicesCountsAtOnce) {
    TfrmImportaNFe dialogo;
    dialogo.show();
    const QString meridiano = QStringLiteral("nfe400-meridiano-regime-normal-10-itens.xml");
    const Resultado primeira = ImportaNoDialogo(dialogo, meridiano);
    const int fornecedor = Fornecedor(*Nota(meridiano));
    auto cfop = [&] {
        return dmGeral->RetornaCFO(1, 1, QStringLiteral("SP"), QStringLiteral("P21"), fornecedor, 20,
                                   QLatin1Char('P'), QString(), QStringLiteral("87089990"), 0, 0);
    };
    const int antes = cfop();
    Executa("update FAT_REF_CODIGO_FISCAL set CODFISCAL_OPERACAO = 1403 where CODIGO_TRIBUTACAO_ORI = 20");
    Executa("update FAT_REF_NCM_COD_TRIB set CODFISCAL_OPERACAO = 1403 where COD_TRIBUTACAO_ORI = 20");
    const int depois = cfop();
    const Resultado segunda = ImportaNoDialogo(dialogo, meridiano);
    dialogo.close();

    ASSERT_TRUE(primeira.importada) << primeira.erro.toStdString() << primeira.excecao.toStdString();
    ASSERT_TRUE(segunda.importada) << segunda.erro.toStdString() << segunda.excecao.toStdString();
    EXPECT_EQ(antes, 1102);
    EXPECT_EQ(depois, 1403);
    EXPECT_EQ(Linhas("select CONTADOR, CODFISCAL_OPERACAO, count(*) from FAT_MOVIMENTO_ITEM where "
                     "CODTRIBUTACAO_ITEM = 20 group by CONTADOR, CODFISCAL_OPERACAO order by CONTADOR"),
              (QStringList{QStringLiteral("0|1102|4"), QStringLiteral("1|1403|4")}));
}

}  // namespace

namespace {

// The Meridiano sample imported by the batch into the demo database, posted into parts stock and
// cancelled again.
TEST_F(ItensDasAmostras, ABatchImportedInvoicePostsIntoStockAndItsCancellationBringsTheStockBack) {
    const QString saldo = QStringLiteral(
        "select ITEM_ESTOQUE, QTD_CONTABIL, round(VAL_ESTOQUE, 2) from PEC_ITEM_REVENDA where EMPRESA = 1 "
        "and REVENDA "
        "= 1 and ITEM_ESTOQUE between 13 and 22 order by ITEM_ESTOQUE");
    const QStringList antes = Linhas(saldo);
    ASSERT_TRUE(ImportaEmLote(QStringLiteral("nfe400-meridiano-regime-normal-10-itens.xml")).importada);
    const QStringList capa =
        Linhas(QStringLiteral("select CONTADOR from FAT_MOVIMENTO_CAPA where NUMERO_NOTA_FISCAL = 48213"));
    ASSERT_EQ(capa.size(), 1);
    const int contador = capa[0].toInt();
    auto posta = [&](const char* operacao) {
        return peca->Transaciona_Nota_Fiscal(dmConexao->SQLConnection, 1, 1, 48213, QStringLiteral("1"),
                                             QStringLiteral("P21"), contador, QStringLiteral("ORACLE"),
                                             QString::fromLatin1(operacao), EncodeDate(2026, 3, 14),
                                             QStringLiteral("null"), false);
    };

    ASSERT_EQ(posta("N"), 0) << peca->sPbMensagemTran().toStdString();
    EXPECT_EQ(
        Linhas(QStringLiteral("select STATUS from FAT_MOVIMENTO_CAPA where NUMERO_NOTA_FISCAL = 48213")),
        QStringList{QStringLiteral("F")});
    // The first item had 10 in stock and 24 arrived.
    EXPECT_EQ(Linhas(QStringLiteral("select QTD_CONTABIL from PEC_ITEM_REVENDA where ITEM_ESTOQUE = 13")),
              QStringList{QStringLiteral("34")});
    EXPECT_NE(Linhas(saldo), antes);

    ASSERT_EQ(posta("C"), 0) << peca->sPbMensagemTran().toStdString();
    EXPECT_EQ(
        Linhas(QStringLiteral("select STATUS from FAT_MOVIMENTO_CAPA where NUMERO_NOTA_FISCAL = 48213")),
        QStringList{QStringLiteral("C")});
    EXPECT_EQ(Linhas(saldo), antes);
}

}  // namespace
