/*
 * Looks up postal codes in FAT_CEP and hands the chosen row back through the dialog's public
 * fields. SpdBuscaClick turns the two filters into a query and loads its rows into cdsPvCEP, which
 * the grid shows through dtsCEP. btnOkClick copies the current row of that same data set into CEP,
 * Logradouro and the other result fields, so a search has to come first. The Cancel button empties
 * those fields before it closes the dialog.
 */
#include "modules/customers/BuscaCEP.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "controls/grids/DBGridQOR.h"
#include "controls/grids/DataSetModel.h"
#include "core/messages/QORUtilsMensagens.h"
#include "core/context/uAplicacao.h"
#include "modules/customers/uCamposClientes.h"
#include "modules/customers/uServicosClientes.h"
#include "platform/data/Field.h"

TfrmBuscaCEP::TfrmBuscaCEP(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("frmBuscaCEP"));
    setWindowTitle(QStringLiteral("Consulta de C.E.P."));
    cdsPvCEP = new TClientDataSet(this);
    dtsCEP = new TDataSource(this);
    dtsCEP->SetDataSet(cdsPvCEP);

    auto* layout = new QVBoxLayout(this);
    auto* cabecalho = new QLabel(QStringLiteral(" Procura C.E.P."), this);
    cabecalho->setObjectName(QStringLiteral("lblCabecalho"));
    layout->addWidget(cabecalho);
    auto* filtros = new QGridLayout;
    EdtCidade = EdicaoTexto(this, "EdtCidade", 70);
    EdtLogradouro = EdicaoTexto(this, "EdtLogradouro", 70);
    SpdBusca = new QToolButton(this);
    SpdBusca->setObjectName(QStringLiteral("SpdBusca"));
    SpdBusca->setText(QStringLiteral("..."));
    SpdBusca->setToolTip(QStringLiteral("Selecionar cliente através do filtro"));
    BtnLimpar = new QPushButton(QStringLiteral("Limpar"), this);
    BtnLimpar->setObjectName(QStringLiteral("BtnLimpar"));
    // Without auto-default, this button does not take the default role from btnOk when it gets the
    // focus.
    BtnLimpar->setAutoDefault(false);
    filtros->addWidget(new QLabel(QStringLiteral("Cidade"), this), 0, 0);
    filtros->addWidget(EdtCidade, 1, 0);
    filtros->addWidget(new QLabel(QStringLiteral("Logradouro"), this), 0, 1);
    filtros->addWidget(EdtLogradouro, 1, 1);
    filtros->addWidget(SpdBusca, 1, 2);
    filtros->addWidget(BtnLimpar, 1, 3);
    layout->addLayout(filtros);

    GrdCEPs = new TDBGridQOR(this);
    GrdCEPs->setObjectName(QStringLiteral("GrdCEPs"));
    GrdCEPs->GravarEstado = false;
    GrdCEPs->setSelectionBehavior(QAbstractItemView::SelectRows);
    GrdCEPs->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GrdCEPs->SetDataSource(dtsCEP);
    // The order here fixes the column numbers used for the titles below: 0 is CEP, 1 is CIDADE, 2
    // is LOGRADOURO.
    GrdCEPs->Modelo()->SetColunas(
        {QStringLiteral("CEP"), QStringLiteral("CIDADE"), QStringLiteral("LOGRADOURO")});
    GrdCEPs->Modelo()->setHeaderData(0, Qt::Horizontal, QStringLiteral("C.E.P."));
    GrdCEPs->Modelo()->setHeaderData(1, Qt::Horizontal, QStringLiteral("Cidade"));
    GrdCEPs->Modelo()->setHeaderData(2, Qt::Horizontal, QStringLiteral("Logradouro"));
    layout->addWidget(GrdCEPs, 1);

    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    btnOk = new QPushButton(QStringLiteral("OK"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    // Stays disabled until SpdBuscaClick finds at least one row.
    btnOk->setEnabled(false);
    btnOk->setDefault(true);
    btnCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    btnCancelar->setObjectName(QStringLiteral("btnCancelar"));
    btnCancelar->setAutoDefault(false);
    botoes->addWidget(btnOk);
    botoes->addWidget(btnCancelar);
    layout->addLayout(botoes);

    // eventFilter recognises these two boxes by comparing pointers, so both must exist before the
    // filter is installed.
    for (QLineEdit* edicao : {EdtCidade, EdtLogradouro}) {
        edicao->installEventFilter(this);
    }
    connect(SpdBusca, &QToolButton::clicked, this, &TfrmBuscaCEP::SpdBuscaClick);
    connect(BtnLimpar, &QPushButton::clicked, this, &TfrmBuscaCEP::BtnLimparClick);
    connect(btnOk, &QPushButton::clicked, this, &TfrmBuscaCEP::btnOkClick);
    connect(btnCancelar, &QPushButton::clicked, this, &TfrmBuscaCEP::btnCancelarClick);
    connect(GrdCEPs, &QTableView::doubleClicked, this, [this] {
        // A double click counts as OK only while OK itself is allowed.
        if (btnOk->isEnabled()) {
            btnOk->click();
        }
    });
    resize(520, 360);
}

TfrmBuscaCEP::~TfrmBuscaCEP() {
    // Aplicacao can be null here. The widget part of the form still exists at this point, so y()
    // can be read.
    if (Aplicacao != nullptr) {
        Aplicacao->SetPosicaoForm(y());
    }
}

// Each showing starts with empty filters and the cursor in the city box.
void TfrmBuscaCEP::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    BtnLimparClick();
}

