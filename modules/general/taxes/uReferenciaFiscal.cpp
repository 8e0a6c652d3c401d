/*
 * Works out a profit margin and the PIS/COFINS figures by querying through a reader the caller
 * passes in, so nothing here opens a connection or keeps state. Both calculations start at the
 * partner's row, take the delivery state and category from it, and use them as keys of the NCM
 * reference. The margin has further sources before and after that reference, while PIS/COFINS has
 * only the one. The two functions at the end return texts that name the tables each calculation
 * depends on.
 */
#include "modules/general/taxes/uReferenciaFiscal.h"

#include "platform/text/TextUtils.h"

namespace {

// Both look-ups read the partner's row and the NCM reference's row with one text each, so that a
// reader keeping its answers reads each row once.
const QString kParceiro =
    QStringLiteral("select UF_ENTREGA, CATEGORIA from FAT_CLIENTE where CLIENTE = :CLIENTE");
// The columns are read by position: 0 to 3 by PctPisCofinsNCM, 4 and 5 by PercMargemLucro. A new
// column belongs at the end.
const QString kReferenciaNCM = QStringLiteral(
    "select PCT_PIS, PCT_COFINS, PCT_BASE_PIS, PCT_BASE_COFINS, PCT_MARGEM_LUCRO_NCM, "
    "PCT_MARGEM_LUCRO_NCM_PARALELO from FAT_REF_NCM_COD_TRIB where EMPRESA = :EMPRESA and REVENDA = :REVENDA "
    "and :NCM between NCM_INICIAL and NCM_FINAL and TIPO_TRANSACAO = :TIPO_TRANSACAO and UF = :UF and "
    "CATEGORIA = :CATEGORIA and COD_TRIBUTACAO_ORI = :COD_TRIBUTACAO_ORI");

// An absent row and a null column both become 0, which the "> 0" tests in PercMargemLucro treat as
// no margin given.
double Valor(const QVariantList& linha, int coluna) {
    return linha.isEmpty() || linha[coluna].isNull() ? 0 : linha[coluna].toDouble();
}

// The NCM reference's row for the partner's state and category; empty when the code is no number,
// since the range compares the NCM as a number.
QVariantList ReferenciaNCM(const TPrimeiraLinha& primeiraLinha, int empresa, int revenda, const QString& ncm,
                           const QString& tipoTransacao, const QString& uf, int categoria, int tributacao) {
    qint64 numero = 0;
    // Callers cannot tell a non-numeric code from a missing row: PercMargemLucro goes on to the
    // NCM table and PctPisCofinsNCM sets zeros.
    if (!TryStrToInt64(ncm, numero)) {
        return {};
    }
    return primeiraLinha(kReferenciaNCM, {{"EMPRESA", empresa},
                                          {"REVENDA", revenda},
                                          {"NCM", numero},
                                          {"TIPO_TRANSACAO", tipoTransacao},
                                          {"UF", uf},
                                          {"CATEGORIA", categoria},
                                          {"COD_TRIBUTACAO_ORI", tributacao}});
}

}  // namespace

