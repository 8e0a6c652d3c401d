// The periodic-maintenance plan of the general-functions server module: the plan of a vehicle
// built from its model cycle and refreshed from its km and its done revisions, the revision types
// of the contacts whose orders did periodic work, the km reading check and the family type. The
// plan of a run is one unit of work: a failure that stops it leaves the plan as it was.

#include <nlohmann/json.hpp>

#include <QSet>
#include <cmath>
#include <optional>

#include "core/utils/QORUtilsNumeros.h"
#include "core/messages/QORUtilsMensagens.h"
#include "core/context/uAplicacao.h"
#include "modules/general/session/uValoresSQL.h"
#include "modules/general/functions/udmFuncoesGeraisServer.h"
#include "platform/text/NumberText.h"

namespace {

// The receiver gets one JSON string with the type in front of the separator and the text behind
// it. A null callback is accepted and makes the call do nothing, so the functions below pass
// theirs on unchecked.
void Envia(TJSONCallback* callback, const QString& tipo, const QString& texto) {
    if (callback) {
        // toStdString yields UTF-8, the encoding nlohmann::json expects of its strings, so
        // accented texts such as "Atualização" go through intact.
        callback->Execute(nlohmann::json((tipo + SeparadorMensagem + texto).toStdString()));
    }
}

// The cycle of a follow-up record FS: model, family, cycle, year row and table items IT.
const QString kCicloDoRegistro = QStringLiteral(
    " from OFI_FICHA_SEGUIMENTO FS"
    " inner join VEI_MODELO MO on MO.EMPRESA = FS.EMPRESA and MO.MODELO = FS.MODELO"
    " inner join VEI_FAMILIA FA on FA.EMPRESA = MO.EMPRESA and FA.FAMILIA = MO.FAMILIA"
    " inner join OFI_CICLO_MODELO CM on CM.MARCA = FA.MARCA and CM.MODELO = FS.MODELO"
    " inner join OFI_CICLO_MODELO_ANO CA on CA.ID_CICLO_MODELO = CM.ID"
    " inner join OFI_CICLO_TAB_PERIODICOS TP on TP.ID = CA.ID_PERIODICO"
    " inner join OFI_CICLO_TAB_PERIODICOS_ITENS IT on IT.ID_CICLO_TAB_PERIODICO = CA.ID_PERIODICO"
    " and IT.GRUPO_MANUTENCAO = coalesce(FS.GRUPO_MANUTENCAO, 2)"
    " where FS.ANO_MODELO between CA.ANO_INI and CA.ANO_FIM"
    " and coalesce(FS.DTA_PRIMEIRA_VENDA, FS.DTA_VENDA) between coalesce(CA.DTA_VENDA_INI, :VENDA_INI)"
    " and coalesce(CA.DTA_VENDA_FIM, :VENDA_FIM)"
    " and (FS.DTA_PRIMEIRA_VENDA is not null or FS.DTA_VENDA is not null)");

// The where part of kCicloDoRegistro names both parameters, so a statement built from it must pass
// through here before it runs. They stand in for an open end of a year row: with DTA_VENDA_INI
// null and an end of 2020-12-31, a sale on any day from 1900-01-01 to that end matches. The same
// object is returned so that Params can be read in the call.
TValoresSQL& LimitesVenda(TValoresSQL& valores) {
    return valores.Data(QStringLiteral("VENDA_INI"), EncodeDate(1900, 1, 1))
        .Data(QStringLiteral("VENDA_FIM"), EncodeDate(2999, 12, 31));
}

// One line of the periodic table that applies to the chassis. Tipo is the key by which the plan
// rows and contacts are matched to it.
struct TItemCiclo {
    int Tipo = 0;
    // An absent value is kept apart from 0: an item without km is dated by time, and one without
    // months by km.
    std::optional<int> Km, Meses;
    QString MaoDeObra;
    // Read from the table header TP, not from the item. It makes a done revision replace the
    // planned date and km of its row and, when the item has months, become the base for later
    // km-dated items.
    bool ResetaData = false;
    bool ConsideraKm = false;  // dated by km as well as by time
};

// Snapshot of the follow-up row. The statements that change that row do not refresh it, so it has
// to be read again after them.
struct TRegistro {
    QString Chassi;
    // Venda holds the first sale date, or the plain sale date when the first is null.
    std::optional<TDateTime> Venda, UltimaRevisao;
    // Average km per month. A null column reads as 0, and DataPorKm then gives no date.
    double KmMedia = 0;
    // Both describe the revision that last reset the plan: how far its reading was from the table
    // km, and the months of its table item. They are written together in MarcaRealizados and
    // cleared together in Remove.
    std::optional<int> DifKm, MesesUltima;
};

// The null test comes first because toInt on a null value gives 0, which would pass for a real km
// or month count.
std::optional<int> Inteiro(const QVariant& valor) {
    return valor.isNull() || !valor.isValid() ? std::nullopt : std::optional<int>(valor.toInt());
}
std::optional<TDateTime> Data(const QVariant& valor) {
    return valor.isNull() || !valor.isValid() ? std::nullopt : std::optional<TDateTime>(valor.toDouble());
}

// The shared fragment is cut at its first " where " so that one more join can go between its joins
// and its conditions. This relies on the joins holding no " where " of their own. The left join
// keeps items whose type has no OFI_REVISAO_SERVICO row; their flag is null and ConsideraKm stays
// false. The order by km and months matters too: Item and InsereFaltantes take the first line when
// a type repeats.
QList<TItemCiclo> ItensDoChassi(const QString& chassi) {
    TValoresSQL valores;
    valores.Texto(QStringLiteral("CHASSI"), chassi);
    QList<TItemCiclo> itens;
    for (const QVariantList& linha : LinhasSQL(
             QStringLiteral("select IT.TIPO_REVISAO_SERVICO, IT.KM, IT.QTD_MESES, IT.MAODEOBRA, "
                            "TP.REVISAO_RESETA_DATA, RS.CONSIDERA_CLASSIFICAO_VEICULO") +
                 kCicloDoRegistro.section(QStringLiteral(" where "), 0, 0) +
                 QStringLiteral(" left join OFI_REVISAO_SERVICO RS on RS.TIPO_REVISAO_SERVICO = "
                                "IT.TIPO_REVISAO_SERVICO where ") +
                 kCicloDoRegistro.section(QStringLiteral(" where "), 1) +
                 QStringLiteral(" and FS.CHASSI = :CHASSI order by IT.KM, IT.QTD_MESES"),
             LimitesVenda(valores).Params)) {
        TItemCiclo item;
        item.Tipo = linha.at(0).toInt();
        item.Km = Inteiro(linha.at(1));
        item.Meses = Inteiro(linha.at(2));
        item.MaoDeObra = linha.at(3).toString();
        item.ResetaData = linha.at(4).toString() == QLatin1String("S");
        item.ConsideraKm = linha.at(5).toString() == QLatin1String("S");
        itens.append(item);
    }
    return itens;
}

// A chassis without a follow-up row gives a record with just the chassis set. With Venda empty,
// DataPorTempo and DataPorKm return no date, so callers need no separate check.
TRegistro LeRegistro(const QString& chassi) {
    const QVariantList linha = PrimeiraLinhaSQL(
        QStringLiteral("select coalesce(DTA_PRIMEIRA_VENDA, DTA_VENDA), DTA_ULTIMA_REVISAO, KM_MEDIA, DIF_KM_REVISAO, "
                       "QTD_MESES_ULTIMA_REVISAO from OFI_FICHA_SEGUIMENTO where CHASSI = :CHASSI"),
        TValoresSQL().Texto(QStringLiteral("CHASSI"), chassi).Params);
    TRegistro registro;
    registro.Chassi = chassi;
    if (!linha.isEmpty()) {
        registro.Venda = Data(linha.at(0));
        registro.UltimaRevisao = Data(linha.at(1));
        registro.KmMedia = linha.at(2).toDouble();
        registro.DifKm = Inteiro(linha.at(3));
        registro.MesesUltima = Inteiro(linha.at(4));
    }
    return registro;
}

// A statement whose failure is told and skipped.
bool ExecutaRelatando(const QString& sql, const TParams& params, TJSONCallback* callback, const QString& erro) {
    // Exceptions derived from std::exception end here as an mtError message, and the caller goes
    // on with its next statement. Steps that call ExecutaSQL directly have no such net: their
    // exception leaves the run before Confirma.
    try {
        ExecutaSQL(sql, params);
        return true;
    } catch (const std::exception& e) {
        Envia(callback, QStringLiteral("mtError"), erro + QString::fromUtf8(e.what()));
        return false;
    }
}

// Rebuilds the plan of one chassis inside the transaction opened by the caller. The cycle items
// are loaded once in the constructor and serve each step of Executa.
class TPlanoChassi {
public:
    TPlanoChassi(const QString& chassi, TJSONCallback* callback) : chassi_(chassi), callback_(callback) {
        itens_ = ItensDoChassi(chassi);
    }

