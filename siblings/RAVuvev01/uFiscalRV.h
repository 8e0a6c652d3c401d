#pragma once
// Tax code, CFOP and replacement cost of the general library (rules in RAVuvev01.h).

#include <QString>

class TSQLConnection;

namespace RV {

int RetornaCodTributacao(TSQLConnection& conexao, int empresa, int codTributacao,
                         QString& codigoBeneficioFiscal);

struct TTributacaoPeca {
    int Codigo = -1;
    double BasePis = 0;
    double BaseCofins = 0;
};
TTributacaoPeca PegaCodTributacaoPeca(TSQLConnection& conexao, int empresa, int itemEstoque,
                                      const QString& entradaSaida);

// ufRevenda: the branch's state the destination is compared with.
int RetornaCFO(TSQLConnection& conexao, int empresa, int tributacao, const QString& uf,
               const QString& ufRevenda);

double CalculaCustoReposicao(TSQLConnection& conexao, int empresa, int itemEstoque);

}  // namespace RV
