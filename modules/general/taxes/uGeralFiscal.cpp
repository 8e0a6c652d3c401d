/*
 * Answers fiscal questions from the database (tax codes, rates, benefit codes, presence and
 * final-consumer indicators) and computes ICMS, ISSQN and presumed credit amounts. The functions
 * are free-standing and keep no state between calls; some take the company, branch or invoice
 * environment from Aplicacao. Lookups bind their values through TValoresSQL and read one value or
 * one row, and a missing row usually turns into an empty string, zero or false instead of an
 * error. The two benefit-code functions share CodigoBeneficio, one of them only after checking the
 * CST and a start date.
 */
#include "modules/general/taxes/uGeralFiscal.h"

#include "core/utils/QORUtilsNumeros.h"
#include "core/context/uAplicacao.h"
#include "modules/general/session/uValoresSQL.h"
#include "platform/datetime/DateTime.h"
#include "platform/text/NumberText.h"
#include "platform/text/TextUtils.h"

namespace {

// The column name is put into the SQL text because a name cannot be a bound parameter. Pass only
// literals from the code, never data; the company and the code are bound as usual.
QVariant ColunaCodigoTributacao(const char* coluna, int empresa, int codigo) {
    return PrimeiroValorSQL(
        QStringLiteral("select %1 from GER_CODIGO_TRIBUTACAO where EMPRESA = :EMPRESA and "
                       "CODIGO_TRIBUTACAO = :CODIGO")
            .arg(QLatin1String(coluna)),
        TValoresSQL()
            .Inteiro(QStringLiteral("EMPRESA"), empresa)
            .Inteiro(QStringLiteral("CODIGO"), codigo)
            .Params);
}

// True for SQL null and for empty text. A numeric zero is not empty, since it reads as "0".
bool Vazio(const QVariant& valor) {
    return valor.isNull() || valor.toString().isEmpty();
}

// The benefit code in coluna: the customer's category and state in the reference of tax codes,
// else the NCM's range (an NCM that is no number finds nothing).
QString CodigoBeneficio(const char* coluna, int empresa, int revenda, int cliente, int codTributacao,
                        const QString& tipoTransacao, const QString& uf, const QString& ncm,
                        int indicadorPresenca) {
    // The row is empty only for an unknown customer; one without a category comes back as category
    // 0.
    const QVariantList dados = PrimeiraLinhaSQL(
        QStringLiteral("select UF_ENTREGA, coalesce(CATEGORIA, 0) from FAT_CLIENTE where CLIENTE = :CLIENTE"),
        TValoresSQL().Inteiro(QStringLiteral("CLIENTE"), cliente).Params);
    QString estado;
    int categoria = 0;
    TValoresSQL valores;
    valores.Inteiro(QStringLiteral("EMPRESA"), empresa)
        .Inteiro(QStringLiteral("REVENDA"), revenda)
        .Inteiro(QStringLiteral("CODIGO"), codTributacao)
        .Texto(QStringLiteral("TIPO_TRANSACAO"), tipoTransacao);
    if (!dados.isEmpty()) {
        // The delivery state counts only for presence indicators other than 0 and 1, and only when
        // it is filled in. With uf SP and delivery in RJ, indicator 1 searches for SP and
        // indicator 2 for RJ.
        estado =
            (indicadorPresenca == 0 || indicadorPresenca == 1 || Vazio(dados[0])) ? uf : dados[0].toString();
        categoria = dados[1].toInt();
        valores.Inteiro(QStringLiteral("CATEGORIA"), categoria).Texto(QStringLiteral("UF"), estado);
        // Rows whose column is null are filtered out in the SQL, so a reference that exists
        // without this benefit code does not stop the search: it goes on to the NCM ranges.
        const QVariant codigo = PrimeiroValorSQL(
            QStringLiteral(
                "select %1 from FAT_REF_CODIGO_FISCAL where EMPRESA = :EMPRESA and REVENDA = :REVENDA "
                "and CATEGORIA = :CATEGORIA and CODIGO_TRIBUTACAO = :CODIGO and TIPO_TRANSACAO = "
                ":TIPO_TRANSACAO and UF = :UF and %1 is not null")
                .arg(QLatin1String(coluna)),
            valores.Params);
        if (codigo.isValid()) {
            return codigo.toString();
        }
    } else {
        // Without a customer the reference table is skipped, but the NCM query still names
        // CATEGORIA and UF, so both have to be bound.
        valores.Inteiro(QStringLiteral("CATEGORIA"), 0).Texto(QStringLiteral("UF"), QString());
    }
    if (ncm.isEmpty()) {
        return {};
    }
    // Added to the values already bound, so the range search uses the same state and category as
    // the reference search. BETWEEN includes both ends: 87083090 falls in a range from 87080000 to
    // 87089999. The query has no ORDER BY, so where ranges of one key overlap, the row that wins
    // is up to the database.
    valores.InteiroDoTexto(QStringLiteral("NCM"), ncm);
    return PrimeiroValorSQL(
               QStringLiteral("select %1 from FAT_REF_NCM_COD_TRIB where EMPRESA = :EMPRESA and "
                              "REVENDA = :REVENDA and :NCM between NCM_INICIAL and NCM_FINAL and "
                              "TIPO_TRANSACAO = :TIPO_TRANSACAO and UF = :UF and CATEGORIA = "
                              ":CATEGORIA and COD_TRIBUTACAO_DEST = :CODIGO")
                   .arg(QLatin1String(coluna)),
               valores.Params)
        .toString();
}

}  // namespace

