// The brand steps of a posting run: engine-maker orders and their conference column, warranty orders
// that allocate workshop requests, order links of waiting items, value checks of incoming lines and
// the weekly demand.

#include <cmath>

#include "core/utils/QORUtilsNumeros.h"
#include "core/context/uAplicacao.h"
#include "modules/general/session/udmGeral.h"
#include "modules/parts/posting/uTransacionaNF.h"
#include "modules/parts/module/udmPecaServer.h"
#include "platform/text/NumberText.h"

namespace {

// Picks out order lines by the exit invoice written on them. The leading space lets it follow a
// table name directly, and the six placeholders must be bound by the caller, which is done here
// through Chave(). RestauraPedidoMotor uses it both to read a line and to clear these same
// columns.
const QString kSaida = QStringLiteral(
    " where EMPRESA = :EMPRESA and REVENDA = :REVENDA and NUMERO_NOTA_SAIDA = :NOTA and SERIE_NOTA_SAIDA = :SERIE "
    "and TIPO_TRANSACAO_SAIDA = :TRANSACAO and CONTADOR_SAIDA = :CONTADOR");

// The order line of an engine-maker order that stands for a stock item.
const QString kItemMotor = QStringLiteral(
    " and (ITEM_SUBSTITUTO_CUMMINS = :ITEM or (ITEM_SUBSTITUTO_CUMMINS is null and ITEM_ESTOQUE_CUMMINS = "
    ":ITEM_TEXTO))");

// Without an application object the brand is empty, so it equals none of the brand codes tested in
// this file and the steps that depend on them are skipped.
QString Marca() {
    return Aplicacao ? Aplicacao->Marca() : QString();
}

QVariant Data(TDateTime data) {
    return QVariant::fromValue(Pecas::TData{data});
}

}  // namespace

// Settles the brand state that the other steps read, so it has to run before them:
// RestauraPedidoMotor builds its SQL from tabelaMotor_ and tests pedidoVodida_, and GarantiaLinha
// does nothing unless novaGarantia_ is set. The defaults are the CUM_PARTNET table and the
// QTD_CONFERENCIA column.
void TTransacionaNF::CarregaMarcas() {
    tabelaMotor_ = QStringLiteral("CUM_PARTNET");
    QString coluna = QStringLiteral("QTD_CONTROLE_SALDO_ITENS");
    const bool vodida = Valor(QStringLiteral("select count(*) from FAT_MOVIMENTO_CAPA where EMPRESA = :EMPRESA and "
                                             "REVENDA = :REVENDA and NUMERO_NOTA_FISCAL = :NOTA and PROCESSO_CUMMINS = "
                                             "'C'"),
                              Chave())
                            .toInt() > 0;
    // The order table and the parameter column change as a pair. Switching one without the other
    // would apply the balance setting of one kind of order to the lines of the other.
    if (vodida) {
        tabelaMotor_ = QStringLiteral("CUM_VODIDA_PEDIDO_ITENS");
        coluna = QStringLiteral("QTD_CTRL_SALDO_ITENS_VODIDA");
    }
    // A table name cannot be a bound parameter, so it is joined into the text; its value is one of
    // the two literals set above. pedidoVodida_ needs both the process mark on the invoice header
    // and at least one order line carrying this invoice.
    pedidoMotor_ = Valor(QStringLiteral("select count(*) from ") + tabelaMotor_ + kSaida, Chave()).toInt() > 0;
    pedidoVodida_ = vodida && pedidoMotor_;
    colunaConferencia_ = QStringLiteral("QTD_CONFERENCIA");
    // The conditions run from left to right, so the parameter is read when an order was found and
    // Aplicacao exists. The row is looked up by the session's company and branch, not by the
    // invoice key. A missing row or a value other than 1 keeps QTD_CONFERENCIA.
    if (pedidoMotor_ && Aplicacao &&
        Valor(QStringLiteral("select ") + coluna +
                  QStringLiteral(" from CUM_PARAMETRO where EMPRESA = :EMPRESA and REVENDA = :REVENDA"),
              {{QStringLiteral("EMPRESA"), Aplicacao->Empresa}, {QStringLiteral("REVENDA"), Aplicacao->Revenda}})
                .toInt() == 1) {
        colunaConferencia_ = QStringLiteral("QTD_COMPROMETIDA");
    }
    if (Marca() == QLatin1String("RENA")) {
        const auto parametros = Linhas(QStringLiteral("select NOVA_GARANTIA from REN_PARAMETRO where EMPRESA = "
                                                      ":EMPRESA and REVENDA = :REVENDA"),
                                       Chave());
        // novaGarantia_ is assigned here when the brand is RENA and a parameter row exists;
        // otherwise it keeps the value it already had.
        if (!parametros.empty()) {
            novaGarantia_ = parametros.front().value(QStringLiteral("NOVA_GARANTIA")).toString() == QLatin1String("S");
        }
    }
}

