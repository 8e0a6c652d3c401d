/*
 * Turns the loyalty models into JSON and back without naming a field twice. Campos is a template
 * that takes either visitor: ParaJson passes a TEscritorJson, whose overloads add one key per
 * field, and Le passes a TLeitorJson, whose overloads fill one field per key. Nested models and
 * lists of models lead back into ParaJson or Le, so the depth follows the types. LeTexto is the
 * entry for a reply that is still text.
 */
#pragma once
// Request and reply models of the loyalty service: each class lists its fields once, in order,
// under their JSON names; one reader and one writer serve them all. A missing key keeps its
// default; a value of another kind raises.

#include <QString>
#include <QStringList>
#include <nlohmann/json.hpp>
#include <vector>

#include "platform/text/Exceptions.h"

// Campos(v) calls v(name, field) for each field of the model, in order.
#define PALVIN_CAMPOS(...) \
    template <typename V>  \
    void Campos(V& v) {    \
        __VA_ARGS__        \
    }

// Keys are matched exactly, case included: the ones here begin in lower case, unlike those of the
// request around it.
struct TPalvinConsultaClientePayload {
    QString documentoFidelidade, codigoLoja, codigoVendedor;
    bool consultaCompleta = false;
    QString categoria, numeroFidelidade;
    bool validDocument = false, considerarTransacoesPendestesSaldo = false, retornaFinalidadesAceite = false;
    QString categoriaVenda;
    PALVIN_CAMPOS(v("documentoFidelidade", documentoFidelidade); v("codigoLoja", codigoLoja);
                  v("codigoVendedor", codigoVendedor); v("consultaCompleta", consultaCompleta);
                  v("categoria", categoria); v("numeroFidelidade", numeroFidelidade);
                  v("validDocument", validDocument);
                  v("considerarTransacoesPendestesSaldo", considerarTransacoesPendestesSaldo);
                  v("retornaFinalidadesAceite", retornaFinalidadesAceite);
                  v("categoriaVenda", categoriaVenda);)
};

// The outer request: the payload becomes a nested object, as in
// {"Payload":{...},"Empresa":1,"Revenda":2}.
struct TPalvinConsultaClienteRequest {
    TPalvinConsultaClientePayload Payload;
    int Empresa = 0, Revenda = 0;
    PALVIN_CAMPOS(v("Payload", Payload); v("Empresa", Empresa); v("Revenda", Revenda);)
};

// Defaults are written like other values: with only Empresa set to 1, the JSON still holds Revenda
// 0, CodigoCliente 0 and an empty CodigoLoja.
struct TPalvinCadastraClienteRequestModel {
    int Empresa = 0, Revenda = 0, CodigoCliente = 0;
    QString CodigoLoja;
    PALVIN_CAMPOS(v("Empresa", Empresa); v("Revenda", Revenda); v("CodigoCliente", CodigoCliente);
                  v("CodigoLoja", CodigoLoja);)
};

// The branch's configuration; Senha and Token are secrets: never logged, shown or stored.
struct TPalvinConfiguracaoModel {
    int Empresa = 0, Revenda = 0, TenantId = 0;
    // Dates and UtilizaPalvin are kept as the text received, neither parsed nor checked. Campos
    // includes Senha and Token, so the JSON written from this model contains them and needs the
    // same care as the model.
    QString ClientId, DateLastSync, DateLastPayload, Email, Senha, Token, TokenExpirationDate, UtilizaPalvin,
        StatusUltimoEnvio;
    int Ambiente = 0;
    PALVIN_CAMPOS(v("Empresa", Empresa); v("Revenda", Revenda); v("TenantId", TenantId);
                  v("ClientId", ClientId); v("DateLastSync", DateLastSync);
                  v("DateLastPayload", DateLastPayload); v("Email", Email); v("Senha", Senha);
                  v("Token", Token); v("TokenExpirationDate", TokenExpirationDate);
                  v("UtilizaPalvin", UtilizaPalvin); v("StatusUltimoEnvio", StatusUltimoEnvio);
                  v("Ambiente", Ambiente);)
};

