// The weighted moving average of the taxes a stock item carries (own ICMS, ICMS-ST, its base and
// FCP-ST), replayed day by day over the finished movements of whole months and stored per item
// and day. A run is one unit of work: the range's averages are deleted and rewritten together.

#include "core/utils/QORUtils.h"
#include "core/context/uAplicacao.h"
#include "core/connection/udmConexao.h"
#include "modules/general/reports/uArquivoAnsi.h"
#include "modules/general/session/uValoresSQL.h"
#include "modules/general/functions/udmFuncoesGeraisServer.h"
#include "platform/sql/SQLConnection.h"
#include "platform/text/NumberText.h"
#include "platform/text/TextUtils.h"

namespace {

// Own ICMS, ICMS-ST, ST base and FCP-ST, in the order they are averaged and stored.
struct TMedias {
    // The field order matters: these structs are filled by position from query columns and day-row
    // fields, so moving a field would silently swap one tax for another.
    double icms = 0;
    double st = 0;
    double baseSt = 0;
    double fcp = 0;
};

// One movement of the statement.
struct TMovimento {
    int item = 0;
    QString transacao;
    // "S" is an exit; Processa treats other values as entries. The quantity itself is positive in
    // both cases, because the query keeps only quantities above 0.
    QString tipo;
    QString subtipo;
    qint64 nota = 0;
    TDateTime data = 0;
    QString itemPub;
    double quantidade = 0;
    TMedias unitario;  // the movement's per-unit values
    // Opening stock of the month in which the range starts. It comes with every row of the item,
    // but only the item's first movement has it read.
    double saldoInicial = 0;
};

double MediaPonderada(double saldo, double media, double quantidade, double valor) {
    // Nothing in stock after the movement means there is nothing to average, and the division is
    // avoided.
    if (saldo + quantidade == 0) {
        return 0;
    }
    // Ten units at 2.00 plus five at 3.50 give 37.50 / 15 = 2.50. The result is rounded at every
    // movement, so the rounding carries into the next average and the order of movements can
    // change the outcome.
    return ArredondaValor(-2, (saldo * media + quantidade * valor) / (saldo + quantidade));
}

// Two-decimal text for the log columns; the stored figures do not pass through here.
QString Valor(double v) {
    return FormatFloat(QStringLiteral("#######0.00"), v);
}

// The per-unit value of the first of the columns whose sum is not 0.
QString PrimeiroNaoZero(const QStringList& colunas, const QStringList& resultado) {
    // The lists run in parallel: a column of the first is tested and the column at the same index
    // in the second is returned. With no ELSE, a group whose tested sums are all 0 yields NULL.
    QString expressao = QStringLiteral("CASE");
    for (int i = 0; i < colunas.size(); ++i) {
        expressao += QStringLiteral(" WHEN sum(COALESCE(FMI.%1, 0)) <> 0 THEN sum(FMI.%2) / sum(FMI.Quantidade)")
                         .arg(colunas.at(i), resultado.at(i));
    }
    return expressao + QStringLiteral(" END");
}

// The finished movements of the range (entries and exits) or, in the opening form, the entries
// before the range, newest first.
QString MontaSQLMovimentosMedia(bool abertura, bool umItem) {
    // These two lists must stay aligned. The ST base is chosen by testing the retained amounts, so
    // amount and base come from the same source even if another base column is filled.
    const QStringList retidos = {QStringLiteral("VAL_ICMS_RETIDO"), QStringLiteral("VALOR_ICMSRET_ARECOLHER"),
                                 QStringLiteral("VAL_ICMS_RET_ULT_COMPRA")};
    const QStringList bases = {QStringLiteral("VAL_BASE_ICM_RETIDO"), QStringLiteral("BASE_ICMSRET_ARECOLHER"),
                               QStringLiteral("BASE_ICMS_RET_ULT_COMPRA")};
    const QStringList proprios = {QStringLiteral("VAL_ICMS"), QStringLiteral("VALOR_ICMS_AUX_OUTROS"),
                                  QStringLiteral("VAL_ICMS_ULT_COMPRA")};
    // Put on every sort column after the item, so the opening form starts at the latest entry and
    // walks back.
    const QString ordem = abertura ? QStringLiteral(" desc") : QString();
    QString sql =
        QStringLiteral(
            "select FMI.EMPRESA, FMI.REVENDA, FMI.ITEM_ESTOQUE, FMI.ORDEM_TRANSACAO, MAX(FMC.TIPO_TRANSACAO) "
            "TIPO_TRANSACAO, TT.TIPO, TT.SUBTIPO_TRANSACAO, FMC.NUMERO_NOTA_FISCAL, FMC.DTA_ENTRADA_SAIDA, "
            "PIE.ITEM_ESTOQUE_PUB, FMC.FATOPERACAO_ORIGINAL, sum(FMI.Quantidade) Quantidade, ") +
        PrimeiroNaoZero(retidos, retidos) + QStringLiteral(" VAL_ICMS_ST, ") + PrimeiroNaoZero(retidos, bases) +
        QStringLiteral(" BASE_ICMS_ST, sum(FMI.VAL_FCP_ST) / sum(FMI.Quantidade) VAL_FCP_ST, ") +
        PrimeiroNaoZero(proprios, proprios) +
        QStringLiteral(
            " VALOR_ICMS, PEI.QTD_CONTABIL"
            " from FAT_MOVIMENTO_CAPA FMC"
            " join FAT_MOVIMENTO_ITEM FMI on (FMI.EMPRESA = FMC.EMPRESA and FMI.REVENDA = FMC.REVENDA and"
            " FMI.NUMERO_NOTA_FISCAL = FMC.NUMERO_NOTA_FISCAL and FMI.SERIE_NOTA_FISCAL = FMC.SERIE_NOTA_FISCAL and"
            " FMI.TIPO_TRANSACAO = FMC.TIPO_TRANSACAO and FMI.CONTADOR = FMC.CONTADOR)"
            " join FAT_TIPO_TRANSACAO TT on (FMI.TIPO_TRANSACAO = TT.TIPO_TRANSACAO)"
            " join PEC_ITEM_ESTOQUE PIE on (PIE.EMPRESA = FMI.EMPRESA and PIE.ITEM_ESTOQUE = FMI.ITEM_ESTOQUE)"
            " left join PEC_ESTOQUEINICIAL PEI on (PEI.EMPRESA = FMC.EMPRESA and PEI.REVENDA = FMC.REVENDA and"
            " PEI.ITEM_ESTOQUE = FMI.ITEM_ESTOQUE and PEI.ANO = :ANO and PEI.MES = :MES)"
            " where FMC.EMPRESA = :EMPRESA and FMC.REVENDA = :REVENDA and FMC.STATUS = 'F' and FMI.Quantidade > 0");
    // Subtype A counts as an entry inside the range but is left out of the opening form, since it
    // brings no cost of its own to average. Exits appear only in the range.
    sql += abertura ? QStringLiteral(" and TT.TIPO = 'E' and TT.SUBTIPO_TRANSACAO in ('T', 'N', 'D')")
                    : QStringLiteral(" and ((TT.TIPO = 'E' and TT.SUBTIPO_TRANSACAO in ('T', 'A', 'N', 'D')) or "
                                     "TT.TIPO = 'S')");
    // This condition and its :ITEM parameter must come and go together; Movimentos binds the
    // parameter under the same item > 0 test.
    if (umItem) {
        sql += QStringLiteral(" and FMI.ITEM_ESTOQUE = :ITEM");
    }
    // The opening form has no :FIM, which is why Movimentos binds that parameter only for the
    // range.
    sql += abertura ? QStringLiteral(" and FMC.DTA_ENTRADA_SAIDA < :INICIO")
                    : QStringLiteral(" and FMC.DTA_ENTRADA_SAIDA BETWEEN :INICIO AND :FIM");
    // A purchase returned whole on its own day, and the return of an entry of the same day, leave
    // the average alone.
    for (const auto& [deste, daquela] : {std::pair{QStringLiteral("FATOPERACAO"), QStringLiteral("FATOPERACAO_ORIGINAL")},
                                         std::pair{QStringLiteral("FATOPERACAO_ORIGINAL"), QStringLiteral("FATOPERACAO")}}) {
        // The first pass drops a movement that another names as its original, the second drops the
        // one doing the naming. Item, day and quantity must all match: ten bought and ten returned
        // that day both vanish, while ten bought and four returned both stay.
        sql += QStringLiteral(
                   " and not exists (select 1 from FAT_MOVIMENTO_CAPA OUT_C, FAT_MOVIMENTO_ITEM OUT_I where"
                   " OUT_I.EMPRESA = OUT_C.EMPRESA and OUT_I.REVENDA = OUT_C.REVENDA and"
                   " OUT_I.NUMERO_NOTA_FISCAL = OUT_C.NUMERO_NOTA_FISCAL and OUT_I.SERIE_NOTA_FISCAL ="
                   " OUT_C.SERIE_NOTA_FISCAL and OUT_I.TIPO_TRANSACAO = OUT_C.TIPO_TRANSACAO and OUT_I.CONTADOR ="
                   " OUT_C.CONTADOR and OUT_C.EMPRESA = FMC.EMPRESA and OUT_C.REVENDA = FMC.REVENDA and"
                   " OUT_C.STATUS = 'F' and OUT_C.%1 = FMC.%2 and OUT_I.ITEM_ESTOQUE = FMI.ITEM_ESTOQUE and"
                   " OUT_C.DTA_ENTRADA_SAIDA = FMC.DTA_ENTRADA_SAIDA and OUT_I.QUANTIDADE = FMI.QUANTIDADE)")
                   .arg(daquela, deste);
    }
    // Item comes first because TMediaMovel starts afresh whenever the item changes; mixed items
    // would reset balances halfway. The single argument fills every %1, turning all the later sort
    // columns together.
    sql += QStringLiteral(
               " group by FMI.EMPRESA, FMI.REVENDA, FMI.ITEM_ESTOQUE, FMI.ORDEM_TRANSACAO, FMC.DTA_ENTRADA_SAIDA,"
               " TT.TIPO, TT.SUBTIPO_TRANSACAO, FMC.NUMERO_NOTA_FISCAL, PIE.ITEM_ESTOQUE_PUB, PEI.QTD_CONTABIL,"
               " FMC.FATOPERACAO_ORIGINAL order by FMI.ITEM_ESTOQUE, FMI.ORDEM_TRANSACAO%1, FMC.DTA_ENTRADA_SAIDA%1,"
               " TT.TIPO%1, TT.SUBTIPO_TRANSACAO%1, FMC.NUMERO_NOTA_FISCAL%1, FMC.FATOPERACAO_ORIGINAL%1")
               .arg(ordem);
    return sql;
}

// Runs either form of the statement and turns its rows into movements. An item of 0 or below means
// all items, and fim is ignored in the opening form.
QList<TMovimento> Movimentos(bool abertura, int empresa, int revenda, int item, TDateTime inicio, TDateTime fim) {
    TValoresSQL valores;
    valores.Inteiro(QStringLiteral("EMPRESA"), empresa)
        .Inteiro(QStringLiteral("REVENDA"), revenda)
        .Inteiro(QStringLiteral("ANO"), Ano(inicio))
        .Inteiro(QStringLiteral("MES"), Mes(inicio))
        .Data(QStringLiteral("INICIO"), inicio);
    if (!abertura) {
        valores.Data(QStringLiteral("FIM"), fim);
    }
    if (item > 0) {
        valores.Inteiro(QStringLiteral("ITEM"), item);
    }
    QList<TMovimento> movimentos;
    for (const QVariantList& linha : LinhasSQL(MontaSQLMovimentosMedia(abertura, item > 0), valores.Params)) {
        TMovimento m;
        // Columns are read by position, so any change to the select list has to be repeated in
        // these indexes.
        m.item = linha.at(2).toInt();
        m.transacao = linha.at(4).toString();
        m.tipo = linha.at(5).toString();
        m.subtipo = linha.at(6).toString();
        m.nota = linha.at(7).toLongLong();
        m.data = linha.at(8).toDouble();
        m.itemPub = linha.at(9).toString();
        m.quantidade = linha.at(11).toDouble();
        // Own ICMS is selected after the ST columns but comes first in TMedias, hence 15 ahead of
        // 12, 13 and 14. A NULL reads as 0.
        m.unitario = {linha.at(15).toDouble(), linha.at(12).toDouble(), linha.at(13).toDouble(),
                      linha.at(14).toDouble()};
        m.saldoInicial = linha.at(16).toDouble();
        movimentos.append(m);
    }
    return movimentos;
}

// Newest average stored before the range, taken as the first row of a descending sort. An empty
// result gives four zeros. The run's delete starts at inicio when there is no label, so the row
// sought here is still in place.
TMedias BuscaUltimaMediaGravada(int empresa, int revenda, int item, TDateTime inicio) {
    const QVariantList linha = PrimeiraLinhaSQL(
        QStringLiteral(" select emm.VL_UNIT_ICMS_OP_ESTOQUE, emm.VL_UNIT_ICMS_ST_ESTOQUE,     "
                       "emm.VL_BASE_ICMS_ST_ESTOQUE, emm.VL_UNIT_FCP_ICMS_ST_ESTOQUE  from efd_media_movel_ponderada "
                       "emm  where emm.ITEM_ESTOQUE = :ITEM   and emm.EMPRESA = :EMPRESA   and emm.REVENDA = :REVENDA"
                       "   and emm.dta_operacao < :INICIO order by emm.dta_operacao desc"),
        TValoresSQL()
            .Inteiro(QStringLiteral("ITEM"), item)
            .Inteiro(QStringLiteral("EMPRESA"), empresa)
            .Inteiro(QStringLiteral("REVENDA"), revenda)
            .Data(QStringLiteral("INICIO"), inicio)
            .Params);
    return {linha.value(0).toDouble(), linha.value(1).toDouble(), linha.value(2).toDouble(),
            linha.value(3).toDouble()};
}

// The run's working state: the day rows, the running balance and averages, the three logs.
class TMediaMovel {
public:
    // Keeps a reference to the day table, which must already be created with its index and must
    // outlive this object.
    TMediaMovel(TClientDataSet& dias, int empresa, int revenda, TDateTime inicio, const QString& rotulo,
                bool comLog)
        : dias_(dias), empresa_(empresa), revenda_(revenda), inicio_(inicio), rotulo_(rotulo), comLog_(comLog) {}

