// Parts stock with third parties, for the parts inventory book: the SQL of the dealer's parts in
// third parties' power, of third parties' goods moved through the dealer and of the fulfilment
// movements, and the branch's transactions that move no stock.
#include "core/sql/QORUtilsSQLClausulas.h"
#include "core/context/uAplicacao.h"
#include "core/connection/udmConexao.h"
#include "modules/general/reports/uSQLNotaFiscal.h"
#include "modules/general/functions/udmFuncoesGerais.h"
#include "platform/text/TextUtils.h"

namespace {

// What every block of the three statements shares: the stock table, the item filters and the
// item columns.
struct TFiltroPecas {
    // The struct is filled by position in braces, so the order of the fields is part of its
    // contract. The texts enter the SQL as they stand: revendas, grupos and marcas are comma lists
    // for an IN, and the dates must already be SQL expressions, since no quotes are added here.
    QString empresa;
    QString revendas;
    int item = 0;
    QString dataInicial;
    QString dataFinal;
    QString grupos;
    QString marcas;
    // Names a stock table to use instead of PEC_ITEM_REVENDA. When it is empty, condicaoTabela is
    // ignored as well.
    QString tabela;
    // Must bring its own leading AND, because CondicaoTabela puts only a blank before it.
    QString condicaoTabela;
    // Zero in either limit means that side of the range is open.
    int primeiroItem = 0;
    int ultimoItem = 0;
    QString pecas;

