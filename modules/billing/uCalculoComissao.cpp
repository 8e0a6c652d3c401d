/*
 * Evaluates the commission formulas stored for one company and branch. Calcula starts an
 * evaluation; Avalia reads a formula's lines through Linhas, asks ValorDaLinha for each operand
 * and applies it to the total, and ValorDaLinha calls Avalia again for a line that names another
 * formula. emAvaliacao_ holds the chain of open formulas across that recursion and is what stops a
 * loop.
 */
#include "modules/billing/uCalculoComissao.h"

#include <algorithm>

#include "platform/data/Params.h"
#include "platform/sql/SQLConnection.h"
#include "platform/text/Exceptions.h"

TCalculoComissao::TCalculoComissao(TSQLConnection& conexao, int empresa, int revenda, TValorDoCampo valorDoCampo)
    : conexao_(conexao), empresa_(empresa), revenda_(revenda), valorDoCampo_(std::move(valorDoCampo)) {}

double TCalculoComissao::Calcula(int formula) {
    // An evaluation that ended in an exception leaves its formulas in the list; without the clear,
    // the next call could take them for a self-reference.
    emAvaliacao_.clear();
    return Avalia(formula);
}

std::vector<TCalculoComissao::TLinha> TCalculoComissao::Linhas(int formula) const {
    TParams params;
    params.CreateParam(ftInteger, QStringLiteral("EMPRESA")).SetAsInteger(empresa_);
    params.CreateParam(ftInteger, QStringLiteral("REVENDA")).SetAsInteger(revenda_);
    params.CreateParam(ftInteger, QStringLiteral("FORMULA")).SetAsInteger(formula);
    auto cursor = conexao_.OpenCursor(
        QStringLiteral("select SEQUENCIA, OPERADOR, REFERENCIA, CAMPO, VALOR_PERCENTUAL, OUTRA_FORMULA from "
                       "FAT_LINHA_FORMULA_COMIS where EMPRESA = :EMPRESA and REVENDA = :REVENDA and FORMULA = "
                       ":FORMULA order by SEQUENCIA"),
        &params);
    // The lines are copied out, so this cursor is gone before a line that names another formula
    // opens its own.
    std::vector<TLinha> linhas;
    while (cursor->Next()) {
        TLinha linha;
        linha.sequencia = cursor->Value(0).toInt();
        linha.operador = cursor->Value(1).toString().left(1);
        linha.referencia = cursor->Value(2).toString().trimmed();
        linha.campo = cursor->Value(3).toString().trimmed();
        linha.valorPercentual = cursor->Value(4).toDouble();
        linha.temOutraFormula = !cursor->Value(5).isNull();
        linha.outraFormula = cursor->Value(5).toInt();
        linhas.push_back(linha);
    }
    return linhas;
}

double TCalculoComissao::ValorDaLinha(const TLinha& linha) {
    if (linha.referencia == QLatin1String("C")) {
        if (linha.campo == QLatin1String("PRC") || linha.campo == QLatin1String("VLR")) {
            return linha.valorPercentual;
        }
        return valorDoCampo_(linha.campo);
    }
    if (linha.referencia == QLatin1String("F") && linha.temOutraFormula) {
        return Avalia(linha.outraFormula);
    }
    // A line of another kind counts as 0: "+" and "-" change nothing, but "*" zeroes the total and
    // "/" raises the division error.
    return 0;
}

double TCalculoComissao::Avalia(int formula) {
    if (std::find(emAvaliacao_.begin(), emAvaliacao_.end(), formula) != emAvaliacao_.end()) {
        throw Exception(QStringLiteral("A fórmula de comissão [%1] refere-se a si mesma.").arg(formula));
    }
    emAvaliacao_.push_back(formula);
    // The total starts at 0, so "*" and "%" have no effect until a "+" or "-" line has run. Lines
    // "+ 1000", "- 100" and "% 5" give 1000, 900 and 900 * 5 / 100 = 45.
    double total = 0;
    for (const TLinha& linha : Linhas(formula)) {
        const double valor = ValorDaLinha(linha);
        if (linha.operador == QLatin1String("+")) {
            total += valor;
        } else if (linha.operador == QLatin1String("-")) {
            total -= valor;
        } else if (linha.operador == QLatin1String("*")) {
            total *= valor;
        } else if (linha.operador == QLatin1String("/")) {
            if (valor == 0) {
                throw Exception(QStringLiteral("Divisão por zero na fórmula de comissão [%1], linha [%2].")
                                    .arg(formula)
                                    .arg(linha.sequencia));
            }
            total /= valor;
        } else if (linha.operador == QLatin1String("%")) {
            total = total * valor / 100;
        }
    }
    // Two lines of a formula may use the same other formula, since it leaves the chain here.
    emAvaliacao_.pop_back();
    return total;
}