    // The order is binding. Rows must be removed before the missing ones are inserted, rows must
    // exist before a contact can mark them done, and the dates depend on the last revision that
    // marking records. The period type comes last because it compares the dates just stored.
    void Executa(bool recalcularRealizados) {
        Remove(recalcularRealizados);
        InsereFaltantes();
        AtualizaKmTabela();
        MarcaRealizados();
        // Read only now, since MarcaRealizados may have changed DIF_KM_REVISAO, DTA_ULTIMA_REVISAO
        // and QTD_MESES_ULTIMA_REVISAO; an earlier copy would date the plan from the previous
        // revision.
        registro_ = LeRegistro(chassi_);
        AtualizaDatas();
        AtualizaTipoPeriodico();
    }

private:
    // Gives a new set on each call, so parameters added for one statement do not leak into
    // another.
    TValoresSQL Chave() const {
        TValoresSQL valores;
        valores.Texto(QStringLiteral("CHASSI"), chassi_);
        return valores;
    }
    // The pointer refers into itens_, which is not changed after the constructor, so it stays
    // valid while the object lives. Callers must handle nullptr, the answer for a type outside the
    // cycle.
    const TItemCiclo* Item(int tipo) const {
        for (const TItemCiclo& item : itens_) {
            if (item.Tipo == tipo) {
                return &item;
            }
        }
        return nullptr;
    }

