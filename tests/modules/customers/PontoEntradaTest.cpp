// The customization entry points of a maintenance window, driven by a plug-in the tests build and lay
// into a program folder of their own.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <sys/stat.h>

#include "ClientesNoBanco.h"
#include "controls/edits/DBDatePicker.h"
#include "controls/edits/DBEdit.h"
#include "modules/customers/MntPadraoAva.h"
#include "modules/customers/uPontoEntrada.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"

namespace {

using nlohmann::ordered_json;

const QString kTitulo = QStringLiteral("Form Manutenção Padrão Avançado");
const QString kCustomizado = kTitulo + QStringLiteral(" - DLL Customizada");

// A register window over a dataset of its own, opened from menu 4711, whose plug-in lies in
// <program folder>/CustomizacaoDLL/customizacao_4711.so.
class PontoEntrada : public ClientesNoBanco {
protected:
    // The window is built here but looks for its plug-in later: two tests rename the file or
    // change its mode after SetUp, and the effect still shows once Mostra has run. Whatever a test
    // wants different about the plug-in or the fields has to be done before Mostra.
    void SetUp() override {
        ClientesNoBanco::SetUp();
        programa = pasta.filePath(QStringLiteral("programa"));
        plugins = programa + QStringLiteral("/CustomizacaoDLL");
        ASSERT_TRUE(QDir().mkpath(plugins));
        // mkpath leaves the mode to the umask, and 002 would give 0775 with group write. A fixed
        // 0755 gives the same start on every machine, which matters because a plug-in that others
        // may write is refused.
        chmod(QFile::encodeName(programa).constData(), 0755);
        chmod(QFile::encodeName(plugins).constData(), 0755);
        LaPlugin(QStringLiteral("customizacao_4711.so"));
        qputenv("QUELTA_LIB_DIR", programa.toUtf8());
        Aplicacao->UltimoMenuChamado = 4711;

        cds.FieldDefs.Add("CODIGO", ftInteger, 0);
        cds.FieldDefs.Add("NOME", ftString, 20);
        cds.FieldDefs.Add("DATA", ftDate, 0);
        cds.CreateDataSet();
        cds.AppendRecord({1, "A", QVariant()});
        cds.First();
        janela = std::make_unique<TfrmMntPadraoAva>();
        janela->dtsCadastro->SetDataSet(&cds);
        auto* campos = new QVBoxLayout(janela->pnlCampos);
        edtCodigo = Edicao<TDBEdit>("edtCodigo", campos);
        edtCodigo->SetDataSource(janela->dtsCadastro);
        edtCodigo->SetDataField(QStringLiteral("CODIGO"));
        edtComSaida = Edicao<TDBEdit>("edtComSaida", campos);
        edtComSaida->SetDataSource(janela->dtsCadastro);
        edtComSaida->SetDataField(QStringLiteral("NOME"));
        // The plug-in names edtComSaida among the fields to hook; this mark gives it an exit
        // handler of its own, so the window has to pass it over.
        MarcaSaidaPropria(*edtComSaida);
        dtpData = new TDBDatePicker(janela->pnlCampos);
        dtpData->setObjectName(QStringLiteral("dtpData"));
        dtpData->SetDataSource(janela->dtsCadastro);
        dtpData->SetDataField(QStringLiteral("DATA"));
        campos->addWidget(dtpData);
        cbxTipo = new QComboBox(janela->pnlCampos);
        cbxTipo->setObjectName(QStringLiteral("cbxTipo"));
        // The answer "B" has to choose "B=Beta" at index 2. "Bx" comes first and starts with the
        // same letter, so a search by prefix would stop at index 0.
        cbxTipo->addItems({QStringLiteral("Bx"), QStringLiteral("A=Alfa"), QStringLiteral("B=Beta")});
        campos->addWidget(cbxTipo);
        // These three plain fields are the test's channel to the plug-in, which sees the form only
        // as names and values: edtResposta tells it what to answer, edtEco receives the request
        // and edtContador counts the calls. Their object names must match those in the plug-in.
        edtResposta = Edicao<QLineEdit>("edtResposta", campos);
        edtEco = Edicao<QLineEdit>("edtEco", campos);
        edtContador = Edicao<QLineEdit>("edtContador", campos);
    }
    // The window goes before the base fixture is torn down, and the variable is removed so that a
    // later test in the same process does not look into this folder.
    void TearDown() override {
        janela.reset();
        qunsetenv("QUELTA_LIB_DIR");
        ClientesNoBanco::TearDown();
    }

