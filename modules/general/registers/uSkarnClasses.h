#pragma once
// The request and error models of the recipient-manifest service.

#include <QString>
#include <memory>
#include <nlohmann/json.hpp>
#include <vector>

class TRegistroClienteModel {
public:
    QString cnpj;
};

class TInformacoesSkarn {
public:
    int Empresa = 0;
    int Revenda = 0;
    QString AtivoSkarn;
};

class TSkarnLanguage {
public:
    QString tag;
    QString description;
};

using TQRVornLanguages = std::vector<TSkarnLanguage>;

class TSkarnErrorModel {
public:
    QString code;
    QString _message;
    int _type = 0;
    TQRVornLanguages languages;
};

class TSkarnError {
public:
    TSkarnError() : error(std::make_unique<TSkarnErrorModel>()) {}
    // The Portuguese description when the error has one, else its message.
    QString RetornaMensagemErro() const;
    nlohmann::ordered_json ToJson() const;

    std::unique_ptr<TSkarnErrorModel> error;
};
