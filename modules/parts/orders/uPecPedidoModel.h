#pragma once
// A parts order as the suite's web API reads and writes it: one JSON member per field, named and
// ordered as the fields.

#include <QString>
#include <nlohmann/json.hpp>

#include "platform/datetime/DateTime.h"

class TPecPedidoModel {
public:
    // Ident: indented text; UniversalTime: the date as UTC with its "Z".
    QString AsJSON(bool Ident = false, bool UniversalTime = true) const;
    nlohmann::ordered_json AsJSONObject(bool UniversalTime = true) const;
    // Members left out keep their values; text that is no JSON object raises.
    void AssignFromJSON(const QString& JSON);
    void AssignFromJSON(const nlohmann::json& JSON);

    int Empresa = 0;
    int Revenda = 0;
    QString Pedido;
    QString Situacao;
    TDateTime DtaEmissao = 0;
};
