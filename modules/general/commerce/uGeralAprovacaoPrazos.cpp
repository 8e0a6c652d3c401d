/*
 * Reads approval requests, lead ages and holiday-adjusted dates from the database, with a fresh
 * query on every call. BuscaStatusLeads turns elapsed time into an alert level after NroFeriados
 * takes out the non-working minutes, so a change in how those minutes are counted shifts every
 * lead's level. The lead functions use the session's company and branch, while the approval and
 * validity functions take theirs as arguments.
 */
#include "modules/general/commerce/uGeralAprovacaoPrazos.h"

#include "core/context/uAplicacao.h"
#include "modules/general/session/uValoresSQL.h"
#include "platform/data/Field.h"

namespace {

constexpr int kMinutosDia = 1440;

// Binds CONDICAO only under the same Condicao >= 0 test that BuscaSituacaoAprovacao uses to write
// its placeholder; the two tests must change together or values and SQL stop matching.
TValoresSQL Chave(int Empresa, int Revenda, int Contato, int Funcao, int Condicao) {
    TValoresSQL valores;
    valores.Inteiro(QStringLiteral("EMPRESA"), Empresa)
        .Inteiro(QStringLiteral("REVENDA"), Revenda)
        .Inteiro(QStringLiteral("CONTATO"), Contato)
        .Inteiro(QStringLiteral("FUNCAO"), Funcao);
    if (Condicao >= 0) {
        valores.Inteiro(QStringLiteral("CONDICAO"), Condicao);
    }
    return valores;
}

}  // namespace

// Returns 0 both when no row matches and when APROVADO holds a letter not listed below; Aprovacao
// then stays 0.
int BuscaSituacaoAprovacao(int Empresa, int Revenda, int Contato, int Funcao, int& Aprovacao, int Condicao,
                           double Valor_aprovacao) {
    Aprovacao = 0;
    QString chave = QStringLiteral(
        "EMPRESA = :EMPRESA and REVENDA = :REVENDA and CONTATO = :CONTATO and FUNCAO = :FUNCAO");
    if (Condicao >= 0) {
        chave += QStringLiteral(" and CONDICAO = :CONDICAO");
    }
    TValoresSQL valores = Chave(Empresa, Revenda, Contato, Funcao, Condicao);
    QString sql = QStringLiteral("select APROVACAO, APROVADO from GER_APROVACAO where ") + chave;
    // The value filter applies to the outer row only, not to the max subquery. If the newest
    // request is for 500 and the call asks for 300, the result is 0 even when an older request for
    // 300 exists.
    if (Valor_aprovacao > 0) {
        sql += QStringLiteral(" and VAL_SOLICITADO = :VALOR");
        valores.Numero(QStringLiteral("VALOR"), Valor_aprovacao);
    }
    sql += QStringLiteral(" and APROVACAO = (select max(APROVACAO) from GER_APROVACAO where ") + chave +
           QLatin1Char(')');
    const QVariantList linha = PrimeiraLinhaSQL(sql, valores.Params);
    if (linha.isEmpty()) {
        return 0;
    }
    const QString aprovado = linha.at(1).toString();
    int estado = 0;
    // Null has to be tested before the letters, because as text it would be an empty string and
    // fall through to 0.
    if (linha.at(1).isNull()) {
        estado = 1;
    } else if (aprovado == QLatin1String("N") || aprovado == QLatin1String("C")) {
        estado = 2;
    } else if (aprovado == QLatin1String("S") || aprovado == QLatin1String("B")) {
        estado = 3;
    }
    if (estado > 0) {
        Aprovacao = linha.at(0).toInt();
    }
    return estado;
}

