/*
 * Adds up open amounts by putting SQL statements together from shared fragments. The session
 * branch's parameters are read first and decide which sums run and how they measure: by the value
 * of the goods and services, or by the payments whose condition blocks credit. One object then
 * holds the customer filter and its parameters for all the sums of a call. The fragments fit
 * together by convention: statements name the service table OA, and conditions to be appended
 * begin with " and ", so each must land inside an open where clause.
 */
#include "modules/general/commerce/uGeralNaoFaturados.h"

#include "core/context/uAplicacao.h"
#include "modules/general/session/uValoresSQL.h"

namespace {

// Parts and services requested in solicitation OS, less their discounts.
const QString kValorSolicitacao = QStringLiteral(
    "coalesce((select sum(coalesce(PS.VAL_UNITARIO, 0) * coalesce(PS.QUANTIDADE, 0) - "
    "coalesce(PS.VAL_DESCONTO, 0)) from OFI_PECA_SOLICITADA PS where PS.EMPRESA = OS.EMPRESA and PS.REVENDA = "
    "OS.REVENDA and PS.CONTATO = OS.CONTATO and PS.NRO_SOLICITACAO = OS.NRO_SOLICITACAO), 0) + "
    "coalesce((select sum(coalesce(SS.QUANTIDADE, 0) * coalesce(SS.VAL_UNITARIO, 0) - "
    "coalesce(SS.VAL_DESCONTO, 0)) from OFI_SERVICO_SOLICITADO SS where SS.EMPRESA = OS.EMPRESA and "
    "SS.REVENDA = OS.REVENDA and SS.CONTATO = OS.CONTATO and SS.NRO_SOLICITACAO = OS.NRO_SOLICITACAO), 0)");

// Starts with " and ", so it can follow a where clause that already has a condition, and it needs
// OA as the alias of the service table.
const QString kServicoValido = QStringLiteral(
    " and OA.EMPRESA > 0 and OA.REVENDA > 0 and OA.CONTATO > 0");

// The budget of solicitation OS.
const QString kOrcamentoDaSolicitacao = QStringLiteral(
    "exists (select 1 from OFI_ORCAMENTO OO where OO.EMPRESA = OS.EMPRESA and OO.REVENDA = OS.REVENDA and "
    "OO.CONTATO = OS.CONTATO and OO.NRO_ORCAMENTO = OS.NRO_ORCAMENTO)");

// Used with "not" in front by both forms of the budget sum, so that a service which already has an
// order is left to the workshop sums.
const QString kOrdemDoServico = QStringLiteral(
    "exists (select 1 from OFI_ORDEM_SERVICO X where X.EMPRESA = OA.EMPRESA and X.REVENDA = OA.REVENDA and "
    "X.CONTATO = OA.CONTATO)");

// Services without a parts-portal order, or whose order is paid on the dealer's credit.
const QString kPedidoPortal = QStringLiteral(
    " and (not exists (select 1 from CAC_CONTATO CC, FOR_AUTO_BUSCA_PEDIDO FABP where CC.EMPRESA = OA.EMPRESA "
    "and CC.REVENDA = OA.REVENDA and CC.CONTATO = OA.CONTATO and FABP.EMPRESA = CC.EMPRESA and FABP.REVENDA = "
    "CC.REVENDA and FABP.ORDER_ID = CC.ORDER_ID_AUTO_BUSCA) or exists (select 1 from CAC_CONTATO CC, "
    "FOR_AUTO_BUSCA_PEDIDO FABP where CC.EMPRESA = OA.EMPRESA and CC.REVENDA = OA.REVENDA and CC.CONTATO = "
    "OA.CONTATO and FABP.EMPRESA = CC.EMPRESA and FABP.REVENDA = CC.REVENDA and FABP.ORDER_ID = "
    "CC.ORDER_ID_AUTO_BUSCA and FABP.ORDER_ID > 0 and FABP.PAYMENT_CODE in ('DEALERCREDIT', "
    "'DEALER_CREDIT')))");

struct TParametrosNaoFaturados {
    bool Balcao = false;
    bool Oficina = false;
    bool Orcamentos = false;
    bool TodoAtendimento = false;
    bool Portal = false;
};

// The switches belong to the session's company and branch, although the sums they control run over
// all branches.
TParametrosNaoFaturados LeParametros() {
    const QVariantList p = PrimeiraLinhaSQL(
        QStringLiteral("select SOMAR_VENDAS_BALCAO, SOMAR_VENDAS_OFICINA, SOMAR_VENDAS_ORCAMENTOS, "
                       "SOMAR_TODO_ATENDIMENTO from FIN_PARAMETRO where EMPRESA = :EMPRESA and REVENDA = :REVENDA"),
        TValoresSQL().Sessao().Params);
    // A missing parameter row and an empty column both fall back to the given default, so an
    // unconfigured branch has these four switches off.
    const auto valor = [&p](int i, const char* padrao) {
        return p.isEmpty() || p.at(i).toString().isEmpty() ? QString::fromLatin1(padrao) : p.at(i).toString();
    };
    TParametrosNaoFaturados r;
    r.Balcao = valor(0, "N") == QLatin1String("S");
    r.Oficina = valor(1, "N") == QLatin1String("S");
    r.Orcamentos = valor(2, "N") == QLatin1String("S");
    // Here anything other than "N" switches the option on, while the three switches above ask for
    // exactly "S". An empty column has already become "N" at this point.
    r.TodoAtendimento = valor(3, "N") != QLatin1String("N");
    // The portal table is read for this brand alone; for other brands Portal stays false and the
    // counter sum carries no portal condition.
    if (Aplicacao->Marca() == QLatin1String("FORD")) {
        r.Portal = PrimeiroValorSQL(QStringLiteral("select INTEGRA_AUTO_BUSCA from FOR_PARAMETRO where EMPRESA = "
                                                   ":EMPRESA and REVENDA = :REVENDA"),
                                    TValoresSQL().Sessao().Params)
                       .toString() == QLatin1String("S");
    }
    return r;
}

// Holds what the sums of one call have in common. The constructor fixes the filter and the values,
// and the const methods only build statements around them, so the order in which they run does not
// matter.
class TSomaNaoFaturados {
public:
    // A group other than 0, a negative one included, takes the place of the customer. Each
    // condition is added together with its parameter, so filtro_ has no placeholder without a
    // value.
    TSomaNaoFaturados(int pCliente, int pGrupo, int pcontato, bool pConsideraContatoAtual) {
        if (pGrupo != 0) {
            // The match is on the customer billed, CLIENTE_FATURAMENTO, and the exists keeps the
            // service at one row, so the sums are not multiplied.
            filtro_ = QStringLiteral(
                " and exists (select 1 from FAT_CLIENTE FC where FC.CLIENTE = OA.CLIENTE_FATURAMENTO and "
                "FC.GRUPO_CLIENTE = :GRUPO)");
            valores_.Inteiro(QStringLiteral("GRUPO"), pGrupo);
        } else {
            filtro_ = QStringLiteral(" and OA.CLIENTE_FATURAMENTO = :CLIENTE");
            valores_.Inteiro(QStringLiteral("CLIENTE"), pCliente);
        }
        // With contact 25 and the flag false, service 25 is left out; with contact 0, or with the
        // flag true, no service is.
        if (pcontato >= 1 && !pConsideraContatoAtual) {
            filtro_ += QStringLiteral(" and OA.CONTATO <> :CONTATO");
            valores_.Inteiro(QStringLiteral("CONTATO"), pcontato);
        }
        // Only the budget statements name :DATA, and the other sums are handed the value without
        // using it. DateOf removes the time of day, so a budget that is valid until the processing
        // date still counts on that date.
        valores_.Data(QStringLiteral("DATA"), DateOf(Aplicacao->DataProcessamento));
    }

