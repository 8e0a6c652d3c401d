// The purchase orders and pending items of a posting run: commitment, settlement, arrival and its
// notices, the reversal of an excluded invoice, and the counter sale the invoice closes.

#include <algorithm>
#include <cmath>

#include "core/utils/QORUtilsTexto.h"
#include "core/context/uAplicacao.h"
#include "modules/general/session/udmGeral.h"
#include "modules/parts/module/udmPecaServer.h"
#include "modules/parts/posting/uTransacionaNF.h"

namespace {

// Quantities are doubles, so the arrival and reversal code treats a remainder of up to 0.001 as
// nothing left and lets a quantity that falls short by that much still count as enough.
constexpr double kTolerancia = 0.001;

// Picks the rows of one invoice by its six-part key. The parameter names have to match those
// Chave() binds, since the queries that append this text take their values from there.
const QString kChaveCapa = QStringLiteral(
    "EMPRESA = :EMPRESA and REVENDA = :REVENDA and NUMERO_NOTA_FISCAL = :NOTA and SERIE_NOTA_FISCAL = :SERIE "
    "and TIPO_TRANSACAO = :TRANSACAO and CONTADOR = :CONTADOR");

// What still waits for goods. A pending item ordered through another branch is also open in status
// 1, the halfway mark AtualizaPendenteTotal gives it on its first arrival. The columns carry no
// table alias, so the text suits queries on OFI_PECA_PENDENTE alone; the join in ChegadaPendentes
// spells out its own condition.
const QString kAberto = QStringLiteral(
    "(STATUS_PROVIDENCIA in ('0', '2', '3', '6') or (REVENDA_PEDIDO <> REVENDA and STATUS_PROVIDENCIA = '1'))");

// Wraps the date in Pecas::TData so that the bound value carries its own type instead of going in
// as a bare TDateTime.
QVariant Data(TDateTime data) {
    return QVariant::fromValue(Pecas::TData{data});
}

// A null, an empty text and one made of blanks all count as having no order, so callers need just
// this one test before they use PEDIDO in a query.
bool SemPedido(const QVariant& pedido) {
    return pedido.isNull() || pedido.toString().trimmed().isEmpty();
}

}  // namespace

// Works out how much of an incoming line is to be reserved for the pending items of its order and
// leaves the result in pendenteEncontrado_ and pendenteComprometer_. Any operation other than 'N'
// is handed to CompromissoDevolvido, which works out the amount to give back instead.
void TTransacionaNF::PendentesComprometer(const TLinha& linha) {
    if (operacao_ != QLatin1String("N")) {
        CompromissoDevolvido(linha);
        return;
    }
    const QVariant pedido = linha.value(QStringLiteral("PEDIDO"));
    // On this return pendenteEncontrado_ and pendenteComprometer_ keep the values they had before
    // the call.
    if (!comprometePendente_ || SemPedido(pedido)) {
        return;
    }
    // When the line names the order's branch, pending items of other branches count too, but just
    // those in status 1, which means their goods have come in once and are still on the way to
    // them. Without that branch, the order is looked up under the invoice's own branch and only
    // pending items of that same branch count.
    const bool comRevenda = !linha.value(QStringLiteral("REVENDA_PEDIDO")).isNull();
    const QString status =
        comRevenda ? QStringLiteral("((PP.REVENDA = PIP.REVENDA and PP.STATUS_PROVIDENCIA in ('0', '2', '3', '5', "
                                    "'6')) or (PP.REVENDA <> PIP.REVENDA and PP.STATUS_PROVIDENCIA = '1'))")
                   : QStringLiteral("PP.REVENDA = PIP.REVENDA and PP.STATUS_PROVIDENCIA in ('0', '2', '3', '5')");
    // What the open pending items wait for, and no more, is committed: the rest of the line is free stock.
    const auto pendentes = Linhas(
        QStringLiteral(
            "select count(*) N, coalesce(sum(PP.QUANTIDADE), 0) QUANTIDADE from PEC_ITEM_PEDIDO PIP, "
            "OFI_PECA_PENDENTE PP where PP.EMPRESA = "
            "PIP.EMPRESA and PP.PEDIDO = PIP.PEDIDO and PP.ITEM_ESTOQUE = PIP.ITEM_ESTOQUE and "
            "PP.REVENDA_PEDIDO = PIP.REVENDA and PIP.EMPRESA = :EMPRESA and PIP.REVENDA = :REVENDA and "
            "PIP.PEDIDO = :PEDIDO and PIP.ITEM_ESTOQUE = :ITEM and ") +
            status,
        Item(item_, {{QStringLiteral("PEDIDO"), pedido},
                     {QStringLiteral("REVENDA"), comRevenda ? linha.value(QStringLiteral("REVENDA_PEDIDO"))
                                                            : QVariant(chave_.Revenda)}}));
    // The row count is read apart from the sum, so pending items whose quantities add up to zero
    // still count as found.
    pendenteEncontrado_ = !pendentes.empty() && pendentes.front().value(QStringLiteral("N")).toInt() > 0;
    // Only entries commit stock. With a line of 10 and 4 units pending, 4 are committed and 6 stay
    // free; with 15 pending, the line's 10 is the limit. An exit gets 0 even when pending items
    // were found.
    pendenteComprometer_ =
        tipo_ == QLatin1String("E") && pendenteEncontrado_
            ? std::min(quantidade_, pendentes.front().value(QStringLiteral("QUANTIDADE")).toDouble())
            : 0;
}

// A reversal gives back what the posting of an entry committed to the order's pending items and still
// holds: what they wait for, at most the line's quantity, less what their arrival already released.
void TTransacionaNF::CompromissoDevolvido(const TLinha& linha) {
    // Cleared before any test, so a line without an order, an exit or a run that commits nothing
    // gives back 0 rather than the amount of the line before.
    compromissoDevolvido_ = 0;
    const QVariant pedido = linha.value(QStringLiteral("PEDIDO"));
    if (!comprometePendente_ || tipo_ != QLatin1String("E") || SemPedido(pedido)) {
        return;
    }
    // A line that doesn't name the order's branch is taken to have its order in the invoice's own
    // branch, the same fallback PendentesComprometer uses.
    const QVariant revendaPedido = linha.value(QStringLiteral("REVENDA_PEDIDO")).isNull()
                                       ? QVariant(chave_.Revenda)
                                       : linha.value(QStringLiteral("REVENDA_PEDIDO"));
    // The sum has no condition on status: by the time of a reversal the pending items may have
    // been announced, served or put back to waiting, and all of them took part in the commitment.
    const double pendente =
        Valor(QStringLiteral(
                  "select coalesce(sum(QUANTIDADE), 0) from OFI_PECA_PENDENTE where EMPRESA = :EMPRESA and "
                  "REVENDA_PEDIDO = :REVENDA and PEDIDO = :PEDIDO and ITEM_ESTOQUE = :ITEM"),
              Item(item_, {{QStringLiteral("PEDIDO"), pedido}, {QStringLiteral("REVENDA"), revendaPedido}}))
            .toDouble();
    // A reference into the map, so that what is used here is also taken off the stored amount; an
    // item not in the map starts at 0. DevolvePendentes clears and fills this map, so it has to
    // run before this method for the amounts to belong to the current reversal.
    double& liberado = liberadosNaChegada_[item_];
    const double comprometido = std::min(quantidade_, pendente);
    // With a line of 10, 8 units pending and 5 already released, comprometido is 8, jaLiberado is
    // 5 and 3 are given back. The stored amount drops to 0, so a second line of the same item
    // doesn't deduct those 5 again.
    const double jaLiberado = std::min(liberado, comprometido);
    liberado -= jaLiberado;
    compromissoDevolvido_ = comprometido - jaLiberado;
}