// Collects into garantia_ what AlocacaoSemEstoque later writes, going from the order line to the
// workshop request, then to the contact's attendance and the request's service type. It relies on
// item_ already being the item of this line.
void TTransacionaNF::GarantiaLinha(const TLinha& linha) {
    // The reset comes before the early returns, so a line that is not a warranty order leaves an
    // empty record instead of the contact and request of the line before it.
    garantia_ = TGarantia();
    if (!novaGarantia_) {
        return;
    }
    // The order may belong to another branch than the invoice line. A null REVENDA_PEDIDO turns
    // into an empty string, so null and empty both fall back to the line's own REVENDA.
    const QVariant revendaPedido = linha.value(QStringLiteral("REVENDA_PEDIDO")).toString().isEmpty()
                                       ? linha.value(QStringLiteral("REVENDA"))
                                       : linha.value(QStringLiteral("REVENDA_PEDIDO"));
    const std::vector<std::pair<QString, QVariant>> pedido = {{QStringLiteral("EMPRESA"), chave_.Empresa},
                                                              {QStringLiteral("REVENDA"), revendaPedido},
                                                              {QStringLiteral("PEDIDO"), linha.value(QStringLiteral("PEDIDO"))},
                                                              {QStringLiteral("ITEM"), item_}};
    // Type G is the gate for the rest of the method. An order that is not found yields no G either
    // and ends here with garantia_ still at its defaults.
    if (Valor(QStringLiteral("select TIPO from PEC_PEDIDO where EMPRESA = :EMPRESA and REVENDA = :REVENDA and "
                             "PEDIDO = :PEDIDO"),
              pedido)
            .toString() != QLatin1String("G")) {
        return;
    }
    // The order line and the requested part are joined by contact and item. Several requests can
    // match; the sort makes the choice repeatable, as the row taken below is the one with the
    // lowest request number and, within it, the lowest entry number.
    const auto solicitacoes = Linhas(
        QStringLiteral("select S.CONTATO, S.NRO_SOLICITACAO, S.NRO_LANCAMENTO, P.NRO_OS, S.TIPO_PEDIDO_RENAULT, "
                       "S.SEM_ESTOQUE, S.QUANTIDADE, S.VAL_DESCONTO, S.PER_DESCONTO, S.VAL_UNITARIO, S.TIPO_DESCONTO, "
                       "S.INDTOT from PEC_ITEM_PEDIDO P, OFI_PECA_SOLICITADA S where S.EMPRESA = P.EMPRESA and "
                       "S.REVENDA = P.REVENDA and S.CONTATO = P.CONTATO and S.ITEM_ESTOQUE = P.ITEM_ESTOQUE and "
                       "P.EMPRESA = :EMPRESA and P.REVENDA = :REVENDA and P.PEDIDO = :PEDIDO and P.ITEM_ESTOQUE = "
                       ":ITEM order by S.NRO_SOLICITACAO, S.NRO_LANCAMENTO"),
        pedido);
    if (!solicitacoes.empty()) {
        const TLinha& s = solicitacoes.front();
        garantia_.Contato = s.value(QStringLiteral("CONTATO")).toLongLong();
        garantia_.Solicitacao = s.value(QStringLiteral("NRO_SOLICITACAO")).toInt();
        garantia_.Lancamento = s.value(QStringLiteral("NRO_LANCAMENTO")).toInt();
        garantia_.OS = s.value(QStringLiteral("NRO_OS")).toInt();
        garantia_.TipoPedido = s.value(QStringLiteral("TIPO_PEDIDO_RENAULT")).toInt();
        garantia_.SemEstoque = s.value(QStringLiteral("SEM_ESTOQUE")).toString();
        garantia_.Quantidade = s.value(QStringLiteral("QUANTIDADE")).toDouble();
        garantia_.ValDesconto = s.value(QStringLiteral("VAL_DESCONTO")).toDouble();
        garantia_.PerDesconto = s.value(QStringLiteral("PER_DESCONTO")).toDouble();
        garantia_.ValUnitario = s.value(QStringLiteral("VAL_UNITARIO")).toDouble();
        garantia_.TipoDesconto = s.value(QStringLiteral("TIPO_DESCONTO")).toString();
        // A null INDTOT counts as 1, whereas a null in the other numeric columns becomes 0 through
        // the conversion. Without the separate test, null and a stored 0 would look the same.
        garantia_.IndTot = s.value(QStringLiteral("INDTOT")).isNull() ? 1 : s.value(QStringLiteral("INDTOT")).toInt();
    }
    // These lookups use the contact and request just read, so they must follow the block above.
    // With no request found they search with the defaults of garantia_.
    const std::vector<std::pair<QString, QVariant>> sessao = {{QStringLiteral("EMPRESA"), Aplicacao->Empresa},
                                                              {QStringLiteral("REVENDA"), Aplicacao->Revenda},
                                                              {QStringLiteral("CONTATO"), garantia_.Contato},
                                                              {QStringLiteral("SOLICITACAO"), garantia_.Solicitacao}};
    const auto atendimentos = Linhas(QStringLiteral("select VENDEDOR from OFI_ATENDIMENTO where EMPRESA = :EMPRESA and "
                                                    "REVENDA = :REVENDA and CONTATO = :CONTATO"),
                                     sessao);
    if (!atendimentos.empty()) {
        garantia_.Vendedor = atendimentos.front().value(QStringLiteral("VENDEDOR")).toInt();
    }
    const auto servicos = Linhas(QStringLiteral("select TIPO_SERVICO from OFI_SOLICITACAO where EMPRESA = :EMPRESA and "
                                                "REVENDA = :REVENDA and CONTATO = :CONTATO and NRO_SOLICITACAO = "
                                                ":SOLICITACAO"),
                                 sessao);
    if (!servicos.empty()) {
        garantia_.TipoServico = servicos.front().value(QStringLiteral("TIPO_SERVICO")).toString();
    }
    // An incoming line in operation N gets the request's order type and stock mark copied to its
    // movement item, where ORDEM singles out the line within the invoice. A type of 0, which is
    // also what a null column gives, leaves the item as it is.
    if (tipo_ == QLatin1String("E") && operacao_ == QLatin1String("N") && garantia_.TipoPedido != 0) {
        Exec(QStringLiteral("update FAT_MOVIMENTO_ITEM set TIPO_PEDIDO_RENAULT = :TIPO, SEM_ESTOQUE = :SEM where "
                            "EMPRESA = :EMPRESA and REVENDA = :REVENDA and NUMERO_NOTA_FISCAL = :NOTA and "
                            "SERIE_NOTA_FISCAL = :SERIE and TIPO_TRANSACAO = :TRANSACAO and CONTADOR = :CONTADOR and "
                            "ORDEM = :ORDEM"),
             {{QStringLiteral("TIPO"), garantia_.TipoPedido},
              {QStringLiteral("SEM"), garantia_.SemEstoque},
              {QStringLiteral("EMPRESA"), Aplicacao->Empresa},
              {QStringLiteral("REVENDA"), Aplicacao->Revenda},
              {QStringLiteral("NOTA"), chave_.NotaFiscal},
              {QStringLiteral("SERIE"), chave_.Serie},
              {QStringLiteral("TRANSACAO"), chave_.Transacao},
              {QStringLiteral("CONTADOR"), chave_.Contador},
              {QStringLiteral("ORDEM"), linha.value(QStringLiteral("ORDEM"))}});
    }
}