int BuscaStatusLeads(int Status, TDateTime DtaContato) {
    if (Status != 1 && Status != 2) {
        return Status;
    }
    const TDateTime agora = Aplicacao->DataHora(false, true);
    // TDateTime counts days, so the difference times 1440 gives minutes. From Friday 16:00 to
    // Monday 10:00 is 3960 minutes; less 2880 for a non-working weekend leaves 1080, or 18 hours.
    const double minutos = (agora - DtaContato) * kMinutosDia;
    const double horas = (minutos - NroFeriados(DtaContato, agora)) / 60;
    const QVariantList alerta = PrimeiraLinhaSQL(
        QStringLiteral("select HORA_ALERTA_INI, HORA_ALERTA_FIM from CAC_PARAMETRO where EMPRESA = :EMPRESA "
                       "and REVENDA = :REVENDA"),
        TValoresSQL().Sessao().Params);
    // Without a parameter row both limits are 0, so any positive age goes straight to 3.
    const double inicio = alerta.isEmpty() ? 0 : alerta.at(0).toDouble();
    const double fim = alerta.isEmpty() ? 0 : alerta.at(1).toDouble();
    // Both limits are inclusive: with 2 and 8, a lead of 2 hours is 1, of 8 hours is 2, and
    // anything above is 3.
    if (horas <= inicio) {
        return 1;
    }
    return horas <= fim ? 2 : 3;
}

int NroFeriados(TDateTime DataIni, TDateTime DataFim) {
    const bool soNacionais =
        PrimeiroValorSQL(QStringLiteral("select FERIADO_NACIONAL from CAC_PARAMETRO where EMPRESA = :EMPRESA and "
                                        "REVENDA = :REVENDA"),
                         TValoresSQL().Sessao().Params)
            .toString() == QLatin1String("S");
    const QList<QVariantList> dias = LinhasSQL(
        QStringLiteral("select DTA_CALENDARIO, TIPO_FERIADO from GER_CALENDARIO where EMPRESA = :EMPRESA and "
                       "REVENDA = :REVENDA and DTA_CALENDARIO between :INICIO and :FIM and TIPO_DA_DATA <> 'N' "
                       "order by DTA_CALENDARIO"),
        TValoresSQL()
            .Sessao()
            .Data(QStringLiteral("INICIO"), DateOf(DataIni))
            .Data(QStringLiteral("FIM"), DateOf(DataFim))
            .Params);
    const TDateTime processamento = DateOf(Aplicacao->DataProcessamento);
    // Minutes left until the end of DataFim's day. At 10:00 this rounds to 840, so a non-working
    // current day adds 1440 - 840 = 600, the minutes already gone since midnight.
    const int restoDoDia = qRound((DateOf(DataFim) + EncodeTime(23, 59, 59, 0) - DataFim) * kMinutosDia);
    int minutos = 0;
    for (const QVariantList& dia : dias) {
        // When the branch observes national holidays only, rows of kind R count as working time.
        if (soNacionais && dia.at(1).toString() == QLatin1String("R")) {
            continue;
        }
        const bool hoje = DateOf(VariantAsDateTime(dia.at(0))) == processamento;
        minutos += hoje ? kMinutosDia - restoDoDia : kMinutosDia;
    }
    return minutos;
}

TDateTime CalculaDataValidade(int Empresa, int Revenda, int NroDias, TDateTime DataBase) {
    TDateTime data = DataBase + NroDias;
    const auto feriado = [&](TDateTime dia) {
        return PrimeiroValorSQL(QStringLiteral("select TIPO_DA_DATA from GER_CALENDARIO where EMPRESA = :EMPRESA "
                                               "and REVENDA = :REVENDA and DTA_CALENDARIO = :DIA"),
                                TValoresSQL()
                                    .Inteiro(QStringLiteral("EMPRESA"), Empresa)
                                    .Inteiro(QStringLiteral("REVENDA"), Revenda)
                                    .Data(QStringLiteral("DIA"), DateOf(dia))
                                    .Params)
                   .toString() == QLatin1String("F");
    };
    // Tests the computed date itself first, then each following day with one query per step. Only
    // kind F moves the date; a day without a calendar row ends the loop. The time of day in
    // DataBase is kept.
    while (feriado(data)) {
        data += 1;
    }
    return data;
}
