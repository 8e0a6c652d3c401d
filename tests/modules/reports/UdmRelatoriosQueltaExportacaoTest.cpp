// Export of report rows to text: the chosen-columns list, the file name from the export folder,
// the master and detail lines written and read back.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

#include "core/context/uAplicacao.h"
#include "modules/general/functions/BuscaUmRegistro.h"
#include "modules/reports/UdmRelatoriosQuelta.h"
#include "platform/data/Field.h"
#include "platform/datetime/DateTime.h"
#include "support/ConexaoDeTeste.h"
#include "support/PrintQString.h"
#include "support/ScriptedDialogs.h"

namespace {

// Checks the text export by running it over two small in-memory datasets and reading the resulting
// file back line by line. Master and detail are linked by TITULO, and CarregaDetalhe is the
// callback that narrows the detail to the current master row. The file goes to a temporary folder
// under a name derived from the date and user fixed in SetUp, so Arquivo can expect one constant
// name. Messages shown by the export are read from dialogos.
class ExportacaoRelatorioTest : public ConexaoDeTeste {
protected:
    void SetUp() override {
        ConexaoDeTeste::SetUp();
        relatorios = std::make_unique<TdmRelatoriosQuelta>();
        // The setting carries its own trailing slash, so the path in the final message equals
        // pasta.filePath of the file name.
        Aplicacao->DirArquivosExportacao = pasta.path() + QLatin1Char('/');
        // Date and user make up the file name: 5 January 2024 and user 7 give 050120247.txt, the
        // name Arquivo opens.
        Aplicacao->DataProcessamento = EncodeDate(2024, 1, 5);
        Aplicacao->Usuario = 7;
        mestre.FieldDefs.Add(QStringLiteral("TITULO"), ftInteger);
        mestre.FieldDefs.Add(QStringLiteral("NOME_CLIENTE"), ftString, 40);
        mestre.FieldDefs.Add(QStringLiteral("DES_VEICULO"), ftString, 40);
        mestre.CreateDataSet();
        // The texts hold separators and line breaks on purpose. In the expected lines the client
        // name keeps its semicolon, while in DES_VEICULO the semicolon and the CRLF each become a
        // space, hence the two spaces in "Sedan  prata".
        mestre.AppendRecord({1, QStringLiteral("Ana; Lima"), QStringLiteral("Sedan;\r\nprata")});
        mestre.AppendRecord({2, QStringLiteral("Bruno\r\nSouza"), QString()});
        detalhe.FieldDefs.Add(QStringLiteral("TITULO"), ftInteger);
        detalhe.FieldDefs.Add(QStringLiteral("PARCELA"), ftInteger);
        detalhe.FieldDefs.Add(QStringLiteral("VALOR"), ftFloat);
        detalhe.CreateDataSet();
        // Only title 1 has detail rows; title 2 covers the empty detail in the tests below.
        detalhe.AppendRecord({1, 1, 10.5});
        detalhe.AppendRecord({1, 2, 20.0});
    }
    void TearDown() override {
        relatorios.reset();
        ConexaoDeTeste::TearDown();
    }
    // The detail rows of the current master row, from the first.
    void CarregaDetalhe() {
        detalhe.SetFiltered(false);
        const int titulo = mestre.FieldByName(QStringLiteral("TITULO")).AsInteger();
        // The title number is captured by value, so the filter stays on that title when the master
        // moves and must be loaded again for each master row.
        detalhe.OnFilterRecord = [titulo](TDataSet& d, bool& aceita) {
            aceita = d.FieldByName(QStringLiteral("TITULO")).AsInteger() == titulo;
        };
        detalhe.SetFiltered(true);
        detalhe.First();
    }
    QStringList Arquivo() {
        QFile arquivo(pasta.filePath(QStringLiteral("050120247.txt")));
        EXPECT_TRUE(arquivo.open(QIODevice::ReadOnly));
        // A file that ends in CRLF leaves one empty string after the split. Taking it off here
        // also proves that the last line was terminated; an empty file yields an empty list.
        QStringList linhas = QString::fromLatin1(arquivo.readAll()).split(QStringLiteral("\r\n"));
        EXPECT_EQ(linhas.takeLast(), QString());
        return linhas;
    }

