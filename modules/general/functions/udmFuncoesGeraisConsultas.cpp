// Client forwarders of the parameter look-ups and small checks.

#include "core/context/uAplicacao.h"
#include "modules/general/functions/udmFuncoesGerais.h"
#include "modules/general/functions/udmFuncoesGeraisServer.h"
#include "modules/general/session/udmGeral.h"

// Passes the look-ups on to dmFuncoesGeraisServer and returns what it answers, so the rules and
// queries behind them are not here. The overload without arguments fills in the company and branch
// held by Aplicacao. The methods do not test dmFuncoesGeraisServer, so it must exist before they
// are called.
bool TdmFuncoesGerais::UtilizaWebVeiculos() {
    return UtilizaWebVeiculos(Aplicacao->Empresa, Aplicacao->Revenda);
}

bool TdmFuncoesGerais::UtilizaWebVeiculos(int pEmpresa, int pRevenda) {
    return dmFuncoesGeraisServer->UtilizaWebVeiculos(pEmpresa, pRevenda);
}

bool TdmFuncoesGerais::UsaPrecoMarkUp(int pEmpresa, int pRevenda) {
    return dmFuncoesGeraisServer->UsaPrecoMarkUp(pEmpresa, pRevenda);
}

bool TdmFuncoesGerais::UsaIntegracaoSimova(int iPfEmpresa, int iPfRevenda) {
    return dmFuncoesGeraisServer->UsaIntegracaoSimova(iPfEmpresa, iPfRevenda);
}

bool TdmFuncoesGerais::VuvoduzoLiberado(int PEmpresa, int PRevenda, bool ExibirMensagem) {
    // The message callback belongs to dmGeral, which may not exist at this moment; a null pointer
    // then goes in its place instead of a read through dmGeral. The callback is only lent with
    // get(), and dmGeral keeps owning it.
    return dmFuncoesGeraisServer->VuvoduzoLiberado(dmGeral ? dmGeral->cbMensagemGeral.get() : nullptr, PEmpresa,
                                                   PRevenda, ExibirMensagem);
}

bool TdmFuncoesGerais::BuscaMenuLiberado(int PMenu, int PUsuario) {
    return dmFuncoesGeraisServer->BuscaMenuLiberado(PMenu, PUsuario);
}

QString TdmFuncoesGerais::RetornaUFCliente(int Empresa, int Revenda, int Cliente) {
    return dmFuncoesGeraisServer->RetornaUFCliente(Empresa, Revenda, Cliente);
}

// The four references are handed on untouched, so what they hold afterwards, also when the result
// is false, is decided by the server method alone.
bool TdmFuncoesGerais::RetornaCMC7Dividido(const QString& pCMC7, int& pBanco, int& pAgencia, int& pNroCheque,
                                           QString& pConta) {
    return dmFuncoesGeraisServer->RetornaCMC7Dividido(pCMC7, pBanco, pAgencia, pNroCheque, pConta);
}

QString TdmFuncoesGerais::RetornaCodPropriedadeVeiculoInventario(int pEmpresa, int pRevenda, const QString& Veiculo,
                                                                 TDateTime DataLimite, int& pCliente,
                                                                 QString& pFisJur) {
    // The limit date crosses to the server method as text, so both sides must agree on the format
    // DateTimeToStr writes.
    return dmFuncoesGeraisServer->RetornaCodPropriedadeVeiculoInventario(pEmpresa, pRevenda, Veiculo,
                                                                         DateTimeToStr(DataLimite), pCliente, pFisJur);
}

QString TdmFuncoesGerais::RetornaContratosManutencao(const QString& PChassi) {
    return dmFuncoesGeraisServer->RetornaContratosManutencao(PChassi);
}

QString TdmFuncoesGerais::BuscaDescricaoFuncao(int pfFuncao) {
    return dmFuncoesGeraisServer->BuscaDescricaoFuncao(pfFuncao);
}

int TdmFuncoesGerais::BuscaFormularioNotaLocacao(const QString& PTransacao, int PContato) {
    return dmFuncoesGeraisServer->BuscaFormularioNotaLocacao(PTransacao, PContato);
}

int TdmFuncoesGerais::BuscaFormularioBloquetoLocacao(const QString& PTransacao, int PContato) {
    return dmFuncoesGeraisServer->BuscaFormularioBloquetoLocacao(PTransacao, PContato);
}

void TdmFuncoesGerais::ConsisteMovimentosLocacoes() {
    // Same guard as in VuvoduzoLiberado: without dmGeral the call is still made, with a null
    // callback.
    dmFuncoesGeraisServer->ConsisteMovimentosLocacoes(dmGeral ? dmGeral->cbMensagemGeral.get() : nullptr);
}

void TdmFuncoesGerais::AtualizaBrisko(int pAvaliacao, int pIDBrisko, const QString& pJSon) {
    dmFuncoesGeraisServer->AtualizaBrisko(pAvaliacao, pIDBrisko, pJSon);
}
