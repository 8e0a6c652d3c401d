// The item grid's operations of the service interface: the item query of a note, the sum of its
// item values and the roll-up of quantities and Simples Nacional credits into the note.

#include <QStringList>

#include "modules/general/session/uValoresSQL.h"
#include "modules/incoming/udmNotasEntrada.h"
#include "modules/incoming/udmNotasEntradaConsolidacao.h"
#include "platform/data/Field.h"

namespace {

// The stock item's data first, the fiscal position in the middle, then the item's own columns.
const char* const kColunasItem =
    "FMI.CALCULADO, FMI.ORDEM, FMI.EMPRESA, FMI.REVENDA, FMI.NUMERO_NOTA_FISCAL, FMI.SERIE_NOTA_FISCAL, "
    "FMI.TIPO_TRANSACAO, FMI.CONTADOR, FMI.ITEM_ESTOQUE, FMI.CODTRIBUTACAO_ITEM, "
    "coalesce(FMI.CODTRIBUTACAO_ITEM, IE.CODIGO_TRIBUTACAO_E) CODTRIBUTACAO_AUX, FMI.QUANTIDADE, FMI.PEDIDO, "
    "FMI.REVENDA_PEDIDO, FMI.CODFISCAL_OPERACAO, FMI.VAL_TOTAL_NOTA_ITEM, FMI.VAL_DESCONTO, FMI.VAL_IPI, "
    "FMI.ALIQUOTA_IPI, FMI.PER_DESCONTO, FMI.PCT_MARGEM_LUCRO_ITEM, FMI.TEM_ICMSRET_ARECOLHER, "
    "FMI.VAL_FRETE, "
    "FMI.VAL_CUSTO_MEDIO, FMI.SOMA_ICMSRET_TOTALNOTA, FMI.CAIXA_ENTREGA, FMI.NFE_NUMERO_DI, FMI.NFE_DATA_DI, "
    "FMI.NFE_LOCAL_DESEMBARACO, FMI.NFE_UF_DESEMBARACO, FMI.NFE_DATA_DESEMBARACO, FMI.NFE_COD_EXPORTADOR, "
    "FMI.NFE_NUMERO_ADICAO, FMI.NFE_SEQ_ADICAO, FMI.NFE_CODITEM_FABRICANTE, FMI.NFE_VAL_DESC_ADICAO, "
    "FMI.CLIENTE_ARMAZEM, FMI.PRC_IMPORTACAO_CI, FMI.CODIGO_FCI, FMI.QTDE_CADA_FCI, (select "
    "CFO.CODIGO_LIVROFISCAL from FAT_CODFISCAL_OPERACAO CFO where CFO.EMPRESA = FMI.EMPRESA and CFO.REVENDA "
    "= "
    "FMI.REVENDA and CFO.CODFISCAL_OPERACAO = FMI.CODFISCAL_OPERACAO) CODIGO_LIVROFISCAL, "
    "FMI.IMPOSTO_IMPORTACAO, FMI.VAL_BASE_IPI, FMI.VAL_BASE_MAJORACAO_COFINS, FMI.VAL_MAJORACAO_COFINS, "
    "FMI.BASE_PIS, FMI.PCT_PIS, FMI.BASE_COFINS, FMI.VAL_PIS, FMI.PCT_COFINS, FMI.VAL_COFINS, "
    "FMI.VAL_BASE_ICM_RETIDO, FMI.ALIQ_ICMS_RETIDO, FMI.VAL_ICMS_RETIDO, FMI.UNIDADE_MEDIDA_ENTRADA, "
    "FMI.VAL_BC_FCP, FMI.ALIQ_ICMS_COMB_POBRE, FMI.VAL_ICMS_COMB_POBREZA, FMI.QUAT_SEM_FATOR_CONV, "
    "FMI.DIFERENCA_ICMS_REDUZIDO, FMI.ALIQUOTA_DIFERENCA_ICMS, FMI.VAL_ICMS_PARTIL_UF_REM, "
    "FMI.ALIQ_ICMS_UF_ENVOLVI, FMI.VAL_ICMS_PARTIL_UF_DEST, FMI.VAL_BCICMS_UF_DEST, FMI.VAL_FCP_ST, "
    "FMI.ALIQ_FCP_ST, FMI.VAL_BCFCP_ST, FMI.ALIQ_ICMS_UF_DESTINO, FMI.BASE_ICMS_RET_ULT_COMPRA, "
    "FMI.ALIQ_ICMS_RET_ULT_COMPRA, FMI.VAL_ICMS_RET_ULT_COMPRA, FMI.BASE_ICMS_ULT_COMPRA, "
    "FMI.ALIQ_ICMS_ULT_COMPRA, FMI.VAL_ICMS_ULT_COMPRA, FMI.ITEM_RECON, FMI.ITEM_ESTOQUE_XML, "
    "FMI.VAL_CREDITO_ICMS_SIMPLES_NAC, FMI.PER_CREDITO_ICMS_SIMPLES_NAC, FMI.VAL_CRED_ICMS_SIMP_NAC_OUTRO, "
    "FMI.PER_CRED_ICMS_SIMP_NAC_OUTRO, FMI.NRO_AVISO_RECEBIMENTO_WMS, FMI.BASE_ICMS, FMI.ALIQUOTA_ICMS, "
    "FMI.VAL_ICMS, FMI.BASE_ICMS_FSEE, FMI.VAL_ICMS_FRETE_SEGURO, FMI.VAL_SEGURO, FMI.VAL_EMBALAGEM, "
    "FMI.VAL_ENCARGOS_FINANCEIROS, FMI.VAL_FRETE_PF, FMI.VAL_ICMS_FRETE_PF, FMI.BASE_ICMS_AUX_OUTROS, "
    "FMI.ALIQ_ICMS_AUX_OUTROS, FMI.VALOR_ICMS_AUX_OUTROS, FMI.BASE_ICMSRET_ARECOLHER, "
    "FMI.VALOR_ICMSRET_ARECOLHER, FMI.VAL_OUTROS, FMI.VAL_ISENTO, FMI.VAL_CUSTO_MEDIO_SEM_ICMSRET, "
    "FMI.BASE_ICMS_RETIDO_UNITARIO_AUX, FMI.VAL_ICMS_RETIDO_UNITARIO_AUX, FMI.BASE_COFINS_OUTROS, "
    "FMI.BASE_PIS_OUTROS, FMI.BASE_PIS_FPF, FMI.BASE_COFINS_FPF, FMI.VAL_PIS_FPF, FMI.VAL_COFINS_FPF, "
    "FMI.VAL_DESP_ADUANEIRA, FMI.VAL_SERVICO_COMANDER, FMI.BASE_ICMS_RETIDO_PF, FMI.VAL_ICMS_RETIDO_PF, "
    "FMI.VAL_ISENTO_FSEE, FMI.VAL_OUTROS_FSEE, FMI.DIFER_ICMS_REDUZ_FSEE, FMI.VAL_ICMS_DIFERIDO_FSEE, "
    "FMI.VAL_ICMS_DIFERIDO, FMI.VAL_AFRMM, FMI.DESCONTO_ICMS_RETIDO, FMI.VAL_RETENCAO_PIS, "
    "FMI.VAL_RETENCAO_COFINS, FMI.NCM, FMI.BASEST_NAO_DESTACADO, FMI.VALORST_NAO_DESTACADO, "
    "FMI.N_ITEM_NF_ENTRADA, FMI.CFOP_NF_ENTRADA, FMI.ORIGEM_CST_NF_ENTRADA, FMI.CST_NF_ENTRADA, "
    "FMI.XPROD_XML, "
    "ATUALIZA_DEMANDA, FMI.VAL_PIS_OUTROS, FMI.VAL_COFINS_OUTROS, FMI.PCT_BASE_REDUZIDA_XML, "
    "FMI.PCT_BASE_REDUZIDA_ST_XML, FMI.NRO_OS, FMI.VAL_ICMS_COMO_DESCONTO, FMI.CALCULA_ICMS_ANTECIPADO, "
    "FMI.BASE_ICMS_ANTECIPADO, FMI.ALIQ_ICMS_ANTECIPADO_NF_ORIGEM, FMI.ALIQ_ICMS_ANTECIPADO_INTERNA, "
    "FMI.VAL_ICMS_ANTECIPADO, FMI.N_ITEM_NF_ENTRADA, FMI.CFOP_NF_ENTRADA, FMI.ORIGEM_CST_NF_ENTRADA, "
    "FMI.CST_NF_ENTRADA, FMI.VAL_DESCONTO_IRRF, FMI.ALIQ_FCP_OUTROS, FMI.VAL_BC_FCP_OUTROS, "
    "FMI.VAL_FCP_OUTROS, "
    "FMI.BASE_PIS_FPF, FMI.BASE_COFINS_FPF, FMI.VAL_BCFCP_ST_ARECOLHER, FMI.VAL_FCP_ST_ARECOLHER, "
    "FMI.ALIQ_FCP_ST_ARECOLHER, FMI.NRO_LANCAMENTO_OS, FMI.VAL_TXSISCOMEX, FMI.VAL_PESO_LIQUIDO, "
    "coalesce(FMI.INDTOT, 1) INDTOT, FMI.VAL_BASE_PIS_ST, FMI.VAL_PIS_SUBTRIBUTARIA, FMI.VAL_BASE_COFINS_ST, "
    "FMI.VAL_COFINS_SUBST_TRIBUTARIA, FMI.VAL_BASE_PCC, FMI.VAL_CSLL";

// The note's key as the item datasets of the module name their parameters.
const char* const kCondicaoItem =
    " where FMI.EMPRESA = :Empresa and FMI.REVENDA = :Revenda and FMI.NUMERO_NOTA_FISCAL = :NumeroNota and "
    "FMI.SERIE_NOTA_FISCAL = :SerieNotaFiscal and FMI.TIPO_TRANSACAO = :TipoTransacao and FMI.CONTADOR = "
    ":Contador order by FMI.ORDEM, IE.ITEM_EDICAO";

}  // namespace

