/*
 * Derives tax codes, CFOPs, replacement cost and adjustment invoice taxes from the registration
 * tables, writing nothing back. RetornaCFO first asks CFOPDaReferencia for a CFOP registered for
 * the partner and transaction, and only then builds one from the operation of the tax code.
 * CalculaImpostoNFAjuste splits a line's value among taxed, exempt and other amounts, rounding
 * each computed amount to cents before the next step uses it. A missing row mostly comes back as
 * -1 or zero; only the adjustment calculation raises, when its tax code is not registered.
 */
#include "siblings/RAVuvev01/uFiscalRV.h"

#include <cmath>

#include "platform/text/Exceptions.h"
#include "platform/text/TextUtils.h"
#include "siblings/RAVuvev01/uConsultaRV.h"

namespace RV {
namespace {

// One statement serves both callers, so the column order matters: RetornaCFO reads the operation
// at 0, RetornaCodTributacao the benefit code at 1.
std::optional<QVariantList> CodigoTributacao(TSQLConnection& conexao, TLeiturasDaNota* leituras, int empresa,
                                             int codigo) {
    static const QString sql = QStringLiteral(
        "select OPERACAO_FISCAL, COD_BENEFICIO_FISCAL from GER_CODIGO_TRIBUTACAO "
        "where EMPRESA = :EMPRESA and CODIGO_TRIBUTACAO = :CODIGO");
    return PrimeiraLinha(conexao, leituras, sql, {{"EMPRESA", empresa}, {"CODIGO", codigo}});
}

// First digit of a CFOP by direction and destination.
int PrimeiroDigito(bool entrada, const QString& uf, const QString& ufRevenda) {
    const QString destino = UpperCase(Trim(uf));
    if (destino == QLatin1String("EX")) {
        return entrada ? 3 : 7;
    }
    // A blank state counts as the branch's own, giving 1 or 5.
    if (destino.isEmpty() || destino == UpperCase(Trim(ufRevenda))) {
        return entrada ? 1 : 5;
    }
    return entrada ? 2 : 6;
}

// Cents, halves away from zero; the nudge absorbs the binary error of products such as 1.005.
double Centavos(double valor) {
    // The nudge takes the sign of the value, so it pushes away from zero on both sides: 1.005 *
    // 100 is stored just under 100.5 and still gives 1.01, and -1.005 gives -1.01.
    const double nudge = valor < 0 ? -1e-7 : 1e-7;
    return std::round(valor * 100 + nudge) / 100;
}

}  // namespace

// Checks that the code is registered: returns it unchanged, or -1 when the company has no such
// code. The benefit code is overwritten either way and ends empty when there is none.
int RetornaCodTributacao(TSQLConnection& conexao, int empresa, int codTributacao,
                         QString& codigoBeneficioFiscal, TLeiturasDaNota* leituras) {
    const auto linha = CodigoTributacao(conexao, leituras, empresa, codTributacao);
    if (!linha) {
        codigoBeneficioFiscal.clear();
        return -1;
    }
    codigoBeneficioFiscal = linha->at(1).isNull() ? QString() : Trim(linha->at(1).toString());
    return codTributacao;
}

TTributacaoPeca PegaCodTributacaoPeca(TSQLConnection& conexao, int empresa, int itemEstoque,
                                      const QString& entradaSaida) {
    const auto linha = PrimeiraLinha(
        conexao,
        QStringLiteral("select CODIGO_TRIBUTACAO_E, CODIGO_TRIBUTACAO_S, BASE_PIS, BASE_COFINS from "
                       "PEC_ITEM_ESTOQUE where EMPRESA = :EMPRESA and ITEM_ESTOQUE = :ITEM"),
        Parametros({{"EMPRESA", empresa}, {"ITEM", itemEstoque}}));
    TTributacaoPeca resultado;
    if (!linha) {
        return resultado;
    }
    // Only "E", in either case and with blanks around it, picks the entry code; an empty or
    // unknown direction takes the exit code.
    const QVariant& codigo =
        UpperCase(Trim(entradaSaida)) == QLatin1String("E") ? linha->at(0) : linha->at(1);
    // A null code gives -1, as a missing item does, but here the PIS and COFINS bases are still
    // filled in.
    resultado.Codigo = codigo.isNull() ? -1 : codigo.toInt();
    resultado.BasePis = linha->at(2).toDouble();
    resultado.BaseCofins = linha->at(3).toDouble();
    return resultado;
}

// The CFOP the NCM reference, or else the CFOP reference, names for the operation (0 when none): the
// partner's delivery state and category choose the row, as for the reference's PIS and COFINS.
static int CFOPDaReferencia(TSQLConnection& conexao, TLeiturasDaNota* leituras, int empresa, int tributacao,
                            const QString& uf, const TOperacaoCFO& operacao) {
    // A caller that leaves out the operation, as the default argument allows, lands here, and
    // RetornaCFO goes straight to the tax code.
    if (operacao.TipoTransacao.isEmpty()) {
        return 0;
    }
    static const QString sqlCliente =
        QStringLiteral("select UF_ENTREGA, CATEGORIA from FAT_CLIENTE where CLIENTE = :CLIENTE");
    static const QString sqlNCM = QStringLiteral(
        "select CODFISCAL_OPERACAO from FAT_REF_NCM_COD_TRIB where EMPRESA = :EMPRESA and "
        "REVENDA = :REVENDA and :NCM between NCM_INICIAL and NCM_FINAL and TIPO_TRANSACAO = "
        ":TIPO_TRANSACAO and UF = :UF and CATEGORIA = :CATEGORIA and COD_TRIBUTACAO_ORI = "
        ":COD_TRIBUTACAO_ORI");
    static const QString sqlCFOP = QStringLiteral(
        "select CODFISCAL_OPERACAO from FAT_REF_CODIGO_FISCAL where EMPRESA = :EMPRESA and "
        "REVENDA = :REVENDA and CATEGORIA = :CATEGORIA and CODIGO_TRIBUTACAO_ORI = "
        ":COD_TRIBUTACAO_ORI and TIPO_TRANSACAO = :TIPO_TRANSACAO and UF = :UF");
    const auto cliente = PrimeiraLinha(conexao, leituras, sqlCliente, {{"CLIENTE", operacao.Cliente}});
    const QString ufEntrega =
        cliente && !cliente->at(0).isNull() ? Trim(cliente->at(0).toString()) : QString();
    const int categoria = cliente && !cliente->at(1).isNull() ? cliente->at(1).toInt() : 0;
    // The partner's delivery state wins over the caller's, which serves only when the former is
    // blank or the partner is not found. A missing category is looked up as 0.
    TValores chave = {{"EMPRESA", empresa},
                      {"REVENDA", operacao.Revenda},
                      {"TIPO_TRANSACAO", operacao.TipoTransacao},
                      {"UF", ufEntrega.isEmpty() ? uf : ufEntrega},
                      {"CATEGORIA", categoria},
                      {"COD_TRIBUTACAO_ORI", tributacao}};
    // The range compares the NCM as a number: a code that is no number lies in no range.
    qint64 ncm = 0;
    if (TryStrToInt64(operacao.NCM, ncm)) {
        // NCM is in the key only for this query and comes off again, because the CFOP reference
        // below has no such placeholder.
        chave.emplace_back("NCM", ncm);
        const auto referencia = PrimeiraLinha(conexao, leituras, sqlNCM, chave);
        chave.pop_back();
        // A row without a CFOP counts as no match, and the search goes on to the CFOP reference.
        if (referencia && !referencia->at(0).isNull()) {
            return referencia->at(0).toInt();
        }
    }
    // The CFOP reference of the transaction, by the partner's category and state and the tax code.
    const auto cfop = PrimeiraLinha(conexao, leituras, sqlCFOP, chave);
    return cfop && !cfop->at(0).isNull() ? cfop->at(0).toInt() : 0;
}

// A CFOP from the reference is returned as registered, with no change to its first digit.
// Otherwise the result is built from the tax code's operation, or is -1 when that is missing or
// unusable.
int RetornaCFO(TSQLConnection& conexao, int empresa, int tributacao, const QString& uf,
               const QString& ufRevenda, const TOperacaoCFO& linhaOperacao, TLeiturasDaNota* leituras) {
    if (const int referencia = CFOPDaReferencia(conexao, leituras, empresa, tributacao, uf, linhaOperacao);
        referencia > 0) {
        return referencia;
    }
    const auto linha = CodigoTributacao(conexao, leituras, empresa, tributacao);
    if (!linha || linha->at(0).isNull()) {
        return -1;
    }
    const int operacao = linha->at(0).toInt();
    // Finds the power of ten of the leading digit: 5102 gives 1000, so the digit is 5 and the
    // remainder 102.
    int potencia = 1;
    while (potencia * 10 <= operacao) {
        potencia *= 10;
    }
    const int digito = operacao / potencia;
    // Leading digits 1 to 3 mean entry and 5 to 7 exit; anything else has no direction to build
    // on.
    if (operacao <= 0 || digito == 4 || digito > 7) {
        return -1;
    }
    // The registered digit supplies only the direction; the destination picks the new one. For a
    // branch in SP, 5102 becomes 6102 to RJ and 7102 to EX, while 1102 from EX becomes 3102.
    return PrimeiroDigito(digito <= 3, uf, ufRevenda) * potencia + operacao % potencia;
}

double CalculaCustoReposicao(TSQLConnection& conexao, int empresa, int itemEstoque) {
    const auto linha = PrimeiraLinha(
        conexao,
        QStringLiteral(
            "select I.PRECO_A_VISTA, I.BASE_PIS, I.BASE_COFINS, G.PCT_DESCONTO, G.PCT_DESC_MONOFASICAS "
            "from PEC_ITEM_ESTOQUE I left join PEC_GRUPO_DESCONTO G on (G.EMPRESA = I.EMPRESA and "
            "G.GRUPO_DESCONTO = I.GRUPO_DESCONTO) where I.EMPRESA = :EMPRESA and I.ITEM_ESTOQUE = :ITEM"),
        Parametros({{"EMPRESA", empresa}, {"ITEM", itemEstoque}}));
    if (!linha) {
        return 0;
    }
    // An item with both bases zero or null takes the group's PCT_DESC_MONOFASICAS instead of the
    // ordinary discount. Without a group the discount reads as 0 and the cost is the full price; a
    // price of 80.00 with 25 percent gives 60.00.
    const bool monofasica = linha->at(1).toDouble() == 0 && linha->at(2).toDouble() == 0;
    const double desconto = (monofasica ? linha->at(4) : linha->at(3)).toDouble();
    const double custo = linha->at(0).toDouble() * (1 - desconto / 100);
    return std::round(custo * 100) / 100;
}

TImpostosAjuste CalculaImpostoNFAjuste(TSQLConnection& conexao, int empresa, int revenda,
                                       const TLinhaAjuste& linha) {
    const auto codigo = PrimeiraLinha(
        conexao,
        QStringLiteral("select BASE_ICM, OPERACAO_FISCAL, SUBSTITUICAO, BCRED_ISEN_OUT from "
                       "GER_CODIGO_TRIBUTACAO where EMPRESA = :EMPRESA and CODIGO_TRIBUTACAO = :CODIGO"),
        Parametros({{"EMPRESA", empresa}, {"CODIGO", linha.CodTributacao}}));
    if (!codigo) {
        throw Exception(QStringLiteral("Código de tributação %1 não cadastrado na empresa %2.")
                            .arg(linha.CodTributacao)
                            .arg(empresa));
    }
    const auto cfop = PrimeiraLinha(
        conexao,
        QStringLiteral("select ALIQUOTA_ICMS from FAT_CODFISCAL_OPERACAO where EMPRESA = :EMPRESA and "
                       "REVENDA = :REVENDA and CODFISCAL_OPERACAO = :CFOP"),
        Parametros({{"EMPRESA", empresa}, {"REVENDA", revenda}, {"CFOP", linha.CodFiscalOperacao}}));
    // An unregistered CFOP is no error here: the rate is 0 and so is the ICMS.
    const double aliquota = cfop ? cfop->at(0).toDouble() : 0;
    // A null base percentage means the full value is taxed; others are held between 0 and 100.
    const double pctBase = codigo->at(0).isNull() ? 100 : qBound(0.0, codigo->at(0).toDouble(), 100.0);
    const QString operacao = Trim(codigo->at(1).toString());
    const bool substituicao = Trim(codigo->at(2).toString()) == QLatin1String("S");
    const bool reducaoEmOutros = Trim(codigo->at(3).toString()) == QLatin1String("O");

    TImpostosAjuste t;
    const double valor = linha.ValorItem;
    // Checked after the reads, so an unregistered tax code raises even for a line without value.
    if (valor <= 0) {
        return t;
    }
    if (operacao == QLatin1String("1")) {
        // With a value of 1000, a base of 60 percent and a rate of 18, the base is 600, the ICMS
        // 108, and the remaining 400 goes to Outros or Isento.
        t.BaseICMS = Centavos(valor * pctBase / 100);
        t.AliqICMS = aliquota;
        t.ValorICMS = Centavos(t.BaseICMS * aliquota / 100);
        (reducaoEmOutros ? t.Outros : t.Isento) = Centavos(valor - t.BaseICMS);
        // The ICMS moves to the _Outros fields and its base joins Outros, so the example gives
        // Outros 1000, or 600 with 400 in Isento. The copies must come before the zeroing.
        if (substituicao && linha.EstPecasSt) {
            t.BaseICMS_Outros = t.BaseICMS;
            t.AliqICMS_Outros = t.AliqICMS;
            t.ValorICMS_Outros = t.ValorICMS;
            t.Outros = Centavos(t.Outros + t.BaseICMS);
            t.BaseICMS = t.AliqICMS = t.ValorICMS = 0;
        } else if (substituicao) {
            // The margin applies to the full value, not the reduced base: at 40 percent the
            // retained base is 1400, its tax 252, and 252 less the 108 already due leaves 144.
            t.BaseICMSRet = Centavos(valor * (1 + qMax(0.0, linha.MargemLucro) / 100));
            t.ValorICMSRet = qMax(0.0, Centavos(Centavos(t.BaseICMSRet * aliquota / 100) - t.ValorICMS));
        }
    } else if (operacao == QLatin1String("3")) {
        t.Outros = valor;
    } else {
        t.Isento = valor;
    }
    // Independent of the ICMS branch. PercentPis and PercentCofins set the share of the value that
    // forms the base, PctPis and PctCofins are the rates: 1000 at 100 and 1.65 gives a PIS of
    // 16.50.
    if (linha.CalculaPisCofins) {
        t.BasePis = Centavos(valor * linha.PercentPis / 100);
        t.ValorPis = Centavos(t.BasePis * linha.PctPis / 100);
        t.BaseCofins = Centavos(valor * linha.PercentCofins / 100);
        t.ValorCofins = Centavos(t.BaseCofins * linha.PctCofins / 100);
    }
    return t;
}

}  // namespace RV
