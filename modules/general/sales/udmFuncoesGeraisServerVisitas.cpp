// Sales visit planning of the general-functions server module: the branch's working-day
// calendar, the spreading of a salesperson's visits over the days by the daily quota, the month
// check of a sales routine and the look-ups that date the next visit. A calendar that ends before
// a day qualifies ends the search with an error naming its last day.

#include <nlohmann/json.hpp>

#include <QRegularExpression>

#include "core/messages/QORUtilsMensagens.h"
#include "core/context/uAplicacao.h"
#include "modules/general/session/uValoresSQL.h"
#include "modules/general/functions/udmFuncoesGeraisServer.h"
#include "platform/text/Exceptions.h"

namespace {

// DayOfWeek counts from Sunday as 1, which makes Saturday 7.
bool Sabado(TDateTime dia) {
    return DayOfWeek(dia) == 7;
}

// Types "1" and "2" both mark a half working day. An empty type, as obtained for a day missing
// from the calendar, is not one.
bool MeioExpediente(const QString& tipo) {
    return tipo == QLatin1String("1") || tipo == QLatin1String("2");
}

// The calendar ran out before a day qualified.
[[noreturn]] void SemDiaUtil(int empresa, int revenda, TDateTime referencia) {
    // An aggregate without grouping returns a row even when the branch has no calendar, with null
    // as its value. That case is shown as "nenhum" in the message.
    const QVariant ultimo = PrimeiraLinhaSQL(
        QStringLiteral("select max(DTA_CALENDARIO) from GER_CALENDARIO where EMPRESA = :EMPRESA and REVENDA = "
                       ":REVENDA"),
        TValoresSQL().Inteiro(QStringLiteral("EMPRESA"), empresa).Inteiro(QStringLiteral("REVENDA"), revenda).Params)
                                .value(0);
    throw Exception(QStringLiteral("[Erro 2442] Não há dia útil no calendário após %1; o último dia cadastrado é %2.")
                        .arg(DateToStr(referencia),
                             ultimo.isNull() || !ultimo.isValid() ? QStringLiteral("nenhum")
                                                                  : DateToStr(ultimo.toDouble())));
}

// The calendar rows of the branch after a day, in date order: date and type.
QList<QVariantList> DiasApos(int empresa, int revenda, TDateTime dia, bool soUteis) {
    // The comparison is strict, so the given day itself is not returned. Callers rely on the date
    // order, as they take the first row or count forward. With soUteis false the rows of every
    // type come back, which DiasUteis needs because it applies its own test to each day.
    return LinhasSQL(QStringLiteral("select DTA_CALENDARIO, TIPO_DA_DATA from GER_CALENDARIO where EMPRESA = :EMPRESA "
                                    "and REVENDA = :REVENDA and DTA_CALENDARIO > :DIA") +
                         (soUteis ? QStringLiteral(" and TIPO_DA_DATA in ('N', '1', '2')") : QString()) +
                         QStringLiteral(" order by DTA_CALENDARIO"),
                     TValoresSQL()
                         .Inteiro(QStringLiteral("EMPRESA"), empresa)
                         .Inteiro(QStringLiteral("REVENDA"), revenda)
                         .Data(QStringLiteral("DIA"), dia)
                         .Params);
}

// Steps qtdDias calendar days ahead and takes the first acceptable working day from there on. The
// search looks for dates after inicio + (qtdDias - 1): for 3 days from the 10th it asks for dates
// after the 12th, so the 13th is the earliest answer.
TDateTime DiasCorridos(int empresa, int revenda, int qtdDias, TDateTime referencia, bool sabado, bool meio) {
    TDateTime inicio = referencia;
    for (;;) {
        const QList<QVariantList> dias = DiasApos(empresa, revenda, DateOf(inicio + (qtdDias - 1)), true);
        if (dias.isEmpty()) {
            SemDiaUtil(empresa, revenda, inicio);
        }
        const TDateTime candidato = dias.first().at(0).toDouble();
        // A half day that falls on a Saturday is not refused here; whether a Saturday is accepted
        // depends on sabado alone.
        const bool recusaMeio = !meio && MeioExpediente(dias.first().at(1).toString()) && !Sabado(candidato);
        if (!recusaMeio && (sabado || !Sabado(candidato))) {
            return candidato;
        }
        // A refused day becomes the new starting point and the full step is taken again. With
        // qtdDias 1 this simply tries the next working day in the calendar.
        inicio = candidato;
    }
}

// Counts qualifying days instead of calendar days. For 2 days from a Friday, with neither
// Saturdays nor half days accepted and a weekend of other types, Monday raises contagem to 2 and
// Tuesday to 3, so Tuesday is the result.
TDateTime DiasUteis(int empresa, int revenda, int qtdDias, TDateTime referencia, bool sabado, bool meio) {
    const QList<QVariantList> dias = DiasApos(empresa, revenda, DateOf(referencia), false);
    if (dias.isEmpty()) {
        SemDiaUtil(empresa, revenda, referencia);
    }
    // The first calendar row is the starting result and is returned as it stands when qtdDias is
    // 0. The empty check above must come first, since first() needs an element.
    TDateTime resultado = dias.first().at(0).toDouble();
    int contagem = 1;
    for (const QVariantList& dia : dias) {
        // contagem is one ahead of the days found, so exceeding qtdDias means that resultado
        // already holds the wanted day.
        if (contagem > qtdDias) {
            return resultado;
        }
        const TDateTime data = dia.at(0).toDouble();
        const QString tipo = dia.at(1).toString();
        if (tipo == QLatin1String("N") || (meio && MeioExpediente(tipo)) || (sabado && Sabado(data))) {
            resultado = data;
            ++contagem;
        }
    }
    // The loop also ends when the wanted day is the last calendar row. The count tells that
    // success apart from a calendar that is too short.
    if (contagem <= qtdDias) {
        SemDiaUtil(empresa, revenda, referencia);
    }
    return resultado;
}

// The two ways of counting differ across a weekend. Three days from a Friday give Monday when
// calendar days are counted and Wednesday when working days are, given a weekend that does not
// count and ordinary weekdays.
TDateTime ProximoDia(int empresa, int revenda, int qtdDias, TDateTime referencia, bool sabado, bool meio,
                     bool corridos) {
    return corridos ? DiasCorridos(empresa, revenda, qtdDias, referencia, sabado, meio)
                    : DiasUteis(empresa, revenda, qtdDias, referencia, sabado, meio);
}

// The salesperson's open visits of a day in the session's branch, lowest propensity first:
// company, branch, contact, date, kind, follow-up.
QList<QVariantList> VisitasDoDia(TDateTime dia, int usuario) {
    // The highest closing possibility among the contact's interests. A contact with no interest
    // gets -1 and so sorts ahead of those with a recorded value of 0 or more, which makes it the
    // first to be moved.
    const QString propensao = QStringLiteral(
        "coalesce((select cast(max(CI.POSSIBILIDADE_FECHAR) as numeric(17,2)) from CAC_INTERESSE CI where "
        "CI.EMPRESA = CC.EMPRESA and CI.REVENDA = CC.REVENDA and CI.CONTATO = CC.CONTATO), -1)");
    // Joins contacts that have no follow-up, dated by the contact, with open follow-ups, dated by
    // themselves. A contact that has a follow-up, even a closed one, is left out of the first
    // half. The period runs to 23:59:59, so visits with a time of day are found. The order is by
    // position: propensity, then contact and follow-up, which fixes the choice among equal
    // propensities. AjustaVisitas and MoveVisita read the columns by index, so their order must
    // not change.
    return LinhasSQL(
        QStringLiteral("select CC.EMPRESA, CC.REVENDA, CC.CONTATO, CC.DTA_CONTATO DATA_VISITA, 'CONTATO' TIPO, 0 "
                       "PROVIDENCIA, ") +
            propensao +
            QStringLiteral(
                " PROPENSAO from CAC_CONTATO CC where CC.EMPRESA = :EMPRESA and CC.REVENDA = :REVENDA and CC.ORIGEM "
                "= 'V' and CC.SITUACAO = 'A' and CC.TIPO_FROTA is not null and CC.USUARIO_ENCAMINHADO_ORIGINAL = "
                ":USUARIO and CC.DTA_CONTATO between :INICIO and :FIM and not exists (select 1 from CAC_PROVIDENCIA "
                "P2 where P2.EMPRESA = CC.EMPRESA and P2.REVENDA = CC.REVENDA and P2.CONTATO = CC.CONTATO) union "
                "all select CC.EMPRESA, CC.REVENDA, CC.CONTATO, PR.DTA_PROVIDENCIA DATA_VISITA, 'PROVIDENCIA' TIPO, "
                "PR.PROVIDENCIA, ") +
            propensao +
            QStringLiteral(
                " PROPENSAO from CAC_CONTATO CC inner join CAC_PROVIDENCIA PR on PR.EMPRESA = CC.EMPRESA and "
                "PR.REVENDA = CC.REVENDA and PR.CONTATO = CC.CONTATO where CC.EMPRESA = :EMPRESA and CC.REVENDA = "
                ":REVENDA and CC.ORIGEM = 'V' and CC.SITUACAO = 'A' and PR.TIPO_FROTA is not null and "
                "PR.USUARIO_ENCAMINHADO = :USUARIO and coalesce(PR.PROVIDENCIA_ENCERRADA, 'N') = 'N' and "
                "PR.DTA_PROVIDENCIA between :INICIO and :FIM order by 7, 3, 6"),
        TValoresSQL()
            .Sessao()
            .Inteiro(QStringLiteral("USUARIO"), usuario)
            .Data(QStringLiteral("INICIO"), DateOf(dia))
            .Data(QStringLiteral("FIM"), DateOf(dia) + (86399.0 / 86400.0))
            .Params);
}

// Redates one row of VisitasDoDia. The new date is stored without a time of day.
void MoveVisita(const QVariantList& visita, TDateTime dia) {
    TValoresSQL valores;
    valores.Inteiro(QStringLiteral("EMPRESA"), visita.at(0).toInt())
        .Inteiro(QStringLiteral("REVENDA"), visita.at(1).toInt())
        .Inteiro(QStringLiteral("CONTATO"), visita.at(2).toLongLong())
        .Inteiro(QStringLiteral("PROVIDENCIA"), visita.at(5).toLongLong())
        .Data(QStringLiteral("DIA"), DateOf(dia));
    // The kind in column 4 decides which table holds the visit's date. A follow-up is updated by
    // its own number, a contact by its key alone.
    ExecutaSQL(visita.at(4).toString() == QLatin1String("PROVIDENCIA")
                   ? QStringLiteral("update CAC_PROVIDENCIA set DTA_PROVIDENCIA = :DIA where EMPRESA = :EMPRESA and "
                                    "REVENDA = :REVENDA and CONTATO = :CONTATO and PROVIDENCIA = :PROVIDENCIA")
                   : QStringLiteral("update CAC_CONTATO set DTA_CONTATO = :DIA where EMPRESA = :EMPRESA and REVENDA = "
                                    ":REVENDA and CONTATO = :CONTATO"),
               valores.Params);
}

}  // namespace

