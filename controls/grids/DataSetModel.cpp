/*
 * Keeps in FLinhas a copy of the dataset's rows and answers the views from that copy. Changes
 * arrive through FLink: a whole-set change rebuilds everything in Recarrega, while a changed or
 * inserted row is read alone as long as the row counts still agree. Edits go from setData to the
 * dataset, not to the copy. FLendo silences the notifications caused by the model's own walk over
 * the rows, and FAnunciadas holds the row count the views know while appended rows wait.
 */
#include "controls/grids/DataSetModel.h"

#include <QColor>

TDataSetModel::TDataSetModel(QObject* owner) : QAbstractTableModel(owner) {}

TDataSetModel::~TDataSetModel() {
    // Detached while the members are still alive, since the link's notifications call back into
    // this model.
    FLink.SetDataSource(nullptr);
}

void TDataSetModel::SetDataSource(TDataSource* fonte) {
    FLink.SetDataSource(fonte);
    Recarrega();
}

void TDataSetModel::SetColunas(const QStringList& campos) {
    FColunas = campos;
    Recarrega();
}

QString TDataSetModel::CampoDaColuna(int coluna) const {
    // An index out of range gives an empty name, which setHeaderData relies on to refuse a column
    // that does not exist.
    return coluna >= 0 && coluna < FCampos.size() ? FCampos.at(coluna) : QString();
}

QStringList TDataSetModel::CamposVisiveis() const {
    TDataSet* ds = DataSet();
    if (!ds || !ds->Active()) {
        return {};
    }
    QStringList campos;
    if (FColunas.isEmpty()) {
        for (int i = 0; i < ds->FieldCount(); ++i) {
            if (ds->Fields(i).Visible) {
                campos << ds->Fields(i).FieldName();
            }
        }
        return campos;
    }
    // A chosen list ignores the fields' Visible flag and drops names the dataset lacks, so
    // positions may shift: with A, X, B chosen and no X, B becomes column 1.
    for (const QString& nome : FColunas) {
        if (ds->FindField(nome)) {
            campos << nome;
        }
    }
    return campos;
}

// Reads the record under the cursor, so the caller places the cursor first. Both lists run
// parallel to FCampos; a Boolean's text stays empty, leaving only its check box to show.
TDataSetModel::TLinha TDataSetModel::LeLinhaAtual() const {
    TLinha linha;
    TDataSet* ds = DataSet();
    for (const QString& nome : FCampos) {
        const TField& campo = ds->FieldByName(nome);
        linha.Valores << campo.Value();
        linha.Textos << (campo.DataType() == ftBoolean ? QString() : campo.DisplayText());
    }
    return linha;
}

void TDataSetModel::Recarrega() {
    // Walking the rows would post or drop a row being edited: the post reloads instead.
    const TDataSet* editado = DataSet();
    if (FLendo || (editado && (editado->State() == dsEdit || editado->State() == dsInsert))) {
        return;
    }
    beginResetModel();
    // The reset covers rows still waiting, so a queued AnunciaLinhas finds nothing left to insert.
    FAnunciadas = -1;
    FLinhas.clear();
    FCampos = CamposVisiveis();
    TDataSet* ds = DataSet();
    if (ds && ds->Active() && !FCampos.isEmpty()) {
        FLendo = true;
        const int atual = ds->RecNo();
        ds->DisableControls();
        try {
            for (ds->First(); !ds->Eof(); ds->Next()) {
                FLinhas.push_back(LeLinhaAtual());
            }
            // RecNo counts from 1; at 0 there is no row to go back to.
            if (atual > 0) {
                ds->SetRecNo(atual);
            }
        } catch (...) {
            ds->EnableControls();
            FLendo = false;
            endResetModel();
            throw;
        }
        // FLendo falls only after EnableControls, so a notification sent by that call cannot start
        // another reload.
        ds->EnableControls();
        FLendo = false;
    }
    endResetModel();
    Rolou();
}

void TDataSetModel::Rolou() {
    if (FLendo) {
        return;
    }
    // The current row may be one the views do not know of yet: they learn of it first.
    if (FAnunciadas >= 0) {
        // AnunciaLinhas clears FAnunciadas and calls back here, so the signal goes out once, after
        // the insertion.
        AnunciaLinhas();
        return;
    }
    TDataSet* ds = DataSet();
    emit LinhaAtualMudou(ds && ds->Active() ? ds->RecNo() - 1 : -1);
}

void TDataSetModel::LinhaMudou() {
    TDataSet* ds = DataSet();
    // A row being inserted has no line yet: the current one is its neighbour, shown as it is.
    if (FLendo || !ds || !ds->Active() || ds->State() == dsInsert) {
        return;
    }
    AnunciaLinhas();
    const int linha = ds->RecNo() - 1;
    // A count that differs means the change also altered which rows are in view, for instance
    // through the filter, so one line cannot be replaced alone.
    if (linha < 0 || linha >= static_cast<int>(FLinhas.size()) || ds->RecordCount() != rowCount()) {
        Recarrega();
        return;
    }
    FLinhas[linha] = LeLinhaAtual();
    emit dataChanged(index(linha, 0), index(linha, columnCount() - 1));
}

