// The item-mapping window over a list built as the mapping step builds it: the divergence
// messages, the stock item picked through the search, the keys, and the window as drawn.
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <array>

#include "ItensNoBanco.h"
#include "controls/edits/DBCheckBoxQOR.h"
#include "controls/edits/DBEdit.h"
#include "itemdialogs/MntItemXML.h"
#include "itemdialogs/SelUmItem.h"
#include "platform/data/ClientDataSet.h"

namespace {

class MntItemXML : public ItensNoBanco {
protected:
    void SetUp() override {
        ItensNoBanco::SetUp();
        lista.AddField(QStringLiteral("ORDEM"), ftInteger);
        lista.AddField(QStringLiteral("NUMERONF_XML"), ftString, fkData, 50);
        lista.AddField(QStringLiteral("ITEM_ESTOQUE_XML"), ftString, fkData, 40);
        lista.AddField(QStringLiteral("DES_ITEM_ESTOQUE_XML"), ftString, fkData, 500);
        lista.AddField(QStringLiteral("ITEM_ESTOQUE"), ftString, fkData, 40);
        lista.AddField(QStringLiteral("DES_ITEM_ESTOQUE"), ftString, fkData, 500);
        for (const char* nome : {"CEST_XML", "NCM_XML", "EXTIPI_XML", "CEST_CAD", "NCM_CAD", "EXTIPI_CAD"}) {
            lista.AddField(QString::fromLatin1(nome), ftInteger);
        }
        lista.AddField(QStringLiteral("SUBSTITUIR_ITEM_CADASTRADO"), ftString, fkData, 1);
        lista.AddField(QStringLiteral("TEM_PEC_ITEM_FORNECEDOR"), ftString, fkData, 1);
        lista.CreateDataSet();
        lista.SetIndexFieldNames(QStringLiteral("ITEM_ESTOQUE_XML"));
        // ORDEM, XML code, description, stock code, CEST, NCM, EXTIPI of the XML and of the register.
        Linha(0, "ZX-900", "JUNTA", "ZX-900", {1000000, 87083090, 1}, {1000001, 87083090, 2});
        Linha(1, "AB-100", "FILTRO", "AB-100", {0, 84212300, 0}, {0, 84212300, 5});
        Linha(2, "CD-200", "CORREIA", "CD-200", {0, 1, 1}, {0, 2, 1});
        lista.First();
    }
    void Linha(int ordem, const char* xml, const char* descricao, const char* codigo,
               std::array<int, 3> doXml, std::array<int, 3> cadastro) {
        lista.Append();
        const auto campo = [this](const char* nome, const QVariant& valor) {
            lista.FieldByName(QString::fromLatin1(nome)).SetValue(valor);
        };
        campo("ORDEM", ordem);
        campo("NUMERONF_XML", QStringLiteral("123-1"));
        campo("ITEM_ESTOQUE_XML", QString::fromLatin1(xml));
        campo("DES_ITEM_ESTOQUE_XML", QString::fromLatin1(descricao));
        campo("ITEM_ESTOQUE", QString::fromLatin1(codigo));
        campo("CEST_XML", doXml[0]);
        campo("NCM_XML", doXml[1]);
        campo("EXTIPI_XML", doXml[2]);
        campo("CEST_CAD", cadastro[0]);
        campo("NCM_CAD", cadastro[1]);
        campo("EXTIPI_CAD", cadastro[2]);
        campo("SUBSTITUIR_ITEM_CADASTRADO", QStringLiteral("N"));
        lista.Post();
    }
    // The window as the mapping step makes it.
    std::unique_ptr<TfrmMntItemXML> Janela() {
        auto janela = std::make_unique<TfrmMntItemXML>();
        janela->dtsCadastro->SetDataSet(&lista);
        return janela;
    }
    QStringList MensagensDaLinha(TfrmMntItemXML& janela) {
        return {janela.edtmsgcest->text(), janela.edtmsgncm->text(), janela.edtMsgEXTIPI->text()};
    }

