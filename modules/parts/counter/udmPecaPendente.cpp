// Serving a pending item whose part arrived, and the copies of the counter lines of an issued invoice.

#include <cmath>

#include "core/utils/QORUtilsNumeros.h"
#include "core/utils/QORUtilsTexto.h"
#include "core/context/uAplicacao.h"
#include "modules/general/session/udmGeral.h"
#include "modules/parts/module/uComandosPeca.h"
#include "modules/parts/module/udmPecaServer.h"
#include "platform/data/Params.h"
#include "platform/sql/SQLConnection.h"

namespace {

using Pecas::TData;

// The trace of one call, sent to the application log at its end.
class TRastro {
public:
    // The opening lines are written on construction and the closing one by Fecha, so the trace of
    // an item reads as one block.
    explicit TRastro(int item) : item_(item) {
        Linha(QStringLiteral("INICIO AtualizaItemPendente DO ITEM: [%1]").arg(item));
        Linha(QString(42, QLatin1Char('=')) + QLatin1Char(' '));
    }
    void Linha(const QString& texto) { texto_ += texto + QStringLiteral("\r\n"); }
    void Titulo(const QString& titulo) {
        Linha(titulo);
        Linha(QString(56, QLatin1Char('=')));
    }
    // The statement is logged with its parameter names, not their values. The caller logs the
    // values it read in separate lines.
    void Comando(const QString& titulo, const QString& sql) {
        Titulo(titulo);
        Linha(QStringLiteral("SQL: ") + RetiraEspacosDuplos(sql, true));
        Linha(QString(56, QLatin1Char('=')));
    }
    // Appends the closing line at each call, so it belongs once, after the last step to be traced.
    QString Fecha() {
        Linha(QStringLiteral("FIM AtualizaItemPendente DO ITEM: [%1]").arg(item_));
        return texto_;
    }

private:
    int item_;
    QString texto_;
};

// Fixed notation with four decimals: 2.5 is logged as 2.5000, and a large quantity does not turn
// into an exponent.
QString Num(double valor) {
    return QString::number(valor, 'f', 4);
}

}  // namespace

// Tells whether the order, or the section of it that the request belongs to, is past state 1. The
// order's own state is tested first and is enough by itself. Otherwise the service type of the
// request chooses which section column of the order decides. A request without a matching order
// counts as open.
bool TdmPecaServer::OrdemServicoFechada(qint64 pContato, int pNroOS, int pSolicitacao) {
    // One set of values serves both statements: the first uses the order number, the second the
    // contact and the request number.
    const Pecas::TValores chave = {{"EMPRESA", Aplicacao->Empresa}, {"REVENDA", Aplicacao->Revenda},
                                   {"CONTATO", pContato},           {"OS", pNroOS},
                                   {"SOLICITACAO", pSolicitacao}};
    if (Pecas::Valor(QStringLiteral("select SITUACAO_OS from OFI_ORDEM_SERVICO where EMPRESA = :EMPRESA and REVENDA = "
                                    ":REVENDA and NRO_OS = :OS"),
                     chave)
            .toInt() > 1) {
        return true;
    }
    const TParams params = Pecas::Parametros(chave);
    auto cursor = Pecas::Conexao().OpenCursor(
        QStringLiteral("select S.TIPO_SERVICO_OS, O.SERVICO_EXTERNO, O.SERVICO_INTERNO, O.SERVICO_REVISAO, "
                       "O.SERVICO_GARANTIA, O.SERVICO_PMS_SCANIA from OFI_SOLICITACAO S, OFI_ORDEM_SERVICO O where "
                       "O.EMPRESA = S.EMPRESA and O.REVENDA = S.REVENDA and O.CONTATO = S.CONTATO and S.EMPRESA = "
                       ":EMPRESA and S.REVENDA = :REVENDA and S.CONTATO = :CONTATO and S.NRO_SOLICITACAO = "
                       ":SOLICITACAO"),
        &params);
    if (!cursor->Next()) {
        return false;
    }
    const QString secao = cursor->Value(0).toString();
    // The number is the position of the column in the select above, so the two must change
    // together. Position 0 is the service type itself and here means that no section applies. For
    // example, type G gives 4, which reads SERVICO_GARANTIA: a 2 there means closed, a 1 means
    // open. Type C counts only for the brand SCA.
    const int coluna = secao == QLatin1String("E")   ? 1
                       : secao == QLatin1String("I") ? 2
                       : secao == QLatin1String("R") ? 3
                       : secao == QLatin1String("G") ? 4
                       : secao == QLatin1String("C") && Aplicacao->Marca() == QLatin1String("SCA") ? 5
                                                                                                  : 0;
    return coluna > 0 && cursor->Value(coluna).toInt() > 1;
}

