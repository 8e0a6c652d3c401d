/*
 * Asks what to do with a row the database refused and turns the answer into a reconcile action.
 * TrataErroReconciliacao is the way in: without a user at the screen it puts a plain question to
 * the dialog service, otherwise it runs the form. The form reads the row's new, current and
 * original values once, as texts, then rebuilds the grid from those texts whenever a filter or the
 * action changes. The column order is worked out in two places, ColunasReconciliacao and
 * FormCreate, which have to agree.
 */
#include "core/connection/ReconcileError.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTableWidget>
#include <QTextDocument>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/datetime/DateTime.h"
#include "platform/text/NumberText.h"
#include "platform/text/TextUtils.h"
#include "platform/ui/DialogService.h"

namespace {

// Shown to the user and also compared against: the two filters and the choice of the original
// value in DisplayFieldValues recognise an unassigned value by this exact text.
const QString kNaoModificado = QStringLiteral("<Não Modificado>");

}  // namespace

QString RotuloTipoAlteracao(TUpdateKind updateKind) {
    switch (updateKind) {
        case ukModify:
            return QStringLiteral("Alteração");
        case ukInsert:
            return QStringLiteral("Inclusão");
        case ukDelete:
            return QStringLiteral("Exclusão");
    }
    return QString();
}

QString RotuloAcao(TReconcileAction action) {
    switch (action) {
        case raSkip:
            return QStringLiteral("Ignorar");
        case raAbort:
            return QStringLiteral("Abortar");
        case raMerge:
            return QStringLiteral("Unir");
        case raCorrect:
            return QStringLiteral("Corrigir");
        case raCancel:
            return QStringLiteral("Cancelar");
        case raRefresh:
            return QStringLiteral("Reler");
    }
    return QString();
}

// The missing value is tested before the field type, so an untouched binary field reads as not
// modified and the filters can drop it. A value that fails to convert shows the error's message in
// its cell, so one bad field does not keep the form from opening.
QString TextoValorCampo(const TField& field, const std::optional<QVariant>& value) {
    if (!value) {
        return kNaoModificado;
    }
    if (field.DataType() == ftBlob) {
        return QStringLiteral("(Binário)");
    }
    try {
        return field.ValueToString(*value);
    } catch (const Exception& e) {
        return e.Message();
    }
}

// The order here must match the column indexes that FormCreate counts up. A modification with a
// conflict gives "Nome do Campo", "Alteração Valor", "Valor Conflitante", "Valor Original"; a
// deletion without one gives just "Nome do Campo" and "Valor Original".
QStringList ColunasReconciliacao(TUpdateKind updateKind, bool conflito) {
    QStringList colunas = {QStringLiteral("Nome do Campo")};
    colunas.append(updateKind == ukDelete ? QStringLiteral("Valor Original")
                                          : RotuloTipoAlteracao(updateKind) + QStringLiteral(" Valor"));
    if (conflito) {
        colunas.append(QStringLiteral("Valor Conflitante"));
    }
    if (updateKind == ukModify) {
        colunas.append(QStringLiteral("Valor Original"));
    }
    return colunas;
}

// The error is copied but the dataset is held by reference, and the grid rows point at its fields,
// so the dataset must outlive the form. FormCreate comes last because it fills the widgets built
// here.
TReconcileErrorForm::TReconcileErrorForm(TDataSet& dataSet, TUpdateKind updateKind,
                                         const EReconcileError& error, QWidget* parent)
    : QDialog(parent), FDataSet(dataSet), FError(error), FUpdateKind(updateKind) {
    setWindowTitle(QStringLiteral("Erro na Alteração"));
    resize(594, 394);

    auto* icone = new QLabel(this);
    icone->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
    UpdateType = new QLabel(this);
    QFont negrito = UpdateType->font();
    negrito.setBold(true);
    UpdateType->setFont(negrito);
    ErrorMsg = new QPlainTextEdit(this);
    ErrorMsg->setReadOnly(true);
    // A few lines of the message; the refused row's values below take the rest of the form.
    // Never under the height the edit needs for its scroll bar's arrows.
    ErrorMsg->setFixedHeight(std::max(4 * ErrorMsg->fontMetrics().lineSpacing() + 2 * ErrorMsg->frameWidth() +
                                          2 * static_cast<int>(ErrorMsg->document()->documentMargin()),
                                      ErrorMsg->minimumSizeHint().height()));
    ActionGroup = new QGroupBox(QStringLiteral(" Ação de Ajuste "), this);
    ActionGroup->setLayout(new QVBoxLayout);
    // The group stays hidden, so OK answers with the action FormCreate checked, raSkip, unless
    // SelecionaAcao picked another.
    ActionGroup->hide();
    FAcoes = new QButtonGroup(this);
    UpdateData = new QTableWidget(this);
    UpdateData->setEditTriggers(QAbstractItemView::NoEditTriggers);
    UpdateData->verticalHeader()->hide();
    UpdateData->setShowGrid(true);
    ConflictsOnly = new QCheckBox(QStringLiteral("Exibir apenas campos em conflito"), this);
    ChangedOnly = new QCheckBox(QStringLiteral("Exibir apenas campos modificados"), this);
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setDefault(true);
    btnCancelar = new QPushButton(QStringLiteral("Cancelar"), this);

    auto* tipo = new QHBoxLayout;
    tipo->addWidget(icone);
    tipo->addWidget(new QLabel(QStringLiteral("Tipo de alteração:"), this));
    tipo->addWidget(UpdateType);
    tipo->addStretch();
    // The two filters one above the other: side by side with the buttons they widen the form.
    auto* filtros = new QVBoxLayout;
    filtros->addWidget(ConflictsOnly);
    filtros->addWidget(ChangedOnly);
    auto* opcoes = new QHBoxLayout;
    opcoes->addLayout(filtros);
    opcoes->addStretch();
    opcoes->addWidget(btnOK);
    opcoes->addWidget(btnCancelar);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(tipo);
    layout->addWidget(new QLabel(QStringLiteral("Mensagem de erro:"), this));
    layout->addWidget(ErrorMsg);
    layout->addWidget(ActionGroup);
    layout->addWidget(UpdateData, 1);
    layout->addLayout(opcoes);

    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancelar, &QPushButton::clicked, this, &QDialog::reject);
    // The clicked signals come from the user and not from setChecked, so FormCreate can preset the
    // boxes without a redraw, and SelecionaAcao has to redraw by itself.
    connect(ConflictsOnly, &QCheckBox::clicked, this, &TReconcileErrorForm::DisplayFieldValues);
    connect(ChangedOnly, &QCheckBox::clicked, this, &TReconcileErrorForm::DisplayFieldValues);
    connect(FAcoes, &QButtonGroup::idClicked, this, &TReconcileErrorForm::DisplayFieldValues);

    FormCreate();
}

