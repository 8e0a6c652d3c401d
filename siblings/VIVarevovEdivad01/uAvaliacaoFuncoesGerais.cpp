/*
 * Stores the JSON of one evaluation in VEI_AVALIACAO_BRISKO by updating the row of the company,
 * branch and evaluation, then inserting one when the update matched none. Both checks come before
 * the first statement, so refused input leaves the table untouched.
 */
#include "siblings/VIVarevovEdivad01/uAvaliacaoFuncoesGerais.h"

#include <nlohmann/json.hpp>

#include "platform/data/Params.h"
#include "platform/sql/SQLConnection.h"
#include "platform/text/Exceptions.h"

namespace VV {

void AtualizaBrisko(TSQLConnection& conexao, int empresa, int revenda, int avaliacao, int idBrisko,
                    const QString& json) {
    if (avaliacao <= 0) {
        throw Exception(QStringLiteral("Avaliação inválida: %1").arg(avaliacao));
    }
    // With exceptions switched off, parse answers a discarded value for malformed text instead of
    // throwing; an empty text is discarded too.
    if (nlohmann::json::parse(json.toStdString(), nullptr, false).is_discarded()) {
        throw Exception(QStringLiteral("Dados da avaliação %1 não são um JSON válido.").arg(avaliacao));
    }
    TParams params;
    params.CreateParam(ftInteger, QStringLiteral("EMPRESA")).SetAsInteger(empresa);
    params.CreateParam(ftInteger, QStringLiteral("REVENDA")).SetAsInteger(revenda);
    params.CreateParam(ftInteger, QStringLiteral("AVALIACAO")).SetAsInteger(avaliacao);
    params.CreateParam(ftInteger, QStringLiteral("ID_BRISKO")).SetAsInteger(idBrisko);
    params.CreateParam(ftMemo, QStringLiteral("DADOS")).SetAsString(json);
    const int alteradas = conexao.Execute(
        QStringLiteral(
            "update VEI_AVALIACAO_BRISKO set ID_BRISKO = :ID_BRISKO, DADOS = :DADOS, DTA_ATUALIZACAO = "
            "SYSDATE where EMPRESA = :EMPRESA and REVENDA = :REVENDA and AVALIACAO = :AVALIACAO"),
        &params);
    // The first call for an evaluation changes 0 rows and inserts; a later one changes its row and
    // stops here. One parameter set serves both statements.
    if (alteradas == 0) {
        conexao.Execute(
            QStringLiteral("insert into VEI_AVALIACAO_BRISKO (EMPRESA, REVENDA, AVALIACAO, ID_BRISKO, "
                           "DADOS, DTA_ATUALIZACAO) values (:EMPRESA, :REVENDA, :AVALIACAO, "
                           ":ID_BRISKO, :DADOS, SYSDATE)"),
            &params);
    }
}

}  // namespace VV