// Text front end of ProximoDia, with the reference and the result both in date-time text form. The
// exception raised when the calendar runs out is not caught here and reaches the caller.
QString TdmFuncoesGeraisServer::ProximoDiaUtil(int iLcEmpresa, int iLcRevenda, int iLcQtdDias,
                                               const QString& pParamDataReferencia, bool bLcParamConsiderarSabado,
                                               bool bLcParamConsiderarMeioExpediente, bool bLcDiasCorridos) {
    return DateTimeToStr(ProximoDia(iLcEmpresa, iLcRevenda, iLcQtdDias, StrToDateTime(pParamDataReferencia),
                                    bLcParamConsiderarSabado, bLcParamConsiderarMeioExpediente, bLcDiasCorridos));
}

// Looks the day up in the calendar of the session's branch, ignoring the time of day. A day that
// is not in the calendar yields an empty type and so counts as no half day.
bool TdmFuncoesGeraisServer::DiaMeioExpediente(const QString& dLcParamDataReferencia) {
    return MeioExpediente(
        PrimeiroValorSQL(QStringLiteral("select TIPO_DA_DATA from GER_CALENDARIO where EMPRESA = :EMPRESA and REVENDA "
                                        "= :REVENDA and DTA_CALENDARIO = :DIA"),
                         TValoresSQL()
                             .Sessao()
                             .Data(QStringLiteral("DIA"), DateOf(StrToDateTime(dLcParamDataReferencia)))
                             .Params)
            .toString());
}