// A warranty part without stock goes straight to its request and workshop order on arrival.
void TTransacionaNF::AlocacaoSemEstoque() {
    const std::vector<std::pair<QString, QVariant>> chave = {{QStringLiteral("EMPRESA"), Aplicacao->Empresa},
                                                             {QStringLiteral("REVENDA"), Aplicacao->Revenda},
                                                             {QStringLiteral("CONTATO"), garantia_.Contato},
                                                             {QStringLiteral("ITEM"), item_},
                                                             {QStringLiteral("QTD"), quantidade_},
                                                             {QStringLiteral("LANCAMENTO_SOL"), garantia_.Lancamento}};
    // The text ends in an open comparison, and each caller appends the state the request must be
    // in before the change.
    const QString solicitadas = QStringLiteral(" where EMPRESA = :EMPRESA and REVENDA = :REVENDA and CONTATO = "
                                               ":CONTATO and ITEM_ESTOQUE = :ITEM and SITUACAO = ");
    // The sign is compared together with its surrounding spaces; a bare "-" would be taken as an
    // allocation.
    if (sinal_ != QLatin1String(" - ")) {
        // The state acts as a guard, since rows move from 4 to 2 and must be in 4 to be touched.
        // With nothing allocated and a quantity of 3, the request ends at 3 in state 2; repeating
        // the update finds no row in state 4 and does not add 3 again.
        Exec(QStringLiteral("update OFI_PECA_SOLICITADA set SITUACAO = 2, QTD_ALOCADA = coalesce(QTD_ALOCADA, 0) + "
                            ":QTD") +
                 solicitadas + QStringLiteral("4"),
             chave);
        // The number is requested for table OFI_PECA_OS with the workshop order as key, and it
        // must be known before the insert that stores it as NRO_LANCAMENTO.
        const qint64 lancamento = dmGeral->BuscaProximoNumeroTran(&conexao_, Aplicacao->Empresa, Aplicacao->Revenda,
                                                                  QStringLiteral("OFI_PECA_OS"),
                                                                  QString::number(garantia_.OS), 1);
        // The shared values are picked from chave by position. Index 4 is QTD, which has no
        // placeholder in this statement, so a new or moved entry in chave means adjusting these
        // indexes. NRO_LANCAMENTO_SOL ties the row to its request entry and is what the undo below
        // searches for.
        Exec(QStringLiteral("insert into OFI_PECA_OS (EMPRESA, REVENDA, NRO_OS, NRO_LANCAMENTO, CONTATO, "
                            "NRO_SOLICITACAO, NRO_LANCAMENTO_SOL, ITEM_ESTOQUE, VENDEDOR, TIPO_SERVICO, QUANTIDADE, "
                            "VAL_DESCONTO, PER_DESCONTO, VAL_UNITARIO, TIPO_LANCAMENTO, TIPO_DESCONTO, SITUACAO, INDTOT) "
                            "values (:EMPRESA, :REVENDA, :OS, :LANCAMENTO, :CONTATO, :SOLICITACAO, :LANCAMENTO_SOL, "
                            ":ITEM, :VENDEDOR, :TIPO_SERVICO, :QUANTIDADE, :VAL_DESCONTO, :PER_DESCONTO, :VAL_UNITARIO, "
                            "1, :TIPO_DESCONTO, 'A', :INDTOT)"),
             {chave[0], chave[1], chave[2], chave[3], chave[5],
              {QStringLiteral("OS"), garantia_.OS},
              {QStringLiteral("LANCAMENTO"), lancamento},
              {QStringLiteral("SOLICITACAO"), garantia_.Solicitacao},
              {QStringLiteral("VENDEDOR"), garantia_.Vendedor},
              {QStringLiteral("TIPO_SERVICO"), garantia_.TipoServico},
              {QStringLiteral("QUANTIDADE"), garantia_.Quantidade},
              {QStringLiteral("VAL_DESCONTO"), garantia_.ValDesconto},
              {QStringLiteral("PER_DESCONTO"), garantia_.PerDesconto},
              {QStringLiteral("VAL_UNITARIO"), garantia_.ValUnitario},
              {QStringLiteral("TIPO_DESCONTO"), garantia_.TipoDesconto},
              {QStringLiteral("INDTOT"), garantia_.IndTot}});
        return;
    }
    // The mirror of the allocation: rows in state 2 return to 4 and give back the quantity, so 3
    // allocated less 3 is 0 again. The workshop row is then deleted by its request entry, because
    // the number it was inserted under is not kept.
    Exec(QStringLiteral("update OFI_PECA_SOLICITADA set SITUACAO = 4, QTD_ALOCADA = coalesce(QTD_ALOCADA, 0) - :QTD") +
             solicitadas + QStringLiteral("2"),
         chave);
    Exec(QStringLiteral("delete from OFI_PECA_OS where EMPRESA = :EMPRESA and REVENDA = :REVENDA and CONTATO = "
                        ":CONTATO and ITEM_ESTOQUE = :ITEM and NRO_LANCAMENTO_SOL = :LANCAMENTO_SOL"),
         chave);
}