    void LaPlugin(const QString& nome) {
        const QString arquivo = plugins + QLatin1Char('/') + nome;
        ASSERT_TRUE(QFile::copy(QStringLiteral(PLUGIN_CUSTOMIZACAO_TESTE), arquivo));
        chmod(QFile::encodeName(arquivo).constData(), 0755);
    }

    // The panel is the parent and deletes the field with the window, so the fixture's raw pointers
    // end with janela. The object name is the key under which request and answer carry the field.
    template <typename Edit>
    Edit* Edicao(const char* nome, QVBoxLayout* campos) {
        auto* edicao = new Edit(janela->pnlCampos);
        edicao->setObjectName(QString::fromLatin1(nome));
        campos->addWidget(edicao);
        return edicao;
    }

    void Mostra() {
        janela->show();
        janela->activateWindow();
        // setFocus gives no focus in a window that is not active or on a page that is not shown,
        // so Deixa depends on both steps here.
        ASSERT_TRUE(QTest::qWaitForWindowActive(janela.get()));
        janela->pgePrincipal->setCurrentWidget(janela->tabManutencao);
    }

    // Focus moves from one field to another, as the user's Tab does.
    void Deixa(QWidget* campo, QWidget* destino) {
        campo->setFocus();
        // A field that never had focus raises no exit either. Without this check the tests that
        // expect the plug-in to stay silent could pass for the wrong reason.
        ASSERT_TRUE(campo->hasFocus());
        destino->setFocus();
    }

    // The request the plug-in last received.
    ordered_json Pedido() const { return ordered_json::parse(edtEco->text().toStdString()); }

