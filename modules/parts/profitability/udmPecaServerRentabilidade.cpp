// Profitability of a part sold at a price (or the price that reaches a desired profitability), from
// the branch's minimum-price parameters and, in the real calculation, the sale's own taxes; and the
// month's cost percentage of an item's lot or department.

#include "core/utils/QORUtilsNumeros.h"
#include "core/context/uAplicacao.h"
#include "modules/parts/module/uComandosPeca.h"
#include "modules/parts/profitability/uRentabilidade.h"
#include "modules/parts/module/udmPecaServer.h"

using Rentabilidade::Linha;
using Rentabilidade::Multiplicador;

// Forgets which branch the held values belong to, so that the next calculation reads them again.
// The values themselves stay until then. The minimum-price key needs only its company set to -1,
// since the loader compares company and branch together and one mismatch is enough. The price list
// copies in copiasG_ are not touched here.
void TdmPecaServer::LimpaVarRentabilidade() {
    iPvEmpresaRent = -1;
    iPvRevendaRent = -1;
    iLcCodClienteAnt = -1;
    iPvEmpresaAntPreMin = -1;
}

// The branch's PIS/COFINS rates and reduced-base tax code, read once per branch; a branch without a
// code holds none, not the previous branch's.
void TdmPecaServer::CarregaTaxasRentabilidade(int empresa, int revenda) {
    // A repeated call for the same branch costs no statement, but it also does not see a rate
    // changed in the table meanwhile.
    if (empresa == iPvEmpresaRent && revenda == iPvRevendaRent) {
        return;
    }
    iPvEmpresaRent = empresa;
    iPvRevendaRent = revenda;
    dPvPctPIS = dPvPctCOFINS = 0;
    iPvCodTbcRed = 0;
    const QVariantList linha =
        Linha(QStringLiteral("select coalesce(PCT_PIS, 0), coalesce(PCT_COFINS, 0), "
                             "coalesce(COD_TRIBUT_BCRED, 0) from GER_REVENDA where EMPRESA = "
                             ":EMPRESA and REVENDA = :REVENDA"),
              {{"EMPRESA", empresa}, {"REVENDA", revenda}});
    if (!linha.isEmpty()) {
        dPvPctPIS = linha[0].toDouble();
        dPvPctCOFINS = linha[1].toDouble();
        iPvCodTbcRed = linha[2].toInt();
    }
}

// The branch's standard minimum-price formula, read once per branch; none is 0, 0, 0.
void TdmPecaServer::CarregaFormulaPadrao(int empresa, int revenda) {
    // Only the last branch is held, so calls that alternate between two branches read the formula
    // each time.
    if (empresa == iPvEmpresaAntPreMin && revenda == iPvRenvedaAntPreMin) {
        return;
    }
    iPvEmpresaAntPreMin = empresa;
    iPvRenvedaAntPreMin = revenda;
    dPvPPct_Impostos = dPvPPct_Despesas = dPvPPct_Margem = 0;
    const QVariantList linha =
        Linha(QStringLiteral("select coalesce(PCT_IMPOSTOS, 0), coalesce(PCT_DESPESAS, 0), "
                             "coalesce(MARGEM_CONTRIB, 0) from PEC_PRECO_MINIMO where EMPRESA "
                             "= :EMPRESA and REVENDA = :REVENDA and FORMULA_PADRAO = 'S'"),
              {{"EMPRESA", empresa}, {"REVENDA", revenda}});
    // Without a standard row the zeros set above stand, and items that have no minimum price of
    // their own then carry no percentages.
    if (!linha.isEmpty()) {
        dPvPPct_Impostos = linha[0].toDouble();
        dPvPPct_Despesas = linha[1].toDouble();
        dPvPPct_Margem = linha[2].toDouble();
    }
}

