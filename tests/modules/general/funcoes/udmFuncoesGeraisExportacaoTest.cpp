// The report exports: the semicolon text file by its naming rules (Windows-1252, CR LF), the
// filter table of a form's controls, the spreadsheet cell table and the detail shares.
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include "FuncoesGeraisNoBanco.h"
#include "modules/general/functions/BuscaUmRegistro.h"
#include "controls/edits/RadioGroup.h"
#include "modules/general/reports/uBuscaDiretorioExportacao.h"
#include "platform/datetime/DateTime.h"
#include "platform/ui/DialogService.h"

namespace {

// Gives each test a master table of two rows and a temporary folder. The exports run for real: the
// tests read the written file back and compare its bytes, or check the last message shown.
class ExportacaoTest : public FuncoesGeraisNoBanco {
protected:
    void SetUp() override {
        FuncoesGeraisNoBanco::SetUp();
        CriaGeral();
        CriaFuncoes();
        // The automatic file name starts with this date, 15122026, and goes on with 7, which gives
        // the 151220267.txt looked for below.
        Aplicacao->DataProcessamento = EncodeDate(2026, 12, 15);
        // Starts without an export folder, so a test that wants the automatic name has to set one.
        Aplicacao->DirArquivosExportacao.clear();
        master.FieldDefs.Add(QStringLiteral("A"), ftInteger);
        master.FieldDefs.Add(QStringLiteral("B"), ftString, 20);
        master.FieldDefs.Add(QStringLiteral("C"), ftInteger);
        // Never filled and not offered by the field picker, as FieldChoiceThroughThePicker shows.
        master.FieldDefs.Add(QStringLiteral("QUEBRA_X"), ftInteger);
        master.CreateDataSet();
        // The two texts are chosen for the export: one contains the separator itself, the other
        // has accented letters that show the encoding.
        Mestre(1, QStringLiteral("x;y"), 3);
        Mestre(2, QStringLiteral("ação"), 4);
    }
    void Mestre(int a, const QString& b, int c) {
        master.Append();
        master.FieldByName(QStringLiteral("A")).SetAsInteger(a);
        master.FieldByName(QStringLiteral("B")).SetAsString(b);
        master.FieldByName(QStringLiteral("C")).SetAsInteger(c);
        master.Post();
    }
    QByteArray Conteudo(const QString& arquivo) {
        QFile f(arquivo);
        // The marker keeps a file that cannot be opened apart from one that exists but is empty.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
    }
    // Answers the export dialog once it is up: the name, or a cancel when empty.
    void Responde(const QString& nome) {
        // Must be called before the export, because the export blocks while its dialog is open.
        // The timer fires inside the dialog's own event loop, when it is the active modal window.
        // The name is captured by value since Responde has returned by then.
        QTimer::singleShot(0, [nome] {
            auto* dialogo = qobject_cast<TfrmBuscaDiretorioExportacao*>(QApplication::activeModalWidget());
            ASSERT_NE(dialogo, nullptr);
            if (nome.isEmpty()) {
                dialogo->BitBtn2->click();
            } else {
                dialogo->edtArquivo->setText(nome);
                dialogo->BitBtn1->click();
            }
        });
    }

