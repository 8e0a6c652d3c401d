/*
 * Builds a dialog that shows version and connection details above two tabs, one opening the change
 * notes in the browser, the other listing a fixed set of libraries with version and build date.
 * The constructor creates the widgets and an empty in-memory table. Each show event runs FormShow,
 * which sets the labels, refills the table through IncluiModulo and copies it to the grid with
 * MostraModulos. Aplicacao and dmConexao must therefore be ready before the dialog is shown.
 */
#include "modules/general/session/uFrmSobre.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QUrl>
#include <QVBoxLayout>

#include "core/context/uAplicacao.h"
#include "core/connection/udmConexao.h"
#include "platform/data/ClientDataSet.h"
#include "platform/libs/SiblingLibrary.h"
#include "core/sql/QORUtilsSQL.h"

namespace {

const QString kNotasAlteracoes = QStringLiteral("https://quelta.example/notas-de-alteracoes");
// Marks a library that was loaded but could not be asked for its version; one that could not be
// loaded gets empty cells instead.
const QString kNaoDisponivel = QStringLiteral("ND");

}  // namespace

TFrmSobre::TFrmSobre(QWidget* parent) : QDialog(parent), cdsModulos(std::make_unique<TClientDataSet>()) {
    setObjectName(QStringLiteral("FrmSobre"));
    setWindowTitle(QStringLiteral("Sobre"));
    // Qt deletes the dialog once it is closed, so it must be created with new, and its pointer
    // must not be used after closing.
    setAttribute(Qt::WA_DeleteOnClose);
    setStyleSheet(QStringLiteral("QDialog { background-color: white; }"));
    Image1 = new QLabel(this);
    Label4 = new QLabel(QStringLiteral("Atualiza os dados do XML de Entrada na Nota fiscal"), this);
    lblVersao = new QLabel(this);
    lblVerPrograma = new QLabel(this);
    lblVerBD = new QLabel(this);
    lblDtaComp = new QLabel(this);
    lblDriverConexao = new QLabel(this);
    lblUltimaBuscaScript = new QLabel(this);
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    PageControl1 = new QTabWidget(this);
    // The pages are made without a parent; addTab hands them to PageControl1, which then owns
    // them.
    tabBanco = new QWidget;
    tabModulo = new QWidget;
    PageControl1->addTab(tabBanco, QStringLiteral("Alterações"));
    PageControl1->addTab(tabModulo, QStringLiteral("Módulos"));
    btnAlteracoes = new QPushButton(QStringLiteral("Acessar Notas de Alterações"), tabBanco);
    auto* banco = new QVBoxLayout(tabBanco);
    banco->addWidget(new QLabel(QStringLiteral("Consulte as notas de alterações de cada versão."), tabBanco));
    banco->addWidget(btnAlteracoes);
    grdModulos = new QTableWidget(0, 3, tabModulo);
    grdModulos->setHorizontalHeaderLabels(
        {QStringLiteral("Módulo"), QStringLiteral("Versão"), QStringLiteral("Data de Geração")});
    grdModulos->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdModulos->horizontalHeader()->setStretchLastSection(true);
    (new QVBoxLayout(tabModulo))->addWidget(grdModulos);

    auto* topo = new QVBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{Image1, Label4, lblVersao, lblVerPrograma, lblVerBD,
                                                      lblDtaComp, lblDriverConexao, lblUltimaBuscaScript}) {
        topo->addWidget(w);
    }
    auto* layout = new QVBoxLayout(this);
    // topo was created without a parent and gets its owner here, as does botoes further down.
    layout->addLayout(topo);
    layout->addWidget(PageControl1);
    auto* botoes = new QHBoxLayout;
    // The stretch takes up the free width and pushes the OK button to the right edge.
    botoes->addStretch();
    botoes->addWidget(btnOK);
    layout->addLayout(botoes);

    // The longest entry, "VornDmsNfeDanfe.dll", has 19 characters and just fits the 20 of MODULO;
    // a longer library name needs a wider field.
    cdsModulos->FieldDefs.Add(QStringLiteral("MODULO"), ftString, 20);
    cdsModulos->FieldDefs.Add(QStringLiteral("VERSAO"), ftString, 20);
    cdsModulos->FieldDefs.Add(QStringLiteral("DTA_BUILD"), ftString, 20);
    // The field definitions must be complete before this call, which creates the open, empty table
    // that FormShow later empties and fills.
    cdsModulos->CreateDataSet();

    // close() sends a close event, so closeEvent runs and the dialog deletes itself.
    connect(btnOK, &QPushButton::clicked, this, &QDialog::close);
    connect(btnAlteracoes, &QPushButton::clicked, this,
            [] { QDesktopServices::openUrl(QUrl(kNotasAlteracoes)); });
}

TFrmSobre::~TFrmSobre() = default;

