/*
 * Calls the exported C functions of a sibling library and turns their C results into Qt values and
 * exceptions. The base class holds the loaded library and forms the names of the session exports;
 * TRAVuvev01 adds the business calls on the same handle. Those calls mostly run alike: find the
 * export, prepare an error text and a result variable, call, let ConfereBiblioteca throw on 0, and
 * only then return the result. The session calls, Nota and Lote carry no error text and bypass
 * that check. Pointers kept in members after their first lookup are good only while biblioteca_
 * stays loaded.
 */
#include "modules/general/session/uBibliotecaGeral01.h"

#include <nlohmann/json.hpp>

#include "core/messages/QORUtilsMensagens.h"
#include "platform/libs/SiblingLibrary.h"
#include "platform/libs/SiblingText.h"
#include "siblings/RAVuvev01/RAVuvev01.h"

// The cast is unchecked: contexto must be the TJSONCallback that BuscaProximoNumero hands over
// together with this function.
int32_t RepassaMensagem(void* contexto, SBTextoIn mensagem) {
    auto* callback = static_cast<TJSONCallback*>(contexto);
    const QString texto = SiblingTextOf(mensagem);
    const nlohmann::json resposta = callback->Execute(nlohmann::json(texto.toStdString()));
    // Only a JSON true gives 1; null, a string or the number 1 gives 0. The type test must come
    // first, since get<bool>() throws on a value that is not a boolean.
    return resposta.is_boolean() && resposta.get<bool>() ? 1 : 0;
}

// Callers nest the library call in the first argument and pass erro by reference, so the text is
// read here, after the call has filled it. Any value other than 0 counts as success. The throw
// leaves the caller before its return statement, so a result variable's starting value is never
// returned for a failed call.
void ConfereBiblioteca(int resultado, const TSiblingText& erro) {
    if (resultado == 0) {
        throw EBibliotecaGeral(erro.Text());
    }
}

// Loading happens in the initialiser list, so when it throws no object comes into being. The
// suffix is copied into a QByteArray and the caller's pointer is not kept.
TBibliotecaSessao::TBibliotecaSessao(const QString& biblioteca, const char* nomeExports)
    : biblioteca_(TSiblingLibrary::Load(biblioteca)), nomeExports_(nomeExports) {}

// Defined here because the header only forward-declares TSiblingLibrary, and unique_ptr needs the
// complete type to delete it.
TBibliotecaSessao::~TBibliotecaSessao() = default;

// Joins prefix, verb and suffix: "Versao" with the suffix "Geral01" gives "DLL_VersaoGeral01".
// Callers take constData() of the temporary inside the lookup expression, which keeps the bytes
// alive until the lookup is done.
QByteArray TBibliotecaSessao::NomeExport(const char* acao) const {
    return QByteArray("DLL_") + acao + nomeExports_;
}

bool TBibliotecaSessao::Inicializa(const QString& versaoBD, int sessionId) {
    // The signature is written out by hand because the export's name is only formed at run time.
    // The compiler cannot check it against the library, so both must be changed together.
    auto inicializa =
        biblioteca_->Export<int32_t (*)(SBTextoIn, int32_t)>(NomeExport("Inicializa").constData());
    return inicializa(SiblingTextArg(versaoBD), sessionId) != 0;
}

QString TBibliotecaSessao::Versao() {
    return TSiblingText::Of<>(*biblioteca_, NomeExport("Versao").constData());
}

void TBibliotecaSessao::AtualizaTAplicacao(TAplicacao* aplicacao, TSQLConnection* conexao, int sessionId) {
    // The lookup, with its name building, runs on the first call only; later calls go straight
    // through the pointer.
    if (!atualiza_) {
        atualiza_ = biblioteca_->Export<decltype(atualiza_)>(NomeExport("AtualizaTAplicacao").constData());
    }
    // Both objects cross as void*, so exchanging them would still compile; the order must stay
    // application, then connection.
    atualiza_(aplicacao, conexao, sessionId);
}

// The library stays loaded after this call, since biblioteca_ is released only with the object.
void TBibliotecaSessao::Finaliza(int sessionId) {
    biblioteca_->Export<void (*)(int32_t)>(NomeExport("Finaliza").constData())(sessionId);
}

// The library name and the export suffix differ: RAVuvev01 is the library loaded, while its
// session exports end in Geral01.
TRAVuvev01::TRAVuvev01() : TBibliotecaSessao(QStringLiteral("RAVuvev01"), "Geral01") {}

