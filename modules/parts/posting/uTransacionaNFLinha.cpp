// The steps of one invoice line of a posting run: buckets, values, FCI, dates and demand.

#include <algorithm>
#include <cmath>

#include "core/utils/QORUtilsNumeros.h"
#include "core/context/uAplicacao.h"
#include "modules/general/session/udmGeral.h"
#include "modules/parts/posting/uTransacionaNF.h"

namespace {

// The fragment has no "where", so a caller puts its own condition and an "and" in front. A
// statement that uses it must be given the values of Chave(), since its six placeholders carry the
// names of the invoice key.
const QString kChaveCapa = QStringLiteral(
    "EMPRESA = :EMPRESA and REVENDA = :REVENDA and NUMERO_NOTA_FISCAL = :NOTA and SERIE_NOTA_FISCAL = :SERIE "
    "and TIPO_TRANSACAO = :TRANSACAO and CONTADOR = :CONTADOR");

// A column that is absent, null or not numeric reads as 0, so callers cannot tell "no value" from
// zero. The tests below rely on that, for instance "> 0" to mean that the column is filled.
double Num(const TTransacionaNF::TLinha& linha, const char* coluna) {
    return linha.value(QLatin1String(coluna)).toDouble();
}

// An absent or null column gives an empty text, which is why callers test isEmpty() instead of
// looking for null first.
QString Txt(const TTransacionaNF::TLinha& linha, const char* coluna) {
    return linha.value(QLatin1String(coluna)).toString();
}

// Wraps the date in the module's own type so that it is bound as a date value and not as a bare
// TDateTime.
QVariant Data(TDateTime data) {
    return QVariant::fromValue(Pecas::TData{data});
}

// Rounds to cents, halves away from zero.
double Centavos(double valor) {
    // For example 0.125 becomes 12.5, then 13, then 0.13, and -0.125 becomes -0.13.
    return std::round(valor * 100.0) / 100.0;
}

}  // namespace

// Posts one line. The steps hand their results on through the line state members and not through
// return values, so their order is part of the logic: quantity and values first, then the checks
// that may stop the run, then the bucket updates, then what is read back from the updated stock
// row. The argument must be an element of linhas_, because the repeated-line test near the end
// steps back to the element before it.
void TTransacionaNF::PostaLinha(const TLinha& linha) {
    const int itemLinha = linha.value(QStringLiteral("ITEM_ESTOQUE")).toInt();
    item_ = itemLinha;
    // These members still hold the figures of the previous line. Left alone, an old pending or
    // returned share would end up in this item's QTD_COMPROMETIDA, and an old conference quantity
    // in its QTD_CONFERENCIA.
    quantidade_ = baseRetido_ = valorRetido_ = conferencia_ = 0;
    custo_ = custoSemRet_ = custoUnitario_ = precoUnitario_ = custoAquisicao_ = 0;
    comprometido_ = pendenteComprometer_ = compromissoDevolvido_ = baixadoAntes_ = 0;
    pendenteEncontrado_ = false;
    if (operacao_ == QLatin1String("E")) {
        itensExcluidos_.push_back(itemLinha);
    }
    ZeraDemandaMensal(itemLinha);
    GarantiaLinha(linha);
    // Up to here item_ is the item written on the line; from here on it is the mapped one that the
    // bucket updates use. ZeraDemandaMensal, SaidaTodoEstoque and the negative bucket check read
    // the line's own item instead, so the two numbers are not interchangeable.
    item_ = MapeiaItem(itemLinha);
    ExigeRegistroEstoque();
    // Has to run before any step lowers QTD_CONTABIL, since it compares the line with the stock
    // still on hand, and before ValoresLinha, which picks up its result from custo_. quantidade_
    // is not set yet at this point, so it reads the quantity from the line.
    SaidaTodoEstoque(linha);
    quantidade_ = Num(linha, "QUANTIDADE");
    // The line's own pair is used only when both figures are positive and the invoice is not an
    // exit. Otherwise the auxiliary pair is tried, again only if both are positive. If neither
    // qualifies, both members stay 0 and the main update adds nothing to the retained tax columns.
    if (Num(linha, "VAL_BASE_ICM_RETIDO") > 0 && Num(linha, "VAL_ICMS_RETIDO") > 0 && tipo_ != QLatin1String("S")) {
        baseRetido_ = Num(linha, "VAL_BASE_ICM_RETIDO");
        valorRetido_ = Num(linha, "VAL_ICMS_RETIDO");
    } else if (Num(linha, "BASE_ICMS_RETIDO_UNITARIO_AUX") > 0 && Num(linha, "VAL_ICMS_RETIDO_UNITARIO_AUX") > 0) {
        baseRetido_ = Num(linha, "BASE_ICMS_RETIDO_UNITARIO_AUX");
        valorRetido_ = Num(linha, "VAL_ICMS_RETIDO_UNITARIO_AUX");
    }
    if (!Txt(linha, "CODIGO_FCI").isEmpty()) {
        MovimentaFCI(linha);
    }
    if (contatoBoutique_) {
        LinhaBoutique(linha);
    }
    if (tipo_ == QLatin1String("E") && Txt(linha, "CONFERENCIA") == QLatin1String("S")) {
        // A line in conference holds its quantity there; later lines no longer commit pending items.
        conferencia_ = quantidade_;
        comprometePendente_ = false;
    }
    if (Aplicacao && Aplicacao->Marca() == QLatin1String("VOLV") && Aplicacao->TipoMarca == QLatin1String("Q") &&
        !Txt(linha, "PEDIDO").trimmed().isEmpty()) {
        servidor_.AtualizaPedidoVolvo(itemLinha, Txt(linha, "PEDIDO"), quantidade_, &conexao_);
    }
    // The pending and returned shares were zeroed at the start of the line and are read by
    // VerificaDisponibilidade and AtualizacaoPrincipal, so this step must stay ahead of both.
    PendentesComprometer(linha);
    ValoresLinha(linha);
    EncomendasFuturas();
    OrdemMotor();
    // A substring test for one of the subtypes A, D, I, N or T, which go through the main update.
    // S, P, R, L and Z do not enter here; OutrosSubtipos moves their buckets.
    if (QStringLiteral("ADINT").contains(subtipo_) && subtipo_ != QLatin1String(" ")) {
        QuantidadePedida(linha);
        VerificaDisponibilidade(linha);
        // Read right before the main update because that update writes QTD_COMPROMETIDA as an
        // absolute value built on this figure. A step placed in between that changed the column
        // would have its change overwritten.
        const auto figuras = Linhas(QStringLiteral("select coalesce(QTD_COMPROMETIDA, 0) QTD_COMPROMETIDA, "
                                                   "coalesce(QTD_FABRICACAO, 0) QTD_FABRICACAO from PEC_ITEM_REVENDA "
                                                   "where EMPRESA = :EMPRESA and REVENDA = :REVENDA and ITEM_ESTOQUE = "
                                                   ":ITEM"),
                                    Item(item_));
        comprometido_ = figuras.empty() ? 0 : Num(figuras.front(), "QTD_COMPROMETIDA");
        fabricacao_ = figuras.empty() ? 0 : Num(figuras.front(), "QTD_FABRICACAO");
        // Goods sent out under subtype S only raised or lowered QTD_TERCEIROS and never left
        // QTD_CONTABIL. Their return must therefore skip the main update, which would count them
        // twice; OutrosSubtipos makes the matching move on QTD_TERCEIROS.
        const bool devolucaoTerceiros = tipo_ == QLatin1String("E") && subtipo_ == QLatin1String("D") &&
                                        tipoOriginal_ == QLatin1String("S") &&
                                        subtipoOriginal_ == QLatin1String("S");
        if (!devolucaoTerceiros) {
            if (garantia_.SemEstoque == QLatin1String("S")) {
                AlocacaoSemEstoque();
            }
            DecideEstoqueTerceiros(linha);
            AtualizacaoPrincipal(linha);
        }
        RecompraConferencia(linha);
        if (subtipo_ == QLatin1String("T")) {
            Transito(linha);
        }
        // Reservations and automatic prices are touched by a posting only; a run with "C" or "E"
        // passes over this block. Prices need a plain entry as well, so a return or a transfer
        // does not change them.
        if (subtipo_ != QLatin1String("A") && operacao_ == QLatin1String("N")) {
            LiberaReservaBalcao();
            if (tipo_ == QLatin1String("E") && subtipo_ == QLatin1String("N")) {
                PrecoAutomatico(linha);
            }
        }
    }
    OutrosSubtipos(linha);
    Datas();
    // Comes after the main update and OutrosSubtipos, because it copies the resulting
    // ORDEM_TRANSACAO and availability of the stock row onto the invoice line.
    if (operacao_ == QLatin1String("N")) {
        Disponibilidade();
    }
    DemandaVendas(linha);
    if (tipo_ == QLatin1String("E")) {
        DivergenciaValores(linha);
        BaixaPedido(linha);
        const QString pedido = Txt(linha, "PEDIDO");
        // Compares with the preceding element of linhas_, so only neighbouring lines count as
        // repeated. With lines for item 10 and order A, item 10 and order A, item 10 and order B,
        // the second skips ChegadaPendentes and the third runs it. The first line of the invoice
        // has no predecessor, which the address comparison guards.
        const bool repetida = !linhas_.empty() && &linha != &linhas_.front() &&
                              Txt(*(&linha - 1), "ITEM_ESTOQUE") == Txt(linha, "ITEM_ESTOQUE") &&
                              Txt(*(&linha - 1), "PEDIDO") == pedido;
        if (operacao_ == QLatin1String("N") && !repetida) {
            ChegadaPendentes(linha);
        }
        pedidoUltimaLinha_ = pedido;
    }
    // Last, because it judges the quantity and value that all the moves of this line have left
    // behind.
    LimitaValores();
}