// Settles the line's quantity against its purchase order on a posting, or takes it back on any
// other operation. It also records in baixadoAntes_ what had been settled before this line, which
// ChegadaPendentes needs to tell how much earlier stock is still unassigned.
void TTransacionaNF::BaixaPedido(const TLinha& linha) {
    const QVariant pedido = linha.value(QStringLiteral("PEDIDO"));
    if (SemPedido(pedido)) {
        // Without an order there is no settled quantity to read, so the committed quantity stands
        // in for it.
        baixadoAntes_ = comprometido_;
        return;
    }
    const QVariant revendaPedido = linha.value(QStringLiteral("REVENDA_PEDIDO")).isNull()
                                       ? linha.value(QStringLiteral("REVENDA"))
                                       : linha.value(QStringLiteral("REVENDA_PEDIDO"));
    // Has to be read before the updates below, which change QTDE_BAIXADA; afterwards the figure
    // would include this line's own quantity. Order lines in SITUACAO 9 are left out of the sum.
    baixadoAntes_ = Valor(QStringLiteral("select coalesce(sum(QTDE_BAIXADA), 0) from PEC_ITEM_PEDIDO where EMPRESA = "
                                         ":EMPRESA and REVENDA = :REVENDA and PEDIDO = :PEDIDO and ITEM_ESTOQUE = :ITEM "
                                         "and coalesce(SITUACAO, ' ') <> '9'"),
                          Item(item_, {{QStringLiteral("PEDIDO"), pedido}}))
                        .toDouble();
    const auto valores = Item(item_, {{QStringLiteral("PEDIDO"), pedido},
                                      {QStringLiteral("REVENDA"), revendaPedido},
                                      {QStringLiteral("QTD"), quantidade_},
                                      {QStringLiteral("MOVIMENTO"), Data(movimento_)}});
    const QString linhaPedido =
        QStringLiteral(" where EMPRESA = :EMPRESA and REVENDA = :REVENDA and PEDIDO = :PEDIDO and ITEM_ESTOQUE = :ITEM");
    if (operacao_ == QLatin1String("N")) {
        // Settling the whole remainder (or more) closes the line at exactly what was ordered.
        Exec(QStringLiteral("update PEC_ITEM_PEDIDO set QTDE_BAIXADA = QTDE_PEDIDA, SITUACAO = '3', DTA_BAIXA = "
                            ":MOVIMENTO") +
                 linhaPedido + QStringLiteral(" and QTDE_PEDIDA - coalesce(QTDE_BAIXADA, 0) <= :QTD"),
             valores);
        // Must stay after the closing update. With 10 ordered, 2 settled and 5 arriving, the first
        // update passes (8 remain, more than 5) and this one sets 7. In the reverse order the line
        // would first go to 7, and the closing update would then see 3 remaining against 5 and
        // close it at 10. A line closed above is not matched here, as its ordered and settled
        // quantities are now equal.
        Exec(QStringLiteral("update PEC_ITEM_PEDIDO set QTDE_BAIXADA = coalesce(QTDE_BAIXADA, 0) + :QTD, SITUACAO = "
                            "'2', DTA_BAIXA = :MOVIMENTO") +
                 linhaPedido + QStringLiteral(" and QTDE_PEDIDA > coalesce(QTDE_BAIXADA, 0) + :QTD"),
             valores);
        return;
    }
    // A reversal gives back the invoice's own quantity and keeps what other invoices settled.
    Exec(QStringLiteral("update PEC_ITEM_PEDIDO set QTDE_BAIXADA = case when coalesce(QTDE_BAIXADA, 0) - :QTD > 0 then "
                        "coalesce(QTDE_BAIXADA, 0) - :QTD else 0 end, SITUACAO = case when coalesce(QTDE_BAIXADA, 0) - "
                        ":QTD > 0.001 then '2' else '0' end, DTA_BAIXA = case when coalesce(QTDE_BAIXADA, 0) - :QTD > "
                        "0.001 then DTA_BAIXA else null end") +
             linhaPedido,
         valores);
    // The units are on order again, so the item's QTD_PEDIDA rises by the line's quantity. The
    // posting branch returns earlier and leaves that column alone.
    AtualizaItem(item_, QStringLiteral("QTD_PEDIDA = coalesce(QTD_PEDIDA, 0) + :QTD"), {{QStringLiteral("QTD"), quantidade_}});
}

// Marks one pending row as arrived. The row passed in must carry REVENDA, REVENDA_PEDIDO,
// STATUS_PROVIDENCIA, CONTATO and CONTADOR, because both the new status and the update's key come
// from it. colunaRevenda is joined into the SQL as text, since a column name can't be a bound
// parameter; ChegadaPendentes passes one of two fixed names.
void TTransacionaNF::AtualizaPendenteTotal(const TLinha& pendente, const QString& colunaRevenda) {
    QString status = QStringLiteral("5");
    if (pendente.value(QStringLiteral("REVENDA")) != pendente.value(QStringLiteral("REVENDA_PEDIDO"))) {
        // An item ordered through another branch arrives twice. For one waiting in branch 3 on an
        // order of branch 1, the first arrival moves status 2 to 1, and the next one finds it at 1
        // and moves it to 5. An item of the ordering branch itself goes straight to 5.
        status = pendente.value(QStringLiteral("STATUS_PROVIDENCIA")).toString() == QLatin1String("1")
                     ? QStringLiteral("5")
                     : QStringLiteral("1");
    }
    Exec(QStringLiteral("update OFI_PECA_PENDENTE set STATUS_PROVIDENCIA = :STATUS, DTA_ULT_ALT = :DATA where EMPRESA "
                        "= :EMPRESA and ") +
             colunaRevenda +
             QStringLiteral(" = :REVENDA and ITEM_ESTOQUE = :ITEM and CONTATO = :CONTATO and CONTADOR = :CONTADOR"),
         {{QStringLiteral("STATUS"), status},
          {QStringLiteral("DATA"), Data(DateOf(processamento_))},
          {QStringLiteral("EMPRESA"), chave_.Empresa},
          {QStringLiteral("REVENDA"), chave_.Revenda},
          {QStringLiteral("ITEM"), item_},
          {QStringLiteral("CONTATO"), pendente.value(QStringLiteral("CONTATO"))},
          {QStringLiteral("CONTADOR"), pendente.value(QStringLiteral("CONTADOR"))}});
}

// Marks a contact's pending rows for this order and item as partly met. There is no CONTADOR in
// the key, so it covers the contact's rows together; the status condition is what keeps those that
// AtualizaPendenteTotal has just moved to 5 or 1 from falling back to 6. Status 6 is still open,
// so a later invoice can complete them.
void TTransacionaNF::AtualizaPendenteParcial(int contato, const QVariant& pedido, const QString& colunaRevenda) {
    Exec(QStringLiteral("update OFI_PECA_PENDENTE set STATUS_PROVIDENCIA = '6', DTA_ULT_ALT = :DATA where EMPRESA = "
                        ":EMPRESA and ") +
             colunaRevenda +
             QStringLiteral(" = :REVENDA and ITEM_ESTOQUE = :ITEM and PEDIDO = :PEDIDO and CONTATO = :CONTATO and "
                            "STATUS_PROVIDENCIA in ('0', '2', '3', '6')"),
         Item(item_, {{QStringLiteral("DATA"), Data(DateOf(processamento_))},
                      {QStringLiteral("PEDIDO"), pedido},
                      {QStringLiteral("CONTATO"), contato}}));
}

