/*
 * Runs a maintenance window that takes the user from a search filter to a result grid and on to
 * the fields of one record, all over the dataset behind dtsCadastro. Changes in the filter fields
 * enable the search button, MostraResultado brings up the grid with its count and totals, and
 * AbreRegistro moves to the record page. The dataset's state drives the rest: while it is in edit
 * or insert, the search page and the close button are locked. Keys typed in input fields pass
 * through one event filter, which needs ConfiguraTeclas to have run over them. Closing goes
 * through FormClose, which settles a pending edit before the dataset is closed.
 */
#include "modules/customers/MntPadraoAva.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include "controls/edits/DBCheckBoxQOR.h"
#include "controls/edits/DBEdit.h"
#include "controls/edits/DBEditNumero.h"
#include "controls/grids/DBGridQOR.h"
#include "controls/grids/DataSetModel.h"
#include "controls/edits/DatePicker.h"
#include "controls/search/EditSelRegistro.h"
#include "controls/forms/TeclasCadastro.h"
#include "core/messages/QORUtilsMensagens.h"
#include "core/context/uAplicacao.h"
#include "modules/customers/uCamposClientes.h"
#include "modules/customers/uPontoEntrada.h"
#include "modules/customers/uServicosClientes.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/datetime/DateTime.h"
#include "platform/text/NumberText.h"

namespace {

// A line edit that is part of a composite control answers through that control.
bool ParteDeOutroControle(const QWidget* w) {
    // The walk goes up through all ancestors, not just the direct parent, because the inner edit
    // may sit several levels deep inside its control.
    for (const QWidget* pai = w->parentWidget(); pai != nullptr; pai = pai->parentWidget()) {
        if (qobject_cast<const TDatePicker*>(pai) != nullptr ||
            qobject_cast<const TEditSelRegistro*>(pai) != nullptr ||
            qobject_cast<const QComboBox*>(pai) != nullptr ||
            qobject_cast<const QAbstractSpinBox*>(pai) != nullptr) {
            return true;
        }
    }
    return false;
}

// Decides which widgets get the form's key handling in ConfiguraTeclas. The inner line edits of
// composite controls pass as well, which lets keys typed in them reach DBEditKeyDown.
bool EhDeEntrada(const QWidget* w) {
    return qobject_cast<const QLineEdit*>(w) != nullptr || qobject_cast<const QTextEdit*>(w) != nullptr ||
           qobject_cast<const QPlainTextEdit*>(w) != nullptr ||
           qobject_cast<const QComboBox*>(w) != nullptr || qobject_cast<const QCheckBox*>(w) != nullptr ||
           qobject_cast<const QAbstractSpinBox*>(w) != nullptr ||
           qobject_cast<const QListWidget*>(w) != nullptr;
}

}  // namespace

