#pragma once
// Costs and prices of parts: the loyalty cost of the brand's parts (direct or through caches of the
// company's parts, brand parameters and discount groups, kept while the company and branch stay),
// the price with a transaction's increase and the cost price of a part for a transaction.

#include <QString>
#include <QVariantList>
#include <functional>
#include <map>

#include "platform/data/DataPacket.h"

class TCustosFidelidade {
public:
    // The loyalty cost of the part (0 unless of brand "FORD"), unrounded; pGeral reads the caches.
    double CalculaCustoFidelidade(int PEmpresa, int PRevenda, int Codigo_Interno, double Perc_Lote,
                                  bool pGeral);
    // Fills the cost columns of every row of the grid's packet, for the session's company and branch.
    void CalculaCustoFidelidadeDataset(TDataPacket& pCds);

private:
    struct TPeca {
        QString Grupo, Marca;
        double PrecoAVista = 0, AliquotaIPI = 0, BasePis = 0, BaseCofins = 0;
    };
    struct TParametro {
        double PercFidelidade = 0, AjusteBA = 0, AjusteSP = 0;
        QString OpcCalcRepos;
    };
    struct TGrupo {
        double PctDesconto = 0, PctMonofasicas = 0;
    };
    static TPeca PecaDaLinha(const QVariantList& l);
    static TParametro LeParametro(int PEmpresa, int PRevenda);
    void CarregaCaches(int PEmpresa, int PRevenda);

    int EmpresaA = 0;
    int RevendaA = 0;
    std::map<int, TPeca> itens_;
    TParametro parametro_;
    std::map<QString, TGrupo> grupos_;
};

// PValor with the transaction's increase over the average cost, when the transaction uses it.
double CalculaPrecoAcrescimo(const QString& PTipoTransacao, double PValor);
// The branch's unit cost of the item with the transaction's increases, rounded to cents;
// RetornaCodTributacao answers the tax code the transaction turns the item's code into.
double CalculaPrecoCusto(int Empresa, int Revenda, int ItemEstoque, const QString& TipoTransacao,
                         const std::function<int(int CodTributacao)>& RetornaCodTributacao);
