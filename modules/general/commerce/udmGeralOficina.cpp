// Costs and prices, stock moves, workshop parts and two-taxation balances of parts in the general
// client module: each answered by the server twin.

#include "core/connection/udmConexao.h"
#include "modules/general/session/udmGeral.h"
#include "modules/general/session/udmGeralServer.h"

// Passes workshop, stock and price requests to dmGeralServer_. The three MovimentaItem overloads
// form a chain: the shortest sets UsaTransacao to true, the middle one adds the main connection
// from dmConexao, and the longest calls the server. The two-taxation calls move the balance of an
// incoming invoice line; the direct add and subtract need that line's full key, while the
// quotation and order calls let the server find it.
double TdmGeral::MovimentaItem(int PEmpresa, int PRevenda, int Codigo_Interno, const QString& PCampo,
                               const QString& Opcao, double Quantidade) {
    return MovimentaItem(PEmpresa, PRevenda, Codigo_Interno, PCampo, Opcao, Quantidade, true);
}

// For callers that choose the transaction flag but not the connection. Work under way on another
// connection needs the overload below, or the move goes to the main one.
double TdmGeral::MovimentaItem(int PEmpresa, int PRevenda, int Codigo_Interno, const QString& PCampo,
                               const QString& Opcao, double Quantidade, bool UsaTransacao) {
    return MovimentaItem(dmConexao->SQLConnection, PEmpresa, PRevenda, Codigo_Interno, PCampo, Opcao,
                         Quantidade, UsaTransacao);
}

// Nothing is defaulted here: the caller answers for both the connection and the flag.
double TdmGeral::MovimentaItem(TSQLConnection* PConexao, int PEmpresa, int PRevenda, int Codigo_Interno,
                               const QString& PCampo, const QString& Opcao, double Quantidade,
                               bool UsaTransacao) {
    return dmGeralServer_->MovimentaItem(PConexao, PEmpresa, PRevenda, Codigo_Interno, PCampo, Opcao,
                                         Quantidade, UsaTransacao);
}

// False when the requested part is not found or the stock move answers -1. The server uses the
// message callback only while drawing the new line's number.
bool TdmGeral::GravaPecaPendenteOS(int Empresa, int Revenda, int Contato, int Nro_Solicitacao,
                                   int Nro_Lancamento, int Nro_OS) {
    return dmGeralServer_->GravaPecaPendenteOS(Empresa, Revenda, Contato, Nro_Solicitacao, Nro_Lancamento,
                                               Nro_OS, cbMensagemGeral.get());
}

// True also comes back when two-taxation control is off or the part has no linked balance, so it
// does not prove that a balance moved. False means the server caught an exception.
bool TdmGeral::DevolveItemOS(int Empresa, int Revenda, int Contato, int NroSolicitacao, int NroLancamento,
                             double Quantidade) {
    return dmGeralServer_->DevolveItemOS(Empresa, Revenda, Contato, NroSolicitacao, NroLancamento,
                                         Quantidade);
}

// No branch is passed, because the server takes it from the session. The answer falls back to the
// user's own printer.
int TdmGeral::ImpressoraRomaneio(int Item_Estoque) {
    return dmGeralServer_->ImpressoraRomaneio(Item_Estoque);
}

// Raises the balance of one invoice line: 3 with 2 given back becomes 5. Nothing happens while
// two-taxation control is off.
void TdmGeral::SomaQuantidadePecPecaDuasTributacoes(int Empresa, int Revenda, int NumeroNotaFiscal,
                                                    const QString& SerieNotaFiscal,
                                                    const QString& TipoTransacao, int Contador,
                                                    int ItemEstoque, int OrdemItemNf,
                                                    double quantidadeDevolvida) {
    dmGeralServer_->SomaQuantidadePecPecaDuasTributacoes(Empresa, Revenda, NumeroNotaFiscal, SerieNotaFiscal,
                                                         TipoTransacao, Contador, ItemEstoque, OrdemItemNf,
                                                         quantidadeDevolvida);
}

// The reverse of the method above, with the same key: a balance of 5 with 2 used becomes 3.
void TdmGeral::SubtraiQuantidadePecPecaDuasTributacoes(int Empresa, int Revenda, int NumeroNotaFiscal,
                                                       const QString& SerieNotaFiscal,
                                                       const QString& TipoTransacao, int Contador,
                                                       int ItemEstoque, int OrdemItemNf,
                                                       double quantidadeUtilizada) {
    dmGeralServer_->SubtraiQuantidadePecPecaDuasTributacoes(Empresa, Revenda, NumeroNotaFiscal,
                                                            SerieNotaFiscal, TipoTransacao, Contador,
                                                            ItemEstoque, OrdemItemNf, quantidadeUtilizada);
}

// "S" takes the part's allocated quantity from the balance and any other TipoOperacao gives it
// back, so the code must be exact.
bool TdmGeral::Orcamento_OperacoesNaPecPecaDuasTrib(int Empresa, int Revenda, int Contato, int NroOrcamento,
                                                    int NroSolicitacao, int NroLancamento, int ItemEstoque,
                                                    const QString& TipoOperacao) {
    return dmGeralServer_->Orcamento_OperacoesNaPecPecaDuasTrib(
        Empresa, Revenda, Contato, NroOrcamento, NroSolicitacao, NroLancamento, ItemEstoque, TipoOperacao);
}

bool TdmGeral::ExclusaoItemOS(int Empresa, int Revenda, int Contato, int NroSolicitacao, int NroLancamento) {
    return dmGeralServer_->ExclusaoItemOS(Empresa, Revenda, Contato, NroSolicitacao, NroLancamento);
}

double TdmGeral::CalculaCustoFidelidade(int PEmpresa, int PRevenda, int Codigo_Interno, double Perc_Lote,
                                        bool pGeral) {
    return dmGeralServer_->CalculaCustoFidelidade(PEmpresa, PRevenda, Codigo_Interno, Perc_Lote, pGeral);
}

// The packet goes by reference, so what the server changes in it shows in the caller's own packet.
void TdmGeral::CalculaCustoFidelidadeDataset(TDataPacket& pCds) {
    dmGeralServer_->CalculaCustoFidelidadeDataset(pCds);
}

double TdmGeral::CalculaPrecoAcrescimo(int PEmpresa, int PRevenda, int PItemEstoque,
                                       const QString& PTipoTransacao, double PValor) {
    return dmGeralServer_->CalculaPrecoAcrescimo(PEmpresa, PRevenda, PItemEstoque, PTipoTransacao, PValor);
}

double TdmGeral::CalculaPrecoCusto(int Empresa, int Revenda, int ItemEstoque, const QString& TipoTransacao,
                                   int pCliente) {
    return dmGeralServer_->CalculaPrecoCusto(Empresa, Revenda, ItemEstoque, TipoTransacao, pCliente);
}