    // One date alone counts as none: the statements then take their branch without dates.
    bool ComDatas() const { return !dataInicial.isEmpty() && !dataFinal.isEmpty(); }
    QString TabelaEstoque() const {
        // Either table gets the alias PIR, so the column lists and joins stay the same whichever
        // is read. The blanks on both sides let the text sit directly between JOIN and ON.
        return tabela.isEmpty() ? QStringLiteral(" PEC_ITEM_REVENDA PIR ") : QLatin1Char(' ') + tabela + QStringLiteral(" PIR ");
    }
    QString CondicaoTabela() const { return tabela.isEmpty() ? QString() : QLatin1Char(' ') + condicaoTabela; }
    QString Item(const QString& pie = QStringLiteral("PIE")) const {
        // A number below 1 means no single item. A parts list may come as well, and then both
        // conditions must hold. The alias is a parameter for statements that do not call the item
        // table PIE.
        QString texto = item >= 1 ? QStringLiteral(" AND ") + pie + QStringLiteral(".ITEM_ESTOQUE = ") + QString::number(item)
                                  : QString();
        if (!pecas.isEmpty()) {
            texto += QStringLiteral(" AND ") + MontaClausulaIn(pie + QStringLiteral(".ITEM_ESTOQUE"), pecas, 900, false);
        }
        return texto;
    }
    // A brand list alone is not applied; a group list without brands filters the groups alone.
    QString GruposMarcas() const {
        if (grupos.isEmpty()) {
            return QString();
        }
        QString texto = QStringLiteral(" AND PIE.GRUPO IN (") + grupos + QLatin1Char(')');
        if (!marcas.isEmpty()) {
            texto += QStringLiteral(" AND PIE.MARCA IN (") + marcas + QLatin1Char(')');
        }
        return texto;
    }
    // Both limits are inclusive: 100 and 200 give items 100 to 200, and 100 with 0 gives
    // everything from 100 up.
    QString Faixa() const {
        QString texto;
        if (primeiroItem != 0) {
            texto += QStringLiteral(" AND PIE.ITEM_ESTOQUE >= ") + QString::number(primeiroItem);
        }
        if (ultimoItem != 0) {
            texto += QStringLiteral(" AND PIE.ITEM_ESTOQUE <= ") + QString::number(ultimoItem);
        }
        return texto;
    }
    // The item, its stock row and its fiscal class, joined to the line alias's company, branch
    // and item.
    QString JuntaItem(const QString& linha) const {
        // The inner joins drop a line whose item has no row in the item or stock table, while the
        // left join keeps items without a fiscal class, with an empty PCF.CEST. The line alias
        // must have EMPRESA, REVENDA and ITEM_ESTOQUE.
        return QStringLiteral(" INNER JOIN PEC_ITEM_ESTOQUE PIE ON (PIE.EMPRESA = ") + linha +
               QStringLiteral(".EMPRESA AND PIE.ITEM_ESTOQUE = ") + linha + QStringLiteral(".ITEM_ESTOQUE) INNER JOIN") +
               TabelaEstoque() + QStringLiteral("ON (PIR.EMPRESA = ") + linha + QStringLiteral(".EMPRESA AND PIR.REVENDA = ") +
               linha + QStringLiteral(".REVENDA AND PIR.ITEM_ESTOQUE = ") + linha +
               QStringLiteral(".ITEM_ESTOQUE) LEFT JOIN PEC_CLASS_FISCAL PCF ON (PCF.CLASSIFICACAO = PIE.POSICAO_FISCAL "
                              "AND PCF.COD_SEGMENTO_NCM = PIE.COD_SEGMENTO_NCM)");
    }
};

// Used in both the SELECT and the GROUP BY of the blocks, which keeps the two in step. For that
// reason the columns carry no aliases, which a GROUP BY would not accept.
const QString kColunasItem = QStringLiteral(
    "PIE.ITEM_ESTOQUE_PUB, PIE.ITEM_EDICAO, PIE.DES_ITEM_ESTOQUE, PIE.UNIDADE_MEDIDA, PIE.POSICAO_FISCAL, "
    "PIE.COD_EAN_GTIN, PIE.COD_EAN_TRIB_GTIN");
// Ends in PIE.CEST without a comma so that a SELECT can append the alias CEST_ITEM to that last
// column while the GROUP BY uses the text bare. A column added at the end would take the alias
// instead.
const QString kFimItem = QStringLiteral("PIE.GRUPO, PIE.MARCA, PCF.CEST, PIE.CEST");

// A workshop part sent out and not back by the end of the period.
QString NaoRetornada(const QString& dataFinal) {
    // A part counts as out when it has no return contact, or when its closed return is dated after
    // dataFinal. With a period ending on 31 January, a return on 5 February still counts as out,
    // and one on 20 January or on the 31st itself does not. The parentheses keep the OR inside the
    // AND chain.
    return QStringLiteral(" AND (POS.CONTATO_NF_RETORNO IS NULL OR EXISTS (SELECT 1 FROM FAT_MOVIMENTO_CAPA FMR WHERE "
                          "FMR.EMPRESA = POS.EMPRESA AND FMR.REVENDA = POS.REVENDA AND FMR.CONTATO = "
                          "POS.CONTATO_NF_RETORNO AND FMR.STATUS = 'F' AND FMR.DTA_ENTRADA_SAIDA > ") +
           dataFinal + QStringLiteral("))");
}

// Workshop parts, summed by item, order and remittance invoice. The blocks of
// MontaSQLQtdPecasTerceiros are joined by UNION, which pairs columns by position, so a column
// added here must go into BlocoNotas and BlocoArmazem at the same place.
QString BlocoOficina(const TFiltroPecas& f, const QString& condicaoData) {
    // The customer comes from the order's contact, and CLIENTE_NF from the remittance invoice. The
    // fiscal-book test sits in the left join's ON, so parts without such an invoice survive the
    // join; a date condition on FMC in condicaoData then removes them, while one on POS alone
    // keeps them.
    return QStringLiteral("SELECT POS.ITEM_ESTOQUE, CAST(POS.NRO_OS AS VARCHAR(7)) NRO_OS, FMC.TIPO_TRANSACAO, "
                          "SUM(POS.QUANTIDADE) QUANTIDADE, PIR.BASE_ICMS_RETIDO, PIR.VAL_ICMS_RETIDO, FCL.NOME, "
                          "FMC.DTA_ENTRADA_SAIDA, FMC.NUMERO_NOTA_FISCAL, FCL.CLIENTE, ") +
           kColunasItem +
           QStringLiteral(", SUM(POS.VAL_UNITARIO * POS.QUANTIDADE) VAL_TOTAL_NOTA_ITEM, FMC.CLIENTE CLIENTE_NF, ") +
           kFimItem + QStringLiteral(" CEST_ITEM FROM OFI_PECA_OS POS") + f.JuntaItem(QStringLiteral("POS")) +
           QStringLiteral(" INNER JOIN OFI_ORDEM_SERVICO OOS ON (OOS.EMPRESA = POS.EMPRESA AND OOS.REVENDA = POS.REVENDA "
                          "AND OOS.NRO_OS = POS.NRO_OS) INNER JOIN OFI_ATENDIMENTO OAT ON (OAT.EMPRESA = OOS.EMPRESA "
                          "AND OAT.REVENDA = OOS.REVENDA AND OAT.CONTATO = OOS.CONTATO) INNER JOIN CAC_CONTATO CAC ON "
                          "(CAC.EMPRESA = OOS.EMPRESA AND CAC.REVENDA = OOS.REVENDA AND CAC.CONTATO = OOS.CONTATO) "
                          "INNER JOIN FAT_CLIENTE FCL ON (FCL.CLIENTE = CAC.CLIENTE) LEFT JOIN FAT_MOVIMENTO_CAPA FMC "
                          "ON (FMC.EMPRESA = POS.EMPRESA AND FMC.REVENDA = POS.REVENDA AND FMC.CONTATO = "
                          "POS.CONTATO_NF_REMESSA AND FMC.INTEGRACAO_LIVRO_FISCAL = 'S') WHERE POS.EMPRESA = ") +
           f.empresa + QStringLiteral(" AND POS.REVENDA IN (") + f.revendas + QLatin1Char(')') + f.CondicaoTabela() +
           f.Item() + condicaoData + f.GruposMarcas() + f.Faixa() +
           QStringLiteral(" GROUP BY POS.ITEM_ESTOQUE, POS.NRO_OS, FMC.TIPO_TRANSACAO, PIR.BASE_ICMS_RETIDO, "
                          "PIR.VAL_ICMS_RETIDO, FCL.NOME, FMC.DTA_ENTRADA_SAIDA, FMC.NUMERO_NOTA_FISCAL, FCL.CLIENTE, ") +
           kColunasItem + QStringLiteral(", FMC.CLIENTE, ") + kFimItem;
}

// Outgoing invoice lines that put the part in a third party's power: not the remittance of a
// workshop part and not the original of another invoice.
QString BlocoNotas(const TFiltroPecas& f, const QString& condicaoTransacao) {
    // These lines have no workshop order or separate invoice customer, so literals fill both
    // places. The CAST gives NRO_OS the same type as in the workshop block, which the UNION needs.
    return QStringLiteral("SELECT FMI.ITEM_ESTOQUE, CAST('' AS VARCHAR(7)) NRO_OS, FMC.TIPO_TRANSACAO, "
                          "SUM(FMI.QUANTIDADE) QUANTIDADE, PIR.BASE_ICMS_RETIDO, PIR.VAL_ICMS_RETIDO, FCL.NOME, "
                          "FMC.DTA_ENTRADA_SAIDA, FMC.NUMERO_NOTA_FISCAL, FCL.CLIENTE, ") +
           kColunasItem + QStringLiteral(", FMI.VAL_TOTAL_NOTA_ITEM, 0 CLIENTE_NF, ") + kFimItem +
           QStringLiteral(" CEST_ITEM FROM FAT_MOVIMENTO_ITEM FMI INNER JOIN FAT_MOVIMENTO_CAPA FMC ON (") +
           JuncaoChaveNota(QStringLiteral("FMI"), QStringLiteral("FMC")) +
           QStringLiteral(") INNER JOIN FAT_TIPO_TRANSACAO FTT ON (FTT.TIPO_TRANSACAO = FMC.TIPO_TRANSACAO) INNER JOIN "
                          "FAT_CLIENTE FCL ON (FCL.CLIENTE = FMC.CLIENTE)") +
           f.JuntaItem(QStringLiteral("FMI")) + QStringLiteral(" WHERE FMC.EMPRESA = ") + f.empresa +
           QStringLiteral(" AND FMC.REVENDA IN (") + f.revendas + QStringLiteral(") AND FMC.STATUS = 'F'") +
           f.CondicaoTabela() + f.Item() + condicaoTransacao +
           (f.dataFinal.isEmpty() ? QString() : QStringLiteral(" AND FMC.DTA_ENTRADA_SAIDA < ") + f.dataFinal) +
           QStringLiteral(" AND FTT.TIPO = 'S' AND NOT EXISTS (SELECT 1 FROM OFI_PECA_OS P2 WHERE P2.EMPRESA = "
                          "FMC.EMPRESA AND P2.REVENDA = FMC.REVENDA AND P2.CONTATO_NF_REMESSA = FMC.CONTATO) AND NOT "
                          "EXISTS (SELECT 1 FROM FAT_MOVIMENTO_CAPA FMO WHERE FMO.EMPRESA = FMC.EMPRESA AND FMO.REVENDA "
                          "= FMC.REVENDA AND FMO.FATOPERACAO_ORIGINAL = FMC.FATOPERACAO)") +
           f.GruposMarcas() + f.Faixa() +
           QStringLiteral(" GROUP BY FMI.ITEM_ESTOQUE, FMC.TIPO_TRANSACAO, PIR.BASE_ICMS_RETIDO, PIR.VAL_ICMS_RETIDO, "
                          "FCL.NOME, FMC.DTA_ENTRADA_SAIDA, FMC.NUMERO_NOTA_FISCAL, FCL.CLIENTE, ") +
           kColunasItem + QStringLiteral(", FMI.VAL_TOTAL_NOTA_ITEM, ") + kFimItem;
}

// Stock held in warehouses, read for one year and month rather than for a span of dates.
QString BlocoArmazem(const TFiltroPecas& f, int ano, int mes) {
    // There is no invoice here: the type is a literal, the number 0, the date column takes the end
    // date or NULL, and the value is the stock row's VAL_ESTOQUE. Without an aggregate, the GROUP
    // BY only merges equal rows. The date is left out of it because it is the same for every row.
    return QStringLiteral("SELECT PIA.ITEM_ESTOQUE, CAST('' AS VARCHAR(7)) NRO_OS, CAST('' AS VARCHAR(3)) "
                          "TIPO_TRANSACAO, PIA.QUANTIDADE QUANTIDADE, PIR.BASE_ICMS_RETIDO, PIR.VAL_ICMS_RETIDO, "
                          "FCL.NOME, ") +
           (f.dataFinal.isEmpty() ? QStringLiteral("NULL") : f.dataFinal) +
           QStringLiteral(" DTA_ENTRADA_SAIDA, 0 NUMERO_NOTA_FISCAL, FCL.CLIENTE, ") + kColunasItem +
           QStringLiteral(", PIR.VAL_ESTOQUE VAL_TOTAL_NOTA_ITEM, PIA.CLIENTE_ARMAZEM CLIENTE_NF, ") + kFimItem +
           QStringLiteral(" CEST_ITEM FROM PEC_ITEM_ARMAZEM PIA") + f.JuntaItem(QStringLiteral("PIA")) +
           QStringLiteral(" INNER JOIN FAT_CLIENTE FCL ON (FCL.CLIENTE = PIA.CLIENTE_ARMAZEM) WHERE PIA.EMPRESA = ") +
           f.empresa + QStringLiteral(" AND PIA.REVENDA IN (") + f.revendas + QStringLiteral(") AND PIA.ANO = ") +
           QString::number(ano) + QStringLiteral(" AND PIA.MES = ") + QString::number(mes) + f.CondicaoTabela() +
           f.GruposMarcas() + f.Faixa() +
           QStringLiteral(" GROUP BY PIA.ITEM_ESTOQUE, PIA.QUANTIDADE, PIR.BASE_ICMS_RETIDO, PIR.VAL_ICMS_RETIDO, "
                          "FCL.NOME, FCL.CLIENTE, ") +
           kColunasItem + QStringLiteral(", PIR.VAL_ESTOQUE, PIA.CLIENTE_ARMAZEM, ") + kFimItem;
}

// Third parties' goods: the transactions of their remittances and returns.
QString CondicaoTransacaoTerceiros(const QString& ftt, const QString& cfo) {
    // The outer parentheses let callers put AND on either side. Subtypes P and R pass on their
    // own; N also needs the operation code marked as simple remittance. The codes are left joined,
    // so an N line without one fails the test while P and R lines stay.
    return QStringLiteral("(") + ftt + QStringLiteral(".SUBTIPO_TRANSACAO IN ('P', 'R') OR (") + ftt +
           QStringLiteral(".SUBTIPO_TRANSACAO = 'N' AND ") + cfo + QStringLiteral(".SIMPLES_REMESSA_FCA = 'S'))");
}

// The columns of the third parties' goods and the fulfilment lists, from a line alias that has
// ITEM_ESTOQUE by its item join. tip is the fulfilment's literal column after the date, if any.
struct TColunasTerceiros {
    // When empty, the column is left out altogether, not sent blank. Statements joined by a UNION
    // must therefore all give it or all omit it, as the callers do.
    QString tip;
    QString pedido;
    QString quantidade;       // the first QUANTIDADE
    QString quantidade2;      // the second QUANTIDADE
    QString tipo;             // TIPO
    QString quantidadeTotal;  // QUANTIDADE_TOTAL
    // Invoice lines pass their own FMI.ITEM_ESTOQUE; counter-sale lines carry no item number and
    // pass the one found through PIE.
    QString itemEstoque;
    QString valorTotal;
};

// Shared by every block of the two statements below, so their UNION ALL branches have the same
// columns in the same order. The fields are given by position in braces, and most are QString, so
// swapping two of them compiles without complaint.
QString ColunasTerceiros(const TColunasTerceiros& c) {
    // The date stays first because MontaSQLQtdPecasPertenceTerceiros ends in ORDER BY 1. Some
    // names, such as QUANTIDADE and NUMERO_NOTA_FISCAL, occur twice, so only the position tells
    // such columns apart.
    return QStringLiteral("SELECT FMC.DTA_ENTRADA_SAIDA, ") + (c.tip.isEmpty() ? QString() : c.tip + QStringLiteral(" TIP, ")) +
           QStringLiteral("FMC.EMPRESA, FMC.REVENDA, FMC.NUMERO_NOTA_FISCAL, FMC.TIPO_TRANSACAO, FMC.DTA_DOCUMENTO, ") +
           c.pedido + QStringLiteral(" PEDIDO, ") + c.quantidade + QStringLiteral(" QUANTIDADE, FMC.SERIE_NOTA_FISCAL, ") +
           c.itemEstoque +
           QStringLiteral(" ITEM_ESTOQUE, FMC.TIPO_TRANSACAO, PIR.BASE_ICMS_RETIDO, PIR.VAL_ICMS_RETIDO, ") +
           c.quantidade2 + QStringLiteral(" QUANTIDADE, ") + c.tipo + QStringLiteral(" TIPO, ") + c.quantidadeTotal +
           QStringLiteral(" QUANTIDADE_TOTAL, FCL.NOME, GRP.MARCA, GRP.GRUPO, PIE.UNIDADE_MEDIDA, CAST(GRP.DES_GRUPO AS "
                          "VARCHAR(50)) DES_GRUPO, FMC.NUMERO_NOTA_FISCAL, FMC.CLIENTE, ") +
           kColunasItem + QStringLiteral(", ") + c.valorTotal +
           QStringLiteral(" VAL_TOTAL_NOTA_ITEM, 0 CLIENTE_NF, PCF.CEST, PIE.CEST CEST_ITEM, GCT.ORIGEM ORIGEM_CST, "
                          "GCT.CODIGO_CST, GCT.OPERACAO_FISCAL, FMC.REVENDA");
}

// Group, customer and tax code of the item of an invoice line.
QString JuntaGrupoClienteTributacao() {
    // Refers to PIE and FMC, so it must follow the joins that bring them in. An item without group
    // or tax code stays in the list, but an invoice without its customer row drops out.
    return QStringLiteral(" LEFT JOIN PEC_GRUPO GRP ON (GRP.MARCA = PIE.MARCA AND GRP.GRUPO = PIE.GRUPO) INNER JOIN "
                          "FAT_CLIENTE FCL ON (FCL.CLIENTE = FMC.CLIENTE) LEFT JOIN GER_CODIGO_TRIBUTACAO GCT ON "
                          "(GCT.EMPRESA = PIE.EMPRESA AND GCT.CODIGO_TRIBUTACAO = PIE.CODIGO_TRIBUTACAO_S)");
}

// Must follow NotaDaLinha, which brings in FMC and the line. The alias is the caller's choice
// because CondicaoTransacaoTerceiros has to be given the same one.
QString JuntaCfo(const QString& alias, const QString& linha) {
    return QStringLiteral(" LEFT JOIN FAT_CODFISCAL_OPERACAO ") + alias + QStringLiteral(" ON (") + alias +
           QStringLiteral(".EMPRESA = FMC.EMPRESA AND ") + alias + QStringLiteral(".REVENDA = FMC.REVENDA AND ") + alias +
           QStringLiteral(".CODFISCAL_OPERACAO = ") + linha + QStringLiteral(".CODFISCAL_OPERACAO)");
}

QString NotaDaLinha(const QString& linha) {
    // Only two aliases work: FMI reads the stock item lines, and any other value reads the
    // free-description lines, whose alias is fixed as FMDL. The caller's remaining joins and
    // conditions must use the same alias.
    return QStringLiteral(" FROM ") +
           (linha == QStringLiteral("FMI") ? QStringLiteral("FAT_MOVIMENTO_ITEM FMI") : QStringLiteral("FAT_MOVIMENTO_DESC_LIVRE FMDL")) +
           QStringLiteral(" INNER JOIN FAT_MOVIMENTO_CAPA FMC ON (") + JuncaoChaveNota(linha, QStringLiteral("FMC")) +
           QStringLiteral(") INNER JOIN FAT_TIPO_TRANSACAO FTT ON (FTT.TIPO_TRANSACAO = FMC.TIPO_TRANSACAO)");
}

// A counter-sale line without stock item, matched to the item by its public code.
QString JuntaItemPublico() {
    // The stock row comes from PEC_ITEM_REVENDA here even when the filter names another table, and
    // the blocks built on this join do not add CondicaoTabela. A line whose code matches no item
    // of the company is dropped by the inner join.
    return QStringLiteral(" INNER JOIN PEC_ITEM_ESTOQUE PIE ON (PIE.EMPRESA = FMDL.EMPRESA AND PIE.ITEM_ESTOQUE_PUB = "
                          "FMDL.CODIGO_ITEM) INNER JOIN PEC_ITEM_REVENDA PIR ON (PIR.EMPRESA = FMDL.EMPRESA AND "
                          "PIR.REVENDA = FMDL.REVENDA AND PIR.ITEM_ESTOQUE = PIE.ITEM_ESTOQUE) LEFT JOIN "
                          "PEC_CLASS_FISCAL PCF ON (PCF.CLASSIFICACAO = PIE.POSICAO_FISCAL AND PCF.COD_SEGMENTO_NCM = "
                          "PIE.COD_SEGMENTO_NCM)");
}

// Only the end date limits the rows, inclusive, so the lists start from the first movement and not
// from dataInicial. Both dates must still be given, otherwise there is no limit at all.
QString AteDataFinal(const TFiltroPecas& f) {
    return f.ComDatas() ? QStringLiteral(" AND FMC.DTA_ENTRADA_SAIDA <= ") + f.dataFinal : QString();
}

// Outgoing transactions count negative, so an exit of 5 gives -5 and an entry of 5 gives 5, and a
// sum over the rows is a balance. The minus binds to the text that follows it, so pass a plain
// column or put an expression in parentheses. Needs FTT joined.
QString Sinal(const QString& quantidade) {
    return QStringLiteral("CASE WHEN FTT.TIPO = 'S' THEN -") + quantidade + QStringLiteral(" ELSE ") + quantidade +
           QStringLiteral(" END");
}

}  // namespace

