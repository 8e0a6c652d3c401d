/*
 * Binds a three-state check box to a dataset field and drives a dataset from a row of ten buttons.
 * In the check box, DataChange carries the field's value to the screen and UpdateData carries the
 * state back, both as callbacks of its data link. The navigator works out which buttons are
 * enabled from the dataset's state, and does so again after it has run a button's action.
 */
#include "controls/edits/DBCheckBoxQOR.h"

#include <QHBoxLayout>
#include <QStyle>

TDBCheckBox::TDBCheckBox(QWidget* owner) : QCheckBox(owner) {
    setTristate(true);
    FDataLink.OnDataChange = [this] { DataChange(); };
    FDataLink.OnUpdateData = [this] { UpdateData(); };
}

// The callbacks are removed before the source is detached, so that detaching cannot call back into
// a check box being destroyed.
TDBCheckBox::~TDBCheckBox() {
    FDataLink.OnDataChange = nullptr;
    FDataLink.OnUpdateData = nullptr;
    FDataLink.SetDataSource(nullptr);
}

// The comparison ignores case: with ValueChecked "S", a field holding "s" shows checked. No field,
// a null or a text equal to neither value leaves the box grey.
void TDBCheckBox::DataChange() {
    const TField* campo = FDataLink.Field();
    Qt::CheckState estado = Qt::PartiallyChecked;
    if (campo && !campo->IsNull()) {
        const QString valor = campo->AsString();
        if (valor.compare(ValueChecked, Qt::CaseInsensitive) == 0) {
            estado = Qt::Checked;
        } else if (valor.compare(ValueUnchecked, Qt::CaseInsensitive) == 0) {
            estado = Qt::Unchecked;
        }
    }
    // The change comes from the data, not the user, so the box's own signals stay silent while it
    // is applied.
    QSignalBlocker bloqueio(this);
    setCheckState(estado);
}

// Grey is stored as null, the reverse of DataChange, which shows null as grey.
void TDBCheckBox::UpdateData() {
    TField* campo = FDataLink.Field();
    if (!campo) {
        return;
    }
    if (checkState() == Qt::PartiallyChecked) {
        campo->Clear();
    } else {
        campo->SetAsString(checkState() == Qt::Checked ? ValueChecked : ValueUnchecked);
    }
}

void TDBCheckBox::nextCheckState() {
    // A click toggles between checked and clear; grey only comes from the field.
    if (!FDataLink.Field() || !FDataLink.Edit()) {
        // Without a field, or when the link refuses to enter edit mode, the click leaves the state
        // as it was.
        return;
    }
    // A grey box becomes checked on the first click. The new state is set before the record is
    // updated, because UpdateData reads it from checkState().
    setCheckState(checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    FDataLink.SetModified();
    FDataLink.UpdateRecord();
}

// Gives the fields behind grey boxes their unchecked value, in datasets being edited or inserted.
// Grey also covers a text that matches neither value, so such a text is overwritten as well.
void AjustaCampoIndeterminado(QWidget& form) {
    for (TDBCheckBox* caixa : form.findChildren<TDBCheckBox*>()) {
        TDataSource* fonte = caixa->DataSource();
        if (caixa->checkState() != Qt::PartiallyChecked || !fonte || caixa->DataField().isEmpty() ||
            !fonte->DataSet()) {
            continue;
        }
        if (fonte->State() == dsEdit || fonte->State() == dsInsert) {
            fonte->DataSet()->FieldByName(caixa->DataField()).SetAsString(caixa->ValueUnchecked);
        }
    }
}

TDBNavigator::TDBNavigator(QWidget* owner) : QWidget(owner) {
    // The index is cast to TBotao on a click, so the icons must stay in that enumeration's order.
    static const QStyle::StandardPixmap icones[] = {
        QStyle::SP_MediaSkipBackward,      QStyle::SP_MediaSeekBackward,   QStyle::SP_MediaSeekForward,
        QStyle::SP_MediaSkipForward,       QStyle::SP_FileDialogNewFolder, QStyle::SP_TrashIcon,
        QStyle::SP_FileDialogDetailedView, QStyle::SP_DialogApplyButton,   QStyle::SP_DialogCancelButton,
        QStyle::SP_BrowserReload};
    auto* linha = new QHBoxLayout(this);
    linha->setContentsMargins(0, 0, 0, 0);
    linha->setSpacing(0);
    for (int i = 0; i < 10; ++i) {
        FBotoes[i] = new QToolButton(this);
        FBotoes[i]->setIcon(style()->standardIcon(icones[i]));
        FBotoes[i]->setAutoFillBackground(true);  // drawn opaque
        linha->addWidget(FBotoes[i]);
        connect(FBotoes[i], &QToolButton::clicked, this, [this, i] { BtnClick(static_cast<TBotao>(i)); });
    }
    Atualiza();
}

TDBNavigator::~TDBNavigator() {
    FLink.SetDataSource(nullptr);
}

void TDBNavigator::SetDataSource(TDataSource* fonte) {
    FLink.SetDataSource(fonte);
    Atualiza();
}

// Without an active dataset every button is disabled; ativo comes first in the conditions so that
// a null ds is never dereferenced. While browsing a modifiable, non-empty dataset with Bof() true
// and Eof() false, First, Prior, Post and Cancel are off and the other six are on.
void TDBNavigator::Atualiza() {
    const TDataSet* ds = FLink.DataSet();
    const bool ativo = ds && ds->Active();
    const bool editando = ativo && (ds->State() == dsEdit || ds->State() == dsInsert);
    const bool podeMudar = ativo && ds->CanModify();
    const bool inicio = !ativo || ds->Bof();
    const bool fim = !ativo || ds->Eof();
    FBotoes[nbFirst]->setEnabled(ativo && !inicio);
    FBotoes[nbPrior]->setEnabled(ativo && !inicio);
    FBotoes[nbNext]->setEnabled(ativo && !fim);
    FBotoes[nbLast]->setEnabled(ativo && !fim);
    // Insert stays available during an edit, unlike Delete and Edit.
    FBotoes[nbInsert]->setEnabled(podeMudar);
    FBotoes[nbDelete]->setEnabled(podeMudar && !ds->IsEmpty() && !editando);
    FBotoes[nbEdit]->setEnabled(podeMudar && !editando && !ds->IsEmpty());
    FBotoes[nbPost]->setEnabled(editando);
    FBotoes[nbCancel]->setEnabled(editando);
    FBotoes[nbRefresh]->setEnabled(ativo && !editando);
}

// Checks the dataset again, since it may have been closed after the buttons were last refreshed.
void TDBNavigator::BtnClick(TBotao b) {
    TDataSet* ds = FLink.DataSet();
    if (!ds || !ds->Active()) {
        return;
    }
    switch (b) {
        case nbFirst:
            ds->First();
            break;
        case nbPrior:
            ds->Prior();
            break;
        case nbNext:
            ds->Next();
            break;
        case nbLast:
            ds->Last();
            break;
        case nbInsert:
            ds->Insert();
            break;
        case nbDelete:
            ds->Delete();
            break;
        case nbEdit:
            ds->Edit();
            break;
        case nbPost:
            ds->Post();
            break;
        case nbCancel:
            ds->Cancel();
            break;
        case nbRefresh:
            ds->Refresh();
            break;
    }
    // The action may have moved the record or changed the state, so the buttons are worked out
    // anew.
    Atualiza();
}
