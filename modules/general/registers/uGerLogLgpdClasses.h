#pragma once
// The log of personal data handed to outside institutions: one log holds entries, each with its
// header (who, when, which customer and process) and what was sent to whom.

#include <QList>
#include <QString>
#include <nlohmann/json.hpp>
#include <vector>

class TGerLogLgpdDadosEnviadosModel {
public:
    nlohmann::ordered_json ToJson() const;
    // Members matched by name; false when the text is not a JSON object.
    static bool FromJson(const QString& texto, TGerLogLgpdDadosEnviadosModel& dado);

    QString Nome, Endereco, Cidade, Bairro, UF, Cep, Telefone;
};

class TGerLogLgpdCapaModel {
public:
    nlohmann::ordered_json ToJson() const;

    int Sequencia = 0;
    int Empresa = 0;
    int Revenda = 0;
    int Usuario = 0;
    QString DataEnvio;
    int Cliente = 0;
    QString Processo;
};

class TGerLogInformacaoModel {
public:
    void AdicionaDadosEnviados(const TGerLogLgpdDadosEnviadosModel& Dado);
    void AdicionaDadosEnviados(const QList<TGerLogLgpdDadosEnviadosModel>& Lista);
    nlohmann::ordered_json ToJson() const;

    std::vector<TGerLogLgpdDadosEnviadosModel> DadosEnviados;
    QString Instituicao;
    QString Cnpj;
    QString TipoDeInformacao;
};

class TGerLogLgpd {
public:
    nlohmann::ordered_json ToJson() const;

    TGerLogLgpdCapaModel Capa;
    TGerLogInformacaoModel Item;
};

class TGerLogLgpdContainer {
public:
    void AdicionaLog(const TGerLogLgpd& Info);
    void AdicionaLog(const TGerLogLgpdCapaModel& Capa, const TGerLogInformacaoModel& Info);
    void AdicionaLog(const QList<TGerLogLgpd>& Lista);
    nlohmann::ordered_json ToJson() const;

    std::vector<TGerLogLgpd> Filtro;
};