// Reads the setting of the logged-in company and branch, not of those a report was asked for, and
// turns it into a list ready for an IN. No codes give an empty text, which the caller must test
// before building the IN.
QString TdmFuncoesGerais::ObtemTransacoesNaoConsiderar() {
    const QString parametro = dmConexao->ExecutaSQLString(
        QStringLiteral("SELECT TRANSACOES_NAO_MOVIMENTA FROM PEC_PARAMETRO WHERE EMPRESA = ") +
        QString::number(Aplicacao->Empresa) + QStringLiteral(" AND REVENDA = ") + QString::number(Aplicacao->Revenda));
    // Any run of blanks separates two codes; each reaches the statement as a literal.
    QStringList transacoes;
    // Two codes such as "P01  P02" become 'P01','P02'; skipping the empty parts keeps the double
    // blank from adding an empty literal.
    for (const QString& codigo : parametro.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        transacoes.append(QuotedStr(codigo));
    }
    return transacoes.join(QLatin1Char(','));
}

// Collects one SELECT for each way a part can be out and joins them: workshop remittances, the
// branch's non-moving transactions, transfers if asked for, and the warehouse stock of the month.
// Only the text is built; the caller runs it.
QString TdmFuncoesGerais::MontaSQLQtdPecasTerceiros(int pEmpresa, const QString& pRevenda, int pItemEstoque,
                                                    const QString& pDataInicial, const QString& pDataFinal,
                                                    const QString& PGrupos, const QString& PMarcas,
                                                    const QString& PTabela, const QString& PAnoeMesTabela, int PAno,
                                                    int PMes, bool PConsideraTransfTerceiros, int PPItem, int PUItem,
                                                    const QString& sPfPecas) {
    // The list belongs to the logged-in branch: the cache is kept for that branch.
    const QString revendaLogada = QString::number(Aplicacao->Revenda);
    // The list is read again only when the company or branch changes, so an edit of the parameter
    // within the same branch is not noticed until then. The key is stored after the query: if that
    // throws, the old key remains and the next call tries again.
    if (EmpresaA != Aplicacao->Empresa || RevendaA != revendaLogada) {
        sPvTransacoes_Fora = ObtemTransacoesNaoConsiderar();
        EmpresaA = Aplicacao->Empresa;
        RevendaA = revendaLogada;
    }
    // Given by position, in the order the struct declares its fields.
    const TFiltroPecas f{QString::number(pEmpresa), pRevenda, pItemEstoque, pDataInicial, pDataFinal, PGrupos, PMarcas,
                         PTabela, PAnoeMesTabela, PPItem, PUItem, sPfPecas};
    QStringList blocos;
    // With a period, two blocks that cannot overlap: parts sent within it, and parts sent before
    // it. Both keep only what was not back by the end date. For January, a part sent on 10
    // December and returned on 3 February appears through the second block.
    if (f.ComDatas()) {
        blocos.append(BlocoOficina(f, QStringLiteral(" AND FMC.DTA_ENTRADA_SAIDA BETWEEN ") + pDataInicial +
                                          QStringLiteral(" AND ") + pDataFinal + NaoRetornada(pDataFinal)));
        blocos.append(BlocoOficina(f, QStringLiteral(" AND FMC.DTA_ENTRADA_SAIDA < ") + pDataInicial +
                                          NaoRetornada(pDataFinal)));
    } else {
        // Without a period there is no end date to compare a return with, so the part's own
        // situation T decides.
        blocos.append(BlocoOficina(f, QStringLiteral(" AND POS.SITUACAO = 'T'")));
    }
    // An empty list would produce IN (), which is not valid SQL, so the block is left out.
    if (!sPvTransacoes_Fora.isEmpty()) {
        blocos.append(BlocoNotas(f, QStringLiteral(" AND FMC.INTEGRACAO_LIVRO_FISCAL = 'S' AND FMC.TIPO_TRANSACAO IN (") +
                                        sPvTransacoes_Fora + QLatin1Char(')')));
    }
    if (PConsideraTransfTerceiros) {
        // Transfers are picked by subtype and need no fiscal-book mark, unlike the block above. A
        // row that comes out alike from both appears once, because UNION removes duplicates.
        blocos.append(BlocoNotas(f, QStringLiteral(" AND FTT.SUBTIPO_TRANSACAO = 'S'")));
    }
    blocos.append(BlocoArmazem(f, PAno, PMes));
    // UNION rather than UNION ALL, so identical rows from different blocks collapse into one.
    // Column 1 is ITEM_ESTOQUE in every block, and the order applies to the joined result.
    return blocos.join(QStringLiteral(" UNION ")) + QStringLiteral(" order by 1 ");
}

