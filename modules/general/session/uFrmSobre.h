#pragma once
// The About box: the program's and the database's versions, the connection driver, the last
// database-script search and the versions of the NF-e and NFS-e modules installed beside the program.

#include <QDialog>
#include <memory>

class QLabel;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QWidget;
class TClientDataSet;

// The export every module answers its version with: three texts (version, a second text, build
// date), each valid until the library is unloaded.
using TVersaoModulo = void (*)(const char** versao, const char** complemento, const char** dataBuild);

class TFrmSobre : public QDialog {
    Q_OBJECT
public:
    explicit TFrmSobre(QWidget* parent = nullptr);
    ~TFrmSobre() override;

    void FormShow();
    // The module libraries asked for their versions, in this order.
    static const QStringList& Modulos();

    QLabel* Image1;
    QLabel* Label4;
    QLabel* lblVersao;
    QLabel* lblVerPrograma;
    QLabel* lblVerBD;
    QLabel* lblDtaComp;
    QLabel* lblDriverConexao;
    QLabel* lblUltimaBuscaScript;
    QPushButton* btnOK;
    QTabWidget* PageControl1;
    QWidget* tabBanco;
    QWidget* tabModulo;
    QPushButton* btnAlteracoes;
    QTableWidget* grdModulos;
    std::unique_ptr<TClientDataSet> cdsModulos;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void IncluiModulo(const QString& nome);
    void MostraModulos();
};