// Builds the pages in code and connects them. The tab pages are created without a parent because
// addTab takes ownership of them; the other widgets are owned by their parents or placed by their
// layouts.
TfrmMntPadraoAva::TfrmMntPadraoAva(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("frmMntPadraoAva"));
    setWindowTitle(QStringLiteral("Form Manutenção Padrão Avançado"));
    // Replaces the default dialog flags, so the title bar asks for a system menu and a close
    // button but no minimise or maximise button.
    setWindowFlags(Qt::Window | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    dtsCadastro = new TDataSource(this);
    dtsItemSelec = new TDataSource(this);
    // The lambda keeps a plain pointer to this form, so the destructor has to take it away again.
    dtsCadastro->OnStateChange = [this](TDataSource&) { dtsCadastroStateChange(); };

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 2);
    layout->setSpacing(2);
    pgePrincipal = new QTabWidget(this);
    pgePrincipal->setObjectName(QStringLiteral("pgePrincipal"));
    layout->addWidget(pgePrincipal, 1);

    tabConsulta = new QWidget;
    tabConsulta->setObjectName(QStringLiteral("tabConsulta"));
    pgePrincipal->addTab(tabConsulta, QStringLiteral(" &Consulta "));
    auto* consulta = new QVBoxLayout(tabConsulta);
    pgeConsulta = new QTabWidget(tabConsulta);
    pgeConsulta->setObjectName(QStringLiteral("pgeConsulta"));
    consulta->addWidget(pgeConsulta);

    tabFiltro = new QWidget;
    tabFiltro->setObjectName(QStringLiteral("tabFiltro"));
    pgeConsulta->addTab(tabFiltro, QStringLiteral(" Filtr&o "));
    auto* filtro = new QVBoxLayout(tabFiltro);
    pnlFiltro = new QWidget(tabFiltro);
    pnlFiltro->setObjectName(QStringLiteral("pnlFiltro"));
    filtro->addWidget(pnlFiltro);
    filtro->addStretch();
    auto* botoesFiltro = new QHBoxLayout;
    btnProcurar = new QPushButton(QStringLiteral("&Procurar"), tabFiltro);
    btnProcurar->setObjectName(QStringLiteral("btnProcurar"));
    // Starts disabled because the filter is empty; EdtConsultaChange enables it once some field
    // holds a value.
    btnProcurar->setEnabled(false);
    btnLimpar = new QPushButton(QStringLiteral("&Limpar"), tabFiltro);
    btnLimpar->setObjectName(QStringLiteral("btnLimpar"));
    btnLimpar->setToolTip(QStringLiteral("Limpa os campos"));
    btnFecharCon = new QPushButton(QStringLiteral("&Fechar"), tabFiltro);
    btnFecharCon->setObjectName(QStringLiteral("btnFecharCon"));
    botoesFiltro->addStretch();
    for (QPushButton* botao : {btnProcurar, btnLimpar, btnFecharCon}) {
        // Push buttons in a QDialog are auto-default unless told otherwise, and Enter would then
        // click one of them. Turning this off leaves Enter to keyPressEvent.
        botao->setAutoDefault(false);
        botoesFiltro->addWidget(botao);
    }
    filtro->addLayout(botoesFiltro);

    tabResultado = new QWidget;
    tabResultado->setObjectName(QStringLiteral("tabResultado"));
    pgeConsulta->addTab(tabResultado, QStringLiteral(" &Resultado "));
    auto* resultado = new QVBoxLayout(tabResultado);
    grdResultado = new TDBGridQOR(tabResultado);
    grdResultado->setObjectName(QStringLiteral("grdResultado"));
    grdResultado->GravarEstado = false;
    grdResultado->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdResultado->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdResultado->SetDataSource(dtsCadastro);
    // The grid gets the filter directly because EhDeEntrada does not accept it, so ConfiguraTeclas
    // would pass it by. The filter sees Enter and Esc before the table view can act on them.
    grdResultado->installEventFilter(this);
    resultado->addWidget(grdResultado, 1);
    pnlPadraoAva = new QFrame(tabResultado);
    pnlPadraoAva->setObjectName(QStringLiteral("pnlPadraoAva"));
    auto* rodape = new QHBoxLayout(pnlPadraoAva);
    SpbPadraoAva = new QToolButton(pnlPadraoAva);
    SpbPadraoAva->setObjectName(QStringLiteral("SpbPadraoAva"));
    SpbPadraoAva->setText(QStringLiteral("TXT"));
    SpbPadraoAva->setToolTip(QStringLiteral("Exporta para arquivo texto para importação em planilha"));
    labTotalizacao = new QLabel(pnlPadraoAva);
    labTotalizacao->setObjectName(QStringLiteral("labTotalizacao"));
    labTotalizacao->hide();
    rodape->addWidget(SpbPadraoAva);
    rodape->addWidget(labTotalizacao, 1);
    resultado->addWidget(pnlPadraoAva);

    tabManutencao = new QWidget;
    tabManutencao->setObjectName(QStringLiteral("tabManutencao"));
    pgePrincipal->addTab(tabManutencao, QStringLiteral(" &Manutenção "));
    // The record's fields get the page's height: thin frames around them.
    auto* manutencao = new QVBoxLayout(tabManutencao);
    manutencao->setContentsMargins(4, 4, 4, 4);
    pnlCentral = new QFrame(tabManutencao);
    pnlCentral->setObjectName(QStringLiteral("pnlCentral"));
    // The panel accepts focus by click and by Tab so that the event filter can pass it on to the
    // first data field.
    pnlCentral->setFocusPolicy(Qt::StrongFocus);
    pnlCentral->installEventFilter(this);
    manutencao->addWidget(pnlCentral);
    auto* central = new QVBoxLayout(pnlCentral);
    central->setContentsMargins(4, 4, 4, 4);
    pnlCampos = new QWidget(pnlCentral);
    pnlCampos->setObjectName(QStringLiteral("pnlCampos"));
    central->addWidget(pnlCampos, 1);
    pnlNavigator = new QFrame(pnlCentral);
    pnlNavigator->setObjectName(QStringLiteral("pnlNavigator"));
    auto* navegacao = new QHBoxLayout(pnlNavigator);
    navegacao->setContentsMargins(0, 0, 0, 0);
    btnFechar = new QPushButton(QStringLiteral("Fechar"), pnlNavigator);
    btnFechar->setObjectName(QStringLiteral("btnFechar"));
    btnFechar->setToolTip(QStringLiteral("Fecha janela - ESC"));
    btnFechar->setAutoDefault(false);
    btnPontoEntrada = new QToolButton(pnlNavigator);
    btnPontoEntrada->setObjectName(QStringLiteral("btnPontoEntrada"));
    btnPontoEntrada->setText(QStringLiteral("Ponto de entrada"));
    btnPontoEntrada->setToolTip(QStringLiteral("Ponto de entrada"));
    btnPontoEntrada->hide();
    navManutencao = new TDBNavigator(pnlNavigator);
    navManutencao->setObjectName(QStringLiteral("navManutencao"));
    navManutencao->SetDataSource(dtsCadastro);
    const char* const dicas[] = {"Primeiro registro-Ctrl+Home",
                                 "Registro anterior-Seta para Cima",
                                 "Próximo registro-Seta para Baixo",
                                 "Último registro-Ctrl+End",
                                 "Inclui registro-F3",
                                 "Exclui registro-Ctrl+Delete",
                                 "Altera registro",
                                 "Grava registro-F2",
                                 "Cancela alteração-F9",
                                 "Relê tabela"};
    // The button's enum value is the index into dicas, so the texts must stay in the order of the
    // enum, with one entry for each button from nbFirst to nbRefresh.
    for (int b = TDBNavigator::nbFirst; b <= TDBNavigator::nbRefresh; ++b) {
        navManutencao->Botao(static_cast<TDBNavigator::TBotao>(b))->setToolTip(QString::fromUtf8(dicas[b]));
    }
    navegacao->addWidget(btnFechar);
    navegacao->addWidget(btnPontoEntrada);
    navegacao->addStretch();
    navegacao->addWidget(navManutencao);
    central->addWidget(pnlNavigator);

    barMsg = new QStatusBar(this);
    barMsg->setObjectName(QStringLiteral("barMsg"));
    barMsg->setSizeGripEnabled(false);
    layout->addWidget(barMsg);

    // The starting pages are chosen before the currentChanged connections below exist, so no page
    // handler runs during construction.
    pgePrincipal->setCurrentWidget(tabConsulta);
    pgeConsulta->setCurrentWidget(tabFiltro);
    // A window of its own, living as long as this one.
    FPontoEntrada = std::make_unique<TPontoEntrada>();
    FPontoEntrada->SetForm(this);

    connect(btnLimpar, &QPushButton::clicked, this, &TfrmMntPadraoAva::btnLimparClick);
    connect(btnFecharCon, &QPushButton::clicked, this, &QWidget::close);
    connect(btnFechar, &QPushButton::clicked, this, &QWidget::close);
    connect(btnPontoEntrada, &QToolButton::clicked, this, &TfrmMntPadraoAva::btnPontoEntradaClick);
    connect(SpbPadraoAva, &QToolButton::clicked, this, &TfrmMntPadraoAva::SpbPadraoAvaClick);
    connect(grdResultado, &QTableView::doubleClicked, this, &TfrmMntPadraoAva::AbreRegistro);
    // Fires for switches made in code as well as by the user. Leaving the results clears the
    // status bar, since the record count would make no sense over the filter.
    connect(pgeConsulta, &QTabWidget::currentChanged, this, [this](int) {
        if (pgeConsulta->currentWidget() == tabResultado) {
            tabResultadoShow();
        } else {
            barMsg->clearMessage();
        }
    });
    connect(pgePrincipal, &QTabWidget::currentChanged, this, [this](int) {
        if (pgePrincipal->currentWidget() == tabManutencao) {
            tabManutencaoShow();
        }
    });
}