// Lists the invoice lines by which third parties' goods came in and went out, or, when pMostrarPT
// is P, only the entries with something still to give back. Counter-sale lines are added on
// request.
QString TdmFuncoesGerais::MontaSQLQtdPecasPertenceTerceiros(int pEmpresa, const QString& pRevenda, int pItemEstoque,
                                                            const QString& pDataInicial, const QString& pDataFinal,
                                                            const QString& pMostrarPT, const QString& PGrupos,
                                                            const QString& PMarcas, int PPItem, int PUItem,
                                                            const QString& PTabela, const QString& PAnoeMesTabela,
                                                            const QString& sPfPecas, bool PBalcao) {
    const TFiltroPecas f{QString::number(pEmpresa), pRevenda, pItemEstoque, pDataInicial, pDataFinal, PGrupos, PMarcas,
                         PTabela, PAnoeMesTabela, PPItem, PUItem, sPfPecas};
    // Only an exact upper-case P selects the pending entries; any other value lists all movements.
    const bool pendentes = pMostrarPT == QStringLiteral("P");
    // What later outgoing remittances and returns gave back of an entry line.
    const QString devolvido = QStringLiteral(
        "(SELECT COALESCE(SUM(FMI4.QUANTIDADE), 0) FROM FAT_MOVIMENTO_ITEM FMI4 INNER JOIN FAT_MOVIMENTO_CAPA FMC4 ON (") +
                              JuncaoChaveNota(QStringLiteral("FMI4"), QStringLiteral("FMC4")) +
                              QStringLiteral(") INNER JOIN FAT_TIPO_TRANSACAO FTT4 ON (FTT4.TIPO_TRANSACAO = "
                                             "FMC4.TIPO_TRANSACAO) WHERE FTT4.TIPO = 'S' AND FTT4.SUBTIPO_TRANSACAO IN "
                                             "('P', 'R') AND FMC4.EMPRESA = FMC.EMPRESA AND FMC4.REVENDA = FMC.REVENDA "
                                             "AND FMI4.ITEM_ESTOQUE = FMI.ITEM_ESTOQUE AND FMC4.STATUS = 'F' AND "
                                             "FMC4.FATOPERACAO_ORIGINAL_PT = FMC.FATOPERACAO)");
    // The movement's quantity with the sign of its direction. In the pending list only entries
    // remain, so there it is positive.
    const QString assinada = Sinal(QStringLiteral("FMI.QUANTIDADE"));
    // Only the second QUANTIDADE differs between the modes. For an entry of 10 with 4 given back,
    // the pending list shows 10, then 6, then 10 as QUANTIDADE_TOTAL; the full list shows the
    // signed quantity three times.
    QString sql = ColunasTerceiros({QString(), QStringLiteral("FMI.PEDIDO"), assinada,
                                    pendentes ? QStringLiteral("FMI.QUANTIDADE - ") + devolvido : assinada,
                                    QStringLiteral("FTT.TIPO"), assinada, QStringLiteral("FMI.ITEM_ESTOQUE"),
                                    QStringLiteral("FMI.VAL_TOTAL_NOTA_ITEM")}) +
                  NotaDaLinha(QStringLiteral("FMI")) + JuntaCfo(QStringLiteral("CFO"), QStringLiteral("FMI")) +
                  f.JuntaItem(QStringLiteral("FMI")) + JuntaGrupoClienteTributacao() +
                  QStringLiteral(" WHERE ") + CondicaoTransacaoTerceiros(QStringLiteral("FTT"), QStringLiteral("CFO")) +
                  QStringLiteral(" AND FMC.EMPRESA = ") + f.empresa + QStringLiteral(" AND FMC.REVENDA IN (") +
                  f.revendas + QStringLiteral(") AND FMC.STATUS = 'F'") + f.CondicaoTabela() + f.Item() +
                  AteDataFinal(f) +
                  QStringLiteral(" AND FMC.INTEGRACAO_LIVRO_FISCAL = 'S' AND FMC.TIPO_TRANSACAO IN (SELECT "
                                 "FTT3.TIPO_TRANSACAO FROM FAT_TIPO_TRANSACAO FTT3 WHERE ") +
                  CondicaoTransacaoTerceiros(QStringLiteral("FTT3"), QStringLiteral("CFO")) + QLatin1Char(')');
    // An entry stays while less than its quantity was given back: 4 of 10 is kept, 10 of 10 is
    // not. The same subquery computes the balance column and this test, so both follow one rule.
    if (pendentes) {
        sql += QStringLiteral(" AND FTT.TIPO = 'E' AND ") + devolvido + QStringLiteral(" < FMI.QUANTIDADE") +
               f.GruposMarcas() + f.Faixa();
    }
    // Counter-sale lines come in with UNION ALL, so equal lines are all kept. This block takes
    // outgoing transactions alone, so its quantities are negative, and it has no order number,
    // hence NULL. It has its own conditions and is added in either mode.
    if (PBalcao) {
        const QString livre = Sinal(QStringLiteral("FMDL.QUANTIDADE"));
        sql += QStringLiteral(" UNION ALL ") +
               ColunasTerceiros({QString(), QStringLiteral("NULL"), livre, livre, QStringLiteral("FTT.TIPO"), livre,
                                 QStringLiteral("PIE.ITEM_ESTOQUE"), QStringLiteral("FMDL.VAL_TOTAL_NOTA_ITEM")}) +
               NotaDaLinha(QStringLiteral("FMDL")) + JuntaCfo(QStringLiteral("CFO2"), QStringLiteral("FMDL")) +
               JuntaItemPublico() + JuntaGrupoClienteTributacao() + QStringLiteral(" WHERE ") +
               CondicaoTransacaoTerceiros(QStringLiteral("FTT"), QStringLiteral("CFO2")) +
               QStringLiteral(" AND FTT.TIPO = 'S' AND FMC.EMPRESA = ") + f.empresa +
               QStringLiteral(" AND FMC.REVENDA IN (") + f.revendas + QStringLiteral(") AND FMC.STATUS = 'F'") +
               f.Item() + AteDataFinal(f);
    }
    // Must come after the optional block, because it sorts the whole union; column 1 is the entry
    // or exit date.
    return sql + QStringLiteral(" ORDER BY 1 ");
}