// Builds the text only: the six arguments go into the module's members, while the query keeps its
// named parameters (:Empresa to :Contador) for whoever opens it to bind. The item's code is
// resolved in two steps: FMI.ITEM_ESTOQUE is matched with ITEM_PUBLICO in PEC_ITEM_RELACAO, and
// that row's ITEM_ESTOQUE leads to PEC_ITEM_ESTOQUE.
QString TdmNotasEntrada::MontaSQLdtsNFEntradaItemCon(int PEmpresa, int PRevenda, double PNumeroNotaFiscal,
                                                     const QString& PSerieNotaFiscal,
                                                     const QString& PTipoTransacao, int PContador) {
    // These assignments are a lasting side effect: a call made just to obtain the text also
    // replaces the note key left in the module by the previous call.
    iPbEmpresa = PEmpresa;
    iPbRevenda = PRevenda;
    dPbNumeronota = PNumeroNotaFiscal;
    sPbSerieNotaFiscal = PSerieNotaFiscal;
    sPbTipoTransacao = PTipoTransacao;
    iPbContador = PContador;
    // The NCM as it came in the XML file, or the stock registry's.
    const QString posicaoFiscal =
        bPbNCMXml ? QStringLiteral("FMI.NCM POSICAO_FISCAL") : QStringLiteral("IE.POSICAO_FISCAL");
    // Either choice of posicaoFiscal yields a column called POSICAO_FISCAL, so the reader of the
    // result needs no change when bPbNCMXml is switched. Both joins are inner, so a note item
    // without a relation row or without a stock item does not come back at all. CODTRIBUTACAO_AUX
    // falls back to the stock item's code when the note item has none, and a null INDTOT is read
    // as 1.
    return QStringLiteral(
               "select TBR.ITEM_PUBLICO, IE.ITEM_ESTOQUE_PUB, IE.ITEM_EDICAO, IE.DES_ITEM_ESTOQUE, ") +
           posicaoFiscal + QStringLiteral(", ") + QString::fromLatin1(kColunasItem) +
           QStringLiteral(
               " from FAT_MOVIMENTO_ITEM FMI inner join PEC_ITEM_RELACAO TBR on (TBR.EMPRESA = FMI.EMPRESA "
               "and "
               "TBR.ITEM_PUBLICO = FMI.ITEM_ESTOQUE) inner join PEC_ITEM_ESTOQUE IE on (IE.EMPRESA = "
               "TBR.EMPRESA and IE.ITEM_ESTOQUE = TBR.ITEM_ESTOQUE)") +
           QString::fromLatin1(kCondicaoItem);
}

