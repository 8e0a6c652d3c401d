#pragma once
// The helper library's string list with look-ups and period loaders, and a list of 64-bit integers.

#include <QString>
#include <QStringList>
#include <vector>

class TDataSet;

class TStringLista : public QStringList {
public:
    using QStringList::QStringList;

    bool Encontra(const QString& PString, int& PIndex) const;
    // Items are "part - part"; found when either part (blanks dropped) equals PString.
    bool EncontraGrupo(const QString& PString, int& PIndex) const;
    // The distinct texts of field PCampo (an index) in first-seen order; an empty dataset leaves one
    // empty item; a field index outside the dataset leaves the list empty.
    void CarregaQuery(TDataSet& PQuery, int PCampo);
    void CarregaDataSet(TDataSet& PDataSet, int PCampo);
    // One line per row position with the field-1 values of each distinct field-2 value as columns.
    void CarregaQueryGrupo(TDataSet& PQuery, int PCampo1, int PCampo2, const QString& Separador);
    // "Diario": dates in the short date form, one line per day; otherwise "yyyymm" texts, one line
    // per month. Each line is the first value, "- " and the paired value.
    void CarregaDatasGrupo(const QString& PData1, const QString& PData2, const QString& PData3,
                           const QString& PPeriodo);
    void ConvAmPMa();
    void CarregaDeStringVirgula(const QString& PString);
    // Raises EConvertError at an item that is not an integer, leaving the list partly sorted.
    void SortInt();
};

class TIntList {
public:
    TIntList() = default;

    void Add(qint64 PValor);
    bool Find(int PValor, int& PPosicao) const;
    int Delete(int PPosicao);  // the low 32 bits of the removed value
    int Count() const { return VCount; }
    void Sort();
    void Clear();
    qint64 GetInts(int PPosicao) const;
    void SetInts(int PPosicao, qint64 Num);  // a position outside the list is ignored

private:
    void CheckIndex(int PPosicao) const;

    int VCount = 0;
    std::vector<qint64> Lista;
};