    // The filter goes at the very end, so sql must stop inside its where clause, before any group
    // by or order by.
    double Soma(const QString& sql) const { return PrimeiroValorSQL(sql + filtro_, valores_.Params).toDouble(); }

    double Balcao(bool todo, bool portal) const {
        const QString pedido = portal ? kPedidoPortal : QString();
        if (todo) {
            return Soma(QStringLiteral("select coalesce(sum(PPB.VAL_TOTAL), 0) from OFI_ATENDIMENTO OA, "
                                       "PEC_PECA_BALCAO PPB where PPB.EMPRESA = OA.EMPRESA and PPB.REVENDA = "
                                       "OA.REVENDA and PPB.ATENDE_BALCAO = OA.CONTATO and OA.ORIGEM = 'P' and "
                                       "OA.SITUACAO in (0)") +
                        kServicoValido + pedido);
        }
        return Soma(PagamentosBloqueantes(QStringLiteral("OA.ORIGEM = 'P' and OA.SITUACAO in (0, 1)")) + pedido);
    }

    double Oficina(bool todo, bool comOrcamento) const {
        // Both forms begin with the five characters " and ", which the payment statement below
        // cuts off with mid(5) so that the test can follow its own where; " and not " then becomes
        // "not ".
        const QString orcamento = (comOrcamento ? QStringLiteral(" and ") : QStringLiteral(" and not ")) +
                                  kOrcamentoDaSolicitacao;
        // Each solicitation adds its parts and services: 2 parts at 50 with a discount of 10 and
        // one service at 200 make 90 + 200 = 290. The join with the order table leaves out
        // services that have no order.
        if (todo) {
            return Soma(QStringLiteral("select coalesce(sum(") + kValorSolicitacao +
                        QStringLiteral("), 0) from OFI_ATENDIMENTO OA, OFI_ORDEM_SERVICO OOS, OFI_SOLICITACAO OS "
                                       "where OOS.EMPRESA = OA.EMPRESA and OOS.REVENDA = OA.REVENDA and "
                                       "OOS.CONTATO = OA.CONTATO and OS.EMPRESA = OA.EMPRESA and OS.REVENDA = "
                                       "OA.REVENDA and OS.CONTATO = OA.CONTATO and OA.ORIGEM = 'O' and "
                                       "OA.SITUACAO in (0, 1) and OS.TIPO_SERVICO_OS in ('E', 'R')") +
                        orcamento);
        }
        // The distinct subselect reduces the solicitations of one service and type to a single row
        // before payments are joined. With three solicitations of type 'E' and one payment of 100,
        // the sum is 100 and not 300.
        return Soma(
            QStringLiteral(
                "select coalesce(sum(FPO.VALOR), 0) from OFI_ATENDIMENTO OA, OFI_ORDEM_SERVICO OOS, (select "
                "distinct OS.EMPRESA, OS.REVENDA, OS.CONTATO, OS.TIPO_SERVICO_OS from OFI_SOLICITACAO OS where ") +
            orcamento.mid(5) +
            QStringLiteral(
                ") SOL, OFI_FORMA_PAGAMENTO_OS FPO, FAT_CONDICAO_PAGAMENTO FCP where OOS.EMPRESA = OA.EMPRESA "
                "and OOS.REVENDA = OA.REVENDA and OOS.CONTATO = OA.CONTATO and SOL.EMPRESA = OA.EMPRESA and "
                "SOL.REVENDA = OA.REVENDA and SOL.CONTATO = OA.CONTATO and FPO.EMPRESA = OOS.EMPRESA and "
                "FPO.REVENDA = OOS.REVENDA and FPO.NRO_OS = OOS.NRO_OS and FPO.TIPO_SERVICO_OS = "
                "SOL.TIPO_SERVICO_OS and ((FPO.TIPO_SERVICO_OS = 'E' and OOS.SERVICO_EXTERNO is not null and "
                "OOS.SERVICO_EXTERNO <> 9) or (FPO.TIPO_SERVICO_OS = 'R' and OOS.SERVICO_REVISAO is not null "
                "and OOS.SERVICO_REVISAO <> 9) or (FPO.TIPO_SERVICO_OS = 'F' and OOS.SITUACAO_FRANQUIA is not "
                "null and OOS.SITUACAO_FRANQUIA <> 9)) and FCP.EMPRESA = FPO.EMPRESA and FCP.CONDICAO = "
                "FPO.CONDICAO and OA.ORIGEM = 'O' and FPO.ORIGEM = 'P' and OA.SITUACAO in (0, 1) and "
                "FCP.BLOQUEIA_CREDITO = 'S'") +
            kServicoValido);
    }

