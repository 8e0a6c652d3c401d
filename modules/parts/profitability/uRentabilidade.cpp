/*
 * Supports the profitability calculations: it reads a single row as a list of values, turns a sum
 * of percentages into a price multiplier, and narrows a long tax-sharing call to four results.
 * None of the functions keeps state between calls. Queries go through the parts connection, while
 * the sharing values come from the general functions module.
 */
#include "modules/parts/profitability/uRentabilidade.h"

#include "core/utils/QORUtilsNumeros.h"
#include "modules/general/functions/udmFuncoesGerais.h"
#include "platform/data/Params.h"
#include "platform/sql/SQLConnection.h"
#include "platform/text/Exceptions.h"
#include "platform/text/NumberText.h"

namespace Rentabilidade {

QVariantList Linha(const QString& sql, Pecas::TValores valores) {
    const TParams params = Pecas::Parametros(valores);
    auto cursor = Pecas::Conexao().OpenCursor(sql, &params);
    QVariantList linha;
    // A missing row leaves the list empty, and callers test that before indexing; any further rows
    // are ignored.
    if (cursor->Next()) {
        for (int i = 0; i < cursor->ColumnCount(); ++i) {
            linha << cursor->Value(i);
        }
    }
    return linha;
}

double Multiplicador(double percentuais, int item) {
    // With 40% of deductions the divisor is 0.6 and the result 166.67. The result is itself a
    // percentage, so the caller divides by 100 again: a cost of 60 becomes a price of 100.00.
    const double divisor = 1 - percentuais / 100;
    if (divisor <= 0) {
        throw Exception(
            QStringLiteral("Item %1: impostos, despesas, margem e rentabilidade desejada somam %2% do "
                           "preço; não há preço que alcance essa rentabilidade.")
                .arg(item)
                .arg(FloatToStr(percentuais)));
    }
    return ArredondaValor(-2, 100 / divisor);
}

TPartilha Partilha(int cliente, int cfop, const QString& origem, int contato, double valor, double ipi) {
    // These locals only receive output arguments that are not passed on to the caller.
    QString uf;
    bool calcula = false;
    double pct = 0, aliqDestino = 0, aliqEnvolvida = 0, aliqPobreza = 0, valPobreza = 0, baseDestino = 0,
           baseFcp = 0, pctFcpDiferido = 0, icmsNormal = 0;
    TPartilha partilha;
    dmFuncoesGerais->VeSeCalcICMSOperInter(
        QString::number(cliente), QString::number(cfop), origem, contato, valor, ipi, uf, calcula, pct,
        aliqDestino, aliqEnvolvida, aliqPobreza, partilha.Remetente, partilha.Destino, valPobreza,
        baseDestino, baseFcp, pctFcpDiferido, partilha.FcpDiferido, partilha.FcpEfetivo, icmsNormal);
    return partilha;
}

}  // namespace Rentabilidade