// The outcome fields shared by the replies that derive from it. Campos is not virtual: a derived
// model's own Campos hides this one and has to call it by name.
struct TBaseResultModel {
    bool Result = false;
    QString Message;
    bool IsException = false, Offline = false;
    PALVIN_CAMPOS(v("Result", Result); v("Message", Message); v("IsException", IsException);
                  v("Offline", Offline);)
};

struct TTelefoneResultModel : TBaseResultModel {
    int Id = 0, TipoTelefone = 0;
    QString Ddi, Ddd, Telefone, Ramal;
    bool AceitaComunicacao = false;
    // Without the call to the base, Result, Message, IsException and Offline would be neither read
    // nor written for this model. Calling it first puts those keys ahead of the model's own.
    PALVIN_CAMPOS(TBaseResultModel::Campos(v); v("Id", Id); v("TipoTelefone", TipoTelefone); v("Ddi", Ddi);
                  v("Ddd", Ddd); v("Telefone", Telefone); v("Ramal", Ramal);
                  v("AceitaComunicacao", AceitaComunicacao);)
};

struct TEnderecoResultModel : TBaseResultModel {
    int Id = 0;
    QString Cep, Logradouro, Numero, Complemento, Bairro, Cidade, Uf, Pais;
    // The reader also takes whole numbers for these two, so a coordinate sent as -23 is valid.
    double Latitude = 0, Longitude = 0;
    bool AceitaComunicacao = false;
    QString AddressName;
    PALVIN_CAMPOS(TBaseResultModel::Campos(v); v("Id", Id); v("Cep", Cep); v("Logradouro", Logradouro);
                  v("Numero", Numero); v("Complemento", Complemento); v("Bairro", Bairro);
                  v("Cidade", Cidade); v("Uf", Uf); v("Pais", Pais); v("Latitude", Latitude);
                  v("Longitude", Longitude); v("AceitaComunicacao", AceitaComunicacao);
                  v("AddressName", AddressName);)
};

struct TRedeResultModel : TBaseResultModel {
    int Id = 0, TipoRede = 0;
    QString Endereco;
    bool AceitaComunicacao = false;
    PALVIN_CAMPOS(TBaseResultModel::Campos(v); v("Id", Id); v("TipoRede", TipoRede); v("Endereco", Endereco);
                  v("AceitaComunicacao", AceitaComunicacao);)
};

struct TCampanhaOpcionalResultModel : TBaseResultModel {
    int IdCampanha = 0;
    // Vencimento stays as text; whoever compares it as a date has to convert it.
    QString Nome, Descricao, Vencimento;
    bool Promocode = false, Exclusiva = false, Restrita = false;
    double ValorDesconto = 0, PercentualDesconto = 0;
    bool InibeResgate = false, SolicitaTokenApp = false;
    PALVIN_CAMPOS(TBaseResultModel::Campos(v); v("IdCampanha", IdCampanha); v("Nome", Nome);
                  v("Descricao", Descricao); v("Vencimento", Vencimento); v("Promocode", Promocode);
                  v("Exclusiva", Exclusiva); v("Restrita", Restrita); v("ValorDesconto", ValorDesconto);
                  v("PercentualDesconto", PercentualDesconto); v("InibeResgate", InibeResgate);
                  v("SolicitaTokenApp", SolicitaTokenApp);)
};

// Describes one registration field by title, data type and minimum and maximum size. This model
// only carries the limits and enforces none of them.
struct TCampoCadastroResultModel : TBaseResultModel {
    int IdCampanha = 0, IdCampo = 0;
    QString Titulo;
    int TipoDado = 0, TamMinimo = 0, TamMaximo = 0;
    PALVIN_CAMPOS(TBaseResultModel::Campos(v); v("IdCampanha", IdCampanha); v("IdCampo", IdCampo);
                  v("Titulo", Titulo); v("TipoDado", TipoDado); v("TamMinimo", TamMinimo);
                  v("TamMaximo", TamMaximo);)
};

