// The period archive and the window settings kept with it: movements, the file of a closing, the
// settings and their log, and the restore from the archive and from a file.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTemporaryDir>
#include <memory>

#include "controls/grids/DataSetModel.h"
#include "core/context/uAplicacao.h"
#include "modules/general/session/udmGeral.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSource.h"
#include "platform/datetime/DateTime.h"
#include "support/ConexaoDeTeste.h"
#include "support/PrintQString.h"
#include "support/ScriptedDialogs.h"

namespace {

// A window with an edit, a memo, a check box, a combo, a check list and a grid over a dataset.
struct Janela {
    // The object names matter: the form's name becomes the section of the settings file, and the
    // controls' names are the keys under which values are saved, logged and restored.
    Janela() {
        form.setObjectName("frmExporta");
        edtConta->setObjectName("edtConta");
        // The change log shows this text instead of the object name; controls without it are
        // logged under their object name.
        edtConta->setProperty("HelpKeyword", "Conta contábil");
        mmoObs->setObjectName("mmoObs");
        chkResumo->setObjectName("chkResumo");
        cbxFormato->setObjectName("cbxFormato");
        cbxFormato->addItems({"Texto", "Planilha"});
        clbLojas->setObjectName("clbLojas");
        for (const char* loja : {"Centro", "Norte", "Sul"}) {
            auto* item = new QListWidgetItem(QString::fromLatin1(loja), clbLojas);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            // An item needs a check state as well as the checkable flag before it shows a box, and
            // starting unchecked gives the later changes a known base.
            item->setCheckState(Qt::Unchecked);
        }
        cds->setObjectName("cdsItens");
        cds->FieldDefs.Add("ITEM", ftString, 20);
        cds->FieldDefs.Add("QTD", ftInteger, 0);
        // The fields must be defined before the dataset is created, and the dataset must exist
        // before a record can be added.
        cds->CreateDataSet();
        cds->AppendRecord({"A1", 3});
        fonte->SetDataSet(cds);
        auto* modelo = new TDataSetModel(&form);
        modelo->SetDataSource(fonte);
        grade->setModel(modelo);
    }
    // Declared first because the initializers below pass its address as parent. It owns those
    // objects and deletes them when the window is destroyed.
    QWidget form;
    QLineEdit* edtConta = new QLineEdit(&form);
    QPlainTextEdit* mmoObs = new QPlainTextEdit(&form);
    QCheckBox* chkResumo = new QCheckBox(&form);
    QComboBox* cbxFormato = new QComboBox(&form);
    QListWidget* clbLojas = new QListWidget(&form);
    TClientDataSet* cds = new TClientDataSet(&form);
    TDataSource* fonte = new TDataSource(&form);
    QTableView* grade = new QTableView(&form);
};

// Works on menu 600 of branch 1 for February 2026; each test starts with a new TdmGeral.
class Periodos : public ConexaoDeTeste {
protected:
    void SetUp() override {
        ConexaoDeTeste::SetUp();
        geral = std::make_unique<TdmGeral>();
    }
    void TearDown() override {
        geral.reset();
        ConexaoDeTeste::TearDown();
    }
    // Without a form only the movement, and a file if one is named, is saved; with a form the
    // settings of its controls are kept too.
    void Salva(const char* status, QObject* form = nullptr, const QString& arquivo = QString()) {
        geral->SalvaPeriodo(1, 1, 600, inicio, fim, QString::fromLatin1(status), form, arquivo, false);
    }

