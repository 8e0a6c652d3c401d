// Relieved ICMS of an invoice line (part, vehicle, free description) and the retained-ICMS faces
// of the general-functions server module.

#include <nlohmann/json.hpp>

#include <cmath>

#include "core/messages/QORUtilsMensagens.h"
#include "core/context/uAplicacao.h"
#include "modules/general/session/uValoresSQL.h"
#include "modules/general/functions/udmFuncoesGeraisServer.h"
#include "modules/general/session/udmGeralServer.h"

namespace {

// Works out how much ICMS a sale line is relieved of, and hands retained-ICMS requests on to
// shared routines. The three relief methods follow the same path: read the branch's flags, resolve
// the tax code, test whether it allows relief, obtain a CFOP, read its rate, then apply one of two
// formulas. Each step can end the calculation with 0, and a CFOP of -1 also sends a warning
// through the callback. The helpers here keep no state between calls; the session's defaults come
// from Aplicacao. Amounts are rounded through one helper, so both formulas round alike.
double Centavos(double valor) {
    return ArredondaValor(-2, valor);
}

// What the three relieved-ICMS operations read of the branch, the tax code and the CFOP.
struct TDesonerado {
    // Company and branch after the -1 defaults are resolved; later lookups use these instead of
    // the raw parameters.
    int empresa = 0;
    int revenda = 0;
    QString uf;
    bool novaFormula = false;
    bool suframa = false;
};

// Resolves the branch and reads its flags. A -1 in either parameter is replaced on its own by the
// session's value, so a caller may give the company and leave the branch to the session.
TDesonerado Revenda(int pEmpresa, int pRevenda) {
    TDesonerado d;
    d.empresa = pEmpresa == -1 ? Aplicacao->Empresa : pEmpresa;
    d.revenda = pRevenda == -1 ? Aplicacao->Revenda : pRevenda;
    const TValoresSQL chave =
        TValoresSQL().Inteiro(QStringLiteral("EMPRESA"), d.empresa).Inteiro(QStringLiteral("REVENDA"), d.revenda);
    const QVariantList linha = PrimeiraLinhaSQL(
        QStringLiteral("select UF, UTILIZA_SUFRAMA_NORDESTE, ICMSDESONERADO_NOVAFORMULA from GER_REVENDA where "
                       "EMPRESA = :EMPRESA and REVENDA = :REVENDA"),
        chave.Params);
    // The session's state is used only when both company and branch are the session's. Otherwise
    // the state comes from the row just read, so another branch is not taxed under the session's
    // state.
    const bool sessao = d.empresa == Aplicacao->Empresa && d.revenda == Aplicacao->Revenda;
    d.uf = sessao ? Aplicacao->UFRevenda : linha.value(0).toString();
    // value() gives an empty QVariant past the end of the list, so an empty result leaves this
    // flag and the next one false.
    d.suframa = linha.value(1).toString() == QLatin1String("S");
    d.novaFormula = linha.value(2).toString() == QLatin1String("S");
    return d;
}

struct TCodigoTributacao {
    int operacaoFiscal = 0;
    double baseIcm = 0;
    // Percentage used by the new formula for reduced CSTs; when it is not above 0, baseIcm takes
    // its place there.
    double reducao = 0;
    bool substituicao = false;
    QString cst;
};

TCodigoTributacao CodigoTributacao(int empresa, int codigo) {
    const QVariantList linha = PrimeiraLinhaSQL(
        QStringLiteral("select OPERACAO_FISCAL, BASE_ICM, PERC_RED_BASE_ICM, SUBSTITUICAO, CODIGO_CST from "
                       "GER_CODIGO_TRIBUTACAO where EMPRESA = :EMPRESA and CODIGO_TRIBUTACAO = :CODIGO"),
        TValoresSQL().Inteiro(QStringLiteral("EMPRESA"), empresa).Inteiro(QStringLiteral("CODIGO"), codigo).Params);
    TCodigoTributacao t;
    // An empty result leaves operacaoFiscal at 0, which Desonera then refuses unless one of the
    // branch flags is on.
    t.operacaoFiscal = linha.value(0).toInt();
    t.baseIcm = linha.value(1).toDouble();
    t.reducao = linha.value(2).toDouble();
    t.substituicao = linha.value(3).toString() == QLatin1String("S");
    // Trimmed because NovaFormula compares the CST as whole text; a padded "20 " would match
    // nothing and give no relief.
    t.cst = linha.value(4).toString().trimmed();
    return t;
}

// Whether the tax code lets the relief be computed at all.
bool Desonera(const TCodigoTributacao& t, const TDesonerado& d) {
    // Either branch flag is enough by itself, even for a code with substitution. Without them the
    // code must have fiscal operation 1 and no substitution.
    return (t.operacaoFiscal == 1 && !t.substituicao) || d.suframa || d.novaFormula;
}

// Without a callback the warning is dropped silently; the callers return 0 either way.
void AvisoSemCFOP(TJSONCallback* cbPfMensagem) {
    if (!cbPfMensagem) {
        return;
    }
    // The message kind goes first, split from the text by SeparadorMensagem, and both travel as
    // one JSON string.
    const QString texto =
        QStringLiteral("mtWarning") + SeparadorMensagem +
        QStringLiteral("[Erro 2081] Não foram encontradas operações fiscais para esta situação. \r\n\r\n"
                       "A referência deve ser cadastrada em [Faturamento - Cadastros - Referência Código Fiscal "
                       "Operação] ou [Faturamento - Cadastros - Ref. NCM x Cód. Trib x CFOP].Não irá calcular o "
                       "valor do ICMS!");
    cbPfMensagem->Execute(nlohmann::json(texto.toStdString()));
}

// The CFOP's rate with the RJ poverty fund; 0 when the CFOP does not allow the relief.
struct TAliquota {
    // Stays 0 unless the CFOP passes the test in AliquotaCFOP. Callers test this field alone, so a
    // poverty rate without it gives no relief.
    double icms = 0;
    double pobreza = 0;
};

TAliquota AliquotaCFOP(const TDesonerado& d, int cfop) {
    TAliquota a;
    // The poverty rate is looked up for RJ only and stays 0 for other states. NovaFormula adds it
    // to the ICMS rate, while FormulaAntiga ignores it.
    if (d.uf == QLatin1String("RJ")) {
        a.pobreza =
            PrimeiroValorSQL(QStringLiteral("select ALIQ_ICMS_COMB_POBRE from FAT_CFOP_UF where EMPRESA = :EMPRESA and "
                                            "REVENDA = :REVENDA and CODFISCAL_OPERACAO = :CFOP and UF = 'RJ'"),
                             TValoresSQL().Sessao().Inteiro(QStringLiteral("CFOP"), cfop).Params)
                .toDouble();
    }
    const QVariantList linha = PrimeiraLinhaSQL(
        QStringLiteral("select ALIQUOTA_ICMS, ANTECIPACAO, ICMS_RETIDO_SUBST from FAT_CODFISCAL_OPERACAO where "
                       "EMPRESA = :EMPRESA and REVENDA = :REVENDA and CODFISCAL_OPERACAO = :CFOP"),
        TValoresSQL()
            .Inteiro(QStringLiteral("EMPRESA"), d.empresa)
            .Inteiro(QStringLiteral("REVENDA"), d.revenda)
            .Inteiro(QStringLiteral("CFOP"), cfop)
            .Params);
    const double aliquota = linha.value(0).toDouble();
    const bool substituicao =
        linha.value(1).toString() == QLatin1String("S") || linha.value(2).toString() == QLatin1String("S");
    // An "S" in either substitution column blocks the rate, except for a branch with the suframa
    // flag. A blocked or zero rate leaves icms at 0, which makes the callers return 0.
    if (aliquota > 0 && (d.suframa || !substituicao)) {
        a.icms = aliquota;
    }
    return a;
}

// The grossed-up relief of the new formula; 0 for a CST it does not cover.
double NovaFormula(const TCodigoTributacao& t, const TAliquota& a, double valor) {
    const double r = a.icms + a.pobreza;
    static const QStringList kIsentos = {QStringLiteral("030"), QStringLiteral("30"), QStringLiteral("040"),
                                         QStringLiteral("40")};
    static const QStringList kReduzidos = {QStringLiteral("020"), QStringLiteral("20"), QStringLiteral("070"),
                                           QStringLiteral("70")};
    // For these CSTs the whole tax is relieved. The value is taken as net of it: 80.00 at a rate
    // of 20 grosses up to 100.00, and the relief is 20.00.
    if (kIsentos.contains(t.cst)) {
        return Centavos(valor / (1 - r / 100) * r / 100);
    }
    if (kReduzidos.contains(t.cst)) {
        // The percentage by which the base is reduced. With b = 40, r = 20 and a value of 80.00,
        // the gross is 100.00, the factor is 1 - 0.6 * 0.2 = 0.88, and the relief is 88.00 - 80.00
        // = 8.00.
        const double b = t.reducao > 0 ? t.reducao : t.baseIcm;
        return Centavos((1 - (1 - b / 100) * r / 100) * valor / (1 - r / 100) - valor);
    }
    return 0;
}

// Takes base as a percentage and rounds twice, first the product and then the result. A value of
// 1000.00 with base 30 and rate 18 gives 30000, then 300, then 54.00.
double FormulaAntiga(double base, const TAliquota& a, double valor) {
    return Centavos(Centavos(valor * base) / 100 * a.icms / 100);
}

}  // namespace