// Serves one pending record of the item and order with the quantity that an invoice brought. It
// reads the record, then the contact's state and origin, and follows the workshop path for origin
// O or the counter path for origin P. Each call handles a single record, even when several are
// pending. No transaction is opened here and a failed update is not caught, so the exception
// reaches the caller after earlier updates have run. The caller has to hold the transaction around
// the call.
bool TdmPecaServer::AtualizaItemPendente(int iPfEmpresa, int iPfRevenda, int iPfCodigoItem, const QString& sPfPedido,
                                         double dPfQuantidade, bool bPfComprometeItemPendente) {
    TRastro rastro(iPfCodigoItem);
    // Oldest pending record first, whatever order the database keeps.
    const QString consulta = QStringLiteral(
        "select CONTATO, NRO_OS, CONTADOR, NRO_SOLICITACAO, NRO_LANCAMENTO, STATUS_PROVIDENCIA, QUANTIDADE from "
        "OFI_PECA_PENDENTE where EMPRESA = :EMPRESA and REVENDA = :REVENDA and PEDIDO = :PEDIDO and ITEM_ESTOQUE = "
        ":ITEM and STATUS_PROVIDENCIA in ('5', '6') order by CONTATO, CONTADOR");
    const Pecas::TValores chave = {
        {"EMPRESA", iPfEmpresa}, {"REVENDA", iPfRevenda}, {"PEDIDO", sPfPedido}, {"ITEM", iPfCodigoItem}};
    const TParams params = Pecas::Parametros(chave);
    auto cursor = Pecas::Conexao().OpenCursor(consulta, &params);
    // Without a record in state 5 or 6 there is nothing to serve: the call ends with false, and
    // the trace is dropped.
    if (!cursor->Next()) {
        return false;
    }
    rastro.Comando(QStringLiteral("CONSULTA OFI_PECA_PENDENTE: "), consulta);
    const qint64 contato = cursor->Value(0).toLongLong();
    const int nroOS = cursor->Value(1).toInt();
    const QVariant contador = cursor->Value(2);
    const int solicitacao = cursor->Value(3).toInt();
    const int lancamento = cursor->Value(4).toInt();
    const QString status = cursor->Value(5).toString();
    const double pendente = cursor->Value(6).toDouble();
    // The cursor is released before the updates below write to the same table.
    cursor.reset();
    // Takes the smaller of the two quantities. With 10 pending and 4 on the invoice, 4 are served;
    // with 3 pending and 5 on the invoice, 3 are served and the other 2 are not used by this
    // record.
    const double servida = pendente > dPfQuantidade ? dPfQuantidade : pendente;
    rastro.Linha(QStringLiteral("CONSULTA OFI_PECA_PENDENTE RESULTADOS: "));
    rastro.Linha(QStringLiteral("CONTATO: [%1]").arg(contato));
    rastro.Linha(QStringLiteral("NRO_OS: [%1]").arg(nroOS));
    rastro.Linha(QStringLiteral("CONTADOR: [%1]").arg(contador.toString()));
    rastro.Linha(QStringLiteral("NRO_SOLICITACAO: [%1]").arg(solicitacao));
    rastro.Linha(QStringLiteral("NRO_LANCAMENTO: [%1]").arg(lancamento));
    rastro.Linha(QStringLiteral("STATUS_PROVIDENCIA: [%1]").arg(status));
    rastro.Linha(QStringLiteral("QUANTIDADE PEDIDA: [%1]").arg(Num(pendente)));
    rastro.Linha(QStringLiteral("QUANTIDADE DA NOTA: [%1]").arg(Num(dPfQuantidade)));
    rastro.Linha(QStringLiteral("QUANTIDADE PEDIDA É MAIOR QUE A QUANTIDADE DA NOTA ? [%1]")
                     .arg(pendente > dPfQuantidade ? QStringLiteral("True") : QStringLiteral("False")));
    rastro.Linha(QStringLiteral("VERDADEIRO: A QUANTIDADE DA NOTA VAI SER USADA PARA ATUALIZAR AS TABELAS"));
    rastro.Linha(QStringLiteral("FALSO: A QUANTIDADE PEDIDA VAI SER USADA PARA ATUALIZAR AS TABELAS "));

    // For this brand, a pending item without an order number is left alone when its workshop
    // attendance has a scheduling date after 31/12/1899. A null date fails the comparison and lets
    // the item go on. The test stands before the first update, so this exit leaves the tables as
    // they were.
    if (Aplicacao->Marca() == QLatin1String("ZRVK") && nroOS == 0 &&
        Pecas::Valor(QStringLiteral("select CONTATO from OFI_ATENDIMENTO where EMPRESA = :EMPRESA and REVENDA = "
                                    ":REVENDA and CONTATO = :CONTATO and ORIGEM = 'O' and DTA_AGENDAMENTO > :DATA"),
                     {{"EMPRESA", Aplicacao->Empresa},
                      {"REVENDA", Aplicacao->Revenda},
                      {"CONTATO", contato},
                      {"DATA", QVariant::fromValue(TData{EncodeDate(1899, 12, 31)})}})
                .toLongLong() > 0) {
        return false;
    }
    const Pecas::TValores doContato = {{"EMPRESA", iPfEmpresa}, {"REVENDA", iPfRevenda}, {"CONTATO", contato}};
    const TParams paramsContato = Pecas::Parametros(doContato);
    auto contatos = Pecas::Conexao().OpenCursor(
        QStringLiteral("select SITUACAO, ORIGEM from CAC_CONTATO where EMPRESA = :EMPRESA and REVENDA = :REVENDA and "
                       "CONTATO = :CONTATO"),
        &paramsContato);
    // A contact that is not found gives an empty origin and counts as not closed. It then enters
    // neither the workshop nor the counter branch below.
    const bool temContato = contatos->Next();
    const bool fechado = temContato && contatos->Value(0).toString() == QLatin1String("F");
    const QString origem = temContato ? contatos->Value(1).toString() : QString();
    contatos.reset();

    const QVariant hoje = QVariant::fromValue(TData{Aplicacao->DataProcessamento});
    // Builds the parameters shared by the statements below, which refer to them by name and take
    // those they need. Three quantities must not be mixed up: Q is the quantity served, P the
    // whole pending quantity and N the invoice quantity. With 10 pending and 4 on the invoice, Q
    // is 4, P is 10 and N is 4.
    const auto valores = [&](std::initializer_list<std::pair<const char*, QVariant>> extra) {
        TParams p = Pecas::Parametros(
            {{"EMPRESA", iPfEmpresa}, {"REVENDA", iPfRevenda}, {"CONTATO", contato}, {"ITEM", iPfCodigoItem},
             {"CONTADOR", contador}, {"HOJE", hoje}, {"Q", servida}, {"P", pendente}, {"N", dPfQuantidade},
             {"OS", nroOS}, {"SOLICITACAO", solicitacao}, {"LANCAMENTO", lancamento}});
        for (const auto& [nome, valor] : extra) {
            p.CreateParam(ftUnknown, QString::fromLatin1(nome)).Value = valor;
        }
        return p;
    };
    // Builds fresh parameters for each statement, so an extra value given to one does not reach
    // the next.
    auto executa = [&](const QString& sql, std::initializer_list<std::pair<const char*, QVariant>> extra = {}) {
        const TParams p = valores(extra);
        return Pecas::Conexao().Execute(sql, &p);
    };
    // Begins with a space because it is glued to the end of several update statements. It
    // addresses the item's balance row in the branch.
    const QString item = QStringLiteral(" where EMPRESA = :EMPRESA and REVENDA = :REVENDA and ITEM_ESTOQUE = :ITEM");
    // Takes back the served quantity Q. The open paths below release P instead, the whole pending
    // quantity, and do so in their own statements.
    const QString liberaComprometida =
        QStringLiteral("update PEC_ITEM_REVENDA set QTD_COMPROMETIDA = coalesce(QTD_COMPROMETIDA, 0) - :Q") + item;
    // Closes the pending record with the new state: 7 on the paths that serve the item, 8 when the
    // order or the contact was already closed. The where clause accepts state 5 alone, so a record
    // that was picked in state 6 keeps its state. With comQuantidade, the record's quantity is
    // replaced by the one on the invoice.
    auto conclui = [&](const char* novo, bool comQuantidade) {
        executa(QStringLiteral("update OFI_PECA_PENDENTE set DTA_ULT_ALT = :HOJE, DTA_CONCLUSAO = :HOJE, "
                               "STATUS_PROVIDENCIA = :NOVO") +
                    (comQuantidade ? QStringLiteral(", QUANTIDADE = :N") : QString()) +
                    QStringLiteral(" where EMPRESA = :EMPRESA and REVENDA = :REVENDA and CONTATO = :CONTATO and "
                                   "ITEM_ESTOQUE = :ITEM and CONTADOR = :CONTADOR and STATUS_PROVIDENCIA = '5'"),
                {{"NOVO", QString::fromLatin1(novo)}});
    };

    if (origem == QLatin1String("O")) {
        // The positions in this select are the indexes used on campos below, up to 9 for INDTOT,
        // so a new column belongs at the end. The attendance comes by left join: a request without
        // one still returns its quantities, with a null seller.
        const QString busca = QStringLiteral(
            "select PS.SEM_ESTOQUE, PS.VAL_DESCONTO, PS.PER_DESCONTO, PS.VAL_UNITARIO, PS.TIPO_DESCONTO, "
            "S.TIPO_SERVICO, A.VENDEDOR, PS.QUANTIDADE, PS.QTD_ALOCADA, coalesce(PS.INDTOT, 1) from "
            "OFI_PECA_SOLICITADA PS join OFI_SOLICITACAO S on S.EMPRESA = PS.EMPRESA and S.REVENDA = PS.REVENDA and "
            "S.CONTATO = PS.CONTATO and S.NRO_SOLICITACAO = PS.NRO_SOLICITACAO left join OFI_ATENDIMENTO A on "
            "A.EMPRESA = PS.EMPRESA and A.REVENDA = PS.REVENDA and A.CONTATO = PS.CONTATO where PS.EMPRESA = "
            ":EMPRESA and PS.REVENDA = :REVENDA and PS.CONTATO = :CONTATO and PS.NRO_SOLICITACAO = :SOLICITACAO and "
            "PS.NRO_LANCAMENTO = :LANCAMENTO");
        rastro.Titulo(QStringLiteral("É PEDIDO DE OFICINA? [S]"));
        rastro.Comando(QStringLiteral("BUSCA QUANTIDADES NA O.S "), busca);
        const TParams p = valores({});
        auto pedido = Pecas::Conexao().OpenCursor(busca, &p);
        QVariantList campos(10);
        // When the request line is missing, INDTOT takes the same 1 that the coalesce gives for a
        // null, and the quantities read as 0.
        campos[9] = 1;
        if (pedido->Next()) {
            for (int i = 0; i < 10; ++i) {
                campos[i] = pedido->Value(i);
            }
        }
        pedido.reset();
        const double solicitada = campos[7].toDouble();
        const double alocada = campos[8].toDouble();
        rastro.Linha(QStringLiteral("CONSULTA QUANTIDADES NA O.S RESULTADOS: "));
        rastro.Linha(QStringLiteral("QUANTIDADE SOLICITADA: [%1]").arg(Num(solicitada)));
        rastro.Linha(QStringLiteral("QUANTIDADE ALOCADA: [%1]").arg(Num(alocada)));
        // Either closure is enough: the order or its section, or the contact itself. The part then
        // goes back to free stock, so the request and order lines are not touched, and only the
        // commitment and the pending record change.
        if (OrdemServicoFechada(contato, nroOS, solicitacao) || fechado) {
            rastro.Titulo(QStringLiteral("O.S ESTÁ FECHADA? [S] "));
            if (bPfComprometeItemPendente) {
                rastro.Comando(QStringLiteral("DIMINUI A QUANTIDADE COMPROMETIDA, POIS O ITEM VOLTARÁ PARA O ESTOQUE"),
                               liberaComprometida);
                executa(liberaComprometida);
            }
            conclui("8", false);
        } else {
            rastro.Titulo(QStringLiteral("O.S ESTÁ FECHADA? [False]"));
            // Partial means that something was allocated before and something is still missing.
            // With 10 requested, 4 allocated is partial, while 0 or 10 allocated takes the normal
            // path. The margin of 0.002 absorbs rounding in the doubles: 9.999 of 10 already
            // counts as complete.
            const bool parcial = alocada > 0.002 && alocada < solicitada - 0.002;
            if (parcial) {
                rastro.Titulo(QStringLiteral("O.S JÁ POSSUI QUANTIDADE ALOCADA E A QUANTIDADE ALOCADA É MENOR QUE A "
                                             "QUANTIDADE SOLICITADA, ENTÃO É ENTRADA PARCIAL! "));
                // States 2 and 9 are the ones accepted for a line that already has an allocation.
                // The normal path below moves a line from 4 to 2, which is how it becomes eligible
                // for this update at a later arrival.
                const QString solicitadaSql = QStringLiteral(
                    "update OFI_PECA_SOLICITADA set QTD_ALOCADA = coalesce(QTD_ALOCADA, 0) + :Q where EMPRESA = "
                    ":EMPRESA and REVENDA = :REVENDA and CONTATO = :CONTATO and ITEM_ESTOQUE = :ITEM and SITUACAO in "
                    "(2, 9)");
                rastro.Comando(QStringLiteral("ATUALIZA O ITEM NA OFI_PECA_SOLICITADA DE FORMA PARCIAL "), solicitadaSql);
                executa(solicitadaSql);
                // An order number of 0 means that the request has no order yet, so there is no
                // order line to increase.
                if (nroOS > 0) {
                    const QString os = QStringLiteral(
                        "update OFI_PECA_OS set QUANTIDADE = coalesce(QUANTIDADE, 0) + :Q where EMPRESA = :EMPRESA and "
                        "REVENDA = :REVENDA and CONTATO = :CONTATO and ITEM_ESTOQUE = :ITEM and NRO_SOLICITACAO = "
                        ":SOLICITACAO and NRO_LANCAMENTO_SOL = :LANCAMENTO");
                    rastro.Comando(QStringLiteral("ATUALIZA O ITEM NA OFI_PECA_OS DE FORMA PARCIAL "), os);
                    executa(os);
                    // The order line has its own launch number, different from the request's. It
                    // is read back here because PEC_ROMANEIO is addressed by the order's number,
                    // while :LANCAMENTO holds the request's.
                    const int lancamentoOS =
                        Pecas::Valor(QStringLiteral("select NRO_LANCAMENTO from OFI_PECA_OS where EMPRESA = :EMPRESA "
                                                    "and REVENDA = :REVENDA and CONTATO = :CONTATO and ITEM_ESTOQUE = "
                                                    ":ITEM and NRO_SOLICITACAO = :SOLICITACAO and NRO_LANCAMENTO_SOL = "
                                                    ":LANCAMENTO"),
                                     {{"EMPRESA", iPfEmpresa}, {"REVENDA", iPfRevenda}, {"CONTATO", contato},
                                      {"ITEM", iPfCodigoItem}, {"SOLICITACAO", solicitacao}, {"LANCAMENTO", lancamento}})
                            .toInt();
                    if (lancamentoOS > 0) {
                        const QString romaneio = QStringLiteral(
                            "update PEC_ROMANEIO set QUANTIDADE = coalesce(QUANTIDADE, 0) + :Q where EMPRESA = "
                            ":EMPRESA and REVENDA = :REVENDA and CONTATO = :CONTATO and ITEM_ESTOQUE = :ITEM and "
                            "NRO_LANCAMENTO = :LANC_OS");
                        rastro.Comando(QStringLiteral("ATUALIZA O ITEM NA PEC_ROMANEIO DE FORMA PARCIAL "), romaneio);
                        executa(romaneio, {{"LANC_OS", lancamentoOS}});
                    }
                }
            } else {
                rastro.Titulo(QStringLiteral("O.S NÃO POSSUI QUANTIDADE ALOCADA, ENTÃO É ENTRADA NORMAL! "));
                // First arrival for the line: it leaves state 4 for 2 and receives its allocation
                // in the same statement, so the state and the quantity change together.
                const QString solicitadaSql = QStringLiteral(
                    "update OFI_PECA_SOLICITADA set SITUACAO = 2, QTD_ALOCADA = coalesce(QTD_ALOCADA, 0) + :Q where "
                    "EMPRESA = :EMPRESA and REVENDA = :REVENDA and CONTATO = :CONTATO and ITEM_ESTOQUE = :ITEM and "
                    "SITUACAO = 4");
                rastro.Comando(QStringLiteral("ATUALIZA O ITEM NA OFI_PECA_SOLICITADA DE FORMA NORMAL "), solicitadaSql);
                executa(solicitadaSql);
                if (nroOS > 0) {
                    // The number is drawn under the order number as key, and the insert uses it
                    // for both NRO_LANCAMENTO and SEQUENCIA.
                    const qint64 numero = dmGeral->BuscaProximoNumeroTran(
                        &Pecas::Conexao(), Aplicacao->Empresa, Aplicacao->Revenda, QStringLiteral("OFI_PECA_OS"),
                        QString::number(nroOS), 1);
                    // The new order line carries the served quantity, with price, discount, seller
                    // and service type copied from the request that was read above.
                    // NRO_LANCAMENTO_SOL keeps the link to the request, and the partial path finds
                    // the line again through it.
                    const QString insere = QStringLiteral(
                        "insert into OFI_PECA_OS (EMPRESA, REVENDA, NRO_OS, NRO_LANCAMENTO, SEQUENCIA, CONTATO, "
                        "NRO_SOLICITACAO, NRO_LANCAMENTO_SOL, ITEM_ESTOQUE, VENDEDOR, TIPO_SERVICO, QUANTIDADE, "
                        "VAL_DESCONTO, PER_DESCONTO, VAL_UNITARIO, TIPO_LANCAMENTO, TIPO_DESCONTO, SITUACAO, INDTOT) "
                        "values (:EMPRESA, :REVENDA, :OS, :NUMERO, :NUMERO, :CONTATO, :SOLICITACAO, :LANCAMENTO, :ITEM, "
                        ":VENDEDOR, :TIPO_SERVICO, :Q, :VAL_DESCONTO, :PER_DESCONTO, :VAL_UNITARIO, 1, "
                        ":TIPO_DESCONTO, 'A', :INDTOT)");
                    rastro.Comando(QStringLiteral("INSERE O ITEM NA OFI_PECA_OS "), insere);
                    executa(insere, {{"NUMERO", numero},
                                     {"VENDEDOR", campos[6]},
                                     {"TIPO_SERVICO", campos[5]},
                                     {"VAL_DESCONTO", campos[1]},
                                     {"PER_DESCONTO", campos[2]},
                                     {"VAL_UNITARIO", campos[3]},
                                     {"TIPO_DESCONTO", campos[4]},
                                     {"INDTOT", campos[9]}});
                }
            }
            rastro.Titulo(parcial ? QStringLiteral("É ENTRADA PARCIAL? [S]: ATUALIZA A QTD_ALOCADA DA PEC_ITEM_REVENDA ")
                                  : QStringLiteral("É ENTRADA PARCIAL? [N]: ATUALIZA A QTD_ORCADA DA PEC_ITEM_REVENDA "));
            // Uses the allocation read before the updates, so this arrival is counted once.
            // Reading it again here would add the quantity twice.
            const double soma = ArredondaValor(-2, alocada + dPfQuantidade);
            // The commitment is released once the request is covered. With 10 requested and 4
            // allocated, an invoice of 6 gives 10 and releases; an invoice of 3 gives 7 and keeps
            // it. An invoice of 8 gives 12, above the request, and releases only when the record
            // was in state 5. The caller can switch the release off through
            // bPfComprometeItemPendente.
            const bool libera = bPfComprometeItemPendente &&
                                (std::abs(soma - solicitada) < 0.005 || (soma > solicitada && status == QLatin1String("5")));
            // A partial arrival adds to the allocated balance, a normal one to the quoted balance.
            const QString coluna = parcial ? QStringLiteral("QTD_ALOCADA") : QStringLiteral("QTD_ORCADA");
            // The release and the increase go in a single statement, so the item's row never shows
            // one without the other. The release takes P, the whole pending quantity, although the
            // increase is Q.
            const QString revenda =
                QStringLiteral("update PEC_ITEM_REVENDA set ") +
                (libera ? QStringLiteral("QTD_COMPROMETIDA = coalesce(QTD_COMPROMETIDA, 0) - :P, ") : QString()) +
                coluna + QStringLiteral(" = coalesce(") + coluna + QStringLiteral(", 0) + :Q") + item;
            rastro.Comando(QStringLiteral("ATUALIZA O ITEM NA PEC_ITEM_REVENDA "), revenda);
            executa(revenda);
            conclui("7", false);
        }
    } else if (origem == QLatin1String("P")) {
        if (fechado) {
            rastro.Titulo(QStringLiteral("ATENDIMENTO BALCÃO ESTÁ FECHADO? [S] "));
            if (bPfComprometeItemPendente) {
                rastro.Comando(QStringLiteral("DIMINUI A QUANTIDADE COMPROMETIDA, POIS O ITEM VOLTARÁ PARA O ESTOQUE"),
                               liberaComprometida);
                executa(liberaComprometida);
            }
            // Unlike the workshop path, closing a counter record also writes the invoice quantity
            // into it.
            conclui("8", true);
        } else {
            rastro.Titulo(QStringLiteral("ATENDIMENTO BALCÃO ESTÁ FECHADO? [N] "));
            // A counter line is found by its order within the contact: ORDEM matches the launch
            // number of the pending record. The same condition serves the read and both updates of
            // the line.
            const QString linhaBalcao = QStringLiteral(
                " where EMPRESA = :EMPRESA and REVENDA = :REVENDA and ITEM_ESTOQUE = :ITEM and ORDEM = :LANCAMENTO and "
                "ATENDE_BALCAO = :CONTATO");
            const QString busca = QStringLiteral("select QUANTIDADE, QTDE_COMPROMETIDA from PEC_PECA_BALCAO") + linhaBalcao;
            rastro.Titulo(QStringLiteral("É PEDIDO DE BALCÃO? [S]"));
            rastro.Comando(QStringLiteral("BUSCA QUANTIDADES NO ATENDIMENTO "), busca);
            const TParams p = valores({});
            auto balcao = Pecas::Conexao().OpenCursor(busca, &p);
            // A missing counter line reads as 0 requested and 0 committed. The values are taken
            // before the line is updated, since the sum below adds this arrival itself.
            const bool temLinha = balcao->Next();
            const double quantidade = temLinha ? balcao->Value(0).toDouble() : 0;
            const double comprometida = temLinha ? balcao->Value(1).toDouble() : 0;
            balcao.reset();
            const double soma = ArredondaValor(-2, comprometida + dPfQuantidade);
            // Same rule as for the workshop, with the line's committed quantity in place of the
            // allocated one. With 5 requested and 2 committed, an invoice of 3 reaches 5 and
            // releases the pending commitment.
            if (bPfComprometeItemPendente &&
                (std::abs(soma - quantidade) < 0.005 || (soma > quantidade && status == QLatin1String("5")))) {
                const QString libera =
                    QStringLiteral("update PEC_ITEM_REVENDA set QTD_COMPROMETIDA = coalesce(QTD_COMPROMETIDA, 0) - :P") +
                    item;
                rastro.Comando(QStringLiteral("ATUALIZA QTD_COMPROMETIDA NA PEC_ITEM_REVENDA"), libera);
                executa(libera);
            }
            // The commitment moves from the item's general balance to this counter line. The line
            // gains the served quantity Q even when the release above did not happen.
            const QString compromete = QStringLiteral(
                                           "update PEC_PECA_BALCAO set COMPROMETIDO = 'S', QTDE_COMPROMETIDA = "
                                           "coalesce(QTDE_COMPROMETIDA, 0) + :Q") +
                                       linhaBalcao;
            rastro.Comando(QStringLiteral("ATUALIZA QTDE_COMPROMETIDA NA PEC_PECA_BALCAO"), compromete);
            executa(compromete);
            // Called with quantity 0 for the figure it returns, which is stored on the line. It
            // stands after the commitment updates and before QTD_NEGOCIACAO grows; moving it could
            // change the figure that is stored.
            const double disponivel = dmGeral->MovimentaItem(iPfEmpresa, iPfRevenda, iPfCodigoItem, QStringLiteral("DISPONIVEL"),
                                                             QStringLiteral("BALCAO"), 0, false);
            const QString atualiza = QStringLiteral(
                                         "update PEC_PECA_BALCAO set QTDE_DISPONIVEL = :DISPONIVEL, VAL_TOTAL = "
                                         "VAL_UNITARIO * QUANTIDADE") +
                                     linhaBalcao;
            rastro.Comando(QStringLiteral("ATUALIZA QTDE_DISPONIVEL NA PEC_PECA_BALCAO"), atualiza);
            executa(atualiza, {{"DISPONIVEL", disponivel}});
            conclui("7", false);
            // The served quantity enters the negotiation balance of the item, the counter's
            // equivalent of the allocated or quoted balance in the workshop path.
            const QString negociacao =
                QStringLiteral("update PEC_ITEM_REVENDA set QTD_NEGOCIACAO = coalesce(QTD_NEGOCIACAO, 0) + :Q") + item;
            rastro.Comando(QStringLiteral("ATUALIZA QTD_NEGOCIACAO NA PEC_ITEM_REVENDA"), negociacao);
            executa(negociacao);
        }
    }
    // Fecha runs here, after the last update, so the trace covers the whole call. The handler
    // encloses just the log call: exceptions from the updates above still go to the caller.
    try {
        dmGeral->GravaSisLogAsync(iPfEmpresa, iPfRevenda, Aplicacao->Usuario, 7, 5, 6, rastro.Fecha());
    } catch (const std::exception&) {
        // The trace is informative: an unreachable application log does not undo a served item.
    }
    return true;
}