    void Remove(bool recalcularRealizados) {
        // Just the automatic planned rows with no contact are thrown away to be rebuilt. Rows tied
        // to a contact, done rows and those with another TIPO_LCTO pass this step.
        ExecutaSQL(QStringLiteral("delete from OFI_FICHA_PERIODICOS  where STATUS = 'P'    and CONTATO is null    and "
                                  "TIPO_LCTO = 'A'  and CHASSI = :CHASSI"),
                   Chave().Params);
        // Each type gets its own bound parameter: types 5 and 9 give "not in (:TIPO0, :TIPO1)".
        // Rows of types that left the cycle go, whatever their status. An empty list cannot be
        // written as "not in ()", so the condition is dropped and a chassis without cycle items
        // keeps no plan rows.
        QStringList tipos;
        TValoresSQL valores = Chave();
        for (const TItemCiclo& item : itens_) {
            const QString nome = QStringLiteral("TIPO") + QString::number(tipos.size());
            valores.Inteiro(nome, item.Tipo);
            tipos.append(QLatin1Char(':') + nome);
        }
        ExecutaSQL(QStringLiteral("delete from OFI_FICHA_PERIODICOS where CHASSI = :CHASSI") +
                       (tipos.isEmpty() ? QString()
                                        : QStringLiteral(" and TIPO_REVISAO not in (") + tipos.join(QStringLiteral(", ")) +
                                              QLatin1Char(')')),
                   valores.Params);
        // Deleting the done rows lets InsereFaltantes create them again as planned, and lets the
        // "not exists" test in MarcaRealizados see their contacts again. The three revision
        // columns must be cleared as well, because they are overwritten there just by a higher
        // month count: a leftover 24 would block a recalculated 12.
        if (recalcularRealizados) {
            ExecutaSQL(QStringLiteral("delete from OFI_FICHA_PERIODICOS where STATUS = 'R' and TIPO_LCTO = 'A' and "
                                      "CHASSI = :CHASSI"),
                       Chave().Params);
            ExecutaSQL(QStringLiteral("update OFI_FICHA_SEGUIMENTO set DTA_ULTIMA_REVISAO = null, DIF_KM_REVISAO = "
                                      "null, QTD_MESES_ULTIMA_REVISAO = null where CHASSI = :CHASSI"),
                       Chave().Params);
        }
    }

    // A type with a row in any status counts as present, so a done revision is not planned a
    // second time.
    void InsereFaltantes() {
        const TRegistro registro = LeRegistro(chassi_);
        QSet<int> existentes;
        for (const QVariantList& linha :
             LinhasSQL(QStringLiteral("select distinct TIPO_REVISAO from OFI_FICHA_PERIODICOS where CHASSI = :CHASSI"),
                       Chave().Params)) {
            existentes.insert(linha.at(0).toInt());
        }
        for (const TItemCiclo& item : itens_) {
            if (existentes.contains(item.Tipo)) {
                continue;
            }
            TValoresSQL valores = Chave();
            valores.Inteiro(QStringLiteral("TIPO"), item.Tipo);
            // Null must be bound with its type, as the insert names the parameter in either case.
            item.Km ? valores.Inteiro(QStringLiteral("KM"), *item.Km) : valores.Nulo(QStringLiteral("KM"), ftInteger);
            item.Meses ? valores.Inteiro(QStringLiteral("MESES"), *item.Meses)
                       : valores.Nulo(QStringLiteral("MESES"), ftInteger);
            // First estimate, the sale date plus the item's months: a sale on 2023-03-15 and 12
            // months give 2024-03-15. AtualizaDatas may later move it by the last revision or the
            // km.
            registro.Venda && item.Meses ? valores.Data(QStringLiteral("PREVISTA"), IncMonth(*registro.Venda, *item.Meses))
                                         : valores.Nulo(QStringLiteral("PREVISTA"), ftDateTime);
            ExecutaRelatando(QStringLiteral("insert into OFI_FICHA_PERIODICOS (CHASSI, TIPO_REVISAO, KILOMETRAGEM, "
                                            "QTD_MESES, STATUS, DTA_PREVISTA, TIPO_LCTO) values (:CHASSI, :TIPO, :KM, "
                                            ":MESES, 'P', :PREVISTA, 'A')"),
                             valores.Params, callback_,
                             QStringLiteral("Erro ao gravar o Serviço Periódico\r\nErro ocorrido: \r\n"));
            // Recorded even when the insert failed, so a type repeated in the table is tried once,
            // with its first line in km order.
            existentes.insert(item.Tipo);
        }
    }

    // Brings rows that survived Remove back to the table km. A shift from an earlier reset is
    // undone here and applied afresh in AtualizaDatas.
    void AtualizaKmTabela() {
        for (const TItemCiclo& item : itens_) {
            if (!item.Km) {
                continue;
            }
            TValoresSQL valores = Chave();
            valores.Inteiro(QStringLiteral("TIPO"), item.Tipo).Inteiro(QStringLiteral("KM"), *item.Km);
            // Looks first for a planned row that differs, to avoid a needless update. A null km is
            // read as -1, so it counts as different from a table km of 0 or more.
            if (!PrimeiroValorSQL(QStringLiteral("select 1 from OFI_FICHA_PERIODICOS where CHASSI = :CHASSI and "
                                                 "TIPO_REVISAO = :TIPO and STATUS = 'P' and coalesce(KILOMETRAGEM, -1) "
                                                 "<> :KM"),
                                  valores.Params)
                     .isValid()) {
                continue;
            }
            ExecutaRelatando(QStringLiteral("update OFI_FICHA_PERIODICOS set KILOMETRAGEM = :KM where CHASSI = "
                                            ":CHASSI and TIPO_REVISAO = :TIPO"),
                             valores.Params, callback_,
                             QStringLiteral("Erro na atualização de tipo de revisão.\r- CHASSI: %1\r- KM: %2")
                                 .arg(chassi_)
                                 .arg(*item.Km) +
                                 QStringLiteral("\r"));
        }
    }

