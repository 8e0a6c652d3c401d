#pragma once
// The small dialog that asks a report's export file: a name typed or chosen with the save dialog.

#include <QDialog>
#include <QString>

class QFileDialog;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QWidget;

class TfrmBuscaDiretorioExportacao : public QDialog {
    Q_OBJECT
public:
    explicit TfrmBuscaDiretorioExportacao(QWidget* owner = nullptr);
    void btnExploraClick();

    QGroupBox* gbxArquivo;
    QLineEdit* edtArquivo;
    QPushButton* btnExplora;
    QWidget* pnlBotoesDir;
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;
    QFileDialog* sdArqTexto;
};

// The name typed in the dialog, empty when cancelled. A run without a person is asked nothing.
QString PedeArquivoExportacao();