// Hands the quantity received on this invoice to the pending items of the line's order. If it
// covers all of them, each is marked as arrived; if not, they are served by age of contact until
// it runs out. The contacts served in full and in part are gathered in lists and passed to
// AvisaChegada, which writes the notices.
void TTransacionaNF::ChegadaPendentes(const TLinha& linha) {
    const QVariant pedido = linha.value(QStringLiteral("PEDIDO"));
    const bool temPedido = !SemPedido(pedido);
    // Decides whose pending items are looked at: in subtype T, or without an order, those that
    // wait in this branch; otherwise those whose order was placed by this branch, wherever they
    // wait.
    const QString colunaRevenda = subtipo_ == QLatin1String("T") || !temPedido ? QStringLiteral("REVENDA")
                                                                                : QStringLiteral("REVENDA_PEDIDO");
    // Each contact list runs in parallel with its list of orders: entry i of one belongs to entry
    // i of the other. The one exception is when all open items are met, where a single order entry
    // serves the whole list of contacts.
    QStringList totais, totaisPedidos, parciais, parciaisPedidos;
    bool listaPedidos = false;
    if (temPedido) {
        // Adds up all rows of the invoice with this item and order, not just the current line, so
        // an item split over two lines of 3 and 4 is shared out as 7.
        const double recebido = Valor(QStringLiteral("select coalesce(sum(QUANTIDADE), 0) from FAT_MOVIMENTO_ITEM "
                                                     "where ITEM_ESTOQUE = :ITEM and PEDIDO = :PEDIDO and ") +
                                          kChaveCapa,
                                      Chave({{QStringLiteral("ITEM"), item_}, {QStringLiteral("PEDIDO"), pedido}}))
                                    .toDouble();
        // The invoice may hold the order only under the unmapped item: then there is nothing to hand out.
        listaPedidos = Valor(QStringLiteral("select count(*) from FAT_MOVIMENTO_ITEM where ITEM_ESTOQUE = :ITEM and "
                                            "PEDIDO = :PEDIDO and ") +
                                 kChaveCapa,
                             Chave({{QStringLiteral("ITEM"), item_}, {QStringLiteral("PEDIDO"), pedido}}))
                           .toInt() > 0;
        if (listaPedidos) {
            const QString selecao = QStringLiteral(" from OFI_PECA_PENDENTE where EMPRESA = :EMPRESA and ") +
                                    colunaRevenda +
                                    QStringLiteral(" = :REVENDA and ITEM_ESTOQUE = :ITEM and PEDIDO = :PEDIDO");
            const auto valores = Item(item_, {{QStringLiteral("PEDIDO"), pedido}});
            const double pendente =
                Valor(QStringLiteral("select coalesce(sum(QUANTIDADE), 0)") + selecao + QStringLiteral(" and ") + kAberto,
                      valores)
                    .toDouble();
            const double chegouAntes =
                Valor(QStringLiteral("select coalesce(sum(QUANTIDADE), 0)") + selecao +
                          QStringLiteral(" and STATUS_PROVIDENCIA = '5'"),
                      valores)
                    .toDouble();
            // What earlier invoices settled but no arrived item has taken. With 10 settled before
            // and 6 in status 5, 4 are free to make up a shortfall. If more is in status 5 than
            // was settled, the value is negative and makes the tests below stricter.
            double livre = baixadoAntes_ - chegouAntes;
            const QString linhasAbertas = QStringLiteral(
                "select EMPRESA, REVENDA, CONTATO, ITEM_ESTOQUE, CONTADOR, REVENDA_PEDIDO, STATUS_PROVIDENCIA, "
                "QUANTIDADE");
            if (pendente > kTolerancia) {
                // All open items are met if the received quantity covers them alone or together
                // with the free stock. With 10 pending, 8 received and 2 free, 8 reaches 10 - 2
                // and everything is marked; with 1 free it does not, and the items are served one
                // contact at a time.
                if (recebido >= pendente - kTolerancia || recebido >= pendente - livre - kTolerancia) {
                    const bool todos = recebido >= pendente - kTolerancia;
                    for (const TLinha& p : Linhas(linhasAbertas + selecao + QStringLiteral(" and ") + kAberto +
                                                      QStringLiteral(" order by CONTATO, CONTADOR"),
                                                  valores)) {
                        const QString status = p.value(QStringLiteral("STATUS_PROVIDENCIA")).toString();
                        // When the free stock had to help, items in status 1 are left out of the
                        // notices; when the received quantity is enough by itself, they are
                        // announced as well. Their status moves on in both cases.
                        if (todos || QStringLiteral("0236").contains(status)) {
                            totais << p.value(QStringLiteral("CONTATO")).toString();
                        }
                        AtualizaPendenteTotal(p, colunaRevenda);
                    }
                    // One entry is enough for any number of contacts, because AvisaChegada falls
                    // back to the first order when the list of orders is the shorter one.
                    if (!totais.isEmpty()) {
                        totaisPedidos << pedido.toString();
                    }
                } else {
                    double resto = recebido;
                    // The contact's date decides who is served first, with its number breaking
                    // ties. CAC_CONTATO is joined for that date and has some columns of the same
                    // name, hence the P. prefixes in place of kAberto. The queue has one row per
                    // pending row, so a contact with two pending rows comes up twice.
                    const auto fila = Linhas(
                        QStringLiteral("select P.CONTATO, P.QUANTIDADE QUANTIDADE_PEND, P.PEDIDO from OFI_PECA_PENDENTE "
                                       "P, CAC_CONTATO CC where CC.EMPRESA = P.EMPRESA and CC.REVENDA = P.REVENDA and "
                                       "CC.CONTATO = P.CONTATO and P.EMPRESA = :EMPRESA and P.") +
                            colunaRevenda +
                            QStringLiteral(" = :REVENDA and P.ITEM_ESTOQUE = :ITEM and P.PEDIDO = :PEDIDO and "
                                           "P.STATUS_PROVIDENCIA in ('0', '2', '3', '6') order by CC.DTA_CONTATO, "
                                           "CC.CONTATO"),
                        valores);
                    for (const TLinha& r : fila) {
                        if (resto <= kTolerancia) {
                            break;
                        }
                        const int contato = r.value(QStringLiteral("CONTATO")).toInt();
                        const double qtd = r.value(QStringLiteral("QUANTIDADE_PEND")).toDouble();
                        auto doContato = Item(item_, {{QStringLiteral("PEDIDO"), pedido}, {QStringLiteral("CONTATO"), contato}});
                        // Read again on every turn, as the updates of an earlier turn for the same
                        // contact may already have moved some of its rows to status 5, and those
                        // must not be served a second time.
                        const auto abertasContato = Linhas(linhasAbertas + selecao + QStringLiteral(" and ") + kAberto +
                                                               QStringLiteral(" and CONTATO = :CONTATO order by CONTADOR"),
                                                           doContato);
                        if (resto >= qtd - kTolerancia) {
                            for (const TLinha& p : abertasContato) {
                                if (resto <= 0) {
                                    break;
                                }
                                // Quantities are handed out in whole units: a pending 2.4 takes 2
                                // and a pending 2.5 takes 3, as std::round moves halves away from
                                // zero.
                                const double inteira = std::round(p.value(QStringLiteral("QUANTIDADE")).toDouble());
                                if (resto >= inteira) {
                                    totais << QString::number(contato);
                                    totaisPedidos << pedido.toString();
                                    AtualizaPendenteTotal(p, colunaRevenda);
                                } else {
                                    parciais << QString::number(contato);
                                    parciaisPedidos << pedido.toString();
                                    AtualizaPendenteParcial(contato, pedido, colunaRevenda);
                                }
                                // Also subtracted after a partial match, which drives the
                                // remainder below zero and so ends both loops. With 5 left and
                                // rows of 3 and 4, the first is met and leaves 2, the second is
                                // marked partial and leaves -2.
                                resto -= inteira;
                            }
                        } else if (resto >= qtd - livre - kTolerancia) {
                            // The free stock fills the gap and is reduced by it. With 3 left, 5
                            // wanted and 4 free, 3 is above 5 - 4, so the contact is met in full
                            // and 2 stay free. The remainder then falls to -2 and the queue ends.
                            livre -= qtd - resto;
                            totais << QString::number(contato);
                            totaisPedidos << pedido.toString();
                            for (const TLinha& p : abertasContato) {
                                AtualizaPendenteTotal(p, colunaRevenda);
                            }
                            resto -= qtd;
                        } else {
                            // The first contact that can't be met, even with the free stock, gets
                            // the partial mark. Taking its full quantity off leaves the remainder
                            // negative, so the contacts behind it are not touched.
                            parciais << QString::number(contato);
                            parciaisPedidos << pedido.toString();
                            resto -= qtd;
                            AtualizaPendenteParcial(contato, pedido, colunaRevenda);
                        }
                    }
                }
            }
        }
    }
    // Called even when nothing was handed out. The last argument is false both when the line has
    // no order and when the invoice doesn't hold the order under this item, and that lets
    // AvisaChegada use its rule for arrivals without an order.
    AvisaChegada(totais, totaisPedidos, parciais, parciaisPedidos, colunaRevenda, temPedido && listaPedidos);
}

