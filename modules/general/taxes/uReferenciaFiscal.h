#pragma once
// The margin and the PIS/COFINS of the fiscal references, over any reader of a query's first row:
// the general pair reads through its own datasets, the NF-e import through the answers it keeps
// for one invoice.

#include <QString>
#include <QVariant>
#include <QVariantList>
#include <functional>
#include <utility>
#include <vector>

// Named values bound to a statement's :NAME parameters.
using TValoresConsulta = std::vector<std::pair<const char*, QVariant>>;
// The first row of a query (empty when none).
using TPrimeiraLinha = std::function<QVariantList(const QString& sql, const TValoresConsulta& valores)>;

// The profit margin of the CFOP reference, replaced by the NCM reference's (or, without one, the
// NCM table's) when that one is above zero.
double PercMargemLucro(const TPrimeiraLinha& primeiraLinha, int empresa, int revenda, int cliente,
                       int tributacao, const QString& tipoTransacao, const QString& uf, const QString& ncm,
                       const QString& itemOriginal);

// The PIS and COFINS rates and base shares of the NCM reference; all four 0 when no reference
// applies, and left as they are when the partner is unknown or the reference cannot apply.
void PctPisCofinsNCM(const TPrimeiraLinha& primeiraLinha, int empresa, int revenda, const QString& uf,
                     const QString& tipoTransacao, int cliente, int tributacao, const QString& tipoItem,
                     const QString& ufForaMunicipio, const QString& ncm, double& pctPis, double& pctCofins,
                     double& basePis, double& baseCofins);

// Queries over every register PercMargemLucro and PctPisCofinsNCM read (never run): their read
// version moves whenever the connection writes one of them.
const QString& LeiturasPercMargemLucro();
const QString& LeiturasPctPisCofinsNCM();