    // Turns planned rows into done ones from the orders of the chassis. A contact counts when its
    // revision type is in the cycle and its order holds the labour of that item. The sort by issue
    // date makes the earliest matching order win for each type.
    void MarcaRealizados() {
        const QList<QVariantList> contatos = LinhasSQL(
            QStringLiteral(
                "select CC.EMPRESA, CC.REVENDA, CC.CONTATO, CC.TIPO_REVISAO_SERVICO, OS.DTA_EMISSAO, OS.KILOMETRAGEM "
                "from CAC_CONTATO CC inner join OFI_ORDEM_SERVICO OS on OS.EMPRESA = CC.EMPRESA and OS.REVENDA = "
                "CC.REVENDA and OS.CONTATO = CC.CONTATO where CC.CHASSI = :CHASSI and not exists (select 1 from "
                "OFI_FICHA_PERIODICOS FP where FP.CHASSI = CC.CHASSI and FP.TIPO_REVISAO = CC.TIPO_REVISAO_SERVICO "
                "and FP.TIPO_LCTO = 'A' and FP.STATUS = 'R') order by OS.DTA_EMISSAO, CC.CONTATO"),
            Chave().Params);
        // The contacts were read before the first update, so the query cannot leave out types
        // marked during this loop; this set does.
        QSet<int> feitos;
        for (const QVariantList& contato : contatos) {
            const TItemCiclo* item = Item(contato.at(3).toInt());
            // The null test has to come first because the other two read item. ServicoFeito stands
            // last since it costs a query per contact.
            if (!item || feitos.contains(item->Tipo) || !ServicoFeito(contato, item->MaoDeObra)) {
                continue;
            }
            feitos.insert(item->Tipo);
            const TDateTime emissao = contato.at(4).toDouble();
            const int km = contato.at(5).toInt();
            TValoresSQL valores = Chave();
            valores.Inteiro(QStringLiteral("TIPO"), item->Tipo)
                .Inteiro(QStringLiteral("EMPRESA"), contato.at(0).toInt())
                .Inteiro(QStringLiteral("REVENDA"), contato.at(1).toInt())
                .Inteiro(QStringLiteral("CONTATO"), contato.at(2).toLongLong())
                .Data(QStringLiteral("EMISSAO"), emissao)
                .Inteiro(QStringLiteral("KM"), km);
            // Setting TIPO_LCTO to 'A' along with status 'R' is what makes the "not exists" test
            // above skip this type in later runs. With ResetaData the planned date and km also
            // take the order's values, so the row shows the work as it happened.
            ExecutaRelatando(
                QStringLiteral("update OFI_FICHA_PERIODICOS set STATUS = 'R', EMPRESA_CONTATO = :EMPRESA, "
                               "REVENDA_CONTATO = :REVENDA, CONTATO = :CONTATO") +
                    (item->ResetaData ? QStringLiteral(", DTA_PREVISTA = :EMISSAO, KILOMETRAGEM = :KM") : QString()) +
                    QStringLiteral(", DTA_REALIZACAO = :EMISSAO, TIPO_LCTO = 'A' where CHASSI = :CHASSI and "
                                   "TIPO_REVISAO = :TIPO"),
                valores.Params, callback_,
                QStringLiteral("Erro na atualização de contato.\r- CHASSI: %1\r- TIPO REVISAO: %2\r")
                    .arg(chassi_)
                    .arg(item->Tipo));
            // DIF is the reading minus the table km: 10850 against 10000 stores 850, and 9400
            // stores -600. The update goes through just when the stored months are null or lower,
            // so a 12-month revision done after the 24-month one does not pull the base back.
            if (item->ResetaData && item->Meses) {
                valores.Inteiro(QStringLiteral("DIF"), km - item->Km.value_or(0))
                    .Inteiro(QStringLiteral("MESES"), *item->Meses);
                ExecutaRelatando(QStringLiteral("update OFI_FICHA_SEGUIMENTO set DIF_KM_REVISAO = :DIF, "
                                                "DTA_ULTIMA_REVISAO = :EMISSAO, QTD_MESES_ULTIMA_REVISAO = :MESES "
                                                "where CHASSI = :CHASSI and (QTD_MESES_ULTIMA_REVISAO is null or "
                                                "QTD_MESES_ULTIMA_REVISAO < :MESES)"),
                                 valores.Params, callback_,
                                 QStringLiteral("Erro na atualização da km da última revisão: \r- CHASSI: %1\r")
                                     .arg(chassi_));
            }
        }
    }

    // True when the order has at least one service line in situation 'N' whose service carries the
    // given labour code. The select returns a constant, so a valid value means that a row was
    // found.
    static bool ServicoFeito(const QVariantList& contato, const QString& maoDeObra) {
        return PrimeiroValorSQL(QStringLiteral("select 1 from OFI_SERVICO_OS SO inner join OFI_SERVICO SE on SE.EMPRESA "
                                               "= SO.EMPRESA and SE.SERVICO = SO.SERVICO where SO.EMPRESA = :EMPRESA "
                                               "and SO.REVENDA = :REVENDA and SO.CONTATO = :CONTATO and SO.SITUACAO = "
                                               "'N' and SE.MAODEOBRA = :MAODEOBRA"),
                                TValoresSQL()
                                    .Inteiro(QStringLiteral("EMPRESA"), contato.at(0).toInt())
                                    .Inteiro(QStringLiteral("REVENDA"), contato.at(1).toInt())
                                    .Inteiro(QStringLiteral("CONTATO"), contato.at(2).toLongLong())
                                    .Texto(QStringLiteral("MAODEOBRA"), maoDeObra)
                                    .Params)
            .isValid();
    }