void TDataSetModel::LinhaIncluida() {
    TDataSet* ds = DataSet();
    const int linha = ds->RecNo() - 1;
    const int linhas = static_cast<int>(FLinhas.size());
    // The copy must be exactly one row behind: with 5 rows held, a row posted at RecNo 3 gives
    // linha 2 and needs a RecordCount of 6. Equality of linha and linhas is an append.
    if (FLendo || FCampos.isEmpty() || linha < 0 || linha > linhas || ds->RecordCount() != linhas + 1) {
        Recarrega();
        return;
    }
    if (AgrupaLinhasNoFim && linha == linhas) {
        // Only the first row of a batch queues the call. With 100 rows known and three appended,
        // FAnunciadas stays 100 and AnunciaLinhas later inserts 100 to 102.
        if (FAnunciadas < 0) {
            FAnunciadas = linhas;
            QMetaObject::invokeMethod(this, &TDataSetModel::AnunciaLinhas, Qt::QueuedConnection);
        }
        FLinhas.push_back(LeLinhaAtual());
        return;
    }
    AnunciaLinhas();
    beginInsertRows(QModelIndex(), linha, linha);
    FLinhas.insert(FLinhas.begin() + linha, LeLinhaAtual());
    endInsertRows();
    Rolou();
}

void TDataSetModel::AnunciaLinhas() {
    if (FAnunciadas < 0) {
        return;
    }
    beginInsertRows(QModelIndex(), FAnunciadas, static_cast<int>(FLinhas.size()) - 1);
    // Cleared between begin and end, so that rowCount gives the old total before the insertion and
    // the new one after it.
    FAnunciadas = -1;
    endInsertRows();
    Rolou();
}

int TDataSetModel::rowCount(const QModelIndex& pai) const {
    if (pai.isValid()) {
        return 0;
    }
    return FAnunciadas >= 0 ? FAnunciadas : static_cast<int>(FLinhas.size());
}

int TDataSetModel::columnCount(const QModelIndex& pai) const {
    return pai.isValid() ? 0 : static_cast<int>(FCampos.size());
}

QVariant TDataSetModel::data(const QModelIndex& indice, int papel) const {
    if (!indice.isValid() || indice.row() >= rowCount()) {
        return {};
    }
    const TLinha& linha = FLinhas[indice.row()];
    const TField* campo = DataSet()->FindField(FCampos.at(indice.column()));
    if (!campo) {
        return {};
    }
    const bool logico = campo->DataType() == ftBoolean;
    switch (papel) {
        case Qt::DisplayRole:
            return linha.Textos.at(indice.column());
        case Qt::EditRole:
            return linha.Valores.at(indice.column());
        case Qt::CheckStateRole:
            if (logico) {
                return linha.Valores.at(indice.column()).toBool() ? Qt::Checked : Qt::Unchecked;
            }
            return {};
        case Qt::TextAlignmentRole:
            if (IsNumericType(campo->DataType())) {
                return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
            }
            return {};
        case Qt::BackgroundRole:
            if (Zebrar && indice.row() % 2 == 1) {
                return CorZebra;
            }
            return {};
        default:
            return {};
    }
}

bool TDataSetModel::setData(const QModelIndex& indice, const QVariant& valor, int papel) {
    TDataSet* ds = DataSet();
    if (!indice.isValid() || !ds || !(flags(indice) & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable))) {
        return false;
    }
    // Edit works on the current record, so the cursor moves to the edited row first; the dataset's
    // current row therefore changes too.
    ds->SetRecNo(indice.row() + 1);
    TField& campo = ds->FieldByName(FCampos.at(indice.column()));
    ds->Edit();
    if (papel == Qt::CheckStateRole) {
        campo.SetAsBoolean(valor.toInt() == Qt::Checked);
    } else {
        campo.SetValue(valor);
    }
    ds->Post();
    return true;
}

Qt::ItemFlags TDataSetModel::flags(const QModelIndex& indice) const {
    Qt::ItemFlags f = QAbstractTableModel::flags(indice);
    // The match is case-sensitive, unlike that of CampoSemTitulo.
    if (!indice.isValid() || !CamposEditaveis.contains(CampoDaColuna(indice.column()))) {
        return f;
    }
    const TField* campo = DataSet()->FindField(CampoDaColuna(indice.column()));
    if (campo && campo->DataType() == ftBoolean) {
        return f | Qt::ItemIsUserCheckable;
    }
    return f | Qt::ItemIsEditable;
}

QVariant TDataSetModel::headerData(int secao, Qt::Orientation orientacao, int papel) const {
    if (papel != Qt::DisplayRole) {
        return {};
    }
    if (orientacao == Qt::Vertical) {
        return secao + 1;
    }
    // Precedence is the blank title, then the caption set by SetTituloCampo, then the field's
    // display name.
    if (!CampoSemTitulo.isEmpty() && CampoDaColuna(secao).compare(CampoSemTitulo, Qt::CaseInsensitive) == 0) {
        return QString();
    }
    if (const auto titulo = FTitulos.constFind(CampoDaColuna(secao)); titulo != FTitulos.constEnd()) {
        return *titulo;
    }
    const TField* campo = DataSet() ? DataSet()->FindField(CampoDaColuna(secao)) : nullptr;
    return campo ? campo->DisplayName() : QVariant();
}

bool TDataSetModel::setHeaderData(int secao, Qt::Orientation orientacao, const QVariant& valor, int papel) {
    if (orientacao != Qt::Horizontal || papel != Qt::EditRole || CampoDaColuna(secao).isEmpty()) {
        return false;
    }
    SetTituloCampo(CampoDaColuna(secao), valor.toString());
    return true;
}

void TDataSetModel::SetTituloCampo(const QString& campo, const QString& titulo) {
    if (titulo.isEmpty()) {
        FTitulos.remove(campo);
    } else {
        FTitulos.insert(campo, titulo);
    }
    // Without a column the caption is just stored, and headerData finds it once the field gets
    // one.
    if (const int secao = static_cast<int>(FCampos.indexOf(campo)); secao >= 0) {
        emit headerDataChanged(Qt::Horizontal, secao, secao);
    }
}