// An unknown tax code gives an empty string, which RetornaCodBenefFiscalRBC then treats like any
// CST other than 51.
QString RetornaCodigoCST(int PEmpresa, int PCodTributacao) {
    return ColunaCodigoTributacao("CODIGO_CST", PEmpresa, PCodTributacao).toString();
}

QString RetornaSubstituicao(int PEmpresa, int PCodTributacao) {
    return ColunaCodigoTributacao("SUBSTITUICAO", PEmpresa, PCodTributacao).toString();
}

// "S" rounds, "C" rounds by the ABNT rule, and any other value, empty included, truncates. A base
// of 150.55 at 5% is 7.5275: "S" gives 7.53, truncation 7.52. The helpers take the number of
// places differently, -2 for ArredondaValor and 2 for the other two, so their arguments cannot be
// swapped.
double ArredondamentoISSQN(const QString& PArredondaISSQN, double PBaseISSQN, double PAliquotaISSQN) {
    const double valor = PBaseISSQN * PAliquotaISSQN / 100;
    if (PArredondaISSQN == QLatin1String("S")) {
        return ArredondaValor(-2, valor);
    }
    if (PArredondaISSQN == QLatin1String("C")) {
        return ArredondaABNT(2, 0.00001, valor);
    }
    return TruncaDecimaisTexto(2, true, valor);
}