    // The time date of a planned row: from the last revision for km-dated types.
    std::optional<TDateTime> DataPorTempo(const TItemCiclo& item, int meses) const {
        // Both kinds of item count from the sale, directly or as the fallback, so nothing can be
        // dated without it.
        if (!registro_.Venda) {
            return std::nullopt;
        }
        // Months already covered by the last revision are taken off. If the 12-month revision was
        // done on 2024-05-10, the 24-month item falls 24 - 12 = 12 months later, on 2025-05-10.
        // Without a recorded revision the base is the sale and nothing is subtracted. Other items
        // count their full months from the sale, whatever was done since.
        if (item.ConsideraKm) {
            const TDateTime base = registro_.UltimaRevisao.value_or(*registro_.Venda);
            return IncMonth(base, meses - registro_.MesesUltima.value_or(0));
        }
        return IncMonth(*registro_.Venda, meses);
    }
    // The km date: the months the average takes to reach the row's km, when it is defined.
    std::optional<TDateTime> DataPorKm(int km) const {
        // An average of zero or less would divide by zero or give a date before the sale.
        if (!registro_.Venda || registro_.KmMedia <= 0) {
            return std::nullopt;
        }
        // The average is per month, taken as 30 days: 15000 km at 1500 a month is 10 months, so
        // 300 days after the sale.
        const double dias = km / registro_.KmMedia * 30;
        // A very low average would push the date decades away. At 100 km a month, 50000 km gives
        // 15000 days, so no km date is returned and the caller keeps the one it has.
        if (dias >= 10000) {
            return std::nullopt;
        }
        // Whole days are added and the time of day is dropped, so the result is a plain date.
        return DateOf(*registro_.Venda + std::trunc(dias));
    }

    // Works on the planned rows of any TIPO_LCTO and computes km first, because the km date
    // depends on the shifted km.
    void AtualizaDatas() {
        const QList<QVariantList> linhas = LinhasSQL(
            QStringLiteral("select TIPO_REVISAO, TIPO_LCTO, KILOMETRAGEM, QTD_MESES, DTA_PREVISTA from "
                           "OFI_FICHA_PERIODICOS where CHASSI = :CHASSI and STATUS = 'P'"),
            Chave().Params);
        for (const QVariantList& linha : linhas) {
            const TItemCiclo* item = Item(linha.at(0).toInt());
            if (!item) {
                continue;
            }
            std::optional<int> km = Inteiro(linha.at(2));
            const std::optional<int> meses = Inteiro(linha.at(3));
            std::optional<TDateTime> prevista = Data(linha.at(4));
            // Km after a reset: the table km moved by what the last revision was ahead or behind.
            if (item->ConsideraKm && item->ResetaData && registro_.DifKm && item->Km &&
                registro_.MesesUltima.value_or(0) < meses.value_or(0)) {
                // Starts from the table km and not the stored one, so repeated runs do not add the
                // shift twice: 20000 with a difference of 850 gives 20850 each time. Only items
                // with more months than the last revision are moved.
                const int nova = *item->Km + *registro_.DifKm;
                // A shift that would leave zero or less is ignored, as with 500 and -600, and the
                // row keeps its km.
                if (nova > 0 && nova != km.value_or(-1)) {
                    km = nova;
                }
            }
            if (meses) {
                const std::optional<TDateTime> tempo = DataPorTempo(*item, *meses);
                // A km-dated item at or below the months of the last revision keeps the date it
                // has. After a 24-month revision, a skipped 12-month item would otherwise get 12 -
                // 24 = -12 months and land before that revision. An empty date is still filled.
                if (tempo && (!prevista || (!item->ConsideraKm || *meses > registro_.MesesUltima.value_or(0)))) {
                    prevista = tempo;
                }
                // Km-dated items take whichever date comes first. With 2025-05-10 by time and
                // 2025-01-20 by km, the latter is kept; when no km date can be computed the time
                // date stands.
                if (item->ConsideraKm && km) {
                    const std::optional<TDateTime> porKm = DataPorKm(*km);
                    const TDateTime limite = porKm.value_or(EncodeDate(2099, 1, 1));
                    if (porKm && prevista && *prevista >= limite) {
                        prevista = porKm;
                    }
                }
            } else if (km) {
                // Items with no months have the km as their one source of a new date. When it
                // gives none, the stored date is left alone.
                if (const std::optional<TDateTime> porKm = DataPorKm(*km)) {
                    prevista = porKm;
                }
            }
            Grava(linha, km, prevista);
        }
    }

    // Saves a row only if its km or date differs from what was read; two empty values count as
    // equal. The key includes TIPO_LCTO because rows of one type may differ in it, and the status
    // test keeps done rows out.
    void Grava(const QVariantList& linha, std::optional<int> km, std::optional<TDateTime> prevista) {
        if (Inteiro(linha.at(2)) == km && Data(linha.at(4)) == prevista) {
            return;
        }
        TValoresSQL valores = Chave();
        valores.Inteiro(QStringLiteral("TIPO"), linha.at(0).toInt()).Texto(QStringLiteral("LCTO"), linha.at(1).toString());
        km ? valores.Inteiro(QStringLiteral("KM"), *km) : valores.Nulo(QStringLiteral("KM"), ftInteger);
        prevista ? valores.Data(QStringLiteral("PREVISTA"), *prevista)
                 : valores.Nulo(QStringLiteral("PREVISTA"), ftDateTime);
        ExecutaRelatando(QStringLiteral("update OFI_FICHA_PERIODICOS set KILOMETRAGEM = :KM, DTA_PREVISTA = :PREVISTA "
                                        "where CHASSI = :CHASSI and TIPO_REVISAO = :TIPO and TIPO_LCTO = :LCTO and "
                                        "STATUS = 'P'"),
                         valores.Params, callback_,
                         QStringLiteral("Erro na atualização de quilometragem.\r- CHASSI: %1\r- TIPO REVISAO: %2\r")
                             .arg(chassi_)
                             .arg(linha.at(0).toInt()));
    }

