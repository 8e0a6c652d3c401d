// The exported C functions: conversions between the C ABI and the library's units.
// No exception crosses the boundary.

#include "siblings/RAVuvev01/RAVuvev01.h"

#include "core/context/uAplicacao.h"
#include "platform/sql/SQLConnection.h"
#include "platform/text/TextUtils.h"
#include "siblings/RAVuvev01/uContatoRV.h"
#include "siblings/RAVuvev01/uCorreioRV.h"
#include "siblings/RAVuvev01/uFiscalRV.h"
#include "siblings/RAVuvev01/uNumeradorRV.h"
#include "siblings/RAVuvev01/uSessaoRV.h"
#include "siblings/SiblingExports.h"

namespace {

using SB::GuardedError;
using SB::In;
using SB::Out;

// Lets a caller leave the company open: 0 or a negative number takes the context's company, so 0
// with aplicacao.Empresa 3 gives 3, while 5 stays 5.
int EmpresaOuContexto(int empresa, const TAplicacao& aplicacao) {
    return empresa > 0 ? empresa : aplicacao.Empresa;
}

}  // namespace

extern "C" {

// Takes back the text results the exports hand out, because the library allocated them and must
// release them too. DLL_BuscaProximoNumero also calls it for its own local error text.
void DLL_Libera(RVTexto* texto) {
    SB::Libera(texto);
}

// There is no error text here, so a caller learns of a refusal only from the 0. It must stop
// there, since the working exports fail for a session that was not started.
int32_t DLL_InicializaGeral01(RVTextoIn versaoBD, int32_t sessionId) {
    return SB::Safe(0, [&] { return RV::Inicializa(In(versaoBD), sessionId) ? 1 : 0; });
}

// Gives the library's own version ("5.17.1"), not the database version that DLL_InicializaGeral01
// compares ("5.17"). It reads no session, so it can be called before one is started.
void DLL_VersaoGeral01(RVTexto* versao) {
    Out(versao, QStringLiteral(RV_VERSAO_LIBRARY));
}

// The casts from void* check nothing: the caller must pass exactly a TAplicacao* and a
// TSQLConnection*. A pointer to a derived object has to be converted to that base type before it
// becomes void*.
void DLL_AtualizaTAplicacaoGeral01(void* aplicacao, void* conexao, int32_t sessionId) {
    RV::Atualiza(static_cast<TAplicacao*>(aplicacao), static_cast<TSQLConnection*>(conexao), sessionId);
}

void DLL_FinalizaGeral01(int32_t sessionId) {
    RV::Finaliza(sessionId);
}

// Any value but 0 opens the bracket. It matters to DLL_RetornaCFO and DLL_RetornaCodTributacao,
// the two exports here that pass sessao.Leituras on to their lookups.
void DLL_NotaGeral01(int32_t emCurso, int32_t sessionId) {
    RV::Nota(emCurso != 0, sessionId);
}

void DLL_LoteGeral01(int32_t emCurso, int32_t sessionId) {
    RV::Lote(emCurso != 0, sessionId);
}

// Tries the counter with a private error text first, because only afterwards is it decided who
// hears of a failure: the callback or the caller's erro. A return of 1 therefore doesn't prove
// that a number was obtained; with a callback the caller must also check that numero is not 0.
int32_t DLL_BuscaProximoNumero(int64_t* numero, RVTexto* erro, int32_t empresa, int32_t revenda,
                               RVTextoIn tabela, RVTextoIn campo, RVMensagem mensagem, void* contextoMensagem,
                               int32_t incremento, RVTextoIn, int32_t, int32_t sessionId) {
    *numero = 0;
    QString falha;
    RVTexto texto{};
    const int32_t ok = GuardedError(&texto, [&] {
        const RV::TSessao sessao = RV::Sessao(sessionId);
        *numero = RV::ProximoNumero(*sessao.Conexao, empresa, revenda, In(tabela), In(campo), incremento);
    });
    if (ok == 1) {
        return 1;
    }
    // The text is taken into falha before the buffer is released, as texto.Dados must not be read
    // after that.
    falha = In(RVTextoIn{texto.Dados, texto.Tamanho});
    DLL_Libera(&texto);
    // Without a callback the failure takes the usual way: text in erro and 0, which the caller
    // raises.
    if (mensagem == nullptr) {
        Out(erro, falha);
        return 0;
    }
    const QString aviso = QStringLiteral("mtError#$#Não foi possível obter o próximo número de %1 (%2): %3")
                              .arg(In(tabela), In(campo), falha);
    // An RVTextoIn is only a pointer and a length, so the message has to stay alive during the
    // call; the local aviso sees to that. The callback's yes/no answer is not used, and erro is
    // left unwritten on this path.
    mensagem(contextoMensagem, SB::Para(aviso));
    return 1;
}

// Counts on the connection passed in rather than the session's, so that the number belongs to the
// caller's transaction and is given back if that is rolled back.
int32_t DLL_BuscaProximoNumeroTran(int64_t* numero, RVTexto* erro, void* conexao, int32_t empresa,
                                   int32_t revenda, RVTextoIn tabela, RVTextoIn campo, int32_t incremento,
                                   RVTextoIn, int32_t, int32_t sessionId) {
    *numero = 0;
    return GuardedError(erro, [&] {
        // Called only for its check: a session that is not ready fails here, before the counter is
        // touched. Its connection is deliberately not the one used below.
        RV::Sessao(sessionId);
        // The pointer is dereferenced below, so null is turned into an error text first;
        // GuardedError makes it a return of 0.
        if (conexao == nullptr) {
            throw Exception(QStringLiteral("RAVuvev01: conexão da transação não informada."));
        }
        *numero = RV::ProximoNumero(*static_cast<TSQLConnection*>(conexao), empresa, revenda, In(tabela),
                                    In(campo), incremento);
    });
}

int32_t DLL_DataHoraBD(double* dataHora, RVTexto* erro, int32_t dataBanco, int32_t fusoHorario,
                       int32_t sessionId) {
    *dataHora = 0;
    return GuardedError(erro, [&] {
        const RV::TSessao sessao = RV::Sessao(sessionId);
        *dataHora = RV::DataHoraBD(*sessao.Conexao, *sessao.Aplicacao, dataBanco != 0, fusoHorario != 0);
    });
}

int32_t DLL_GravaMensagem(RVTexto* erro, int32_t usuarioOrigem, int32_t usuarioDestino, RVTextoIn assunto,
                          RVTextoIn mensagem, int32_t sessionId) {
    return GuardedError(erro, [&] {
        const RV::TSessao sessao = RV::Sessao(sessionId);
        RV::GravaMensagem(*sessao.Conexao, *sessao.Aplicacao, usuarioOrigem, usuarioDestino, In(assunto),
                          In(mensagem));
    });
}

// The signature carries no session id, so session 0 must have been started and updated before this
// call. The two unnamed arguments, the branch among them, have no effect on the cost.
int32_t DLL_CalculaCustoReposicao(double* custo, RVTexto* erro, int32_t empresa, int32_t,
                                  int32_t codigoInterno, int32_t) {
    *custo = 0;
    return GuardedError(erro, [&] {
        const RV::TSessao sessao = RV::Sessao(0);
        *custo = RV::CalculaCustoReposicao(*sessao.Conexao, EmpresaOuContexto(empresa, *sessao.Aplicacao),
                                           codigoInterno);
    });
}

// cfo is set to -1 before anything can fail, so a failed call and a lookup without a result leave
// the same code; only the return value tells them apart.
int32_t DLL_RetornaCFO(int32_t* cfo, RVTexto* erro, int32_t empresa, int32_t revenda, RVTextoIn uf,
                       RVTextoIn tipoTransacao, int32_t cliente, int32_t tributacao, RVTextoIn,
                       RVTextoIn ufForaMunicipio, RVTextoIn ncm, int32_t, RVTextoIn, int32_t sessionId) {
    *cfo = -1;
    return GuardedError(erro, [&] {
        const RV::TSessao sessao = RV::Sessao(sessionId);
        // The branch's state decides between a local and an interstate operation. A blank
        // ufForaMunicipio, spaces included, falls back to the context's UFRevenda: with "  " and
        // UFRevenda "SP" the comparison uses "SP".
        const QString ufLocal =
            In(ufForaMunicipio).trimmed().isEmpty() ? sessao.Aplicacao->UFRevenda : In(ufForaMunicipio);
        // The branch gets the same fallback as the company: 0 or less takes the context's.
        const RV::TOperacaoCFO operacao{revenda > 0 ? revenda : sessao.Aplicacao->Revenda, In(tipoTransacao),
                                        cliente, In(ncm)};
        *cfo = RV::RetornaCFO(*sessao.Conexao, EmpresaOuContexto(empresa, *sessao.Aplicacao), tributacao,
                              In(uf), ufLocal, operacao, sessao.Leituras.get());
    });
}

int32_t DLL_RetornaCodTributacao(int32_t* codigo, RVTexto* erro, int32_t empresa, int32_t, RVTextoIn,
                                 int32_t codTributacao, RVTexto* codigoBeneficioFiscal, int32_t, RVTextoIn,
                                 int32_t, int32_t sessionId) {
    *codigo = -1;
    return GuardedError(erro, [&] {
        const RV::TSessao sessao = RV::Sessao(sessionId);
        // The benefit code is collected in a QString and converted only after the lookup has
        // returned, so a lookup that throws leaves codigoBeneficioFiscal unwritten and nothing in
        // it to free.
        QString beneficio;
        *codigo = RV::RetornaCodTributacao(*sessao.Conexao, EmpresaOuContexto(empresa, *sessao.Aplicacao),
                                           codTributacao, beneficio, sessao.Leituras.get());
        Out(codigoBeneficioFiscal, beneficio);
    });
}

// The company comes from the session's context, as the signature has none. On failure codigo is
// -1, but basePis and baseCofins keep what the caller had in them, so they may be read only after
// a return of 1.
int32_t DLL_PegaCodTributacaoPeca(int32_t* codigo, RVTexto* erro, int32_t itemEstoque, RVTextoIn entradaSaida,
                                  double* basePis, double* baseCofins, int32_t sessionId) {
    *codigo = -1;
    return GuardedError(erro, [&] {
        const RV::TSessao sessao = RV::Sessao(sessionId);
        const RV::TTributacaoPeca tributacao = RV::PegaCodTributacaoPeca(
            *sessao.Conexao, sessao.Aplicacao->Empresa, itemEstoque, In(entradaSaida));
        *codigo = tributacao.Codigo;
        *basePis = tributacao.BasePis;
        *baseCofins = tributacao.BaseCofins;
    });
}

int32_t DLL_CalculaImpostoNFAjuste(RVTexto* erro, int32_t codTributacao, int32_t codFiscalOperacao,
                                   double margemLucro, double valorItem, int32_t estPecasSt, RVTextoIn,
                                   RVTextoIn calculaPisCofins, double pctPis, double pctCofins,
                                   double percentPis, double percentCofins, double* baseICMS,
                                   double* aliqICMS, double* valorICMS, double* isento, double* outros,
                                   double* baseICMSRet, double* valorICMSRet, double* baseICMSOutros,
                                   double* aliqICMSOutros, double* valorICMSOutros, double* basePis,
                                   double* valorPis, double* baseCofins, double* valorCofins,
                                   int32_t sessionId) {
    // Declared outside the guarded block so that the outputs below can be filled on both paths. It
    // is assigned only once the computation has returned, so a failure never passes on half a
    // result.
    RV::TImpostosAjuste t;
    const int32_t ok = GuardedError(erro, [&] {
        const RV::TSessao sessao = RV::Sessao(sessionId);
        RV::TLinhaAjuste linha;
        linha.CodTributacao = codTributacao;
        linha.CodFiscalOperacao = codFiscalOperacao;
        linha.MargemLucro = margemLucro;
        linha.ValorItem = valorItem;
        linha.EstPecasSt = estPecasSt != 0;
        // Case and outer spaces don't matter: " s " switches PIS and COFINS on, while an empty
        // text or any other value leaves them off.
        linha.CalculaPisCofins = UpperCase(Trim(In(calculaPisCofins))) == QLatin1String("S");
        // The names are easily swapped: Pct is the tax rate and Percent the share of the value
        // that forms the base. With valorItem 200, percentPis 50 and pctPis 2, the base is 100.00
        // and the PIS 2.00.
        linha.PctPis = pctPis;
        linha.PctCofins = pctCofins;
        linha.PercentPis = percentPis;
        linha.PercentCofins = percentCofins;
        t = RV::CalculaImpostoNFAjuste(*sessao.Conexao, sessao.Aplicacao->Empresa, sessao.Aplicacao->Revenda,
                                       linha);
    });
    *baseICMS = t.BaseICMS;
    *aliqICMS = t.AliqICMS;
    *valorICMS = t.ValorICMS;
    *isento = t.Isento;
    *outros = t.Outros;
    *baseICMSRet = t.BaseICMSRet;
    *valorICMSRet = t.ValorICMSRet;
    *baseICMSOutros = t.BaseICMS_Outros;
    *aliqICMSOutros = t.AliqICMS_Outros;
    *valorICMSOutros = t.ValorICMS_Outros;
    *basePis = t.BasePis;
    *valorPis = t.ValorPis;
    *baseCofins = t.BaseCofins;
    *valorCofins = t.ValorCofins;
    // Returned only after all outputs are written, so the caller gets defined values along with a
    // 0 as well.
    return ok;
}

// Company and branch are taken as given, without the fallback to the context that the tax exports
// have. The new contact's number, which RV::GravaContatoPosVenda returns, is not passed on to the
// caller.
int32_t DLL_GravaContatoPosVenda(RVTexto* erro, int32_t empresa, int32_t revenda, int32_t cliente,
                                 int64_t contato, int32_t usuario, RVTextoIn tipo, RVTextoIn,
                                 RVTextoIn tipoServicoOS, RVTextoIn tipoVeiculo, RVTextoIn chassi,
                                 int32_t sessionId) {
    return GuardedError(erro, [&] {
        const RV::TSessao sessao = RV::Sessao(sessionId);
        RV::TContatoPosVenda c;
        c.Empresa = empresa;
        c.Revenda = revenda;
        c.Cliente = cliente;
        c.Contato = contato;
        c.Usuario = usuario;
        c.Tipo = In(tipo);
        c.TipoServicoOS = In(tipoServicoOS);
        c.TipoVeiculo = In(tipoVeiculo);
        c.Chassi = In(chassi);
        RV::GravaContatoPosVenda(*sessao.Conexao, *sessao.Aplicacao, c);
    });
}

}  // extern "C"