// Returns the ICMS and splits PValor into base, exempt and other parts through the reference
// parameters. The tax code is looked up for the session's company, not for one given by the
// caller.
double CalculaICMSFSEE(const QString& PArredonda, const QString& PBCReduz, double PValor, double PAliq_ICMS,
                       int PCodtributacao, double& PValIsento, double& PValOutros, double& PValBase,
                       double& PICMS_Reduzido, bool& PSubstituicao) {
    // Cleared before any return, so the caller never sees amounts left from an earlier item, even
    // when the tax code does not exist.
    PValIsento = 0;
    PValOutros = 0;
    PValBase = 0;
    PICMS_Reduzido = 0;
    PSubstituicao = false;
    const QVariantList codigo = PrimeiraLinhaSQL(
        QStringLiteral(
            "select BASE_ICM, OPERACAO_FISCAL, SUBSTITUICAO, BCRED_ISEN_OUT from GER_CODIGO_TRIBUTACAO "
            "where EMPRESA = :EMPRESA and CODIGO_TRIBUTACAO = :CODIGO"),
        TValoresSQL()
            .Inteiro(QStringLiteral("EMPRESA"), Aplicacao->Empresa)
            .Inteiro(QStringLiteral("CODIGO"), PCodtributacao)
            .Params);
    if (codigo.isEmpty()) {
        return 0;
    }
    const double baseICM = codigo[0].toDouble();
    const QString operacao = codigo[1].toString();
    // Set ahead of the operation test, so an item that pays no ICMS still reports its substitution
    // flag.
    PSubstituicao = codigo[2].toString() == QLatin1String("S");
    // Only operation "1" is taxed. Otherwise the whole value goes to one side, PValOutros for "3"
    // and PValIsento for the rest, a null operation among them.
    if (operacao != QLatin1String("1")) {
        (operacao == QLatin1String("3") ? PValOutros : PValIsento) = PValor;
        return 0;
    }
    const bool corta = PArredonda == QLatin1String("N");
    // One rounding rule for the amounts below: "N" cuts at two decimals, anything else rounds.
    const auto r = [corta](double x) { return corta ? TruncaValor(2, x) : RoundTo(x, -2); };
    const bool reduz = PBCReduz == QLatin1String("S");
    // Rounded once, at the end, and not from the rounded PValBase. A value of 1000 with a base of
    // 60% at 18% gives 108.00.
    const double icms = r(PValor * baseICM / 100 * PAliq_ICMS / 100);
    // With PBCReduz "S" and a base below 100% the full value is reported as the base, while the
    // ICMS returned stays that of the reduced one: 1000 and 108.00 in the same example. Without it
    // the base is 600.00.
    PValBase = (baseICM < 100 && reduz) ? PValor : r(PValor * baseICM / 100);
    if (reduz) {
        // Nothing reads it: the ICMS of the full base less the reduced ICMS, as cents.
        const double diferenca = (r(PValBase * PAliq_ICMS / 100) - icms) / 100;
        PICMS_Reduzido = corta ? TruncaValor(2, diferenca) : SimpleRoundTo(diferenca, -2);
    }
    // What the base leaves over: 1000 less 600.00 puts 400.00 in PValIsento when PBCReduz is not
    // "S".
    const double resto = PValor - PValBase;
    if (!reduz || baseICM >= 100 || codigo[3].toString() != QLatin1String("O")) {
        PValIsento = resto;
    } else {
        PValOutros = resto;
    }
    return icms;
}

// Only "S" counts as taxed; an item that is not found, or has a null flag, gives false.
bool ItemTributaIPI(int PEmpresa, int CodigoInterno) {
    return PrimeiroValorSQL(
               QStringLiteral(
                   "select IPI_VENDA from PEC_ITEM_ESTOQUE where EMPRESA = :EMPRESA and ITEM_ESTOQUE = "
                   ":ITEM"),
               TValoresSQL()
                   .Inteiro(QStringLiteral("EMPRESA"), PEmpresa)
                   .Inteiro(QStringLiteral("ITEM"), CodigoInterno)
                   .Params)
               .toString() == QLatin1String("S");
}

// -1 stands for the session's company or branch, each on its own, so one can be given and the
// other left to the session. Zero comes back both for a rate of zero and for a CFOP that is not
// registered, and the caller cannot tell them apart.
double BuscaAliquotaICMS(int PCfop, int pEmpresa, int pRevenda) {
    return PrimeiroValorSQL(
               QStringLiteral("select ALIQUOTA_ICMS from FAT_CODFISCAL_OPERACAO where EMPRESA = :EMPRESA and "
                              "REVENDA = :REVENDA and CODFISCAL_OPERACAO = :CFOP"),
               TValoresSQL()
                   .Inteiro(QStringLiteral("EMPRESA"), pEmpresa == -1 ? Aplicacao->Empresa : pEmpresa)
                   .Inteiro(QStringLiteral("REVENDA"), pRevenda == -1 ? Aplicacao->Revenda : pRevenda)
                   .Inteiro(QStringLiteral("CFOP"), PCfop)
                   .Params)
        .toDouble();
}