// Three blocks with the same columns: invoice lines and counter-sale lines of the requested
// subtype, and the lines of the transaction type set up for returns. The two unnamed numbers are
// accepted but have no effect.
QString TdmFuncoesGerais::MontaSQLQtdFulfillment(int pEmpresa, const QString& pRevenda, int pItemEstoque,
                                                 const QString& pDataInicial, const QString& pDataFinal,
                                                 const QString& pTipoFulfillment, const QString& pTabela,
                                                 const QString& sPfPecas, const QString& pAnoMesTabela, int, int,
                                                 int PPItem, int PUItem) {
    // The return type is read for the logged-in company and branch, while the rows are filtered by
    // pEmpresa and pRevenda.
    const QString retorno = dmConexao->ExecutaSQLString(
        QStringLiteral("SELECT TIPO_TRANSACAO_NFFULFILL FROM PEC_PARAMETRO WHERE EMPRESA = ") +
        QString::number(Aplicacao->Empresa) + QStringLiteral(" AND REVENDA = ") + QString::number(Aplicacao->Revenda));
    // The item, when one is given, else the range.
    TFiltroPecas f{QString::number(pEmpresa), pRevenda, pItemEstoque, pDataInicial, pDataFinal, QString(), QString(),
                   pTabela, pAnoMesTabela, pItemEstoque >= 1 ? 0 : PPItem, pItemEstoque >= 1 ? 0 : PUItem, sPfPecas};
    // Fills the shared columns for one line alias. Unlike the third parties' list, the quantities
    // carry no sign here, so the TIPO column is what tells an entry from an exit. Counter-sale
    // lines have no order number and get NULL.
    const auto colunas = [](const QString& tip, const QString& linha, const QString& item) {
        const QString quantidade = linha + QStringLiteral(".QUANTIDADE");
        return ColunasTerceiros({tip, linha == QStringLiteral("FMI") ? QStringLiteral("FMI.PEDIDO") : QStringLiteral("NULL"),
                                 quantidade, quantidade,
                                 QStringLiteral("(SELECT FTT5.TIPO FROM FAT_TIPO_TRANSACAO FTT5 WHERE "
                                                "FTT5.TIPO_TRANSACAO = FMC.TIPO_TRANSACAO)"),
                                 quantidade, item, linha + QStringLiteral(".VAL_TOTAL_NOTA_ITEM")});
    };
    // Starts with AND, so every block must put a condition of its own before it. It refers to PIE
    // and FMC, which all three blocks join under those names.
    const QString comum = QStringLiteral(" AND FMC.EMPRESA = ") + f.empresa + QStringLiteral(" AND FMC.REVENDA IN (") +
                          f.revendas + QStringLiteral(") AND FMC.STATUS = 'F'") + f.Item() + f.Faixa() + AteDataFinal(f);
    const QString subtipo = QStringLiteral("FTT.SUBTIPO_TRANSACAO = ") + QuotedStr(pTipoFulfillment);
    // Stock item lines of the requested subtype, marked X. Only this block asks for the
    // fiscal-book mark.
    const QString notas = colunas(QStringLiteral("'X'"), QStringLiteral("FMI"), QStringLiteral("FMI.ITEM_ESTOQUE")) +
                          NotaDaLinha(QStringLiteral("FMI")) + f.JuntaItem(QStringLiteral("FMI")) +
                          JuntaGrupoClienteTributacao() + QStringLiteral(" WHERE ") + subtipo + comum +
                          f.CondicaoTabela() + QStringLiteral(" AND FMC.INTEGRACAO_LIVRO_FISCAL = 'S'");
    // Also marked X, so the literal does not separate counter sales from invoice lines.
    const QString balcao = colunas(QStringLiteral("'X'"), QStringLiteral("FMDL"), QStringLiteral("PIE.ITEM_ESTOQUE")) +
                           NotaDaLinha(QStringLiteral("FMDL")) + JuntaItemPublico() + JuntaGrupoClienteTributacao() +
                           QStringLiteral(" WHERE ") + subtipo + comum;
    // Chosen by transaction type instead of subtype and marked S, which lets a reader of the
    // result tell the returns from the other two blocks.
    const QString retornos = colunas(QStringLiteral("'S'"), QStringLiteral("FMI"), QStringLiteral("FMI.ITEM_ESTOQUE")) +
                             NotaDaLinha(QStringLiteral("FMI")) + f.JuntaItem(QStringLiteral("FMI")) +
                             JuntaGrupoClienteTributacao() + QStringLiteral(" WHERE FMC.TIPO_TRANSACAO = ") +
                             QuotedStr(retorno) + comum;
    // UNION ALL keeps equal lines, so no quantity is lost to duplicate removal. There is no ORDER
    // BY, so a caller that needs an order must sort the rows itself.
    return notas + QStringLiteral(" UNION ALL ") + balcao + QStringLiteral(" UNION ALL ") + retornos;
}