// Walks forward from the reference day and moves visits until it meets a day with room to spare.
// True means the chain ended on such a day. False comes with a message when the quota is unusable
// or an exception, such as the end of the calendar, stops the walk.
bool TdmFuncoesGeraisServer::AjustaVisitas(const QString& dLcParamDataReferencia, int iLcParamUsuarioVisita,
                                           TJSONCallback* cbPfMensagem, bool bLcParamConsiderarSabado,
                                           bool bLcParamConsiderarMeioExpediente, bool bLcParamNovoDia,
                                           int iLcParamTamanhoSalto, int iLcParamContadorSalto) {
    Q_UNUSED(bLcParamNovoDia);
    Q_UNUSED(iLcParamTamanhoSalto);
    Q_UNUSED(iLcParamContadorSalto);
    const auto mensagem = [cbPfMensagem](const QString& texto) {
        if (cbPfMensagem) {
            cbPfMensagem->Execute(nlohmann::json((QStringLiteral("mtError") + SeparadorMensagem + texto).toStdString()));
        }
    };
    try {
        const QVariant cota = PrimeiraLinhaSQL(
            QStringLiteral("select QTD_VISITAS_DIA from GER_USUARIO where USUARIO = :USUARIO"),
            TValoresSQL().Inteiro(QStringLiteral("USUARIO"), iLcParamUsuarioVisita).Params)
                                  .value(0);
        // A missing user, a null quota and a negative quota are refused. Zero is accepted and
        // means that no visit may stay on a day.
        if (!cota.isValid() || cota.isNull() || cota.toInt() < 0) {
            mensagem(QStringLiteral("[Erro 2441] Não foi possível obter a quantidade de visitas diárias do usuário "
                                    "[%1]!")
                         .arg(iLcParamUsuarioVisita));
            return false;
        }
        // Each day in turn: an overflowing day sheds its lowest-propensity visit to the next
        // working day until it fits; a full day passes the check on to the next one.
        TDateTime dia = DateOf(StrToDateTime(dLcParamDataReferencia));
        for (;;) {
            // A half day takes half the quota, rounded down: 5 becomes 2 and 1 becomes 0.
            const int quota = DiaMeioExpediente(DateTimeToStr(dia)) ? cota.toInt() / 2 : cota.toInt();
            const QList<QVariantList> visitas = VisitasDoDia(dia, iLcParamUsuarioVisita);
            // The test for an empty list matters when the quota is 0, as 0 < 0 is false and
            // first() below needs an element. Stopping at a day with room is enough, because
            // nothing spills over from it to later days.
            if (visitas.size() < quota || visitas.isEmpty()) {
                return true;
            }
            const QVariantList& primeira = visitas.first();
            // One day ahead in calendar counting gives the next acceptable working day. It is
            // searched in the branch of the visit itself, starting from the visit's date when one
            // must move and from the current day when the walk just goes on.
            const TDateTime proximo =
                ProximoDia(primeira.at(0).toInt(), primeira.at(1).toInt(), 1,
                           visitas.size() > quota ? primeira.at(3).toDouble() : dia, bLcParamConsiderarSabado,
                           bLcParamConsiderarMeioExpediente, true);
            // Each pass must lead to a later day. Otherwise a visit could be moved onto the same
            // day and the loop would never end.
            if (DateOf(proximo) <= dia) {
                SemDiaUtil(primeira.at(0).toInt(), primeira.at(1).toInt(), dia);
            }
            // One visit moves per pass and the day is then read again. With a quota of 3 and 5
            // visits, two passes move one visit each, and the third finds 3 and advances to the
            // next day, which by then includes the moved ones.
            if (visitas.size() > quota) {
                MoveVisita(primeira, proximo);
            } else {
                dia = DateOf(proximo);
            }
        }
    } catch (const std::exception& e) {
        mensagem(QStringLiteral("[Erro 2442] Erro ao agendar as visitas da sistemática!\n") + QString::fromUtf8(e.what()));
        return false;
    }
}