// Looks for the percentage of the item's economic lot first and falls back to the department's.
// Zero for company or branch means the session's, and a blank AnoMes means the month of the
// processing date, so a date in March 2024 looks for 202403.
double TdmPecaServer::CalculaCustoRentabilidades(int CodItem, int CodDepto, const QString& AnoMes,
                                                 int Empresa, int Revenda) {
    const int empresa = Empresa == 0 ? Aplicacao->Empresa : Empresa;
    const int revenda = Revenda == 0 ? Aplicacao->Revenda : Revenda;
    const qint64 anoMes =
        AnoMes.trimmed().isEmpty()
            ? FormatDateTime(QStringLiteral("yyyymm"), Aplicacao->DataProcessamento).toLongLong()
            : AnoMes.trimmed().toLongLong();
    const QString lote = Pecas::Valor(QStringLiteral("select E.LOTE_ECONOMICO from PEC_ITEM_ESTOQUE E, "
                                                     "PEC_ITEM_RELACAO R where R.EMPRESA = :EMPRESA and "
                                                     "R.ITEM_PUBLICO = :ITEM and E.EMPRESA = R.EMPRESA and "
                                                     "E.ITEM_ESTOQUE = R.ITEM_ESTOQUE"),
                                      {{"EMPRESA", empresa}, {"ITEM", CodItem}})
                             .toString()
                             .trimmed();
    const QString chave = QStringLiteral(
        " where EMPRESA = :EMPRESA and REVENDA = :REVENDA and ANO_MES = :ANO_MES "
        "and DEPARTAMENTO = :DEPTO");
    // One list of values serves both statements; only the lot statement names :LOTE.
    const Pecas::TValores valores = {
        {"EMPRESA", empresa}, {"REVENDA", revenda}, {"ANO_MES", anoMes}, {"DEPTO", CodDepto}, {"LOTE", lote}};
    if (!lote.isEmpty()) {
        const QVariant doLote =
            Pecas::Valor(QStringLiteral("select coalesce(PERCENTUAL, 0) from GER_CUSTO_RENTABILIDADE_LOTE") +
                             chave + QStringLiteral(" and LOTE_ECONOMICO = :LOTE"),
                         valores);
        // Validity is tested rather than the number, so a lot record holding 0 is an answer in
        // itself and stops the search. Only a lot without a record goes on to the department.
        if (doLote.isValid()) {
            return doLote.toDouble();
        }
    }
    // An invalid value converts to 0, so a department without a record adds nothing to the cost.
    return Pecas::Valor(QStringLiteral("select coalesce(PERCENTUAL, 0) from GER_CUSTO_RENTABILIDADE") + chave,
                        valores)
        .toDouble();
}