    // The logs are public because the caller adds the headings and writes them out. The averages
    // log is filled in two stages: opening balances here, then the day rows in GravaMedias.
    QStringList porNota;
    QStringList medias;
    QStringList saldoInicial;

    // Applies one movement to the running balance and averages and updates its day's row.
    // Movements must arrive grouped by item and in replay order, because each result is the
    // starting point of the next.
    void Processa(const TMovimento& m) {
        // Must come before the day row is opened: starting an item may append and post an opening
        // row, which would disturb a row already in edit.
        if (m.item != item_) {
            IniciaItem(m);
        }
        DiaDoMovimento(m);
        // Starts from what the day row already holds, so a tax that Pondera leaves untouched keeps
        // that day's value.
        TMedias dia = DoDia();
        double saldoDia = 0;
        QString sinal;
        if (m.tipo == QLatin1String("S")) {
            // An exit leaves at the current average, so only the balance changes. Nothing here
            // stops the balance from going below 0.
            dia = atual_;
            saldo_ -= m.quantidade;
            saldoDia = saldo_;
            sinal = QStringLiteral("-");
        } else {
            sinal = QStringLiteral("+");
            // The balance before the entry is kept because it is the weight of the old average.
            const double anterior = saldo_;
            saldo_ += m.quantidade;
            saldoDia = saldo_;
            // Only a positive balance after the entry is averaged; otherwise the values read from
            // the day row stand.
            if (saldo_ > 0) {
                // Entries of subtypes A and D add to the balance but not to the cost: the current
                // averages carry over unchanged.
                if (m.subtipo == QLatin1String("A") || m.subtipo == QLatin1String("D")) {
                    dia = atual_;
                } else {
                    Pondera(dia, anterior, m);
                }
            }
            atual_ = dia;
        }
        // A later movement of the same day overwrites these fields, so the row ends the day with
        // the closing averages and balance, while the history text keeps growing.
        Grava(dia, saldoDia);
        QString historico = dias_.FieldByName(QStringLiteral("HISTORICO")).AsString() + QStringLiteral(" ") +
                            QString::number(m.nota) + QStringLiteral("(") + m.transacao + QStringLiteral(" ") + sinal +
                            FloatToStr(m.quantidade) + QStringLiteral(" Sld:") + FloatToStr(saldoDia) +
                            QStringLiteral(")");
        // Cut to 400 characters, the size given to the field in CriaTabelaDias; movements past
        // that are missing from the text but still count in the figures.
        dias_.FieldByName(QStringLiteral("HISTORICO")).SetAsString(historico.left(400));
        dias_.Post();
        if (comLog_) {
            // Written after the post, because the line is built from the current day row.
            porNota.append(LinhaPorNota(m, m.tipo, m.quantidade));
        }
    }

private:
    // Drops the previous item's state so nothing leaks into the next one. Without a positive
    // opening stock the item starts from zero, with no opening averages.
    void IniciaItem(const TMovimento& m) {
        item_ = m.item;
        saldo_ = 0;
        atual_ = TMedias();
        if (m.saldoInicial <= 0) {
            return;
        }
        // Set before the averages are fetched, since CalculaMediaSaldoInicial reads the balance to
        // know how many units it must cover.
        saldo_ = m.saldoInicial;
        // The label picks the source: without one the last stored average continues, with one the
        // opening is rebuilt from earlier entries and gets a row of its own.
        atual_ = rotulo_.isEmpty() ? BuscaUltimaMediaGravada(empresa_, revenda_, m.item, inicio_)
                                   : CalculaMediaSaldoInicial(m);
        if (comLog_) {
            medias.append(Cabeca(inicio_, m.itemPub, m.item) + QStringLiteral(" SALDO INICIAL = ;") +
                          Valor(m.saldoInicial));
        }
    }