struct TPontosVencerResultModel {
    // The spelling is part of the JSON key. Changing it in Campos would make the reader miss the
    // value silently, because an absent key is no error.
    QString DataVecimento;
    int Pontos = 0;
    double Valor = 0;
    PALVIN_CAMPOS(v("DataVecimento", DataVecimento); v("Pontos", Pontos); v("Valor", Valor);)
};

// Has no base, so its JSON carries just these three keys.
struct TFinalidadeResultModel {
    QString Codigo, Descricao;
    bool Permitido = false;
    PALVIN_CAMPOS(v("Codigo", Codigo); v("Descricao", Descricao); v("Permitido", Permitido);)
};

using TTelefonesArray = std::vector<TTelefoneResultModel>;
using TEnderecosArray = std::vector<TEnderecoResultModel>;
using TRedesArray = std::vector<TRedeResultModel>;
using TCampanhaOpcionalArray = std::vector<TCampanhaOpcionalResultModel>;
using TCampoCadastroArray = std::vector<TCampoCadastroResultModel>;
using TPontosVencerArray = std::vector<TPontosVencerResultModel>;
using TFinalidadesArray = std::vector<TFinalidadeResultModel>;

// The customer reply, with its lists of phones, addresses, networks, campaigns and points. A new
// field needs both a member and an entry in Campos; a member left out of Campos compiles but keeps
// its default for ever.
struct TClientePalvinResult : TBaseResultModel {
    // Resultado and Mensagem are separate from the inherited Result and Message: four different
    // keys, each read on its own.
    bool Resultado = false;
    QString Mensagem, ClienteCadastrado;
    int Id = 0, CustomerInfoId = 0;
    QString Documento, NumeroFidelidade, DataCriacao, DataUltimaModificacao, Nome, Documento2, DataNascimento;
    int Sexo = 0;
    QString NextExpirationDate;
    int EstadoCivil = 0;
    QString Profissao;
    double SaldoAtual = 0, SaldoEmProcessamento = 0, SaldoMonetarioEmProcessamento = 0;
    bool Fidelizado = false;
    int IdPrograma = 0;
    QString NomeProgramaFidelidade;
    bool OcultaMensagemFidelidade = false, EnviaCadastroVendedor = false, RateioDescontoVitrine = false;
    QString CategoriaFidelidade, CategoriaCliente;
    double ValorMinimoCompra = 0;
    bool PontuacaoPorVenda = false;
    QString DataAdesao;
    bool ResgateDesconto = false, ResgateProduto = false, ResgateCreditoDesconto = false;
    double ValorPonto = 0, SaldoMinimoPontos = 0;
    bool PermiteCredito = false, PermiteResgate = false, PermiteResgateProduto = false,
         SenhaNoResgate = false, SenhaNoCredito = false;
    double ValorLimiteDesconto = 0;
    bool CadastroAlterado = false, PossuiApp = false, SmsToken = false, PossuiCampanhaRemarcacao = false,
         SugereResgateFinalidade = false;
    double SaldoCredito = 0;
    bool PermiteResgateValeCredito = false;
    QString WebserviceSaldoTroca, Nsu;
    bool GiftBloqueioResgate = false;
    // Each list is replaced as a whole when its key is present and stays as it was when the key is
    // absent or null.
    TTelefonesArray Telefones;
    TEnderecosArray Enderecos;
    TRedesArray Redes;
    TCampanhaOpcionalArray CampanhasOpcionais;
    TCampoCadastroArray CamposCadastro;
    TPontosVencerArray PontosVencer;
    QStringList MensagensExibir;
    TFinalidadesArray Finalidades;
    PALVIN_CAMPOS(TBaseResultModel::Campos(v); v("Resultado", Resultado); v("Mensagem", Mensagem);
                  v("ClienteCadastrado", ClienteCadastrado); v("Id", Id); v("CustomerInfoId", CustomerInfoId);
                  v("Documento", Documento); v("NumeroFidelidade", NumeroFidelidade);
                  v("DataCriacao", DataCriacao); v("DataUltimaModificacao", DataUltimaModificacao);
                  v("Nome", Nome); v("Documento2", Documento2); v("DataNascimento", DataNascimento);
                  v("Sexo", Sexo); v("NextExpirationDate", NextExpirationDate); v("EstadoCivil", EstadoCivil);
                  v("Profissao", Profissao); v("SaldoAtual", SaldoAtual);
                  v("SaldoEmProcessamento", SaldoEmProcessamento);
                  v("SaldoMonetarioEmProcessamento", SaldoMonetarioEmProcessamento);
                  v("Fidelizado", Fidelizado); v("IdPrograma", IdPrograma);
                  v("NomeProgramaFidelidade", NomeProgramaFidelidade);
                  v("OcultaMensagemFidelidade", OcultaMensagemFidelidade);
                  v("EnviaCadastroVendedor", EnviaCadastroVendedor);
                  v("RateioDescontoVitrine", RateioDescontoVitrine);
                  v("CategoriaFidelidade", CategoriaFidelidade); v("CategoriaCliente", CategoriaCliente);
                  v("ValorMinimoCompra", ValorMinimoCompra); v("PontuacaoPorVenda", PontuacaoPorVenda);
                  v("DataAdesao", DataAdesao); v("ResgateDesconto", ResgateDesconto);
                  v("ResgateProduto", ResgateProduto); v("ResgateCreditoDesconto", ResgateCreditoDesconto);
                  v("ValorPonto", ValorPonto); v("SaldoMinimoPontos", SaldoMinimoPontos);
                  v("PermiteCredito", PermiteCredito); v("PermiteResgate", PermiteResgate);
                  v("PermiteResgateProduto", PermiteResgateProduto); v("SenhaNoResgate", SenhaNoResgate);
                  v("SenhaNoCredito", SenhaNoCredito); v("ValorLimiteDesconto", ValorLimiteDesconto);
                  v("CadastroAlterado", CadastroAlterado); v("PossuiApp", PossuiApp); v("SmsToken", SmsToken);
                  v("PossuiCampanhaRemarcacao", PossuiCampanhaRemarcacao);
                  v("SugereResgateFinalidade", SugereResgateFinalidade); v("SaldoCredito", SaldoCredito);
                  v("PermiteResgateValeCredito", PermiteResgateValeCredito);
                  v("WebserviceSaldoTroca", WebserviceSaldoTroca); v("Nsu", Nsu);
                  v("GiftBloqueioResgate", GiftBloqueioResgate); v("Telefones", Telefones);
                  v("Enderecos", Enderecos); v("Redes", Redes); v("CampanhasOpcionais", CampanhasOpcionais);
                  v("CamposCadastro", CamposCadastro); v("PontosVencer", PontosVencer);
                  v("MensagensExibir", MensagensExibir); v("Finalidades", Finalidades);)
};