// Relief for a stock part. Two tax codes are in play: the item's own, which leads to the CFOP, and
// the one resolved for transaction and customer, which supplies the base, reduction and CST.
double TdmFuncoesGeraisServer::CalculaICMSItem(int PCodigoItem, int PCodigoCliente, const QString& PCodigoTransacao,
                                               double PValLiquidoItem_I, TJSONCallback* cbPfMensagem, int pEmpresa,
                                               int pRevenda, int PIndicadorPresenca) {
    const TDesonerado d = Revenda(pEmpresa, pRevenda);
    const TValoresSQL chave =
        TValoresSQL().Inteiro(QStringLiteral("EMPRESA"), d.empresa).Inteiro(QStringLiteral("REVENDA"), d.revenda);
    const QVariantList taxas = PrimeiraLinhaSQL(
        QStringLiteral("select PCT_PIS, PCT_COFINS from GER_REVENDA where EMPRESA = :EMPRESA and REVENDA = :REVENDA"),
        chave.Params);
    const QVariantList item = PrimeiraLinhaSQL(
        QStringLiteral("select CODIGO_TRIBUTACAO_S, BASE_PIS, BASE_COFINS, POSICAO_FISCAL from PEC_ITEM_ESTOQUE where "
                       "EMPRESA = :EMPRESA and ITEM_ESTOQUE = :ITEM"),
        TValoresSQL().Inteiro(QStringLiteral("EMPRESA"), d.empresa).Inteiro(QStringLiteral("ITEM"), PCodigoItem).Params);
    // A customer of 0 stands for the session's customer; the vehicle and free-description methods
    // pass the customer on unchanged.
    const int cliente = PCodigoCliente == 0 ? Aplicacao->Codigo_do_Cliente : PCodigoCliente;
    const int codigoItem = item.value(0).toInt();
    const int r = dmGeralServer->RetornaCodTributacao(d.empresa, d.revenda, PCodigoTransacao, codigoItem, cliente,
                                                      QString(), 0);
    const double valor = PValLiquidoItem_I;
    const double basePis = item.value(1).toDouble();
    const double baseCofins = item.value(2).toDouble();
    double pis = 0;
    double cofins = 0;
    // Both bases must be above 0, so a part with only one of them gets neither amount. A base of
    // 100 on 200.00 at a rate of 1.65 gives 3.30.
    if (d.suframa && basePis > 0 && baseCofins > 0) {
        pis = Centavos(Centavos(basePis * valor) / 100 * taxas.value(0).toDouble() / 100);
        cofins = Centavos(Centavos(baseCofins * valor) / 100 * taxas.value(1).toDouble() / 100);
    }
    const TCodigoTributacao t = CodigoTributacao(d.empresa, r);
    // Tested before the CFOP lookup, so a code that gives no relief ends here without a warning.
    if (!Desonera(t, d)) {
        return 0;
    }
    // The new tax-code and CFOP reference is in use: the CFOP follows the item's own code.
    const int cfop = dmGeralServer->RetornaCFO(d.empresa, d.revenda, d.uf, PCodigoTransacao, cliente, codigoItem,
                                               QStringLiteral("P"), QString(), item.value(3).toString(),
                                               PIndicadorPresenca, 0);
    if (cfop == -1) {
        AvisoSemCFOP(cbPfMensagem);
        return 0;
    }
    const TAliquota a = AliquotaCFOP(d, cfop);
    // This leaves before the sum below, so PIS and COFINS are not returned on their own when the
    // CFOP gives no rate.
    if (a.icms <= 0) {
        return 0;
    }
    // The conditional binds more loosely than the additions: pis and cofins join the old formula
    // only, and the new formula's result is returned without them.
    return d.novaFormula ? NovaFormula(t, a, valor) : FormulaAntiga(t.baseIcm, a, valor) + pis + cofins;
}