    // The opening averages rebuilt from the newest earlier entries that make up the balance.
    TMedias CalculaMediaSaldoInicial(const TMovimento& primeiro) {
        TMedias media;
        // Units of the balance not yet matched to an entry. For a balance of 12 with entries of 8
        // and then 10, the first gives 8 and the second only 4. If the entries run out first, the
        // average covers those that were found.
        double resta = saldo_;
        double acumulado = 0;
        QString notas;
        for (const TMovimento& e : Movimentos(true, empresa_, revenda_, primeiro.item, inicio_, 0)) {
            if (resta <= 0) {
                break;
            }
            const double q = qMin(e.quantidade, resta);
            media.st = MediaPonderada(acumulado, media.st, q, e.unitario.st);
            media.baseSt = MediaPonderada(acumulado, media.baseSt, q, e.unitario.baseSt);
            media.icms = MediaPonderada(acumulado, media.icms, q, e.unitario.icms);
            media.fcp = MediaPonderada(acumulado, media.fcp, q, e.unitario.fcp);
            // The full quantity is added, not q. The two differ only for the entry that exhausts
            // the balance, and the loop stops right after it, so that sum is never used as a
            // weight.
            acumulado += e.quantidade;
            resta -= q;
            notas += QStringLiteral(" NF:") + QString::number(e.nota) + QStringLiteral("=") + FloatToStr(q);
            if (comLog_) {
                saldoInicial.append(Cabeca(e.data, e.itemPub, e.item) + QStringLiteral(";") + Valor(e.quantidade) +
                                    QStringLiteral(";") + e.tipo + QStringLiteral(";") + Valor(q) +
                                    QStringLiteral(";") + Valor(e.unitario.icms) + QStringLiteral(";") +
                                    Valor(e.unitario.st) + QStringLiteral(";") + Valor(e.unitario.baseSt) +
                                    QStringLiteral(";") + Valor(e.unitario.fcp) + QStringLiteral(";") +
                                    QuotedStr(notas));
            }
        }
        dias_.Append();
        // Dated the day before the range, so it cannot share a row with a movement of the first
        // day. The delete in BuscaMediaImpostos reaches back one day for the same reason.
        Chave(primeiro.item, primeiro.itemPub, inicio_ - 1);
        Grava(media, saldo_);
        dias_.FieldByName(QStringLiteral("HISTORICO"))
            .SetAsString((rotulo_ + QStringLiteral(" (") + FloatToStr(saldo_) + notas + QStringLiteral(")")).left(400));
        dias_.Post();
        if (comLog_) {
            // Type "I" marks the opening line; the movement passed only identifies the item, and
            // its own values are left blank.
            porNota.append(LinhaPorNota(primeiro, QStringLiteral("I"), saldo_));
        }
        return media;
    }

