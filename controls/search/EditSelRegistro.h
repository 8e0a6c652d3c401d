#pragma once
// The code field with lookup: a code edit, a lookup button and a description label. The rows of a
// SELECT are loaded once into a list; each typed code is checked against it and its description
// shown; a code that is not there is refused on leaving; the button opens the search dialog on the
// same rows. The data-aware twin binds the code to a field of a dataset.

#include <QFont>
#include <QPointer>
#include <QWidget>
#include <functional>

#include "controls/search/uSelRegistro.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/FieldDataLink.h"

class QLabel;
class QLineEdit;
class QToolButton;

class TEditSelRegistro : public QWidget {
    Q_OBJECT
public:
    explicit TEditSelRegistro(QWidget* owner = nullptr);
    ~TEditSelRegistro() override;

    QPointer<TSQLConnection> Connection;
    QString Caption = QStringLiteral("Selecione um Registro");
    QString CommandText;
    TCamposColumns Columns;
    int EditWidth() const { return FEditWidth; }
    void SetEditWidth(int valor);
    int EditMaxLength() const { return FEditMaxLength; }
    void SetEditMaxLength(int valor);
    QString Text() const;
    void SetText(const QString& valor);
    bool LabelVisible() const { return FLabelVisible; }
    void SetLabelVisible(bool valor);
    QString LabelCaption() const { return FLabelCaption; }
    QFont LabelFont() const { return FLabelFont; }
    void SetLabelFont(const QFont& fonte);
    QString MensagemInvalido = QStringLiteral("Registro não encontrado!");
    QString FieldIndex;
    QString FieldLabel;
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool valor);
    QString Tecnologia;
    QString BancoDados;
    bool SomenteMaiusculas = false;
    std::function<void(QObject*)> OnBeforeFind;
    std::function<void(QObject*)> OnAfterFind;
    QString CampoChave() const { return FCampoChave; }
    void SetCampoChave(const QString& valor);

    QString Selecionados;
    QString DescSelecionados;
    bool LiberaInvalidos = false;
    bool ChaveTipoString() const { return FChaveTipoString; }
    bool Carregada() const { return FCarregada; }

    void Open();
    void Close();
    void CopiaPropriedades(const TEditSelRegistro& pOrigem);
    // The search dialog on the list; true when a record was chosen.
    bool ExecutaBusca();
    // The dialog of the running search (tests and hosts that drive it).
    TfrmFindRegistro* Dialogo() const { return FDialogo; }
    // The JSON form the system's writer gives this control.
    QString ToJson() const;
    // The screen test remembers its last menu and answer for the whole process.
    static void EsqueceTelaManutencao();
    // The designed 299 wide, as tall as its edit needs; at least the edit, the button and some label.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    QLineEdit* Edit;
    QToolButton* Botao;
    QLabel* Label;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // The edit's change event.
    virtual void Mudou();
    void CarregaLista();
    // The description of the code, empty when it is not in the list.
    bool Procura(const QString& codigo, QString& descricao);
    bool Completo() const;
    // The rule of a numeric code field: a character that makes the code not numeric goes; true then.
    bool RecusaCaractere();
    void AtualizaLabel();
    void Valida();
    void MostraDescricao(const QString& texto) const;

    QString TextEdit;  // the last code confirmed
    bool FCarregada = false;

private:
    void BotaoClick();
    // The height of the row: the designed 23, or what the edit's font needs.
    int AlturaLinha() const;
    QString FiltraInativos(const QString& comando);

    int FEditWidth = 42;
    int FEditMaxLength = -1;
    bool FLabelVisible = true;
    bool FEnabled = true;
    QFont FLabelFont;
    QString FLabelCaption;
    QString FCampoChave;
    QString FUltimoComando;
    bool FChaveTipoString = false;
    bool FMaiusculas = false;  // the character case Open set
    TClientDataSet FLista;
    TfrmFindRegistro* FDialogo = nullptr;
};

class TDBEditSelRegistro : public TEditSelRegistro {
    Q_OBJECT
public:
    explicit TDBEditSelRegistro(QWidget* owner = nullptr);
    ~TDBEditSelRegistro() override;

    TDataSource* DataSource() const { return FDataLink.DataSource(); }
    void SetDataSource(TDataSource* fonte) { FDataLink.SetDataSource(fonte); }
    QString DataField() const { return FDataLink.FieldName(); }
    void SetDataField(const QString& campo) { FDataLink.SetFieldName(campo); }
    bool ReadOnly() const { return FDataLink.ReadOnly; }
    void SetReadOnly(bool valor) { FDataLink.ReadOnly = valor; }

protected:
    void Mudou() override;

private:
    void DataChange();
    void UpdateData();

    TFieldDataLink FDataLink;
    bool FTextLocked = false;
    bool FDatasetLocked = false;
};
