#pragma once
// The copies a price list's profitability keeps of the session branch's minimum prices, items and
// stock rows, so that each item costs key look-ups instead of statements.

#include <QHash>
#include <QString>
#include <vector>

struct TPrecoMinimoG {
    double Impostos = 0, Despesas = 0, Margem = 0;
    QString TipoCusto;
};

struct TItemEstoqueG {
    QString Grupo;
    double BasePis = 0, BaseCofins = 0;
};

struct TItemRevendaG {
    QString Abc, Xyz;
    double Quantidade = 0, Valor = 0;
};

struct TCopiasRentabilidadeG {
    // The minimum prices by "department|group|ABC|XYZ" (and "|state"), and the standard row read
    // first in key order; items and stock rows by the public item code.
    bool RelePrecoMinimo = true, RelePrecoMinimoUF = true;
    QHash<QString, TPrecoMinimoG> PreMin, PreMinUF;
    std::vector<std::pair<QString, TPrecoMinimoG>> Padroes;  // standard rows with their group
    bool ItensLidos = false, RevendaLida = false;
    QHash<qint64, TItemEstoqueG> Itens;
    QHash<qint64, TItemRevendaG> Revenda;
};
