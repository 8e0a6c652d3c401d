#pragma once
// The data-lake customer lookup of the general-functions library (rules in VIVarevovEdivad01.h).

#include <QString>

class TSQLConnection;

namespace VV {

// The person's record as JSON text; empty when the data lake does not know the CPF.
QString BuscaClienteDataLake(TSQLConnection& conexao, int empresa, const QString& cpf, const QString& usuario,
                             const QString& cnpjEmpresa, const QString& enderecoWeb);

}  // namespace VV
