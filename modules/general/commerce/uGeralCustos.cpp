/*
 * Prices parts by two separate routes. TCustosFidelidade starts from a part's cash price and takes
 * off discounts one after another, with figures from its caches or straight from the database; the
 * dataset method runs this through the caches for a whole grid. The two free functions hold no
 * state and work from the transaction's settings. The caches are reloaded only when company or
 * branch differs from the last load, so changes made in the tables meanwhile stay unseen until
 * then.
 */
#include "modules/general/commerce/uGeralCustos.h"

#include "core/context/uAplicacao.h"
#include "modules/general/session/uValoresSQL.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/text/NumberText.h"

namespace {

const QString kFord = QStringLiteral("FORD");

// PecaDaLinha reads these columns by position and the item cache is keyed on the first, so a new
// order has to be followed there. The text ends inside the where clause, which lets the
// single-part read append its own condition with "and".
const QString kColunasPeca = QStringLiteral(
    "select ITEM_ESTOQUE, GRUPO_DESCONTO, PRECO_A_VISTA, ALIQUOTA_IPI, BASE_PIS, BASE_COFINS, MARCA "
    "from PEC_ITEM_ESTOQUE where EMPRESA = :EMPRESA");
const QString kColunasParametro = QStringLiteral(
    "select PERC_FIDELIDADE, FAT_AJUSTE_BA, FAT_AJUSTE_SP, OPC_CALC_REPOS from FOR_PARAMETRO where "
    "EMPRESA = :EMPRESA and REVENDA = :REVENDA");
const QString kColunasGrupo = QStringLiteral(
    "select GRUPO_DESCONTO, PCT_DESCONTO, PCT_DESC_MONOFASICAS from PEC_GRUPO_DESCONTO where EMPRESA = "
    ":EMPRESA");

TValoresSQL ValoresEmpresa(int empresa) {
    return TValoresSQL().Inteiro(QStringLiteral("EMPRESA"), empresa);
}

TValoresSQL ValoresEmpresaRevenda(int empresa, int revenda) {
    return ValoresEmpresa(empresa).Inteiro(QStringLiteral("REVENDA"), revenda);
}

}  // namespace

TCustosFidelidade::TPeca TCustosFidelidade::PecaDaLinha(const QVariantList& l) {
    // The brand, last in the select, goes second here because the braces fill TPeca in the order
    // its fields are declared.
    return {l[1].toString(), l[6].toString(), l[2].toDouble(),
            l[3].toDouble(), l[4].toDouble(), l[5].toDouble()};
}

// A missing row reads as zero figures, which make the cost 0.
TCustosFidelidade::TParametro TCustosFidelidade::LeParametro(int PEmpresa, int PRevenda) {
    const QVariantList p =
        PrimeiraLinhaSQL(kColunasParametro, ValoresEmpresaRevenda(PEmpresa, PRevenda).Params);
    if (p.isEmpty()) {
        return {};
    }
    return {p[0].toDouble(), p[1].toDouble(), p[2].toDouble(), p[3].toString()};
}

// Three queries replace the caches, so that pricing a long grid needs none per part. The maps are
// cleared first; otherwise parts and groups of the previous company would still be found.
void TCustosFidelidade::CarregaCaches(int PEmpresa, int PRevenda) {
    EmpresaA = PEmpresa;
    RevendaA = PRevenda;
    itens_.clear();
    for (const QVariantList& l : LinhasSQL(kColunasPeca, ValoresEmpresa(PEmpresa).Params)) {
        itens_[l[0].toInt()] = PecaDaLinha(l);
    }
    parametro_ = LeParametro(PEmpresa, PRevenda);
    grupos_.clear();
    for (const QVariantList& l : LinhasSQL(kColunasGrupo, ValoresEmpresa(PEmpresa).Params)) {
        grupos_[l[0].toString()] = {l[1].toDouble(), l[2].toDouble()};
    }
}

