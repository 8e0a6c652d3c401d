/*
 * Wraps the C interface of the RAVuvev01 library in Qt-friendly methods. Each method looks up its
 * export by name and passes strings as pointer and length. Where an export reports a status and an
 * error text, the result goes into a local or a caller's variable, and Confere turns a status of 0
 * into an EBibliotecaGeral exception. Texts that come back from the library are held in TErroRV,
 * which is tied to the library's own release function. The session id is handed through from the
 * caller in nearly all calls.
 */
#include "modules/general/uBibliotecaGeral01.h"

#include <nlohmann/json.hpp>

#include "core/QORUtilsMensagens.h"
#include "platform/libs/SiblingLibrary.h"
#include "siblings/RAVuvev01/RAVuvev01.h"

namespace {

// Builds a view, not a copy: the pointer belongs to the QString, which must stay alive and
// unchanged until the library call returns. The length counts UTF-16 units, so "ICMS" gives 4 and
// a character outside the basic plane counts as 2.
template <typename TIn>
TIn Para(const QString& texto) {
    return TIn{reinterpret_cast<const char16_t*>(texto.utf16()), int32_t(texto.size())};
}

// Receives any text the library hands out, not just errors: Versao and RetornaCodTributacao use it
// for ordinary results. It passes the DLL_Libera export of the same library to its base, so the
// text is paired with the library that produced it.
struct TErroRV : TTextoBiblioteca<RVTexto> {
    explicit TErroRV(TSiblingLibrary& biblioteca)
        : TTextoBiblioteca<RVTexto>(biblioteca.Export<void (*)(RVTexto*)>("DLL_Libera")) {}
};

// Zero means failure and any other value passes. The error is taken by reference, so its text is
// read only after the library call in the first argument has filled it.
template <typename TErro>
void Confere(int32_t resultado, const TErro& erro) {
    if (resultado == 0) {
        throw EBibliotecaGeral(erro.Texto());
    }
}

// A server-to-client message of the library handed to the caller's callback.
int32_t RepassaMensagem(void* contexto, RVTextoIn mensagem) {
    // The context is the TJSONCallback pointer that BuscaProximoNumero gave to the library, so
    // this cast must name that same type.
    auto* callback = static_cast<TJSONCallback*>(contexto);
    // The length is given explicitly, so the text need not end in a null character; QString makes
    // its own copy.
    const QString texto = QString(reinterpret_cast<const QChar*>(mensagem.Dados), mensagem.Tamanho);
    // The text is wrapped as a JSON string and not parsed: a message reading {"a":1} reaches the
    // callback as one string, not as an object.
    const nlohmann::json resposta = callback->Execute(nlohmann::json(texto.toStdString()));
    // Only a JSON boolean true answers 1. Null, the number 1 or the string "true" all answer 0;
    // the type is tested first because get<bool>() throws on a non-boolean.
    return resposta.is_boolean() && resposta.get<bool>() ? 1 : 0;
}

}  // namespace

TRAVuvev01::TRAVuvev01() : biblioteca_(TSiblingLibrary::Load(QStringLiteral("RAVuvev01"))) {}
TRAVuvev01::~TRAVuvev01() = default;

// Reports failure through the return value and does not throw: a status of 0 becomes false, so the
// caller has to test it.
bool TRAVuvev01::Inicializa(const QString& versaoBD, int sessionId) {
    auto inicializa = biblioteca_->Export<int32_t (*)(RVTextoIn, int32_t)>("DLL_InicializaGeral01");
    return inicializa(Para<RVTextoIn>(versaoBD), sessionId) != 0;
}

QString TRAVuvev01::Versao() {
    TErroRV versao(*biblioteca_);
    biblioteca_->Export<void (*)(RVTexto*)>("DLL_VersaoGeral01")(&versao.texto);
    return versao.Texto();
}

// Both objects cross as void*, so the compiler cannot notice if they are swapped; the application
// goes first and the connection second.
void TRAVuvev01::AtualizaTAplicacao(TAplicacao* aplicacao, TSQLConnection* conexao, int sessionId) {
    biblioteca_->Export<void (*)(void*, void*, int32_t)>("DLL_AtualizaTAplicacaoGeral01")(aplicacao, conexao,
                                                                                          sessionId);
}

void TRAVuvev01::Finaliza(int sessionId) {
    biblioteca_->Export<void (*)(int32_t)>("DLL_FinalizaGeral01")(sessionId);
}

// A null mensagem also sends a null function pointer, so RepassaMensagem is never registered with
// an empty context. The callback object must live until the call returns.
int TRAVuvev01::BuscaProximoNumero(int empresa, int revenda, const QString& tabela, const QString& campo,
                                   TJSONCallback* mensagem, int incremento, const QString& bancoDados,
                                   int versaoSQLServer, int sessionId) {
    auto busca = biblioteca_->Export<decltype(&DLL_BuscaProximoNumero)>("DLL_BuscaProximoNumero");
    TErroRV erro(*biblioteca_);
    int32_t numero = 0;
    Confere(busca(&numero, &erro.texto, empresa, revenda, Para<RVTextoIn>(tabela), Para<RVTextoIn>(campo),
                  mensagem ? &RepassaMensagem : nullptr, mensagem, incremento, Para<RVTextoIn>(bancoDados),
                  versaoSQLServer, sessionId),
            erro);
    return numero;
}