    // "K" when a planned km-dated row falls before its time date, else "T" when one falls on or
    // after it; both kinds end as "T".
    void AtualizaTipoPeriodico() {
        // The stored dates are read back and compared with a fresh DataPorTempo, so a row that
        // comes earlier than its time date must have been pulled forward, as AtualizaDatas does by
        // km.
        bool antes = false;
        bool depois = false;
        for (const QVariantList& linha :
             LinhasSQL(QStringLiteral("select TIPO_REVISAO, QTD_MESES, DTA_PREVISTA from OFI_FICHA_PERIODICOS where "
                                      "CHASSI = :CHASSI and STATUS = 'P'"),
                       Chave().Params)) {
            const TItemCiclo* item = Item(linha.at(0).toInt());
            const std::optional<int> meses = Inteiro(linha.at(1));
            const std::optional<TDateTime> prevista = Data(linha.at(2));
            // Rows not dated by km, or lacking months or a date, say nothing about which rule won
            // and are passed over.
            if (!item || !item->ConsideraKm || !meses || !prevista) {
                continue;
            }
            const std::optional<TDateTime> tempo = DataPorTempo(*item, *meses);
            if (!tempo) {
                continue;
            }
            (*prevista < *tempo ? antes : depois) = true;
        }
        // With no comparable row the stored type is left as it is.
        if (antes || depois) {
            TValoresSQL valores = Chave();
            valores.Texto(QStringLiteral("TIPO"), depois ? QStringLiteral("T") : QStringLiteral("K"));
            // Writes only on a change; a null type is read as a blank, so it differs from both
            // letters and gets filled.
            ExecutaSQL(QStringLiteral("update OFI_FICHA_SEGUIMENTO set TIPO_PERIODICO = :TIPO where CHASSI = :CHASSI "
                                      "and coalesce(TIPO_PERIODICO, ' ') <> :TIPO"),
                       valores.Params);
        }
    }

    QString chassi_;
    // May be null and is not deleted here; it has to outlive the object.
    TJSONCallback* callback_;
    QList<TItemCiclo> itens_;
    // Empty until Executa loads it after MarcaRealizados. DataPorTempo and DataPorKm read it, so
    // calling them sooner would yield no dates.
    TRegistro registro_;
};

// The chassis whose cycle matches the filters given.
QStringList ChassisDoCiclo(const QString& marca, const QString& familia, const QString& modelo,
                           const QString& tabela) {
    // Filters left empty add no condition; with none given, each follow-up record that has a
    // matching cycle is returned.
    TValoresSQL valores;
    QString filtro;
    // Column and parameter names come from the fixed calls below, while the value is bound and
    // never joined into the SQL text.
    const auto filtra = [&](const QString& valor, const QString& coluna, const QString& nome) {
        if (!valor.isEmpty()) {
            filtro += QStringLiteral(" and ") + coluna + QStringLiteral(" = :") + nome;
            valores.Texto(nome, valor);
        }
    };
    filtra(marca, QStringLiteral("CM.MARCA"), QStringLiteral("MARCA"));
    // The family is compared with the description held in the cycle itself, not with the code in
    // VEI_FAMILIA.
    filtra(familia, QStringLiteral("CM.DES_FAMILIA"), QStringLiteral("FAMILIA"));
    filtra(modelo, QStringLiteral("CM.MODELO"), QStringLiteral("MODELO"));
    if (!tabela.isEmpty()) {
        filtro += QStringLiteral(" and CA.ID_PERIODICO = :TABELA");
        valores.InteiroDoTexto(QStringLiteral("TABELA"), tabela);
    }
    QStringList chassis;
    // The joins give one line per table item, so distinct is needed to process each chassis once.
    // The filter can simply be appended because the fragment ends inside its where clause.
    for (const QVariantList& linha :
         LinhasSQL(QStringLiteral("select distinct FS.CHASSI") + kCicloDoRegistro + filtro +
                       QStringLiteral(" order by FS.CHASSI"),
                   LimitesVenda(valores).Params)) {
        chassis.append(linha.at(0).toString());
    }
    return chassis;
}

// Stores a new reading and the monthly average worked out from it. Nothing happens if the chassis
// has no follow-up row.
void AtualizaKm(const QString& chassi, int kmAtual) {
    const bool usaEntrega =
        PrimeiroValorSQL(QStringLiteral("select USAR_DTAENTREGA_CICLODEVIDA from OFI_PARAMETRO where EMPRESA = "
                                        ":EMPRESA and REVENDA = :REVENDA"),
                         TValoresSQL().Sessao().Params)
            .toString() == QLatin1String("S");
    const QVariantList registro = PrimeiraLinhaSQL(
        QStringLiteral("select KM_ATUAL, DTA_ENTREGA, coalesce(DTA_PRIMEIRA_VENDA, DTA_VENDA) from "
                       "OFI_FICHA_SEGUIMENTO where CHASSI = :CHASSI"),
        TValoresSQL().Texto(QStringLiteral("CHASSI"), chassi).Params);
    // An unchanged reading leaves the average and the update date alone. A null km is not the same
    // as 0, so a first reading is always recorded.
    if (registro.isEmpty() || (!registro.at(0).isNull() && registro.at(0).toInt() == kmAtual)) {
        return;
    }
    // The delivery date is the start of use only when the branch parameter asks for it and the
    // date is filled; otherwise the sale date is taken.
    const QVariant base = usaEntrega && !registro.at(1).isNull() ? registro.at(1) : registro.at(2);
    TValoresSQL valores;
    valores.Texto(QStringLiteral("CHASSI"), chassi)
        .Inteiro(QStringLiteral("KM"), kmAtual)
        .Numero(QStringLiteral("MEDIA"), CalculaMediaKmMensal(kmAtual, Aplicacao->DataProcessamento,
                                                              base.isNull() ? 0 : base.toDouble()))
        .Data(QStringLiteral("AGORA"), Aplicacao->DataHora(true, true));
    ExecutaSQL(QStringLiteral("update OFI_FICHA_SEGUIMENTO set KM_MEDIA = :MEDIA, KM_ATUAL = :KM, DTA_ATUALIZACAO_KM "
                              "= :AGORA where CHASSI = :CHASSI"),
               valores.Params);
}

}  // namespace