// Unlike BuscaAliquotaICMS, company and branch are bound as given: -1 has no special meaning here.
// The rate depends on the supplier's state as well as on the CFOP.
double BuscaAliquotaFCPSTARecolher(int pEmpresa, int pRevenda, int PCFOP, const QString& PUFFornecedor) {
    return PrimeiroValorSQL(QStringLiteral("select ALIQ_FCP_ST from FAT_CFOP_UF where EMPRESA = :EMPRESA and "
                                           "REVENDA = :REVENDA and CODFISCAL_OPERACAO = :CFOP and UF = :UF"),
                            TValoresSQL()
                                .Inteiro(QStringLiteral("EMPRESA"), pEmpresa)
                                .Inteiro(QStringLiteral("REVENDA"), pRevenda)
                                .Inteiro(QStringLiteral("CFOP"), PCFOP)
                                .Texto(QStringLiteral("UF"), PUFFornecedor)
                                .Params)
        .toDouble();
}

// The reference parameters are read and written: each is changed only when something is found for
// it, so the caller must fill in defaults beforehand. With no contact all three stay as they came.
void RetornaIndPresEConsFinal(int PEmpresa, int PRevenda, int PContato, int& PIndPres, QString& PConsFinal,
                              const QString& PUFRevenda, bool& bUsarPctAcrescPartilha) {
    if (PContato <= 0) {
        return;
    }
    // The branch flag, the department and the area's parameters are looked up with these session
    // values; the customer and invoice queries further down use PEmpresa and PRevenda.
    const TValoresSQL sessao = TValoresSQL().Sessao();
    // Must be settled before indicador is called, because the lambda captures it by reference and
    // two of its choices depend on it.
    bUsarPctAcrescPartilha =
        PrimeiroValorSQL(QStringLiteral("select USAR_PER_ACRESCIMO_PARTILHA from GER_REVENDA where EMPRESA = "
                                        ":EMPRESA and REVENDA = :REVENDA"),
                         sessao.Params)
            .toString() == QLatin1String("S");
    QString tipo =
        PrimeiroValorSQL(
            QStringLiteral("select GDP.IDENTIFICACAO from CAC_CONTATO CON join GER_DEPARTAMENTO GDP on "
                           "GDP.EMPRESA = CON.EMPRESA and GDP.REVENDA = CON.REVENDA and GDP.DEPARTAMENTO "
                           "= CON.DEPARTAMENTO where CON.EMPRESA = :EMPRESA and CON.REVENDA = :REVENDA "
                           "and CON.CONTATO = :CONTATO"),
            TValoresSQL(sessao).Inteiro(QStringLiteral("CONTATO"), PContato).Params)
            .toString();
    // The contact's department chooses the parameter table. Anything but "V" or "O", including a
    // contact without a department, falls to PEC_PARAMETRO. The name goes into the SQL as text,
    // which works because it is one of these three literals.
    const QString parametro = tipo == QLatin1String("V")   ? QStringLiteral("VEI_PARAMETRO")
                              : tipo == QLatin1String("O") ? QStringLiteral("OFI_PARAMETRO")
                                                           : QStringLiteral("PEC_PARAMETRO");
    // Empty both when no row joins and when the indicator is null, so a single isEmpty test covers
    // the two cases.
    const QString indicadorArea =
        PrimeiroValorSQL(
            QStringLiteral("select CFC.INDICADOR_PRESENCA from %1 PAR join CAC_FORMA_CONTATO CFC on "
                           "CFC.EMPRESA = PAR.EMPRESA and CFC.FORMA_CONTATO = PAR.FORMA_CONTATO where "
                           "PAR.EMPRESA = :EMPRESA and PAR.REVENDA = :REVENDA")
                .arg(parametro),
            sessao.Params)
            .toString();
    const TValoresSQL contato = TValoresSQL()
                                    .Inteiro(QStringLiteral("EMPRESA"), PEmpresa)
                                    .Inteiro(QStringLiteral("REVENDA"), PRevenda)
                                    .Inteiro(QStringLiteral("CONTATO"), PContato);
    // The invoice's own indicator, else the area's (when the branch does not share), else by delivery.
    const auto indicador = [&](const QVariant& proprio, const QVariant& ufEntrega) {
        if (!proprio.isNull()) {
            return proprio.toInt();
        }
        if (!indicadorArea.isEmpty() && !bUsarPctAcrescPartilha) {
            return indicadorArea.toInt();
        }
        // With the sharing flag on and a branch in SP, delivery in RJ gives 3 and delivery in SP
        // gives 1; with the flag off it is 1 either way. A null delivery state reads as empty text
        // and therefore differs from SP.
        return (ufEntrega.toString() != PUFRevenda && bUsarPctAcrescPartilha) ? 3 : 1;
    };
    // The last join is an inner one on the customer's category, so a contact without a customer or
    // category yields no row even if the invoice data exists, and control passes to the next
    // query. The code below reads the columns by position: keep their order.
    const QVariantList dados = PrimeiraLinhaSQL(
        QStringLiteral(
            "select FDA.INDICADOR_PRESENCA, FDA.CONSUMIDOR_FINAL, FCL.UF_ENTREGA, FCL.FISJUR, "
            "FCC.CONSUMIDOR_FINAL CONSUMIDOR_FINAL_CAT from FAT_DADO_ADICIONAL FDA "
            "left join CAC_CONTATO CON on CON.EMPRESA = FDA.EMPRESA and CON.REVENDA = FDA.REVENDA and "
            "CON.CONTATO = FDA.CONTATO left join FAT_CLIENTE FCL on FCL.CLIENTE = CON.CLIENTE "
            "join FAT_CATEGORIA_CLIENTE FCC on FCC.CATEGORIA = FCL.CATEGORIA "
            "where FDA.EMPRESA = :EMPRESA and FDA.REVENDA = :REVENDA and FDA.CONTATO = :CONTATO"),
        contato.Params);
    if (!dados.isEmpty()) {
        // The invoice's own answer comes first, then the category's; if both are empty the
        // caller's value stays.
        if (!Vazio(dados[1])) {
            PConsFinal = dados[1].toString();
        } else if (!Vazio(dados[4])) {
            PConsFinal = dados[4].toString();
        }
        // A natural person of a final-consumer category is one, whatever the invoice data says.
        if (PConsFinal == QLatin1String("N") && dados[3].toString() == QLatin1String("F") &&
            dados[4].toString() == QLatin1String("S")) {
            // Reached only from an explicit "N" in the invoice data: had that been empty, the
            // category's "S" would already have been taken above.
            PConsFinal = QStringLiteral("S");
        }
        PIndPres = indicador(dados[0], dados[2]);
        return;
    }
    // No usable invoice data, so the contact itself is asked. Here the indicator of its form of
    // contact takes the place of the invoice's own, and the final-consumer answer comes from the
    // category alone.
    const QVariantList proprio = PrimeiraLinhaSQL(
        QStringLiteral(
            "select CFC.INDICADOR_PRESENCA, FCL.UF_ENTREGA, FCC.CONSUMIDOR_FINAL from CAC_CONTATO CON "
            "join CAC_FORMA_CONTATO CFC on CFC.EMPRESA = CON.EMPRESA and CFC.FORMA_CONTATO = "
            "CON.FORMA_CONTATO left join FAT_CLIENTE FCL on FCL.CLIENTE = CON.CLIENTE "
            "join FAT_CATEGORIA_CLIENTE FCC on FCC.CATEGORIA = FCL.CATEGORIA "
            "where CON.EMPRESA = :EMPRESA and CON.REVENDA = :REVENDA and CON.CONTATO = :CONTATO"),
        contato.Params);
    if (!proprio.isEmpty()) {
        if (!Vazio(proprio[2])) {
            PConsFinal = proprio[2].toString();
        }
        PIndPres = indicador(proprio[0], proprio[1]);
    } else if (!indicadorArea.isEmpty() && !bUsarPctAcrescPartilha) {
        // Nothing joined for the contact either: the area's indicator is the last resort. With the
        // sharing flag on, PIndPres keeps the caller's value, since there is no delivery state to
        // decide by.
        PIndPres = indicadorArea.toInt();
    }
}

