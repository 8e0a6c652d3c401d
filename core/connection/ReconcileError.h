#pragma once
// The dialog shown when the database refuses a change that a client dataset applies: the kind of
// change, the database's message and the refused row's values; it returns the action for the row.

#include <QDialog>
#include <QString>
#include <QStringList>
#include <vector>

#include "platform/data/ClientDataSet.h"

class QCheckBox;
class QGroupBox;
class QButtonGroup;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

// Label of an update kind and of a reconcile action.
QString RotuloTipoAlteracao(TUpdateKind updateKind);
QString RotuloAcao(TReconcileAction action);
// Text of a value: "<Não Modificado>" when unassigned, "(Binário)" for binary fields.
QString TextoValorCampo(const TField& field, const std::optional<QVariant>& value);
// Grid column captions for the kind of change and whether the database holds a conflicting row.
QStringList ColunasReconciliacao(TUpdateKind updateKind, bool conflito);

class TReconcileErrorForm : public QDialog {
    Q_OBJECT
public:
    // CreateForm: the form for one refused row of dataSet.
    TReconcileErrorForm(TDataSet& dataSet, TUpdateKind updateKind, const EReconcileError& error,
                        QWidget* parent = nullptr);

    // The action of the selected item of the action group.
    TReconcileAction AcaoSelecionada() const;
    void SelecionaAcao(TReconcileAction action);

    QLabel* UpdateType;
    QPlainTextEdit* ErrorMsg;
    QGroupBox* ActionGroup;
    QTableWidget* UpdateData;
    QCheckBox* ConflictsOnly;
    QCheckBox* ChangedOnly;
    QPushButton* btnOK;
    QPushButton* btnCancelar;

protected:
    void showEvent(QShowEvent* event) override;

private:
    struct TFieldData {
        TField* Field = nullptr;
        QString NewValue;
        QString OldValue;
        QString CurValue;
    };

    void FormCreate();
    void DisplayFieldValues();
    void AdicionaAcao(TReconcileAction action);

    TDataSet& FDataSet;
    EReconcileError FError;
    TUpdateKind FUpdateKind;
    std::vector<TFieldData> FDataFields;
    int FCurColIdx = 0;
    int FNewColIdx = 0;
    int FOldColIdx = 0;
    QButtonGroup* FAcoes;
};

// Shows the dialog for one refused row and returns the action: abort unless closed with OK.
// Without a user at the screen the dialog service answers (OK: skip, with the error logged).
TReconcileAction TrataErroReconciliacao(TDataSet& dataSet, TUpdateKind updateKind,
                                        const EReconcileError& error);