TfrmMntPadraoAva::~TfrmMntPadraoAva() {
    // dtsCadastro is a child object and is deleted by the QObject base, after this class's own
    // members are gone. A state change at that moment would otherwise call a handler on a
    // half-destroyed form.
    dtsCadastro->OnStateChange = nullptr;
}

// True for both changing and inserting. A missing dataset counts as not editing, so callers may
// use the dataset without a null test once this has returned true.
bool TfrmMntPadraoAva::Editando() const {
    const TDataSet* ds = Cadastro();
    return ds != nullptr && (ds->State() == dsEdit || ds->State() == dsInsert);
}

void TfrmMntPadraoAva::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Qt sends a show event each time the window appears again; the flag limits the setup to the
    // first one, so a later showing keeps the filter as it was.
    if (!mostrado_) {
        mostrado_ = true;
        FormShow();
    }
}

// Runs at the first showing and not in the constructor, so that fields added by a derived
// constructor are already there to be cleared and given their keys. Clearing comes first, while
// the filter fields are not yet connected by ConfiguraTeclas.
void TfrmMntPadraoAva::FormShow() {
    btnLimparClick();
    ConfiguraTeclas(this);
    FPontoEntrada->DLLPontoEntrada();
}

void TfrmMntPadraoAva::btnPontoEntradaClick() {
    FPontoEntrada->exec();
}