// The JSON form of a model, and a model read from a JSON text (raises on a text that is not an
// object of the model's kinds).
class TEscritorJson {
public:
    // ordered_json keeps keys in the order they are added, where plain json would sort them by
    // name. Starting as an object makes a model without fields come out as {} instead of null.
    nlohmann::ordered_json Objeto = nlohmann::ordered_json::object();
    void operator()(const char* nome, const QString& valor) { Objeto[nome] = valor.toStdString(); }
    void operator()(const char* nome, int valor) { Objeto[nome] = valor; }
    void operator()(const char* nome, bool valor) { Objeto[nome] = valor; }
    void operator()(const char* nome, double valor) { Objeto[nome] = valor; }
    // An empty list is written as [], not left out.
    void operator()(const char* nome, const QStringList& valor) {
        auto lista = nlohmann::ordered_json::array();
        for (const QString& texto : valor) {
            lista.push_back(texto.toStdString());
        }
        Objeto[nome] = lista;
    }
    // More specialised than the model overload below, so the compiler picks it for vectors; each
    // element becomes an object through ParaJson.
    template <typename T>
    void operator()(const char* nome, const std::vector<T>& valor) {
        auto lista = nlohmann::ordered_json::array();
        for (const T& item : valor) {
            lista.push_back(ParaJson(item));
        }
        Objeto[nome] = lista;
    }
    // Catches each type without an overload of its own and treats it as a model. A field of an
    // unsupported type, such as a 64-bit integer, therefore fails to compile for want of Campos
    // instead of being converted quietly.
    template <typename T>
    void operator()(const char* nome, const T& modelo) {
        Objeto[nome] = ParaJson(modelo);
    }
    template <typename T>
    static nlohmann::ordered_json ParaJson(const T& modelo) {
        TEscritorJson escritor;
        // Campos is not const, since the reader writes through it, so a const model cannot be
        // visited directly. Working on a copy keeps the caller's object unchanged.
        T copia = modelo;
        copia.Campos(escritor);
        return escritor.Objeto;
    }
};

