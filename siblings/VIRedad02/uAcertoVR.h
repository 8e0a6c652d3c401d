#pragma once
// The stock recount of the adjustment library (the rule is written in VIRedad02.h).

#include <QString>
#include <functional>

class TSQLConnection;

namespace VR {

struct TOpcoesAcerto {
    bool MostraNegativo = false;
    bool Comprometido = true;
    bool AtualizaSaldos = true;
    bool AtualizaDemandas = false;
    bool EstoqueTerceiros = false;
    QString TransacoesDesconsiderar;
};

// Recounts one item over [inicio, fim]; appends to `log` what changed.
void AcertaItem(TSQLConnection& conexao, int empresa, int revenda, int item, double inicio, double fim,
                const TOpcoesAcerto& opcoes, QString& log);
// Recounts the item, or every item of the branch; false when the progress callback said stop.
bool AcertaPeriodo(TSQLConnection& conexao, int empresa, int revenda, int item, bool todoEstoque, double inicio,
                   double fim, const TOpcoesAcerto& opcoes, const std::function<bool(const QString&)>& progresso,
                   QString& log);

}  // namespace VR