// Without the item's stock row of the branch every bucket statement would change nothing: the
// invoice is refused, naming the item, instead of being posted without stock.
void TTransacionaNF::ExigeRegistroEstoque() {
    if (Valor(QStringLiteral(
                  "select count(*) from PEC_ITEM_REVENDA where EMPRESA = :EMPRESA and REVENDA = :REVENDA "
                  "and ITEM_ESTOQUE = :ITEM"),
              Item(item_))
            .toInt() > 0) {
        return;
    }
    // Looks up the public code for the message. When the item has no master row either, the
    // message falls back to the internal number.
    const QVariant publico =
        Valor(QStringLiteral("select ITEM_ESTOQUE_PUB from PEC_ITEM_ESTOQUE where EMPRESA = "
                             ":EMPRESA and ITEM_ESTOQUE = :ITEM"),
              Item(item_));
    // The throw ends the whole run, not just this line. Statements already executed for this and
    // earlier lines are undone only by the caller rolling back its savepoint.
    throw EParadaNF{
        3, QStringLiteral("Item [%1] não possui registro de estoque na empresa [%2] revenda [%3]: a nota "
                          "fiscal não foi lançada.")
               .arg(publico.isNull() ? QString::number(item_) : publico.toString())
               .arg(chave_.Empresa)
               .arg(chave_.Revenda)};
}

// Clears the month's demand figures of an item when no other invoice with status "F" has moved it
// this month in the branch, so that the first movement of a month starts from zero. It does
// nothing when the processing month is not the database's current month, since the columns hold
// the running month.
void TTransacionaNF::ZeraDemandaMensal(int itemLinha) {
    if (std::find(itensDemandaVerificada_.begin(), itensDemandaVerificada_.end(), itemLinha) !=
            itensDemandaVerificada_.end() ||
        MonthOf(processamento_) != MonthOf(dmGeral->DataBD())) {
        return;
    }
    // Noted before the count, so each item is looked at once per run. The count leaves out this
    // invoice's number, so a second line of the same item would again find nothing and wipe the
    // demand that DemandaVendas had just added for the first line.
    itensDemandaVerificada_.push_back(itemLinha);
    // For a run on 15 March the range goes from 1 March to 31 March, both at midnight.
    const TDateTime inicio = StartOfTheMonth(processamento_);
    const TDateTime fim = DateOf(EndOfTheMonth(processamento_));
    const int vendas =
        Valor(QStringLiteral("select count(*) from FAT_MOVIMENTO_ITEM I, FAT_MOVIMENTO_CAPA C where C.EMPRESA = "
                             "I.EMPRESA and C.REVENDA = I.REVENDA and C.NUMERO_NOTA_FISCAL = I.NUMERO_NOTA_FISCAL and "
                             "C.SERIE_NOTA_FISCAL = I.SERIE_NOTA_FISCAL and C.TIPO_TRANSACAO = I.TIPO_TRANSACAO and "
                             "C.CONTADOR = I.CONTADOR and I.ITEM_ESTOQUE = :ITEM and I.EMPRESA = :EMPRESA and "
                             "I.REVENDA = :REVENDA and C.STATUS = 'F' and C.DTA_ENTRADA_SAIDA between :INICIO and "
                             ":FIM and I.NUMERO_NOTA_FISCAL <> :NOTA"),
              Item(itemLinha, {{QStringLiteral("INICIO"), Data(inicio)},
                               {QStringLiteral("FIM"), Data(fim)},
                               {QStringLiteral("NOTA"), chave_.NotaFiscal}}))
            .toInt();
    if (vendas == 0) {
        Exec(QStringLiteral("update PEC_ITEM_REVENDA set DEMANDA_BALCAO = 0, DEMANDA_OFICINA = 0, DEMANDA_TELEMARK = "
                            "0, OCORRENCIA_VENDAS = 0, DEMANDA_MES = 0 where EMPRESA = :EMPRESA and REVENDA = :REVENDA "
                            "and ITEM_ESTOQUE = :ITEM"),
             {{QStringLiteral("EMPRESA"), Aplicacao->Empresa},
              {QStringLiteral("REVENDA"), Aplicacao->Revenda},
              {QStringLiteral("ITEM"), itemLinha}});
    }
}

// When an exit takes everything that is in stock, the line leaves with the whole remaining stock
// value instead of its average cost, so no rounding remainder stays on an empty item. With 3
// pieces worth 10.00 and an average cost of 9.99 on the line, 10.00 goes out. A difference of up
// to 0.001 in the quantity still counts as everything.
void TTransacionaNF::SaidaTodoEstoque(const TLinha& linha) {
    double valorSaida = 0;
    if (tipo_ == QLatin1String("S") && operacao_ == QLatin1String("N")) {
        const auto estoque = Linhas(QStringLiteral("select QTD_CONTABIL, VAL_ESTOQUE from PEC_ITEM_REVENDA where "
                                                   "EMPRESA = :EMPRESA and REVENDA = :REVENDA and ITEM_ESTOQUE = :ITEM"),
                                    Item(linha.value(QStringLiteral("ITEM_ESTOQUE")).toInt()));
        if (!estoque.empty() &&
            std::abs(Num(linha, "QUANTIDADE") - Num(estoque.front(), "QTD_CONTABIL")) <= 0.001) {
            valorSaida = Num(estoque.front(), "VAL_ESTOQUE");
            // The stored line is corrected, but the row in memory keeps the old VAL_CUSTO_MEDIO.
            // Later steps learn the new value through custo_ alone. ORDEM narrows the update to
            // this one line, as the same item may appear on others.
            Exec(QStringLiteral("update FAT_MOVIMENTO_ITEM set VAL_CUSTO_MEDIO = :VALOR where ORDEM = :ORDEM and ") +
                     kChaveCapa,
                 Chave({{QStringLiteral("VALOR"), valorSaida}, {QStringLiteral("ORDEM"), linha.value(QStringLiteral("ORDEM"))}}));
        }
    }
    // The whole-stock value replaces the line's average cost in what follows.
    custo_ = valorSaida;
}

// Derives the line's costs and prices. On entry custo_ carries the result of SaidaTodoEstoque,
// where 0 means "not the whole stock", and on exit it holds the cost to post. custo_ and
// custoSemRet_ are totals of the line, while custoUnitario_, precoUnitario_ and, for a positive
// quantity, custoAquisicao_ are per unit.
void TTransacionaNF::ValoresLinha(const TLinha& linha) {
    const double custoMedio = Num(linha, "VAL_CUSTO_MEDIO");
    const double valorSaida = custo_;
    // These two run over all lines of the run and are not cleared by PostaLinha, so this method
    // may be called once per line only.
    custoTotal_ += valorSaida != 0 ? valorSaida : custoMedio;
    custoTotalSemRet_ += Num(linha, "VAL_CUSTO_MEDIO_SEM_ICMSRET");
    // A line with no cost worth the name still posts 0.01, so the stock value moves together with
    // the quantity.
    custo_ = custoMedio <= 0.001 ? 0.01 : (valorSaida != 0 ? valorSaida : custoMedio);
    custoSemRet_ = Num(linha, "VAL_CUSTO_MEDIO_SEM_ICMSRET") <= 0.001 ? 0.01 : Num(linha, "VAL_CUSTO_MEDIO_SEM_ICMSRET");
    // A zero quantity leaves the line total undivided. With cost 30, total 100, discount 10 and
    // quantity 4, the unit cost is 7.5 and the unit price 90 / 4 = 22.50. Only the price is
    // rounded to cents.
    custoUnitario_ = quantidade_ != 0 ? custoMedio / quantidade_ : custoMedio;
    const double liquido = Num(linha, "VAL_TOTAL_NOTA_ITEM") - Num(linha, "VAL_DESCONTO");
    precoUnitario_ = quantidade_ != 0 ? Centavos(liquido / quantidade_) : liquido;
    // Builds the acquisition cost that PrecoAutomatico may use as its base; without this flag it
    // stays 0 and is not used there. For example total 100, IPI 10 and discount 5 give 105; with
    // 20 of retained ICMS and 5 of freight switched on it is 130, and over 10 pieces 13 each.
    if (conTelValAquisicao_) {
        custoAquisicao_ = Num(linha, "VAL_TOTAL_NOTA_ITEM") + Num(linha, "VAL_IPI") - Num(linha, "VAL_DESCONTO");
        if (conIcmsRetAquisicao_) {
            custoAquisicao_ += Num(linha, "VALOR_ICMSRET_ARECOLHER") + Num(linha, "VAL_ICMS_RETIDO");
        }
        if (conFreteAquisicao_) {
            custoAquisicao_ += Num(linha, "VAL_FRETE_PF");
        }
        if (quantidade_ > 0) {
            custoAquisicao_ /= quantidade_;
        }
    }
}