// Built on the first call and kept until the program ends, so the reference stays valid. The order
// of the names is the order of the grid's rows.
const QStringList& TFrmSobre::Modulos() {
    static const QStringList modulos = {QStringLiteral("VornDmsNfeCon"),   QStringLiteral("VornDmsNfeDb"),
                                        QStringLiteral("VornDmsNfeDanfe"), QStringLiteral("VornDmsNfseCon"),
                                        QStringLiteral("VornDmsNfseDb"),   QStringLiteral("VornDmsNfseImp")};
    return modulos;
}

// Qt may send more than one show event, for instance when a minimised window is restored, so
// FormShow has to be repeatable.
void TFrmSobre::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

void TFrmSobre::FormShow() {
    lblVerPrograma->setText(QStringLiteral("Programa versão: 5.17"));
    lblVersao->setText(QStringLiteral("Vorn DMS"));
    lblVerBD->setText(QStringLiteral("Banco de Dados versão: 5.17"));
    lblDtaComp->setText(QStringLiteral("Data de compilação: 17/01/2026 - 01:47"));
    lblDriverConexao->setText(QStringLiteral("Driver da conexão: ") + Aplicacao->DriverBanco);

    // Both dialects yield day/month/year and a 24-hour time with seconds: Oracle through the
    // format mask, SQL Server by joining style 103 for the date and 108 for the time. The shared
    // alias gives the column the same name in both.
    const QString expressao =
        DialetoOracle(Aplicacao->BancoDados)
            ? QStringLiteral("TO_CHAR(ULTIMA_BUSCA_SCRIPT, 'DD/MM/YYYY HH24:MI:SS') ULTIMA_BUSCA")
            : QStringLiteral(
                  "convert(varchar, ULTIMA_BUSCA_SCRIPT, 103) + ' ' + convert(varchar, "
                  "ULTIMA_BUSCA_SCRIPT, 108) ULTIMA_BUSCA");
    lblUltimaBuscaScript->setText(QStringLiteral("Última busca atualização BD: ") +
                                  dmConexao->ExecutaSQLString(QStringLiteral("select ") + expressao +
                                                              QStringLiteral(" from GER_EMPRESA ") +
                                                              QStringLiteral(" where EMPRESA = 1")));

    PageControl1->setCurrentWidget(tabBanco);
    // Without emptying first, a second show would append the six modules again and list twelve
    // rows.
    cdsModulos->EmptyDataSet();
    for (const QString& modulo : Modulos()) {
        IncluiModulo(modulo);
    }
    MostraModulos();
    if (Aplicacao->MostrarParametrosZorvek) {
        lblVersao->setText(QStringLiteral("Vorn DMS"));
    }
}

void TFrmSobre::IncluiModulo(const QString& nome) {
    QString versao;
    QString dataBuild;
    // Declared outside the try blocks so that the library stays loaded while its version is read;
    // it is released when the method returns.
    std::unique_ptr<TSiblingLibrary> biblioteca;
    try {
        biblioteca = TSiblingLibrary::Load(nome);
    } catch (const ELibraryError&) {
        // Not installed: listed without version and date.
    }
    if (biblioteca) {
        // Kept apart from the loading step so that a missing library and one that cannot report
        // its version end in different cell texts. Either way the row is still added and the loop
        // in FormShow goes on.
        try {
            const char* v = nullptr;
            const char* complemento = nullptr;
            const char* d = nullptr;
            // The export fills three pointers; complemento is there only because the signature
            // demands it, and its value is not displayed.
            biblioteca->Export<TVersaoModulo>("VersaoModulo")(&v, &complemento, &d);
            // fromUtf8 copies the characters, so the text outlives the library's unloading. A
            // pointer left null gives an empty string.
            versao = QString::fromUtf8(v);
            dataBuild = QString::fromUtf8(d);
        } catch (const Exception&) {
            versao = kNaoDisponivel;
            dataBuild = kNaoDisponivel;
        }
    }
    // The suffix is added for display only; the library was loaded under the bare name.
    cdsModulos->AppendRecord({nome + QStringLiteral(".dll"), versao, dataBuild});
}

void TFrmSobre::MostraModulos() {
    // Dropping the old rows lets the grid be rebuilt from the table on each show.
    grdModulos->setRowCount(0);
    for (cdsModulos->First(); !cdsModulos->Eof(); cdsModulos->Next()) {
        const int linha = grdModulos->rowCount();
        grdModulos->insertRow(linha);
        int coluna = 0;
        // The field order must match the column headings set in the constructor, since coluna
        // simply counts up from 0.
        for (const char* campo : {"MODULO", "VERSAO", "DTA_BUILD"}) {
            grdModulos->setItem(
                linha, coluna++,
                new QTableWidgetItem(cdsModulos->FieldByName(QLatin1String(campo)).AsString()));
        }
    }
}

void TFrmSobre::closeEvent(QCloseEvent* event) {
    // The table is created only in the constructor, so a closed dialog cannot be filled again; a
    // new one has to be made.
    cdsModulos->Close();
    QDialog::closeEvent(event);
}