double PercMargemLucro(const TPrimeiraLinha& primeiraLinha, int empresa, int revenda, int cliente,
                       int tributacao, const QString& tipoTransacao, const QString& uf, const QString& ncm,
                       const QString& itemOriginal) {
    // With an unknown partner the margin stays 0, the state empty and the category 0, yet the NCM
    // steps below still run with those values.
    double resultado = 0;
    QString ufEntrega;
    int categoria = 0;
    const QVariantList parceiro = primeiraLinha(kParceiro, {{"CLIENTE", cliente}});
    if (!parceiro.isEmpty()) {
        const QString entrega = parceiro[0].toString();
        // The partner's delivery state wins; the caller's uf only fills in when it is empty.
        ufEntrega = entrega.isEmpty() ? uf : entrega;
        categoria = parceiro[1].isNull() ? 0 : parceiro[1].toInt();
        resultado = Valor(
            primeiraLinha(QStringLiteral("Select PCT_MARGEM_LUCRO_CFOP  from FAT_REF_CODIGO_FISCAL  where "
                                         "EMPRESA = :EMPRESA"
                                         "   and REVENDA = :REVENDA   and CATEGORIA = :CATEGORIA"
                                         "   and CODIGO_TRIBUTACAO_ORI = :CODIGO_TRIBUTACAO_ORI"
                                         "   and TIPO_TRANSACAO = :TIPO_TRANSACAO   and UF = :UF"),
                          {{"EMPRESA", empresa},
                           {"REVENDA", revenda},
                           {"CATEGORIA", categoria},
                           {"CODIGO_TRIBUTACAO_ORI", tributacao},
                           {"TIPO_TRANSACAO", tipoTransacao},
                           {"UF", ufEntrega}}),
            0);
    }
    if (ncm.isEmpty()) {
        return resultado;
    }
    const QVariantList faixa =
        ReferenciaNCM(primeiraLinha, empresa, revenda, ncm, tipoTransacao, ufEntrega, categoria, tributacao);
    if (!faixa.isEmpty()) {
        // Later sources override earlier ones only when above zero. With 30 from the CFOP, 40 in
        // column 4 and 55 in column 5, an item marked "S" gets 40 and any other gets 55. If column
        // 5 were 0, both would get 40.
        const double margem = Valor(faixa, 4);
        if (margem > 0) {
            resultado = margem;
        }
        const double paralelo = Valor(faixa, 5);
        if (itemOriginal != QStringLiteral("S") && paralelo > 0) {
            resultado = paralelo;
        }
    } else {
        // Reached only without a reference row; a row whose margins are zero keeps the CFOP
        // margin. The code is bound here as text, so one that is no number can still match.
        const double margem = Valor(
            primeiraLinha(QStringLiteral(" select PCT_MARGEM_LUCRO_NCM  from FAT_IMPOSTO_NCM_NBS  where "
                                         "UF = :UF and TABELA_NCM_NBS = 0  and CODIGO_NCM_NBS = "
                                         ":CODIGO_NCM_NBS"),
                          {{"UF", ufEntrega}, {"CODIGO_NCM_NBS", ncm}}),
            0);
        if (margem > 0) {
            resultado = margem;
        }
    }
    return resultado;
}

void PctPisCofinsNCM(const TPrimeiraLinha& primeiraLinha, int empresa, int revenda, const QString& uf,
                     const QString& tipoTransacao, int cliente, int tributacao, const QString& tipoItem,
                     const QString& ufForaMunicipio, const QString& ncm, double& pctPis, double& pctCofins,
                     double& basePis, double& baseCofins) {
    const QVariantList parceiro = primeiraLinha(kParceiro, {{"CLIENTE", cliente}});
    if (parceiro.isEmpty()) {
        return;
    }
    QString ufEntrega =
        parceiro[0].isNull() || parceiro[0].toString().isEmpty() ? uf : parceiro[0].toString();
    const int categoria = parceiro[1].isNull() ? 0 : parceiro[1].toInt();
    // Takes precedence over both other states: uf "SP", delivery "PR" and ufForaMunicipio "SC"
    // search with "SC".
    if (!ufForaMunicipio.isEmpty()) {
        ufEntrega = ufForaMunicipio;
    }
    // These cases leave the four outputs alone, so the caller must set them beforehand.
    if (ufEntrega.isEmpty() || ncm.isEmpty() || tipoItem == QLatin1String("S")) {
        return;
    }
    const QVariantList referencia =
        ReferenciaNCM(primeiraLinha, empresa, revenda, ncm, tipoTransacao, ufEntrega, categoria, tributacao);
    if (referencia.isEmpty()) {
        // A filled NCM that is not a number also ends here and zeroes the outputs, unlike an empty
        // one.
        pctPis = pctCofins = basePis = baseCofins = 0;
        return;
    }
    pctPis = referencia[0].toDouble();
    pctCofins = referencia[1].toDouble();
    basePis = referencia[2].toDouble();
    baseCofins = referencia[3].toDouble();
}

// Must name each table PercMargemLucro reads, including the NCM table used as a last resort; a
// query added there needs its table here. The text is a local static, so the returned reference
// stays valid.
const QString& LeiturasPercMargemLucro() {
    static const QString leituras = QStringLiteral(
        "select 1 from FAT_CLIENTE, FAT_REF_CODIGO_FISCAL, FAT_REF_NCM_COD_TRIB, FAT_IMPOSTO_NCM_NBS");
    return leituras;
}

// Shorter than the margin's list because PctPisCofinsNCM reads neither the CFOP reference nor the
// NCM table.
const QString& LeiturasPctPisCofinsNCM() {
    static const QString leituras = QStringLiteral("select 1 from FAT_CLIENTE, FAT_REF_NCM_COD_TRIB");
    return leituras;
}