// Splits a line's FCI data over its codes. Codes are separated by commas, but prices and
// quantities by semicolons, because their decimals use a comma. Codes "X,Y" with prices "10,5;3"
// and quantities "2;1,5" give X at 10.5 for 2 pieces and Y at 3 for 1.5.
void TTransacionaNF::MovimentaFCI(const TLinha& linha) {
    QString quantidades = Txt(linha, "QTDE_CADA_FCI");
    if (quantidades.isEmpty()) {
        // Without a quantity list the whole line quantity goes to the first code. If there are
        // further codes, their position in the list is empty and they get 0.
        quantidades = QString::number(quantidade_, 'f', 4);
    }
    // TDateTime counts in days, so this is one minute. Each line with FCI gets its own time,
    // because an entry row is looked up by item and DTA_ENTRADA and a later line of the same item
    // would otherwise be added to the row of an earlier one.
    horaFCI_ += 60.0 / 86400.0;
    const QStringList codigos = Txt(linha, "CODIGO_FCI").split(QLatin1Char(','));
    const QStringList precos = Txt(linha, "PRC_IMPORTACAO_CI").split(QLatin1Char(';'));
    // Only the decimal comma is converted. The text must come without thousands separators, since
    // "1.234,5" would turn into "1.234.5", which does not parse and yields 0.
    auto numero = [](QString texto) {
        texto.replace(QLatin1Char(','), QLatin1Char('.'));
        return texto.trimmed().toDouble();
    };
    if (codigos.size() == 1) {
        MovimentaFCICodigo(codigos.front(), numero(Txt(linha, "PRC_IMPORTACAO_CI")), numero(quantidades));
        return;
    }
    const QStringList partes = quantidades.split(QLatin1Char(';'));
    for (int i = 0; i < codigos.size(); ++i) {
        // With more prices than codes the two lists cannot be matched by position, so every code
        // gets 0. With fewer, the codes past the end of the price list get 0.
        const double preco = codigos.size() >= precos.size() ? numero(precos.value(i)) : 0;
        MovimentaFCICodigo(codigos.at(i), preco, numero(partes.value(i)));
    }
}

// Applies one code's quantity to the FCI rows. A plain entry is stored as received quantity; a
// plain exit raises QTD_SAIDA. A posted return changes QTD_ENTRADA, upwards for an entry and
// downwards for an exit. Reversals take the separate branch below. All statements share one value
// list, of which each uses the names it needs.
void TTransacionaNF::MovimentaFCICodigo(const QString& codigo, double preco, double quantidade) {
    const auto chave = Item(item_, {{QStringLiteral("DATA"), Data(horaFCI_)},
                                    {QStringLiteral("QTD"), quantidade},
                                    {QStringLiteral("CODIGO"), codigo},
                                    {QStringLiteral("PRECO"), preco}});
    const QString linhas = QStringLiteral(" where EMPRESA = :EMPRESA and REVENDA = :REVENDA and ITEM_ESTOQUE = :ITEM");
    const QString doCodigo = linhas + QStringLiteral(" and CODIGO_FCI = :CODIGO");
    const bool entrada = tipo_ == QLatin1String("E");
    const bool devolucao = subtipo_ == QLatin1String("D");
    QString atribuicao;
    if (entrada && !devolucao && operacao_ == QLatin1String("N")) {
        // Tries to add to an existing row for this moment and inserts only when the update touched
        // no row, so code and price are stored at the insert alone.
        if (Exec(QStringLiteral("update PEC_ITEM_REVENDA_FCI set QTD_ENTRADA = coalesce(QTD_ENTRADA, 0) + :QTD") + linhas +
                     QStringLiteral(" and DTA_ENTRADA = :DATA"),
                 chave) == 0) {
            Exec(QStringLiteral("insert into PEC_ITEM_REVENDA_FCI (EMPRESA, REVENDA, ITEM_ESTOQUE, DTA_ENTRADA, "
                                "QTD_ENTRADA, CODIGO_FCI, PRC_IMPORTACAO_CI) values (:EMPRESA, :REVENDA, :ITEM, :DATA, "
                                ":QTD, :CODIGO, :PRECO)"),
                 chave);
        }
        return;
    }
    if (operacao_ != QLatin1String("N")) {
        if (devolucao) {
            atribuicao = entrada ? QStringLiteral("QTD_SAIDA = coalesce(QTD_SAIDA, 0) + :QTD, QTD_ENTRADA = "
                                                  "coalesce(QTD_ENTRADA, 0) - :QTD")
                                 : QStringLiteral("QTD_ENTRADA = coalesce(QTD_ENTRADA, 0) + :QTD, QTD_SAIDA = "
                                                  "coalesce(QTD_SAIDA, 0) - :QTD");
        } else if (entrada) {
            // Undoing an entry removes the item's rows for the code, whatever their date. No row
            // is left for the corrections at the end of the method, hence the early return.
            Exec(QStringLiteral("delete from PEC_ITEM_REVENDA_FCI") + doCodigo, chave);
            return;
        } else {
            atribuicao = QStringLiteral("QTD_SAIDA = coalesce(QTD_SAIDA, 0) - :QTD");
        }
    } else if (devolucao) {
        atribuicao = entrada ? QStringLiteral("QTD_ENTRADA = coalesce(QTD_ENTRADA, 0) + :QTD")
                             : QStringLiteral("QTD_ENTRADA = coalesce(QTD_ENTRADA, 0) - :QTD");
    } else {
        atribuicao = QStringLiteral("QTD_SAIDA = coalesce(QTD_SAIDA, 0) + :QTD");
    }
    Exec(QStringLiteral("update PEC_ITEM_REVENDA_FCI set ") + atribuicao + doCodigo, chave);
    // A subtraction larger than the stored figure ends at zero: 2 - 3 gives -1, which this
    // statement and the next one turn into 0 for their columns.
    Exec(QStringLiteral("update PEC_ITEM_REVENDA_FCI set QTD_SAIDA = 0") + doCodigo +
             QStringLiteral(" and coalesce(QTD_SAIDA, 0) < 0"),
         chave);
    Exec(QStringLiteral("update PEC_ITEM_REVENDA_FCI set QTD_ENTRADA = 0") + doCodigo +
             QStringLiteral(" and coalesce(QTD_ENTRADA, 0) < 0"),
         chave);
}

// Moves the quantity on the future delivery and future sale buckets. An entry uses the inverse
// sign, so goods coming in reduce what is still to be delivered, and an exit uses the run's own
// sign, so goods going out reduce what is still owed.
void TTransacionaNF::EncomendasFuturas() {
    auto move = [&](const QString& coluna, const QString& sinal) {
        QString atribuicao = coluna + QStringLiteral(" = coalesce(") + coluna + QStringLiteral(", 0)") + sinal +
                             QStringLiteral(":QTD");
        QString condicao;
        // A subtraction happens only if the bucket covers it fully. With 5 held, 3 leaves 2, but 8
        // matches no row and the 5 stays. The sign is compared with its spaces, so sinal_ and
        // sinalInverso_ must keep the form " - ".
        if (sinal == QLatin1String(" - ")) {
            condicao = QStringLiteral(" and coalesce(") + coluna + QStringLiteral(", 0) >= :QTD");
        }
        // Kept in the member because TextoFalha reports the last item statement if it fails.
        sqlItem_ = QStringLiteral("update PEC_ITEM_REVENDA set ") + atribuicao +
                   QStringLiteral(" where EMPRESA = :EMPRESA and REVENDA = :REVENDA and ITEM_ESTOQUE = :ITEM") +
                   condicao;
        Exec(sqlItem_, Item(item_, {{QStringLiteral("QTD"), quantidade_}}));
        Exec(QStringLiteral("update PEC_ITEM_REVENDA set ") + coluna +
                 QStringLiteral(" = 0 where EMPRESA = :EMPRESA and REVENDA = :REVENDA and ITEM_ESTOQUE = :ITEM and ") +
                 coluna + QStringLiteral(" < 0.01"),
             Item(item_));
    };
    if (entregaFutura_ && tipo_ == QLatin1String("E")) {
        move(QStringLiteral("QTD_ENTREGA_FUTURA"), sinalInverso_);
    }
    if (vendaFutura_ && tipo_ == QLatin1String("S")) {
        move(QStringLiteral("QTD_VENDA_FUTURA"), sinal_);
    }
}