    QTemporaryDir pasta;
    QString programa;
    QString plugins;
    TClientDataSet cds;
    std::unique_ptr<TfrmMntPadraoAva> janela;
    TDBEdit* edtCodigo;
    TDBEdit* edtComSaida;
    TDBDatePicker* dtpData;
    QComboBox* cbxTipo;
    QLineEdit* edtResposta;
    QLineEdit* edtEco;
    QLineEdit* edtContador;
};

TEST_F(PontoEntrada, APluginHooksItsFieldsAndItsAnswerFillsTheWindow) {
    Aplicacao->Desenvolvimento = QStringLiteral("S");
    Aplicacao->GrupoUsu = 0;
    Mostra();
    EXPECT_EQ(janela->windowTitle(), kCustomizado);
    EXPECT_FALSE(janela->btnPontoEntrada->isHidden());
    EXPECT_EQ(edtCodigo->toolTip(), QStringLiteral("Campo de ponto de entrada: (edtCodigo)"));
    EXPECT_TRUE(dialogos.Shown().empty());

    cds.Edit();
    // The plug-in hands these pairs back: B must select "B=Beta", 77 must reach CODIGO, and the
    // date is read day first as 5 March. No control is called edtNada, and the pairs after it must
    // still be applied.
    edtResposta->setText(
        QStringLiteral(R"([{"cbxTipo":"B","edtNada":"x"},{"edtCodigo":"77"},{"dtpData":"05/03/2026"}])"));
    // Another menu opened since: the window keeps the plug-in of its own menu.
    Aplicacao->UltimoMenuChamado = 9999;
    Deixa(edtCodigo, edtResposta);
    EXPECT_EQ(edtContador->text(), QStringLiteral("1"));  // named twice, hooked once
    const ordered_json pedido = Pedido();
    std::vector<std::string> chaves;
    for (auto par = pedido.begin(); par != pedido.end(); ++par) {
        chaves.push_back(par.key());
    }
    EXPECT_EQ(chaves, (std::vector<std::string>{"FORMNAME", "CAMPOCHAMADADLL", "EMPRESA", "REVENDA", "VALORESCAMPOS"}));
    EXPECT_EQ(pedido["FORMNAME"], kCustomizado.toStdString());
    EXPECT_EQ(pedido["CAMPOCHAMADADLL"], "edtCodigo");
    EXPECT_EQ(pedido["EMPRESA"], "1");
    EXPECT_EQ(pedido["REVENDA"], "1");
    // The values were taken before the answer was applied, hence code 1 and not 77.
    const ordered_json& valores = pedido["VALORESCAMPOS"][0];
    EXPECT_EQ(valores["edtCodigo"], "1");
    EXPECT_EQ(valores["edtComSaida"], "A");
    EXPECT_EQ(valores["dtpData"], "");  // no date
    EXPECT_EQ(valores["cbxTipo"], "Bx");
    EXPECT_EQ(valores.size(), 7u);

    EXPECT_EQ(cbxTipo->currentText(), QStringLiteral("B=Beta"));
    EXPECT_EQ(cds.FieldByName(QStringLiteral("CODIGO")).AsInteger(), 77);
    EXPECT_EQ(cds.FieldByName(QStringLiteral("DATA")).AsDateTime(), EncodeDate(2026, 3, 5));

    // A field with an exit handler of its own is not hooked.
    edtResposta->clear();
    Deixa(edtComSaida, edtResposta);
    EXPECT_EQ(edtContador->text(), QStringLiteral("1"));

    // A custom button calls the plug-in under its own name.
    QPushButton* calcular = janela->PontoEntrada().findChild<QPushButton*>(QStringLiteral("btnCalcular"));
    ASSERT_NE(calcular, nullptr);
    // edtResposta is empty now, so this call changes just edtEco and the counter: the counter
    // field holds "1" and the plug-in returns 1 + 1.
    calcular->click();
    EXPECT_EQ(edtContador->text(), QStringLiteral("2"));
    EXPECT_EQ(Pedido()["CAMPOCHAMADADLL"], "btnCalcular");
    EXPECT_EQ(Pedido()["VALORESCAMPOS"][0]["dtpData"], "05/03/2026");
}

TEST_F(PontoEntrada, AValueAFieldRefusesStopsTheRestOfTheAnswer) {
    Mostra();
    struct Caso {
        bool editando;
        const char* resposta;
        const char* erro;
        int tipo;
    };
    // The pairs are applied in order up to the first one refused, and those before it stay. Case
    // one: Z matches no item and leaves index -1 without an error, the 31st of February is
    // refused, 99 never arrives. Case two: A gives index 1, 99 is refused outside edit mode, and B
    // never arrives.
    const Caso casos[] = {
        {true, R"([{"cbxTipo":"Z"},{"dtpData":"31/02/2026"},{"edtCodigo":"99"}])", "31/02/2026", -1},
        {false, R"([{"cbxTipo":"A"},{"edtCodigo":"99"},{"cbxTipo":"B"}])", "Dataset not in edit or insert mode", 1},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.resposta);
        const size_t antes = dialogos.Shown().size();
        if (caso.editando) {
            cds.Edit();
        } else {
            // The first case left the dataset in edit mode; Cancel takes it out again.
            cds.Cancel();
        }
        edtResposta->setText(QString::fromUtf8(caso.resposta));
        Deixa(edtCodigo, edtResposta);
        ASSERT_EQ(dialogos.Shown().size(), antes + 1);
        EXPECT_EQ(dialogos.Last().Message.Type, mtError);
        EXPECT_TRUE(dialogos.Last().Message.Text.contains(QString::fromUtf8(caso.erro)))
            << dialogos.Last().Message.Text.toStdString();
        EXPECT_EQ(cbxTipo->currentIndex(), caso.tipo);
        EXPECT_EQ(cds.FieldByName(QStringLiteral("CODIGO")).AsInteger(), 1);
    }
}