// Copies the counter lines of a contact to PEC_PECA_BALCAO_NFEMITIDA and then clears old copies.
// Nothing happens unless the branch parameter is S. An item of -1 copies the lines of the whole
// contact, any other value just that item's lines.
void TdmPecaServer::GuardaPecasBalcaoNFEmitida(int pEmpresa, int pRevenda, const QString& pContato, int pItem) {
    const Pecas::TValores chave = {{"EMPRESA", pEmpresa},
                                   {"REVENDA", pRevenda},
                                   {"CONTATO", pContato.toLongLong()},
                                   {"ITEM", pItem},
                                   {"LIMITE", QVariant::fromValue(TData{Aplicacao->DataProcessamento - 1440})}};
    if (Pecas::Valor(QStringLiteral("select CANCEL_NF_RET_PECAS_E_CONTATO from PEC_PARAMETRO where EMPRESA = :EMPRESA "
                                    "and REVENDA = :REVENDA"),
                     chave)
            .toString() != QLatin1String("S")) {
        return;
    }
    // The same text names the target columns and the selected ones, which keeps both lists in the
    // same order. A column added here must exist in both tables.
    const QString colunas = QStringLiteral(
        "EMPRESA, REVENDA, ATENDE_BALCAO, ITEM_ESTOQUE, QUANTIDADE, ITEM_RECON, EMPRESA_REFERENCIAL_ARMAZ, "
        "REVENDA_REFERENCIAL_ARMAZ, NOTA_FISCAL_REFERENCIAL_ARMAZ, SERIE_REFERENCIAL_ARMAZ, "
        "TRANSACAO_REFERENCIAL_ARMAZ, CONTADOR_REFERENCIAL_ARMAZ, ORDEM, COMPROMETIDO, QTDE_COMPROMETIDA, "
        "CONTATO_BOUTIQUE, QTDE_DISPONIVEL, VAL_UNITARIO, VAL_TOTAL, SITUACAO, DEMANDA_CRIADA, NRO_ROMANEIO, "
        "DTA_EXPEDICAO, DTA_EXPEDICAO_FIM, USUARIO, VAL_DESCONTO");
    Pecas::Executa(QStringLiteral("insert into PEC_PECA_BALCAO_NFEMITIDA (") + colunas + QStringLiteral(") select ") +
                       colunas +
                       QStringLiteral(" from PEC_PECA_BALCAO where EMPRESA = :EMPRESA and REVENDA = :REVENDA and "
                                      "ATENDE_BALCAO = :CONTATO") +
                       (pItem == -1 ? QString() : QStringLiteral(" and ITEM_ESTOQUE = :ITEM")),
                   chave);
    // The clearing covers the whole branch, not just this contact. It removes copies whose contact
    // has an invoice older than the limit that is not cancelled. The coalesce makes a null status
    // count as not cancelled; without it the comparison would be unknown and those copies would
    // stay.
    Pecas::Executa(QStringLiteral("delete from PEC_PECA_BALCAO_NFEMITIDA where EMPRESA = :EMPRESA and REVENDA = "
                                  ":REVENDA and ATENDE_BALCAO in (select C.CONTATO from FAT_MOVIMENTO_CAPA C where "
                                  "C.EMPRESA = :EMPRESA and C.REVENDA = :REVENDA and C.CONTATO is not null and "
                                  "coalesce(C.STATUS, ' ') <> 'C' and C.DTA_DOCUMENTO < :LIMITE)"),
                   chave);
}