// Takes arriving goods off the ordered quantity, and only for a line that names an order and a run
// whose sign is " + ". The order may belong to another branch: an entry uses REVENDA_PEDIDO when
// it is filled, so the row changed here need not be the invoice's own.
void TTransacionaNF::QuantidadePedida(const TLinha& linha) {
    if (sinal_ != QLatin1String(" + ") || Txt(linha, "PEDIDO").trimmed().isEmpty()) {
        return;
    }
    QVariant revendaPedido = linha.value(QStringLiteral("REVENDA"));
    if (tipo_ == QLatin1String("E") && !Txt(linha, "REVENDA_PEDIDO").isEmpty()) {
        revendaPedido = linha.value(QStringLiteral("REVENDA_PEDIDO"));
    }
    const std::vector<std::pair<QString, QVariant>> valores = {{QStringLiteral("EMPRESA"), chave_.Empresa},
                                                               {QStringLiteral("REVENDA"), revendaPedido},
                                                               {QStringLiteral("ITEM"), item_},
                                                               {QStringLiteral("QTD"), quantidade_}};
    const QString onde = QStringLiteral(" where EMPRESA = :EMPRESA and REVENDA = :REVENDA and ITEM_ESTOQUE = :ITEM and ");
    // The statement that zeroes must come first. From 10 ordered with 6 arriving, it does not
    // match and the next one leaves 4. In the opposite order, 10 would first become 4 and then,
    // being less than 6, be cleared to 0. When only 4 were ordered, the result is 0 and not -2.
    Exec(QStringLiteral("update PEC_ITEM_REVENDA set QTD_PEDIDA = 0") + onde + QStringLiteral("QTD_PEDIDA < :QTD"),
         valores);
    Exec(QStringLiteral("update PEC_ITEM_REVENDA set QTD_PEDIDA = QTD_PEDIDA") + sinalInverso_ +
             QStringLiteral(":QTD") + onde + QStringLiteral("QTD_PEDIDA >= :QTD"),
         valores);
}

// Stops the run before the stock row is changed when the stock cannot give up the line's quantity,
// with result 1, or when a bucket of the item is already negative, with result 2. Ordinary exits
// being posted are not checked here.
void TTransacionaNF::VerificaDisponibilidade(const TLinha& linha) {
    // Only moves that lower the stock are of interest: reversals, and posted returns that are not
    // in conference and do not belong to a buy-back or to one of the two brand order kinds.
    const bool verifica = sinal_ == QLatin1String(" - ") &&
                          (operacao_ != QLatin1String("N") || (subtipo_ == QLatin1String("D") && conferencia_ == 0 &&
                                                                !recompraGM_ && !recompraMBB_ && !pedidoMotor_ &&
                                                                !pedidoVodida_));
    if (!verifica) {
        return;
    }
    const auto disponiveis = Linhas(
        QStringLiteral(
            "select E.ITEM_ESTOQUE_PUB, coalesce(R.QTD_CONTABIL, 0) - (coalesce(R.QTD_NEGOCIACAO, 0) + "
            "coalesce(R.QTD_BOUTIQUE, 0) + coalesce(R.QTD_ALOCADA, 0) + coalesce(R.QTD_ORCADA, 0) + "
            "coalesce(R.QTD_LITIGIO, 0) + coalesce(R.QTD_TERCEIROS, 0) + coalesce(R.QTD_CONFERENCIA, 0) + "
            "coalesce(R.QTD_FULFILLMENT, 0) + coalesce(R.QTD_NEGOCIACAO_FULFILLMEN, 0) + "
            "coalesce(R.QTD_COMPROMETIDA, 0)) QTDE_DISPONIVEL, coalesce(R.QTD_COMPROMETIDA, 0) "
            "QTD_COMPROMETIDA from PEC_ITEM_REVENDA R, PEC_ITEM_ESTOQUE E "
            "where E.EMPRESA = R.EMPRESA and E.ITEM_ESTOQUE = R.ITEM_ESTOQUE and R.EMPRESA = :EMPRESA and "
            "R.REVENDA = :REVENDA and R.ITEM_ESTOQUE = :ITEM"),
        Item(item_));
    const QString publico = disponiveis.empty() ? QString() : Txt(disponiveis.front(), "ITEM_ESTOQUE_PUB");
    // What the reversal gives back of the committed quantity is free for it. The line's own quantity
    // counts only where the header contact's counter lines hold it among the reservations: a
    // cancellation of goods already sold must not pass.
    const double comprometida = disponiveis.empty() ? 0 : Num(disponiveis.front(), "QTD_COMPROMETIDA");
    const bool reservadaPeloContato =
        contato_ > 0 &&
        Valor(QStringLiteral("select count(*) from PEC_PECA_BALCAO where EMPRESA = :EMPRESA and "
                             "REVENDA = :REVENDA and ATENDE_BALCAO = :CONTATO"),
              Chave({{QStringLiteral("CONTATO"), contato_}}))
                .toInt() > 0;
    // Example: 10 in stock with 4 committed leaves 6. A reversal of 8 that gives back 3 of the
    // commitment has 6 + 3 = 9 at its disposal and passes. The minimum keeps the returned share
    // from freeing more than is really committed. A missing stock row counts as 0.
    const double disponivel = (disponiveis.empty() ? 0 : Num(disponiveis.front(), "QTDE_DISPONIVEL")) +
                              pendenteComprometer_ + std::min(compromissoDevolvido_, comprometida) +
                              (reservadaPeloContato ? quantidade_ : 0);
    // Warranty orders of these types leave stock that is not the branch's to check.
    const bool semVerificacao =
        garantia_.TipoPedido == 450 || garantia_.TipoPedido == 480 || garantia_.TipoPedido == 490;
    // The margin of 0.001 absorbs floating point differences between quantities that are equal on
    // paper.
    if (!semVerificacao && quantidade_ - disponivel > 0.001) {
        throw EParadaNF{1, QStringLiteral("Quantidade em Estoque do Item [%1] não permite Cancelamento/Exclusão.")
                               .arg(publico)};
    }
    const QStringList colunas = {
        QStringLiteral("QTD_NEGOCIACAO"),         QStringLiteral("QTD_ALOCADA"),      QStringLiteral("QTD_ORCADA"),
        QStringLiteral("QTD_LITIGIO"),            QStringLiteral("QTD_TRANSITO"),     QStringLiteral("QTD_TERCEIROS"),
        QStringLiteral("QTD_PERTENCE_TERCEIROS"), QStringLiteral("QTD_ENTREGA_FUTURA"),
        QStringLiteral("QTD_VENDA_FUTURA"),       QStringLiteral("QTD_ORDEM"),        QStringLiteral("QTD_BOUTIQUE"),
        QStringLiteral("QTD_NEGOCIACAO_BOUTIQUE"), QStringLiteral("QTD_CONFERENCIA"), QStringLiteral("QTD_COMPROMETIDA")};
    // The join closes one coalesce and opens the next, so a further bucket only has to be added to
    // the list. This check also runs for the warranty order types that are exempt from the
    // quantity check.
    const QString negativos = QStringLiteral("select count(*) from PEC_ITEM_REVENDA where EMPRESA = :EMPRESA and "
                                             "REVENDA = :REVENDA and ITEM_ESTOQUE = :ITEM and (coalesce(") +
                              colunas.join(QStringLiteral(", 0) < 0 or coalesce(")) + QStringLiteral(", 0) < 0)");
    if (Valor(negativos, Item(linha.value(QStringLiteral("ITEM_ESTOQUE")).toInt())).toInt() > 0) {
        throw EParadaNF{2, QStringLiteral("Item [%1] possui quantidade negativa. Verificar!").arg(publico)};
    }
}

