#pragma once
// Tax code, CFOP and replacement cost of the general library (rules in RAVuvev01.h).

#include <QString>

class TSQLConnection;

namespace RV {

class TLeiturasDaNota;

// leituras: the reads of the invoice under import, when one is.

int RetornaCodTributacao(TSQLConnection& conexao, int empresa, int codTributacao,
                         QString& codigoBeneficioFiscal, TLeiturasDaNota* leituras = nullptr);

struct TTributacaoPeca {
    int Codigo = -1;
    double BasePis = 0;
    double BaseCofins = 0;
};
TTributacaoPeca PegaCodTributacaoPeca(TSQLConnection& conexao, int empresa, int itemEstoque,
                                      const QString& entradaSaida);

// The operation of a line: who, which transaction, which NCM, from which state.
struct TOperacaoCFO {
    int Revenda = 0;
    QString TipoTransacao;
    int Cliente = 0;
    QString NCM;
};
// ufRevenda: the branch's state the destination is compared with.
int RetornaCFO(TSQLConnection& conexao, int empresa, int tributacao, const QString& uf,
               const QString& ufRevenda, const TOperacaoCFO& operacao = {},
               TLeiturasDaNota* leituras = nullptr);

double CalculaCustoReposicao(TSQLConnection& conexao, int empresa, int itemEstoque);

// The line of an adjustment invoice: what is given and the fourteen values computed.
struct TLinhaAjuste {
    int CodTributacao = 0;
    int CodFiscalOperacao = 0;
    double MargemLucro = 0;
    double ValorItem = 0;
    bool EstPecasSt = false;
    bool CalculaPisCofins = false;
    double PctPis = 0;
    double PctCofins = 0;
    double PercentPis = 0;
    double PercentCofins = 0;
};
struct TImpostosAjuste {
    double BaseICMS = 0, AliqICMS = 0, ValorICMS = 0, Isento = 0, Outros = 0, BaseICMSRet = 0,
           ValorICMSRet = 0, BaseICMS_Outros = 0, AliqICMS_Outros = 0, ValorICMS_Outros = 0, BasePis = 0,
           ValorPis = 0, BaseCofins = 0, ValorCofins = 0;
};
// Raises when the tax code is not registered for the company.
TImpostosAjuste CalculaImpostoNFAjuste(TSQLConnection& conexao, int empresa, int revenda,
                                       const TLinhaAjuste& linha);

}  // namespace RV