    // Averages one entry into the running figures, always against atual_ and the balance before
    // the entry.
    void Pondera(TMedias& dia, double anterior, const TMovimento& m) const {
        const TMedias& v = m.unitario;
        dia.fcp = MediaPonderada(anterior, atual_.fcp, m.quantidade, v.fcp);
        // One side above 0 is enough, so an entry without ST dilutes the average: ten units at
        // 3.00 plus five at 0 give 2.00. The base is averaged only inside this test, since it
        // accompanies the ST.
        if (v.st > 0 || atual_.st > 0) {
            dia.st = MediaPonderada(anterior, atual_.st, m.quantidade, v.st);
            if (v.baseSt > 0 || atual_.baseSt > 0) {
                dia.baseSt = MediaPonderada(anterior, atual_.baseSt, m.quantidade, v.baseSt);
            }
        }
        if (v.icms > 0 || atual_.icms > 0) {
            dia.icms = MediaPonderada(anterior, atual_.icms, m.quantidade, v.icms);
        }
    }

    // Leaves the table in edit or insert mode on the movement's day; the caller fills the values
    // and posts.
    void DiaDoMovimento(const TMovimento& m) {
        // The key values follow the field order of the index IDX_TIPO, which has to be the active
        // one.
        if (dias_.FindKey({empresa_, revenda_, m.item, m.data})) {
            dias_.Edit();
            return;
        }
        dias_.Append();
        Chave(m.item, m.itemPub, m.data);
    }