// Decides whether the line moves goods that belong to a third party. If so, AtualizacaoPrincipal
// leaves QTD_CONTABIL alone and uses QTD_PERTENCE_TERCEIROS. The flag is cleared first, because
// without the parameter the method returns at once and the answer of the previous line would
// otherwise remain.
void TTransacionaNF::DecideEstoqueTerceiros(const TLinha& linha) {
    estoqueTerceiros_ = false;
    if (!Aplicacao || !Aplicacao->UtilizaGarantiaRemessaPertencenteTerceiro()) {
        return;
    }
    const QString tipo = Valor(QStringLiteral("select TIPO from FAT_TIPO_TRANSACAO where TIPO_TRANSACAO = :TRANSACAO"),
                               Chave())
                             .toString();
    auto remessaFCA = [&](const QVariant& codigo) {
        return Valor(QStringLiteral("select SIMPLES_REMESSA_FCA from FAT_CODFISCAL_OPERACAO where EMPRESA = :EMPRESA "
                                    "and REVENDA = :REVENDA and CODFISCAL_OPERACAO = :CODIGO"),
                     Chave({{QStringLiteral("CODIGO"), codigo}}))
                   .toString() == QLatin1String("S");
    };
    if (tipo == QLatin1String("E")) {
        if (subtipo_ == QLatin1String("D") && subtipoOriginal_ == QLatin1String("P")) {
            estoqueTerceiros_ = true;
        } else {
            const QVariant codigo = linha.value(QStringLiteral("CODFISCAL_OPERACAO"));
            // The test for an empty code comes first, so no lookup is made for a line without a
            // fiscal code.
            estoqueTerceiros_ = (!codigo.toString().isEmpty() && remessaFCA(codigo)) || subtipo_ == QLatin1String("P");
        }
        return;
    }
    if (Valor(QStringLiteral("select TIPO_TRANSACAO_RECALL from FCA_PARAMETRO where EMPRESA = :EMPRESA and REVENDA = "
                             ":REVENDA"),
              Chave())
            .toString() == chave_.Transacao) {
        estoqueTerceiros_ = true;
    } else if (tipo_ == QLatin1String("S") && subtipo_ == QLatin1String("D")) {
        // An outgoing return is judged by the fiscal code under which the item stood on the
        // original invoice, found through the original operation, and not by the code on the
        // return itself. If the item is not found there, the line counts as own stock.
        const QVariant codigo =
            Valor(QStringLiteral("select I.CODFISCAL_OPERACAO from FAT_MOVIMENTO_ITEM I, FAT_MOVIMENTO_CAPA C where "
                                 "C.EMPRESA = I.EMPRESA and C.REVENDA = I.REVENDA and C.NUMERO_NOTA_FISCAL = "
                                 "I.NUMERO_NOTA_FISCAL and C.SERIE_NOTA_FISCAL = I.SERIE_NOTA_FISCAL and "
                                 "C.TIPO_TRANSACAO = I.TIPO_TRANSACAO and C.CONTADOR = I.CONTADOR and C.EMPRESA = "
                                 ":EMPRESA and C.REVENDA = :REVENDA and C.FATOPERACAO = :OPERACAO and I.ITEM_ESTOQUE = "
                                 ":ITEM"),
                  Chave({{QStringLiteral("OPERACAO"), operacaoOriginal_}, {QStringLiteral("ITEM"), item_}}));
        estoqueTerceiros_ = codigo.isValid() && remessaFCA(codigo);
    }
}

// Collects the assignments for the stock row and runs them as a single update, so quantities,
// values and commitment change together. The cases differ in which quantity column moves; the
// value, conference and retained tax columns move in all of them.
void TTransacionaNF::AtualizacaoPrincipal(const TLinha&) {
    QStringList partes;
    auto move = [&](const QString& coluna, const QString& sinal, const QString& valor) {
        partes << coluna + QStringLiteral(" = coalesce(") + coluna + QStringLiteral(", 0)") + sinal + valor;
    };
    // A no-stock warranty order moves stock and the quoted bucket by the same amount, so the
    // availability, which is one less the other, does not change. For example 10 - 2 = 8 stays 8
    // after adding 3 to both.
    const bool semEstoque = garantia_.SemEstoque == QLatin1String("S");
    if (semEstoque) {
        move(QStringLiteral("QTD_CONTABIL"), sinal_, QStringLiteral(":QTD"));
        move(QStringLiteral("QTD_ORCADA"), sinal_, QStringLiteral(":QTD"));
    } else if (garantia_.TipoPedido == 480) {
        // Order type 480 works on QTD_FABRICACAO alone. The bucket goes down only if goods come
        // back and it holds something; in the other cases it goes up, so a return that finds it at
        // 0 does not push it below zero.
        const bool devolveFabricacao = sinal_ != QLatin1String(" - ") && fabricacao_ > 0;
        move(QStringLiteral("QTD_FABRICACAO"), devolveFabricacao ? QStringLiteral(" - ") : QStringLiteral(" + "),
             QStringLiteral(":QTD"));
    } else {
        // The order of the tests sets the priority: closing an internal movement wins over
        // third-party goods, and own stock is what remains. A third-party line moves no quantity
        // here if the run was told not to process third-party stock.
        if (fechaMovInterna_) {
            move(QStringLiteral("QTD_MOV_INTERNA"), sinalInverso_, QStringLiteral(":QTD"));
        } else if (estoqueTerceiros_) {
            if (processaTerceiros_) {
                move(QStringLiteral("QTD_PERTENCE_TERCEIROS"), sinal_, QStringLiteral(":QTD"));
            }
        } else {
            move(QStringLiteral("QTD_CONTABIL"), sinal_, QStringLiteral(":QTD"));
        }
        if (serieMovInterna_) {
            move(QStringLiteral("QTD_MOV_INTERNA"), sinal_, QStringLiteral(":QTD"));
        }
        if (contatoBoutique_) {
            move(QStringLiteral("QTD_BOUTIQUE"), sinal_, QStringLiteral(":QTD"));
        }
    }
    // The bound costs are totals of the line, so they are not multiplied by the quantity.
    move(QStringLiteral("VAL_ESTOQUE"), sinal_, QStringLiteral(":CUSTO"));
    move(QStringLiteral("VAL_ESTOQUE_SEM_ICMSRET"), sinal_, QStringLiteral(":CUSTO_SEM"));
    move(QStringLiteral("QTD_CONFERENCIA"), sinal_, QStringLiteral(":CONFERENCIA"));
    if (semEstoque) {
        // The part went to its request: nothing to commit.
    } else if (operacao_ != QLatin1String("N")) {
        // Written as a value worked out below and not as a move: with 5 committed and 3 given back
        // it becomes 2, and with 2 committed and 3 given back the maximum holds it at 0.
        partes << QStringLiteral("QTD_COMPROMETIDA = :DEVOLVIDO");
    } else if (comprometePendente_ && pendenteEncontrado_) {
        // The pending items' share is added to what was committed before, which stays committed.
        partes << QStringLiteral("QTD_COMPROMETIDA = :COMPROMETIDO + :PENDENTE");
    } else {
        // Writes back the figure read before the update. The amount stays the same, but a null
        // becomes 0.
        partes << QStringLiteral("QTD_COMPROMETIDA = :COMPROMETIDO");
    }
    move(QStringLiteral("BASE_ICMS_RETIDO"), sinal_, QStringLiteral(":BASE_RET"));
    move(QStringLiteral("VAL_ICMS_RETIDO"), sinal_, QStringLiteral(":VAL_RET"));
    // Counts the updates of the stock row. Disponibilidade copies the number to the invoice line,
    // so it has to be raised before that step.
    partes << QStringLiteral("ORDEM_TRANSACAO = coalesce(ORDEM_TRANSACAO, 0) + 1");
    AtualizaItem(item_, partes.join(QStringLiteral(", ")),
                 {{QStringLiteral("QTD"), quantidade_},
                  {QStringLiteral("CUSTO"), custo_},
                  {QStringLiteral("CUSTO_SEM"), custoSemRet_},
                  {QStringLiteral("CONFERENCIA"), conferencia_},
                  {QStringLiteral("PENDENTE"), pendenteComprometer_},
                  {QStringLiteral("COMPROMETIDO"), comprometido_},
                  {QStringLiteral("DEVOLVIDO"), std::max(0.0, comprometido_ - compromissoDevolvido_)},
                  {QStringLiteral("BASE_RET"), baseRetido_},
                  {QStringLiteral("VAL_RET"), valorRetido_}});
}