// A given chassis is processed alone and the brand, family, model and table filters are ignored.
// An empty one selects the batch that the filters describe.
void TdmFuncoesGeraisServer::CalculaPeriodicos(TSQLConnection* Conexao, const QString& pChassi, int pKM_Atual,
                                               TJSONCallback* cbPfMensagem, bool pGeral, const QString& pMarca,
                                               const QString& pFamilia, const QString& pModelo,
                                               const QString& pCodigoTabelaPeriodico, bool pRecalcularRealizados,
                                               bool pAtualizarDataRealizados) {
    Q_UNUSED(Conexao);
    Q_UNUSED(pGeral);
    Q_UNUSED(pAtualizarDataRealizados);
    TTransacaoSQL transacao(QStringLiteral("periodicos"));
    const QStringList chassis =
        pChassi.isEmpty() ? ChassisDoCiclo(pMarca, pFamilia, pModelo, pCodigoTabelaPeriodico) : QStringList{pChassi};
    // Must precede the loop, since the plan reads KM_MEDIA to work out its km dates. A single
    // reading makes no sense for a batch, so it is ignored there.
    if (pKM_Atual > 0 && !pChassi.isEmpty()) {
        AtualizaKm(pChassi, pKM_Atual);
    }
    for (const QString& chassi : chassis) {
        TPlanoChassi(chassi, cbPfMensagem).Executa(pRecalcularRealizados);
    }
    // The success message waits for the commit, so it is not sent for a batch that was stopped
    // midway.
    transacao.Confirma();
    if (pChassi.isEmpty()) {
        Envia(cbPfMensagem, QStringLiteral("mtInformation"), QStringLiteral("Atualização Efetuada com Sucesso."));
    }
}

// Ties contacts to revision types through the labour code: a service in the contact's order with
// the same MAODEOBRA as a table item gives the contact that item's type. MarcaRealizados later
// depends on this type to find the item a contact fulfilled.
void TdmFuncoesGeraisServer::AtualizaTipoRevisaoContatos(TSQLConnection* Conexao, const QString& pCodigoTabelaPeriodico,
                                                         TJSONCallback* cbPfMensagem) {
    Q_UNUSED(Conexao);
    TValoresSQL valores;
    valores.InteiroDoTexto(QStringLiteral("TABELA"), pCodigoTabelaPeriodico);
    // The cycle fragment is split at its where again, here to add the contact and service joins.
    // Distinct folds several service lines with the same labour into one result.
    const QList<QVariantList> servicos = LinhasSQL(
        QStringLiteral("select distinct CC.EMPRESA, CC.REVENDA, CC.CONTATO, IT.TIPO_REVISAO_SERVICO, IT.KM, FS.CHASSI") +
            kCicloDoRegistro.section(QStringLiteral(" where "), 0, 0) +
            QStringLiteral(" inner join CAC_CONTATO CC on CC.CHASSI = FS.CHASSI"
                           " inner join OFI_SERVICO_OS SO on SO.EMPRESA = CC.EMPRESA and SO.REVENDA = CC.REVENDA"
                           " and SO.CONTATO = CC.CONTATO"
                           " inner join OFI_SERVICO SE on SE.EMPRESA = SO.EMPRESA and SE.SERVICO = SO.SERVICO"
                           " and SE.MAODEOBRA = IT.MAODEOBRA where ") +
            kCicloDoRegistro.section(QStringLiteral(" where "), 1) + QStringLiteral(" and CA.ID_PERIODICO = :TABELA"),
        LimitesVenda(valores).Params);
    for (const QVariantList& servico : servicos) {
        TValoresSQL linha;
        linha.Inteiro(QStringLiteral("EMPRESA"), servico.at(0).toInt())
            .Inteiro(QStringLiteral("REVENDA"), servico.at(1).toInt())
            .Inteiro(QStringLiteral("CONTATO"), servico.at(2).toLongLong())
            .Inteiro(QStringLiteral("TIPO"), servico.at(3).toInt())
            .Texto(QStringLiteral("CHASSI"), servico.at(5).toString());
        // The two texts are passed in one arg call, so a percent sign inside the first is not
        // taken for a placeholder of the second.
        const QString erro = QStringLiteral("Erro na atualização de contato.\r- CHASSI: %1\r- KM: %2\r")
                                 .arg(servico.at(5).toString(), servico.at(4).toString());
        ExecutaRelatando(QStringLiteral("update CAC_CONTATO set TIPO_REVISAO_SERVICO = :TIPO where EMPRESA = :EMPRESA "
                                        "and REVENDA = :REVENDA and CONTATO = :CONTATO"),
                         linha.Params, cbPfMensagem, erro);
        // Puts the contact on the plan row of that type. The first delete in Remove spares rows
        // with a contact, so a planned row linked here is not rebuilt by it.
        ExecutaRelatando(QStringLiteral("update OFI_FICHA_PERIODICOS set EMPRESA_CONTATO = :EMPRESA, REVENDA_CONTATO = "
                                        ":REVENDA, CONTATO = :CONTATO where CHASSI = :CHASSI and TIPO_REVISAO = :TIPO"),
                         linha.Params, cbPfMensagem, erro);
    }
}