    ScriptedDialogs dialogos;
    std::unique_ptr<TdmGeral> geral;
    const TDateTime inicio = EncodeDate(2026, 2, 1);
    const TDateTime fim = EncodeDate(2026, 2, 28);
};

TEST_F(Periodos, MovementsFollowThePeriodsLife) {
    // These statuses do not create a period, while "F" below does. That is why both tables must
    // still be empty.
    Salva("C");  // no period yet: nothing at all
    Salva("X");
    EXPECT_EQ(Conta("GER_PERIODO"), 0);
    EXPECT_EQ(Conta("GER_PERIODO_MOVIMENTACAO"), 0);
    EXPECT_EQ(geral->BuscaSituacaoPeriodo(1, 1, 600, inicio, fim), "");

    QTemporaryDir pasta;
    const QString exportado = pasta.filePath("fevereiro.txt");
    QFile arquivo(exportado);
    ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly));
    // The CRLF ending shows later that the content is stored and written back byte for byte.
    arquivo.write("conta;valor\r\n");
    arquivo.close();
    // A file that cannot be found does not stop the closing: the movement is recorded without one.
    Salva("F", nullptr, pasta.filePath("nao-existe.txt"));  // the movement without a file
    Salva("F", nullptr, exportado);
    EXPECT_EQ(geral->BuscaSituacaoPeriodo(1, 1, 600, inicio, fim), "F");
    // The second closing reuses period 1 and only adds a movement, so there are two movements
    // under one period.
    EXPECT_EQ(Linhas("select ID, ID_PERIODO, STATUS, USUARIO from GER_PERIODO_MOVIMENTACAO order by ID"),
              (QStringList{"1|1|F|7", "2|1|F|7"}));

    QDir(pasta.path()).mkdir("baixa");
    // Only the second closing brought a file, so the download has to find that one. It keeps its
    // original name in the chosen folder.
    const QString baixado = geral->BaixaArquivoPeriodo(1, 1, 600, inicio, fim, pasta.filePath("baixa"));
    EXPECT_EQ(baixado, pasta.filePath("baixa/fevereiro.txt"));
    QFile lido(baixado);
    ASSERT_TRUE(lido.open(QIODevice::ReadOnly));
    EXPECT_EQ(lido.readAll(), QByteArray("conta;valor\r\n"));
    EXPECT_EQ(geral->BaixaArquivoPeriodo(1, 1, 600, inicio, fim, "  "), "");

    // A stored name with folders writes only its base name inside the folder.
    Executa("update GER_PERIODO_MOV_ARQ set NOME_ARQUIVO = '../../fora.txt'");
    // Movement 2 is the closing that has the file. The folder is given here with a trailing slash,
    // which must not change the resulting path.
    EXPECT_EQ(geral->BaixaArquivoPeriodo(2, pasta.filePath("baixa") + "/"), pasta.filePath("baixa/fora.txt"));
    // From baixa, the stored ../../ would lead to the parent of the temporary folder, so that is
    // where a stray file would appear.
    EXPECT_FALSE(QFile::exists(QDir(pasta.path()).filePath("../fora.txt")));

    Salva("G");  // a settings save reopens the period
    EXPECT_EQ(geral->BuscaSituacaoPeriodo(1, 1, 600, inicio, fim), "A");
    // The same status that was ignored at the start is accepted now that the period exists.
    Salva("C");
    EXPECT_EQ(geral->BuscaSituacaoPeriodo(1, 1, 600, inicio, fim), "C");
}

// Two sessions saving the same moment take their own identifiers, and a save that fails half-way
// leaves nothing behind.
TEST_F(Periodos, ASaveIsOneWriteWithIdentifiersOfItsOwn) {
    Salva("F");
    // The condition holds only once a second period row exists, so the failure falls between the
    // insert of the new period and that of its movement.
    Executa("create trigger FALHA before insert on GER_PERIODO_MOVIMENTACAO when (select count(*) from "
            "GER_PERIODO) > 1 begin select raise(abort, 'falhou'); end");
    EXPECT_ANY_THROW(geral->SalvaPeriodo(1, 1, 601, inicio, fim, "F", nullptr, QString(), false));
    // The period row for menu 601 was already inserted when the movement failed, so its absence
    // shows that the whole save was undone.
    EXPECT_EQ(Linhas("select ID, MENU from GER_PERIODO"), QStringList{"1|600"});
    Executa("drop trigger FALHA");

    // A second connection takes movement identifier 2 and commits it. The next save must therefore
    // read the highest identifier from the database; one remembered from its own last save would
    // collide.
    auto outra = banco.OpenConnection();
    outra->StartTransaction();
    outra->Execute("insert into GER_PERIODO_MOVIMENTACAO (ID, ID_PERIODO, STATUS) select coalesce(max(ID), 0) + 1, "
                   "1, 'A' from GER_PERIODO_MOVIMENTACAO");
    outra->Commit();
    Salva("F");
    EXPECT_EQ(Linhas("select ID, STATUS from GER_PERIODO_MOVIMENTACAO order by ID"),
              (QStringList{"1|F", "2|A", "3|F"}));
}