// Keeps the quantity in transit between branches, with the opposite sign to the stock: what leaves
// one branch is added to the transit of the destination, and what arrives is taken off the
// receiving item. Without a destination branch or an original transfer there is nothing to do.
void TTransacionaNF::Transito(const TLinha& linha) {
    const QString sinal = sinal_ == QLatin1String(" + ") ? QStringLiteral(" - ") : QStringLiteral(" + ");
    const QString move = QStringLiteral("QTD_TRANSITO = coalesce(QTD_TRANSITO, 0)") + sinal + QStringLiteral(":QTD");
    const QString onde = QStringLiteral(" where EMPRESA = :EMPRESA and REVENDA = :REVENDA and ITEM_ESTOQUE = :ITEM");
    if (tipo_ == QLatin1String("S") && revendaDestino_ != 0) {
        std::vector<std::pair<QString, QVariant>> destino = {{QStringLiteral("EMPRESA"), chave_.Empresa},
                                                             {QStringLiteral("REVENDA"), revendaDestino_},
                                                             {QStringLiteral("ITEM"), item_},
                                                             {QStringLiteral("QTD"), quantidade_}};
        // The destination may carry the part under another code. Its row for the same item number
        // is asked for a transfer code, and that public code is translated into an item number. If
        // either lookup gives nothing, the sender's item number is kept.
        const QString codigo =
            Valor(QStringLiteral("select COD_ITEM_TRANSFERENCIA from PEC_ITEM_REVENDA") + onde, destino).toString();
        if (!codigo.isEmpty()) {
            const QVariant item = Valor(QStringLiteral("select ITEM_ESTOQUE from PEC_ITEM_ESTOQUE where EMPRESA = "
                                                       ":EMPRESA and ITEM_ESTOQUE_PUB = :CODIGO"),
                                        {{QStringLiteral("EMPRESA"), chave_.Empresa}, {QStringLiteral("CODIGO"), codigo}});
            if (item.isValid()) {
                // Index 2 is the ITEM entry of the list above, so the order of those entries
                // matters.
                destino[2].second = item;
            }
        }
        Exec(QStringLiteral("update PEC_ITEM_REVENDA set ") + move + onde, destino);
        Exec(QStringLiteral("update PEC_ITEM_REVENDA set QTD_TRANSITO = 0") + onde +
                 QStringLiteral(" and QTD_TRANSITO < 0"),
             destino);
    } else if (tipo_ == QLatin1String("E") && operacaoOriginalTrans_ != 0) {
        const QString status =
            Valor(QStringLiteral("select STATUS from FAT_MOVIMENTO_CAPA where EMPRESA = :EMPRESA and REVENDA = :REVENDA "
                                 "and OPERACAO = :OPERACAO"),
                  {{QStringLiteral("EMPRESA"), empresaOriginalTrans_},
                   {QStringLiteral("REVENDA"), revendaOriginalTrans_},
                   {QStringLiteral("OPERACAO"), operacaoOriginalTrans_}})
                .toString();
        // If the sending invoice now has status "C", the transit quantity is left as it is.
        if (status != QLatin1String("C")) {
            const int receb = linha.value(QStringLiteral("ITEM_ESTOQUE_RECEB_TRANSF")).toInt();
            // A receiving item given on the line takes precedence, but it has to pass through the
            // same mapping as the line's own item.
            const int item = receb < 1 ? item_ : MapeiaItem(receb);
            AtualizaItem(item, move, {{QStringLiteral("QTD"), quantidade_}});
            Exec(QStringLiteral("update PEC_ITEM_REVENDA set QTD_TRANSITO = 0") + onde +
                     QStringLiteral(" and QTD_TRANSITO < 0"),
                 Item(item));
        }
    }
}

// Gives back the reservation that the invoice has now used up. A contact of origin "O" held it in
// QTD_ALOCADA, others in the negotiation buckets. It then sets the contact's quotations to 9,
// except those already at 8; repeating this for each line changes nothing further.
void TTransacionaNF::LiberaReservaBalcao() {
    const auto qtd = Item(item_, {{QStringLiteral("QTD"), quantidade_}, {QStringLiteral("CONTATO"), contato_}});
    const QString onde = QStringLiteral(" where EMPRESA = :EMPRESA and REVENDA = :REVENDA and ITEM_ESTOQUE = :ITEM and ");
    if (origemContato_ == QLatin1String("O")) {
        // Clearing before subtracting is essential. From 10 reserved and 6 invoiced, the second
        // statement leaves 4; if it ran first, that 4 would then match "<= 6" and be cleared too.
        Exec(QStringLiteral("update PEC_ITEM_REVENDA set QTD_ALOCADA = 0") + onde + QStringLiteral("QTD_ALOCADA <= :QTD"), qtd);
        Exec(QStringLiteral("update PEC_ITEM_REVENDA set QTD_ALOCADA = QTD_ALOCADA - :QTD") + onde +
                 QStringLiteral("QTD_ALOCADA > :QTD"),
             qtd);
    } else {
        AtualizaNegociacaoBalcao();
    }
    Exec(QStringLiteral("update OFI_ORCAMENTO set SITUACAO = 9 where EMPRESA = :EMPRESA and REVENDA = :REVENDA and "
                        "CONTATO = :CONTATO and coalesce(SITUACAO, 0) <> 8"),
         qtd);
}

// Releases a negotiation reservation only if this contact has a counter line for the item with
// COMPROMETIDO = 'S', so an invoice without one does not eat into what other contacts reserved.
// CONTATO_BOUTIQUE on that line selects the normal or the boutique bucket. In each bucket the
// clearing statement must precede the subtraction, as in LiberaReservaBalcao.
void TTransacionaNF::AtualizaNegociacaoBalcao() {
    const auto qtd = Item(item_, {{QStringLiteral("QTD"), quantidade_}, {QStringLiteral("CONTATO"), contato_}});
    // The subquery refers to the row being updated by its table name, so this condition only fits
    // statements on PEC_ITEM_REVENDA without an alias.
    auto comLinha = [](const char* boutique) {
        return QStringLiteral(" and exists (select 1 from PEC_PECA_BALCAO B where B.EMPRESA = PEC_ITEM_REVENDA.EMPRESA "
                              "and B.REVENDA = PEC_ITEM_REVENDA.REVENDA and B.ITEM_ESTOQUE = "
                              "PEC_ITEM_REVENDA.ITEM_ESTOQUE and B.ATENDE_BALCAO = :CONTATO and B.COMPROMETIDO = 'S' "
                              "and B.CONTATO_BOUTIQUE = '") +
               QLatin1String(boutique) + QStringLiteral("')");
    };
    const QString onde = QStringLiteral(" where EMPRESA = :EMPRESA and REVENDA = :REVENDA and ITEM_ESTOQUE = :ITEM and ");
    Exec(QStringLiteral("update PEC_ITEM_REVENDA set QTD_NEGOCIACAO = 0") + onde + QStringLiteral("QTD_NEGOCIACAO <= :QTD") +
             comLinha("N"),
         qtd);
    Exec(QStringLiteral("update PEC_ITEM_REVENDA set QTD_NEGOCIACAO_BOUTIQUE = 0") + onde +
             QStringLiteral("QTD_NEGOCIACAO_BOUTIQUE <= :QTD") + comLinha("S"),
         qtd);
    Exec(QStringLiteral("update PEC_ITEM_REVENDA set QTD_NEGOCIACAO = QTD_NEGOCIACAO - :QTD") + onde +
             QStringLiteral("QTD_NEGOCIACAO > :QTD") + comLinha("N"),
         qtd);
    Exec(QStringLiteral("update PEC_ITEM_REVENDA set QTD_NEGOCIACAO_BOUTIQUE = QTD_NEGOCIACAO_BOUTIQUE - :QTD") + onde +
             QStringLiteral("QTD_NEGOCIACAO_BOUTIQUE > :QTD") + comLinha("S"),
         qtd);
}