// Installs the key filter on the input widgets below the container and watches those inside
// pnlFiltro. It can be called again after more fields are created: the TeclasProprias property
// marks widgets already handled, and without it a second call would connect their change signals
// twice.
void TfrmMntPadraoAva::ConfiguraTeclas(QWidget* container) {
    for (QWidget* w : container->findChildren<QWidget*>()) {
        if (!EhDeEntrada(w) || w->property("TeclasProprias").toBool()) {
            continue;
        }
        w->installEventFilter(this);
        w->setProperty("TeclasProprias", true);
        if (!pnlFiltro->isAncestorOf(w)) {
            continue;
        }
        // A filter field that changes decides whether there is something to search by.
        if (auto* edicao = qobject_cast<QLineEdit*>(w)) {
            connect(edicao, &QLineEdit::textChanged, this, &TfrmMntPadraoAva::EdtConsultaChange);
        } else if (auto* marca = qobject_cast<QCheckBox*>(w)) {
            connect(marca, &QCheckBox::toggled, this, &TfrmMntPadraoAva::EdtConsultaChange);
        } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
            connect(combo, &QComboBox::currentIndexChanged, this, &TfrmMntPadraoAva::EdtConsultaChange);
        }
    }
}

// Returns true when the key was used up, and eventFilter then stops it; false lets the widget
// treat it as usual. Outside an edit, F2 is therefore left to the field, and F8 works only in
// browse state, so it cannot leave a record that is being changed.
bool TfrmMntPadraoAva::DBEditKeyDown(int tecla, Qt::KeyboardModifiers modificadores) {
    TDataSet* ds = Cadastro();
    const bool editando = Editando();
    const bool navegando = ds != nullptr && ds->State() == dsBrowse;
    switch (tecla) {
        case Qt::Key_Escape:
            // Esc works in two steps: the first press during an edit cancels the edit, and the
            // next one closes the window.
            if (editando) {
                ds->Cancel();
            } else {
                close();
            }
            return true;
        case Qt::Key_F2:
            if (editando) {
                ds->Post();
                return true;
            }
            return false;
        case Qt::Key_F8:
            if (navegando) {
                pgePrincipal->setCurrentWidget(tabConsulta);
                // With records loaded the user returns to the grid, otherwise to the filter, since
                // an empty grid offers nothing to choose.
                if (!ds->IsEmpty()) {
                    pgeConsulta->setCurrentWidget(tabResultado);
                    grdResultado->setFocus();
                } else {
                    pgeConsulta->setCurrentWidget(tabFiltro);
                }
                return true;
            }
            return false;
        default:
            return TeclasCadastro::Trata(ds, tecla, modificadores);
    }
}

