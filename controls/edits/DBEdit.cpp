/*
 * Connects a line edit and a list of keyed rows to a dataset field. In TDBEdit a change of text
 * starts the edit and marks the link modified, while the field itself is written later, through
 * UpdateRecord. TDBLookupComboBox writes the key of the chosen row at once. Both raise FMostrando
 * while showing the field, so that their own changes are not taken for the user's.
 */
#include "controls/edits/DBEdit.h"

#include <QAbstractItemView>
#include <QFocusEvent>
#include <QStyle>
#include <algorithm>

TDBEdit::TDBEdit(QWidget* owner) : QLineEdit(owner) {
    FDataLink.OnDataChange = [this] { MostraCampo(); };
    FDataLink.OnUpdateData = [this] { GravaCampo(); };
    FDataLink.OnEditingChange = [this] { AtualizaSomenteLeitura(); };
    FDataLink.OnActiveChange = [this] { MostraCampo(); };
    // Any change of the text counts, typed or set by the program, as a data-aware edit's does.
    connect(this, &QLineEdit::textChanged, this, [this] { Mudou(); });
}

TDBEdit::~TDBEdit() {
    // FDataLink outlives this body by a moment, as members are destroyed after it, and must not
    // call back into the edit by then.
    FDataLink.OnDataChange = nullptr;
    FDataLink.OnUpdateData = nullptr;
    FDataLink.OnEditingChange = nullptr;
    FDataLink.OnActiveChange = nullptr;
}

void TDBEdit::SetReadOnly(bool valor) {
    FDataLink.ReadOnly = valor;
    AtualizaSomenteLeitura();
}

void TDBEdit::AtualizaSomenteLeitura() {
    // A dataset that is only browsing does not lock the edit, since typing is what starts the
    // edit.
    setReadOnly(FDataLink.ReadOnly || !FDataLink.Field());
}

void TDBEdit::MostraCampo() {
    FMostrando = true;
    TField* campo = FDataLink.Field();
    // With the focus the edit takes Text and not DisplayText, because GravaCampo gives the content
    // back through SetText.
    setText(campo ? (hasFocus() ? campo->Text() : campo->DisplayText()) : QString());
    AtualizaSomenteLeitura();
    FMostrando = false;
}

void TDBEdit::GravaCampo() {
    TField* campo = FDataLink.Field();
    if (!campo) {
        return;
    }
    if (text().isEmpty()) {
        campo->Clear();
    } else {
        campo->SetText(text());
    }
}

void TDBEdit::Mudou() {
    if (FMostrando) {
        return;
    }
    if (Maiusculas && text() != text().toUpper()) {
        // Setting the upper-case text comes back here with the text to keep.
        const int cursor = cursorPosition();
        setText(text().toUpper());
        // setText moves the cursor to the end, which would make typing in the middle of a word
        // jump.
        setCursorPosition(cursor);
        return;
    }
    const QString texto = text();
    if (!FDataLink.Edit()) {
        FDataLink.Reset();
        return;
    }
    // Entering edit shows the field again; the new text stays.
    if (text() != texto) {
        FMostrando = true;
        setText(texto);
        FMostrando = false;
    }
    FDataLink.SetModified();
}

void TDBEdit::focusOutEvent(QFocusEvent* event) {
    // Passing through without a change writes nothing to the field.
    if (FDataLink.Modified() && FDataLink.Editing()) {
        FDataLink.UpdateRecord();
    }
    QLineEdit::focusOutEvent(event);
}

TDBLookupComboBox::TDBLookupComboBox(QWidget* owner) : QComboBox(owner) {
    FDataLink.OnDataChange = [this] { MostraCampo(); };
    FDataLink.OnActiveChange = [this] { MostraCampo(); };
    // Qt sends activated for the user's choice only, so setCurrentIndex in MostraCampo does not
    // come back as one.
    connect(this, &QComboBox::activated, this, [this](int indice) { Escolheu(indice); });
}

TDBLookupComboBox::~TDBLookupComboBox() {
    FDataLink.OnDataChange = nullptr;
    FDataLink.OnActiveChange = nullptr;
}

void TDBLookupComboBox::CarregaLista(TDataSet& lista, const QString& campoChave, const QString& campoLista) {
    FMostrando = true;
    clear();
    if (lista.Active()) {
        // Reading the rows moves the list's own cursor. Its controls are disabled meanwhile, and
        // the row is restored before they are enabled again, so they do not follow the scan.
        const TBookmark onde = lista.GetBookmark();
        lista.DisableControls();
        for (lista.First(); !lista.Eof(); lista.Next()) {
            addItem(lista.FieldByName(campoLista).DisplayText(), lista.FieldByName(campoChave).Value());
        }
        if (!onde.IsNull() && lista.BookmarkValid(onde)) {
            lista.GotoBookmark(onde);
        }
        lista.EnableControls();
    }
    // The open list shows each name whole, also where the box itself is narrower.
    int largura = 0;
    for (int i = 0; i < count(); ++i) {
        largura = std::max(largura, view()->fontMetrics().horizontalAdvance(itemText(i)));
    }
    // The entry's own margins and the list's scroll bar beside the longest name.
    constexpr int kMargensItem = 16;
    view()->setMinimumWidth(largura + kMargensItem +
                            style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this));
    FMostrando = false;
    MostraCampo();
}

void TDBLookupComboBox::MostraCampo() {
    FMostrando = true;
    TField* campo = FDataLink.Field();
    int indice = -1;
    if (campo && !campo->IsNull()) {
        for (int i = 0; i < count(); ++i) {
            // Keys are compared as text, so a number 7 in the list matches a field that reads "7".
            // With duplicate keys the first row wins.
            if (itemData(i).toString() == campo->AsString()) {
                indice = i;
                break;
            }
        }
    }
    setCurrentIndex(indice);
    FMostrando = false;
}

void TDBLookupComboBox::Escolheu(int indice) {
    TField* campo = FDataLink.Field();
    if (FMostrando || !campo || indice < 0 || !FDataLink.Edit()) {
        MostraCampo();
        return;
    }
    // The index came as an argument, so the choice survives even if entering edit has just shown
    // the old row again.
    campo->SetValue(itemData(indice));
}