// Recalculates the sale price from this purchase if the item's group asks for it, then records the
// purchase. The last purchase figures are stored in either case, since that update stands outside
// the group test.
void TTransacionaNF::PrecoAutomatico(const TLinha&) {
    const auto grupos = Linhas(
        QStringLiteral("select G.PRECO_AUTOMATICO, G.CALCULO_PRECO_AUTOMATICO, G.PCT_LUCRO, G.PRECO_REVENDA, "
                       "E.PCT_LUCRO_ITEM from PEC_ITEM_ESTOQUE E, PEC_GRUPO G where G.GRUPO = E.GRUPO and G.MARCA = "
                       "E.MARCA and E.EMPRESA = :EMPRESA and E.ITEM_ESTOQUE = :ITEM"),
        Item(item_));
    if (!grupos.empty() && Txt(grupos.front(), "PRECO_AUTOMATICO") == QLatin1String("S")) {
        const TLinha& g = grupos.front();
        // The item's own margin wins if it is above zero, otherwise the group's applies. The base
        // is the net unit price unless the group chooses the unit cost with "C" or the acquisition
        // cost with "U". If "U" is set but that cost was not calculated, the net price remains.
        const double margem = Num(g, "PCT_LUCRO_ITEM") > 0 ? Num(g, "PCT_LUCRO_ITEM") : Num(g, "PCT_LUCRO");
        double base = precoUnitario_;
        if (Txt(g, "CALCULO_PRECO_AUTOMATICO") == QLatin1String("C")) {
            base = custoUnitario_;
        } else if (Txt(g, "CALCULO_PRECO_AUTOMATICO") == QLatin1String("U") && conTelValAquisicao_) {
            base = custoAquisicao_;
        }
        const auto preco = Item(item_, {{QStringLiteral("BASE"), base},
                                        {QStringLiteral("MARGEM"), Centavos(margem)},
                                        {QStringLiteral("DOCUMENTO"), Data(documento_)}});
        // Base 80 with margin 25 gives 80 + 80 * 25 / 100 = 100.
        const QString expressao = QStringLiteral(":BASE + (:BASE * :MARGEM / 100)");
        // The item master has no branch in its key, so a price written here holds for the whole
        // company. Groups with a price per branch write it only when the session is in branch 1;
        // other branches use their own price tables below.
        if (Aplicacao->Revenda == 1 || Txt(g, "PRECO_REVENDA") != QLatin1String("S")) {
            // The old price and date can be saved and replaced in one statement because SQL
            // evaluates the right-hand sides on the row as it was before the update.
            Exec(QStringLiteral("update PEC_ITEM_ESTOQUE set DTA_PRECO_ANTER = DTA_PRECO_ATUAL, PRECO_PUBLICO_ANTER = "
                                "PRECO_PUBLICO_ATUAL, DTA_PRECO_ATUAL = :DOCUMENTO, PRECO_A_VISTA = ") +
                     expressao + QStringLiteral(", PRECO_PUBLICO_ATUAL = ") + expressao +
                     QStringLiteral(" where EMPRESA = :EMPRESA and ITEM_ESTOQUE = :ITEM"),
                 preco);
        } else {
            const std::vector<std::pair<QString, QVariant>> sessao = {{QStringLiteral("EMPRESA"), Aplicacao->Empresa},
                                                                      {QStringLiteral("REVENDA"), Aplicacao->Revenda}};
            // The branch's parameter row holds the number of one price table per column. A missing
            // table is created on first use and its number stored there, so later lines find it.
            for (const QString& coluna : {QStringLiteral("PRECO_PUBLICO_ATUAL"), QStringLiteral("PRECO_A_VISTA")}) {
                QVariant tabela = Valor(QStringLiteral("select ") + coluna +
                                            QStringLiteral(" from PEC_PARAMETRO where EMPRESA = :EMPRESA and REVENDA = "
                                                           ":REVENDA"),
                                        sessao);
                if (tabela.isNull() || tabela.toString().isEmpty()) {
                    // Numbers run per company and start at 1 when there is no table yet. If both
                    // tables are missing, the second pass already sees the one inserted by the
                    // first and takes the next number.
                    tabela = Valor(QStringLiteral("select coalesce(max(TABELA), 0) + 1 from PEC_TABELA_PRECO where "
                                                  "EMPRESA = :EMPRESA"),
                                   sessao);
                    const QString prefixo = coluna == QLatin1String("PRECO_A_VISTA") ? QStringLiteral("PRECO_A_VISTA_")
                                                                                     : QStringLiteral("PRECO_PUBLICO_");
                    Exec(QStringLiteral("insert into PEC_TABELA_PRECO (EMPRESA, TABELA, DESCRICAO) values (:EMPRESA, "
                                        ":TABELA, :DESCRICAO)"),
                         {{QStringLiteral("EMPRESA"), chave_.Empresa},
                          {QStringLiteral("TABELA"), tabela},
                          {QStringLiteral("DESCRICAO"),
                           prefixo + QString::number(Aplicacao->Empresa) + QLatin1Char('.') +
                               QString::number(Aplicacao->Revenda)}});
                    Exec(QStringLiteral("update PEC_PARAMETRO set ") + coluna +
                             QStringLiteral(" = :TABELA where EMPRESA = :EMPRESA and REVENDA = :REVENDA"),
                         {sessao[0], sessao[1], {QStringLiteral("TABELA"), tabela}});
                }
                // Copied for each pass because the table number differs between the two columns.
                auto valores = preco;
                valores.emplace_back(QStringLiteral("TABELA"), tabela);
                // An item that is not in the table yet makes the update touch no row, and only
                // then is it inserted.
                if (Exec(QStringLiteral("update PEC_TABELA_PRECO_ITEM set PRECO = ") + expressao +
                             QStringLiteral(", DTA_PRECO_ATUAL = :DOCUMENTO where EMPRESA = :EMPRESA and TABELA = "
                                            ":TABELA and ITEM_ESTOQUE = :ITEM"),
                         valores) == 0) {
                    Exec(QStringLiteral("insert into PEC_TABELA_PRECO_ITEM (EMPRESA, TABELA, ITEM_ESTOQUE, PRECO, "
                                        "DTA_PRECO_ATUAL) values (:EMPRESA, :TABELA, :ITEM, ") +
                             expressao + QStringLiteral(", :DOCUMENTO)"),
                         valores);
                }
            }
        }
    }
    AtualizaItem(item_, QStringLiteral("DTA_ULT_COMPRA = :DOCUMENTO, QTD_ULT_COMPRA = :QTD, CUS_ULT_COMPRA = :PRECO"),
                 {{QStringLiteral("DOCUMENTO"), Data(documento_)},
                  {QStringLiteral("QTD"), quantidade_},
                  {QStringLiteral("PRECO"), precoUnitario_}});
}

// Moves the buckets of the subtypes that the main update leaves out. It is called for every line
// and sorts out by itself what applies. Each move also raises ORDEM_TRANSACAO, so a line that
// changes two buckets raises it twice.
void TTransacionaNF::OutrosSubtipos(const TLinha& linha) {
    const auto qtd = Item(item_, {{QStringLiteral("QTD"), quantidade_}});
    const QString onde = QStringLiteral(" where EMPRESA = :EMPRESA and REVENDA = :REVENDA and ITEM_ESTOQUE = :ITEM");
    // Removes rounding remainders as well as negative figures, and turns null into 0 because of
    // the coalesce.
    auto limpa = [&](const QString& coluna) {
        Exec(QStringLiteral("update PEC_ITEM_REVENDA set ") + coluna + QStringLiteral(" = 0") + onde +
                 QStringLiteral(" and coalesce(") + coluna + QStringLiteral(", 0) < 0.01"),
             qtd);
    };
    auto move = [&](const QString& coluna, const QString& sinal) {
        AtualizaItem(item_,
                     coluna + QStringLiteral(" = coalesce(") + coluna + QStringLiteral(", 0)") + sinal +
                         QStringLiteral(":QTD, ORDEM_TRANSACAO = coalesce(ORDEM_TRANSACAO, 0) + 1"),
                     {{QStringLiteral("QTD"), quantidade_}});
    };
    // The counterpart of the return that PostaLinha keeps out of the main update: the goods come
    // back from the third party, so their bucket moves against the sign of the invoice.
    if (tipo_ == QLatin1String("E") && subtipo_ == QLatin1String("D") && tipoOriginal_ == QLatin1String("S") &&
        subtipoOriginal_ == QLatin1String("S")) {
        move(QStringLiteral("QTD_TERCEIROS"), sinalInverso_);
    }
    if (subtipo_ == QLatin1String("S")) {
        AtualizaNegociacaoBalcao();
        move(QStringLiteral("QTD_TERCEIROS"), sinalInverso_);
        limpa(QStringLiteral("QTD_TERCEIROS"));
    }
    if (subtipo_ == QLatin1String("P") || subtipo_ == QLatin1String("R")) {
        estoqueTerceiros_ = true;
        if (processaTerceiros_) {
            // An exit must not change the quantity here, and the factor 0 sees to that: 7 + 0 * 3
            // stays 7. The statement still runs, so ORDEM_TRANSACAO goes up as it does for an
            // entry.
            move(QStringLiteral("QTD_PERTENCE_TERCEIROS"),
                 tipo_ == QLatin1String("E") ? sinal_ : QStringLiteral(" + 0 * "));
        }
        limpa(QStringLiteral("QTD_PERTENCE_TERCEIROS"));
    }
    ClientesArmazem(linha);
    if (subtipo_ == QLatin1String("L")) {
        // Both columns move by the same sign, so goods in dispute are in the stock but not
        // available: from 10 and 2, adding 3 gives 13 and 5, and the difference stays 8.
        move(QStringLiteral("QTD_CONTABIL"), sinal_);
        move(QStringLiteral("QTD_LITIGIO"), sinal_);
        limpa(QStringLiteral("QTD_LITIGIO"));
    }
}

// Keeps the quantity stored for a warehouse client, per item, year and month of the movement.
// Subtype Z always takes part; plain exits and returns do so only if the line names a client. The
// header's client can thus stand in for a missing one under Z alone.
void TTransacionaNF::ClientesArmazem(const TLinha& linha) {
    const int clienteLinha = linha.value(QStringLiteral("CLIENTE_ARMAZEM")).toInt();
    const bool saidaNormal = tipo_ == QLatin1String("S") && subtipo_ == QLatin1String("N");
    const bool devolucao = subtipo_ == QLatin1String("D");
    const bool armazem = subtipo_ == QLatin1String("Z");
    if (!(armazem || (clienteLinha > 0 && (saidaNormal || devolucao)))) {
        return;
    }
    const int cliente = clienteLinha > 0 ? clienteLinha : cliente_;
    const auto chave = Item(item_, {{QStringLiteral("ANO"), YearOf(movimento_)},
                                    {QStringLiteral("MES"), MonthOf(movimento_)},
                                    {QStringLiteral("CLIENTE"), cliente},
                                    {QStringLiteral("QTD"), quantidade_}});
    const QString onde = QStringLiteral(" where EMPRESA = :EMPRESA and REVENDA = :REVENDA and ITEM_ESTOQUE = :ITEM and "
                                        "ANO = :ANO and MES = :MES and CLIENTE_ARMAZEM = :CLIENTE");
    // For Z an existing row is enough, even at zero, which avoids a second insert for the same
    // key. The other subtypes need a row with a positive quantity and otherwise leave the table
    // untouched.
    const bool existe = Valor(QStringLiteral("select count(*) from PEC_ITEM_ARMAZEM") + onde +
                                  (armazem ? QString() : QStringLiteral(" and QUANTIDADE > 0")),
                              chave)
                            .toInt() > 0;
    if (existe) {
        Exec(QStringLiteral("update PEC_ITEM_ARMAZEM set QUANTIDADE = QUANTIDADE") + sinal_ + QStringLiteral(":QTD") +
                 onde,
             chave);
        Exec(QStringLiteral("update PEC_ITEM_ARMAZEM set QUANTIDADE = 0") + onde + QStringLiteral(" and QUANTIDADE < 0.01"),
             chave);
    } else if (armazem) {
        Exec(QStringLiteral("insert into PEC_ITEM_ARMAZEM (EMPRESA, REVENDA, ITEM_ESTOQUE, ANO, MES, CLIENTE_ARMAZEM, "
                            "QUANTIDADE) values (:EMPRESA, :REVENDA, :ITEM, :ANO, :MES, :CLIENTE, :QTD)"),
             chave);
    }
}

