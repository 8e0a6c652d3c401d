#pragma once
// The recipient picker of the internal mail: the users as a check list, narrowed by one of five
// choices (all, logged in, of a group, of a branch, receiving corrective actions), with or without
// the inactive ones; OK returns the checked logins.

#include <QDialog>
#include <QStringList>
#include <memory>

class QCheckBox;
class QComboBox;
class QListWidget;
class QPushButton;
class QRadioButton;
class TClientDataSet;

enum class TEscolhaUsuarios { Nenhuma, Todos, Logados, DoGrupo, DaRevenda, RecebemAcaoCorretiva };

class TfrmSelUsuario : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSelUsuario(QWidget* parent = nullptr);
    ~TfrmSelUsuario() override;

    void FormShow();
    // Applies a choice: its filter on the users, its boxes, and the list filled again.
    void Escolhe(TEscolhaUsuarios escolha);
    void btnOKClick();
    QStringList Logins() const;

    // The logins checked when OK was pressed.
    QStringList lstUsuarios;

    QListWidget* clbUsuarios;
    QCheckBox* chkInativos;
    QRadioButton* rbtTodos;
    QRadioButton* rbtLogados;
    QRadioButton* rbtDoGrupo;
    QRadioButton* rbtDaRevenda;
    QRadioButton* rbtAcaoCorretiva;
    QComboBox* cbxGrupo;
    QComboBox* cbxRevenda;
    QPushButton* btnMarcar;
    QPushButton* btnDesmarcar;
    QPushButton* btnOK;
    QPushButton* btnCancelar;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Filtra(const QString& filtro);
    void PreencheLista();
    void PreencheGrupos();
    void PreencheRevendas();
    void MarcaTodos(bool marca);

    TEscolhaUsuarios escolha_ = TEscolhaUsuarios::Nenhuma;
    std::unique_ptr<TClientDataSet> usuarios_;
    std::unique_ptr<TClientDataSet> grupos_;
    std::unique_ptr<TClientDataSet> revendas_;
};