    // Budgets still valid whose service has no order yet.
    double OrcamentosSemOrdem(bool todo) const {
        // This statement adds filtro_ itself instead of going through Soma, because the group by
        // and the order by have to come after the filter.
        if (todo) {
            // One row per solicitation; the first one stands for the budgets.
            const QList<QVariantList> linhas = LinhasSQL(
                QStringLiteral("select sum(") + kValorSolicitacao +
                    QStringLiteral(
                        ") from OFI_ATENDIMENTO OA, OFI_ORCAMENTO OO, OFI_SOLICITACAO OS where OO.EMPRESA = "
                        "OA.EMPRESA and OO.REVENDA = OA.REVENDA and OO.CONTATO = OA.CONTATO and OS.EMPRESA = "
                        "OO.EMPRESA and OS.REVENDA = OO.REVENDA and OS.CONTATO = OO.CONTATO and OS.NRO_ORCAMENTO "
                        "= OO.NRO_ORCAMENTO and OA.ORIGEM = 'O' and OS.TIPO_SERVICO_OS in ('E', 'R') and not ") +
                    kOrdemDoServico + QStringLiteral(" and OO.DTA_VALIDADE >= :DATA") + filtro_ +
                    QStringLiteral(" group by OS.NRO_SOLICITACAO order by OS.NRO_SOLICITACAO"),
                valores_.Params);
            // Grouping returns no row at all when nothing matches, so the empty list has to be
            // turned into 0 here.
            return linhas.isEmpty() ? 0 : linhas.first().at(0).toDouble();
        }
        // The valid budget is tested with exists and not joined, so a service with two valid
        // budgets still counts each payment once.
        return Soma(PagamentosBloqueantes(QStringLiteral("OA.ORIGEM = 'O'")) +
                    QStringLiteral(" and exists (select 1 from OFI_ORCAMENTO OO where OO.EMPRESA = OA.EMPRESA and "
                                   "OO.REVENDA = OA.REVENDA and OO.CONTATO = OA.CONTATO and OO.DTA_VALIDADE >= "
                                   ":DATA) and not ") +
                    kOrdemDoServico);
    }

private:
    // The service's payments whose condition blocks credit.
    static QString PagamentosBloqueantes(const QString& condicao) {
        // Takes a condition without a leading " and ", as the text before it already ends in one.
        // The result stays open at the end for further conditions, which the counter sum, the
        // budget sum and Soma append.
        return QStringLiteral("select coalesce(sum(FP.VALOR), 0) from OFI_ATENDIMENTO OA, OFI_FORMA_PAGAMENTO FP, "
                              "FAT_CONDICAO_PAGAMENTO FCP where FP.EMPRESA = OA.EMPRESA and FP.REVENDA = "
                              "OA.REVENDA and FP.CONTATO = OA.CONTATO and FCP.EMPRESA = FP.EMPRESA and "
                              "FCP.CONDICAO = FP.CONDICAO and FCP.BLOQUEIA_CREDITO = 'S' and FP.ORIGEM = 'P' and ") +
               condicao + kServicoValido;
    }

    // Begins with " and " and refers to OA. The names it contains must match the parameters in
    // valores_, since both travel together in each query.
    QString filtro_;
    TValoresSQL valores_;
};

}  // namespace

double BuscaValoresNaoFaturados(int pCliente, int pGrupo, int pcontato, bool pConsideraContatoAtual) {
    const TParametrosNaoFaturados p = LeParametros();
    const TSomaNaoFaturados soma(pCliente, pGrupo, pcontato, pConsideraContatoAtual);
    double total = 0;
    // The portal switch is enough to run the counter sum, even when counter sales themselves are
    // switched off.
    if (p.Balcao || p.Portal) {
        total += soma.Balcao(p.TodoAtendimento, p.Portal);
    }
    // False limits this to solicitations without a budget. Those that come from a budget depend on
    // the budget switch and are added below.
    if (p.Oficina) {
        total += soma.Oficina(p.TodoAtendimento, false);
    }
    // Budgets enter in two steps: those whose service has no order yet, then the solicitations of
    // existing orders that came from a budget.
    if (p.Orcamentos) {
        total += soma.OrcamentosSemOrdem(p.TodoAtendimento);
        total += soma.Oficina(p.TodoAtendimento, true);
    }
    return total;
}
