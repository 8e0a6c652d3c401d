/*
 * Gives the customer forms' logic modules a record search with common defaults and routes its web
 * selection through the application. The constructor sets the defaults and installs the handler,
 * which wraps the search's parameters as a JSON object and returns the selection as text. Derived
 * modules run the search first and then read the chosen keys.
 */
#include "modules/crm/udmModeloPadrao.h"

#include <nlohmann/json.hpp>

#include "core/messages/DlgFrontend.h"
#include "core/messages/uMensagemWeb.h"

namespace {

// The search parameters as the question's nested object.
class TParametrosSelecao : public TObjetoSerializavel {
public:
    explicit TParametrosSelecao(const TPropriedadesSelResgistro& propriedades)
        : propriedades_(propriedades) {}
    nlohmann::ordered_json ToJson(bool) const override {
        // Parsed again so that the parameters nest as an object instead of a quoted string.
        return nlohmann::ordered_json::parse(propriedades_.ToJson().toStdString());
    }

private:
    // Only a reference, so the properties must outlive this object.
    const TPropriedadesSelResgistro& propriedades_;
};

}  // namespace

QString ExecutaSelRegistroAplicacao(TPropriedadesSelResgistro& pParametrosSelRegistro) {
    const TParametrosSelecao parametros(pParametrosSelRegistro);
    return ExecutaSelRegistro(&parametros);
}

TdmModeloPadrao::TdmModeloPadrao(QObject* owner)
    : TDataModuleVorn(owner), SelRegistro(new TSelRegistro(this)) {
    SelRegistro->setObjectName(QStringLiteral("SelRegistro"));
    SelRegistro->Caption = QStringLiteral("Selecione um Registro");
    // Several records may be chosen, their keys joined by commas.
    SelRegistro->MultiplaEscolha = true;
    SelRegistro->ChaveTipoString = false;
    SelRegistro->SeparadorCampos = QStringLiteral(";");
    SelRegistro->SeparadorRegistros = QStringLiteral(",");
    SelRegistro->Indice = 0;
    SelRegistro->SoPesquisa = false;
    SelRegistro->FuncaoPermissao = 0;
    SelRegistro->Usuario = 0;
    SelRegistro->Idioma = 1;
    DataModuleCreate();
}

void TdmModeloPadrao::DataModuleCreate() {
    SelRegistro->ExecutaSelRegistro = ExecutaSelRegistroAplicacao;
}

bool TdmModeloPadrao::executeSelecionaRegistro() {
    return SelRegistro->Execute(false);
}

QString TdmModeloPadrao::SelecionadosSelecionaRegistro() const {
    return SelRegistro->Selecionados;
}
