// The month-end recount of the branch being closed: every item's balances from the month's opening
// and its posted movements, written into its branch row and next month's opening stock; then the
// warehouse stock held for customers and the future-delivery and future-sale quantities.

#include <QHash>
#include <QMultiHash>
#include <QPair>
#include <QStringList>
#include <algorithm>
#include <vector>

#include "core/connection/udmConexao.h"
#include "modules/parts/module/uComandosPeca.h"
#include "modules/parts/module/udmPecaServer.h"
#include "platform/data/Params.h"
#include "platform/sql/SQLConnection.h"

namespace {

using Pecas::TData;

// The blank-separated codes as a quoted, comma-separated list; runs of blanks are skipped.
QStringList Codigos(const QString& lista) {
    // The codes come back as separate strings without quotes; ExcluiTransacoes binds each of them
    // as a parameter. "A1  B2" gives two entries, and blank text gives none.
    return lista.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// " and <coluna> not in (:NM0, :NM1, ...)" with the codes bound; empty without codes.
QString ExcluiTransacoes(const QString& coluna, const QStringList& codigos, TParams& params) {
    // An empty "not in ()" is not valid SQL, so without codes the whole condition is left out.
    if (codigos.isEmpty()) {
        return {};
    }
    QStringList nomes;
    for (int i = 0; i < codigos.size(); ++i) {
        const QString nome = QStringLiteral("NM%1").arg(i);
        // Adds to the caller's parameters, so this has to run before the query is opened, and once
        // per parameter set, since the names start again at NM0. Two codes for C.TIPO_TRANSACAO
        // give " and C.TIPO_TRANSACAO not in (:NM0, :NM1)".
        params.CreateParam(ftString, nome).Value = codigos[i];
        nomes << QLatin1Char(':') + nome;
    }
    return QStringLiteral(" and %1 not in (%2)").arg(coluna, nomes.join(QStringLiteral(", ")));
}

// Sums of one query keyed by its first column (a whole number).
QHash<int, double> SomaPorItem(TSQLConnection& conexao, const QString& sql, const TParams& params) {
    // insert replaces an earlier entry, so the query must return each item once, normally through
    // group by. An item without a row is later read as 0, which is what the callers expect.
    QHash<int, double> somas;
    auto cursor = conexao.OpenCursor(sql, &params);
    while (cursor->Next()) {
        somas.insert(cursor->Value(0).toInt(), cursor->Value(1).toDouble());
    }
    return somas;
}

// One group of movements of an item. SubtipoOriginal belongs to the operation that the movement
// refers back to and is empty when there is none.
struct TMovimento {
    QString Tipo, Subtipo, SubtipoOriginal;
    double Quantidade = 0, Valor = 0;
};

// The zero defaults are what an item without an opening row starts from.
struct TAbertura {
    double Quantidade = 0, Valor = 0, Boutique = 0;
};

}  // namespace

// Clears, for the whole branch, the same seven balances that EncerraMesItens then writes item by
// item. The future-delivery and future-sale quantities are not among them; RecalculaFuturo
// overwrites those itself.
void TdmPecaServer::ZeraSaldosItemRevenda() {
    ExecutaEncerra(QStringLiteral("update PEC_ITEM_REVENDA set QTD_ALOCADA = 0, QTD_ORCADA = 0, QTD_CONTABIL = 0, "
                                  "QTD_BOUTIQUE = 0, QTD_NEGOCIACAO_BOUTIQUE = 0, QTD_NEGOCIACAO = 0, VAL_ESTOQUE = 0 "
                                  "where EMPRESA = :EMPRESA and REVENDA = :REVENDA"),
                   Pecas::Parametros({{"EMPRESA", iPvEmpresa}, {"REVENDA", iPvRevenda}}));
}

// Loads openings, movements and commitments with one query each into tables keyed by item, then
// works out and writes each item from memory. The branch, the period XData1 to XData2, the closing
// month AAno/AMes and the next month NAno/NMes must be set beforehand. The outcome is left in
// bPvProcessou.
void TdmPecaServer::EncerraMesItens(TJSONCallback* cbPfMensagem) {
    ZeraSaldosItemRevenda();
    // bPvProcessando keeps the item loop going, and clearing it stops the loop. bPvErro decides
    // the closing message and the final bPvProcessou, so neither may carry over from an earlier
    // run.
    bPvErro = false;
    bPvProcessando = true;
    bPvProcessou = false;
    TSQLConnection& conexao = *dmConexao->SQLConnection;
    // Kept in a member because RecalculaArmazem, called further down, uses it without reading it
    // again.
    TransacoesNaoMovimenta = Pecas::Valor(QStringLiteral("select TRANSACOES_NAO_MOVIMENTA from PEC_PARAMETRO where "
                                                         "EMPRESA = :EMPRESA and REVENDA = :REVENDA"),
                                          {{"EMPRESA", iPvEmpresa}, {"REVENDA", iPvRevenda}})
                                 .toString();
    const TParams chave = Pecas::Parametros({{"EMPRESA", iPvEmpresa}, {"REVENDA", iPvRevenda}});
    // The opening is that of the month being closed; the results go to NAno/NMes.
    const TParams abertura =
        Pecas::Parametros({{"EMPRESA", iPvEmpresa}, {"REVENDA", iPvRevenda}, {"ANO", AAno}, {"MES", AMes}});
    QHash<int, TAbertura> aberturas;
    for (auto cursor = conexao.OpenCursor(QStringLiteral("select ITEM_ESTOQUE, QTD_CONTABIL, VAL_ESTOQUE, QTD_BOUTIQUE "
                                                         "from PEC_ESTOQUEINICIAL where EMPRESA = :EMPRESA and REVENDA "
                                                         "= :REVENDA and ANO = :ANO and MES = :MES"),
                                          &abertura);
         cursor->Next();) {
        aberturas.insert(cursor->Value(0).toInt(),
                         {cursor->Value(1).toDouble(), cursor->Value(2).toDouble(), cursor->Value(3).toDouble()});
    }
    // Not const, because the exclusion below adds its codes to it.
    TParams periodo = Pecas::Parametros({{"EMPRESA", iPvEmpresa},
                                         {"REVENDA", iPvRevenda},
                                         {"INICIO", QVariant::fromValue(TData{XData1})},
                                         {"FIM", QVariant::fromValue(TData{XData2})}});
    const QString exclusao =
        ExcluiTransacoes(QStringLiteral("C.TIPO_TRANSACAO"), Codigos(TransacoesNaoMovimenta), periodo);
    // A multi-hash, since an item has one entry per type, subtype and original operation.
    QMultiHash<int, TMovimento> movimentos;
    // Subtypes P and Z are left out here; Z is counted per customer in RecalculaArmazem. Lines of
    // order type 480 count only when SEM_ESTOQUE is 'S', and lines with a null type do count. The
    // subquery reduces each operation to one subtype with max, so the join cannot multiply
    // quantities, and being a left join it keeps movements with no original operation. Grouping by
    // that operation lets the loop judge each return separately.
    for (auto cursor = conexao.OpenCursor(
             QStringLiteral(
                 "select I.ITEM_ESTOQUE, T.TIPO, T.SUBTIPO_TRANSACAO, sum(I.QUANTIDADE), sum(I.VAL_CUSTO_MEDIO), "
                 "max(O.SUBTIPO) from FAT_MOVIMENTO_ITEM I join FAT_MOVIMENTO_CAPA C on C.EMPRESA = I.EMPRESA and "
                 "C.REVENDA = I.REVENDA and C.TIPO_TRANSACAO = I.TIPO_TRANSACAO and C.NUMERO_NOTA_FISCAL = "
                 "I.NUMERO_NOTA_FISCAL and C.SERIE_NOTA_FISCAL = I.SERIE_NOTA_FISCAL and C.CONTADOR = I.CONTADOR "
                 "join FAT_TIPO_TRANSACAO T on T.TIPO_TRANSACAO = C.TIPO_TRANSACAO join FAT_CODFISCAL_OPERACAO F on "
                 "F.EMPRESA = I.EMPRESA and F.REVENDA = I.REVENDA and F.CODFISCAL_OPERACAO = I.CODFISCAL_OPERACAO "
                 "left join (select C2.EMPRESA, C2.REVENDA, C2.FATOPERACAO, max(T2.SUBTIPO_TRANSACAO) SUBTIPO from "
                 "FAT_MOVIMENTO_CAPA C2 join FAT_TIPO_TRANSACAO T2 on T2.TIPO_TRANSACAO = C2.TIPO_TRANSACAO group by "
                 "C2.EMPRESA, C2.REVENDA, C2.FATOPERACAO) O on O.EMPRESA = C.EMPRESA and O.REVENDA = C.REVENDA and "
                 "O.FATOPERACAO = C.FATOPERACAO_ORIGINAL where C.EMPRESA = :EMPRESA and C.REVENDA = :REVENDA and "
                 "C.STATUS = 'F' and C.DTA_ENTRADA_SAIDA between :INICIO and :FIM and T.SUBTIPO_TRANSACAO not in "
                 "('P', 'Z') and (I.TIPO_PEDIDO_RENAULT is null or I.TIPO_PEDIDO_RENAULT <> 480 or I.SEM_ESTOQUE = "
                 "'S') and F.SIMPLES_REMESSA_FCA = 'N'") +
                 exclusao +
                 QStringLiteral(" group by I.ITEM_ESTOQUE, T.TIPO, T.SUBTIPO_TRANSACAO, C.FATOPERACAO_ORIGINAL order "
                                "by I.ITEM_ESTOQUE, T.TIPO, T.SUBTIPO_TRANSACAO, C.FATOPERACAO_ORIGINAL"),
             &periodo);
         cursor->Next();) {
        // Filled by position: the original subtype is column 5 of the query but the third member,
        // ahead of quantity and value.
        movimentos.insert(cursor->Value(0).toInt(),
                          {cursor->Value(1).toString(), cursor->Value(2).toString(), cursor->Value(5).toString(),
                           cursor->Value(3).toDouble(), cursor->Value(4).toDouble()});
    }
    // Ends inside a where clause, so the queries using it continue with "and". A null
    // GAR_RECALL_FCA counts as 'N'.
    const QString recall = QStringLiteral("join OFI_SOLICITACAO S on S.EMPRESA = P.EMPRESA and S.REVENDA = P.REVENDA "
                                          "and S.CONTATO = P.CONTATO and S.NRO_SOLICITACAO = P.NRO_SOLICITACAO and "
                                          "COALESCE(S.GAR_RECALL_FCA, 'N') = 'N' where P.EMPRESA = :EMPRESA and "
                                          "P.REVENDA = :REVENDA");
    const QHash<int, double> orcadas = SomaPorItem(
        conexao,
        QStringLiteral("select P.ITEM_ESTOQUE, sum(P.QTD_ALOCADA) from OFI_PECA_SOLICITADA P ") + recall +
            QStringLiteral(" and P.SITUACAO in (2, 4) group by P.ITEM_ESTOQUE"),
        chave);
    const QHash<int, double> alocadas = SomaPorItem(
        conexao,
        QStringLiteral("select P.ITEM_ESTOQUE, sum(P.QUANTIDADE) from OFI_PECA_OS P ") + recall +
            QStringLiteral(" and P.SITUACAO = 'R' and P.TIPO_LANCAMENTO in (1, 2) group by P.ITEM_ESTOQUE"),
        chave);
    // %1 is the CONTATO_BOUTIQUE flag, so one text serves both sums: 'N' for the normal negotiated
    // quantity and 'S' for the boutique one.
    const QString balcao = QStringLiteral("select ITEM_ESTOQUE, sum(QTDE_COMPROMETIDA) from PEC_PECA_BALCAO where "
                                          "EMPRESA = :EMPRESA and REVENDA = :REVENDA and COMPROMETIDO = 'S' and "
                                          "CONTATO_BOUTIQUE = '%1' group by ITEM_ESTOQUE");
    const QHash<int, double> negociadas = SomaPorItem(conexao, balcao.arg(QLatin1Char('N')), chave);
    const QHash<int, double> negociadasBoutique = SomaPorItem(conexao, balcao.arg(QLatin1Char('S')), chave);
    // Only the boutique documents of the period; the loop adds them to the boutique quantity of
    // the opening.
    const QHash<int, double> boutique = SomaPorItem(
        conexao,
        QStringLiteral("select I.ITEM_ESTOQUE, sum(I.QUANTIDADE) from PEC_BOUTIQUE_ITEM I join PEC_BOUTIQUE_CAPA C on "
                       "C.EMPRESA = I.EMPRESA and C.REVENDA = I.REVENDA and C.DOCUMENTO = I.DOCUMENTO where I.EMPRESA "
                       "= :EMPRESA and I.REVENDA = :REVENDA and C.DATA_EMISSAO between :INICIO and :FIM group by "
                       "I.ITEM_ESTOQUE"),
        Pecas::Parametros({{"EMPRESA", iPvEmpresa},
                           {"REVENDA", iPvRevenda},
                           {"INICIO", QVariant::fromValue(TData{XData1})},
                           {"FIM", QVariant::fromValue(TData{XData2})}}));
    // Read to the end before the loop starts updating the same table. This list decides what is
    // recounted: movements of an item with no row in the branch are loaded but not used.
    std::vector<int> itens;
    for (auto cursor = conexao.OpenCursor(QStringLiteral("select ITEM_ESTOQUE from PEC_ITEM_REVENDA where EMPRESA = "
                                                         ":EMPRESA and REVENDA = :REVENDA"),
                                          &chave);
         cursor->Next();) {
        itens.push_back(cursor->Value(0).toInt());
    }
    sPvFiltro_RevendaMsg = QStringLiteral("%1.%2 ").arg(iPvEmpresa).arg(iPvRevenda);
    Envia(cbPfMensagem, QStringLiteral("lblInfo.Caption#$#Fazendo conferências. Aguarde... Emp/Rev: ") +
                            sPvFiltro_RevendaMsg);
    Envia(cbPfMensagem, QStringLiteral("pgbClassifica#$#0"));
    const int total = static_cast<int>(itens.size());
    int contados = 0;
    int ultimo = 0;
    for (const int item : itens) {
        // From here the item's quantity, value and boutique quantity are carried forward from its
        // opening, all zero if it has none.
        const TAbertura inicio = aberturas.value(item);
        double q = inicio.Quantidade, v = inicio.Valor, b = inicio.Boutique;
        // Movements come in database order of their groups; read them back in that order.
        QList<TMovimento> doItem = movimentos.values(item);
        // QMultiHash::values returns the latest insertion first, hence the reversal.
        std::reverse(doItem.begin(), doItem.end());
        for (const TMovimento& mov : doItem) {
            if (mov.Tipo == QLatin1String("E")) {
                // An exit of subtype S does not lower the stock (see the else branch), so an entry
                // of subtype D that refers back to an S operation must not raise it. Counting it
                // would add goods that were never taken off.
                if (mov.Subtipo == QLatin1String("D") && mov.SubtipoOriginal == QLatin1String("S")) {
                    continue;
                }
                q += mov.Quantidade;
                // Opening 10, entries of 5 and exits of 3 leave 12; the value follows the same
                // signs.
                v += mov.Valor;
            } else if (mov.Subtipo != QLatin1String("S")) {
                q -= mov.Quantidade;
                v -= mov.Valor;
            }
        }
        // Neither quantity nor value may go into next month's opening below zero.
        q = std::max(q, 0.0);
        v = std::max(v, 0.0);
        // A remainder under one hundredth counts as no stock, and its value goes with it, so no
        // value is left without a quantity.
        if (q < 0.01) {
            q = 0;
            v = 0;
        }
        // The opposite case: stock on hand must carry some value, at least 0.01 per unit. A
        // quantity of 5 with value 0 is written with 0.05.
        if (v < 0.01 && q > 0) {
            v = 0.01 * q;
        }
        b += boutique.value(item);
        // One set for both updates; only the opening-stock update uses ANO and MES. The allocated
        // quantity is held at zero or above, while the other commitments go in as summed.
        const TParams valores = Pecas::Parametros({{"Q", q},
                                                   {"V", v},
                                                   {"ORCADA", orcadas.value(item)},
                                                   {"B", b},
                                                   {"NB", negociadasBoutique.value(item)},
                                                   {"ALOCADA", std::max(alocadas.value(item), 0.0)},
                                                   {"NEG", negociadas.value(item)},
                                                   {"EMPRESA", iPvEmpresa},
                                                   {"REVENDA", iPvRevenda},
                                                   {"ITEM", item},
                                                   {"ANO", NAno},
                                                   {"MES", NMes}});
        // Ends in the where clause, so the opening-stock update can narrow it further to the new
        // month.
        const QString colunas = QStringLiteral(" set QTD_CONTABIL = :Q, VAL_ESTOQUE = :V, QTD_ORCADA = :ORCADA, "
                                               "QTD_BOUTIQUE = :B, QTD_NEGOCIACAO_BOUTIQUE = :NB, QTD_ALOCADA = "
                                               ":ALOCADA, QTD_NEGOCIACAO = :NEG where EMPRESA = :EMPRESA and REVENDA = "
                                               ":REVENDA and ITEM_ESTOQUE = :ITEM");
        ExecutaEncerra(QStringLiteral("update PEC_ITEM_REVENDA") + colunas, valores);
        // An update, not an insert: it reaches only items that already have an opening row for
        // NAno/NMes.
        ExecutaEncerra(QStringLiteral("update PEC_ESTOQUEINICIAL") + colunas + QStringLiteral(" and ANO = :ANO and MES = :MES"),
                       valores);
        Progride(cbPfMensagem, ++contados, total, ultimo);
        // Tested after both updates, so a stop does not leave an item written in one table and not
        // in the other. It ends this loop only; the recounts below still run.
        if (!bPvProcessando) {
            break;
        }
    }
    // Comes after the exclusion list was loaded, which this method needs. All three read the
    // openings of AAno/AMes and write to NAno/NMes.
    RecalculaArmazem(AAno, AMes, NAno, NMes);
    RecalculaEntregaFutura(AAno, AMes, NAno, NMes);
    RecalculaVendaFutura(AAno, AMes, NAno, NMes);
    sPvFiltro_RevendaMsg = QStringLiteral("%1.%2 ").arg(iPvEmpresa).arg(iPvRevenda);
    if (!bPvErro) {
        Envia(cbPfMensagem, QStringLiteral("lblInfo.Caption#$#Encerramento Executado! Emp/Rev: ") + sPvFiltro_RevendaMsg);
        bPvProcessou = true;
    } else {
        Envia(cbPfMensagem, QStringLiteral("lblInfo.Caption#$#Encerramento Cancelado! Emp/Rev: ") + sPvFiltro_RevendaMsg);
        bPvProcessou = false;
    }
}

// Carries the stock held per item and customer into the new month: opening quantity plus the net
// movement of the period. TransacoesNaoMovimenta must already be loaded. Lines without movement
// are not written and keep what the new month already holds.
void TdmPecaServer::RecalculaArmazem(int pAnoAtual, int pMesAtual, int pAnoNovo, int pMesNovo) {
    TSQLConnection& conexao = *dmConexao->SQLConnection;
    const TParams atual = Pecas::Parametros(
        {{"EMPRESA", iPvEmpresa}, {"REVENDA", iPvRevenda}, {"ANO", pAnoAtual}, {"MES", pMesAtual}});
    using TChave = QPair<int, int>;
    // The hash gives the opening by key, while ordem keeps the order in which the lines were read,
    // which a QHash does not.
    QHash<TChave, double> linhas;
    std::vector<TChave> ordem;
    for (auto cursor = conexao.OpenCursor(QStringLiteral("select ITEM_ESTOQUE, CLIENTE_ARMAZEM, QUANTIDADE from "
                                                         "PEC_ITEM_ARMAZEM where EMPRESA = :EMPRESA and REVENDA = "
                                                         ":REVENDA and ANO = :ANO and MES = :MES"),
                                          &atual);
         cursor->Next();) {
        const TChave chave{cursor->Value(0).toInt(), cursor->Value(1).toInt()};
        linhas.insert(chave, cursor->Value(2).toDouble());
        ordem.push_back(chave);
    }
    // Only keys with an opening line are updated, so without any the movement query would be
    // wasted.
    if (linhas.isEmpty()) {
        return;
    }
    TParams periodo = Pecas::Parametros({{"EMPRESA", iPvEmpresa},
                                         {"REVENDA", iPvRevenda},
                                         {"INICIO", QVariant::fromValue(TData{XData1})},
                                         {"FIM", QVariant::fromValue(TData{XData2})}});
    const QString exclusao =
        ExcluiTransacoes(QStringLiteral("C.TIPO_TRANSACAO"), Codigos(TransacoesNaoMovimenta), periodo);
    // Shared by both halves of the union, so the same named parameters, exclusion codes included,
    // appear twice in the final statement. It ends in the where clause for each half to continue.
    const QString base = QStringLiteral(
        "from FAT_MOVIMENTO_ITEM I join FAT_MOVIMENTO_CAPA C on C.EMPRESA = I.EMPRESA and C.REVENDA = I.REVENDA and "
        "C.TIPO_TRANSACAO = I.TIPO_TRANSACAO and C.NUMERO_NOTA_FISCAL = I.NUMERO_NOTA_FISCAL and C.SERIE_NOTA_FISCAL "
        "= I.SERIE_NOTA_FISCAL and C.CONTADOR = I.CONTADOR join FAT_TIPO_TRANSACAO T on T.TIPO_TRANSACAO = "
        "C.TIPO_TRANSACAO where C.EMPRESA = :EMPRESA and C.REVENDA = :REVENDA and C.STATUS = 'F' and "
        "C.DTA_ENTRADA_SAIDA between :INICIO and :FIM") + exclusao;
    QHash<TChave, double> movido;
    QHash<TChave, bool> comMovimento;
    // The first half takes subtype Z movements and assigns them to the customer of the document
    // header; the second takes lines that name a warehouse customer themselves. The grouping is
    // finer than item and customer, so a key can return several times. That is why union all is
    // used: plain union would merge two equal sums into one.
    for (auto cursor = conexao.OpenCursor(
             QStringLiteral("select I.ITEM_ESTOQUE, C.CLIENTE, T.TIPO, sum(I.QUANTIDADE) ") + base +
                 QStringLiteral(" and T.SUBTIPO_TRANSACAO = 'Z' group by I.ITEM_ESTOQUE, I.ORDEM_TRANSACAO, T.TIPO, "
                                "T.SUBTIPO_TRANSACAO, C.FATOPERACAO_ORIGINAL, C.CLIENTE union all select "
                                "I.ITEM_ESTOQUE, I.CLIENTE_ARMAZEM, T.TIPO, sum(I.QUANTIDADE) ") +
                 base +
                 QStringLiteral(" and COALESCE(I.CLIENTE_ARMAZEM, 0) > 0 group by I.ITEM_ESTOQUE, I.ORDEM_TRANSACAO, "
                                "T.TIPO, T.SUBTIPO_TRANSACAO, C.FATOPERACAO_ORIGINAL, I.CLIENTE_ARMAZEM"),
             &periodo);
         cursor->Next();) {
        const TChave chave{cursor->Value(0).toInt(), cursor->Value(1).toInt()};
        const double quantidade = cursor->Value(3).toDouble();
        // Entries add and everything else subtracts; a key seen for the first time starts at 0.
        movido[chave] += cursor->Value(2).toString() == QLatin1String("E") ? quantidade : -quantidade;
        // Kept apart from the sum because a net of zero is still movement: 4 in and 4 out must be
        // written, whereas a line with no movement must not.
        comMovimento[chave] = true;
    }
    for (const TChave& chave : ordem) {
        if (!comMovimento.value(chave)) {
            continue;
        }
        // An opening of 20 with 5 in and 8 out is written as 17. Unlike the item balances, this
        // quantity is not held at zero.
        ExecutaEncerra(QStringLiteral("update PEC_ITEM_ARMAZEM set QUANTIDADE = :Q where EMPRESA = :EMPRESA and "
                                      "REVENDA = :REVENDA and ITEM_ESTOQUE = :ITEM and CLIENTE_ARMAZEM = :CLIENTE and "
                                      "ANO = :ANO and MES = :MES"),
                       Pecas::Parametros({{"Q", linhas.value(chave) + movido.value(chave)},
                                          {"EMPRESA", iPvEmpresa},
                                          {"REVENDA", iPvRevenda},
                                          {"ITEM", chave.first},
                                          {"CLIENTE", chave.second},
                                          {"ANO", pAnoNovo},
                                          {"MES", pMesNovo}}));
    }
}

// Future delivery and future sale share one calculation and differ only in the balance column and
// the two header flags passed on.
void TdmPecaServer::RecalculaEntregaFutura(int pAnoAtual, int pMesAtual, int pAnoNovo, int pMesNovo) {
    RecalculaFuturo("QTD_ENTREGA_FUTURA", "NF_SIMPLES_FATURA", "ENCOMENDA_ENTREGA_FUTURA", pAnoAtual, pMesAtual,
                    pAnoNovo, pMesNovo);
}

void TdmPecaServer::RecalculaVendaFutura(int pAnoAtual, int pMesAtual, int pAnoNovo, int pMesNovo) {
    RecalculaFuturo("QTD_VENDA_FUTURA", "NF_SIMPLES_FAT_SAI", "ENCOMENDA_VENDA_FUTURA", pAnoAtual, pMesAtual, pAnoNovo,
                    pMesNovo);
}

// Invoiced simply (M) adds to the balance; delivered against the order (E) takes from it.
void TdmPecaServer::RecalculaFuturo(const char* coluna, const char* marcaSimples, const char* marcaEncomenda,
                                    int pAnoAtual, int pMesAtual, int pAnoNovo, int pMesNovo) {
    // The three names are put into the SQL text, as a column cannot be a bound parameter. They
    // must be real column names: the first in both PEC_ITEM_REVENDA and PEC_ESTOQUEINICIAL, the
    // two flags in FAT_MOVIMENTO_CAPA.
    TSQLConnection& conexao = *dmConexao->SQLConnection;
    const QString saldo = QString::fromLatin1(coluna);
    // Read again here, so this method does not depend on EncerraMesItens having loaded the list.
    TransacoesNaoMovimenta = Pecas::Valor(QStringLiteral("select TRANSACOES_NAO_MOVIMENTA from PEC_PARAMETRO where "
                                                         "EMPRESA = :EMPRESA and REVENDA = :REVENDA"),
                                          {{"EMPRESA", iPvEmpresa}, {"REVENDA", iPvRevenda}})
                                 .toString();
    // Here SomaPorItem reads a plain column rather than a sum, which relies on one opening row per
    // item and month.
    const QHash<int, double> aberturas = SomaPorItem(
        conexao,
        QStringLiteral("select ITEM_ESTOQUE, %1 from PEC_ESTOQUEINICIAL where EMPRESA = :EMPRESA and REVENDA = "
                       ":REVENDA and ANO = :ANO and MES = :MES")
            .arg(saldo),
        Pecas::Parametros({{"EMPRESA", iPvEmpresa}, {"REVENDA", iPvRevenda}, {"ANO", pAnoAtual}, {"MES", pMesAtual}}));
    TParams periodo = Pecas::Parametros({{"EMPRESA", iPvEmpresa},
                                         {"REVENDA", iPvRevenda},
                                         {"INICIO", QVariant::fromValue(TData{XData1})},
                                         {"FIM", QVariant::fromValue(TData{XData2})}});
    const QString exclusao =
        ExcluiTransacoes(QStringLiteral("C.TIPO_TRANSACAO"), Codigos(TransacoesNaoMovimenta), periodo);
    // Joins a line to its document header. Both line tables below are given the alias X so that
    // they can share it.
    const QString cabecalho = QStringLiteral(
        "C.EMPRESA = X.EMPRESA and C.REVENDA = X.REVENDA and C.TIPO_TRANSACAO = X.TIPO_TRANSACAO and "
        "C.NUMERO_NOTA_FISCAL = X.NUMERO_NOTA_FISCAL and C.SERIE_NOTA_FISCAL = X.SERIE_NOTA_FISCAL and C.CONTADOR = "
        "X.CONTADOR");
    QHash<int, double> movido;
    // These lines carry the public item code, so PEC_ITEM_ESTOQUE is joined to reach the internal
    // number, and a code not found there drops out. Any status but 'C' counts, and the excluded
    // transactions are not filtered here. Quantities up to 0.009 are ignored.
    for (auto cursor = conexao.OpenCursor(
             QStringLiteral("select PIE.ITEM_ESTOQUE, sum(X.QUANTIDADE) from FAT_MOVIMENTO_DESC_LIVRE X join "
                            "FAT_MOVIMENTO_CAPA C on %1 join PEC_ITEM_ESTOQUE PIE on PIE.EMPRESA = X.EMPRESA and "
                            "PIE.ITEM_ESTOQUE_PUB = X.CODIGO_ITEM where C.EMPRESA = :EMPRESA and C.REVENDA = :REVENDA "
                            "and C.%2 = 'S' and C.DTA_ENTRADA_SAIDA between :INICIO and :FIM and C.STATUS <> 'C' and "
                            "X.QUANTIDADE > 0.009 group by PIE.ITEM_ESTOQUE")
                 .arg(cabecalho, QString::fromLatin1(marcaSimples)),
             &periodo);
         cursor->Next();) {
        movido[cursor->Value(0).toInt()] += cursor->Value(1).toDouble();
    }
    // Stricter than the query above: the document must have status 'F', the line CALCULADO 'F',
    // and the excluded transactions are left out.
    for (auto cursor = conexao.OpenCursor(
             QStringLiteral("select X.ITEM_ESTOQUE, sum(X.QUANTIDADE) from FAT_MOVIMENTO_ITEM X join FAT_MOVIMENTO_CAPA "
                            "C on %1 where C.EMPRESA = :EMPRESA and C.REVENDA = :REVENDA and X.CALCULADO = 'F' and "
                            "C.%2 = 'S' and C.DTA_ENTRADA_SAIDA between :INICIO and :FIM and C.STATUS = 'F' and "
                            "X.QUANTIDADE > 0.009")
                     .arg(cabecalho, QString::fromLatin1(marcaEncomenda)) +
                 exclusao + QStringLiteral(" group by X.ITEM_ESTOQUE"),
             &periodo);
         cursor->Next();) {
        movido[cursor->Value(0).toInt()] -= cursor->Value(1).toDouble();
    }
    const TParams chave = Pecas::Parametros({{"EMPRESA", iPvEmpresa}, {"REVENDA", iPvRevenda}});
    // Every item of the branch is rewritten, so one with neither opening nor movement gets 0 and
    // no old balance survives.
    std::vector<int> itens;
    for (auto cursor = conexao.OpenCursor(QStringLiteral("select ITEM_ESTOQUE from PEC_ITEM_REVENDA where EMPRESA = "
                                                         ":EMPRESA and REVENDA = :REVENDA"),
                                          &chave);
         cursor->Next();) {
        itens.push_back(cursor->Value(0).toInt());
    }
    for (const int item : itens) {
        // Opening 4, invoiced 10 and delivered 6 gives 8. With opening 2 and 5 delivered the
        // result is -3, which is written as 0, like any remainder under one hundredth.
        double f = aberturas.value(item) + movido.value(item);
        if (f < 0.01) {
            f = 0;
        }
        const TParams valores = Pecas::Parametros({{"F", f},
                                                   {"EMPRESA", iPvEmpresa},
                                                   {"REVENDA", iPvRevenda},
                                                   {"ITEM", item},
                                                   {"ANO", pAnoNovo},
                                                   {"MES", pMesNovo}});
        // Only the column name goes into the text; the quantity and the keys are bound.
        const QString conjunto = QStringLiteral(" set %1 = :F where EMPRESA = :EMPRESA and REVENDA = :REVENDA and "
                                                "ITEM_ESTOQUE = :ITEM")
                                     .arg(saldo);
        // The branch row and the new month's opening receive the same figure, so the next recount
        // starts from what the branch shows now. As before, the opening row must already exist.
        ExecutaEncerra(QStringLiteral("update PEC_ITEM_REVENDA") + conjunto, valores);
        ExecutaEncerra(QStringLiteral("update PEC_ESTOQUEINICIAL") + conjunto + QStringLiteral(" and ANO = :ANO and MES = :MES"),
                       valores);
    }
}