// Finds a time for a new notice so that no two messages share the same time, sender and recipient.
// The result stays in horaMensagem_, so successive calls go further back and the notices of one
// run get different times among themselves too.
TDateTime TTransacionaNF::HoraLivreMensagem(int origem, int destino) {
    // Steps back from the last notice time of the run, never from a moved processing date.
    do {
        // A TDateTime counts in days, so 1/86400 is one second. The step comes before the test,
        // which means the time last handed out is never offered again.
        horaMensagem_ -= 1.0 / 86400.0;
    } while (Valor(QStringLiteral("select count(*) from GER_MENSAGEM where DTA_MENSAGEM = :DATA and USUARIO_ORIGEM = "
                                  ":ORIGEM and USUARIO_DESTINO = :DESTINO"),
                   {{QStringLiteral("DATA"), Data(horaMensagem_)},
                    {QStringLiteral("ORIGEM"), origem},
                    {QStringLiteral("DESTINO"), destino}})
                 .toInt() > 0);
    return horaMensagem_;
}

// Writes the arrival messages in three steps: find who receives copies, build one list of notices
// from the contacts passed in or, without an order, from the item's waiting contacts, then send
// each notice to its main recipient and to the copies. It also queues the SMS entries. It changes
// no pending item, so the statuses must already be set when it is called.
void TTransacionaNF::AvisaChegada(const QStringList& totais, const QStringList& totaisPedidos,
                                  const QStringList& parciais, const QStringList& parciaisPedidos,
                                  const QString& colunaRevenda, bool temPedido) {
    const auto parametros = Linhas(QStringLiteral("select TIPO_AVISO_RECEBIMENTO, NOTIFICACAO_SEM_PEDIDO, "
                                                  "USUARIO_NOTIFICACAO_SEM_PEDIDO from PEC_PARAMETRO where EMPRESA = "
                                                  ":EMPRESA and REVENDA = :REVENDA"),
                                   Chave());
    // A branch without a parameter row gives empty settings. Notices without an order still go out
    // then, as just 'N' stops them, while the redirect to a fixed user needs an explicit 'S'.
    const TLinha parametro = parametros.empty() ? TLinha() : parametros.front();
    const QString tipoAviso = parametro.value(QStringLiteral("TIPO_AVISO_RECEBIMENTO")).toString();
    const QString semPedido = parametro.value(QStringLiteral("NOTIFICACAO_SEM_PEDIDO")).toString();
    const QVariant usuarioSemPedido = parametro.value(QStringLiteral("USUARIO_NOTIFICACAO_SEM_PEDIDO"));
    // Recipients of the copies: none without an order list.
    std::vector<int> copias;
    if (temPedido) {
        // Both lists hold the same order when filled, so the first entry will do. If both are
        // empty, value(0) yields an empty text instead of failing.
        const QString pedido = !totaisPedidos.isEmpty() ? totaisPedidos.front() : parciaisPedidos.value(0);
        QString sql;
        // With 'U' the copies go to those concerned: the user of the purchase order and those who
        // requested the pending item. They must also have NOTIFICACAO_PECA set to 'S' in this
        // branch.
        if (tipoAviso == QLatin1String("U")) {
            sql = QStringLiteral(
                "select U.USUARIO from GER_USUARIO_REVENDA U where U.EMPRESA = :EMPRESA and U.REVENDA = :REVENDA and "
                "U.NOTIFICACAO_PECA = 'S' and (U.USUARIO in (select P.USUARIO from PEC_PEDIDO P where P.EMPRESA = "
                ":EMPRESA and P.REVENDA = :REVENDA and P.PEDIDO = :PEDIDO) or U.USUARIO in (select "
                "PP.USUARIO_SOLICITANTE from OFI_PECA_PENDENTE PP where PP.EMPRESA = :EMPRESA and PP.PEDIDO = :PEDIDO "
                "and PP.ITEM_ESTOQUE = :ITEM and PP.") +
                  colunaRevenda + QStringLiteral(" = U.REVENDA)) order by U.USUARIO");
        } else {
            // 'U' was dealt with above, so in practice the condition on TIPO_AVISO_RECEBIMENTO
            // lets 'T' through and any other setting returns no rows, which means no copies. For
            // 'T', every user of the branch who accepts part notices gets one.
            sql = QStringLiteral("select U.USUARIO from GER_USUARIO_REVENDA U, PEC_PARAMETRO P where P.EMPRESA = "
                                 "U.EMPRESA and P.REVENDA = U.REVENDA and P.TIPO_AVISO_RECEBIMENTO in ('T', 'U') and "
                                 "U.EMPRESA = :EMPRESA and U.REVENDA = :REVENDA and U.NOTIFICACAO_PECA = 'S' order by "
                                 "U.USUARIO");
        }
        for (const TLinha& u : Linhas(sql, Item(item_, {{QStringLiteral("PEDIDO"), pedido}}))) {
            copias.push_back(u.value(QStringLiteral("USUARIO")).toInt());
        }
    }
    const auto itens = Linhas(QStringLiteral("select ITEM_ESTOQUE_PUB, DES_ITEM_ESTOQUE from PEC_ITEM_ESTOQUE where "
                                             "EMPRESA = :EMPRESA and ITEM_ESTOQUE = :ITEM"),
                              Item(item_));
    const QString publico = itens.empty() ? QString() : itens.front().value(QStringLiteral("ITEM_ESTOQUE_PUB")).toString();
    const QString descricao = itens.empty() ? QString() : itens.front().value(QStringLiteral("DES_ITEM_ESTOQUE")).toString();

    // One message to be written. The tipo is TOTAL or PARCIAL and selects the subject and the
    // ending of the text.
    struct TAviso {
        qint64 contato;
        QString pedido, observacao, tipo;
    };
    std::vector<TAviso> avisos;
    const QString colunas = QStringLiteral(
        "select distinct CONTATO, PEDIDO, OBSERVACAO from OFI_PECA_PENDENTE where EMPRESA = :EMPRESA and ");
    // Turns a list of contacts into notices by reading back their pending rows. Order i goes with
    // contact i; when the list of orders is shorter, its first entry is used for the rest.
    auto junta = [&](const QStringList& contatos, const QStringList& pedidos, const QString& tipo) {
        for (int i = 0; i < contatos.size(); ++i) {
            for (const TLinha& r : Linhas(colunas + colunaRevenda +
                                              QStringLiteral(" = :REVENDA and ITEM_ESTOQUE = :ITEM and CONTATO = "
                                                             ":CONTATO and PEDIDO = :PEDIDO"),
                                          Item(item_, {{QStringLiteral("CONTATO"), contatos.at(i)},
                                                       {QStringLiteral("PEDIDO"), pedidos.value(i, pedidos.value(0))}}))) {
                // A contact with several pending rows appears in the lists more than once but gets
                // one notice of each type, with the order and remark of the first row found. The
                // same contact can still have both a TOTAL and a PARCIAL notice.
                const bool repetido = std::any_of(avisos.begin(), avisos.end(), [&](const TAviso& a) {
                    return a.contato == r.value(QStringLiteral("CONTATO")).toLongLong() && a.tipo == tipo;
                });
                if (!repetido) {
                    avisos.push_back({r.value(QStringLiteral("CONTATO")).toLongLong(),
                                      r.value(QStringLiteral("PEDIDO")).toString(),
                                      r.value(QStringLiteral("OBSERVACAO")).toString(), tipo});
                }
            }
        }
    };
    if (!totais.isEmpty() || !parciais.isEmpty()) {
        junta(totais, totaisPedidos, QStringLiteral("TOTAL"));
        junta(parciais, parciaisPedidos, QStringLiteral("PARCIAL"));
    } else if (!temPedido && semPedido != QLatin1String("N")) {
        // Without an order nothing was assigned to anyone, so each waiting row of the item in this
        // branch is told of the arrival, as a TOTAL notice. Rows in status 5 are included, and no
        // status is changed.
        for (const TLinha& r : Linhas(QStringLiteral("select CONTATO, PEDIDO, OBSERVACAO from OFI_PECA_PENDENTE where "
                                                     "EMPRESA = :EMPRESA and ") +
                                          colunaRevenda +
                                          QStringLiteral(" = :REVENDA and ITEM_ESTOQUE = :ITEM and STATUS_PROVIDENCIA "
                                                         "in ('0', '2', '3', '5') order by CONTATO"),
                                      Item(item_))) {
            avisos.push_back({r.value(QStringLiteral("CONTATO")).toLongLong(), r.value(QStringLiteral("PEDIDO")).toString(),
                              r.value(QStringLiteral("OBSERVACAO")).toString(), QStringLiteral("TOTAL")});
        }
    }
    auto semApostrofo = [](QString texto) { return texto.remove(QLatin1Char('\'')); };
    for (const TAviso& aviso : avisos) {
        // The suffix begins with a closing bracket and ends with an open value because it is set
        // into the middle of the sentence below, where the text before it has left a bracket open
        // and the text after it closes the last one.
        QString sufixo = aviso.pedido.isEmpty() ? QString() : QStringLiteral("] DO PEDIDO [") + semApostrofo(aviso.pedido);
        if (Aplicacao && Aplicacao->Marca() == QLatin1String("CUMI")) {
            sufixo += QStringLiteral("] OBSERVACAO [") + semApostrofo(aviso.observacao);
        }
        const auto contatos = Linhas(QStringLiteral("select USUARIO_ABRIU, CLIENTE from CAC_CONTATO where EMPRESA = "
                                                    ":EMPRESA and REVENDA = :REVENDA and CONTATO = :CONTATO"),
                                     Chave({{QStringLiteral("CONTATO"), aviso.contato}}));
        // A contact not found in this branch gives 0 for both the recipient and the client. A
        // client of 0 keeps the notice out of the SMS queue further down.
        int destino = contatos.empty() ? 0 : contatos.front().value(QStringLiteral("USUARIO_ABRIU")).toInt();
        const int cliente = contatos.empty() ? 0 : contatos.front().value(QStringLiteral("CLIENTE")).toInt();
        // The fixed user takes the place of whoever opened the contact. The test looks at the
        // settings alone, so despite the column names it also applies to notices that do have an
        // order.
        if (semPedido == QLatin1String("S") && !usuarioSemPedido.toString().isEmpty()) {
            destino = usuarioSemPedido.toInt();
        }
        const QString nome = Valor(QStringLiteral("select NOME from FAT_CLIENTE where CLIENTE = :CLIENTE"),
                                   {{QStringLiteral("CLIENTE"), cliente}})
                                 .toString();
        const bool total = aviso.tipo == QLatin1String("TOTAL");
        const QString assunto = total ? QStringLiteral("CHEGADA DE ITEM PENDENTE")
                                      : QStringLiteral("CHEGADA PARCIAL DE ITEM PENDENTE");
        // For item A1, description FILTRO, order 77 and contact 5, a full arrival reads: ITEM [A1
        // - FILTRO] DO PEDIDO [77] PENDENTE CONFORME CONTATO [5] CLIENTE [name] DEU ENTRADA NO
        // ESTOQUE.
        const QString texto = QStringLiteral("ITEM [") + publico + QStringLiteral(" - ") + semApostrofo(descricao) +
                              sufixo + QStringLiteral("] PENDENTE CONFORME CONTATO [") +
                              QString::number(aviso.contato) + QStringLiteral("] CLIENTE [") + semApostrofo(nome) +
                              (total ? QStringLiteral("] DEU ENTRADA NO ESTOQUE.")
                                     : QStringLiteral("] DEU ENTRADA PARCIAL NO ESTOQUE."));
        // Each recipient gets a row with its own time, because HoraLivreMensagem is asked again on
        // every call.
        auto grava = [&](int para) {
            Exec(QStringLiteral("insert into GER_MENSAGEM (DTA_MENSAGEM, USUARIO_ORIGEM, USUARIO_DESTINO, ASSUNTO, "
                                "MENSAGEM, SITUACAO) values (:DATA, :ORIGEM, :DESTINO, :ASSUNTO, :MENSAGEM, 'N')"),
                 {{QStringLiteral("DATA"), Data(HoraLivreMensagem(usuarioCapa_, para))},
                  {QStringLiteral("ORIGEM"), usuarioCapa_},
                  {QStringLiteral("DESTINO"), para},
                  {QStringLiteral("ASSUNTO"), assunto},
                  {QStringLiteral("MENSAGEM"), texto}});
        };
        grava(destino);
        // For this brand, a full arrival also flags the contact's counter lines of the item
        // through DEMANDA_CRIADA. A partial arrival leaves them as they are.
        if (total && Aplicacao && Aplicacao->Marca() == QLatin1String("ZRVK")) {
            Exec(QStringLiteral("update PEC_PECA_BALCAO set DEMANDA_CRIADA = 'X' where EMPRESA = :EMPRESA and REVENDA "
                                "= :REVENDA and ATENDE_BALCAO = :CONTATO and ITEM_ESTOQUE = :ITEM"),
                 Item(item_, {{QStringLiteral("CONTATO"), aviso.contato}}));
        }
        // The SMS is owed, not sent: it goes once the posting is committed.
        if (cliente > 0) {
            // Queued once per notice, whether full or partial, and not once per copy. The entry
            // carries the invoice key along, so it can be handled later without the state of this
            // run.
            avisosSMS_.push_back({chave_.Empresa, chave_.Revenda, cliente, descricao, chave_.NotaFiscal, chave_.Serie,
                                  chave_.Transacao, chave_.Contador});
        }
        for (int copia : copias) {
            // The main recipient may also be on the copy list and already has the message.
            if (copia != destino) {
                grava(copia);
            }
        }
    }
}

