// Profitability of a price list at its public prices: the minimum-price calculation of one item from
// copies of the session branch's tables held by the module, and the same for every row of a packet.

#include "core/context/uAplicacao.h"
#include "modules/parts/module/uComandosPeca.h"
#include "modules/parts/module/udmPecaServer.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/Params.h"
#include "platform/sql/SQLConnection.h"

namespace {

// Loading and look-up must both build their keys here, or the copies would never match. Group and
// classes are trimmed because database text may carry padding. Department 3, group G1 and classes
// A and X give "3|G1|A|X".
QString Chave(const QVariant& departamento, const QVariant& grupo, const QVariant& abc, const QVariant& xyz) {
    return QStringList{departamento.toString(), grupo.toString().trimmed(), abc.toString().trimmed(),
                       xyz.toString().trimmed()}
        .join(QLatin1Char('|'));
}

// Every row of a statement bound to the session's company and branch.
template <typename Linha>
void PercorreSessao(const QString& sql, Linha linha) {
    const TParams params =
        Pecas::Parametros({{"EMPRESA", Aplicacao->Empresa}, {"REVENDA", Aplicacao->Revenda}});
    // The callback receives the cursor itself, placed on the current row, so it must take what it
    // needs before returning.
    auto cursor = Pecas::Conexao().OpenCursor(sql, &params);
    while (cursor->Next()) {
        linha(*cursor);
    }
}

void CarregaPrecoMinimo(TCopiasRentabilidadeG& copias) {
    copias.PreMin.clear();
    copias.Padroes.clear();
    // The order of the statement matters for Padroes, whose first element becomes the standard
    // formula. The hash does not depend on it.
    PercorreSessao(
        QStringLiteral(
            "select DEPARTAMENTO, GRUPO_DESCONTO, CLASS_ABC, CLASS_XYZ, coalesce(PCT_IMPOSTOS, 0), "
            "coalesce(PCT_DESPESAS, 0), coalesce(MARGEM_CONTRIB, 0), TIPO_CUSTO, FORMULA_PADRAO "
            "from PEC_PRECO_MINIMO where EMPRESA = :EMPRESA and REVENDA = :REVENDA order by "
            "DEPARTAMENTO, GRUPO_DESCONTO, CLASS_ABC, CLASS_XYZ"),
        [&copias](TSQLCursor& c) {
            const TPrecoMinimoG preco{c.Value(4).toDouble(), c.Value(5).toDouble(), c.Value(6).toDouble(),
                                      c.Value(7).toString()};
            copias.PreMin.insert(Chave(c.Value(0), c.Value(1), c.Value(2), c.Value(3)), preco);
            // A standard row goes into both copies: it is still the minimum price of its own key
            // and also the fallback for keys without a row.
            if (c.Value(8).toString() == QLatin1String("S")) {
                copias.Padroes.emplace_back(c.Value(1).toString().trimmed(), preco);
            }
        });
}

void CarregaPrecoMinimoUF(TCopiasRentabilidadeG& copias) {
    copias.PreMinUF.clear();
    PercorreSessao(
        QStringLiteral("select DEPARTAMENTO, GRUPO_DESCONTO, CLASS_ABC, CLASS_XYZ, UF, "
                       "coalesce(PCT_IMPOSTOS, 0), coalesce(PCT_DESPESAS, 0), coalesce(MARGEM_CONTRIB, 0) "
                       "from PEC_PRCMINIMO_UF where EMPRESA = :EMPRESA and REVENDA = :REVENDA"),
        [&copias](TSQLCursor& c) {
            // The state is appended to the common key, as in "3|G1|A|X|SP". The cost type stays
            // empty because the state row has no say in the cost.
            copias.PreMinUF.insert(Chave(c.Value(0), c.Value(1), c.Value(2), c.Value(3)) + QLatin1Char('|') +
                                       c.Value(4).toString().trimmed(),
                                   {c.Value(5).toDouble(), c.Value(6).toDouble(), c.Value(7).toDouble(), {}});
        });
}

void CarregaItens(TCopiasRentabilidadeG& copias) {
    copias.Itens.clear();
    PercorreSessao(
        QStringLiteral("select R.ITEM_PUBLICO, E.GRUPO_DESCONTO, coalesce(E.BASE_PIS, 0), "
                       "coalesce(E.BASE_COFINS, 0) from PEC_ITEM_ESTOQUE E, PEC_ITEM_RELACAO R where "
                       "E.EMPRESA = R.EMPRESA and E.ITEM_ESTOQUE = R.ITEM_ESTOQUE and R.EMPRESA = :EMPRESA "
                       "order by R.ITEM_PUBLICO"),
        [&copias](TSQLCursor& c) {
            // The group is trimmed here because the calculation tests it for emptiness and builds
            // the price key from it.
            copias.Itens.insert(c.Value(0).toLongLong(), {c.Value(1).toString().trimmed(),
                                                          c.Value(2).toDouble(), c.Value(3).toDouble()});
        });
    // Set only after the reading ends, so a statement that fails leaves the flag off and the next
    // call reads the items again.
    copias.ItensLidos = true;
}

void CarregaRevenda(TCopiasRentabilidadeG& copias) {
    copias.Revenda.clear();
    PercorreSessao(
        QStringLiteral("select R.ITEM_PUBLICO, P.CLASS_ABC, P.CLASS_XYZ, coalesce(P.QTD_CONTABIL, 0), "
                       "coalesce(P.VAL_ESTOQUE, 0) from PEC_ITEM_REVENDA P, PEC_ITEM_RELACAO R where "
                       "P.EMPRESA = R.EMPRESA and P.ITEM_ESTOQUE = R.ITEM_ESTOQUE and P.EMPRESA = :EMPRESA "
                       "and P.REVENDA = :REVENDA order by R.ITEM_PUBLICO"),
        [&copias](TSQLCursor& c) {
            // Quantity and value are kept apart and the average cost is worked out per item, where
            // the zero quantity is handled.
            copias.Revenda.insert(c.Value(0).toLongLong(),
                                  {c.Value(1).toString().trimmed(), c.Value(2).toString().trimmed(),
                                   c.Value(3).toDouble(), c.Value(4).toDouble()});
        });
    copias.RevendaLida = true;
}

}  // namespace

