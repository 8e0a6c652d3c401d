#pragma once
// Promotions of parts and the mark-up switch of the general server module: the promotions valid on
// a date for the department filter are cached per company, branch, filter and date.

#include <QString>
#include <QStringList>
#include <functional>

#include "platform/datetime/DateTime.h"

class TPromocoesGeral {
public:
    // The promotion holding the item on PData (0 when none); its price goes to PrecoPromocao, which
    // stays as given otherwise.
    int ItemEmPromocao(int PEmpresa, int PRevenda, int CodigoInterno, double& PrecoPromocao, TDateTime PData);
    // Whether prices start from the mark-up price for the department; PossuiFuncao answers whether
    // the session user holds a numbered function.
    void DefinirUtilizaPrecoMarkup(int Departamento, const std::function<bool(int)>& PossuiFuncao);

    QString sPbDepartamentoPromocao;
    bool bpvUsaPrecoMarkUp = false;

private:
    void CarregaPromocoes(int PEmpresa, int PRevenda, TDateTime PData);

    QStringList sPvPromocoes;
    int iPvEmpresaPromocaoAnt = -1;
    int iPvRevendaPromocaoAnt = -1;
    TDateTime tLcDataPromocaoAnt = -1;
    QString sPvDepartamentoPromocaoAnt;
};