// Puts back the pending items of the lines' orders that the posting announced or served, oldest
// contact first, while the line's quantity lasts: a served item gives back its counter commitment or
// its workshop request, and every one waits again (status 3).
void TTransacionaNF::DevolvePendentes() {
    // Starts the record of this reversal afresh. CompromissoDevolvido later deducts these amounts,
    // and leftovers from another invoice would make it give back too little.
    liberadosNaChegada_.clear();
    for (const TLinha& linha : linhas_) {
        // Lines without an order or its branch have no pending items to put back, and those with
        // CONFERENCIA 'S' are passed over too. AtualizaItensPendentes applies the same test, so
        // posting and reversal deal with the same lines.
        if (linha.value(QStringLiteral("REVENDA_PEDIDO")).isNull() || SemPedido(linha.value(QStringLiteral("PEDIDO"))) ||
            linha.value(QStringLiteral("CONFERENCIA")).toString() == QLatin1String("S")) {
            continue;
        }
        const int item = linha.value(QStringLiteral("ITEM_ESTOQUE")).toInt();
        const auto pendentes = Linhas(
            QStringLiteral(
                "select CONTATO, NRO_OS, NRO_SOLICITACAO, NRO_LANCAMENTO, CONTADOR, QUANTIDADE, "
                "STATUS_PROVIDENCIA from OFI_PECA_PENDENTE where EMPRESA = :EMPRESA and REVENDA = :REVENDA "
                "and PEDIDO = :PEDIDO and ITEM_ESTOQUE = :ITEM and STATUS_PROVIDENCIA in ('5', '6', '7', "
                "'8') order by CONTATO, CONTADOR"),
            {{QStringLiteral("EMPRESA"), chave_.Empresa},
             {QStringLiteral("REVENDA"), linha.value(QStringLiteral("REVENDA_PEDIDO"))},
             {QStringLiteral("PEDIDO"), linha.value(QStringLiteral("PEDIDO"))},
             {QStringLiteral("ITEM"), item}});
        double resto = linha.value(QStringLiteral("QUANTIDADE")).toDouble();
        for (const TLinha& p : pendentes) {
            if (resto <= kTolerancia) {
                break;
            }
            const double qtdPendente = p.value(QStringLiteral("QUANTIDADE")).toDouble();
            // A pending item gets its full quantity if that is clearly below what is left,
            // otherwise all that is left. With 10 on the line and items of 4 and 8, the first
            // takes 4 and the second 6. The margin of 0.002 avoids crumbs: an item of 5.999
            // against 6 takes the whole 6 and leaves exactly 0.
            const double quantidade = qtdPendente < resto - 0.002 ? qtdPendente : resto;
            // Served (7) or handed back to stock for a closed counter sale (8): the arrival released
            // their commitment.
            const QString status = p.value(QStringLiteral("STATUS_PROVIDENCIA")).toString();
            if (status == QLatin1String("7") || status == QLatin1String("8")) {
                liberadosNaChegada_[item] += quantidade;
            }
            DevolvePendente(p, item, quantidade);
            resto -= quantidade;
        }
    }
}