void TReconcileErrorForm::FormCreate() {
    bool conflito = false;
    for (int i = 0; i < FDataSet.FieldCount(); ++i) {
        TField& field = FDataSet.Fields(i);
        // Fields that are not data fields have no value in the refused change to compare.
        if (!field.IsDataField()) {
            continue;
        }
        TFieldData dados;
        dados.Field = &field;
        if (FUpdateKind != ukDelete) {
            dados.NewValue = TextoValorCampo(field, field.NewValue());
        }
        const std::optional<QVariant> atual = field.CurValue();
        // One field with a current value is enough to make the row a conflict. The columns can
        // therefore be settled only after the whole loop; the fields without a current value then
        // show "<Não Modificado>" in the conflict column.
        conflito = conflito || atual.has_value();
        dados.CurValue = TextoValorCampo(field, atual);
        if (FUpdateKind != ukInsert) {
            dados.OldValue = TextoValorCampo(field, field.OldValue());
        }
        FDataFields.push_back(dados);
    }

    const QStringList colunas = ColunasReconciliacao(FUpdateKind, conflito);
    // Column 0 holds the field name, so an index left at 0 means the column does not exist. A
    // modification with a conflict gets new 1, current 2, original 3; a deletion without a
    // conflict gets original 1.
    int coluna = 1;
    if (FUpdateKind == ukDelete) {
        FOldColIdx = coluna++;
    } else {
        FNewColIdx = coluna++;
    }
    if (conflito) {
        FCurColIdx = coluna++;
    }
    if (FUpdateKind == ukModify) {
        FOldColIdx = coluna++;
    }
    UpdateData->setColumnCount(static_cast<int>(colunas.size()));
    UpdateData->setHorizontalHeaderLabels(colunas);

    setWindowTitle(QStringLiteral("Problema na alteração - %1").arg(FDataSet.Name()));
    UpdateType->setText(RotuloTipoAlteracao(FUpdateKind));
    ErrorMsg->setPlainText(FError.Context.isEmpty() ? FError.Message()
                                                    : FError.Message() + QLatin1Char('\n') + FError.Context);

    // With a conflict the form opens showing the conflicting fields alone. A deletion has no new
    // values, so the filter on modified fields is disabled for it.
    ConflictsOnly->setEnabled(FCurColIdx > 0);
    ConflictsOnly->setChecked(FCurColIdx > 0);
    ChangedOnly->setEnabled(FNewColIdx > 0);

    // raSkip must stay first, because the first button is the one checked below. Rereading and
    // merging need a current database row, so they are offered on a conflict only. raAbort has no
    // button: it is the result of leaving without OK.
    AdicionaAcao(raSkip);
    AdicionaAcao(raCancel);
    AdicionaAcao(raCorrect);
    if (FCurColIdx > 0) {
        AdicionaAcao(raRefresh);
        AdicionaAcao(raMerge);
    }
    FAcoes->buttons().first()->setChecked(true);

    // The row height comes from a sample with tall letters and descenders, plus 7 pixels of room.
    UpdateData->verticalHeader()->setDefaultSectionSize(
        UpdateData->fontMetrics().boundingRect(QStringLiteral("SWgjp")).height() + 7);
}

