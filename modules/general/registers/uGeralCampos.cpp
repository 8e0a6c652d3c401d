/*
 * Adds columns of fixed kinds to a dataset by way of one helper, which creates the field and sets
 * its caption. The methods differ in data type, in field kind and in the extra properties they set
 * on the field returned. They just declare the columns; the values of calculated ones have to be
 * supplied elsewhere.
 */
#include "modules/general/registers/uGeralCampos.h"

#include "modules/general/commerce/uGeralListas.h"
#include "platform/data/DataSet.h"

namespace {

// Returns a reference to the dataset's new field, so that callers can go on setting it up. Types
// without a length leave tamanho at 0.
TField& Inclui(TDataSet& MDataSet, const QString& Nome, const QString& Rotulo, TFieldType tipo, TFieldKind tipoCampo,
               int tamanho = 0) {
    TField& campo = MDataSet.AddField(Nome, tipo, tipoCampo, tamanho);
    campo.DisplayLabel = Rotulo;
    return campo;
}

}  // namespace

void TCamposGeral::IncluiCampoInteiroCalculado(TDataSet& MDataSet, const QString& Nome, const QString& Rotulo) {
    Inclui(MDataSet, Nome, Rotulo, ftInteger, TFieldKind::fkCalculated);
}

void TCamposGeral::IncluiCampoFloatCalculado(TDataSet& MDataSet, const QString& Nome, const QString& Mascara,
                                             const QString& Rotulo, int Precisao) {
    TField& campo = Inclui(MDataSet, Nome, Rotulo, ftFloat, TFieldKind::fkCalculated);
    // Precision and display mask are set separately, and neither is derived from the other.
    campo.Precision = Precisao;
    campo.DisplayFormat = Mascara;
}

void TCamposGeral::IncluiCampoStringCalculado(TDataSet& MDataSet, const QString& Nome, const QString& Rotulo,
                                              int Tamanho) {
    Inclui(MDataSet, Nome, Rotulo, ftString, TFieldKind::fkCalculated, Tamanho);
}

void TCamposGeral::IncluiCampoDataCalculado(TDataSet& MDataSet, const QString& Nome, const QString& Rotulo) {
    Inclui(MDataSet, Nome, Rotulo, ftDate, TFieldKind::fkCalculated);
}

void TCamposGeral::IncluiCampoLargeIntCalculado(TDataSet& MDataSet, const QString& Nome, const QString& Rotulo) {
    Inclui(MDataSet, Nome, Rotulo, ftLargeint, TFieldKind::fkCalculated);
}

void TCamposGeral::IncluiCampoStringLookUp(TDataSet& MDataSet, TDataSet& LkMDataSet, const QString& Nome,
                                           const QString& Rotulo, const QString& CampoChave,
                                           const QString& LkCampoChave, const QString& LkCampoResultado,
                                           int Tamanho) {
    TField& campo = Inclui(MDataSet, Nome, Rotulo, ftString, TFieldKind::fkLookup, Tamanho);
    campo.KeyFields = CampoChave;
    // The field keeps a pointer to the other dataset, which must therefore live as long as the
    // lookup is in use.
    campo.LookupDataSet = &LkMDataSet;
    campo.LookupKeyFields = LkCampoChave;
    campo.LookupResultField = LkCampoResultado;
}

void TCamposGeral::IncluiCampoDataSet(TDataSet& MDataSet, const QString& Nome, const QString& Rotulo) {
    // Nested datasets are data fields, neither calculated nor looked up.
    Inclui(MDataSet, Nome, Rotulo, ftDataSet, TFieldKind::fkData);
}

bool TCamposGeral::EncontrouCampo(const QString& lista, const QString& Campo) const {
    // The leading "::" picks the free function; without it the method would call itself without
    // end.
    return ::EncontrouCampo(lista, Campo);
}