    // Fills the identifying fields only, and needs a row already in insert mode.
    void Chave(int item, const QString& itemPub, TDateTime data) {
        dias_.FieldByName(QStringLiteral("EMPRESA")).SetAsInteger(empresa_);
        dias_.FieldByName(QStringLiteral("REVENDA")).SetAsInteger(revenda_);
        dias_.FieldByName(QStringLiteral("ITEM_ESTOQUE")).SetAsInteger(item);
        dias_.FieldByName(QStringLiteral("ITEM_ESTOQUE_PUB")).SetAsString(itemPub);
        dias_.FieldByName(QStringLiteral("DTA_OPERACAO")).SetAsDateTime(data);
    }

    TMedias DoDia() const {
        return {dias_.FieldByName(QStringLiteral("VL_UNIT_ICMS_OP_ESTOQUE")).AsFloat(),
                dias_.FieldByName(QStringLiteral("VL_UNIT_ICMS_ST_ESTOQUE")).AsFloat(),
                dias_.FieldByName(QStringLiteral("VL_BASE_ICMS_ST_ESTOQUE")).AsFloat(),
                dias_.FieldByName(QStringLiteral("VL_UNIT_FCP_ICMS_ST_ESTOQUE")).AsFloat()};
    }

    // Changes the row without posting it, so the history can still be added in the same edit.
    void Grava(const TMedias& m, double saldo) {
        dias_.FieldByName(QStringLiteral("VL_UNIT_ICMS_OP_ESTOQUE")).SetAsFloat(m.icms);
        dias_.FieldByName(QStringLiteral("VL_UNIT_ICMS_ST_ESTOQUE")).SetAsFloat(m.st);
        dias_.FieldByName(QStringLiteral("VL_BASE_ICMS_ST_ESTOQUE")).SetAsFloat(m.baseSt);
        dias_.FieldByName(QStringLiteral("VL_UNIT_FCP_ICMS_ST_ESTOQUE")).SetAsFloat(m.fcp);
        dias_.FieldByName(QStringLiteral("QUANTIDADE")).SetAsFloat(saldo);
    }