// The standard formula (none is 0, 0, 0, not the held -1) and the branch's PIS/COFINS rates.
void TdmPecaServer::CarregaPadraoGeral() {
    PPct_ImpostosG = PPct_DespesasG = PPct_MargemG = 0;
    PGrDescG.clear();
    // Depends on CarregaPrecoMinimo having run, since the formula comes from the copy and not from
    // a statement.
    if (!copiasG_.Padroes.empty()) {
        const auto& [grupo, padrao] = copiasG_.Padroes.front();
        PPct_ImpostosG = padrao.Impostos;
        PPct_DespesasG = padrao.Despesas;
        PPct_MargemG = padrao.Margem;
        PGrDescG = grupo;
    }
    // A branch without a row keeps rates of 0, which also replaces the -1 that marks them as not
    // loaded.
    Pct_PISG = Pct_COFINSG = 0;
    PercorreSessao(
        QStringLiteral("select coalesce(PCT_PIS, 0), coalesce(PCT_COFINS, 0) from GER_REVENDA where EMPRESA "
                       "= :EMPRESA and REVENDA = :REVENDA"),
        [this](TSQLCursor& c) {
            Pct_PISG = c.Value(0).toDouble();
            Pct_COFINSG = c.Value(1).toDouble();
        });
}

// Same calculation as CalculaRentabilidades for the session branch, but from the held copies, each
// read on first need. The cost goes out unrounded and without the month's percentage, the item's
// import rates play no part, and the result is always 1.
int TdmPecaServer::CalculaRentabilidadeGeral(int CodItem, int CodDepto, double PVenda,
                                             const QString& UF_Cliente, double& VRenta, double& TPrecoC,
                                             double& TValorD) {
    // The copies carry no branch in their keys, so a change of company or branch must drop them
    // before any look-up.
    if (Aplicacao->Empresa != EmpresaA || Aplicacao->Revenda != RevendaA) {
        EmpresaA = Aplicacao->Empresa;
        RevendaA = Aplicacao->Revenda;
        // A fresh structure also restores the flags, so each table is read again when first
        // needed.
        copiasG_ = TCopiasRentabilidadeG();
        // The held standard formula belongs to the previous branch.
        PPct_ImpostosG = PPct_DespesasG = PPct_MargemG = Pct_PISG = Pct_COFINSG = -1;
        PGrDescG.clear();
    }
    double impostos = 0, despesas = 0, margem = 0;
    // Must come before the standard formula is loaded, which takes its values from the rows read
    // here.
    if (copiasG_.RelePrecoMinimo) {
        copiasG_.RelePrecoMinimo = false;
        CarregaPrecoMinimo(copiasG_);
    }
    // The value -1 marks a percentage as not loaded, since 0 is a valid one.
    if (Pct_PISG == -1 || Pct_COFINSG == -1 || PPct_ImpostosG == -1 || PPct_DespesasG == -1 ||
        PPct_MargemG == -1 || PGrDescG.isEmpty()) {
        CarregaPadraoGeral();
    }
    if (!copiasG_.ItensLidos) {
        CarregaItens(copiasG_);
    }
    double pis = Pct_PISG, cofins = Pct_COFINSG;
    QString grupo;
    if (const auto item = copiasG_.Itens.constFind(CodItem); item != copiasG_.Itens.cend()) {
        grupo = CodDepto >= 1 ? item->Grupo : QString();
        // An item with its own base has the rate set to 0, and its tax percentage is then not
        // reduced by it.
        pis = item->BasePis > 0.001 ? 0 : pis;
        cofins = item->BaseCofins > 0.001 ? 0 : cofins;
    }
    if (!copiasG_.RevendaLida) {
        CarregaRevenda(copiasG_);
    }
    QString abc, xyz;
    double custo = 0.01;
    if (const auto estoque = copiasG_.Revenda.constFind(CodItem); estoque != copiasG_.Revenda.cend()) {
        abc = estoque->Abc;
        xyz = estoque->Xyz;
        // An item without a stock row, quantity or value costs 0.01, so the cost is never zero or
        // negative at this point.
        custo = estoque->Quantidade < 0.001 ? 0.01 : estoque->Valor / estoque->Quantidade;
        if (custo < 0.001) {
            custo = 0.01;
        }
    }
    // All four parts of the key are needed. If one is missing the percentages stay 0, and not even
    // the standard formula applies.
    if (!abc.isEmpty() && !xyz.isEmpty() && !grupo.isEmpty() && CodDepto >= 1) {
        const QString chave = Chave(CodDepto, grupo, abc, xyz);
        impostos = PPct_ImpostosG;
        despesas = PPct_DespesasG;
        margem = PPct_MargemG;
        if (const auto minimo = copiasG_.PreMin.constFind(chave); minimo != copiasG_.PreMin.cend()) {
            impostos = minimo->Impostos;
            despesas = minimo->Despesas;
            margem = minimo->Margem;
            if (minimo->TipoCusto == QLatin1String("R")) {
                // The replacement cost is not among the copies, so it is asked for item by item.
                custo = CustoReposicao(Aplicacao->Empresa, Aplicacao->Revenda, CodItem);
            }
        }
        if (copiasG_.RelePrecoMinimoUF) {
            copiasG_.RelePrecoMinimoUF = false;
            CarregaPrecoMinimoUF(copiasG_);
        }
        // As in the single calculation, the state row replaces the three percentages and leaves
        // the cost alone.
        if (!UF_Cliente.isEmpty()) {
            const auto uf = copiasG_.PreMinUF.constFind(chave + QLatin1Char('|') + UF_Cliente);
            if (uf != copiasG_.PreMinUF.cend()) {
                impostos = uf->Impostos;
                despesas = uf->Despesas;
                margem = uf->Margem;
            }
        }
    }
    impostos = std::max(0.0, impostos - (pis + cofins));
    TValorD = impostos * PVenda / 100 + despesas * PVenda / 100 + margem * PVenda / 100;
    TPrecoC = custo;
    // A price of zero or less leaves VRenta untouched, so callers should start it at a known
    // value.
    if (PVenda > 0) {
        VRenta = (PVenda - (TPrecoC + TValorD)) / PVenda * 100;
    }
    return 1;
}