// Relief for a vehicle, on the same path as the part but without PIS and COFINS, and with "V" in
// place of "P" in the CFOP lookup.
double TdmFuncoesGeraisServer::CalculaICMSDesoneradoVeiculo(const QString& PVeiculo, int PCodigoCliente,
                                                            const QString& PCodigoTransacao,
                                                            int PCodigoTributacaoVeiculo, double PValLiquidoVeiculo,
                                                            TJSONCallback* cbPfMensagem, int pEmpresa, int pRevenda,
                                                            int PIndicadorPresenca) {
    const TDesonerado d = Revenda(pEmpresa, pRevenda);
    int codigo = PCodigoTributacaoVeiculo;
    // A code of 0 or below means the caller has none, so the one recorded on the vehicle is used.
    if (codigo <= 0) {
        codigo = PrimeiroValorSQL(QStringLiteral("select TRIBUTA_VEICULO CODIGO_TRIBUTACAO_S   from VEI_VEICULO  "
                                                 "where EMPRESA = :EMPRESA   and VEICULO = :VEICULO"),
                                  TValoresSQL()
                                      .Inteiro(QStringLiteral("EMPRESA"), d.empresa)
                                      .Texto(QStringLiteral("VEICULO"), PVeiculo)
                                      .Params)
                     .toInt();
    }
    const int r = dmGeralServer->RetornaCodTributacao(d.empresa, d.revenda, PCodigoTransacao, codigo, PCodigoCliente,
                                                      QString(), 0);
    const TCodigoTributacao t = CodigoTributacao(d.empresa, r);
    if (!Desonera(t, d)) {
        return 0;
    }
    const int cfop = dmGeralServer->RetornaCFO(d.empresa, d.revenda, d.uf, PCodigoTransacao, PCodigoCliente, codigo,
                                               QStringLiteral("V"), QString(), QString(), PIndicadorPresenca, 0);
    if (cfop == -1) {
        AvisoSemCFOP(cbPfMensagem);
        return 0;
    }
    const TAliquota a = AliquotaCFOP(d, cfop);
    if (a.icms <= 0) {
        return 0;
    }
    if (d.novaFormula) {
        return NovaFormula(t, a, PValLiquidoVeiculo);
    }
    // The vehicle's base holds the reduction itself: 70 means 30 percent of the value.
    const bool parcial = t.baseIcm > 1e-6 && t.baseIcm < 100 - 1e-6;
    // The ends are not inverted: 0 stays 0 and 100 stays the full value, with the small margin
    // absorbing floating-point noise. With base 70, a value of 50000.00 and a rate of 12, the base
    // becomes 30 and the relief 1800.00.
    return FormulaAntiga(parcial ? 100 - t.baseIcm : t.baseIcm, a, PValLiquidoVeiculo);
}