// An exit of an engine-maker order invoice moves the item's order quantity; cancelling it marks the
// contact's order lines cancelled.
void TTransacionaNF::OrdemMotor() {
    // All three conditions must hold. An empty brand, as when there is no application object, also
    // ends the method here.
    if (notaOrdem_ != QLatin1String("S") || Marca() != QLatin1String("CUMI") || tipo_ != QLatin1String("S")) {
        return;
    }
    // Cancelling returns before the quantity update, so QTD_ORDEM is not changed on this path. The
    // filter is the contact and not the item, which means that one call marks all its order lines
    // and calls for further items write the same status again.
    if (operacao_ == QLatin1String("C")) {
        Exec(QStringLiteral("update CUM_NF_ORDEM_ITEM set STATUS = 'C' where EMPRESA = :EMPRESA and REVENDA = "
                            ":REVENDA and CONTATO = :CONTATO"),
             {{QStringLiteral("EMPRESA"), Aplicacao->Empresa},
              {QStringLiteral("REVENDA"), Aplicacao->Revenda},
              {QStringLiteral("CONTATO"), contato_}});
        return;
    }
    const QString condicao =
        sinal_ == QLatin1String(" - ") ? QStringLiteral(" and coalesce(QTD_ORDEM, 0) >= :QTD") : QString();
    // sinal_ goes into the SQL as the operator and brings its own spaces. With QTD_ORDEM at 5, a
    // quantity of 2 and " - ", the expression is 5 - 2 and stores 3; a null QTD_ORDEM starts from
    // 0.
    AtualizaItem(item_, QStringLiteral("QTD_ORDEM = coalesce(QTD_ORDEM, 0)") + sinal_ + QStringLiteral(":QTD"),
                 {{QStringLiteral("QTD"), quantidade_}});
    Exec(QStringLiteral("update PEC_ITEM_REVENDA set QTD_ORDEM = 0 where EMPRESA = :EMPRESA and REVENDA = :REVENDA "
                        "and ITEM_ESTOQUE = :ITEM and QTD_ORDEM < 0.01") +
             condicao,
         Item(item_, {{QStringLiteral("QTD"), quantidade_}}));
}

