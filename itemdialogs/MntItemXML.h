#pragma once
// The item-mapping window of the import ("Manutenção de Itens XML"): the XML-item list of the
// mapping step, where the user picks for each XML item code the stock item to use and whether the
// substitution always applies for the supplier. The mapping step binds dtsCadastro to its list
// (which stays open and owned by the step) and shows the window modally.

#include "itemdialogs/MntPadrao.h"

class QPushButton;
class TDBCheckBox;

class TfrmMntItemXML : public TfrmMntPadrao {
    Q_OBJECT
public:
    explicit TfrmMntItemXML(QWidget* owner = nullptr, bool web = false);
    ~TfrmMntItemXML() override;

    TDBEdit* DBEdit6;
    TDBEdit* DBEdit2;
    QPushButton* BitBtn1;
    TDBEdit* DBEdit7;
    TDBEdit* DBEdit1;
    TDBEdit* DBEdit3;
    QLineEdit* edtmsgcest;
    TDBEdit* DBEdit4;
    TDBEdit* DBEdit5;
    QLineEdit* edtmsgncm;
    TDBEdit* dbedtEXTIPI_XML;
    TDBEdit* dbedtEXTIPI_Cad;
    QLineEdit* edtMsgEXTIPI;
    TDBCheckBox* dbchkSUBSTITUIR_ITEM_CADASTRADO;

    // The window keeps the list as the mapping step built it: nothing on create or close.
    void FormCreate() override {}
    void FormClose(TCloseAction&) override {}

    void BitBtn1Click();
    void dtsCadastroDataChange();
    // The stock item of the company with that internal number put on the current row; false when
    // it does not exist (the row stays in edit, unchanged).
    bool SubstituiPor(int itemEstoque);

    // Shows the window modally; a run without a person at the screen leaves the list as it is.
    int Executa();
};