// The reductions compound, each on the result of the one before. A price of 100 with group
// discount 20, adjustment 0.9, loyalty 5, batch 10 and IPI 10 goes to 80, 72, 68.4 and 61.56, and
// ends as 61.56 / 1.1, about 55.96.
double TCustosFidelidade::CalculaCustoFidelidade(int PEmpresa, int PRevenda, int Codigo_Interno,
                                                 double Perc_Lote, bool pGeral) {
    TPeca peca;
    TParametro parametro;
    TGrupo grupo;
    if (pGeral) {
        if (EmpresaA != PEmpresa || RevendaA != PRevenda) {
            CarregaCaches(PEmpresa, PRevenda);
        }
        const auto item = itens_.find(Codigo_Interno);
        if (item == itens_.end()) {
            return 0;
        }
        peca = item->second;
        if (peca.Marca == kFord) {
            parametro = parametro_;
        }
        // A part whose group has no row keeps the zero percentages of TGrupo and so gets no group
        // discount.
        if (const auto g = grupos_.find(peca.Grupo); g != grupos_.end()) {
            grupo = g->second;
        }
    } else {
        const QVariantList l =
            PrimeiraLinhaSQL(kColunasPeca + QStringLiteral(" and ITEM_ESTOQUE = :ITEM"),
                             ValoresEmpresa(PEmpresa).Inteiro(QStringLiteral("ITEM"), Codigo_Interno).Params);
        if (l.isEmpty()) {
            return 0;
        }
        peca = PecaDaLinha(l);
        if (peca.Marca == kFord) {
            parametro = LeParametro(PEmpresa, PRevenda);
        }
        const QVariantList g =
            PrimeiraLinhaSQL(kColunasGrupo + QStringLiteral(" and GRUPO_DESCONTO = :GRUPO"),
                             ValoresEmpresa(PEmpresa).Texto(QStringLiteral("GRUPO"), peca.Grupo).Params);
        if (!g.isEmpty()) {
            grupo = {g[1].toDouble(), g[2].toDouble()};
        }
    }
    if (peca.Marca != kFord) {
        return 0;
    }
    const double v = peca.PrecoAVista;
    // Single-phase parts (no PIS and COFINS bases) have a discount of their own.
    double c = (peca.BasePis == 0 && peca.BaseCofins == 0) ? v - v * grupo.PctMonofasicas / 100
                                                           : v - v * grupo.PctDesconto / 100;
    const double ajuste =
        parametro.OpcCalcRepos == QLatin1String("B") ? parametro.AjusteBA : parametro.AjusteSP;
    // The adjustment is a factor, not a percentage: the line amounts to c * ajuste, so 0.9 keeps
    // 90% and 1 changes nothing.
    c = c - c * (1 - ajuste);
    c = c - c * parametro.PercFidelidade / 100;
    c = c - c * Perc_Lote / 100;
    return c / (1 + peca.AliquotaIPI / 100);
}

void TCustosFidelidade::CalculaCustoFidelidadeDataset(TDataPacket& pCds) {
    TClientDataSet cds;
    cds.SetData(pCds);
    cds.SetLogChanges(false);
    // Takes the item from the row the cursor stands on, so it has to be called inside the loop.
    // Passing true for pGeral lets one load of the caches serve the following rows.
    const auto custo = [&](double lote) {
        return SimpleRoundTo(
            CalculaCustoFidelidade(Aplicacao->Empresa, Aplicacao->Revenda,
                                   cds.FieldByName(QStringLiteral("ITEM_ESTOQUE")).AsInteger(), lote, true),
            -2);
    };
    // Each pair is a target column and the column with its batch discount: with 10 in DESCONTO_2,
    // CUSTO_TOTAL gets the cost at a batch discount of 10.
    static const char* const kColunas[][2] = {{"CUSTO_MEDIO_CALC", "DESCONTO_1"},
                                              {"CUSTO_TOTAL", "DESCONTO_2"},
                                              {"PUBLICO", "DESCONTO_3"},
                                              {"CUSTO_REPOSICAO", "DESCONTO_4"},
                                              {"LUCRO", "DESCONTO_5"}};
    cds.First();
    while (!cds.Eof()) {
        cds.Edit();
        if (Aplicacao->Marca() == kFord) {
            cds.FieldByName(QStringLiteral("VAL_UNITARIO")).SetAsFloat(custo(0));
        }
        for (const auto& [coluna, desconto] : kColunas) {
            const double lote = cds.FieldByName(QLatin1String(desconto)).AsFloat();
            cds.FieldByName(QLatin1String(coluna)).SetAsFloat(custo(lote));
        }
        cds.Post();
        cds.Next();
    }
    pCds = cds.Data();
}

// PValor comes back unchanged when the transaction is empty, unknown or not flagged S. Otherwise
// 200 with a percentage of 15 becomes 200 * 1.15 = 230, with no rounding.
double CalculaPrecoAcrescimo(const QString& PTipoTransacao, double PValor) {
    if (PTipoTransacao.isEmpty()) {
        return PValor;
    }
    const QVariantList l = PrimeiraLinhaSQL(
        QStringLiteral("select PCT_ACRESC_CUSTO_MED, USA_PCT_ACRESC_DESC_TRAN from FAT_TIPO_TRANSACAO where "
                       "TIPO_TRANSACAO = :TIPO_TRANSACAO"),
        TValoresSQL().Texto(QStringLiteral("TIPO_TRANSACAO"), PTipoTransacao).Params);
    if (l.isEmpty() || l[1].toString() != QLatin1String("S")) {
        return PValor;
    }
    return PValor * (l[0].toDouble() / 100 + 1);
}