// Works out a period in the month from the calendar of the session's branch, then checks the
// user's contacts of the given PSistematica against it. The result is true while the processing
// date has not passed the end of that period, and afterwards only if a matching contact exists.
bool TdmFuncoesGeraisServer::VerificaContatos(int PMes, int PAno, int PUsuario, const QString& PSistematica) {
    TDateTime primeiro = EncodeDate(PAno, PMes, 1);
    // The first of the following month less one day, which gives the right end for months of any
    // length: 1 March leads to 1 April and back to 31 March.
    TDateTime ultimo = IncMonth(primeiro, 1) - 1;
    bool achou = false;
    const QList<QVariantList> dias = LinhasSQL(
        QStringLiteral("select DTA_CALENDARIO, TIPO_DA_DATA, ULTIMO_DIA from GER_CALENDARIO where EMPRESA = :EMPRESA "
                       "and REVENDA = :REVENDA and DTA_CALENDARIO between :INICIO and :FIM order by DTA_CALENDARIO"),
        TValoresSQL().Sessao().Data(QStringLiteral("INICIO"), primeiro).Data(QStringLiteral("FIM"), ultimo).Params);
    for (const QVariantList& dia : dias) {
        // A row marked "S" in ULTIMO_DIA opens the period, and the run of "N" days from there
        // extends it. With the mark on the 24th, "N" days up to the 26th and another type on the
        // 27th, the period is the 24th to the 26th.
        if (dia.at(2).toString() == QLatin1String("S")) {
            primeiro = dia.at(0).toDouble();
            achou = true;
        }
        if (achou) {
            if (dia.at(1).toString() != QLatin1String("N")) {
                break;
            }
            ultimo = dia.at(0).toDouble();
        }
    }
    // With no marked day in the calendar, the period shrinks to the first day of the month.
    if (!achou) {
        ultimo = primeiro;
    }
    if (Aplicacao->DataProcessamento <= ultimo) {
        return true;
    }
    // A contact matches when it is not in status "F", its highest closing possibility is 1 or 2,
    // and its own date or that of its latest unclosed follow-up lies in the period. A contact
    // without interests has a null maximum and does not match. The end is bound as ultimo + 1 so
    // that times during the last day are included.
    return PrimeiroValorSQL(
               QStringLiteral(
                   "select 1 from CAC_CONTATO CC where CC.SITUACAO <> 'F' and CC.USUARIO_ENCAMINHADO = :USUARIO and "
                   "CC.TIPO_SISTEMATICA = :SISTEMATICA and (select max(CI.POSSIBILIDADE_FECHAR) from CAC_INTERESSE "
                   "CI where CI.EMPRESA = CC.EMPRESA and CI.REVENDA = CC.REVENDA and CI.CONTATO = CC.CONTATO) in (1, "
                   "2) and (CC.DTA_CONTATO between :INICIO and :FIM or (select max(PR.DTA_PROVIDENCIA) from "
                   "CAC_PROVIDENCIA PR where PR.EMPRESA = CC.EMPRESA and PR.REVENDA = CC.REVENDA and PR.CONTATO = "
                   "CC.CONTATO and coalesce(PR.PROVIDENCIA_ENCERRADA, 'N') <> 'S') between :INICIO and :FIM)"),
               TValoresSQL()
                   .Inteiro(QStringLiteral("USUARIO"), PUsuario)
                   .Texto(QStringLiteral("SISTEMATICA"), PSistematica)
                   .Data(QStringLiteral("INICIO"), primeiro)
                   .Data(QStringLiteral("FIM"), ultimo + 1)
                   .Params)
        .isValid();
}

