#pragma once
// The postal-code register reduced to the insertion of one given code ("Inclusão CEP"), opened by
// the customer registration when a typed code is unknown.

#include "modules/customers/MntCEP.h"

class TfrmIncluirCEP : public TfrmMntCEP {
    Q_OBJECT
public:
    explicit TfrmIncluirCEP(QWidget* owner = nullptr);

    QString sPbCEP;

protected:
    void FormShow() override;
};
