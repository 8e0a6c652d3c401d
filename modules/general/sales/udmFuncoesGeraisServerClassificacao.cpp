// The special customer classification of the general-functions server module: each call runs on
// an integration module of its own.

#include "core/context/uAplicacao.h"
#include "modules/general/functions/udmFuncoesGeraisServer.h"
#include "modules/general/sales/udmIntegracaoVornDMSFuncoesGerais.h"

// Forwards a customer classification, a parameter test and a revision count to the integration
// module. Each method builds a TModuloDaChamada on the stack from the module pointer, so the
// handle ends when the method returns, and the caller's connection goes through unchanged. The
// first two take the database name as an argument, while BuscaNroRevisoes takes it from Aplicacao.
int TdmFuncoesGeraisServer::ClassificaCliente(TSQLConnection* Conexao, int Empresa, int Revenda, int Cliente,
                                              const QString& BancoDados, const QString& DataProcessamento,
                                              int Opcao) {
    TModuloDaChamada<TdmIntegracaoVornDMSFuncoesGerais> modulo(dmIntegracaoVornDMSFuncoesGerais);
    return modulo->ClassificaCliente(Conexao, Empresa, Revenda, Cliente, BancoDados, DataProcessamento, Opcao);
}

bool TdmFuncoesGeraisServer::TestaParametroClassificacao(TSQLConnection* Conexao, int Empresa, int Cliente,
                                                         int NroVeiculos, int Aquisicao, int Condicao,
                                                         const QString& Marca, const QString& Modelo,
                                                         const QString& Local, const QString& NovoUsado,
                                                         const QString& BancoDados,
                                                         const QString& DataProcessamento) {
    TModuloDaChamada<TdmIntegracaoVornDMSFuncoesGerais> modulo(dmIntegracaoVornDMSFuncoesGerais);
    // Unlike the other two methods, this one sets state on the module first: the database name
    // goes into sPbBanco and sdsAux is prepared on the caller's connection. Both belong to the
    // same handle that runs the test, so they must stay ahead of the call.
    modulo->sPbBanco = BancoDados;
    modulo->PreparaDataSet(*modulo->sdsAux, Conexao);
    return modulo->TestaParametroClassificacao(Conexao, Empresa, Cliente, NroVeiculos, Aquisicao, Condicao, Marca,
                                               Modelo, Local, NovoUsado, BancoDados, DataProcessamento);
}

int TdmFuncoesGeraisServer::BuscaNroRevisoes(TSQLConnection* Conexao, const QString& Chassi, int Empresa,
                                             const QString& DataProcessamento, int& TotalRevisoes) {
    TModuloDaChamada<TdmIntegracaoVornDMSFuncoesGerais> modulo(dmIntegracaoVornDMSFuncoesGerais);
    // TotalRevisoes travels by reference, so the module can hand back a total besides the returned
    // number.
    return modulo->BuscaNroRevisoes(Conexao, Chassi, Aplicacao->BancoDados, Empresa, DataProcessamento,
                                    TotalRevisoes);
}