// Relief for a line with no part or vehicle behind it. The caller brings both the tax code and the
// CFOP, so no CFOP is looked up and the unnamed last parameter is ignored.
double TdmFuncoesGeraisServer::CalculaICMSDesoneradoDescLivre(int PCodigoCliente, const QString& PCodigoTransacao,
                                                              int PCodigoTributacao, int PCodigoOperacao,
                                                              double PValLiquido, TJSONCallback* cbPfMensagem,
                                                              int pEmpresa, int pRevenda, int) {
    const TDesonerado d = Revenda(pEmpresa, pRevenda);
    const int r = dmGeralServer->RetornaCodTributacao(d.empresa, d.revenda, PCodigoTransacao, PCodigoTributacao,
                                                      PCodigoCliente, QString(), 0);
    const TCodigoTributacao t = CodigoTributacao(d.empresa, r);
    if (!Desonera(t, d)) {
        return 0;
    }
    // The caller passes on a failed CFOP search as -1, which is answered with the same warning as
    // in the other two methods.
    if (PCodigoOperacao == -1) {
        AvisoSemCFOP(cbPfMensagem);
        return 0;
    }
    const TAliquota a = AliquotaCFOP(d, PCodigoOperacao);
    if (a.icms <= 0) {
        return 0;
    }
    return d.novaFormula ? NovaFormula(t, a, PValLiquido) : FormulaAntiga(t.baseIcm, a, PValLiquido);
}

void TdmFuncoesGeraisServer::CalculaValorICMSRetido(const TEntradaICMSRetido& Entrada, TResultadoICMSRetido& Saida) {
    // The input is const, so a copy takes the session's state; whatever the caller put in
    // UFRevenda is replaced.
    TEntradaICMSRetido entrada = Entrada;
    entrada.UFRevenda = Aplicacao->UFRevenda;
    CalculaICMSRetido(entrada, Saida);
}

void TdmFuncoesGeraisServer::CalculaValorICMSRetidoOP(double quantidade, double Base_ICMS_Operacao_Propria,
                                                      double Valor_Total_Item, double Pct_Margem_Lucro,
                                                      double Aliquota_ICMS_Ret, double& Basef_ICMS_Retido,
                                                      double& Valor_ICMS_Retido,
                                                      double& Valor_ICMS_Operacao_Propria) {
    // Arguments go through in the order received, and the three results come back through the
    // caller's references.
    CalculaICMSRetidoOP(quantidade, Base_ICMS_Operacao_Propria, Valor_Total_Item, Pct_Margem_Lucro,
                        Aliquota_ICMS_Ret, Basef_ICMS_Retido, Valor_ICMS_Retido, Valor_ICMS_Operacao_Propria);
}