// A cancelled exit gives the order line back: served quantity lowered, back to selection or back-order.
void TTransacionaNF::RestauraPedidoMotor(const TLinha& linha) {
    // The same bindings serve the read and the update, so both address the line through the
    // invoice key and the item in its two forms, number and text.
    const auto valores = Chave({{QStringLiteral("ITEM"), item_}, {QStringLiteral("ITEM_TEXTO"), QString::number(item_)}});
    // The read must come before the update, which needs the old quantities and clears the very
    // invoice columns that kSaida searches. For the same reason a second call for this invoice and
    // item finds nothing and returns.
    const auto linhasMotor = Linhas(QStringLiteral("select QUANTIDADE_BO, QTD_ATENDIDA, QTD_SELECAO, SITUACAO_ITEM, "
                                                   "PEDIDO from ") +
                                        tabelaMotor_ + kSaida + kItemMotor,
                                    valores);
    if (linhasMotor.empty()) {
        return;
    }
    const TLinha& m = linhasMotor.front();
    // Served quantities are handled in whole units: 5 served less a cancelled 2 leaves 3.
    const double atendida = std::trunc(m.value(QStringLiteral("QTD_ATENDIDA")).toDouble());
    const double novaAtendida = atendida - std::trunc(ArredondaValor(0, quantidade_));
    // A back-order below one whole unit counts as none, so null, 0 and 0.9 all send the line to
    // state S, while 1 or more sends it to B.
    const bool semBackOrder = std::trunc(m.value(QStringLiteral("QUANTIDADE_BO")).toDouble()) < 1;
    QString selecao;
    // The selected quantity is raised when at least one whole unit is on back-order and the line's
    // state is not N. Otherwise the clause stays empty and QTD_SELECAO keeps its value.
    if (!semBackOrder && m.value(QStringLiteral("SITUACAO_ITEM")).toString() != QLatin1String("N")) {
        selecao = QStringLiteral(", QTD_SELECAO = coalesce(QTD_SELECAO, 0) + :ATENDIDA_ANTES");
    }
    auto atualiza = valores;
    atualiza.emplace_back(QStringLiteral("ATENDIDA"), novaAtendida);
    atualiza.emplace_back(QStringLiteral("ATENDIDA_ANTES"), m.value(QStringLiteral("QTD_ATENDIDA")).toDouble());
    atualiza.emplace_back(QStringLiteral("SITUACAO"), semBackOrder ? QStringLiteral("S") : QStringLiteral("B"));
    Exec(QStringLiteral("update ") + tabelaMotor_ +
             QStringLiteral(" set NUMERO_NOTA_SAIDA = null, SERIE_NOTA_SAIDA = '', TIPO_TRANSACAO_SAIDA = '', "
                            "CONTADOR_SAIDA = 0, ORDEM_NOTA_SAIDA = 0, QTD_ATENDIDA = :ATENDIDA, ROMANEIO_AUTO_GERADO "
                            "= null, CONTATO_ROMANEIO = null, ROMANEIO = null, SITUACAO_ITEM = :SITUACAO") +
             selecao + kSaida + kItemMotor,
         atualiza);
    // This follows the update, so the order line has already been released from the invoice when
    // the server module is called. The order number comes from the invoice line, not from the row
    // read above.
    if (pedidoVodida_) {
        AtualizaDataERP(linha.value(QStringLiteral("PEDIDO")));
    }
}