// Puts one pending item back to waiting. An item without a service order belongs to a counter
// sale, one with a service order to a workshop request. If it had been served and the sale or
// service order is still open, the reserved stock is released first; in all cases the row ends in
// status 3 with no conclusion date.
void TTransacionaNF::DevolvePendente(const TLinha& p, int item, double quantidadeLinha) {
    // The statements below all work on the company and branch of the session, not on those of the
    // invoice key.
    const std::vector<std::pair<QString, QVariant>> sessao = {
        {QStringLiteral("EMPRESA"), Aplicacao->Empresa}, {QStringLiteral("REVENDA"), Aplicacao->Revenda}};
    double quantidade = quantidadeLinha;
    const qint64 contato = p.value(QStringLiteral("CONTATO")).toLongLong();
    const QString status = p.value(QStringLiteral("STATUS_PROVIDENCIA")).toString();
    // Only a served item (7) had its counter line or its workshop request filled.
    const bool servido = status == QLatin1String("7");
    // Builds the parameters common to all statements here and adds them to the ones passed in.
    // quantidade is captured by reference, so :QTD is the value at the moment of the call, and a
    // list built earlier keeps the older one.
    auto valores = [&](std::vector<std::pair<QString, QVariant>> extra) {
        extra.insert(extra.end(), sessao.begin(), sessao.end());
        extra.emplace_back(QStringLiteral("CONTATO"), contato);
        extra.emplace_back(QStringLiteral("ITEM"), item);
        extra.emplace_back(QStringLiteral("CONTADOR"), p.value(QStringLiteral("CONTADOR")));
        extra.emplace_back(QStringLiteral("QTD"), quantidade);
        return extra;
    };
    const QString pendente = QStringLiteral(
        " where EMPRESA = :EMPRESA and REVENDA = :REVENDA and CONTATO = :CONTATO "
        "and ITEM_ESTOQUE = :ITEM and CONTADOR = :CONTADOR");
    const QString aguarda =
        QStringLiteral("update OFI_PECA_PENDENTE set DTA_CONCLUSAO = null, STATUS_PROVIDENCIA = '3'");
    if (p.value(QStringLiteral("NRO_OS")).toInt() < 1) {
        // A contact number below 1 counts as closed without asking the database. For a closed sale
        // the counter line and the item's balance stay untouched and just the pending row goes
        // back to waiting.
        const bool fechado =
            contato < 1 || Valor(QStringLiteral("select SITUACAO from CAC_CONTATO where EMPRESA = "
                                                ":EMPRESA and REVENDA = :REVENDA and CONTATO = "
                                                ":CONTATO"),
                                 valores({}))
                                   .toString() == QLatin1String("F");
        if (servido && !fechado) {
            // Adds the key of the counter line: the pending item's NRO_LANCAMENTO is the ORDEM of
            // its line in PEC_PECA_BALCAO.
            const auto linhaBalcao = [&] {
                return valores({{QStringLiteral("ORDEM"), p.value(QStringLiteral("NRO_LANCAMENTO"))}});
            };
            const auto balcao =
                Linhas(QStringLiteral("select QUANTIDADE, QTDE_COMPROMETIDA from PEC_PECA_BALCAO "
                                      "where EMPRESA = :EMPRESA and REVENDA = :REVENDA and "
                                      "ATENDE_BALCAO = :CONTATO and ITEM_ESTOQUE = :ITEM and ORDEM = "
                                      ":ORDEM"),
                       linhaBalcao());
            const double qtdBalcao =
                balcao.empty() ? 0 : balcao.front().value(QStringLiteral("QUANTIDADE")).toDouble();
            const double comprometida =
                balcao.empty() ? 0 : balcao.front().value(QStringLiteral("QTDE_COMPROMETIDA")).toDouble();
            if (comprometida > 0 && comprometida < qtdBalcao && status == QLatin1String("6")) {
                quantidade = comprometida;
            }
            Exec(QStringLiteral(
                     "update PEC_PECA_BALCAO set COMPROMETIDO = 'N', QTDE_COMPROMETIDA = "
                     "coalesce(QTDE_COMPROMETIDA, 0) - :QTD where EMPRESA = :EMPRESA and REVENDA = "
                     ":REVENDA and ATENDE_BALCAO = :CONTATO and ITEM_ESTOQUE = :ITEM and ORDEM = :ORDEM"),
                 linhaBalcao());
            auto disponivel = linhaBalcao();
            disponivel.emplace_back(
                QStringLiteral("DISPONIVEL"),
                dmGeral->MovimentaItem(Aplicacao->Empresa, Aplicacao->Revenda, item,
                                       QStringLiteral("DISPONIVEL"), QStringLiteral("BALCAO"), 0, false));
            Exec(QStringLiteral(
                     "update PEC_PECA_BALCAO set QTDE_DISPONIVEL = :DISPONIVEL where EMPRESA = :EMPRESA "
                     "and REVENDA = :REVENDA and ATENDE_BALCAO = :CONTATO and ITEM_ESTOQUE = :ITEM and "
                     "ORDEM = :ORDEM"),
                 disponivel);
            // The branch balance drops by the same :QTD as the counter line's QTDE_COMPROMETIDA
            // above. The two have to change together, or QTD_NEGOCIACAO would keep stock reserved
            // that no counter line holds.
            Exec(QStringLiteral(
                     "update PEC_ITEM_REVENDA set QTD_NEGOCIACAO = coalesce(QTD_NEGOCIACAO, 0) - :QTD "
                     "where EMPRESA = :EMPRESA and REVENDA = :REVENDA and ITEM_ESTOQUE = :ITEM"),
                 valores({}));
        }
        Exec(aguarda + pendente, valores({}));
        return;
    }
    // The server is asked about the service order only for a served item, thanks to the order of
    // the operands. If the service order is closed, its parts stay as they are.
    if (servido && !servidor_.OrdemServicoFechada(contato, p.value(QStringLiteral("NRO_OS")).toInt(),
                                                  p.value(QStringLiteral("NRO_SOLICITACAO")).toInt())) {
        const auto solicitada =
            valores({{QStringLiteral("SOLICITACAO"), p.value(QStringLiteral("NRO_SOLICITACAO"))},
                     {QStringLiteral("LANCAMENTO"), p.value(QStringLiteral("NRO_LANCAMENTO"))}});
        const auto solicitadas =
            Linhas(QStringLiteral(
                       "select QUANTIDADE, QTD_ALOCADA from OFI_PECA_SOLICITADA where EMPRESA = :EMPRESA "
                       "and REVENDA = :REVENDA and CONTATO = :CONTATO and NRO_SOLICITACAO = :SOLICITACAO and "
                       "NRO_LANCAMENTO = :LANCAMENTO"),
                   solicitada);
        const double pedida = solicitadas.empty() ? 0 : solicitadas.front().value(QStringLiteral("QUANTIDADE")).toDouble();
        const double alocada = solicitadas.empty() ? 0 : solicitadas.front().value(QStringLiteral("QTD_ALOCADA")).toDouble();
        if (alocada > 0 && alocada < pedida && status == QLatin1String("6")) {
            quantidade = alocada;
        }
        // The next two statements depend on this one finding a request in SITUACAO 2. Since it
        // also moves the request to 4, the same request can't match again, and so its parts line
        // isn't deleted or QTD_ORCADA reduced when there was nothing left to take back.
        if (Exec(QStringLiteral("update OFI_PECA_SOLICITADA set SITUACAO = 4, QTD_ALOCADA = coalesce(QTD_ALOCADA, 0) - "
                                ":QTD where EMPRESA = :EMPRESA and REVENDA = :REVENDA and CONTATO = :CONTATO and "
                                "ITEM_ESTOQUE = :ITEM and SITUACAO = 2"),
                 valores({})) > 0) {
            Exec(QStringLiteral("delete from OFI_PECA_OS where EMPRESA = :EMPRESA and REVENDA = :REVENDA and CONTATO = "
                                ":CONTATO and NRO_SOLICITACAO = :SOLICITACAO and NRO_LANCAMENTO_SOL = :LANCAMENTO"),
                 valores({{QStringLiteral("SOLICITACAO"), p.value(QStringLiteral("NRO_SOLICITACAO"))},
                          {QStringLiteral("LANCAMENTO"), p.value(QStringLiteral("NRO_LANCAMENTO"))}}));
            // Counterpart of the QTD_NEGOCIACAO update in the counter sale branch: stock reserved
            // for the workshop is kept in QTD_ORCADA instead.
            Exec(QStringLiteral(
                     "update PEC_ITEM_REVENDA set QTD_ORCADA = coalesce(QTD_ORCADA, 0) - :QTD where EMPRESA "
                     "= :EMPRESA and REVENDA = :REVENDA and ITEM_ESTOQUE = :ITEM"),
                 valores({}));
        }
    }
    Exec(aguarda + pendente, valores({}));
}