// Handles three cases: Enter and Esc in the grid, the form's keys in widgets marked by
// ConfiguraTeclas, and focus arriving on pnlCentral. Events it does not use go on to QDialog.
bool TfrmMntPadraoAva::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* tecla = static_cast<QKeyEvent*>(event);
        if (watched == grdResultado) {
            if (tecla->key() == Qt::Key_Return || tecla->key() == Qt::Key_Enter) {
                AbreRegistro();
                return true;
            }
            if (tecla->key() == Qt::Key_Escape) {
                close();
                return true;
            }
        } else if (watched->property("TeclasProprias").toBool() &&
                   DBEditKeyDown(tecla->key(), tecla->modifiers())) {
            return true;
        }
    } else if (watched == pnlCentral && event->type() == QEvent::FocusIn) {
        // Prefers a field whose name contains CHAVE and falls back to the first usable one.
        if (!FocaPrimeiroDBEdit(tabManutencao, true)) {
            FocaPrimeiroDBEdit(tabManutencao, false);
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Enter is swallowed on every page, so QDialog never gets to press a button with it. It starts a
// search only on the filter page, with the search button enabled and the focus on neither Limpar
// nor Fechar.
void TfrmMntPadraoAva::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (pgePrincipal->currentWidget() == tabConsulta && pgeConsulta->currentWidget() == tabFiltro &&
            !btnLimpar->hasFocus() && !btnFecharCon->hasFocus() && btnProcurar->isEnabled()) {
            // Moving the focus first makes the field being typed in lose it, so work tied to
            // leaving the field happens before the click starts the search.
            btnProcurar->setFocus();
            btnProcurar->click();
        }
        return;
    }
    QDialog::keyPressEvent(event);
}

// Stops at the first field that holds a value. The order of the type tests matters: composite
// controls are asked through their own interface, and their inner line edits are skipped further
// down. A QSpinBox at 0 shows the text "0" in its inner edit, for example, and would count as
// filled without that skip.
bool TfrmMntPadraoAva::FiltroPreenchido(QWidget* container) const {
    for (QWidget* w : container->findChildren<QWidget*>()) {
        if (auto* data = qobject_cast<TDatePicker*>(w)) {
            if (data->Date() > 0) {
                return true;
            }
        } else if (auto* selecao = qobject_cast<TEditSelRegistro*>(w)) {
            if (!selecao->Text().isEmpty()) {
                return true;
            }
        } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
            // An editable combo counts by its text, a fixed one by its selection. In a fixed combo
            // even the first item, index 0, is a filter value; only -1 means nothing chosen.
            if (combo->isEditable() ? !combo->currentText().isEmpty() : combo->currentIndex() >= 0) {
                return true;
            }
        } else if (auto* spin = qobject_cast<QSpinBox*>(w)) {
            if (spin->value() != 0) {
                return true;
            }
        } else if (auto* edicao = qobject_cast<QLineEdit*>(w)) {
            if (!ParteDeOutroControle(edicao) && !edicao->text().isEmpty()) {
                return true;
            }
        } else if (auto* memo = qobject_cast<QPlainTextEdit*>(w)) {
            if (!memo->toPlainText().isEmpty()) {
                return true;
            }
        } else if (auto* texto = qobject_cast<QTextEdit*>(w)) {
            if (!texto->toPlainText().isEmpty()) {
                return true;
            }
        } else if (auto* marca = qobject_cast<QAbstractButton*>(w)) {
            if ((qobject_cast<QCheckBox*>(marca) != nullptr ||
                 qobject_cast<QRadioButton*>(marca) != nullptr) &&
                marca->isChecked()) {
                return true;
            }
        } else if (auto* lista = qobject_cast<QListWidget*>(w)) {
            for (int i = 0; i < lista->count(); ++i) {
                // Merely selecting a list row does not count; an item has to be ticked.
                if (lista->item(i)->checkState() == Qt::Checked) {
                    return true;
                }
            }
        }
    }
    return false;
}

