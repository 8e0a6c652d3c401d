#pragma once
// The hand-over of a vehicle evaluation to the evaluation service, kept by the general-functions
// library (rules in VIVarevovEdivad01.h).

#include <QString>

class TSQLConnection;

namespace VV {

void AtualizaBrisko(TSQLConnection& conexao, int empresa, int revenda, int avaliacao, int idBrisko,
                    const QString& json);

}  // namespace VV