// Passes each line's received quantity on to the server, which updates the pending items of the
// order. comprometePendente_ goes along, so the server knows whether this run commits stock to
// them.
void TTransacionaNF::AtualizaItensPendentes() {
    for (const TLinha& linha : linhas_) {
        if (linha.value(QStringLiteral("REVENDA_PEDIDO")).isNull() || SemPedido(linha.value(QStringLiteral("PEDIDO"))) ||
            linha.value(QStringLiteral("CONFERENCIA")).toString() == QLatin1String("S")) {
            continue;
        }
        // The total of the invoice for this item and order, as in ChegadaPendentes, not the
        // quantity of the single line.
        const double quantidade =
            Valor(QStringLiteral("select coalesce(sum(QUANTIDADE), 0) from FAT_MOVIMENTO_ITEM where ITEM_ESTOQUE = "
                                 ":ITEM and PEDIDO = :PEDIDO and ") +
                      kChaveCapa,
                  Chave({{QStringLiteral("ITEM"), linha.value(QStringLiteral("ITEM_ESTOQUE"))},
                         {QStringLiteral("PEDIDO"), linha.value(QStringLiteral("PEDIDO"))}}))
                .toDouble();
        servidor_.AtualizaItemPendente(chave_.Empresa, linha.value(QStringLiteral("REVENDA_PEDIDO")).toInt(),
                                       linha.value(QStringLiteral("ITEM_ESTOQUE")).toInt(),
                                       linha.value(QStringLiteral("PEDIDO")).toString(), quantidade,
                                       comprometePendente_);
    }
}

// Closes the counter sale behind the invoice: clears its lines, closes the contact and its
// attendance, and records the sale in the contact's history. The updates of contact and attendance
// are limited to ORIGEM 'P', so a contact of another origin keeps its state.
void TTransacionaNF::FechaVendaBalcao() {
    const auto contato = Chave({{QStringLiteral("CONTATO"), contato_},
                                {QStringLiteral("DATA"), Data(DateOf(processamento_))}});
    // The counter lines are removed only when the sale is not split by taxation; otherwise they
    // stay in place, although the contact is closed below in either case. The server call has to
    // come before the delete, as the lines can't be read afterwards.
    if (maisDeUmaTributacao_ == QLatin1String("N")) {
        servidor_.GuardaPecasBalcaoNFEmitida(chave_.Empresa, chave_.Revenda, QString::number(contato_), -1);
        Exec(QStringLiteral("delete from PEC_PECA_BALCAO where EMPRESA = :EMPRESA and REVENDA = :REVENDA and "
                            "ATENDE_BALCAO = :CONTATO"),
             contato);
    }
    Exec(QStringLiteral("update CAC_CONTATO set SITUACAO = 'F', RESULTADO = 'R', DTA_FECHAMENTO = :DATA where EMPRESA = "
                        ":EMPRESA and REVENDA = :REVENDA and CONTATO = :CONTATO and ORIGEM = 'P'"),
         contato);
    Exec(QStringLiteral("update OFI_ATENDIMENTO set SITUACAO = 9 where EMPRESA = :EMPRESA and REVENDA = :REVENDA and "
                        "CONTATO = :CONTATO and ORIGEM = 'P'"),
         contato);
    const auto abertura = Linhas(QStringLiteral("select USUARIO_ABRIU, FORMA_CONTATO from CAC_CONTATO where EMPRESA = "
                                                ":EMPRESA and REVENDA = :REVENDA and CONTATO = :CONTATO and ORIGEM = 'P'"),
                                 contato);
    // The history entry needs both a user and a form of contact. If the contact isn't found or
    // either value is zero or null, the method ends here, with the closing updates already made.
    if (abertura.empty() || abertura.front().value(QStringLiteral("USUARIO_ABRIU")).toInt() <= 0 ||
        abertura.front().value(QStringLiteral("FORMA_CONTATO")).toInt() <= 0) {
        return;
    }
    auto valores = contato;
    valores.emplace_back(QStringLiteral("USUARIO"), abertura.front().value(QStringLiteral("USUARIO_ABRIU")));
    valores.emplace_back(QStringLiteral("FORMA"), abertura.front().value(QStringLiteral("FORMA_CONTATO")));
    // The next number is taken within the insert itself. An aggregate without grouping returns one
    // row even when the contact has no history yet, so the first entry gets 1, and one whose
    // highest is 4 gets 5.
    Exec(QStringLiteral("insert into CAC_PROVIDENCIA (EMPRESA, REVENDA, CONTATO, PROVIDENCIA, USUARIO, FORMA_CONTATO, "
                        "TIPO_PROVIDENCIA, SUB_TIPO_PROVIDENCIA, DTA_PROVIDENCIA, DES_PROVIDENCIA, ATIVO_PASSIVO, "
                        "USUARIO_ENCAMINHADO) select :EMPRESA, :REVENDA, :CONTATO, coalesce(max(PROVIDENCIA), 0) + 1, "
                        ":USUARIO, :FORMA, 'F', 'N', :DATA, 'VENDA EXECUTADA', 'P', :USUARIO from CAC_PROVIDENCIA where "
                        "EMPRESA = :EMPRESA and REVENDA = :REVENDA and CONTATO = :CONTATO"),
         valores);
}

