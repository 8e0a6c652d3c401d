// Profitability of one sale line with the sale's own taxes: ICMS with its deferral, PIS and COFINS
// with their exclusions, the interstate sharing, freight and IPI.

#include "core/utils/QORUtilsNumeros.h"
#include "core/context/uAplicacao.h"
#include "modules/general/functions/udmFuncoesGerais.h"
#include "modules/general/session/udmGeral.h"
#include "modules/parts/module/uComandosPeca.h"
#include "modules/parts/profitability/uRentabilidade.h"
#include "modules/parts/module/udmPecaServer.h"
#include "platform/text/Exceptions.h"
#include "platform/text/NumberText.h"

namespace {

// Only the exact text "S" counts as yes, so a null column, an empty text or a lower-case "s" all
// read as no.
bool Sim(const QVariant& valor) {
    return valor.toString() == QLatin1String("S");
}

// What the branch's parameters add to the value of taxes of the new calculation.
struct TSomas {
    // Stays false when the branch has no parameter row; the caller's SNovoCalcRent is then left as
    // it came in.
    bool Lido = false;
    QString NovoCalculo;
    bool Ipi = false, Icms = false, Partilha = false, DifalSt = false, PisCofinsFrete = false;
};

// The row is looked up for the session's company and branch, not for the pEmpresa and pRevenda a
// caller may pass. With no row every flag stays false.
TSomas LeSomas() {
    const QVariantList linha = Rentabilidade::Linha(
        QStringLiteral(
            "select coalesce(NOVOCALC_RENTABILIDADE, 'N'), SOMAR_IPI_VALORVENDA, SOMAR_ICMS, "
            "SOMAR_ICMS_PARTDESTREM, SOMAR_ICMS_DIFAL_ICMSSUB, SOMAR_PIS_COFINSOUT from PEC_PARAMETRO where "
            "EMPRESA = :EMPRESA and REVENDA = :REVENDA"),
        {{"EMPRESA", Aplicacao->Empresa}, {"REVENDA", Aplicacao->Revenda}});
    TSomas somas;
    if (!linha.isEmpty()) {
        // The values are placed by position, so the order of the select columns and of the fields
        // of TSomas must change together.
        somas = {true,          linha[0].toString(), Sim(linha[1]), Sim(linha[2]),
                 Sim(linha[3]), Sim(linha[4]),       Sim(linha[5])};
    }
    return somas;
}

}  // namespace