    // The five leading columns shared by the three logs; a change here also affects their
    // headings.
    QString Cabeca(TDateTime data, const QString& itemPub, int item) const {
        return QString::number(empresa_) + QStringLiteral(";") + QString::number(revenda_) + QStringLiteral(";") +
               DateToStr(data) + QStringLiteral(";") + itemPub + QStringLiteral(";") + QString::number(item);
    }

    // EscreveLogMediaPorNota: the day row after the movement, with the entry's own values.
    QString LinhaPorNota(const TMovimento& m, const QString& tipo, double quantidade) const {
        const TMedias dia = DoDia();
        // An entry shows its own values; exits and the opening line do not.
        const bool entrada = m.tipo == QLatin1String("E") && tipo != QLatin1String("I");
        // The date is taken from the day row, not from the movement, so the opening line shows the
        // day before the range.
        QString linha = Cabeca(dias_.FieldByName(QStringLiteral("DTA_OPERACAO")).AsDateTime(), m.itemPub, m.item) +
                        QStringLiteral(";") + Valor(quantidade) + QStringLiteral(";") + tipo + QStringLiteral(";") +
                        Valor(dias_.FieldByName(QStringLiteral("QUANTIDADE")).AsFloat());
        for (double v : {dia.icms, dia.st, dia.baseSt, dia.fcp}) {
            linha += QStringLiteral(";") + Valor(v);
        }
        for (double v : {m.unitario.icms, m.unitario.st, m.unitario.baseSt, m.unitario.fcp}) {
            // Blank fields are still written with their separators, which keeps the history in its
            // column.
            linha += QStringLiteral(";") + (entrada ? Valor(v) : QString());
        }
        return linha + QStringLiteral(";") + QuotedStr(dias_.FieldByName(QStringLiteral("HISTORICO")).AsString());
    }

    TClientDataSet& dias_;
    int empresa_;
    int revenda_;
    TDateTime inicio_;
    QString rotulo_;
    bool comLog_;
    // Starts at -1 so that the first movement is seen as a new item.
    int item_ = -1;
    double saldo_ = 0;
    // Averages after the latest movement of the current item, carried from one day to the next.
    TMedias atual_;
};

void CriaTabelaDias(TClientDataSet& dias) {
    // Closed and emptied first because the data set belongs to the module and would otherwise keep
    // the previous run's fields and rows.
    dias.Close();
    dias.FieldDefs.Clear();
    dias.IndexDefs.Clear();
    dias.FieldDefs.Add(QStringLiteral("EMPRESA"), ftInteger);
    dias.FieldDefs.Add(QStringLiteral("REVENDA"), ftInteger);
    dias.FieldDefs.Add(QStringLiteral("ITEM_ESTOQUE"), ftInteger);
    dias.FieldDefs.Add(QStringLiteral("ITEM_ESTOQUE_PUB"), ftString, 40);
    dias.FieldDefs.Add(QStringLiteral("DTA_OPERACAO"), ftDateTime);
    dias.FieldDefs.Add(QStringLiteral("VL_UNIT_ICMS_OP_ESTOQUE"), ftFloat);
    dias.FieldDefs.Add(QStringLiteral("VL_UNIT_ICMS_ST_ESTOQUE"), ftFloat);
    dias.FieldDefs.Add(QStringLiteral("VL_UNIT_FCP_ICMS_ST_ESTOQUE"), ftFloat);
    dias.FieldDefs.Add(QStringLiteral("HISTORICO"), ftString, 400);
    dias.FieldDefs.Add(QStringLiteral("QUANTIDADE"), ftFloat);
    dias.FieldDefs.Add(QStringLiteral("VL_BASE_ICMS_ST_ESTOQUE"), ftFloat);
    // This index serves twice: FindKey uses it to find a day, and GravaMedias walks the rows in
    // its order.
    dias.IndexDefs.Add(QStringLiteral("IDX_TIPO"), QStringLiteral("EMPRESA;REVENDA;ITEM_ESTOQUE;DTA_OPERACAO"), 0);
    dias.SetIndexName(QStringLiteral("IDX_TIPO"));
    dias.CreateDataSet();
}

// The label of "/*label*/folder"; the folder is left in pasta.
QString Rotulo(QString& pasta) {
    const QString texto = pasta.trimmed();
    if (!texto.startsWith(QLatin1String("/*"))) {
        return QString();
    }
    const int fim = texto.indexOf(QLatin1String("*/"), 2);
    if (fim < 0) {
        return QString();
    }
    pasta = texto.mid(fim + 2).trimmed();
    return texto.mid(2, fim - 2).trimmed();
}

}  // namespace

