#pragma once
// The "Aviso de Erro" window: stores a reported error in GER_LOG_ERRO and shows where and when it
// happened with its message.

#include <QDialog>
#include <QString>

#include "platform/datetime/DateTime.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;

class TfrmMsgErro : public QDialog {
    Q_OBJECT
public:
    explicit TfrmMsgErro(QWidget* owner = nullptr);

    // Writes the GER_LOG_ERRO row through dmGeral.cdsLogErro and fills the window.
    void GravaLogErro(const QString& PForm, const QString& PMens, const QString& PSQL,
                      const QString& PEmesage, int PUsuario, int PEmpresa, int PRevenda, TDateTime PDataHora);
    // Modal on screen; without a user the text goes through the dialog service instead.
    int Exibe();

    QLabel* labFormulario;
    QLabel* labDataErro;
    QPlainTextEdit* memoLog;
    QPushButton* btnOK;
};