// Gathers the tax rules of the sale, works out ICMS, PIS and COFINS on PVenda and adds them to the
// deductions from CalculaRentabilidades. It then ends in one of three ways: a price that reaches
// dRentDesejada, the margin on the sale price, or, when SNovoCalcRent is "S", the margin on the
// value net of taxes. Results come back through the reference parameters; the return value is 0 on
// each path.
int TdmPecaServer::CalculaRentabilidadeReal(
    int CodItem, int CodDepto, int CodCliente, int NroContato, double PVenda, const QString& UF_Cliente,
    const QString& TTransacao, const QString& sOrigem, double dVal_IPI, double& VRenta, double& TPrecoC,
    double& TValorD, double& VValorImpostosNC, double& bValorVendaNR, QString& SNovoCalcRent, int pEmpresa,
    int pRevenda, int PIndicadorPresenca, double ValIcmsST, double dVal_Frete, double dRentDesejada) {
    const TSomas somas = LeSomas();
    if (somas.Lido) {
        SNovoCalcRent = somas.NovoCalculo;
    }
    const int empresa = pEmpresa == -1 ? Aplicacao->Empresa : pEmpresa;
    const int revenda = pRevenda == -1 ? Aplicacao->Revenda : pRevenda;

    const QVariantList transacao = Rentabilidade::Linha(
        QStringLiteral(
            "select CALCULA_PIS_COFINS, EXCLUIR_ICMS_BASE_PIS_COFINS, EXCLUIR_FCP_BASE_PIS_COFINS, "
            "EXCL_ICM_DIFER_BASE_PISCOFINS from FAT_TIPO_TRANSACAO where TIPO_TRANSACAO = :TRANSACAO"),
        {{"TRANSACAO", TTransacao}});
    // A transaction type without a row is treated as one that pays PIS and COFINS, but with none
    // of the three exclusions below.
    sPvCalculaPisCofins = transacao.isEmpty() ? QStringLiteral("S") : transacao[0].toString();
    const bool excluiIcms = !transacao.isEmpty() && Sim(transacao[1]);
    const bool excluiFcp = !transacao.isEmpty() && Sim(transacao[2]);
    const bool excluiDiferido = !transacao.isEmpty() && Sim(transacao[3]);
    const bool calculaPisCofins = sPvCalculaPisCofins == QLatin1String("S");

    // The branch's rates are held whatever the transaction; this sale's transaction decides whether
    // they apply.
    CarregaTaxasRentabilidade(empresa, revenda);
    double pctPis = calculaPisCofins ? dPvPctPIS : 0;
    double pctCofins = calculaPisCofins ? dPvPctCOFINS : 0;

    // The reduced-base flag is queried only when the client differs from the previous call's, so
    // pricing many lines for one client costs a single read.
    if (CodCliente != iLcCodClienteAnt) {
        iLcCodClienteAnt = CodCliente;
        sLcBcReduzida =
            Sim(Pecas::Valor(QStringLiteral("select BC_REDUZ from FAT_PESSOA_JURIDICA where CLIENTE = "
                                            ":CLIENTE"),
                             {{"CLIENTE", CodCliente}}))
                ? QStringLiteral("S")
                : QStringLiteral("N");
    }
    const int codigoReduzido = sLcBcReduzida == QLatin1String("S") ? iPvCodTbcRed : 0;

    const QVariantList item = Rentabilidade::Linha(
        QStringLiteral(
            "select coalesce(CODIGO_TRIBUTACAO_S, 0), coalesce(BASE_PIS, 0), coalesce(BASE_COFINS, 0), "
            "POSICAO_FISCAL, coalesce(PCT_PIS_IMPORTA, 0), coalesce(PCT_COFINS_IMPORTA, 0) from "
            "PEC_ITEM_ESTOQUE where EMPRESA = :EMPRESA and ITEM_ESTOQUE = :ITEM"),
        {{"EMPRESA", empresa}, {"ITEM", CodItem}});
    const int tributacaoItem = item.isEmpty() ? 0 : item[0].toInt();
    const double basePis = item.isEmpty() ? 0 : item[1].toDouble();
    const double baseCofins = item.isEmpty() ? 0 : item[2].toDouble();
    const QString ncm = item.isEmpty() ? QString() : item[3].toString();
    // A rate of the item above zero takes the place of the branch's rate, each tax on its own. The
    // test on calculaPisCofins keeps both rates at zero for a transaction that does not pay them.
    if (calculaPisCofins && !item.isEmpty()) {
        pctPis = item[4].toDouble() > 0 ? item[4].toDouble() : pctPis;
        pctCofins = item[5].toDouble() > 0 ? item[5].toDouble() : pctCofins;
    }

    // The presence indicator is completed from the contact only when the caller gave none. This
    // has to come before the tax code and the CFOP are looked up, because both calls take it.
    if (PIndicadorPresenca == 0 && NroContato > 0) {
        QString consumidorFinal;
        dmGeral->RetornaIndPresEConsFinal(Aplicacao->Empresa, Aplicacao->Revenda, NroContato,
                                          PIndicadorPresenca, consumidorFinal, Aplicacao->UFRevenda);
    }
    const int tributacao = dmGeral->RetornaCodTributacao(empresa, revenda, TTransacao, tributacaoItem,
                                                         CodCliente, ncm, PIndicadorPresenca);
    const QString sqlTributacao = QStringLiteral(
        "select SUBSTITUICAO, coalesce(OPERACAO_FISCAL, 0), coalesce(BASE_ICM, 0) from GER_CODIGO_TRIBUTACAO "
        "where "
        "EMPRESA = :EMPRESA and CODIGO_TRIBUTACAO = :CODIGO");
    QVariantList codigo = Rentabilidade::Linha(sqlTributacao, {{"EMPRESA", empresa}, {"CODIGO", tributacao}});
    // The reduced code replaces the normal one only where the normal one has SUBSTITUICAO "N". If
    // the reduced code has no row, codigo ends up empty and the operation and base below become 0,
    // which means no ICMS.
    if (sLcBcReduzida == QLatin1String("S") && codigoReduzido != 0 && !codigo.isEmpty() &&
        codigo[0].toString() == QLatin1String("N")) {
        codigo = Rentabilidade::Linha(sqlTributacao, {{"EMPRESA", empresa}, {"CODIGO", codigoReduzido}});
    }
    const int operacaoFiscal = codigo.isEmpty() ? 0 : codigo[1].toInt();
    const double baseIcm = codigo.isEmpty() ? 0 : codigo[2].toDouble();

    // The state is read from the table only for a branch other than the session's, whose state is
    // already at hand.
    const QString ufRevenda =
        empresa == Aplicacao->Empresa && revenda == Aplicacao->Revenda
            ? Aplicacao->UFRevenda
            : Pecas::Valor(QStringLiteral(
                               "select UF from GER_REVENDA where EMPRESA = :EMPRESA and REVENDA = :REVENDA"),
                           {{"EMPRESA", empresa}, {"REVENDA", revenda}})
                  .toString();
    const int cfop = dmGeral->RetornaCFO(empresa, revenda, ufRevenda, TTransacao, CodCliente, tributacaoItem,
                                         QLatin1Char('P'), QString(), ncm, PIndicadorPresenca, 0);
    double aliquotaIcms = dmGeral->BuscaAliquotaICMS(cfop, empresa, revenda);
    const bool consideraIcms =
        Sim(Pecas::Valor(QStringLiteral("select CONSIDERAR_ICMS_RENT from PEC_PARAMETRO where "
                                        "EMPRESA = :EMPRESA and REVENDA = :REVENDA"),
                         {{"EMPRESA", empresa}, {"REVENDA", revenda}}));
    double icms = 0;
    // Operation 1 always bears ICMS, operation 3 only when the branch asks for it. A price of 1000
    // with a base of 50 and a rate of 18 gives 1000 * 50 / 100 * 18 / 100 = 90.
    if (operacaoFiscal == 1 || (operacaoFiscal == 3 && consideraIcms)) {
        icms = PVenda * baseIcm / 100 * aliquotaIcms / 100;
    } else {
        // The rate is cleared along with the tax because the target-price percentages and the
        // freight ICMS further down use it again.
        aliquotaIcms = 0;
    }

    const QVariantList dadosCfop = Rentabilidade::Linha(
        QStringLiteral(
            "select coalesce(ALIQ_DIFERIMENTO_ICMS, 0), coalesce(ALIQUOTA_ICMS, 0), CALC_ICMS_DIFER_NT201305 "
            "from FAT_CODFISCAL_OPERACAO where EMPRESA = :EMPRESA and REVENDA = :REVENDA and "
            "CODFISCAL_OPERACAO = :CFOP"),
        {{"EMPRESA", Aplicacao->Empresa}, {"REVENDA", Aplicacao->Revenda}, {"CFOP", cfop}});
    const double aliquotaDiferimento = dadosCfop.isEmpty() ? 0 : dadosCfop[0].toDouble();
    const double aliquotaCfop = dadosCfop.isEmpty() ? 0 : dadosCfop[1].toDouble();
    const bool calculaDiferido = !dadosCfop.isEmpty() && Sim(dadosCfop[2]);
    // The deferred part is a share of the ICMS already computed: 50 percent of 180 is 90. The
    // CFOP's own rate is only a condition here and does not enter the amount.
    const double icmsDiferido =
        calculaDiferido && baseIcm > 0 && aliquotaCfop > 0 && icms > 0 && aliquotaDiferimento > 0
            ? aliquotaDiferimento / 100 * icms
            : 0;
    double icmsProprio = 0;

    double pis = 0, cofins = 0;
    if (calculaPisCofins) {
        double base = PVenda;
        // The FCP and deferral exclusions sit inside this test, so they have no effect on the base
        // unless the transaction also excludes ICMS.
        if (excluiIcms) {
            double fcp = 0;
            if (excluiFcp) {
                const Rentabilidade::TPartilha partilha = Rentabilidade::Partilha(
                    CodCliente, cfop, sOrigem, NroContato, PVenda + dVal_Frete, dVal_IPI);
                fcp = partilha.FcpEfetivo + partilha.FcpDiferido;
            }
            if (excluiDiferido) {
                // This lowers icms itself and not just the base, so the deductions added to
                // TValorD below carry the reduced amount too.
                icms -= icmsDiferido;
            }
            // With a price of 1000, ICMS of 180 and FCP of 20 the base is 800; at a full BASE_PIS
            // of 100 and a rate of 1.65 the PIS is 13.20.
            base = PVenda - icms - fcp;
        }
        pis = base * basePis / 100 * pctPis / 100;
        cofins = base * baseCofins / 100 * pctCofins / 100;
    }

    // This call has to come before the taxes are added, since they are summed onto the TValorD it
    // leaves. A result of 1 ends the calculation with the outputs as they stand.
    if (CalculaRentabilidades(CodItem, CodDepto, PVenda, UF_Cliente, VRenta, TPrecoC, TValorD, empresa,
                              revenda, 0, 0) == 1) {
        return 0;
    }
    TValorD = TValorD + icms + pis + cofins;
    // With a desired margin and the old calculation, the answer is a price in bValorVendaNR
    // instead of a margin.
    if (dRentDesejada != 0 && SNovoCalcRent == QLatin1String("N")) {
        const double fatorDiferido = excluiDiferido ? 1 - aliquotaDiferimento / 100 : 1;
        // Each tax enters as a percentage of the price, weighted by its base. Full bases with
        // 1.65, 7.6 and 18, no deferral and a desired margin of 20 add up to 47.25.
        const double percentuais = basePis * pctPis / 100 + baseCofins * pctCofins / 100 +
                                   aliquotaIcms * baseIcm / 100 * fatorDiferido + dRentDesejada;
        bValorVendaNR =
            ArredondaValor(-2, TPrecoC * Rentabilidade::Multiplicador(percentuais, CodItem) / 100);
        if (bValorVendaNR <= 0) {
            TValorD = 0;
        }
        return 0;
    }
    // Stops before the division below, which a zero price without ICMS ST would turn into a
    // division by zero.
    if (PVenda <= 0) {
        return 0;
    }
    // ICMS ST enlarges only the divisor. A price of 1000, a cost of 600 and deductions of 254 give
    // 14.6 percent; with 100 of ST the same 146 is divided by 1100 and gives about 13.27.
    VRenta = (PVenda - (TPrecoC + TValorD)) / (PVenda + ValIcmsST) * 100;
    if (SNovoCalcRent != QLatin1String("S")) {
        return 0;
    }
    VValorImpostosNC = 0;
    if (calculaDiferido) {
        icmsProprio = icmsDiferido > 0 ? icms - icmsDiferido : 0;
    }
    // Freight bears ICMS at the same base and rate as the part, and only if the part itself bore
    // some: 50 of freight at a full base and 18 percent adds 9.
    const double icmsFrete = baseIcm > 0 && aliquotaIcms > 0 && icms > 0 && dVal_Frete > 0
                                 ? TruncaValor(2, dVal_Frete * baseIcm / 100 * aliquotaIcms / 100)
                                 : 0;
    const Rentabilidade::TPartilha partilha =
        Rentabilidade::Partilha(CodCliente, cfop, sOrigem, NroContato, PVenda + dVal_Frete, dVal_IPI);
    const double pisFrete = basePis > 0 ? ArredondaValor(-2, pctPis / 100 * dVal_Frete) : 0;
    const double cofinsFrete = baseCofins > 0 ? ArredondaValor(-2, pctCofins / 100 * dVal_Frete) : 0;
    // PIS and COFINS of the part always count as taxes here; the other amounts join only under the
    // branch's flags. The parts are rounded before they are summed.
    VValorImpostosNC = ArredondaValor(-2, pis) + ArredondaValor(-2, cofins);
    if (somas.Icms) {
        VValorImpostosNC += ArredondaValor(-2, icms) + icmsFrete;
    }
    if (somas.Partilha) {
        VValorImpostosNC += partilha.Remetente + partilha.Destino;
    }
    if (somas.DifalSt) {
        VValorImpostosNC += ValIcmsST + icmsProprio;
    }
    if (somas.PisCofinsFrete) {
        VValorImpostosNC += pisFrete + cofinsFrete;
    }
    bValorVendaNR = PVenda + dVal_Frete + (somas.Ipi ? dVal_IPI : 0);
    VValorImpostosNC = ArredondaValor(-2, VValorImpostosNC);
    const double liquido = bValorVendaNR - VValorImpostosNC;
    // The margin divides by this net value, so zero or less raises an error instead of giving a
    // meaningless percentage. VValorImpostosNC and bValorVendaNR have already been set by then.
    if (liquido <= 0) {
        throw Exception(
            QStringLiteral("Item %1: os impostos (%2) alcançam o valor da venda (%3); não há rentabilidade "
                           "a calcular.")
                .arg(CodItem)
                .arg(FloatToStr(VValorImpostosNC), FloatToStr(bValorVendaNR)));
    }
    // The margin is measured on the net value: a sale of 1000 with taxes of 254 leaves 746, and a
    // cost of 600 gives about 19.57 percent.
    VRenta = (1 - TPrecoC / liquido) * 100;
    return 0;
}