void TReconcileErrorForm::AdicionaAcao(TReconcileAction action) {
    auto* item = new QRadioButton(RotuloAcao(action), ActionGroup);
    ActionGroup->layout()->addWidget(item);
    // The button's id is the action's ordinal, which lets AcaoSelecionada cast the checked id
    // straight back.
    FAcoes->addButton(item, static_cast<int>(action));
}

TReconcileAction TReconcileErrorForm::AcaoSelecionada() const {
    return static_cast<TReconcileAction>(FAcoes->checkedId());
}

// An action that was not offered, such as raMerge without a conflict, has no button and leaves the
// selection as it was.
void TReconcileErrorForm::SelecionaAcao(TReconcileAction action) {
    if (QAbstractButton* item = FAcoes->button(static_cast<int>(action))) {
        item->setChecked(true);
        DisplayFieldValues();
    }
}

// The grid gets its first rows here: DisplayFieldValues does nothing while the form is hidden, and
// the column widths need the viewport's width. Qt already counts the widget as visible during its
// show event.
void TReconcileErrorForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    DisplayFieldValues();
}

void TReconcileErrorForm::DisplayFieldValues() {
    if (!isVisible()) {
        return;
    }
    const TReconcileAction acao = AcaoSelecionada();
    UpdateData->clearContents();
    UpdateData->setRowCount(1);
    // Stays in place when the filters leave no field; otherwise the first field shown takes over
    // row 0 and replaces this item.
    UpdateData->setItem(0, 0, new QTableWidgetItem(QStringLiteral("<Nenhum Registro>")));
    int linha = 0;
    for (const TFieldData& dados : FDataFields) {
        // With both boxes checked a field must be in conflict and modified to be shown.
        if ((ConflictsOnly->isChecked() && dados.CurValue == kNaoModificado) ||
            (ChangedOnly->isChecked() && dados.NewValue == kNaoModificado)) {
            continue;
        }
        UpdateData->setRowCount(linha + 1);
        UpdateData->setItem(linha, 0, new QTableWidgetItem(dados.Field->DisplayName()));
        if (FNewColIdx > 0) {
            // Cancelling or rereading gives up the user's values, so the new value column previews
            // the row as unmodified.
            const bool semValor = acao == raCancel || acao == raRefresh;
            UpdateData->setItem(linha, FNewColIdx,
                                new QTableWidgetItem(semValor ? kNaoModificado : dados.NewValue));
        }
        if (FCurColIdx > 0) {
            UpdateData->setItem(linha, FCurColIdx, new QTableWidgetItem(dados.CurValue));
        }
        if (FOldColIdx > 0) {
            // Merging or rereading takes the database's row as the new original. With original 10
            // and current 12, raMerge shows 12 in the original column, while raCorrect still shows
            // 10.
            const bool usaAtual = (acao == raMerge || acao == raRefresh) && dados.CurValue != kNaoModificado;
            UpdateData->setItem(linha, FOldColIdx,
                                new QTableWidgetItem(usaAtual ? dados.CurValue : dados.OldValue));
        }
        ++linha;
    }
    // The field names show whole; the value columns share the rest.
    UpdateData->resizeColumnToContents(0);
    const int colunas = UpdateData->columnCount();
    if (colunas > 1) {
        // The spare pixel keeps the columns from adding up past the viewport and bringing in a
        // horizontal scroll bar. With a viewport of 580, a name column of 130 and four columns:
        // (580 - 130) / 3 - 1 = 149 each.
        const int largura =
            (UpdateData->viewport()->width() - UpdateData->columnWidth(0)) / (colunas - 1) - 1;
        for (int c = 1; c < colunas; ++c) {
            UpdateData->setColumnWidth(c, largura);
        }
    }
}

TReconcileAction TrataErroReconciliacao(TDataSet& dataSet, TUpdateKind updateKind,
                                        const EReconcileError& error) {
    // The form needs widgets, so a process with a plain QCoreApplication takes the question even
    // in on-screen mode.
    if (Dialogs().Mode() != TDialogMode::OnScreen ||
        !qobject_cast<QApplication*>(QCoreApplication::instance())) {
        // No one to ask: the service logs or scripts the answer; OK keeps the dialog's meaning.
        TMessageDialogSpec pergunta;
        pergunta.Text = error.Message();
        pergunta.Type = mtError;
        pergunta.Buttons = {mbOK, mbCancel};
        pergunta.HeadlessAnswer = mbOK;  // the proposed action: skip the row, it stays in the log
        pergunta.Caption = QStringLiteral("Problema na alteração - %1").arg(dataSet.Name());
        return Dialogs().ShowMessage(pergunta) == mrOk ? raSkip : raAbort;
    }
    TReconcileErrorForm form(dataSet, updateKind, error, QApplication::activeWindow());
    // Closing the window counts as a rejection, like Cancelar, and aborts.
    return form.exec() == QDialog::Accepted ? form.AcaoSelecionada() : raAbort;
}
