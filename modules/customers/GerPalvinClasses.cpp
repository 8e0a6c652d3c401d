/*
 * Holds the reader's overloads for plain values and text lists. Each asks Membro for the key,
 * leaves the field untouched when there is none, and checks the JSON kind before converting.
 */
#include "modules/customers/GerPalvinClasses.h"

namespace {

// Names the offending field but not the value received.
[[noreturn]] void TipoErrado(const char* nome) {
    throw Exception(QStringLiteral("Resposta do serviço de fidelidade inválida no campo ") +
                    QString::fromLatin1(nome) + QLatin1Char('.'));
}

}  // namespace

// Treats an explicit null like an absent key, so callers test one pointer. It points into the JSON
// being read and lives no longer than that.
const nlohmann::json* TLeitorJson::Membro(const char* nome) const {
    const auto item = objeto_.find(nome);
    return item == objeto_.end() || item->is_null() ? nullptr : &*item;
}

void TLeitorJson::operator()(const char* nome, QString& valor) {
    if (const nlohmann::json* item = Membro(nome)) {
        if (!item->is_string()) {
            TipoErrado(nome);
        }
        valor = QString::fromStdString(item->get<std::string>());
    }
}

void TLeitorJson::operator()(const char* nome, int& valor) {
    if (const nlohmann::json* item = Membro(nome)) {
        // Fractional notation is refused: 5 passes, 5.0 raises.
        if (!item->is_number_integer()) {
            TipoErrado(nome);
        }
        valor = item->get<int>();
    }
}

void TLeitorJson::operator()(const char* nome, bool& valor) {
    if (const nlohmann::json* item = Membro(nome)) {
        if (!item->is_boolean()) {
            TipoErrado(nome);
        }
        valor = item->get<bool>();
    }
}

void TLeitorJson::operator()(const char* nome, double& valor) {
    if (const nlohmann::json* item = Membro(nome)) {
        // Whole numbers are accepted too: 10 is read as 10.0.
        if (!item->is_number()) {
            TipoErrado(nome);
        }
        valor = item->get<double>();
    }
}

void TLeitorJson::operator()(const char* nome, QStringList& valor) {
    if (const nlohmann::json* item = Membro(nome)) {
        if (!item->is_array()) {
            TipoErrado(nome);
        }
        // The old list is replaced, not extended.
        valor.clear();
        for (const nlohmann::json& texto : *item) {
            if (!texto.is_string()) {
                TipoErrado(nome);
            }
            valor.append(QString::fromStdString(texto.get<std::string>()));
        }
    }
}