// Handles focus and keys for the two filter boxes; other events go on to QDialog. Returning true
// ends a key here, so Enter does not travel on to the dialog and its default button.
bool TfrmBuscaCEP::eventFilter(QObject* watched, QEvent* event) {
    if (watched == EdtCidade || watched == EdtLogradouro) {
        // While typing a filter, Enter searches instead of choosing.
        if (event->type() == QEvent::FocusIn) {
            btnOk->setDefault(false);
        } else if (event->type() == QEvent::FocusOut) {
            btnOk->setDefault(true);
        } else if (event->type() == QEvent::KeyPress) {
            const int tecla = static_cast<QKeyEvent*>(event)->key();
            if (tecla == Qt::Key_Escape) {
                reject();
                return true;
            }
            if (tecla == Qt::Key_Return || tecla == Qt::Key_Enter) {
                SpdBuscaClick();
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Clears the filters only: the rows in the grid and the state of btnOk stay as they are.
void TfrmBuscaCEP::BtnLimparClick() {
    EdtCidade->clear();
    EdtLogradouro->clear();
    EdtCidade->setFocus();
}

// Runs the search with whichever filters are filled, and refuses to run with both empty, which
// would otherwise select the whole table. The outcome decides whether btnOk is enabled and where
// the focus goes.
void TfrmBuscaCEP::SpdBuscaClick() {
    cdsPvCEP->Close();
    const QString cidade = EdtCidade->text();
    const QString logradouro = EdtLogradouro->text();
    if (cidade.isEmpty() && logradouro.isEmpty()) {
        ExibeMensagem(QStringLiteral("Campo requerido não informado. [%1]")
                          .arg(QStringLiteral("Nome da Cidade e/ou Logradouro")),
                      mtWarning, {mbOK});
        return;
    }
    QString sql = QStringLiteral("select * from FAT_CEP");
    TValoresSQL valores;
    if (!cidade.isEmpty()) {
        sql += QStringLiteral(" where CIDADE     like :CIDADE");
        // The trailing % makes this a prefix search: "CAMP" is bound as "CAMP%" and matches names
        // that begin with CAMP. The text travels as a parameter, never as part of the SQL.
        valores.Texto(QStringLiteral("CIDADE"), cidade + QLatin1Char('%'));
    }
    if (!logradouro.isEmpty()) {
        // The street opens the where clause when it stands alone and extends it when the city is
        // there too: "where CIDADE like :CIDADE and LOGRADOURO like :LOGRADOURO".
        sql += cidade.isEmpty() ? QStringLiteral(" where ") : QStringLiteral(" and   ");
        sql += QStringLiteral("LOGRADOURO like :LOGRADOURO");
        valores.Texto(QStringLiteral("LOGRADOURO"), logradouro + QLatin1Char('%'));
    }
    cdsPvCEP->SetData(ConsultaDataSet(sql, valores.Params)->Data());
    if (!cdsPvCEP->IsEmpty()) {
        GrdCEPs->setFocus();
        btnOk->setEnabled(true);
    } else {
        ExibeMensagem(QStringLiteral("Nenhum registro encontrado com os parâmetros informados."), mtWarning,
                      {mbOK});
        EdtCidade->setFocus();
        btnOk->setEnabled(false);
    }
}

void TfrmBuscaCEP::LimpaResultado() {
    CEP = 0;
    UF.clear();
    Bairro.clear();
    Cidade.clear();
    TipoVia.clear();
    Logradouro.clear();
}

// Accepts in both cases. With no open or non-empty result the fields are cleared first, so an
// accepted dialog can still carry CEP 0, and callers should look at the value as well as at the
// dialog's result.
void TfrmBuscaCEP::btnOkClick() {
    if (cdsPvCEP->Active() && !cdsPvCEP->IsEmpty()) {
        // An int holds no leading zeros: a code written 01001000 is handed back as 1001000.
        CEP = cdsPvCEP->FieldByName(QStringLiteral("CEP")).AsInteger();
        Logradouro = cdsPvCEP->FieldByName(QStringLiteral("LOGRADOURO")).AsString();
        Cidade = cdsPvCEP->FieldByName(QStringLiteral("CIDADE")).AsString();
        Bairro = cdsPvCEP->FieldByName(QStringLiteral("BAIRRO")).AsString();
        TipoVia = cdsPvCEP->FieldByName(QStringLiteral("TIPOVIA")).AsString();
        UF = cdsPvCEP->FieldByName(QStringLiteral("UF")).AsString();
    } else {
        LimpaResultado();
    }
    accept();
}

void TfrmBuscaCEP::btnCancelarClick() {
    LimpaResultado();
    reject();
}