qint64 TRAVuvev01::BuscaProximoNumero(int empresa, int revenda, const QString& tabela, const QString& campo,
                                      TJSONCallback* mensagem, int incremento, const QString& bancoDados,
                                      int versaoSQLServer, int sessionId) {
    // Taking the type from the library's own declaration makes a changed parameter list show up as
    // a build error here.
    auto busca = biblioteca_->Export<decltype(&DLL_BuscaProximoNumero)>("DLL_BuscaProximoNumero");
    TSiblingText erro(*biblioteca_);
    // Declared as int64_t because the export wants that exact pointer type; the conversion to
    // qint64 happens on return.
    int64_t numero = 0;
    // Function and context go together: without a callback the library gets a null function
    // pointer, so RepassaMensagem is not handed out with a null context.
    ConfereBiblioteca(busca(&numero, erro.Out(), empresa, revenda, SiblingTextArg(tabela),
                            SiblingTextArg(campo), mensagem ? &RepassaMensagem : nullptr, mensagem,
                            incremento, SiblingTextArg(bancoDados), versaoSQLServer, sessionId),
                      erro);
    return numero;
}

// Draws the number on the connection the caller passes in, and has no message callback, unlike
// BuscaProximoNumero.
qint64 TRAVuvev01::BuscaProximoNumeroTran(TSQLConnection* conexao, int empresa, int revenda,
                                          const QString& tabela, const QString& campo, int incremento,
                                          const QString& bancoDados, int versaoSQLServer, int sessionId) {
    // buscaTran_ alone tells whether both pointers are there, so it must be assigned last. If
    // either lookup throws, it stays null and the next call repeats both.
    if (!buscaTran_) {
        libera_ = biblioteca_->Export<decltype(&DLL_Libera)>("DLL_Libera");
        buscaTran_ = biblioteca_->Export<decltype(&DLL_BuscaProximoNumeroTran)>("DLL_BuscaProximoNumeroTran");
    }
    // Built from the freeing function already found, where the other methods pass the library
    // itself.
    TSiblingText erro(libera_);
    int64_t numero = 0;
    ConfereBiblioteca(
        buscaTran_(&numero, erro.Out(), conexao, empresa, revenda, SiblingTextArg(tabela),
                   SiblingTextArg(campo), incremento, SiblingTextArg(bancoDados), versaoSQLServer, sessionId),
        erro);
    return numero;
}

TDateTime TRAVuvev01::DataHoraBD(bool dataBanco, bool fusoHorario, int sessionId) {
    auto relogio = biblioteca_->Export<decltype(&DLL_DataHoraBD)>("DLL_DataHoraBD");
    TSiblingText erro(*biblioteca_);
    double dataHora = 0;
    ConfereBiblioteca(relogio(&dataHora, erro.Out(), dataBanco ? 1 : 0, fusoHorario ? 1 : 0, sessionId),
                      erro);
    return dataHora;
}

// There is no result to return: coming back normally means the library answered other than 0.
void TRAVuvev01::GravaMensagem(int usuarioOrigem, int usuarioDestino, const QString& assunto,
                               const QString& mensagem, int sessionId) {
    auto grava = biblioteca_->Export<decltype(&DLL_GravaMensagem)>("DLL_GravaMensagem");
    TSiblingText erro(*biblioteca_);
    ConfereBiblioteca(grava(erro.Out(), usuarioOrigem, usuarioDestino, SiblingTextArg(assunto),
                            SiblingTextArg(mensagem), sessionId),
                      erro);
}

double TRAVuvev01::CalculaCustoReposicao(int empresa, int revenda, int codigoInterno) {
    auto calcula = biblioteca_->Export<decltype(&DLL_CalculaCustoReposicao)>("DLL_CalculaCustoReposicao");
    TSiblingText erro(*biblioteca_);
    double custo = 0;
    // The caller gives no session id here; the export's last argument is fixed at 0.
    ConfereBiblioteca(calcula(&custo, erro.Out(), empresa, revenda, codigoInterno, 0), erro);
    return custo;
}

int TRAVuvev01::RetornaCFO(int empresa, int revenda, const QString& uf, const QString& tipoTransacao,
                           int cliente, int tributacao, const QString& tipoItem,
                           const QString& ufForaMunicipio, const QString& ncm, int indicadorPresenca,
                           const QString& endClienteEmissaoNF, int sessionId) {
    auto retorna = biblioteca_->Export<decltype(&DLL_RetornaCFO)>("DLL_RetornaCFO");
    TSiblingText erro(*biblioteca_);
    // Stays -1 if the library reports success without writing a code. A reported failure throws
    // instead, so callers must not take -1 as the sign of an error.
    int32_t cfo = -1;
    ConfereBiblioteca(
        retorna(&cfo, erro.Out(), empresa, revenda, SiblingTextArg(uf), SiblingTextArg(tipoTransacao),
                cliente, tributacao, SiblingTextArg(tipoItem), SiblingTextArg(ufForaMunicipio),
                SiblingTextArg(ncm), indicadorPresenca, SiblingTextArg(endClienteEmissaoNF), sessionId),
        erro);
    return cfo;
}