// Puts fields into the state that FiltroPreenchido reads as empty: index -1 for a combo, 0 for a
// QSpinBox, unticked for list items. The two methods must stay in step, or a cleared filter would
// still enable the search.
void TfrmMntPadraoAva::LimpaFiltro(QWidget* container) {
    for (QWidget* w : container->findChildren<QWidget*>()) {
        if (auto* data = qobject_cast<TDatePicker*>(w)) {
            data->Clear();
        } else if (auto* selecao = qobject_cast<TEditSelRegistro*>(w)) {
            selecao->SetText(QString());
        } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
            // Index -1 removes the selection; the next call also clears text typed into an
            // editable combo and does nothing on a fixed one.
            combo->setCurrentIndex(-1);
            combo->setEditText(QString());
        } else if (auto* spin = qobject_cast<QSpinBox*>(w)) {
            spin->setValue(0);
        } else if (auto* edicao = qobject_cast<QLineEdit*>(w)) {
            if (!ParteDeOutroControle(edicao)) {
                edicao->clear();
            }
        } else if (auto* memo = qobject_cast<QPlainTextEdit*>(w)) {
            memo->clear();
        } else if (auto* texto = qobject_cast<QTextEdit*>(w)) {
            texto->clear();
        } else if (auto* marca = qobject_cast<QCheckBox*>(w)) {
            marca->setChecked(false);
        } else if (auto* opcao = qobject_cast<QRadioButton*>(w)) {
            // Qt refuses to uncheck the selected button of an auto-exclusive group, so exclusivity
            // is switched off for the moment and then put back as it was.
            const bool exclusivo = opcao->autoExclusive();
            opcao->setAutoExclusive(false);
            opcao->setChecked(false);
            opcao->setAutoExclusive(exclusivo);
        } else if (auto* lista = qobject_cast<QListWidget*>(w)) {
            for (int i = 0; i < lista->count(); ++i) {
                lista->item(i)->setCheckState(Qt::Unchecked);
            }
        }
    }
}

// Looks at the whole filter again, not just the changed field, because emptying one field must
// leave the button enabled while another still has a value.
void TfrmMntPadraoAva::EdtConsultaChange() {
    btnProcurar->setEnabled(FiltroPreenchido(pnlFiltro));
}

void TfrmMntPadraoAva::btnLimparClick() {
    LimpaFiltro(pnlFiltro);
    // Comes after the clearing, because each cleared field can fire EdtConsultaChange while others
    // are still filled and enable the button again.
    btnProcurar->setEnabled(false);
    if (PrimeiroCampoConsulta != nullptr && PrimeiroCampoConsulta->isEnabled() &&
        PrimeiroCampoConsulta->isVisible()) {
        PrimeiroCampoConsulta->setFocus();
    }
}

void TfrmMntPadraoAva::MostraResultado() {
    pgePrincipal->setCurrentWidget(tabConsulta);
    pgeConsulta->setCurrentWidget(tabResultado);
    // Called directly because currentChanged fires only when the page really changes. After a
    // second search with the results already showing, the count and totals would otherwise remain
    // those of the first.
    tabResultadoShow();
}

// Shows the record count and, for up to three money columns, their sums. A closed or empty dataset
// ends it at once.
void TfrmMntPadraoAva::tabResultadoShow() {
    TDataSet* ds = Cadastro();
    if (ds == nullptr || !ds->Active() || ds->IsEmpty()) {
        return;
    }
    barMsg->showMessage(QStringLiteral(" Foram encontrados ") + QString::number(ds->RecordCount()) +
                        QStringLiteral(" registros ") +
                        QStringLiteral(" - Tecle sobre o título da coluna para ordenar"));
    labTotalizacao->hide();
    struct TColunaValor {
        QString titulo;
        QString campo;
        double total = 0;
    };
    std::vector<TColunaValor> colunas;
    const TDataSetModel* modelo = grdResultado->Modelo();
    // A column is summed when its field is a floating-point type and its title is exactly "Valor"
    // or starts with "+". With the titles "Valor", "+Frete", "+Taxa" and "+Total", the first three
    // are taken and the fourth is left out.
    for (int c = 0; c < modelo->columnCount() && colunas.size() < 3; ++c) {
        const QString campo = modelo->CampoDaColuna(c);
        const TField* f = campo.isEmpty() ? nullptr : ds->FindField(campo);
        const QString titulo = grdResultado->Titulo(c);
        if (f != nullptr && IsFloatType(f->DataType()) &&
            (titulo == QLatin1String("Valor") || titulo.startsWith(QLatin1Char('+')))) {
            colunas.push_back({titulo, campo});
        }
    }
    if (colunas.empty()) {
        return;
    }
    // The scan moves the dataset's own cursor; with controls disabled the grid does not follow it
    // row by row. Afterwards the cursor rests on the first record, so the row selected before is
    // lost whenever there are totals to compute.
    ds->DisableControls();
    for (ds->First(); !ds->Eof(); ds->Next()) {
        for (TColunaValor& coluna : colunas) {
            coluna.total += ds->FieldByName(coluna.campo).AsFloat();
        }
    }
    ds->First();
    ds->EnableControls();
    QStringList partes;
    for (const TColunaValor& coluna : colunas) {
        partes << coluna.titulo + QStringLiteral(":  ") +
                      FormatFloat(QStringLiteral("###,###,##0.00"), coluna.total);
    }
    labTotalizacao->setText(partes.join(QStringLiteral("   ")));
    labTotalizacao->show();
}