// Both increases are taken on the same unit cost, not one on top of the other: 50 with an increase
// of 10% and a PIS/COFINS percentage of 4 gives 55 + 2 = 57.
double CalculaPrecoCusto(int Empresa, int Revenda, int ItemEstoque, const QString& TipoTransacao,
                         const std::function<int(int CodTributacao)>& RetornaCodTributacao) {
    QString aplicaAcrescimo = QStringLiteral("N");
    QString acrescimoPisCofins;
    QString tipo;
    // Starts as S so that the percentage applies without a look at the tax code, unless the
    // transaction asks for that test. Without a transaction valued as M the percentage stays 0 and
    // the result is the plain unit cost.
    QString acrescimo = QStringLiteral("S");
    double pctAcrescimo = 0;
    double pctPisCofins = 0;
    if (!TipoTransacao.isEmpty()) {
        const QVariantList t = PrimeiraLinhaSQL(
            QStringLiteral(
                "select VALORIZACAO, PCT_ACRESC_CUSTO_MED, PCT_ACRE_CUSMED_PISCOF, TIPO, "
                "coalesce(APLICA_PCT_ACRESC_CUSTOMED, 'N'), APLICA_ACRESC_CUSTMED_PISCOF, "
                "CALCULA_PIS_COFINS from FAT_TIPO_TRANSACAO where TIPO_TRANSACAO = :TIPO_TRANSACAO"),
            TValoresSQL().Texto(QStringLiteral("TIPO_TRANSACAO"), TipoTransacao).Params);
        if (!t.isEmpty() && t[0].toString() == QLatin1String("M")) {
            pctAcrescimo = t[1].toDouble();
            pctPisCofins = t[2].toDouble();
            tipo = t[3].toString();
            aplicaAcrescimo = t[4].toString();
            acrescimoPisCofins =
                (t[5].toString() == QLatin1String("S") && t[6].toString() == QLatin1String("S"))
                    ? QStringLiteral("S")
                    : QStringLiteral("N");
        }
    }
    // The query's condition QTD_CONTABIL > 0 belongs to this expression: it keeps the division
    // away from a zero quantity.
    const QString custoUnitario = Aplicacao->BancoDados == QLatin1String("INTERBASE")
                                      ? QStringLiteral("CAST((VAL_ESTOQUE / QTD_CONTABIL) AS NUMERIC(13,2))")
                                      : QStringLiteral("ROUND((VAL_ESTOQUE / QTD_CONTABIL), 2)");
    const TValoresSQL chave =
        ValoresEmpresaRevenda(Empresa, Revenda).Inteiro(QStringLiteral("ITEM"), ItemEstoque);
    const double unitario =
        PrimeiroValorSQL(
            QStringLiteral("Select ") + custoUnitario +
                QStringLiteral(" PRECO_CUSTO from PEC_ITEM_REVENDA where EMPRESA = :EMPRESA and "
                               "REVENDA = :REVENDA and ITEM_ESTOQUE = :ITEM and QTD_CONTABIL > 0"),
            chave.Params)
            .toDouble();
    bool basesPisCofins = false;
    if (aplicaAcrescimo == QLatin1String("S") || acrescimoPisCofins == QLatin1String("S")) {
        const QVariantList p = PrimeiraLinhaSQL(
            QStringLiteral("select CODIGO_TRIBUTACAO_E, CODIGO_TRIBUTACAO_S, BASE_PIS, BASE_COFINS from "
                           "PEC_ITEM_ESTOQUE where EMPRESA = :EMPRESA and ITEM_ESTOQUE = :ITEM"),
            chave.Params);
        if (!p.isEmpty()) {
            basesPisCofins = p[2].toDouble() > 0 && p[3].toDouble() > 0;
            // Type E starts from CODIGO_TRIBUTACAO_E and other types from CODIGO_TRIBUTACAO_S; the
            // code the callback answers, not the item's own, is the one looked up in the tax
            // table.
            const int codigo = RetornaCodTributacao(tipo == QLatin1String("E") ? p[0].toInt() : p[1].toInt());
            if (aplicaAcrescimo == QLatin1String("S")) {
                const QVariant operacao = PrimeiroValorSQL(
                    QStringLiteral(
                        "select OPERACAO_FISCAL from GER_CODIGO_TRIBUTACAO where EMPRESA = :EMPRESA and "
                        "CODIGO_TRIBUTACAO = :CODIGO"),
                    ValoresEmpresa(Empresa).Inteiro(QStringLiteral("CODIGO"), codigo).Params);
                // Once the test is asked for, only fiscal operation 1 keeps the increase.
                acrescimo =
                    operacao.toString() == QLatin1String("1") ? QStringLiteral("S") : QStringLiteral("N");
            }
        }
    }
    double custo = acrescimo == QLatin1String("S") ? unitario * (pctAcrescimo / 100 + 1) : unitario;
    if (acrescimoPisCofins == QLatin1String("S") && basesPisCofins) {
        custo += RoundTo(unitario * pctPisCofins / 100, -2);
    }
    return RoundTo(custo, -2);
}