class TLeitorJson {
public:
    // Keeps a reference and no copy: the JSON object must outlive the reader, so a temporary must
    // not be passed.
    explicit TLeitorJson(const nlohmann::json& objeto) : objeto_(objeto) {}
    void operator()(const char* nome, QString& valor);
    void operator()(const char* nome, int& valor);
    void operator()(const char* nome, bool& valor);
    void operator()(const char* nome, double& valor);
    void operator()(const char* nome, QStringList& valor);
    template <typename T>
    void operator()(const char* nome, std::vector<T>& valor) {
        if (const nlohmann::json* item = Membro(nome)) {
            // Checked before the list is cleared, so a value that is not an array raises with the
            // old elements still there.
            if (!item->is_array()) {
                throw Exception(QStringLiteral("Resposta do serviço de fidelidade inválida."));
            }
            valor.clear();
            for (const nlohmann::json& elemento : *item) {
                // Each element starts from the defaults of its type, so a key missing in one does
                // not inherit from the one before. A null element raises in Le, unlike a null
                // member, which is skipped.
                valor.push_back(T{});
                Le(elemento, valor.back());
            }
        }
    }
    // Reads a nested model over its present values; with the key absent or null, the whole nested
    // model stays as it is.
    template <typename T>
    void operator()(const char* nome, T& modelo) {
        if (const nlohmann::json* item = Membro(nome)) {
            Le(*item, modelo);
        }
    }
    // Fills a model from an object without resetting it first: {} is valid and changes nothing,
    // and a reused model keeps old values for missing keys. Fields are written one by one, so when
    // a later one raises, the earlier ones have already changed. Pass a fresh model and discard it
    // on an exception.
    template <typename T>
    static void Le(const nlohmann::json& objeto, T& modelo) {
        if (!objeto.is_object()) {
            throw Exception(QStringLiteral("Resposta do serviço de fidelidade inválida."));
        }
        TLeitorJson leitor(objeto);
        modelo.Campos(leitor);
    }
    template <typename T>
    static void LeTexto(const QString& texto, T& modelo) {
        // The last argument turns off the library's own exceptions; malformed text gives a
        // discarded value instead, reported below with the same Exception type as the other
        // errors. Well-formed text that is not an object, such as [1], passes here and is refused
        // by Le.
        const nlohmann::json objeto = nlohmann::json::parse(texto.toStdString(), nullptr, false);
        if (objeto.is_discarded()) {
            throw Exception(QStringLiteral("Resposta do serviço de fidelidade inválida."));
        }
        Le(objeto, modelo);
    }

private:
    // The member, or none when absent or null.
    const nlohmann::json* Membro(const char* nome) const;
    // Refers to the caller's JSON, which LeTexto keeps alive in a local until Le returns.
    const nlohmann::json& objeto_;
};