// Only the presence of a row matters, hence the constant in the select. Invoice data with a null
// indicator counts as having none.
bool ExisteIndicadorPresenca(int PEmpresa, int PRevenda, int PContato) {
    return PrimeiroValorSQL(
               QStringLiteral("select 1 from FAT_DADO_ADICIONAL where EMPRESA = :EMPRESA and REVENDA = "
                              ":REVENDA and CONTATO = :CONTATO and INDICADOR_PRESENCA is not null"),
               TValoresSQL()
                   .Inteiro(QStringLiteral("EMPRESA"), PEmpresa)
                   .Inteiro(QStringLiteral("REVENDA"), PRevenda)
                   .Inteiro(QStringLiteral("CONTATO"), PContato)
                   .Params)
        .isValid();
}

QString RetornaCodBenefFiscalRBC(int pEmpresa, int pRevenda, int pCliente, int PCodTributacao,
                                 const QString& pTipoTransacao, const QString& pUF, const QString& PNCM,
                                 int PIndicadorPresenca) {
    // The cheapest test first: any CST but 51 has no such code, and the date and customer lookups
    // are spared.
    if (RetornaCodigoCST(pEmpresa, PCodTributacao) != QLatin1String("51")) {
        return {};
    }
    // Production and the other environment each have a start date of their own, so the rule can be
    // in force in one and not yet in the other. The names must match the PARAMETRO values in the
    // table exactly.
    const QString parametro = Aplicacao->NfeAmbiente == 1 ? QStringLiteral("NT2019.001_PROD_CBENEFRBC")
                                                          : QStringLiteral("NT2019.001_HOM_CBENEFRBC");
    const QVariantList inicio =
        PrimeiraLinhaSQL(QStringLiteral("select VALOR from GER_PARAM_CORINGA where PARAMETRO = :PARAMETRO"),
                         TValoresSQL().Texto(QStringLiteral("PARAMETRO"), parametro).Params);
    // A missing parameter row switches the code off, whereas a row with a null value switches it
    // on.
    if (inicio.isEmpty()) {
        return {};
    }
    // A null start date counts as the earliest one.
    if (!inicio[0].isNull() && !(Now() > StrToDateTime(inicio[0].toString()))) {
        return {};
    }
    return CodigoBeneficio("COD_BENEF_FISCAL_RBC", pEmpresa, pRevenda, pCliente, PCodTributacao,
                           pTipoTransacao, pUF, PNCM, PIndicadorPresenca);
}