// Reached by double click or Enter in the grid. Normally it just shows the current record, but
// with Substituto at 1 it first loads a different one, picked from the current row of
// dtsItemSelec.
void TfrmMntPadraoAva::AbreRegistro() {
    TDataSet* ds = Cadastro();
    if (Substituto == 1) {
        TDataSet* item = dtsItemSelec->DataSet();
        auto* cadastro = qobject_cast<TClientDataSet*>(ds);
        // The record dataset must be a TClientDataSet, since SetData below needs one. If this or
        // the selected item is missing, nothing happens and the page stays.
        if (item == nullptr || !item->Active() || item->IsEmpty() || cadastro == nullptr) {
            return;
        }
        // The substitute code wins over the item's own. An item A10 with substitute B20 loads B20;
        // with the substitute field empty it loads A10.
        QString codigo = item->FieldByName(QStringLiteral("ITEM_ESTOQUE_SUBSTITUTO")).AsString();
        if (codigo.isEmpty()) {
            codigo = item->FieldByName(QStringLiteral("ITEM_ESTOQUE")).AsString();
        }
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // The rows held so far are dropped before the query result takes their place, leaving the
        // record page with only the item looked up for the current company.
        cadastro->Close();
        cadastro->SetData(ConsultaDataSet(QStringLiteral("select * from PEC_ITEM_ESTOQUE where EMPRESA = "
                                                         ":EMPRESA   and ITEM_ESTOQUE = :ITEM"),
                                          TValoresSQL()
                                              .Inteiro(QStringLiteral("EMPRESA"), Aplicacao->Empresa)
                                              .Texto(QStringLiteral("ITEM"), codigo)
                                              .Params)
                              ->Data());
        QApplication::restoreOverrideCursor();
        MostraManutencao();
        return;
    }
    if (ds != nullptr && ds->Active() && !ds->IsEmpty()) {
        MostraManutencao();
    }
}

void TfrmMntPadraoAva::MostraManutencao() {
    pgePrincipal->setCurrentWidget(tabManutencao);
    // Switching the page already focuses a field through tabManutencaoShow; PrimeiroCampo, when
    // set and enabled, takes the focus from it, so this has to come second.
    if (PrimeiroCampo != nullptr && PrimeiroCampo->isEnabled()) {
        PrimeiroCampo->setFocus();
    }
}

void TfrmMntPadraoAva::tabManutencaoShow() {
    if (!FocaPrimeiroDBEdit(tabManutencao, true)) {
        FocaPrimeiroDBEdit(tabManutencao, false);
    }
}

// Searches in child order, not tab order, and returns false if nothing fits, which lets callers
// retry without the key condition. With soChave the object name must contain CHAVE in any letter
// case, so edtChaveItem qualifies.
bool TfrmMntPadraoAva::FocaPrimeiroDBEdit(QWidget* container, bool soChave) {
    for (QWidget* w : container->findChildren<QWidget*>()) {
        if (qobject_cast<TDBEdit*>(w) == nullptr && qobject_cast<TDBEditNumero*>(w) == nullptr) {
            continue;
        }
        // Testing visibility relative to the form also works before the window itself is on
        // screen, and still rejects fields on a hidden page.
        if (!w->isVisibleTo(this) || !w->isEnabled()) {
            continue;
        }
        if (soChave && !w->objectName().toUpper().contains(QLatin1String("CHAVE"))) {
            continue;
        }
        w->setFocus();
        return true;
    }
    return false;
}