// Works on the connection passed in by the caller and, unlike BuscaProximoNumero, offers no
// message callback.
int TRAVuvev01::BuscaProximoNumeroTran(TSQLConnection* conexao, int empresa, int revenda,
                                       const QString& tabela, const QString& campo, int incremento,
                                       const QString& bancoDados, int versaoSQLServer, int sessionId) {
    auto busca = biblioteca_->Export<decltype(&DLL_BuscaProximoNumeroTran)>("DLL_BuscaProximoNumeroTran");
    TErroRV erro(*biblioteca_);
    int32_t numero = 0;
    Confere(
        busca(&numero, &erro.texto, conexao, empresa, revenda, Para<RVTextoIn>(tabela),
              Para<RVTextoIn>(campo), incremento, Para<RVTextoIn>(bancoDados), versaoSQLServer, sessionId),
        erro);
    return numero;
}

// The library fills a plain double, which becomes the TDateTime on return; the two flags cross as
// 1 or 0.
TDateTime TRAVuvev01::DataHoraBD(bool dataBanco, bool fusoHorario, int sessionId) {
    auto relogio = biblioteca_->Export<decltype(&DLL_DataHoraBD)>("DLL_DataHoraBD");
    TErroRV erro(*biblioteca_);
    double dataHora = 0;
    Confere(relogio(&dataHora, &erro.texto, dataBanco ? 1 : 0, fusoHorario ? 1 : 0, sessionId), erro);
    return dataHora;
}

void TRAVuvev01::GravaMensagem(int usuarioOrigem, int usuarioDestino, const QString& assunto,
                               const QString& mensagem, int sessionId) {
    auto grava = biblioteca_->Export<decltype(&DLL_GravaMensagem)>("DLL_GravaMensagem");
    TErroRV erro(*biblioteca_);
    Confere(grava(&erro.texto, usuarioOrigem, usuarioDestino, Para<RVTextoIn>(assunto),
                  Para<RVTextoIn>(mensagem), sessionId),
            erro);
}

// Takes no session id from the caller: the last argument sent to the library is fixed at 0.
double TRAVuvev01::CalculaCustoReposicao(int empresa, int revenda, int codigoInterno) {
    auto calcula = biblioteca_->Export<decltype(&DLL_CalculaCustoReposicao)>("DLL_CalculaCustoReposicao");
    TErroRV erro(*biblioteca_);
    double custo = 0;
    Confere(calcula(&custo, &erro.texto, empresa, revenda, codigoInterno, 0), erro);
    return custo;
}

int TRAVuvev01::RetornaCFO(int empresa, int revenda, const QString& uf, const QString& tipoTransacao,
                           int cliente, int tributacao, const QString& tipoItem,
                           const QString& ufForaMunicipio, const QString& ncm, int indicadorPresenca,
                           const QString& endClienteEmissaoNF, int sessionId) {
    auto retorna = biblioteca_->Export<decltype(&DLL_RetornaCFO)>("DLL_RetornaCFO");
    TErroRV erro(*biblioteca_);
    // Starts at -1, so a call that succeeds without writing a code returns -1, not 0.
    int32_t cfo = -1;
    Confere(retorna(&cfo, &erro.texto, empresa, revenda, Para<RVTextoIn>(uf), Para<RVTextoIn>(tipoTransacao),
                    cliente, tributacao, Para<RVTextoIn>(tipoItem), Para<RVTextoIn>(ufForaMunicipio),
                    Para<RVTextoIn>(ncm), indicadorPresenca, Para<RVTextoIn>(endClienteEmissaoNF), sessionId),
            erro);
    return cfo;
}

int TRAVuvev01::RetornaCodTributacao(int empresa, int revenda, const QString& tipoTransacao,
                                     int codTributacao, QString& codigoBeneficioFiscal, int codCliente,
                                     const QString& ncm, int indicadorPresenca, int sessionId) {
    auto retorna = biblioteca_->Export<decltype(&DLL_RetornaCodTributacao)>("DLL_RetornaCodTributacao");
    TErroRV erro(*biblioteca_);
    // A second holder keeps the benefit code apart from the error text, as one call may fill
    // either.
    TErroRV beneficio(*biblioteca_);
    int32_t codigo = -1;
    Confere(retorna(&codigo, &erro.texto, empresa, revenda, Para<RVTextoIn>(tipoTransacao), codTributacao,
                    &beneficio.texto, codCliente, Para<RVTextoIn>(ncm), indicadorPresenca, sessionId),
            erro);
    // Copied only after Confere has passed, so on failure the caller's codigoBeneficioFiscal keeps
    // its former content.
    codigoBeneficioFiscal = beneficio.Texto();
    return codigo;
}

// The library gets the addresses of the caller's basePis and baseCofins and writes them in place.
// They may therefore have changed even when the call ends in an exception, unlike the benefit text
// in RetornaCodTributacao.
int TRAVuvev01::PegaCodTributacaoPeca(int itemEstoque, const QString& entradaSaida, double& basePis,
                                      double& baseCofins, int sessionId) {
    auto pega = biblioteca_->Export<decltype(&DLL_PegaCodTributacaoPeca)>("DLL_PegaCodTributacaoPeca");
    TErroRV erro(*biblioteca_);
    int32_t codigo = -1;
    Confere(pega(&codigo, &erro.texto, itemEstoque, Para<RVTextoIn>(entradaSaida), &basePis, &baseCofins,
                 sessionId),
            erro);
    return codigo;
}
