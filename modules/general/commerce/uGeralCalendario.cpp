/*
 * Adds up working days by giving each calendar row a weight through ValorDoDia, with the half-turn
 * value read from the branch's parameters. The month count takes any company and branch, whereas
 * the period and single-date counts use the session's. A missing calendar and a stretch without
 * working days both give 0, and only the month count can report the difference, through its
 * callback.
 */
#include "modules/general/commerce/uGeralCalendario.h"

#include <nlohmann/json.hpp>

#include "core/utils/QORUtils.h"
#include "core/messages/QORUtilsMensagens.h"
#include "core/context/uAplicacao.h"
#include "modules/general/session/uValoresSQL.h"

namespace uGeralCalendario {

namespace {

const QString kSemCalendario = QStringLiteral(
    "mtError#$#[Erro 2043] Emp/Rev/Mes/Ano [%1] [%2] [%3] não possui calendário definido.\r\nDefinir em "
    "Configuração > Cadastros > Calendário.");

// A missing row or a null value becomes 0, so half-turn days then add nothing.
double ValorMeioTurno(int Empresa, int Revenda) {
    return PrimeiroValorSQL(
               QStringLiteral("select VALOR_MEIO_TURNO from PEC_PARAMETRO where EMPRESA = :EMPRESA "
                              "and REVENDA = :REVENDA"),
               TValoresSQL()
                   .Inteiro(QStringLiteral("EMPRESA"), Empresa)
                   .Inteiro(QStringLiteral("REVENDA"), Revenda)
                   .Params)
        .toDouble();
}

// With a half-turn value of 0.5, twenty N days and four days of kind 1 or 2 make 20 + 4 x 0.5 =
// 22.
double ValorDoDia(const QString& tipo, double meioTurno) {
    if (tipo == QLatin1String("N")) {
        return 1;
    }
    if (tipo == QLatin1String("1") || tipo == QLatin1String("2")) {
        return meioTurno;
    }
    return 0;
}

// Date and kind of every calendar row of the branch from Inicio to Fim, in date order.
QList<QVariantList> DiasDoCalendario(int Empresa, int Revenda, TDateTime Inicio, TDateTime Fim) {
    return LinhasSQL(QStringLiteral("select DTA_CALENDARIO, TIPO_DA_DATA from GER_CALENDARIO where EMPRESA = "
                                    ":EMPRESA and REVENDA = :REVENDA and DTA_CALENDARIO between :INICIO and "
                                    ":FIM order by DTA_CALENDARIO"),
                     TValoresSQL()
                         .Inteiro(QStringLiteral("EMPRESA"), Empresa)
                         .Inteiro(QStringLiteral("REVENDA"), Revenda)
                         .Data(QStringLiteral("INICIO"), DateOf(Inicio))
                         .Data(QStringLiteral("FIM"), DateOf(Fim))
                         .Params);
}

}  // namespace

double DiasUteisMes(int Empresa, int Revenda, const QString& sEmpRev, int Mes, int Ano,
                    TJSONCallback* cbPfMensagem) {
    const double meioTurno = ValorMeioTurno(Empresa, Revenda);
    const TDateTime inicio = EncodeDate(Ano, Mes, 1);
    // One month on, less one day, gives the last day of the month whatever its length: for
    // February 2024, 1 March minus 1 is the 29th.
    const QList<QVariantList> dias = DiasDoCalendario(Empresa, Revenda, inicio, IncMonth(inicio) - 1);
    if (dias.isEmpty()) {
        if (cbPfMensagem) {
            cbPfMensagem->Execute(
                nlohmann::json(kSemCalendario.arg(sEmpRev).arg(Mes).arg(Ano).toStdString()));
        }
        return 0;
    }
    double total = 0;
    for (const QVariantList& dia : dias) {
        total += ValorDoDia(dia.at(1).toString(), meioTurno);
    }
    return total;
}

double DiasUteisPeriodo(TDateTime DataIni, TDateTime DataFim) {
    const double meioTurno = ValorMeioTurno(Aplicacao->Empresa, Aplicacao->Revenda);
    const TDateTime fim = DateOf(DataFim);
    double total = 0;
    // Each pass handles one month and then jumps to the first day of the next. From 20 January to
    // 10 March, dia takes 20 January, 1 February and 1 March.
    for (TDateTime dia = DateOf(DataIni); dia <= fim; dia = UltimoDiaTdt(dia) + 1) {
        // The whole month is read, not just the wanted days, so that an empty result means the
        // month has no calendar at all.
        const QList<QVariantList> mes =
            DiasDoCalendario(Aplicacao->Empresa, Aplicacao->Revenda, PrimeiroDiaTdt(dia), UltimoDiaTdt(dia));
        if (mes.isEmpty()) {
            // Discards what earlier months had added, so a partly covered period never returns a
            // partial count.
            return 0;
        }
        for (const QVariantList& linha : mes) {
            const TDateTime data = DateOf(linha.at(0).toDouble());
            // Drops the days of the first and last months that fall outside the period.
            if (data >= dia && data <= fim) {
                total += ValorDoDia(linha.at(1).toString(), meioTurno);
            }
        }
    }
    return total;
}

double DiasUteisData(TDateTime DataRef) {
    const QVariant tipo = PrimeiroValorSQL(
        QStringLiteral(
            "select TIPO_DA_DATA from GER_CALENDARIO where EMPRESA = :EMPRESA and REVENDA = :REVENDA "
            "and DTA_CALENDARIO = :DATA"),
        TValoresSQL().Sessao().Data(QStringLiteral("DATA"), DateOf(DataRef)).Params);
    // A date without a row gives an empty kind, which ValorDoDia counts as 0.
    return ValorDoDia(tipo.toString(), ValorMeioTurno(Aplicacao->Empresa, Aplicacao->Revenda));
}

}  // namespace uGeralCalendario