// Keeps the window in line with the dataset: status text, default values for a new record and the
// locks. It runs on each state change, so leaving edit or insert releases the locks again.
void TfrmMntPadraoAva::dtsCadastroStateChange() {
    barMsg->clearMessage();
    TDataSet* ds = Cadastro();
    if (ds == nullptr) {
        return;
    }
    if (ds->State() == dsInsert) {
        barMsg->showMessage(QStringLiteral("INSERINDO"));
        // A new record is stamped with the current company and dealership, but only where the
        // dataset has those fields; FindField gives null for the others.
        if (TField* empresa = ds->FindField(QStringLiteral("EMPRESA"))) {
            empresa->SetAsInteger(Aplicacao->Empresa);
        }
        if (TField* revenda = ds->FindField(QStringLiteral("REVENDA"))) {
            revenda->SetAsInteger(Aplicacao->Revenda);
        }
        if (PrimeiroCampo != nullptr && PrimeiroCampo->isEnabled() && PrimeiroCampo->isVisible()) {
            PrimeiroCampo->setFocus();
        }
    } else if (ds->State() == dsEdit) {
        barMsg->showMessage(QStringLiteral("ALTERANDO"));
    }
    const bool editando = Editando();
    // During an edit the way out is to save or cancel. Closing by the title bar remains possible
    // and leads to the question in FormClose.
    btnFechar->setEnabled(!editando);
    tabConsulta->setEnabled(!editando);
    pgePrincipal->setTabEnabled(pgePrincipal->indexOf(tabConsulta), !editando);
    if (editando) {
        AjustaCampoIndeterminado(*this);
    }
}

// Builds the name from the processing date without slashes followed by the user number: 05/03/2024
// and user 12 give 0503202412. A second export by the same user under the same date gets the same
// name.
QString TfrmMntPadraoAva::ArquivoExportacao() const {
    const QString data =
        FormatDateTime(QStringLiteral("dd/mm/yyyy"), Aplicacao->DataProcessamento).remove(QLatin1Char('/'));
    return QDir(Aplicacao->DirArquivos).filePath(data + QString::number(Aplicacao->Usuario));
}

void TfrmMntPadraoAva::SpbPadraoAvaClick() {
    grdResultado->GravaArquivoExportacao(ArquivoExportacao());
}

// QDialog calls this directly for Esc, which would bypass closeEvent and its check for unsaved
// data, so the call is turned into close(). Once fechando_ is set, the base version must run;
// calling close() again would go round in a circle.
void TfrmMntPadraoAva::reject() {
    if (fechando_) {
        QDialog::reject();
        return;
    }
    close();
}

// Returns true when the window may close. The dataset is closed only after a pending edit has been
// saved or dropped, and an exception from Post leaves through closeEvent, which keeps the window
// open.
bool TfrmMntPadraoAva::FormClose() {
    TDataSet* ds = Cadastro();
    if (Editando()) {
        // Any answer other than mrYes takes the else branch and discards the edit.
        if (ExibeMensagem(QStringLiteral("Registro ainda não foi gravado. Deseja salvar ?"), mtConfirmation,
                          {mbYes, mbNo}) == mrYes) {
            if (PosConfirmacao) {
                PosConfirmacao();
            }
            ds->Post();
            auto* cds = qobject_cast<TClientDataSet*>(ds);
            // Post alone does not prove that the record was saved: the dataset may still be
            // editing, or a client dataset may still hold changes in its log. Either one keeps the
            // window open, with the focus back on the first field.
            if (Editando() || (cds != nullptr && cds->ChangeCount() > 0)) {
                if (PrimeiroCampo != nullptr) {
                    PrimeiroCampo->setFocus();
                }
                return false;
            }
        } else {
            ds->Cancel();
        }
    }
    if (ds != nullptr) {
        ds->Close();
    }
    if (Aplicacao != nullptr) {
        Aplicacao->SetPosicaoForm(y());
        if (Aplicacao->FecharAposExecucao) {
            QApplication::quit();
        }
    }
    return true;
}

void TfrmMntPadraoAva::closeEvent(QCloseEvent* event) {
    bool fecha = false;
    // An exception must not escape from a Qt event handler, so it is turned into a refusal to
    // close. EAbort does so silently and is caught first; other exceptions show their message.
    try {
        fecha = FormClose();
    } catch (const EAbort&) {
        fecha = false;
    } catch (const Exception& e) {
        ExibeMensagem(e.Message(), mtError, {mbOK});
        fecha = false;
    }
    if (!fecha) {
        event->ignore();
        return;
    }
    // The base closeEvent calls the virtual reject() on a visible dialog. The flag marks that call
    // as part of this close and is reset afterwards, so the form can be shown and closed again.
    fechando_ = true;
    QDialog::closeEvent(event);
    fechando_ = false;
}