// Collects the item's taxes, cost and minimum-price percentages, then derives the deductions and
// the profitability from them. TPrecoC receives the cost and TValorD the deductions, or the price
// to charge when a desired profitability is given. The value -1 for company or branch means the
// session's.
int TdmPecaServer::CalculaRentabilidades(int CodItem, int CodDepto, double PVenda, const QString& UF_Cliente,
                                         double& VRenta, double& TPrecoC, double& TValorD, int pEmpresa,
                                         int pRevenda, int /*PIndicadorPresenca*/, double dRentDesejada) {
    const int empresa = pEmpresa == -1 ? Aplicacao->Empresa : pEmpresa;
    const int revenda = pRevenda == -1 ? Aplicacao->Revenda : pRevenda;
    double impostos = 0, despesas = 0, margem = 0;
    // Both loaders must run before the rates and the standard formula are used below, because they
    // fill the members for this branch.
    CarregaFormulaPadrao(empresa, revenda);
    CarregaTaxasRentabilidade(empresa, revenda);
    double pis = dPvPctPIS, cofins = dPvPctCOFINS;
    const Pecas::TValores chave = {{"EMPRESA", empresa}, {"REVENDA", revenda}, {"ITEM", CodItem}};
    QString grupo;
    const QVariantList item =
        Linha(QStringLiteral("select E.GRUPO_DESCONTO, coalesce(E.BASE_PIS, 0), "
                             "coalesce(E.BASE_COFINS, 0), coalesce(E.PCT_PIS_IMPORTA, 0), "
                             "coalesce(E.PCT_COFINS_IMPORTA, 0) from PEC_ITEM_ESTOQUE E, "
                             "PEC_ITEM_RELACAO R where R.EMPRESA = :EMPRESA and R.ITEM_PUBLICO = "
                             ":ITEM and E.EMPRESA = R.EMPRESA and E.ITEM_ESTOQUE = "
                             "R.ITEM_ESTOQUE"),
              chave);
    if (!item.isEmpty()) {
        // Without a department the group stays empty, which skips the whole minimum-price search
        // below and leaves the three percentages at 0.
        grupo = CodDepto > 0 ? item[0].toString().trimmed() : QString();
        // An item with its own PIS base gets rate 0, so nothing is taken off the taxes for it.
        // Otherwise a positive import rate of the item replaces the branch's rate. COFINS follows
        // the same order on the next line.
        pis = item[1].toDouble() > 0.001 ? 0 : item[3].toDouble() > 0 ? item[3].toDouble() : pis;
        cofins = item[2].toDouble() > 0.001 ? 0 : item[4].toDouble() > 0 ? item[4].toDouble() : cofins;
    }
    const QVariantList estoque =
        Linha(QStringLiteral("select P.CLASS_ABC, P.CLASS_XYZ, coalesce(P.QTD_CONTABIL, 0), "
                             "coalesce(P.VAL_ESTOQUE, 0) from PEC_ITEM_REVENDA P, "
                             "PEC_ITEM_RELACAO R where R.EMPRESA = :EMPRESA and "
                             "R.ITEM_PUBLICO = :ITEM and P.EMPRESA = R.EMPRESA and P.REVENDA = "
                             ":REVENDA and P.ITEM_ESTOQUE = R.ITEM_ESTOQUE"),
              chave);
    QString abc, xyz;
    double quantidade = 0, custo = 0.01;
    if (!estoque.isEmpty()) {
        abc = estoque[0].toString().trimmed();
        xyz = estoque[1].toString().trimmed();
        quantidade = estoque[2].toDouble();
        // The average cost is stock value over quantity, so 500 over 10 units gives 50. The
        // quantity test avoids dividing by zero, and a missing, zero or negative cost becomes
        // 0.01.
        custo = quantidade < 0.001 ? 0.01 : estoque[3].toDouble() / quantidade;
        if (custo < 0.001) {
            custo = 0.01;
        }
    }
    if (!abc.isEmpty() && !xyz.isEmpty() && !grupo.isEmpty() && CodDepto > 0) {
        const Pecas::TValores minimo = {{"EMPRESA", empresa}, {"REVENDA", revenda}, {"DEPTO", CodDepto},
                                        {"GRUPO", grupo},     {"ABC", abc},         {"XYZ", xyz},
                                        {"UF", UF_Cliente}};
        const QString chaveMinimo = QStringLiteral(
            " where EMPRESA = :EMPRESA and REVENDA = :REVENDA and DEPARTAMENTO "
            "= :DEPTO and GRUPO_DESCONTO = :GRUPO and CLASS_ABC = :ABC and "
            "CLASS_XYZ = :XYZ");
        const QVariantList linha =
            Linha(QStringLiteral("select coalesce(PCT_IMPOSTOS, 0), coalesce(PCT_DESPESAS, 0), "
                                 "coalesce(MARGEM_CONTRIB, 0), TIPO_CUSTO, CONSI_REPOSQTDZERO "
                                 "from PEC_PRECO_MINIMO") +
                      chaveMinimo,
                  minimo);
        // The percentages go from general to specific: the standard formula, then the row for
        // department, group and classes, then the row for the customer's state. Each row found
        // replaces all three, zeros included.
        impostos = dPvPPct_Impostos;
        despesas = dPvPPct_Despesas;
        margem = dPvPPct_Margem;
        if (!linha.isEmpty()) {
            impostos = linha[0].toDouble();
            despesas = linha[1].toDouble();
            margem = linha[2].toDouble();
            // Type R takes the replacement cost regardless of stock. Any other type takes it only
            // when the quantity is practically zero and the row allows it with S.
            if (linha[3].toString() == QLatin1String("R") ||
                (quantidade < 0.001 && linha[4].toString() == QLatin1String("S"))) {
                custo = CustoReposicao(empresa, revenda, CodItem);
            }
        }
        // The state row changes only the percentages; the cost chosen above stays.
        if (!UF_Cliente.isEmpty()) {
            const QVariantList uf =
                Linha(QStringLiteral("select coalesce(PCT_IMPOSTOS, 0), coalesce(PCT_DESPESAS, 0), "
                                     "coalesce(MARGEM_CONTRIB, 0) from PEC_PRCMINIMO_UF") +
                          chaveMinimo + QStringLiteral(" and UF = :UF"),
                      minimo);
            if (!uf.isEmpty()) {
                impostos = uf[0].toDouble();
                despesas = uf[1].toDouble();
                margem = uf[2].toDouble();
            }
        }
    }
    // The tax percentage includes PIS and COFINS, so they are taken off: 20 less 1.65 and 7.6
    // leaves 10.75. A percentage smaller than the two together stops at 0 and does not become a
    // credit.
    impostos = std::max(0.0, impostos - (pis + cofins));
    TValorD = impostos * PVenda / 100 + despesas * PVenda / 100 + margem * PVenda / 100;
    TPrecoC = ArredondaValor(-2, custo);
    const double percentual = CalculaCustoRentabilidades(CodItem, CodDepto, QString(), 0, 0);
    // The month's percentage goes on top of the rounded cost: 60 with 5% becomes 63.
    if (percentual != 0) {
        TPrecoC = TPrecoC + TPrecoC * percentual / 100;
    }
    if (dRentDesejada != 0) {
        // Here TValorD changes meaning, from the deductions at PVenda to the price that reaches
        // the desired profitability. Percentages that sum to 100 or more raise the error of
        // Multiplicador, when TPrecoC has already been written.
        TValorD = ArredondaValor(
            -2, TPrecoC * Multiplicador(impostos + despesas + margem + dRentDesejada, CodItem) / 100);
    }
    // At a price of 100 with cost 60 and deductions of 25.75, the profitability is 14.25%. The
    // test avoids dividing by zero and leaves VRenta as it came.
    if (PVenda > 0) {
        VRenta = (PVenda - (TPrecoC + TValorD)) / PVenda * 100;
    }
    return impostos == 0 ? 2 : 1;
}