// Recalculates the averages of one item, or of all when PitemEstoque is 0 or below. The day table
// is filled in memory first and written to the database at the end; a failure while storing is
// reported in sPvMensagemErro.
void TdmFuncoesGeraisServer::BuscaMediaImpostos(int pEmpresa, int pRevenda, int PitemEstoque, TDateTime pDtaInicio,
                                                TDateTime pDtaFim, const QString& pPastaLog) {
    sPvMensagemErro.clear();
    QString pasta = pPastaLog;
    // Has to run before the log test, because it strips the label from pasta. A label with no
    // folder after it changes the opening calculation but writes no logs.
    const QString rotulo = Rotulo(pasta);
    const bool comLog = !pasta.trimmed().isEmpty();
    // The dates are widened to whole months, which fits the opening stock being kept by year and
    // month.
    const TDateTime inicio = PrimeiroDiaTdt(pDtaInicio);
    const TDateTime fim = UltimoDiaTdt(pDtaFim);
    const QString usa =
        PrimeiroValorSQL(QStringLiteral("select USA_MEDIA_MOVEL_PONDERADA from GER_ESTADO  where UF = :UF"),
                         TValoresSQL().Texto(QStringLiteral("UF"), Aplicacao->UFRevenda).Params)
            .toString();
    // A state that does not use the moving average ends the run before anything is deleted.
    if (usa != QLatin1String("S")) {
        return;
    }
    CriaTabelaDias(*cdsImpostos);
    TMediaMovel media(*cdsImpostos, pEmpresa, pRevenda, inicio, rotulo, comLog);
    // Opened before the delete, so the removal and the new rows are confirmed or undone together.
    TTransacaoSQL transacao(QStringLiteral("MEDIA_IMPOSTOS"));
    TValoresSQL faixa;
    faixa.Inteiro(QStringLiteral("EMPRESA"), pEmpresa)
        .Inteiro(QStringLiteral("REVENDA"), pRevenda)
        .Data(QStringLiteral("INICIO"), rotulo.isEmpty() ? inicio : inicio - 1)
        .Data(QStringLiteral("FIM"), fim);
    QString apaga = QStringLiteral(
        " delete from EFD_MEDIA_MOVEL_PONDERADA   where  EMPRESA = :EMPRESA  and    REVENDA = :REVENDA  and    "
        "DTA_OPERACAO BETWEEN :INICIO AND :FIM");
    // Limits the delete to the item being recalculated; otherwise the other items would lose
    // averages this run does not rebuild.
    if (PitemEstoque > 0) {
        apaga += QStringLiteral(" and ITEM_ESTOQUE = :ITEM");
        faixa.Inteiro(QStringLiteral("ITEM"), PitemEstoque);
    }
    ExecutaSQL(apaga, faixa.Params);
    for (const TMovimento& m : Movimentos(false, pEmpresa, pRevenda, PitemEstoque, inicio, fim)) {
        media.Processa(m);
    }
    try {
        GravaMedias(media.medias, comLog);
        transacao.Confirma();
    } catch (const std::exception& e) {
        // Undoing here restores the averages that were deleted. The error text is kept for the
        // caller instead of being thrown on, and the logs below are still written.
        transacao.Desfaz();
        sPvMensagemErro = QString::fromUtf8(e.what());
    }
    if (comLog) {
        // File names are joined to pasta as it stands, so the folder has to end with its own
        // separator.
        const QString sufixo = QString::number(pEmpresa) + QString::number(pRevenda) + QStringLiteral(".csv");
        // Headings go in last, at the front, because the lines were gathered during the run.
        media.porNota.prepend(QStringLiteral(
            "Empresa;Revenda;Data NF;Item;Item Interno;Quantidade Nota;Entrada/Saída;Quantidade Saldo;Méd.ICMS;"
            "Méd.ICMS ST;Méd.Base ICMS ST;Méd.FCP;ICMS NF;ICMS ST NF;Base ICMS ST NF;FCP NF;NFs"));
        media.medias.prepend(QStringLiteral(
            "Empresa;Revenda;Data NF;Item;Item Interno;Quantidade Saldo;Vlr. Unit. ICMS OP;Vlr. Unit. ICMS ST;"
            "Vlr. Base Unit ICMS ST;Vlr. Unit FCP;NFs"));
        media.saldoInicial.prepend(QStringLiteral(
            "Empresa;Revenda;Data NF;Item;Item Interno;Quantidade Nota;Entrada/Saída;Quantidade Saldo;ICMS;ICMS ST;"
            "Base ICMS ST;FCP;NFs"));
        // The logs are a report of the run: a folder that cannot take them costs the run nothing.
        GravaLinhasAnsi(pasta + QStringLiteral("Log_MediaMovelPonderada_PorNota") + sufixo, media.porNota);
        GravaLinhasAnsi(pasta + QStringLiteral("Log_MediaMovelPonderada") + sufixo, media.medias);
        GravaLinhasAnsi(pasta + QStringLiteral("Log_MediaMovelPonderada_SaldoInic") + sufixo, media.saldoInicial);
    }
}