// Opens the header of the boutique stock document and keeps its number in documentoBoutique_.
// LinhaBoutique files its rows under that number, so this has to run before the first line. Both
// use the company and branch of the session.
void TTransacionaNF::AbreDocumentoBoutique() {
    documentoBoutique_ = dmGeral->BuscaProximoNumeroTran(&conexao_, Aplicacao->Empresa, Aplicacao->Revenda,
                                                         QStringLiteral("PEC_BOUTIQUE_CAPA"),
                                                         QStringLiteral("DOCUMENTO"), 1);
    // A cancellation brings the goods back, so its document is an entry ('E'); a sale is an exit
    // ('S'). The remark changes to match.
    const bool cancelamento = operacao_ == QLatin1String("C");
    Exec(QStringLiteral("insert into PEC_BOUTIQUE_CAPA (EMPRESA, REVENDA, DOCUMENTO, DATA_EMISSAO, USUARIO, TIPO, "
                        "ENTRADA_SAIDA, OBSERVACAO) values (:EMPRESA, :REVENDA, :DOCUMENTO, :DATA, :USUARIO, 'A', "
                        ":ES, :OBSERVACAO)"),
         {{QStringLiteral("EMPRESA"), Aplicacao->Empresa},
          {QStringLiteral("REVENDA"), Aplicacao->Revenda},
          {QStringLiteral("DOCUMENTO"), documentoBoutique_},
          {QStringLiteral("DATA"), Data(DateOf(Aplicacao->DataProcessamento))},
          {QStringLiteral("USUARIO"), Aplicacao->Usuario},
          {QStringLiteral("ES"), cancelamento ? QStringLiteral("E") : QStringLiteral("S")},
          {QStringLiteral("OBSERVACAO"), (cancelamento ? QStringLiteral("CANCELAMENTO DE NOTA BOUTIQUE - CONTATO: ")
                                                       : QStringLiteral("VENDA DA BOUTIQUE - CONTATO: ")) +
                                             QString::number(contato_)}});
}

// Adds one line to the document opened by AbreDocumentoBoutique, using the invoice line's ORDEM as
// its sequence.
void TTransacionaNF::LinhaBoutique(const TLinha& linha) {
    const double quantidade = linha.value(QStringLiteral("QUANTIDADE")).toDouble();
    // The stored quantity is signed: with 3 units it is -3 when sinal_ subtracts and 3 otherwise.
    // The comparison includes the blanks around the minus, because sinal_ is the same text
    // RecompraConferencia puts into its SQL.
    Exec(QStringLiteral("insert into PEC_BOUTIQUE_ITEM (EMPRESA, REVENDA, DOCUMENTO, SEQUENCIA, ITEM_ESTOQUE, "
                        "QUANTIDADE) values (:EMPRESA, :REVENDA, :DOCUMENTO, :SEQUENCIA, :ITEM, :QTD)"),
         {{QStringLiteral("EMPRESA"), Aplicacao->Empresa},
          {QStringLiteral("REVENDA"), Aplicacao->Revenda},
          {QStringLiteral("DOCUMENTO"), documentoBoutique_},
          {QStringLiteral("SEQUENCIA"), linha.value(QStringLiteral("ORDEM"))},
          {QStringLiteral("ITEM"), item_},
          {QStringLiteral("QTD"), sinal_ == QLatin1String(" - ") ? -quantidade : quantidade}});
}

// Finds out once whether buy-back rows point to this invoice, for RecompraConferencia to use on
// each line. It must run before the lines, since a cancellation clears those links with its first
// buy-back line and a later search would find nothing.
void TTransacionaNF::CarregaRecompras() {
    const QString saida = QStringLiteral(
        " where EMPRESA = :EMPRESA and REVENDA = :REVENDA and NUMERO_NOTA_SAIDA = :NOTA and SERIE_NOTA_SAIDA = "
        ":SERIE and TIPO_TRANSACAO_SAIDA = :TRANSACAO and CONTADOR_SAIDA = :CONTADOR");
    recompraGM_ = Valor(QStringLiteral("select count(*) from GMC_RECOMPRA") + saida, Chave()).toInt() > 0;
    recompraMBB_ = Valor(QStringLiteral("select count(*) from MBB_RECOMPRA") + saida, Chave()).toInt() > 0;
}

// A buy-back exit holds its quantity in conference; cancelling it frees the buy-back rows again.
void TTransacionaNF::RecompraConferencia(const TLinha& linha) {
    // Rows in GMC_RECOMPRA matter just for subtype D, while those in MBB_RECOMPRA count for any
    // subtype. An engine order goes through the same conference balance without being a buy-back.
    const bool recompra = (subtipo_ == QLatin1String("D") && recompraGM_) || recompraMBB_;
    if (origemContato_ != QLatin1String("S") || !(recompra || pedidoMotor_)) {
        return;
    }
    // sinal_ is joined in as the operator itself, so the same statement adds to or takes from the
    // conference column depending on the operation.
    AtualizaItem(item_,
                 colunaConferencia_ + QStringLiteral(" = coalesce(") + colunaConferencia_ + QStringLiteral(", 0)") +
                     sinal_ + QStringLiteral(":QTD"),
                 {{QStringLiteral("QTD"), quantidade_}});
    // Keeps the balance from going below zero: with 2 in conference and 5 taken off, the update
    // above leaves -3 and this one sets it to 0.
    Exec(QStringLiteral("update PEC_ITEM_REVENDA set ") + colunaConferencia_ +
             QStringLiteral(" = 0 where EMPRESA = :EMPRESA and REVENDA = :REVENDA and ITEM_ESTOQUE = :ITEM and ") +
             colunaConferencia_ + QStringLiteral(" < 0"),
         Item(item_));
    if (operacao_ != QLatin1String("C")) {
        return;
    }
    // A line that is here for the engine order alone has no buy-back rows to free, so the
    // cancellation is left to RestauraPedidoMotor.
    if (!recompra) {
        RestauraPedidoMotor(linha);
        return;
    }
    // Repeats the condition used for recompra, so that the table chosen is the one that brought
    // the line here. If both flags are set in subtype D, GMC_RECOMPRA is the one freed.
    const QString tabela = subtipo_ == QLatin1String("D") && recompraGM_ ? QStringLiteral("GMC_RECOMPRA")
                                                                          : QStringLiteral("MBB_RECOMPRA");
    // Works on the whole invoice and not on the line's item: the first line frees all its rows,
    // and for later lines the update matches nothing. Their conference balance is still corrected
    // above, as the flags from CarregaRecompras don't change.
    Exec(QStringLiteral("update ") + tabela +
             QStringLiteral(" set NUMERO_NOTA_SAIDA = null, SERIE_NOTA_SAIDA = '', TIPO_TRANSACAO_SAIDA = '', "
                            "CONTADOR_SAIDA = 0, ORDEM_NOTA_SAIDA = 0, SITUACAO_ITEM = 'C' where EMPRESA = :EMPRESA "
                            "and REVENDA = :REVENDA and NUMERO_NOTA_SAIDA = :NOTA and SERIE_NOTA_SAIDA = :SERIE and "
                            "TIPO_TRANSACAO_SAIDA = :TRANSACAO and CONTADOR_SAIDA = :CONTADOR"),
         Chave());
}
