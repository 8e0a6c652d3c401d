/*
 * Holds an error of the manifest service and gives it out as display text or as JSON, both read
 * through the model pointer, which must therefore stay set.
 */
#include "modules/general/registers/uSkarnClasses.h"

QString TSkarnError::RetornaMensagemErro() const {
    QString mensagem;
    // The loop runs on after a match, so the last "pt-BR" entry wins, in whatever letter case its
    // tag comes.
    for (const TSkarnLanguage& idioma : error->languages) {
        if (idioma.tag.toLower() == QLatin1String("pt-br")) {
            mensagem = idioma.description;
        }
    }
    return mensagem.isEmpty() ? error->_message : mensagem;
}

nlohmann::ordered_json TSkarnError::ToJson() const {
    nlohmann::ordered_json idiomas = nlohmann::ordered_json::array();
    for (const TSkarnLanguage& idioma : error->languages) {
        idiomas.push_back({{"tag", idioma.tag.toStdString()}, {"description", idioma.description.toStdString()}});
    }
    return {{"error",
             {{"code", error->code.toStdString()},
              {"_message", error->_message.toStdString()},
              {"_type", error->_type},
              {"languages", idiomas}}}};
}