TEST_F(Periodos, SettingsAreKeptLoggedAndRestored) {
    Janela janela;
    janela.edtConta->setText("1.01");
    janela.mmoObs->setPlainText("Linha um\nLinha dois");
    janela.chkResumo->setChecked(true);
    janela.cbxFormato->setCurrentIndex(0);
    janela.clbLojas->item(0)->setCheckState(Qt::Checked);
    janela.clbLojas->item(2)->setCheckState(Qt::Checked);
    Salva("G", &janela.form);
    // The first save has nothing earlier to compare with, so it logs no change.
    EXPECT_EQ(Linhas("select CAMPO from GER_PERIODO_MOV_LOG"), QStringList{});

    janela.edtConta->setText("2.02");
    janela.chkResumo->setChecked(false);
    janela.cbxFormato->setCurrentIndex(1);
    janela.clbLojas->item(1)->setCheckState(Qt::Checked);
    Salva("G", &janela.form);
    // Only controls that changed are logged, so the memo is missing. A check box is logged as
    // Marcado or Desmarcado, a combo by its item text, and a check list by one row per changed
    // item: Norte appears, Centro and Sul do not.
    EXPECT_EQ(Linhas("select CAMPO, VALOR_ANTERIOR, VALOR_ATUAL from GER_PERIODO_MOV_LOG order by ID"),
              (QStringList{"Conta contábil|1.01|2.02", "chkResumo|Marcado|Desmarcado", "cbxFormato|Texto|Planilha",
                           "clbLojas Item: Norte|Desmarcado|Marcado"}));
    // Only the latest settings of the period are kept.
    EXPECT_EQ(Conta("GER_PERIODO_MOV_CONFTELA where TIPO = 'T'"), 1);

    Janela outra;
    // The dataset is emptied so that the single record found below can only come from the restore.
    outra.cds->EmptyDataSet();
    // The result names the dataset that was restored.
    EXPECT_EQ(geral->CarregaConfTelaPeriodo(1, 1, 600, inicio, fim, outra.form), "cdsItens");
    EXPECT_EQ(outra.edtConta->text(), "2.02");
    EXPECT_EQ(outra.mmoObs->toPlainText(), "Linha um\nLinha dois");
    EXPECT_FALSE(outra.chkResumo->isChecked());
    EXPECT_EQ(outra.cbxFormato->currentIndex(), 1);
    EXPECT_EQ(outra.clbLojas->item(0)->checkState(), Qt::Checked);
    EXPECT_EQ(outra.clbLojas->item(1)->checkState(), Qt::Checked);
    EXPECT_EQ(outra.cds->RecordCount(), 1);

    // Through a file and back.
    QTemporaryDir pasta;
    const QString arquivo = pasta.filePath("config.ini");
    // The file is written from the stored settings, and this call also clears them from the table.
    // The later call passes the same window but finds nothing stored, so it creates no file.
    geral->GravaConfig(arquivo, 1, 1, 600, inicio, fim, janela.form, false, true);
    EXPECT_EQ(Conta("GER_PERIODO_MOV_CONFTELA"), 0);
    QFile texto(arquivo);
    ASSERT_TRUE(texto.open(QIODevice::ReadOnly));
    const QByteArray conteudo = texto.readAll();
    EXPECT_TRUE(conteudo.startsWith("[frmExporta]\r\n"));
    // Entries have the form name||value;; and a line break inside a value is written as $|#, so a
    // memo of several lines stays on one line of the file.
    EXPECT_TRUE(conteudo.contains("mmoObs||Linha um$|#Linha dois;;"));
    // Equal counts mean that no line feed stands without its carriage return.
    EXPECT_EQ(conteudo.count("\r\n"), conteudo.count('\n'));
    Janela terceira;
    // A value already in the window must be replaced by the one from the file.
    terceira.edtConta->setText("antes");
    geral->CarregaConfig(arquivo, terceira.form, false);
    EXPECT_EQ(terceira.edtConta->text(), "2.02");
    EXPECT_EQ(terceira.clbLojas->item(2)->checkState(), Qt::Checked);
    EXPECT_EQ(terceira.cbxFormato->currentIndex(), 1);

    // No settings left: no file.
    geral->GravaConfig(pasta.filePath("vazio.ini"), 1, 1, 600, inicio, fim, janela.form, false, false);
    EXPECT_FALSE(QFile::exists(pasta.filePath("vazio.ini")));
}

TEST_F(Periodos, AValueIsReadOnlyUnderItsWholeName) {
    // The longer name xedit1 comes first on purpose: a plain search for edit1|| would match inside
    // it and return outro instead of certo.
    const QString config = "xedit1||outro;;edit1||certo;;edit||;;";
    EXPECT_EQ(geral->LeValor("edit1", config), "certo");
    EXPECT_EQ(geral->LeValor("xedit1", config), "outro");
    EXPECT_EQ(geral->LeValor("edit", config), "");
    // Here the name is only the tail of edit1, so it must not find certo.
    EXPECT_EQ(geral->LeValor("dit1", config), "");
    EXPECT_EQ(geral->LeValor("falta", config), "");
}

}  // namespace