int TRAVuvev01::RetornaCodTributacao(int empresa, int revenda, const QString& tipoTransacao,
                                     int codTributacao, QString& codigoBeneficioFiscal, int codCliente,
                                     const QString& ncm, int indicadorPresenca, int sessionId) {
    auto retorna = biblioteca_->Export<decltype(&DLL_RetornaCodTributacao)>("DLL_RetornaCodTributacao");
    TSiblingText erro(*biblioteca_);
    // A second text of its own, because the error and the benefit code come back through separate
    // output slots of one call.
    TSiblingText beneficio(*biblioteca_);
    int32_t codigo = -1;
    ConfereBiblioteca(
        retorna(&codigo, erro.Out(), empresa, revenda, SiblingTextArg(tipoTransacao), codTributacao,
                beneficio.Out(), codCliente, SiblingTextArg(ncm), indicadorPresenca, sessionId),
        erro);
    // Assigned only after the check, so on a failure the caller's string keeps its former value.
    codigoBeneficioFiscal = beneficio.Text();
    return codigo;
}

// The caller must send true before an invoice and false after it, also when the import ends in an
// exception, as nothing here closes the bracket.
void TRAVuvev01::Nota(bool emCurso, int sessionId) {
    if (!nota_) {
        nota_ = biblioteca_->Export<decltype(&DLL_NotaGeral01)>("DLL_NotaGeral01");
    }
    nota_(emCurso ? 1 : 0, sessionId);
}

void TRAVuvev01::Lote(bool emCurso, int sessionId) {
    // Looked up on each call, unlike Nota: this brackets a whole run, not each invoice, so a kept
    // pointer would save little.
    biblioteca_->Export<decltype(&DLL_LoteGeral01)>("DLL_LoteGeral01")(emCurso ? 1 : 0, sessionId);
}

int TRAVuvev01::PegaCodTributacaoPeca(int itemEstoque, const QString& entradaSaida, double& basePis,
                                      double& baseCofins, int sessionId) {
    auto pega = biblioteca_->Export<decltype(&DLL_PegaCodTributacaoPeca)>("DLL_PegaCodTributacaoPeca");
    TSiblingText erro(*biblioteca_);
    int32_t codigo = -1;
    // The two bases are written straight into the caller's variables, so after an exception their
    // contents must not be relied on.
    ConfereBiblioteca(pega(&codigo, erro.Out(), itemEstoque, SiblingTextArg(entradaSaida), &basePis,
                           &baseCofins, sessionId),
                      erro);
    return codigo;
}

void TRAVuvev01::CalculaImpostoNFAjuste(int PCodTributacao, int PCodFiscalOperacao, double PMargemLucro,
                                        double PValor_Item, bool PEstPecas_St, const QString& PEntradaSaida,
                                        const QString& PCalculaPisCofins, double PPctPis, double PPctCofins,
                                        double PPercentPis, double PPercentCofins, double& PBaseICMS,
                                        double& PAliqICMS, double& PValorICMS, double& PIsento,
                                        double& POutros, double& PBaseICMSRet, double& PValorICMSRet,
                                        double& PBaseICMS_Outros, double& PAliqICMS_Outros,
                                        double& PValorICMS_Outros, double& PBasePis, double& PValorPis,
                                        double& PBaseCofins, double& PValorCofins, int sessionId) {
    auto calcula = biblioteca_->Export<decltype(&DLL_CalculaImpostoNFAjuste)>("DLL_CalculaImpostoNFAjuste");
    TSiblingText erro(*biblioteca_);
    // The fourteen output addresses follow one another as plain double pointers. The compiler
    // would accept two of them exchanged, so their order must be compared with the export's
    // declaration at every change. The library writes directly into the caller's variables,
    // without a local copy.
    ConfereBiblioteca(
        calcula(erro.Out(), PCodTributacao, PCodFiscalOperacao, PMargemLucro, PValor_Item,
                PEstPecas_St ? 1 : 0, SiblingTextArg(PEntradaSaida), SiblingTextArg(PCalculaPisCofins),
                PPctPis, PPctCofins, PPercentPis, PPercentCofins, &PBaseICMS, &PAliqICMS, &PValorICMS,
                &PIsento, &POutros, &PBaseICMSRet, &PValorICMSRet, &PBaseICMS_Outros, &PAliqICMS_Outros,
                &PValorICMS_Outros, &PBasePis, &PValorPis, &PBaseCofins, &PValorCofins, sessionId),
        erro);
}

void TRAVuvev01::GravaContatoPosVenda(int empresa, int revenda, int cliente, qint64 contato, int usuario,
                                      const QString& tipo, const QString& banco, const QString& tipoServicoOS,
                                      const QString& tipoVeiculo, const QString& chassi, int sessionId) {
    auto grava = biblioteca_->Export<decltype(&DLL_GravaContatoPosVenda)>("DLL_GravaContatoPosVenda");
    TSiblingText erro(*biblioteca_);
    // With no result slot in this export, the error text comes first and the remaining arguments
    // keep the method's order.
    ConfereBiblioteca(grava(erro.Out(), empresa, revenda, cliente, contato, usuario, SiblingTextArg(tipo),
                            SiblingTextArg(banco), SiblingTextArg(tipoServicoOS), SiblingTextArg(tipoVeiculo),
                            SiblingTextArg(chassi), sessionId),
                      erro);
}