void TdmPecaServer::CalculaRentabilidadeGeralDataset(int CodDepto, const QString& UF_Cliente,
                                                     TDataPacket& pCds) {
    TClientDataSet cds;
    cds.SetData(pCds);
    // The new values are written without being recorded as changes.
    cds.SetLogChanges(false);
    cds.First();
    while (!cds.Eof()) {
        // Declared inside the loop so that a row without a price gets 0 and not the profitability
        // of the row before it.
        double rentabilidade = 0, custo = 0, valor = 0;
        CalculaRentabilidadeGeral(cds.FieldByName(QStringLiteral("ITEM_ESTOQUE")).AsInteger(), CodDepto,
                                  cds.FieldByName(QStringLiteral("PRECO_PUBLICO_ATUAL")).AsFloat(),
                                  UF_Cliente, rentabilidade, custo, valor);
        cds.Edit();
        cds.FieldByName(QStringLiteral("VAL_RENTABILIDADE")).SetAsFloat(rentabilidade);
        // Only an empty or zero LUCRO is filled in; a value already there is kept, while
        // VAL_RENTABILIDADE is replaced on each row.
        if (cds.FieldByName(QStringLiteral("LUCRO")).AsFloat() == 0) {
            cds.FieldByName(QStringLiteral("LUCRO")).SetAsFloat(rentabilidade);
        }
        cds.Post();
        cds.Next();
    }
    // Assigned after the loop, so an error on some row leaves without handing back a half-filled
    // packet.
    pCds = cds.Data();
}
