/*
 * Rebuilds an item's book stock, reservations and demand figures from the documents in the
 * database and writes them to PEC_ITEM_REVENDA. AcertaPeriodo collects the item numbers and calls
 * AcertaItem for them in turn, reporting progress in between. AcertaItem takes the opening from
 * Abertura, lets Movimentos add the invoice lines to the same TSaldo, floors the result and stores
 * it. Abertura comes first because it also fixes the day from which Movimentos counts. Reservas
 * and Demandas depend on neither and run even without an opening. Nothing here starts or commits a
 * transaction; that stays with the caller.
 */
#include "siblings/VIRedad02/uAcertoVR.h"

#include <QStringList>
#include <algorithm>
#include <vector>

#include "platform/data/Params.h"
#include "platform/datetime/DateTime.h"
#include "platform/sql/SQLConnection.h"

namespace VR {
namespace {

// The key parameters that the statements below share; callers append their own to the returned
// copy.
TParams Chave(int empresa, int revenda, int item) {
    TParams params;
    params.CreateParam(ftInteger, QStringLiteral("EMPRESA")).SetAsInteger(empresa);
    params.CreateParam(ftInteger, QStringLiteral("REVENDA")).SetAsInteger(revenda);
    params.CreateParam(ftInteger, QStringLiteral("ITEM")).SetAsInteger(item);
    return params;
}

// Reads the first column of the first row as a number; no row gives 0. The sums passed in are
// wrapped in coalesce, so an empty set reads as 0 as well.
double Soma(TSQLConnection& conexao, const QString& sql, const TParams& params) {
    auto cursor = conexao.OpenCursor(sql, &params);
    return cursor->Next() ? cursor->Value(0).toDouble() : 0;
}

// The transaction types left out, each as its own bound value.
QString Exclusao(const QString& lista, TParams& params) {
    // With "A1  B2" this binds TD0 and TD1 and returns " and C.TIPO_TRANSACAO not in (:TD0,
    // :TD1)"; the double blank adds no empty type.
    const QStringList tipos = lista.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // An empty list must give no clause at all, as "not in ()" is not valid SQL.
    if (tipos.isEmpty()) {
        return QString();
    }
    QStringList nomes;
    for (int i = 0; i < tipos.size(); ++i) {
        const QString nome = QStringLiteral("TD%1").arg(i);
        params.CreateParam(ftString, nome).SetAsString(tipos.at(i));
        nomes << QLatin1Char(':') + nome;
    }
    return QStringLiteral(" and C.TIPO_TRANSACAO not in (") + nomes.join(QStringLiteral(", ")) + QLatin1Char(')');
}

// Running balance: Abertura sets it, Movimentos moves it, and it may go below zero until
// AcertaItem floors it. Terceiros is kept apart from Quantidade and follows its own subtypes.
struct TSaldo {
    double Quantidade = 0, Valor = 0, Terceiros = 0;
};

// Finds the newest opening row not later than the month of inicio. For 15 March 2024 with openings
// for January 2024 and November 2023, it takes January and sets desde to 1 January, so that the
// movements since that opening are counted. Without a row it returns false and leaves saldo and
// desde untouched.
bool Abertura(TSQLConnection& conexao, int empresa, int revenda, int item, double inicio, TSaldo& saldo,
              double& desde) {
    TParams params = Chave(empresa, revenda, item);
    // Year and month as one number keep calendar order across years: 202312 is below 202401.
    params.CreateParam(ftInteger, QStringLiteral("ANO_MES")).SetAsInteger(YearOf(inicio) * 100 + MonthOf(inicio));
    auto cursor = conexao.OpenCursor(
        QStringLiteral("select ANO, MES, coalesce(QTD_CONTABIL, 0), coalesce(VAL_ESTOQUE, 0), "
                       "coalesce(QTD_PERTENCE_TERCEIROS, 0) from PEC_ESTOQUEINICIAL where EMPRESA = :EMPRESA and "
                       "REVENDA = :REVENDA and ITEM_ESTOQUE = :ITEM and ANO * 100 + MES <= :ANO_MES order by ANO desc, "
                       "MES desc"),
        &params);
    if (!cursor->Next()) {
        return false;
    }
    desde = EncodeDate(cursor->Value(0).toInt(), cursor->Value(1).toInt(), 1);
    saldo = {cursor->Value(2).toDouble(), cursor->Value(3).toDouble(), cursor->Value(4).toDouble()};
    return true;
}

void Movimentos(TSQLConnection& conexao, int empresa, int revenda, int item, double desde, double fim,
                const TOpcoesAcerto& opcoes, TSaldo& saldo) {
    TParams params = Chave(empresa, revenda, item);
    params.CreateParam(ftDate, QStringLiteral("DESDE")).SetAsDateTime(desde);
    // Both ends of the range count; DateOf drops any time of day from the end date.
    params.CreateParam(ftDate, QStringLiteral("ATE")).SetAsDateTime(DateOf(fim));
    // Exclusao adds its TD parameters to params, so it has to run before the cursor is opened with
    // them.
    const QString exclusao = Exclusao(opcoes.TransacoesDesconsiderar, params);
    // SUBTIPO_ORIGINAL is the subtype of the document this one refers back to, null without one;
    // max() keeps that subquery to a single row. The fiscal operation is a left join, so a line
    // without one still counts, with its flag read as 'N'.
    auto cursor = conexao.OpenCursor(
        QStringLiteral("select T.TIPO, T.SUBTIPO_TRANSACAO, (select max(TO2.SUBTIPO_TRANSACAO) from "
                       "FAT_MOVIMENTO_CAPA C2, FAT_TIPO_TRANSACAO TO2 where TO2.TIPO_TRANSACAO = C2.TIPO_TRANSACAO and "
                       "C2.EMPRESA = C.EMPRESA and C2.REVENDA = C.REVENDA and C2.FATOPERACAO = "
                       "C.FATOPERACAO_ORIGINAL) SUBTIPO_ORIGINAL, coalesce(I.QUANTIDADE, 0), "
                       "coalesce(I.VAL_CUSTO_MEDIO, 0), coalesce(O.SIMPLES_REMESSA_FCA, 'N') from FAT_MOVIMENTO_ITEM "
                       "I join FAT_MOVIMENTO_CAPA C on C.EMPRESA = I.EMPRESA and C.REVENDA = I.REVENDA and "
                       "C.NUMERO_NOTA_FISCAL = I.NUMERO_NOTA_FISCAL and C.SERIE_NOTA_FISCAL = I.SERIE_NOTA_FISCAL and "
                       "C.TIPO_TRANSACAO = I.TIPO_TRANSACAO and C.CONTADOR = I.CONTADOR join FAT_TIPO_TRANSACAO T on "
                       "T.TIPO_TRANSACAO = C.TIPO_TRANSACAO left join FAT_CODFISCAL_OPERACAO O on O.EMPRESA = "
                       "I.EMPRESA and O.REVENDA = I.REVENDA and O.CODFISCAL_OPERACAO = I.CODFISCAL_OPERACAO where "
                       "I.EMPRESA = :EMPRESA and I.REVENDA = :REVENDA and I.ITEM_ESTOQUE = :ITEM and C.STATUS = 'F' "
                       "and C.DTA_ENTRADA_SAIDA between :DESDE and :ATE") +
            exclusao,
        &params);
    while (cursor->Next()) {
        const QString tipo = cursor->Value(0).toString();
        const QString subtipo = cursor->Value(1).toString();
        const QString original = cursor->Value(2).toString();
        const double quantidade = cursor->Value(3).toDouble();
        const double valor = cursor->Value(4).toDouble();
        // Skipped before Terceiros is touched, so these lines move neither balance.
        if (cursor->Value(5).toString() == QLatin1String("S")) {
            continue;
        }
        // Any type other than "E" is treated as an exit.
        const double sinal = tipo == QLatin1String("E") ? 1 : -1;
        // Subtype "P" moves Terceiros only, while "R" goes on to move Quantidade and Valor too.
        // The figure is kept whatever the options say; AcertaItem writes it only with
        // EstoqueTerceiros.
        if (subtipo == QLatin1String("P") || subtipo == QLatin1String("R")) {
            saldo.Terceiros += sinal * quantidade;
        }
        // An exit of subtype "S" does not lower the balance, so its return as an entry must not
        // raise it.
        if (subtipo == QLatin1String("P") || subtipo == QLatin1String("Z") ||
            (tipo == QLatin1String("E") && subtipo == QLatin1String("D") && original == QLatin1String("S")) ||
            (tipo != QLatin1String("E") && subtipo == QLatin1String("S"))) {
            continue;
        }
        // VAL_CUSTO_MEDIO is taken as it stands, not multiplied by the quantity. An opening of 10
        // worth 100.00, an entry of 5 with 60.00 and an exit of 3 with 32.00 give 12 worth 128.00.
        saldo.Quantidade += sinal * quantidade;
        saldo.Valor += sinal * valor;
    }
}

// Runs four sums over the source documents, then writes them in one update. The sums bind chave,
// which holds just the key values, while params starts as a copy of it and collects the results.
// An item without matching documents gets 0 in all four columns, which clears reservations left
// behind.
void Reservas(TSQLConnection& conexao, int empresa, int revenda, int item) {
    const TParams chave = Chave(empresa, revenda, item);
    // Ties alias X to its request S and drops recalls; a null GAR_RECALL_FCA counts as no recall.
    // A query using this text must name its line table X.
    const QString recall = QStringLiteral(
        "S.EMPRESA = X.EMPRESA and S.REVENDA = X.REVENDA and S.CONTATO = X.CONTATO and S.NRO_SOLICITACAO = "
        "X.NRO_SOLICITACAO and coalesce(S.GAR_RECALL_FCA, 'N') = 'N' and X.EMPRESA = :EMPRESA and X.REVENDA = "
        ":REVENDA and X.ITEM_ESTOQUE = :ITEM");
    TParams params = chave;
    params.CreateParam(ftFloat, QStringLiteral("ORCADA"))
        .SetAsFloat(Soma(conexao,
                         QStringLiteral("select coalesce(sum(X.QTD_ALOCADA), 0) from OFI_PECA_SOLICITADA X, "
                                        "OFI_SOLICITACAO S where X.SITUACAO in (2, 4) and ") +
                             recall,
                         chave));
    params.CreateParam(ftFloat, QStringLiteral("ALOCADA"))
        .SetAsFloat(std::max(0.0, Soma(conexao,
                                       QStringLiteral("select coalesce(sum(X.QUANTIDADE), 0) from OFI_PECA_OS X, "
                                                      "OFI_SOLICITACAO S where X.SITUACAO = 'R' and "
                                                      "X.TIPO_LANCAMENTO in (1, 2) and ") +
                                           recall,
                                       chave)));
    // Ends open at CONTATO_BOUTIQUE so that 'N' or 'S' can be appended, which splits the committed
    // counter quantity between two columns.
    const QString balcao = QStringLiteral(
        "select coalesce(sum(QTDE_COMPROMETIDA), 0) from PEC_PECA_BALCAO where COMPROMETIDO = 'S' and EMPRESA = "
        ":EMPRESA and REVENDA = :REVENDA and ITEM_ESTOQUE = :ITEM and CONTATO_BOUTIQUE = ");
    params.CreateParam(ftFloat, QStringLiteral("NEGOCIACAO"))
        .SetAsFloat(Soma(conexao, balcao + QStringLiteral("'N'"), chave));
    params.CreateParam(ftFloat, QStringLiteral("BOUTIQUE")).SetAsFloat(Soma(conexao, balcao + QStringLiteral("'S'"), chave));
    conexao.Execute(QStringLiteral("update PEC_ITEM_REVENDA set QTD_ORCADA = :ORCADA, QTD_ALOCADA = :ALOCADA, "
                                   "QTD_NEGOCIACAO = :NEGOCIACAO, QTD_NEGOCIACAO_BOUTIQUE = :BOUTIQUE where EMPRESA = "
                                   ":EMPRESA and REVENDA = :REVENDA and ITEM_ESTOQUE = :ITEM"),
                    &params);
}

// Covers the whole calendar month of fim, whatever the start of the period: an end date of 10
// March takes the sales from 1 to 31 March. The aggregate subquery returns one row even without
// sales, so both columns then become 0. TransacoesDesconsiderar has no effect on these figures.
void Demandas(TSQLConnection& conexao, int empresa, int revenda, int item, double fim) {
    TParams params = Chave(empresa, revenda, item);
    params.CreateParam(ftDate, QStringLiteral("DESDE")).SetAsDateTime(StartOfTheMonth(fim));
    params.CreateParam(ftDate, QStringLiteral("ATE")).SetAsDateTime(DateOf(EndOfTheMonth(fim)));
    conexao.Execute(
        QStringLiteral("update PEC_ITEM_REVENDA set (DEMANDA_MES, OCORRENCIA_VENDAS) = (select "
                       "coalesce(sum(I.QUANTIDADE), 0), count(I.ORDEM) from FAT_MOVIMENTO_ITEM I, FAT_MOVIMENTO_CAPA "
                       "C, FAT_TIPO_TRANSACAO T where C.EMPRESA = I.EMPRESA and C.REVENDA = I.REVENDA and "
                       "C.NUMERO_NOTA_FISCAL = I.NUMERO_NOTA_FISCAL and C.SERIE_NOTA_FISCAL = I.SERIE_NOTA_FISCAL and "
                       "C.TIPO_TRANSACAO = I.TIPO_TRANSACAO and C.CONTADOR = I.CONTADOR and T.TIPO_TRANSACAO = "
                       "C.TIPO_TRANSACAO and T.TIPO = 'S' and I.ATUALIZA_DEMANDA = 'S' and C.STATUS = 'F' and "
                       "C.DTA_ENTRADA_SAIDA between :DESDE and :ATE and I.EMPRESA = :EMPRESA and I.REVENDA = "
                       ":REVENDA and I.ITEM_ESTOQUE = :ITEM) where EMPRESA = :EMPRESA and REVENDA = :REVENDA and "
                       "ITEM_ESTOQUE = :ITEM"),
        &params);
}

}  // namespace

void AcertaItem(TSQLConnection& conexao, int empresa, int revenda, int item, double inicio, double fim,
                const TOpcoesAcerto& opcoes, QString& log) {
    TSaldo saldo;
    double desde = 0;
    // With balances switched off Abertura is not even queried. Without an opening the whole block
    // is skipped, because flooring and storing the empty saldo would wipe the book stock.
    if (opcoes.AtualizaSaldos && Abertura(conexao, empresa, revenda, item, inicio, saldo, desde)) {
        Movimentos(conexao, empresa, revenda, item, desde, fim, opcoes, saldo);
        // Logged before the floor, since afterwards the negative figures are gone.
        if (opcoes.MostraNegativo && (saldo.Quantidade < 0 || saldo.Valor < 0)) {
            log += QStringLiteral("ITEM [%1] NEGATIVO: QUANTIDADE %2 VALOR %3\r\n")
                       .arg(item)
                       .arg(saldo.Quantidade, 0, 'f', 4)
                       .arg(saldo.Valor, 0, 'f', 2);
        }
        // The quantity is settled first because it decides the value: -2 worth 50.00 becomes 0
        // worth 0, and 3 worth -5.00 becomes 3 worth 0.03.
        saldo.Quantidade = std::max(0.0, saldo.Quantidade);
        saldo.Valor = std::max(0.0, saldo.Valor);
        if (saldo.Quantidade < 0.01) {
            saldo.Quantidade = saldo.Valor = 0;
        } else if (saldo.Valor < 0.01) {
            saldo.Valor = 0.01 * saldo.Quantidade;
        }
        TParams params = Chave(empresa, revenda, item);
        params.CreateParam(ftFloat, QStringLiteral("QTD")).SetAsFloat(saldo.Quantidade);
        params.CreateParam(ftFloat, QStringLiteral("VALOR")).SetAsFloat(saldo.Valor);
        params.CreateParam(ftFloat, QStringLiteral("TERCEIROS")).SetAsFloat(std::max(0.0, saldo.Terceiros));
        const QString onde = QStringLiteral(" where EMPRESA = :EMPRESA and REVENDA = :REVENDA and ITEM_ESTOQUE = :ITEM");
        // Compared before the update, as afterwards the row would already match. The tolerances
        // keep rounding differences out of the log. Terceiros is not compared, so a change in that
        // figure alone is stored without a log line.
        const bool mudou = Soma(conexao,
                                QStringLiteral("select count(*) from PEC_ITEM_REVENDA") + onde +
                                    QStringLiteral(" and (abs(coalesce(QTD_CONTABIL, 0) - :QTD) > 0.00001 or "
                                                   "abs(coalesce(VAL_ESTOQUE, 0) - :VALOR) > 0.001)"),
                                params) > 0;
        if (mudou) {
            log += QStringLiteral("ITEM [%1] AJUSTADO: QUANTIDADE %2 VALOR %3\r\n")
                       .arg(item)
                       .arg(saldo.Quantidade, 0, 'f', 4)
                       .arg(saldo.Valor, 0, 'f', 2);
        }
        // Runs even when nothing differed; an item without a row in the branch matches nothing and
        // is not created.
        conexao.Execute(QStringLiteral("update PEC_ITEM_REVENDA set QTD_CONTABIL = :QTD, VAL_ESTOQUE = :VALOR") +
                            (opcoes.EstoqueTerceiros ? QStringLiteral(", QTD_PERTENCE_TERCEIROS = :TERCEIROS")
                                                     : QString()) +
                            onde,
                        &params);
    }
    if (opcoes.Comprometido) {
        Reservas(conexao, empresa, revenda, item);
    }
    if (opcoes.AtualizaDemandas) {
        Demandas(conexao, empresa, revenda, item, fim);
    }
}

bool AcertaPeriodo(TSQLConnection& conexao, int empresa, int revenda, int item, bool todoEstoque, double inicio,
                   double fim, const TOpcoesAcerto& opcoes, const std::function<bool(const QString&)>& progresso,
                   QString& log) {
    // The list is read in full before the first update, so no cursor over PEC_ITEM_REVENDA is open
    // while its rows are being changed.
    std::vector<int> itens;
    if (todoEstoque) {
        // The select has no :ITEM, so the 0 is only a filler.
        TParams params = Chave(empresa, revenda, 0);
        auto cursor = conexao.OpenCursor(QStringLiteral("select ITEM_ESTOQUE from PEC_ITEM_REVENDA where EMPRESA = "
                                                        ":EMPRESA and REVENDA = :REVENDA order by ITEM_ESTOQUE"),
                                         &params);
        while (cursor->Next()) {
            itens.push_back(cursor->Value(0).toInt());
        }
    } else {
        itens.push_back(item);
    }
    // Asked before the first item, so a refusal here leaves the stock unchanged.
    if (!progresso(QStringLiteral("lblInfo.Caption#$#Acertando estoque. Aguarde... Emp/Rev: %1.%2")
                       .arg(empresa)
                       .arg(revenda))) {
        return false;
    }
    // Starts below 0 so that the first percentage is sent even when it is 0.
    int ultimo = -1;
    for (std::size_t i = 0; i < itens.size(); ++i) {
        AcertaItem(conexao, empresa, revenda, itens[i], inicio, fim, opcoes, log);
        // Whole percent, sent only when it grows: 3 items give 33, 66 and 100, while 1000 items
        // give 101 messages, from 0 to 100. An empty list never enters the loop, so there is no
        // division by zero.
        const int percentual = static_cast<int>((i + 1) * 100 / itens.size());
        if (percentual > ultimo) {
            ultimo = percentual;
            // A stop does not undo the items already recounted; that is up to the caller's
            // transaction.
            if (!progresso(QStringLiteral("pgbClassifica#$#%1").arg(percentual))) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace VR