TEST_F(PontoEntrada, APluginNamedInAnotherLetterCaseIsNoCustomization) {
    // The name is compared letter for letter. A plug-in that is not found leaves the plain title
    // and raises no dialog, unlike one that is refused.
    QFile::rename(plugins + QStringLiteral("/customizacao_4711.so"), plugins + QStringLiteral("/Customizacao_4711.so"));
    Mostra();
    EXPECT_EQ(janela->windowTitle(), kTitulo);
    EXPECT_TRUE(janela->btnPontoEntrada->isHidden());
    EXPECT_TRUE(janela->PontoEntrada().JsonDLL.is_null());
    EXPECT_TRUE(dialogos.Shown().empty());
}

TEST_F(PontoEntrada, APluginOthersMayChangeIsRefusedWithItsReasonAndHooksNothing) {
    chmod(QFile::encodeName(plugins + QStringLiteral("/customizacao_4711.so")).constData(), 0775);
    Mostra();
    ASSERT_FALSE(dialogos.Shown().empty());
    EXPECT_EQ(dialogos.Last().Message.Type, mtWarning);
    EXPECT_TRUE(dialogos.Last().Message.Text.contains(QStringLiteral("pode ser alterada por outros usuários")))
        << dialogos.Last().Message.Text.toStdString();
    EXPECT_TRUE(janela->PontoEntrada().JsonDLL.is_null());
    Deixa(edtCodigo, edtResposta);
    EXPECT_TRUE(edtContador->text().isEmpty());
}

TEST_F(PontoEntrada, CustomButtonsStackInTheListingsOrderAndABadNameStopsThem) {
    TPontoEntrada& pontos = janela->PontoEntrada();
    // The window is not shown, so the listing set here by hand is the one used. In TEXTO a
    // semicolon parts caption and name: "Preço;btnPreco" takes btnPreco and passes over EVENTO,
    // while an entry without a semicolon is named by EVENTO.
    pontos.JsonDLL = ordered_json::parse(
        R"({"BOTAOCUSTOMIZADO":[{"TEXTO":"Preço;btnPreco","EVENTO":"ignorado"},{"TEXTO":"Dois","EVENTO":"btnDois"},)"
        R"({"TEXTO":"Três","EVENTO":"btnTres"}]})");
    pontos.MontaFormPontoEntrada();
    EXPECT_EQ(pontos.windowTitle(), QStringLiteral("Ponto de entrada"));
    const QList<QPushButton*> botoes = pontos.pnlPontoEntrada->findChildren<QPushButton*>();
    ASSERT_EQ(botoes.size(), 3);
    const QStringList esperados[] = {{"btnPreco", "Preço"}, {"btnDois", "Dois"}, {"btnTres", "Três"}};
    // Each button must start where the one above ends. With heights of 23 the tops would be 0, 23
    // and 46 and the panel at least 69 high; the real heights are added up because a button may be
    // taller.
    int topo = 0;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(botoes[i]->objectName(), esperados[i][0]);
        EXPECT_EQ(botoes[i]->text(), esperados[i][1]);
        EXPECT_EQ(botoes[i]->y(), topo);
        EXPECT_GE(botoes[i]->height(), 23);
        topo += botoes[i]->height();
    }
    // Every button stays inside the panel, and the panel inside the window.
    EXPECT_GE(pontos.pnlPontoEntrada->height(), topo);
    EXPECT_EQ(pontos.size(), pontos.pnlPontoEntrada->size() + QSize(2, 2));

    TPontoEntrada outros;
    outros.JsonDLL = ordered_json::parse(
        R"({"BOTAOCUSTOMIZADO":[{"TEXTO":"Um","EVENTO":"btnUm"},{"TEXTO":"Mau","EVENTO":"1 mau"},)"
        R"({"TEXTO":"Três","EVENTO":"btnTres"}]})");
    // "1 mau" begins with a digit and holds a blank. The exception leaves the listing half built:
    // btnUm stays, the bad entry gives no button and btnTres is never reached, hence the one
    // button counted below.
    try {
        outros.MontaFormPontoEntrada();
        ADD_FAILURE() << "a bad component name was taken";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("'1 mau' is not a valid component name"));
    }
    EXPECT_EQ(outros.pnlPontoEntrada->findChildren<QPushButton*>().size(), 1);
}

}  // namespace
