// Client forwarders of the special customer classification.

#include "modules/general/functions/udmFuncoesGerais.h"
#include "modules/general/functions/udmFuncoesGeraisServer.h"

// Hands the arguments on in the same order and returns the server's number untouched. Just
// DataProcessamento changes form, from TDateTime to text. dmFuncoesGeraisServer must point to a
// live module before the call.
int TdmFuncoesGerais::ClassificaCliente(TSQLConnection* Conexao, int Empresa, int Revenda, int Cliente,
                                        const QString& BancoDados, TDateTime DataProcessamento, int Opcao) {
    return dmFuncoesGeraisServer->ClassificaCliente(Conexao, Empresa, Revenda, Cliente, BancoDados,
                                                    DateTimeToStr(DataProcessamento), Opcao);
}

// Unlike ClassificaCliente, this takes no Revenda: Cliente follows Empresa directly. Marca,
// Modelo, Local, NovoUsado and BancoDados are neighbours of one type, so two of them swapped would
// still compile; keep the order equal on both sides.
bool TdmFuncoesGerais::TestaParametroClassificacao(TSQLConnection* Conexao, int Empresa, int Cliente,
                                                   int NroVeiculos, int Aquisicao, int Condicao,
                                                   const QString& Marca, const QString& Modelo, const QString& Local,
                                                   const QString& NovoUsado, const QString& BancoDados,
                                                   TDateTime DataProcessamento) {
    return dmFuncoesGeraisServer->TestaParametroClassificacao(Conexao, Empresa, Cliente, NroVeiculos, Aquisicao,
                                                              Condicao, Marca, Modelo, Local, NovoUsado, BancoDados,
                                                              DateTimeToStr(DataProcessamento));
}

// Gives two results: the returned number and TotalRevisoes, which goes on by reference so that a
// value the server writes lands in the caller's variable. Nothing is assigned to it here
// beforehand.
int TdmFuncoesGerais::BuscaNroRevisoes(TSQLConnection* Conexao, const QString& Chassi, int Empresa,
                                       TDateTime DataProcessamento, int& TotalRevisoes) {
    return dmFuncoesGeraisServer->BuscaNroRevisoes(Conexao, Chassi, Empresa, DateTimeToStr(DataProcessamento),
                                                   TotalRevisoes);
}