    QTemporaryDir pasta;
    ScriptedDialogs dialogos;
    std::unique_ptr<TdmRelatoriosQuelta> relatorios;
    TClientDataSet mestre;
    TClientDataSet detalhe;
};

TEST_F(ExportacaoRelatorioTest, ChosenColumnsListMatchesWholeNamesOnly) {
    // Names are stored in quotes and separated by commas. CLIENTE is only the tail of
    // 'NOME_CLIENTE', so it must not count as chosen.
    const QString lista = QStringLiteral("'TITULO','NOME_CLIENTE'");
    EXPECT_TRUE(TdmRelatoriosQuelta::EncontrouCampo(lista, QStringLiteral("TITULO")));
    EXPECT_TRUE(TdmRelatoriosQuelta::EncontrouCampo(lista, QStringLiteral("NOME_CLIENTE")));
    EXPECT_FALSE(TdmRelatoriosQuelta::EncontrouCampo(lista, QStringLiteral("CLIENTE")));
    EXPECT_FALSE(TdmRelatoriosQuelta::EncontrouCampo(QStringLiteral("Cancelou"), QStringLiteral("TITULO")));
    // A CRLF pair becomes a single space, and so does a lone LF.
    EXPECT_EQ(TdmRelatoriosQuelta::RemoveCRLF(QStringLiteral("a\r\nb\nc")), QStringLiteral("a b c"));
}

TEST_F(ExportacaoRelatorioTest, MasterAndDetailLinesWrittenToTheFolderFile) {
    // The list puts TITULO last, yet the file starts with it: the columns follow the order of the
    // dataset's fields, and the list only says which ones to write.
    relatorios->CamposTabelaMaster = QStringLiteral("'NOME_CLIENTE','DES_VEICULO','TITULO'");
    relatorios->CamposTabelaDetalhe = QStringLiteral("'PARCELA','VALOR'");
    relatorios->GeraTextoRelatorios(mestre, true, &detalhe, [this] { CarregaDetalhe(); }, false, nullptr);
    // The second title has no detail rows: no line at all.
    EXPECT_EQ(Arquivo(), (QStringList{QStringLiteral("TITULO;NOME_CLIENTE;DES_VEICULO;"),
                                      QStringLiteral(";PARCELA;VALOR"), QStringLiteral("1;Ana; Lima;Sedan  prata;"),
                                      QStringLiteral(";1;10,5"), QStringLiteral(";2;20")}));
    EXPECT_EQ(dialogos.Last().Message.Text, QStringLiteral("Arquivo Texto [%1] gerado.")
                                                .arg(pasta.filePath(QStringLiteral("050120247.txt"))));
}

TEST_F(ExportacaoRelatorioTest, MasterOnlyFormAppendsWithoutAHeader) {
    relatorios->CamposTabelaMaster = QStringLiteral("'TITULO','NOME_CLIENTE'");
    const TFunWriteLn nenhuma;
    relatorios->GeraTextoRelatorios(mestre, false, nenhuma, false, false);
    // Differs from the previous call only in the fourth argument, which adds the rows to the
    // existing file and leaves the header out. The file then holds one header and the two rows
    // twice.
    relatorios->GeraTextoRelatorios(mestre, false, nenhuma, true, false);
    const QStringList linhas = {QStringLiteral("1;Ana; Lima;"), QStringLiteral("2;Bruno Souza;")};
    EXPECT_EQ(Arquivo(), QStringList{QStringLiteral("TITULO;NOME_CLIENTE;")} + linhas + linhas);
    EXPECT_TRUE(dialogos.Shown().empty());

    // A missing export folder stops before any file is touched.
    Aplicacao->DirArquivosExportacao = pasta.filePath(QStringLiteral("nao-existe/"));
    relatorios->GeraTextoRelatorios(mestre, false, nenhuma, false, true);
    EXPECT_EQ(dialogos.Last().Message.Text,
              QStringLiteral("Diretório [%1] não existe.").arg(Aplicacao->DirArquivosExportacao));
}

TEST_F(ExportacaoRelatorioTest, OneLinePerMasterOrPerDetailRow) {
    relatorios->CamposTabelaMaster = QStringLiteral("'TITULO'");
    relatorios->CamposTabelaDetalhe = QStringLiteral("'PARCELA','VALOR'");
    // With up to 3 details on a line, the header repeats PARCELA;VALOR three times. Title 1 fills
    // two of the groups, and title 2, having none, is just "2;".
    relatorios->GeraTextoRelatoriosUmaLinha(mestre, true, &detalhe, [this] { CarregaDetalhe(); }, 3, false);
    EXPECT_EQ(Arquivo(), (QStringList{QStringLiteral("TITULO;;PARCELA;VALOR;;PARCELA;VALOR;;PARCELA;VALOR;;"),
                                      QStringLiteral("1;;1;10,5;;2;20;"), QStringLiteral("2;")}));

    // The last argument now asks for a line per detail row, so title 1 gives two lines and title 2
    // disappears. The earlier content is replaced, not extended.
    relatorios->GeraTextoRelatoriosUmaLinha(mestre, true, &detalhe, [this] { CarregaDetalhe(); }, 3, true);
    EXPECT_EQ(Arquivo(), (QStringList{QStringLiteral("TITULO;;PARCELA;VALOR;;"), QStringLiteral("1;;1;10,5;"),
                                      QStringLiteral("1;;2;20;")}));

    // Without a detail table the master rows are written as they are.
    relatorios->GeraTextoRelatoriosUmaLinha(mestre, false, nullptr, {}, 3, true);
    EXPECT_EQ(Arquivo(), (QStringList{QStringLiteral("TITULO;"), QStringLiteral("1;"), QStringLiteral("2;")}));
    EXPECT_EQ(dialogos.Last().Message.Text, QStringLiteral("Arquivo Texto [%1] gerado.")
                                                .arg(pasta.filePath(QStringLiteral("050120247.txt"))));
}

// The picker is the record picker on screen: hidden and break fields are not offered, the
// current pick comes ticked, and every control shows whole inside the window. With
// QUELTA_PASTA_TELAS set, its picture is saved there.
TEST_F(ExportacaoRelatorioTest, ColumnPickerOffersTheVisibleFieldsOnly) {
    TClientDataSet titulos;
    for (const char* nome : {"TIPO_REGISTRO", "QUEBRA1", "TITULO", "NOME_CLIENTE", "CLIENTE"}) {
        titulos.FieldDefs.Add(QLatin1String(nome), ftString, 20);
    }
    titulos.CreateDataSet();
    // This marker hides the field from the picker. QUEBRA1 has no marker and is still left out of
    // the rows expected below.
    titulos.FieldByName(QStringLiteral("TIPO_REGISTRO")).ConstraintErrorMessage = QStringLiteral("NAO MOSTRA");
    relatorios->CamposTabelaMaster = QStringLiteral("'TITULO'");
    const auto naJanela = [](const std::function<void(TfrmBuscaUmRegistro&)>& acao) {
        // SelecionaCamposArquivo blocks while its window is open, so the action is queued
        // beforehand and runs from the window's own event loop. naJanela must therefore come
        // before the call that opens the picker.
        QTimer::singleShot(0, [acao] {
            auto* janela = qobject_cast<TfrmBuscaUmRegistro*>(QApplication::activeModalWidget());
            ASSERT_NE(janela, nullptr);
            acao(*janela);
        });
    };
    relatorios->CriaDatasetCamposArquivo();
    naJanela([](TfrmBuscaUmRegistro& b) {
        EXPECT_EQ(b.windowTitle(), QStringLiteral("Selecione os Campos Titulos"));
        const QWidget* controles[] = {b.btnOk, b.btnCancel, b.btnMarcaTodos, b.btnNenhum, b.cxdbgrdcnpConsulta};
        for (const QWidget* controle : controles) {
            EXPECT_TRUE(controle->isVisible()) << controle->objectName().toStdString();
            // The control's rectangle is converted to window coordinates, since its parent may be
            // a nested panel.
            const QRect area(controle->mapTo(&b, QPoint(0, 0)), controle->size());
            EXPECT_TRUE(b.rect().contains(area)) << controle->objectName().toStdString();
            if (const auto* botao = qobject_cast<const QAbstractButton*>(controle)) {
                EXPECT_GE(botao->width(), botao->fontMetrics().horizontalAdvance(botao->text()))
                    << botao->text().toStdString();
            }
        }
        if (const QString pasta = qEnvironmentVariable("QUELTA_PASTA_TELAS"); !pasta.isEmpty()) {
            b.grab().save(pasta + QStringLiteral("/frmSelecionaCamposRelatorio.png"), "PNG");
        }
        TClientDataSet& linhas = *b.cdsConsRegistro;
        QStringList vistos;
        for (linhas.First(); !linhas.Eof(); linhas.Next()) {
            vistos << linhas.FieldByName(QStringLiteral("Ordem")).AsString() + QLatin1Char(' ') +
                          linhas.FieldByName(QStringLiteral("Campo")).AsString() + QLatin1Char(' ') +
                          QString::number(linhas.FieldByName(QStringLiteral("Sel")).AsBoolean());
        }
        // Ordem is the field's position in the dataset counted from 0, hidden fields included, so
        // TITULO, the third field, shows 2.
        EXPECT_EQ(vistos, (QStringList{QStringLiteral("2 TITULO 1"), QStringLiteral("3 NOME_CLIENTE 0"),
                                       QStringLiteral("4 CLIENTE 0")}));
        // The tick is set through the dataset behind the grid, and posted before OK so that the
        // change is stored in the row.
        linhas.Locate(QStringLiteral("Campo"), QStringLiteral("NOME_CLIENTE"));
        linhas.Edit();
        linhas.FieldByName(QStringLiteral("Sel")).SetAsBoolean(true);
        linhas.Post();
        b.btnOk->click();
    });
    // The second argument picks the list to fill: true for the master columns, false for the
    // detail columns, as in the call further down.
    relatorios->SelecionaCamposArquivo(titulos, true, QStringLiteral("Titulos"));
    EXPECT_EQ(relatorios->CamposTabelaMaster, QStringLiteral("'TITULO','NOME_CLIENTE'"));
    EXPECT_TRUE(TdmRelatoriosQuelta::EncontrouCampo(relatorios->CamposTabelaMaster, QStringLiteral("NOME_CLIENTE")));
    EXPECT_FALSE(TdmRelatoriosQuelta::EncontrouCampo(relatorios->CamposTabelaMaster, QStringLiteral("CLIENTE")));

    relatorios->CriaDatasetCamposArquivo();
    naJanela([](TfrmBuscaUmRegistro& b) { b.btnCancel->click(); });
    relatorios->SelecionaCamposArquivo(titulos, false, QStringLiteral("Parcelas"));
    // Cancelling stores this word instead of a list. It contains no quoted name, so EncontrouCampo
    // finds no column in it.
    EXPECT_EQ(relatorios->CamposTabelaDetalhe, QStringLiteral("Cancelou"));
}

}  // namespace