// Stores every day row that holds something, in index order; the rows also go to the averages log.
void TdmFuncoesGeraisServer::GravaMedias(QStringList& log, bool comLog) {
    TClientDataSet& dias = *cdsImpostos;
    const QString sql = QStringLiteral(
        " insert into EFD_MEDIA_MOVEL_PONDERADA(EMPRESA, REVENDA, ITEM_ESTOQUE, DTA_OPERACAO, VL_UNIT_ICMS_OP_ESTOQUE, "
        "VL_UNIT_ICMS_ST_ESTOQUE, VL_BASE_ICMS_ST_ESTOQUE, HISTORICO, VL_UNIT_FCP_ICMS_ST_ESTOQUE) values (:EMPRESA ,"
        ":REVENDA ,:ITEM ,:DATA ,:ICMS ,:ST ,:BASE_ST ,:HISTORICO ,:FCP)");
    // Follows the active index, so rows are stored by item and then by day.
    for (dias.First(); !dias.Eof(); dias.Next()) {
        auto valor = [&dias](const char* nome) { return dias.FieldByName(QString::fromLatin1(nome)).AsFloat(); };
        const double icms = ArredondaValor(-2, valor("VL_UNIT_ICMS_OP_ESTOQUE"));
        const double st = ArredondaValor(-2, valor("VL_UNIT_ICMS_ST_ESTOQUE"));
        const double baseSt = ArredondaValor(-2, valor("VL_BASE_ICMS_ST_ESTOQUE"));
        const double fcp = ArredondaValor(-2, valor("VL_UNIT_FCP_ICMS_ST_ESTOQUE"));
        // The balance is not stored in the table; it serves the empty-row test below and the log.
        const double saldo = valor("QUANTIDADE");
        // A day that closes with no stock but still has an average of 2.00 adds up to 2.00 and is
        // stored, so a later run can pick that average up.
        if (icms + st + baseSt + saldo + fcp == 0) {
            continue;
        }
        const QString historico = dias.FieldByName(QStringLiteral("HISTORICO")).AsString();
        ExecutaSQL(sql, TValoresSQL()
                            .Inteiro(QStringLiteral("EMPRESA"), dias.FieldByName(QStringLiteral("EMPRESA")).AsInteger())
                            .Inteiro(QStringLiteral("REVENDA"), dias.FieldByName(QStringLiteral("REVENDA")).AsInteger())
                            .Inteiro(QStringLiteral("ITEM"), dias.FieldByName(QStringLiteral("ITEM_ESTOQUE")).AsInteger())
                            .Data(QStringLiteral("DATA"), dias.FieldByName(QStringLiteral("DTA_OPERACAO")).AsDateTime())
                            .Numero(QStringLiteral("ICMS"), icms)
                            .Numero(QStringLiteral("ST"), st)
                            .Numero(QStringLiteral("BASE_ST"), baseSt)
                            .Texto(QStringLiteral("HISTORICO"), historico)
                            .Numero(QStringLiteral("FCP"), fcp)
                            .Params);
        if (comLog) {
            QString linha = dias.FieldByName(QStringLiteral("EMPRESA")).AsString() + QStringLiteral(";") +
                            dias.FieldByName(QStringLiteral("REVENDA")).AsString() + QStringLiteral(";") +
                            DateToStr(dias.FieldByName(QStringLiteral("DTA_OPERACAO")).AsDateTime()) +
                            QStringLiteral(";") + dias.FieldByName(QStringLiteral("ITEM_ESTOQUE_PUB")).AsString() +
                            QStringLiteral(";") + dias.FieldByName(QStringLiteral("ITEM_ESTOQUE")).AsString();
            // Balance first, then the four averages, matching the heading that BuscaMediaImpostos
            // puts on this log.
            for (double v : {saldo, icms, st, baseSt, fcp}) {
                linha += QStringLiteral(";") + Valor(v);
            }
            log.append(linha + QStringLiteral(";") + QuotedStr(historico));
        }
    }
}
