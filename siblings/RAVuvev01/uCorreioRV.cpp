/*
 * Reads the database server's clock and stores internal messages stamped with it. DataHoraBD runs
 * the statement ComandoRelogio picks for the database, has LeDataHora parse the answer, then
 * applies the hour offset and the processing date when asked. GravaMensagem starts from that time
 * and moves forward a second at a time until time, sender and recipient form a key not yet in
 * GER_MENSAGEM.
 */
#include "siblings/RAVuvev01/uCorreioRV.h"

#include <QRegularExpression>

#include "core/context/uAplicacao.h"
#include "platform/sql/SQLConnection.h"
#include "platform/text/NumberText.h"
#include "platform/text/TextUtils.h"

namespace RV {
namespace {

constexpr int kTentativasMensagem = 60;
// A TDateTime counts in days, so a second is this fraction of one.
constexpr double kUmSegundo = 1.0 / 86400.0;

// "dd/mm/yyyy hh:nn:ss" as the clock statements write it.
TDateTime LeDataHora(const QString& texto) {
    // Anchored at the start only, so text after the seconds is ignored. The day comes first:
    // "05/03/2024 14:07:09" is 5 March.
    static const QRegularExpression formato(
        QStringLiteral("^(\\d{1,2})/(\\d{1,2})/(\\d{4})\\s+(\\d{1,2}):(\\d{2}):(\\d{2})"));
    const auto achado = formato.match(Trim(texto));
    if (!achado.hasMatch()) {
        throw EConvertError(QStringLiteral("Data e hora do banco inválidas: %1").arg(texto));
    }
    auto parte = [&achado](int i) { return achado.captured(i).toInt(); };
    return EncodeDateTime(parte(3), parte(2), parte(1), parte(4), parte(5), parte(6), 0);
}

QString ComandoRelogio(const QString& bancoDados) {
    if (UpperCase(Trim(bancoDados)) == QLatin1String("SQLSERVER")) {
        // Styles 103 and 108 give dd/mm/yyyy and hh:mm:ss, the order LeDataHora expects. Without a
        // GER_DBVERSAO row holding a VERSAO there is no answer, and DataHoraBD raises.
        return QStringLiteral(
            "SELECT convert(varchar, CURRENT_TIMESTAMP, 103) + ' ' + convert(varchar, CURRENT_TIMESTAMP, "
            "108) "
            "Campo1 from GER_DBVERSAO where VERSAO is not null");
    }
    return QStringLiteral("select TO_CHAR(SYSDATE, 'DD/MM/YYYY HH24:MI:SS') from DUAL");
}

}  // namespace

TDateTime DataHoraBD(TSQLConnection& conexao, const TAplicacao& aplicacao, bool dataBanco, bool fusoHorario) {
    auto cursor = conexao.OpenCursor(ComandoRelogio(aplicacao.BancoDados));
    if (!cursor->Next()) {
        throw ESQLError(QStringLiteral("O banco de dados não informou a data e hora."));
    }
    TDateTime agora = LeDataHora(cursor->Value(0).toString());
    if (fusoHorario) {
        agora += aplicacao.QtdHorasDifServidor / 24.0;
    }
    if (!dataBanco) {
        // The offset is already in, so a shift past midnight changes only the time: 23:30 plus 2
        // hours gives 01:30 on the processing date, not on the day after.
        agora = Int(aplicacao.DataProcessamento) + Frac(agora);
    }
    return agora;
}

void GravaMensagem(TSQLConnection& conexao, const TAplicacao& aplicacao, int usuarioOrigem,
                   int usuarioDestino, const QString& assunto, const QString& mensagem) {
    TParams params;
    TParam& data = params.CreateParam(ftDateTime, QStringLiteral("DTA_MENSAGEM"));
    params.CreateParam(ftInteger, QStringLiteral("ORIGEM")).SetAsInteger(usuarioOrigem);
    params.CreateParam(ftInteger, QStringLiteral("DESTINO")).SetAsInteger(usuarioDestino);
    params.CreateParam(ftString, QStringLiteral("ASSUNTO")).SetAsString(assunto);
    params.CreateParam(ftString, QStringLiteral("MENSAGEM")).SetAsString(mensagem);
    // The probe has its own list, as its statement has no placeholders for subject and text.
    TParams chave;
    TParam& dataChave = chave.CreateParam(ftDateTime, QStringLiteral("DTA_MENSAGEM"));
    chave.CreateParam(ftInteger, QStringLiteral("ORIGEM")).SetAsInteger(usuarioOrigem);
    chave.CreateParam(ftInteger, QStringLiteral("DESTINO")).SetAsInteger(usuarioDestino);

    TDateTime quando = DataHoraBD(conexao, aplicacao, true, true);
    // The tries cover the starting second and the 59 after it: with 10:00:00 and 10:00:01 taken,
    // the message is stored at 10:00:02.
    for (int tentativa = 0; tentativa < kTentativasMensagem; ++tentativa, quando += kUmSegundo) {
        dataChave.SetAsDateTime(quando);
        const bool ocupado = conexao
                                 .OpenCursor(QStringLiteral("select 1 from GER_MENSAGEM where DTA_MENSAGEM = "
                                                            ":DTA_MENSAGEM and USUARIO_ORIGEM = :ORIGEM and "
                                                            "USUARIO_DESTINO = :DESTINO"),
                                             &chave)
                                 ->Next();
        if (ocupado) {
            continue;
        }
        data.SetAsDateTime(quando);
        conexao.Execute(
            QStringLiteral("insert into GER_MENSAGEM (DTA_MENSAGEM, USUARIO_ORIGEM, USUARIO_DESTINO, "
                           "ASSUNTO, MENSAGEM, SITUACAO) values (:DTA_MENSAGEM, :ORIGEM, :DESTINO, "
                           ":ASSUNTO, :MENSAGEM, 'N')"),
            &params);
        return;
    }
    throw ESQLError(QStringLiteral("Não foi possível gravar a mensagem: remetente e destinatário ocupados."));
}

}  // namespace RV