// The sum is made by the database over the stored rows and not over cdsItemNFCon, so changes to
// the grid that have not been written yet are not in the result.
double TdmNotasEntrada::TotalizaItens() {
    const TValoresSQL valores = Consolidacao::ChaveNota(*this);
    // The coalesce makes an item without a value count as zero: stored values of 100, null and
    // 50.5 give 150.5. All six key columns are compared, because the same number and series may
    // occur under another transaction type or counter.
    const QVariant total = PrimeiroValorSQL(
        QStringLiteral(
            "select sum(COALESCE(VAL_TOTAL_NOTA_ITEM, 0)) TOTAL_ITEM from FAT_MOVIMENTO_ITEM where "
            "EMPRESA = :EMPRESA and REVENDA = :REVENDA and NUMERO_NOTA_FISCAL = :NUMERO and "
            "SERIE_NOTA_FISCAL = :SERIE and TIPO_TRANSACAO = :TIPO and CONTADOR = :CONTADOR"),
        valores.Params);
    // A sum over no rows is null in SQL, and a null QVariant converts to 0, so a note without
    // items totals zero and not an error.
    return total.toDouble();
}

// Adds up three columns of the item dataset in one pass and writes the sums to the note's header
// record. It works on the client datasets, unlike TotalizaItens, so it sees the items as they
// currently stand in cdsItemNFCon.
void TdmNotasEntrada::AtualizaQtdTotaleICMSSimples() {
    TClientDataSet& itens = *cdsItemNFCon;
    // After an earlier refusal, or with no items loaded, the header is left untouched: its
    // previous totals stay and are not overwritten with zeros.
    if (bPbNotaEntradaErro || itens.IsEmpty()) {
        return;
    }
    double quantidades = 0;
    double creditoSimples = 0;
    double creditoSimplesOutro = 0;
    // The cursor may be on whichever row was used last, so the pass has to start from the first
    // one or the rows above it would be missed. The position is not restored: afterwards the
    // dataset stands at its end.
    itens.First();
    while (!itens.Eof()) {
        quantidades += itens.FieldByName(QStringLiteral("QUANTIDADE")).AsFloat();
        creditoSimples += itens.FieldByName(QStringLiteral("VAL_CREDITO_ICMS_SIMPLES_NAC")).AsFloat();
        creditoSimplesOutro += itens.FieldByName(QStringLiteral("VAL_CRED_ICMS_SIMP_NAC_OUTRO")).AsFloat();
        // The loop depends on this step to reach Eof; a continue added above it would repeat the
        // same item for ever.
        itens.Next();
    }
    TClientDataSet& capa = *cdsNFEntradaCon;
    // The header is touched only once all the sums are ready. EditaNota has to come before the
    // first assignment and Post after the last, so that the three totals enter the record as one
    // change.
    EditaNota();
    // With two items of quantities 2 and 3 and Simples credits of 1.20 and 0.80, the header
    // receives 5 here and 2.00 in the next field. The "OUTRO" credit is kept as a separate sum and
    // is not added to the first.
    capa.FieldByName(QStringLiteral("TOT_QUANTIDADES")).SetAsFloat(quantidades);
    capa.FieldByName(QStringLiteral("VAL_CREDITO_ICMS_SIMPLES_NAC")).SetAsFloat(creditoSimples);
    capa.FieldByName(QStringLiteral("VAL_CRED_ICMS_SIMP_NAC_OUTRO")).SetAsFloat(creditoSimplesOutro);
    // Post settles the edit in the client dataset; no ApplyUpdates follows here, so sending the
    // header to the database is left to the caller.
    capa.Post();
}
