#pragma once
// The customization entry points of one maintenance window: a dealer's plug-in
// "CustomizacaoDLL/customizacao_<menu>.so" beside the program names the fields after which it wants
// to be called and the buttons it adds; each time one of those fields is left or one of those buttons
// pressed, the window's field values go to the plug-in as JSON and the values it answers are written
// back into the fields. The plug-in is loaded through the checked loader for each call only.
//
// A plug-in exports, in the sibling ABI's texts (results freed by its own DLL_Libera):
//   void DLLListaCamposBotoes(SBTexto* resultado);
//       {"INCLUIREVENTOBTN": [{"CAMPO": name}], "BOTAOCUSTOMIZADO": [{"TEXTO": caption, "EVENTO": name}]}
//   void DLLCustomizado(SBTexto* resultado, SBTextoIn pedido);
//       {"FORMNAME", "CAMPOCHAMADADLL", "EMPRESA", "REVENDA", "VALORESCAMPOS": [{name: value}]}
//       answered by {"CAMPORETORNO": [{name: value}]}

#include <QDialog>
#include <QPointer>
#include <QString>
#include <nlohmann/json.hpp>

class QFrame;

// A field whose window handles its leaving itself is marked, so the entry points leave it alone.
void MarcaSaidaPropria(QWidget& campo);

class TPontoEntrada : public QDialog {
    Q_OBJECT
public:
    explicit TPontoEntrada(QWidget* owner = nullptr);
    ~TPontoEntrada() override;

    QFrame* pnlPontoEntrada;
    // The last listing read from the plug-in; null until one was read.
    nlohmann::ordered_json JsonDLL;

    QWidget* Form() const { return FForm; }
    void SetForm(QWidget* form) { FForm = form; }

    // When the window is shown: development hints, the plug-in's listing, the entry-point button
    // and the caption.
    void DLLPontoEntrada();
    void MontaFormPontoEntrada();
    bool ExisteDLLCustomizacao(const QString& nome) const;
    void CarregaDLLCustomizacao();
    void LeCamposBotoes(const nlohmann::ordered_json& listagem);
    void CriaBotoesCustomizados(const nlohmann::ordered_json& listagem);
    // The request of a field left or a button pressed, sent to the plug-in; its answer applied.
    void MontaValoresCampos(QWidget* origem);
    void ExecutaDLLCustomizado(const nlohmann::ordered_json& pedido);
    void AplicaCamposRetorno(const nlohmann::ordered_json& resposta);

    static const QString kPasta;

private:
    // customizacao_<menu>.so of the menu that opened the window.
    QString NomeDLL() const;
    void CampoDeixado(QWidget* antes, QWidget* agora);

    QPointer<QWidget> FForm;
    // Fixed when the window is shown: a menu opened later names another window's plug-in.
    int FMenu = 0;
    QList<QPointer<QWidget>> FCamposLigados;
};