// Company and branch come from the invoice key, so an order branch given in REVENDA_PEDIDO plays
// no part here.
void TTransacionaNF::AtualizaDataERP(const QVariant& pedido) {
    servidor_.AtualizaDataERPVodida(conexao_, chave_.Empresa, chave_.Revenda, pedido.toString());
}

// An incoming line whose value departs from the expected one beyond the tolerance is told to the
// branch's user; the posting goes on.
void TTransacionaNF::DivergenciaValores(const TLinha& linha) {
    const QString pedido = linha.value(QStringLiteral("PEDIDO")).toString();
    if (pedido.trimmed().isEmpty()) {
        return;
    }
    const QVariant revendaPedido = linha.value(QStringLiteral("REVENDA_PEDIDO")).toString().isEmpty()
                                       ? linha.value(QStringLiteral("REVENDA"))
                                       : linha.value(QStringLiteral("REVENDA_PEDIDO"));
    // The brand is that of the invoice's branch, read from GER_REVENDA, and may differ from the
    // session brand that Marca() returns.
    const QString marca = Valor(QStringLiteral("select MARCA from GER_REVENDA where EMPRESA = :EMPRESA and REVENDA = "
                                               ":REVENDA"),
                                Chave())
                              .toString();
    const bool ford = marca == QLatin1String("FORD");
    if (!ford && marca != QLatin1String("GM")) {
        return;
    }
    const int itemLinha = linha.value(QStringLiteral("ITEM_ESTOQUE")).toInt();
    // The column aliases give both brands the same result names, so the code below reads
    // TOLERANCIA and USUARIO without asking for the brand again.
    const auto parametros = Linhas(ford ? QStringLiteral("select TOLERANCIA_FP9 TOLERANCIA, USU_EMAIL_FP9 USUARIO from "
                                                         "FOR_PARAMETRO where EMPRESA = :EMPRESA and REVENDA = :REVENDA")
                                        : QStringLiteral("select TOLERANCIA_NP TOLERANCIA, USU_EMAIL_NP USUARIO from "
                                                         "GMC_PARAMETRO where EMPRESA = :EMPRESA and REVENDA = :REVENDA"),
                                   Chave());
    // Without a parameter row the tolerance is 0, and practically any excess is reported.
    const double tolerancia = parametros.empty() ? 0 : parametros.front().value(QStringLiteral("TOLERANCIA")).toDouble();
    const int destino = parametros.empty() ? 0 : parametros.front().value(QStringLiteral("USUARIO")).toInt();
    // The discount belongs to the order line, so it is searched in the order's branch, which can
    // differ from the invoice's branch used for the parameters.
    const QVariant desconto = Valor(QStringLiteral("select PERC_DESC_LOTE_ECONOMICO from PEC_ITEM_PEDIDO where EMPRESA "
                                                   "= :EMPRESA and REVENDA = :REVENDA and PEDIDO = :PEDIDO and "
                                                   "ITEM_ESTOQUE = :ITEM"),
                                    {{QStringLiteral("EMPRESA"), chave_.Empresa},
                                     {QStringLiteral("REVENDA"), revendaPedido},
                                     {QStringLiteral("PEDIDO"), pedido},
                                     {QStringLiteral("ITEM"), itemLinha}});
    double unitario = 0;
    // FORD hands the discount to the cost routine, while GM subtracts it here from the rounded
    // alternative price. A GM price of 10.00 with 5 percent gives 9.50. The discounted price is
    // not rounded by itself; that happens on the total.
    if (ford) {
        unitario = ArredondaValor(-2, dmGeral->CalculaCustoFidelidade(chave_.Empresa, chave_.Revenda, itemLinha,
                                                                     desconto.toDouble(), false));
    } else {
        unitario = ArredondaValor(-2, Valor(QStringLiteral("select PRECO_ALTERNATIVO from PEC_ITEM_ESTOQUE where "
                                                           "EMPRESA = :EMPRESA and ITEM_ESTOQUE = :ITEM"),
                                            Item(itemLinha))
                                          .toDouble());
        if (desconto.isValid()) {
            unitario -= unitario * desconto.toDouble() / 100.0;
        }
    }
    // The fraction of the quantity is dropped before multiplying, and the product is rounded to
    // cents. A quantity of 3.7 at 9.50 counts as 3 and gives 28.50.
    const double esperado =
        std::round(std::trunc(linha.value(QStringLiteral("QUANTIDADE")).toDouble()) * unitario * 100.0) / 100.0;
    const double valorNota = linha.value(QStringLiteral("VAL_TOTAL_NOTA_ITEM")).toDouble();
    const double diferenca = valorNota - esperado;
    // The test is one-sided: an invoice below the expected value gives a negative difference and
    // is not reported. Against 28.50, an invoice value of 30.00 differs by 1.50 and passes a
    // tolerance of 1.00, so a message follows. The tiny addition keeps floating-point residue from
    // reporting a difference that equals the tolerance.
    if (!(diferenca > tolerancia + 0.0000001)) {
        return;
    }
    const auto itens = Linhas(QStringLiteral("select ITEM_EDICAO, DES_ITEM_ESTOQUE from PEC_ITEM_ESTOQUE where EMPRESA "
                                             "= :EMPRESA and ITEM_ESTOQUE = :ITEM"),
                              Item(item_));
    // A missing item row does not stop the message; the code and description are simply left
    // blank.
    const QString edicao = itens.empty() ? QString() : itens.front().value(QStringLiteral("ITEM_EDICAO")).toString();
    const QString descricao =
        itens.empty() ? QString()
                      : itens.front().value(QStringLiteral("DES_ITEM_ESTOQUE")).toString().remove(QLatin1Char('\''));
    // The number is formatted with 'f' and no decimals because the default format for a double
    // keeps six significant digits and would print 1234567 as 1.23457e+06.
    const QString texto =
        QStringLiteral("DIVERGÊNCIA DE VALORES NA NOTA FISCAL ") + QString::number(chave_.NotaFiscal, 'f', 0) +
        QStringLiteral(" - ") + chave_.Serie + QStringLiteral("\n\nITEM ") + edicao + QStringLiteral(" - ") + descricao +
        QStringLiteral("\n\nVALOR DA NOTA FISCAL ") + FormatFloat(QStringLiteral("###,###,##0.00"), valorNota) +
        QStringLiteral("\n\nVALOR CALCULADO PELO SISTEMA ") + FormatFloat(QStringLiteral("###,###,##0.00"), esperado) +
        QStringLiteral("\n\nVALOR DA DIFERENÇA ") + FormatFloat(QStringLiteral("#,###,##0.00"), diferenca) +
        QStringLiteral("\n\nVALOR DE TOLERÂNCIA ") + FormatFloat(QStringLiteral("##0.00"), tolerancia);
    // The message time is requested for this pair of sender and recipient. The sender is the user
    // held in usuarioCapa_, and the recipient is the one named in the brand's parameters.
    Exec(QStringLiteral("insert into GER_MENSAGEM (DTA_MENSAGEM, USUARIO_ORIGEM, USUARIO_DESTINO, ASSUNTO, MENSAGEM, "
                        "SITUACAO) values (:DATA, :ORIGEM, :DESTINO, :ASSUNTO, :MENSAGEM, 'N')"),
         {{QStringLiteral("DATA"), Data(HoraLivreMensagem(usuarioCapa_, destino))},
          {QStringLiteral("ORIGEM"), usuarioCapa_},
          {QStringLiteral("DESTINO"), destino},
          {QStringLiteral("ASSUNTO"), ford ? QStringLiteral("DIVERGÊNCIA DE VALORES ENTR. PEÇAS FORD")
                                           : QStringLiteral("DIVERGÊNCIA DE VALORES ENTR. PEÇAS GM")},
          {QStringLiteral("MENSAGEM"), texto}});
}

