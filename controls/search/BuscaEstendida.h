#pragma once
// The find box's extended syntax over a grid's rows: blank-separated words of which any matches,
// "+word" required, "-word" excluded, a "quoted phrase" as one word and "column:value" for the column
// of that caption; every match is a case-insensitive "contains". An empty text keeps every row.

#include <QSortFilterProxyModel>
#include <QString>
#include <vector>

struct TTermoBusca {
    enum TTipo { Qualquer, Obrigatorio, Excluido };
    TTipo Tipo = Qualquer;
    QString Coluna;  // empty: any column
    QString Texto;
};

// The terms of a find text, in order.
std::vector<TTermoBusca> InterpretaBusca(const QString& texto);

class TFiltroBuscaEstendida : public QSortFilterProxyModel {
    Q_OBJECT
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

    void SetTexto(const QString& texto);
    QString Texto() const { return FTexto; }

protected:
    bool filterAcceptsRow(int linha, const QModelIndex& pai) const override;

private:
    bool Atende(int linha, const QModelIndex& pai, const TTermoBusca& termo) const;

    QString FTexto;
    std::vector<TTermoBusca> FTermos;
};
