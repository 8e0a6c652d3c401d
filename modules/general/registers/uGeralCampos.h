#pragma once
// Fields that screens and reports add to a dataset before it opens: calculated columns, text
// looked up in another dataset and nested datasets. Both halves of the general pair offer them
// and the stored comma-list match.

#include <QString>

class TDataSet;

class TCamposGeral {
public:
    void IncluiCampoInteiroCalculado(TDataSet& MDataSet, const QString& Nome, const QString& Rotulo);
    void IncluiCampoFloatCalculado(TDataSet& MDataSet, const QString& Nome, const QString& Mascara,
                                   const QString& Rotulo, int Precisao);
    void IncluiCampoStringCalculado(TDataSet& MDataSet, const QString& Nome, const QString& Rotulo, int Tamanho);
    void IncluiCampoDataCalculado(TDataSet& MDataSet, const QString& Nome, const QString& Rotulo);
    void IncluiCampoLargeIntCalculado(TDataSet& MDataSet, const QString& Nome, const QString& Rotulo);
    // Text of LkCampoResultado in LkMDataSet, found by the values of CampoChave matched to LkCampoChave.
    void IncluiCampoStringLookUp(TDataSet& MDataSet, TDataSet& LkMDataSet, const QString& Nome,
                                 const QString& Rotulo, const QString& CampoChave, const QString& LkCampoChave,
                                 const QString& LkCampoResultado, int Tamanho);
    void IncluiCampoDataSet(TDataSet& MDataSet, const QString& Nome, const QString& Rotulo);
    // Whether Campo is an item of the comma list (items separated by a comma and a blank).
    bool EncontrouCampo(const QString& lista, const QString& Campo) const;
};
