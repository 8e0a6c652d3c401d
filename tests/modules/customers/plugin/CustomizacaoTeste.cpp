// A customization plug-in of the tests: hooks edtCodigo (named twice) and edtComSaida, adds two
// buttons, and answers with the request it got (edtEco), the counter edtContador plus one, and the
// pairs that the form's field edtResposta holds as a JSON list.
#include <nlohmann/json.hpp>
#include <string>

#include "siblings/SiblingExports.h"

using nlohmann::ordered_json;

extern "C" {

SB_EXPORT void DLL_Libera(SBTexto* texto) {
    SB::Libera(texto);
}

SB_EXPORT void DLLListaCamposBotoes(SBTexto* resultado) {
    SB::Out(resultado, QString::fromUtf8(R"({"INCLUIREVENTOBTN":[{"CAMPO":"edtCodigo"},{"CAMPO":"edtCodigo"},)"
                                         R"({"CAMPO":"edtComSaida"}],"BOTAOCUSTOMIZADO":[{"TEXTO":"Calcular",)"
                                         R"("EVENTO":"btnCalcular"},{"TEXTO":"Preço","EVENTO":"btnPreco"}]})"));
}

SB_EXPORT void DLLCustomizado(SBTexto* resultado, SBTextoIn pedido) {
    const std::string texto = SB::In(pedido).toStdString();
    const ordered_json valores = ordered_json::parse(texto)["VALORESCAMPOS"][0];
    const std::string contador = valores.value("edtContador", std::string());
    ordered_json retorno = ordered_json::array();
    retorno.push_back({{"edtEco", texto}});
    retorno.push_back({{"edtContador", std::to_string((contador.empty() ? 0 : std::stoi(contador)) + 1)}});
    const std::string pares = valores.value("edtResposta", std::string());
    if (!pares.empty()) {
        for (const ordered_json& par : ordered_json::parse(pares)) {
            retorno.push_back(par);
        }
    }
    SB::Out(resultado, QString::fromStdString(ordered_json{{"CAMPORETORNO", retorno}}.dump()));
}
}
