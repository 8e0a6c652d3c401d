#pragma once
// The commission formula engine: a formula is a list of lines, each applying one operator to a
// running total with a value code of what is being commissioned, the line's own constant or
// another formula. The lines go in SEQUENCIA order; a formula that reaches itself again and a
// division by 0 end with an error naming the formula.

#include <QString>
#include <functional>
#include <vector>

class TSQLConnection;

class TCalculoComissao {
public:
    // The value of a value code ("VLB", "DSC" ...) for what is commissioned; 0 for a code the
    // caller does not know.
    using TValorDoCampo = std::function<double(const QString& campo)>;

    TCalculoComissao(TSQLConnection& conexao, int empresa, int revenda, TValorDoCampo valorDoCampo);

    double Calcula(int formula);

private:
    struct TLinha {
        int sequencia = 0;
        QString operador;
        QString referencia;
        QString campo;
        double valorPercentual = 0;
        bool temOutraFormula = false;
        int outraFormula = 0;
    };

    double Avalia(int formula);
    std::vector<TLinha> Linhas(int formula) const;
    double ValorDaLinha(const TLinha& linha);

    TSQLConnection& conexao_;
    int empresa_;
    int revenda_;
    TValorDoCampo valorDoCampo_;
    std::vector<int> emAvaliacao_;  // the formulas being evaluated, outermost first
};