// Same search as the RBC code but on another column, and without the conditions on CST and start
// date.
QString RetornaCodBenefCredPresumido(int pEmpresa, int pRevenda, int pCliente, int PCodTributacao,
                                     const QString& pTipoTransacao, const QString& pUF, const QString& PNCM,
                                     int PIndicadorPresenca) {
    return CodigoBeneficio("COD_BENEF_CREDPRESUMIDO", pEmpresa, pRevenda, pCliente, PCodTributacao,
                           pTipoTransacao, pUF, PNCM, PIndicadorPresenca);
}

// The credit is the ICMS charged less the ICMS at the effective rate. For a base of 1000 with ICMS
// of 120 and an effective rate of 8, that is 120 - 80 = 40. pAliqICMS takes no part in the sum and
// serves only as a condition.
void CalculaValorCredPresumido(double pBaseICMS, double pAliqICMS, double pValICMS, int PCodFiscal,
                               double& pAliqICMSEFetiva, double& pValCredPresumido) {
    // Both results stay zero when an input is not positive or the CFOP has no effective rate, so a
    // zero rate tells the caller that no credit applies.
    pAliqICMSEFetiva = 0;
    pValCredPresumido = 0;
    if (pBaseICMS <= 0 || pAliqICMS <= 0 || pValICMS <= 0) {
        return;
    }
    // The effective rate depends on the CFOP alone, with no company or branch in the key.
    const double efetiva =
        PrimeiroValorSQL(
            QStringLiteral("select ALIQ_ICMS_EF from FAT_ALIQ_EFETIVA where CODFISCAL_OPERACAO = :CFOP"),
            TValoresSQL().Inteiro(QStringLiteral("CFOP"), PCodFiscal).Params)
            .toDouble();
    if (efetiva <= 0) {
        return;
    }
    pAliqICMSEFetiva = efetiva;
    // Only the effective ICMS is rounded here; pValICMS is taken as the caller computed it.
    pValCredPresumido = pValICMS - ArredondaValor(-2, pBaseICMS * efetiva / 100);
}