    TClientDataSet lista;
};

TEST_F(MntItemXML, DivergenceMessagesFollowEveryRow) {
    auto janela = Janela();
    janela->show();
    ASSERT_EQ(lista.FieldByName(QStringLiteral("ORDEM")).AsInteger(), 0);
    EXPECT_EQ(MensagensDaLinha(*janela), (QStringList{QStringLiteral("Divergências do CEST"), QString(),
                                                      QStringLiteral("Divergências do EXTIPI")}));
    // EXTIPI of the XML is not 1 here: no EXTIPI message, whatever the row before showed.
    lista.Next();
    EXPECT_EQ(lista.FieldByName(QStringLiteral("ORDEM")).AsInteger(), 1);
    EXPECT_EQ(MensagensDaLinha(*janela), (QStringList{QString(), QString(), QString()}));
    lista.Next();
    EXPECT_EQ(MensagensDaLinha(*janela),
              (QStringList{QString(), QStringLiteral("Divergências do NCM"), QString()}));
    janela->hide();
}

TEST_F(MntItemXML, StockItemPickedInTheSearchIsWrittenIntoTheRow) {
    auto janela = Janela();
    janela->show();
    QuandoAbrir<TfrmSelUmItem>([](TfrmSelUmItem& busca) {
        EXPECT_TRUE(busca.btnIncluirItem->isVisible());
        busca.edtCodigo->setText(QStringLiteral("CD-44120"));
        busca.btnProcurarClick();
        busca.btnOkClick();
    });
    janela->BitBtn1Click();
    EXPECT_EQ(lista.State(), dsEdit);
    janela->dbchkSUBSTITUIR_ITEM_CADASTRADO->click();
    lista.Post();
    EXPECT_EQ(lista.FieldByName(QStringLiteral("ITEM_ESTOQUE_XML")).AsString(), QStringLiteral("ZX-900"));
    QStringList valores;
    for (const char* nome : {"ITEM_ESTOQUE", "DES_ITEM_ESTOQUE", "NCM_CAD", "CEST_CAD", "EXTIPI_CAD",
                             "SUBSTITUIR_ITEM_CADASTRADO"}) {
        valores.append(lista.FieldByName(QString::fromLatin1(nome)).AsString());
    }
    EXPECT_EQ(valores.join(QLatin1Char('|')),
              QStringLiteral("CD-44120|Pastilha de freio dianteira jogo|87083090|0|0|S"));
    // The row now agrees with the register on NCM; the EXTIPI of the XML (1) differs from none.
    EXPECT_EQ(MensagensDaLinha(*janela), (QStringList{QStringLiteral("Divergências do CEST"), QString(),
                                                      QStringLiteral("Divergências do EXTIPI")}));
    // A stock item that no longer exists leaves the row unchanged, in edit.
    EXPECT_FALSE(janela->SubstituiPor(999));
    EXPECT_EQ(lista.State(), dsEdit);
    EXPECT_EQ(lista.FieldByName(QStringLiteral("ITEM_ESTOQUE")).AsString(), QStringLiteral("CD-44120"));
    lista.Cancel();
    janela->hide();
}

// The window's create handler does nothing, so it never made the list of designed titles: F8 and
// a title click order the list and mark the title from the designed columns instead.
TEST_F(MntItemXML, F8AndTitleClickOrderTheListWithoutTheCreateHandlersTitles) {
    auto janela = Janela();
    janela->show();
    EXPECT_FALSE(janela->LstNomeCol);
    EXPECT_EQ(lista.IndexFieldNames(), QStringLiteral("ORDEM"));
    janela->grdCadastroTituloClick(1);
    EXPECT_EQ(lista.IndexFieldNames(), QStringLiteral("ITEM_ESTOQUE_XML"));
    EXPECT_EQ(janela->TituloColuna(1), QStringLiteral("Código XML[*]"));
    QTest::keyClick(janela->DBEdit6, Qt::Key_F8);
    EXPECT_EQ(lista.IndexFieldNames(), QStringLiteral("ORDEM"));
    EXPECT_EQ(janela->TituloColuna(0), QStringLiteral("Ordem[*]"));
    EXPECT_EQ(janela->TituloColuna(1), QStringLiteral("Código XML"));
    EXPECT_TRUE(janela->edtProcura->hasFocus() || !janela->edtProcura->isVisible());
    janela->hide();
}

TEST_F(MntItemXML, ShowBuildsTheViewAndClosingKeepsTheListAsLeft) {
    auto janela = Janela();
    janela->show();
    EXPECT_FALSE(janela->grdCadastro->isVisible());
    EXPECT_EQ(janela->grdCadastroTV->model()->columnCount(), 5);
    EXPECT_TRUE(janela->grdCadastroTV->isColumnHidden(0));
    EXPECT_EQ(janela->grdCadastroTV->model()->headerData(3, Qt::Horizontal).toString(),
              QStringLiteral("Código Substituto"));
    EXPECT_EQ(janela->TituloRelatorio(), QStringLiteral("Itens XML"));
    EXPECT_TRUE(TemDesenho(*janela));
    // Down in an edit moves to the next row.
    QTest::keyClick(janela->DBEdit6, Qt::Key_Down);
    EXPECT_EQ(lista.FieldByName(QStringLiteral("ORDEM")).AsInteger(), 1);
    lista.Edit();
    lista.FieldByName(QStringLiteral("SUBSTITUIR_ITEM_CADASTRADO")).SetAsString(QStringLiteral("S"));
    janela->close();
    EXPECT_TRUE(dialogos.Shown().empty());
    EXPECT_FALSE(janela->isVisible());
    EXPECT_EQ(lista.State(), dsEdit);
    lista.Post();
}

}  // namespace