// Records the dates of the movement on the stock row. The figures of the last entry are written by
// a posting only, so a reversal leaves them as they were.
void TTransacionaNF::Datas() {
    if (tipo_ == QLatin1String("E") && operacao_ == QLatin1String("N")) {
        AtualizaItem(item_,
                     QStringLiteral("DTA_ULT_ENTRADA = :MOVIMENTO, QTD_ULT_ENTRADA = :QTD, DTA_ESTOQUE_ALTERADO = "
                                    ":AGORA, CUS_ULT_ENTRADA = :CUSTO"),
                     {{QStringLiteral("MOVIMENTO"), Data(movimento_)},
                      {QStringLiteral("QTD"), quantidade_},
                      {QStringLiteral("AGORA"), Data(Now())},
                      {QStringLiteral("CUSTO"), custoUnitario_}});
    }
    if (tipo_ == QLatin1String("E") && QStringLiteral("ANT").contains(subtipo_) && subtipo_ != QLatin1String(" ")) {
        // 1 January 1900 marks an item that has had no entry yet. Once the real date is in place
        // the condition no longer matches, so the first entry's date is kept.
        Exec(QStringLiteral("update PEC_ITEM_REVENDA set DTA_PRIM_ENTRADA = :MOVIMENTO where EMPRESA = :EMPRESA and "
                            "REVENDA = :REVENDA and ITEM_ESTOQUE = :ITEM and DTA_PRIM_ENTRADA = :INICIO"),
             Item(item_, {{QStringLiteral("MOVIMENTO"), Data(movimento_)}, {QStringLiteral("INICIO"), Data(EncodeDate(1900, 1, 1))}}));
    }
    if (tipo_ == QLatin1String("S")) {
        const bool correcao = Aplicacao && Aplicacao->Marca() == QLatin1String("SCA");
        AtualizaItem(item_,
                     QStringLiteral("DTA_SAIDA = :MOVIMENTO") +
                         (correcao ? QStringLiteral(", DSM_ENVIO_CORRECAO = 'N'") : QString()),
                     {{QStringLiteral("MOVIMENTO"), Data(movimento_)}});
    }
}

// Stores on the invoice line what was available around it. This sum is wider than the one in
// VerificaDisponibilidade: it adds the ordered quantity and also deducts QTD_RES_OFICINA, so the
// two figures need not agree.
void TTransacionaNF::Disponibilidade() {
    const auto figuras = Linhas(
        QStringLiteral("select ORDEM_TRANSACAO, (coalesce(QTD_CONTABIL, 0) + coalesce(QTD_PEDIDA, 0)) - "
                       "(coalesce(QTD_NEGOCIACAO, 0) + coalesce(QTD_BOUTIQUE, 0) + coalesce(QTD_ALOCADA, 0) + "
                       "coalesce(QTD_ORCADA, 0) + coalesce(QTD_LITIGIO, 0) + coalesce(QTD_TERCEIROS, 0) + "
                       "coalesce(QTD_CONFERENCIA, 0) + coalesce(QTD_FULFILLMENT, 0) + "
                       "coalesce(QTD_NEGOCIACAO_FULFILLMEN, 0) + coalesce(QTD_COMPROMETIDA, 0) + "
                       "coalesce(QTD_RES_OFICINA, 0)) DISPONIVEL from PEC_ITEM_REVENDA where EMPRESA = :EMPRESA and "
                       "REVENDA = :REVENDA and ITEM_ESTOQUE = :ITEM"),
        Item(item_));
    if (figuras.empty()) {
        return;
    }
    // The line's quantity is added back to what is left. If an exit of 4 leaves 6 available, 10 is
    // stored, the figure before the exit. The condition goes by item and not by ORDEM, so a later
    // line of the same item overwrites the values of an earlier one.
    Exec(QStringLiteral("update FAT_MOVIMENTO_ITEM set ORDEM_TRANSACAO = :ORDEM, QTD_DISPONIVEL = QUANTIDADE + "
                        ":DISPONIVEL where ITEM_ESTOQUE = :ITEM and ") +
             kChaveCapa,
         Chave({{QStringLiteral("ORDEM"), figuras.front().value(QStringLiteral("ORDEM_TRANSACAO"))},
                {QStringLiteral("DISPONIVEL"), Num(figuras.front(), "DISPONIVEL")},
                {QStringLiteral("ITEM"), item_}}));
}

// Counts an exit into the demand of the running month, if the line allows it. Transfers need a
// second permission of their own. A movement dated in another month is left out because the
// columns hold the current month only.
void TTransacionaNF::DemandaVendas(const TLinha& linha) {
    const bool transferencia =
        subtipo_ != QLatin1String("T") || Txt(linha, "ATUALIZA_DEMANDA_TRANSF") == QLatin1String("S");
    if (Txt(linha, "ATUALIZA_DEMANDA") != QLatin1String("S") || tipo_ != QLatin1String("S") || !transferencia ||
        MonthOf(movimento_) != MonthOf(dmGeral->DataBD())) {
        return;
    }
    // Departments "T" and "O" have their own channel; every other value, including an empty one,
    // counts as counter demand.
    QString canal = QStringLiteral("DEMANDA_BALCAO");
    if (departamento_ == QLatin1String("T")) {
        canal = QStringLiteral("DEMANDA_TELEMARK");
    } else if (departamento_ == QLatin1String("O")) {
        canal = QStringLiteral("DEMANDA_OFICINA");
    }
    // The inverse sign makes a sale add to demand and its reversal take it away. A sale of 4
    // pieces adds 4 to DEMANDA_MES and to the channel, but 1 to OCORRENCIA_VENDAS, which counts
    // lines and not pieces.
    AtualizaItem(item_,
                 QStringLiteral("DEMANDA_MES = coalesce(DEMANDA_MES, 0)") + sinalInverso_ +
                     QStringLiteral(":QTD, OCORRENCIA_VENDAS = coalesce(OCORRENCIA_VENDAS, 0)") + sinalInverso_ +
                     QStringLiteral("1, ") + canal + QStringLiteral(" = coalesce(") + canal + QStringLiteral(", 0)") +
                     sinalInverso_ + QStringLiteral(":QTD"),
                 {{QStringLiteral("QTD"), quantidade_}});
}

// Brings quantity and value back into agreement after the moves. With less than 0.01 in stock,
// including a negative or null quantity, the values and the boutique quantity are cleared along
// with it, so an empty item carries no leftover value.
void TTransacionaNF::LimitaValores() {
    const auto figuras = Linhas(QStringLiteral("select QTD_CONTABIL, VAL_ESTOQUE from PEC_ITEM_REVENDA where EMPRESA = "
                                               ":EMPRESA and REVENDA = :REVENDA and ITEM_ESTOQUE = :ITEM"),
                                Item(item_));
    if (figuras.empty()) {
        return;
    }
    if (Num(figuras.front(), "QTD_CONTABIL") < 0.01) {
        AtualizaItem(item_, QStringLiteral("VAL_ESTOQUE = 0, BASE_ICMS_RETIDO = 0, VAL_ICMS_RETIDO = 0, "
                                           "VAL_ESTOQUE_SEM_ICMSRET = 0, QTD_BOUTIQUE = 0, QTD_CONTABIL = 0"));
    } else if (Num(figuras.front(), "VAL_ESTOQUE") < 0.01) {
        // Stock that is still there must not be worth nothing, so it is valued at 0.01 per unit:
        // 10 pieces get 0.10 in both value columns.
        AtualizaItem(item_, QStringLiteral("VAL_ESTOQUE = QTD_CONTABIL * 0.01, VAL_ESTOQUE_SEM_ICMSRET = QTD_CONTABIL * 0.01"));
    }
}