// A cancelled sale leaves the weekly demand of its week.
void TTransacionaNF::DemandaSemanal() {
    if (Marca() != QLatin1String("ZRVK") || operacao_ != QLatin1String("C") || tipo_ != QLatin1String("S") ||
        atualizaDemanda_ != QLatin1String("S")) {
        return;
    }
    // The time of day is cut off because the calendar table is searched by equality on the date.
    const QVariant semana = Valor(QStringLiteral("select SEMANA from ZRV_DATA_SEMANA where DATA = :DATA"),
                                  {{QStringLiteral("DATA"), Data(DateOf(movimento_))}});
    // A date missing from the calendar, a null week or a negative one leaves the demand untouched.
    // Week 0 is accepted.
    if (!semana.isValid() || semana.isNull() || semana.toInt() < 0) {
        return;
    }
    // Year and week form one number, with the week in the last two digits: week 7 of 2024 becomes
    // 202407.
    const int anoSemana = YearOf(movimento_) * 100 + semana.toInt();
    const auto linhas = Linhas(QStringLiteral("select ITEM_ESTOQUE, QUANTIDADE from FAT_MOVIMENTO_ITEM where "
                                              "EMPRESA = :EMPRESA and REVENDA = :REVENDA and NUMERO_NOTA_FISCAL = :NOTA "
                                              "and SERIE_NOTA_FISCAL = :SERIE and TIPO_TRANSACAO = :TRANSACAO and "
                                              "CONTADOR = :CONTADOR order by ITEM_ESTOQUE"),
                               Chave());
    for (const TLinha& linha : linhas) {
        // Frequency falls by one per invoice line, not per invoice or per unit. An item on two
        // lines with 2 and 3 units loses 5 of demand and 2 of frequency. These are plain updates,
        // so an item with no row for that week is passed over and none is created.
        Exec(QStringLiteral("update ZRV_DEMANDA_SEMANA set DEMANDA = coalesce(DEMANDA, 0) - :QTD, FREQUENCIA = "
                            "coalesce(FREQUENCIA, 0) - 1 where EMPRESA = :EMPRESA and REVENDA = :REVENDA and "
                            "ITEM_ESTOQUE = :ITEM and ANO_SEMANA = :ANO_SEMANA"),
             Item(linha.value(QStringLiteral("ITEM_ESTOQUE")).toInt(),
                  {{QStringLiteral("QTD"), ArredondaValor(-2, linha.value(QStringLiteral("QUANTIDADE")).toDouble())},
                   {QStringLiteral("ANO_SEMANA"), anoSemana}}));
    }
}