namespace {

// The region condition of a caller: a comparison with quoted literals ("= '3'", "in ('1', '2')"),
// rewritten with bound values; empty when it is anything else.
QString CondicaoRegiao(const QString& texto, TValoresSQL& valores) {
    // Accepts one operator and one quoted literal, anchored at both ends so that extra text
    // prevents a match. A literal cannot itself contain a quote. The operator is copied into the
    // SQL and the literal is bound: "= '3'" becomes "= :REGIAO0" with the value 3.
    static const QRegularExpression kComparacao(
        QStringLiteral("^\\s*(=|<>|!=|<=|>=|<|>)\\s*'([^']*)'\\s*$"));
    static const QRegularExpression kLista(
        QStringLiteral("^\\s*(not\\s+in|in)\\s*\\(\\s*('[^']*'(?:\\s*,\\s*'[^']*')*)\\s*\\)\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch comparacao = kComparacao.match(texto);
    if (comparacao.hasMatch()) {
        valores.Texto(QStringLiteral("REGIAO0"), comparacao.captured(2));
        return comparacao.captured(1) + QStringLiteral(" :REGIAO0");
    }
    const QRegularExpressionMatch lista = kLista.match(texto);
    // Nothing has been added to valores at this point, so an unrecognised text leaves the caller's
    // values as they were.
    if (!lista.hasMatch()) {
        return QString();
    }
    QStringList marcadores;
    // A second pattern takes the list apart, because a repeated group in kLista would keep just
    // its last repetition.
    static const QRegularExpression kItem(QStringLiteral("'([^']*)'"));
    for (auto item = kItem.globalMatch(lista.captured(2)); item.hasNext();) {
        // The number of markers so far supplies the next name, which keeps names and values in
        // step: "in ('1', '2')" becomes "in (:REGIAO0, :REGIAO1)".
        const QString nome = QStringLiteral("REGIAO") + QString::number(marcadores.size());
        valores.Texto(nome, item.next().captured(1));
        marcadores.append(QLatin1Char(':') + nome);
    }
    // simplified reduces the blanks inside the operator, so "NOT   IN" is written as "not in".
    return lista.captured(1).simplified().toLower() + QStringLiteral(" (") + marcadores.join(QStringLiteral(", ")) +
           QLatin1Char(')');
}

}  // namespace

// Looks up the visit frequency by the most detailed key available: propensity alone when the fleet
// size is -1, fleet band and propensity without a region, and the regional table when a region is
// given. A fleet size of -1 takes precedence, so a region is then ignored. A combination without a
// row gives 0.
int TdmFuncoesGeraisServer::ObtemQtdDiasProximaVisita(int iLcParamEmpresa, int iLcParamRevenda,
                                                      int iLcParamTamanhoFrota, int iLcParamPropensaoCompra,
                                                      const QString& sPfRegiao) {
    Q_UNUSED(iLcParamEmpresa);
    Q_UNUSED(iLcParamRevenda);
    TValoresSQL valores;
    valores.Inteiro(QStringLiteral("PROPENSAO"), iLcParamPropensaoCompra);
    if (iLcParamTamanhoFrota == -1) {
        return PrimeiroValorSQL(QStringLiteral("select FREQUENCIA from CAC_FREQUENCIA_VISITA where PROPENSAO_COMPRA = "
                                               ":PROPENSAO"),
                                valores.Params)
            .toInt();
    }
    // Turns the number of vehicles into its band, with both limits inclusive. A size outside the
    // bands is carried on as band -1.
    const QVariant faixa = PrimeiroValorSQL(
        QStringLiteral("select TAMANHO_FROTA from OFI_TAMANHO_FROTA where MINIMO <= :FROTA and MAXIMO >= :FROTA"),
        TValoresSQL().Inteiro(QStringLiteral("FROTA"), iLcParamTamanhoFrota).Params);
    valores.Inteiro(QStringLiteral("FAIXA"), faixa.isValid() ? faixa.toLongLong() : -1);
    if (sPfRegiao.isEmpty()) {
        return PrimeiroValorSQL(QStringLiteral("select FREQUENCIA from CAC_FREQUENCIA_VISITA where TAMANHO_FROTA = "
                                               ":FAIXA and PROPENSAO_COMPRA = :PROPENSAO"),
                                valores.Params)
            .toInt();
    }
    const QString regiao = CondicaoRegiao(sPfRegiao, valores);
    // A region text in neither accepted form gives 0, the same answer as a frequency that is not
    // registered, and no regional query is run.
    if (regiao.isEmpty()) {
        return 0;
    }
    return PrimeiroValorSQL(QStringLiteral("select FREQUENCIA from CAC_FREQUENCIA_VISITA_REGIAO where REGIAO ") +
                                regiao +
                                QStringLiteral(" and TAMANHO_FROTA = :FAIXA and PROPENSAO_COMPRA = :PROPENSAO"),
                            valores.Params)
        .toInt();
}

// Counts the joined rows for vehicles that the contact's customer currently owns and whose
// follow-up record has the given fleet type. An unknown contact gives 0, since count returns a row
// even when nothing matches.
int TdmFuncoesGeraisServer::ObtemTamanhoFrota(int iLcParamEmpresa, int iLcParamRevenda, int iLcParamContato,
                                              int iLcFrota) {
    return PrimeiroValorSQL(
               QStringLiteral("select count(*) from CAC_CONTATO CC inner join OFI_FICHA_PROPRIETARIO FP on FP.CLIENTE "
                              "= CC.CLIENTE and FP.PROPRIETARIO_ATUAL = 'S' inner join OFI_FICHA_SEGUIMENTO FS on "
                              "FS.CHASSI = FP.CHASSI where CC.EMPRESA = :EMPRESA and CC.REVENDA = :REVENDA and "
                              "CC.CONTATO = :CONTATO and FS.TIPO_FROTA = :FROTA"),
               TValoresSQL()
                   .Inteiro(QStringLiteral("EMPRESA"), iLcParamEmpresa)
                   .Inteiro(QStringLiteral("REVENDA"), iLcParamRevenda)
                   .Inteiro(QStringLiteral("CONTATO"), iLcParamContato)
                   .Inteiro(QStringLiteral("FROTA"), iLcFrota)
                   .Params)
        .toInt();
}

namespace {

// Binds the three values that kDoContato expects; the look-ups below use the two together.
TValoresSQL ChaveContato(int empresa, int revenda, int contato) {
    TValoresSQL valores;
    valores.Inteiro(QStringLiteral("EMPRESA"), empresa)
        .Inteiro(QStringLiteral("REVENDA"), revenda)
        .Inteiro(QStringLiteral("CONTATO"), contato);
    return valores;
}

const QString kDoContato =
    QStringLiteral(" where EMPRESA = :EMPRESA and REVENDA = :REVENDA and CONTATO = :CONTATO");

}  // namespace

// The maximum over no rows is null and converts to 0, so 0 can mean either no interest or a
// highest value of 0. ExisteInteresse tells the two apart.
int TdmFuncoesGeraisServer::ObtemPropensaoCompra(int iLcParamEmpresa, int iLcParamRevenda, int iLcParamContato) {
    return PrimeiroValorSQL(QStringLiteral("select max(POSSIBILIDADE_FECHAR) from CAC_INTERESSE") + kDoContato,
                            ChaveContato(iLcParamEmpresa, iLcParamRevenda, iLcParamContato).Params)
        .toInt();
}

bool TdmFuncoesGeraisServer::ExisteInteresse(int iLcParamEmpresa, int iLcParamRevenda, int iLcParamContato) {
    return PrimeiroValorSQL(QStringLiteral("select 1 from CAC_INTERESSE") + kDoContato,
                            ChaveContato(iLcParamEmpresa, iLcParamRevenda, iLcParamContato).Params)
        .isValid();
}

// Closed follow-ups count as well, since PROVIDENCIA_ENCERRADA is not examined. This matches the
// test in VisitasDoDia that leaves out contacts having a follow-up.
bool TdmFuncoesGeraisServer::ExisteProvidencia(int iLcParamEmpresa, int iLcParamRevenda, int iLcParamContato) {
    return PrimeiroValorSQL(QStringLiteral("select 1 from CAC_PROVIDENCIA") + kDoContato,
                            ChaveContato(iLcParamEmpresa, iLcParamRevenda, iLcParamContato).Params)
        .isValid();
}
