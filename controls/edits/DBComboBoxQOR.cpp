/*
 * Keeps a combo box and one dataset field in step in both directions. A change of index that the
 * display code did not make goes to Mudou, which puts the dataset into edit and hands the choice
 * to the field through UpdateData. A change in the data comes back through DataChange, which looks
 * the field's text up among the items. FMostrando silences the index changes made by the code
 * itself.
 */
#include "controls/edits/DBComboBoxQOR.h"

TDBComboBoxQOR::TDBComboBoxQOR(QWidget* owner) : QComboBox(owner) {
    FDataLink.OnDataChange = [this] { DataChange(); };
    FDataLink.OnUpdateData = [this] { UpdateData(); };
    connect(this, &QComboBox::currentIndexChanged, this, [this] {
        if (!FMostrando) {
            Mudou();
        }
    });
}

TDBComboBoxQOR::~TDBComboBoxQOR() {
    FDataLink.OnDataChange = nullptr;
    FDataLink.OnUpdateData = nullptr;
    FDataLink.SetDataSource(nullptr);
}

QStringList TDBComboBoxQOR::Items() const {
    QStringList itens;
    for (int i = 0; i < count(); ++i) {
        itens << itemText(i);
    }
    return itens;
}

void TDBComboBoxQOR::SetItems(const QStringList& itens) {
    FMostrando = true;
    clear();
    addItems(itens);
    // Adding items to an empty combo selects the first one, so the choice is taken back before
    // DataChange looks for the field's value.
    setCurrentIndex(-1);
    FMostrando = false;
    DataChange();
}

// With the items Yes and No and only S in Values, index 0 gives S and index 1 falls back to its
// text, No.
QString TDBComboBoxQOR::ValorDoIndice(int indice) const {
    if (indice < Values.size() && !Values.at(indice).isEmpty()) {
        return Values.at(indice);
    }
    return itemText(indice);
}

QString TDBComboBoxQOR::Value() const {
    const int indice = currentIndex();
    if (indice < 0) {
        return {};
    }
    return indice < Values.size() ? Values.at(indice) : QString();
}

void TDBComboBoxQOR::SetValue(const QString& valor) {
    const int atual = currentIndex();
    if (atual >= 0 && atual < Values.size() && Values.at(atual) == valor) {
        return;
    }
    int achado = -1;
    for (int i = 0; i < count() && achado < 0; ++i) {
        if (ValorDoIndice(i) == valor) {
            achado = i;
        }
    }
    FMostrando = true;
    setCurrentIndex(achado);
    FMostrando = false;
    // The signal was silenced above, so the write is started by hand. A value that no item has
    // leaves the index at -1, and UpdateData then clears the field.
    Mudou();
}

void TDBComboBoxQOR::Mudou() {
    if (FDataLink.DataSource() && FDataLink.Field()) {
        FEditando = true;
        const bool editando = FDataLink.Edit();
        FEditando = false;
        if (!editando) {
            FDataLink.Reset();  // a field that may not change shows its value again
            return;
        }
        FDataLink.SetModified();
        FDataLink.UpdateRecord();
    }
    emit Changed();
}

void TDBComboBoxQOR::DataChange() {
    if (FEditando) {
        return;  // entering edit must not undo the choice being written
    }
    const TField* campo = FDataLink.Field();
    const QString valor = campo ? campo->AsString() : QString();
    int achado = -1;
    for (int i = 0; i < count() && achado < 0; ++i) {
        if (ValorDoIndice(i) == valor) {
            achado = i;
        }
    }
    FMostrando = true;
    setCurrentIndex(campo ? achado : -1);
    FMostrando = false;
}

void TDBComboBoxQOR::UpdateData() {
    TField* campo = FDataLink.Field();
    if (!campo) {
        return;
    }
    const int indice = currentIndex();
    if (indice < 0) {
        campo->Clear();
    } else {
        campo->SetAsString(ValorDoIndice(indice));
    }
}