    QTemporaryDir pasta;
    TClientDataSet master;
};

TEST_F(ExportacaoTest, ChosenFieldsInFieldOrderWithoutSemicolons) {
    struct Caso {
        const char* campos;
        QByteArray esperado;
    };
    // The list 'C','A' still gives A;C because the order is that of the dataset. Each value is
    // followed by a semicolon, and one inside a value is dropped, so x;y becomes xy. An empty list
    // and the word Cancelou match no field, yet the heading and both rows still write their line
    // ends.
    for (const Caso& caso : {
             Caso{"'C','A'", "A;C;\r\n1;3;\r\n2;4;\r\n"},
             Caso{"'B'", "B;\r\nxy;\r\na\xe7\xe3o;\r\n"},
             Caso{"", "\r\n\r\n\r\n"},
             Caso{"Cancelou", "\r\n\r\n\r\n"},
         }) {
        funcoes->CamposTabelaMaster = QString::fromLatin1(caso.campos);
        // The same name is used for every case, and the exact comparison shows that a new export
        // replaces the old content and does not append to it.
        funcoes->CaminhoeNomeArquivo = pasta.filePath(QStringLiteral("fixo.txt"));
        funcoes->GeraTextoRelatorios(master, false);
        EXPECT_EQ(Conteudo(funcoes->CaminhoeNomeArquivo), caso.esperado) << caso.campos;
        EXPECT_EQ(dialogos.Last().Message.Text,
                  QStringLiteral("Arquivo Texto [%1] gerado.").arg(funcoes->CaminhoeNomeArquivo));
    }
}

// The picker offers the fields in field order, ticked by the current list; OK keeps the ticked
// ones, cancel gives "Cancelou"; a field table not rebuilt refuses the second run.
TEST_F(ExportacaoTest, FieldChoiceThroughThePicker) {
    // This text in the field's message property keeps B out of the picker. The remaining fields
    // keep their position in the dataset, so C is offered as 2 and not as 1.
    master.FieldByName(QStringLiteral("B")).ConstraintErrorMessage = QStringLiteral("NAO MOSTRA");
    // Queues an action to run inside the picker once it is the active modal window, so it has to
    // be called before the selection that opens it. The action is copied into the timer because
    // the temporary passed in is gone by then.
    const auto naJanela = [](const std::function<void(TfrmBuscaUmRegistro&)>& acao) {
        QTimer::singleShot(0, [acao] {
            auto* janela = qobject_cast<TfrmBuscaUmRegistro*>(QApplication::activeModalWidget());
            ASSERT_NE(janela, nullptr);
            acao(*janela);
        });
    };
    funcoes->CamposTabelaMaster = QStringLiteral("'A'");
    // Has to run before each selection, as it builds the empty table that the picker fills.
    funcoes->CriaDatasetCamposArquivo();
    naJanela([](TfrmBuscaUmRegistro& b) {
        EXPECT_EQ(b.windowTitle(), QStringLiteral("Selecione os Campos Pedidos"));
        TClientDataSet& linhas = *b.cdsConsRegistro;
        QStringList vistos;
        for (linhas.First(); !linhas.Eof(); linhas.Next()) {
            // The tick is printed as 1 or 0: A starts ticked because the current list holds it,
            // and C does not.
            vistos << QStringLiteral("%1 %2 %3")
                          .arg(linhas.FieldByName(QStringLiteral("Ordem")).AsInteger())
                          .arg(linhas.FieldByName(QStringLiteral("Campo")).AsString())
                          .arg(linhas.FieldByName(QStringLiteral("Sel")).AsBoolean());
        }
        EXPECT_EQ(vistos, QStringList({"0 A 1", "2 C 0"}));
        // The last row is C. Ticking it and pressing OK turns the list 'A' into 'A','C'.
        linhas.Last();
        linhas.Edit();
        linhas.FieldByName(QStringLiteral("Sel")).SetAsBoolean(true);
        linhas.Post();
        b.btnOk->click();
    });
    funcoes->SelecionaCamposArquivo(master, true, QStringLiteral("Pedidos"));
    EXPECT_EQ(funcoes->CamposTabelaMaster, QStringLiteral("'A','C'"));
    // The field table still holds the rows of the first selection, so a second run without
    // rebuilding it raises an error.
    EXPECT_ANY_THROW(funcoes->SelecionaCamposArquivo(master, true, QStringLiteral("Pedidos")));

    funcoes->CriaDatasetCamposArquivo();
    // Unticking everything and pressing OK gives an empty list, which stays distinct from the word
    // Cancelou stored on a cancel.
    naJanela([](TfrmBuscaUmRegistro& b) { b.btnNenhum->click(), b.btnOk->click(); });
    funcoes->SelecionaCamposArquivo(master, true, QStringLiteral("Pedidos"));
    EXPECT_EQ(funcoes->CamposTabelaMaster, QString());

    funcoes->CamposTabelaDetalhe = QStringLiteral("'A'");
    funcoes->CriaDatasetCamposArquivo();
    naJanela([](TfrmBuscaUmRegistro& b) { b.btnCancel->click(); });
    // With false the result goes to the list of the detail table, and the master's list stays as
    // it was.
    funcoes->SelecionaCamposArquivo(master, false, QStringLiteral("Itens"));
    EXPECT_EQ(funcoes->CamposTabelaDetalhe, QStringLiteral("Cancelou"));
    EXPECT_EQ(funcoes->CamposTabelaMaster, QString());
}

TEST_F(ExportacaoTest, DetailRowsFollowTheirMasterRow) {
    TClientDataSet detalhe;
    detalhe.FieldDefs.Add(QStringLiteral("D"), ftInteger);
    detalhe.FieldDefs.Add(QStringLiteral("E"), ftString, 10);
    // Not in the chosen list, so it must appear neither in the heading nor in the detail lines.
    detalhe.FieldDefs.Add(QStringLiteral("F"), ftString, 10);
    detalhe.CreateDataSet();
    // The loader brings two lines of the current master row.
    const auto carrega = [&] {
        detalhe.EmptyDataSet();
        for (int i = 1; i <= 2; ++i) {
            detalhe.Append();
            detalhe.FieldByName(QStringLiteral("D")).SetAsInteger(master.FieldByName(QStringLiteral("A")).AsInteger() * 10 + i);
            detalhe.FieldByName(QStringLiteral("E")).SetAsString(QStringLiteral("e"));
            detalhe.Post();
        }
        detalhe.First();
    };
    Aplicacao->DirArquivosExportacao = pasta.path() + QLatin1Char('/');
    funcoes->CamposTabelaMaster = QStringLiteral("'A'");
    funcoes->CamposTabelaDetalhe = QStringLiteral("'D','E'");
    funcoes->GeraTextoRelatorios(master, true, &detalhe, carrega);
    // The detail heading follows the master's and opens with a semicolon, while the detail values
    // do not. Both lines of a master row come before the next master row.
    EXPECT_EQ(Conteudo(pasta.filePath(QStringLiteral("151220267.txt"))),
              QByteArray("A;\r\n;D;E\r\n1;\r\n11;e;\r\n12;e;\r\n2;\r\n21;e;\r\n22;e;\r\n"));
    // The loader stays stored after the export. It refers to this test's local datasets, so it may
    // only be called while they exist.
    EXPECT_TRUE(static_cast<bool>(funcoes->vGetFuncaoCarregaTabelaDetalhe));
}

TEST_F(ExportacaoTest, NamingRules) {
    funcoes->CamposTabelaMaster = QStringLiteral("'A'");
    const QString automatico = pasta.filePath(QStringLiteral("151220267.txt"));
    const QString pedido = pasta.filePath(QStringLiteral("pedido.txt"));
    // Rule C asks when told to, even with a folder.
    Aplicacao->DirArquivosExportacao = pasta.path() + QLatin1Char('/');
    // The answer is queued first. The export then opens its dialog, although a folder is set,
    // because its last argument asks for it.
    Responde(pedido);
    funcoes->GeraTextoRelatorios(master, false, true);
    EXPECT_TRUE(QFile::exists(pedido));
    EXPECT_FALSE(QFile::exists(automatico));
    // With false and a folder set, no dialog opens and the file gets the automatic name.
    funcoes->GeraTextoRelatorios(master, false, false);
    EXPECT_TRUE(QFile::exists(automatico));
    // No wait cursor may be left on the application once an export has ended.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // Rule B without a fixed name follows rule A: without a folder it asks; a cancel writes nothing.
    Aplicacao->DirArquivosExportacao.clear();
    Responde(QString());
    // There is neither a folder nor a fixed name, so the dialog opens and is cancelled. The export
    // ends with a message about the required name instead of raising an error.
    funcoes->GeraTextoRelatorios(master, false);
    EXPECT_EQ(dialogos.Last().Message.Text,
              QStringLiteral("Campo requerido não informado. [Diretorio/Nome do arquivo de exportação]"));
}

TEST_F(ExportacaoTest, FolderWithoutWritePermissionIsReported) {
    // The folder does not exist, and the export does not create it. The failure to open the file
    // is reported with the same message as a missing permission.
    funcoes->CaminhoeNomeArquivo = pasta.filePath(QStringLiteral("nao/existe/saida.txt"));
    funcoes->GeraTextoRelatorios(master, false);
    EXPECT_EQ(dialogos.Last().Message.Text,
              QStringLiteral("[Erro 2633] Erro na verificação de Permissão de Leitura e Escrita. O usuário logado não "
                             "tem permissão para efetuar gravações em : [%1]. \r\n Verifique a permissão e tente "
                             "novamente.")
                  .arg(funcoes->CaminhoeNomeArquivo));
    EXPECT_FALSE(QFile::exists(funcoes->CaminhoeNomeArquivo));
}

TEST_F(ExportacaoTest, FilterTableOfTheFormsControls) {
    QWidget form;
    auto* painel = new QWidget(&form);
    // The HelpKeyword property carries the label under which the control's value is listed in the
    // filter table.
    const auto edit = [](QWidget* pai, const char* ajuda, const char* texto) {
        auto* e = new QLineEdit(pai);
        e->setProperty("HelpKeyword", QString::fromLatin1(ajuda));
        e->setText(QString::fromLatin1(texto));
        return e;
    };
    edit(painel, "Cliente", "Joana");
    edit(painel, "", "sem rotulo");
    // Has both a label and a value, so it is left out only because it is hidden.
    edit(painel, "Escondido", "x")->hide();
    auto* marca = new QCheckBox(painel);
    marca->setProperty("HelpKeyword", QStringLiteral("Somente ativos"));
    // No button is chosen, so the table gets the text about no selected item and not an empty
    // value.
    auto* radio = new TRadioGroup(QStringLiteral("Ordem"), {QStringLiteral("Código")}, painel);
    radio->setProperty("HelpKeyword", QStringLiteral("Ordem"));
    auto* lista = new QListWidget(painel);
    lista->setProperty("HelpKeyword", QStringLiteral("Marcas"));
    // All three items are checked, so each gives a row of its own in the table.
    for (const char* item : {"A", "B", "C"}) {
        auto* linha = new QListWidgetItem(QString::fromLatin1(item), lista);
        linha->setFlags(linha->flags() | Qt::ItemIsUserCheckable);
        linha->setCheckState(Qt::Checked);
    }
    auto* grupo = new QGroupBox(painel);
    edit(grupo, "Dentro", "do grupo");
    // The blank label of the lower checked items is stored trimmed, as text fields are.
    funcoes->ExportaFiltro(form, *painel);
    QStringList linhas;
    TClientDataSet& filtro = *funcoes->cdsParametrosRel;
    for (filtro.First(); !filtro.Eof(); filtro.Next()) {
        linhas << filtro.FieldByName(QStringLiteral("NOME_CAMPO")).AsString() + QLatin1Char('=') +
                      filtro.FieldByName(QStringLiteral("VALOR_CAMPO")).AsString();
    }
    // The checked items are listed from last to first, and only the final row, A, carries the
    // label Marcas. The edit without a label and the hidden one are missing, and the edit inside
    // the group box is reached through its container.
    EXPECT_EQ(linhas, (QStringList{QStringLiteral("Cliente=Joana"), QStringLiteral("Somente ativos=False"),
                                   QStringLiteral("Ordem=: Nenhum item selecionado"), QStringLiteral("=C"),
                                   QStringLiteral("=B"), QStringLiteral("Marcas=A"), QStringLiteral("Dentro=do grupo")}));
}

TEST_F(ExportacaoTest, SpreadsheetCellsAreUniquePerSheetAndCell) {
    funcoes->CriaDatasetPlanilhaExcel();
    funcoes->GravaDatasetPlanilhaExcel(QStringLiteral("Plan1"), QStringLiteral("A1"), QStringLiteral("Total"),
                                       QStringLiteral("E"), 0, true, QStringLiteral("Arial"), 10, 0, true, false,
                                       QStringLiteral("2007"));
    // Same sheet and cell as above, with everything else different, so the sheet and cell alone
    // make the key. The second write raises an error, and the count below shows that no extra row
    // is left.
    EXPECT_ANY_THROW(funcoes->GravaDatasetPlanilhaExcel(QStringLiteral("Plan1"), QStringLiteral("A1"), QString(),
                                                        QString(), 0, false, QString(), 0, 0, false, false, QString()));
    EXPECT_EQ(funcoes->cdsPlanilhaExcel->RecordCount(), 1);
}

TEST_F(ExportacaoTest, DetailSharesOfTheSecondTaxation) {
    TdmFuncoesGerais::TValoresDetalhe valores;
    valores.pValorICMS = 10;
    valores.pAliqICMS = 18;
    valores.pBasePis = 1234.5;
    valores.pIsento = -5;
    // Amounts are divided by 4: 10 gives 2.50, and 1234.5 gives 308.625, rounded to 308.63. The
    // rate 18 is not divided. The negative amount becomes 0.00 and not -1.25. The texts use a
    // decimal point.
    auto t = TdmFuncoesGerais::GeraCamposParaTabelaDetalhe(4, 1, valores);
    EXPECT_EQ(t.pValorICMS_str, QStringLiteral("2.50"));
    EXPECT_EQ(t.pAliqICMS_str, QStringLiteral("18.00"));
    EXPECT_EQ(t.pBasePis_Str, QStringLiteral("308.63"));
    EXPECT_EQ(t.pIsento_str, QStringLiteral("0.00"));
    // A count of 0 must not lead to a division by zero: the amounts become 0.00, while the rate is
    // still given in full.
    t = TdmFuncoesGerais::GeraCamposParaTabelaDetalhe(0, 1, valores);
    EXPECT_EQ(t.pValorICMS_str, QStringLiteral("0.00"));
    EXPECT_EQ(t.pAliqICMS_str, QStringLiteral("18.00"));
}

}  // namespace