// Compares a new reading with the latest order of the chassis. An empty chassis is refused without
// a message; other refusals tell which order stood in the way.
bool TdmFuncoesGeraisServer::KmValida(TSQLConnection* Conexao, const QString& pChassi, int pKM,
                                      TJSONCallback* cbPfMensagem, int pNroVirada, const QString& pDataEmissao) {
    Q_UNUSED(Conexao);
    if (pChassi.isEmpty()) {
        return false;
    }
    TValoresSQL valores;
    valores.Texto(QStringLiteral("CHASSI"), pChassi);
    // Shared by both queries so that they look at the same orders. A null situation is read as 0
    // and therefore counts as not being 7.
    const QString ordens = QStringLiteral(
        " from OFI_ORDEM_SERVICO OS inner join OFI_ATENDIMENTO OA on OA.EMPRESA = OS.EMPRESA and OA.REVENDA = "
        "OS.REVENDA and OA.CONTATO = OS.CONTATO where OA.CHASSI = :CHASSI and coalesce(OS.SITUACAO_OS, 0) <> 7");
    // An aggregate returns a row even when no order matches, with a null in it, so the date has to
    // be tested before use.
    const QVariant ultima =
        PrimeiraLinhaSQL(QStringLiteral("select max(OS.DTA_EMISSAO)") + ordens, valores.Params).value(0);
    QVariantList dados;
    if (ultima.isValid() && !ultima.isNull()) {
        valores.Data(QStringLiteral("EMISSAO"), ultima.toDouble());
        dados = PrimeiraLinhaSQL(QStringLiteral("select max(OS.REVENDA), max(OS.NRO_OS), max(OS.NRO_VIRADA), "
                                                "max(OS.KILOMETRAGEM)") +
                                     ordens + QStringLiteral(" and OS.DTA_EMISSAO = :EMISSAO"),
                                 valores.Params);
    }
    // Without an earlier order the list is empty and value gives an invalid variant, which
    // converts to 0. The new reading is then compared with a km and a turn count of zero.
    const int revenda = dados.value(0).toInt();
    const int nroOS = dados.value(1).toInt();
    const int virada = dados.value(2).toInt();
    const int kmUltima = dados.value(3).toInt();
    TDateTime emissao = 0;
    // For this brand the km must rise, except when the new order has the same day as the last one,
    // where an equal reading passes. A missing or unreadable date keeps the strict rule.
    // TryStrToDateTime has to run before the comparison because it fills emissao.
    const bool estrito = Aplicacao->Marca() == QLatin1String("MBB") &&
                         (pDataEmissao.isEmpty() || !TryStrToDateTime(pDataEmissao, emissao) ||
                          DateOf(emissao) != DateOf(ultima.toDouble()));
    // A higher turn count makes the reading valid whatever the km: count 2 with 150 km is accepted
    // after count 1 with 99000.
    bool valido = pNroVirada > virada;
    // At an equal count, or with -1 to leave the count out, the km decides. Any other lower count
    // is refused, even with a higher km.
    if (!valido && (pNroVirada >= virada || pNroVirada == -1)) {
        valido = estrito ? pKM > kmUltima : pKM >= kmUltima;
    }
    if (!valido) {
        Envia(cbPfMensagem, QStringLiteral("mtWarning"),
              (estrito ? QStringLiteral("Quilometragem do veículo inferior/igual a quilometragem anterior. Revenda [%1] "
                                        "O.S. [%2] KM [%3][%4]")
                       : QStringLiteral("Quilometragem do veículo inferior a quilometragem da O.S. anterior. Revenda "
                                        "[%1] O.S. [%2] KM [%3][%4]"))
                  .arg(revenda)
                  .arg(nroOS)
                  .arg(virada)
                  .arg(kmUltima));
    }
    return valido;
}

// Goes from the follow-up record to its model and on to the family, matching the company at each
// step. The result is an empty string when the chassis or one of the joined rows is not found.
QString TdmFuncoesGeraisServer::BuscaTipoFamilia(const QString& sPfChassi) {
    return PrimeiroValorSQL(QStringLiteral("select FA.TIPO_FAMILIA from OFI_FICHA_SEGUIMENTO FS inner join VEI_MODELO MO "
                                           "on MO.EMPRESA = FS.EMPRESA and MO.MODELO = FS.MODELO inner join "
                                           "VEI_FAMILIA FA on FA.EMPRESA = MO.EMPRESA and FA.FAMILIA = MO.FAMILIA where "
                                           "FS.CHASSI = :CHASSI"),
                            TValoresSQL().Texto(QStringLiteral("CHASSI"), sPfChassi).Params)
        .toString();
}
