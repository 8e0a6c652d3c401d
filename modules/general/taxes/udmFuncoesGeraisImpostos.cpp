// Client forwarders of the tax operations and the NF-e settings check of the general-functions pair.

#include "modules/general/functions/udmFuncoesGerais.h"
#include "modules/general/functions/udmFuncoesGeraisServer.h"
#include "modules/general/session/udmGeral.h"

namespace {

// Supplies the message callback that the ICMS calculations below hand to the server. It is null
// while dmGeral does not exist. The pointer is only borrowed from dmGeral, so it must be neither
// deleted nor kept beyond that object's life.
TJSONCallback* Mensagens() {
    return dmGeral ? dmGeral->cbMensagemGeral.get() : nullptr;
}

}  // namespace

// Like the other forwarders that go through dmFuncoesGeraisServer, this dereferences the global
// directly, so the server object must be created before the first call and outlive the last one.
bool TdmFuncoesGerais::EnquadramentoIPI(int pEmpresa, int pRevenda, const QString& pTipoTransacao, int pCodigo_tribut,
                                        int pCodCliente) {
    return dmFuncoesGeraisServer->EnquadramentoIPI(pEmpresa, pRevenda, pTipoTransacao, pCodigo_tribut, pCodCliente);
}

// The eight arguments are all text and go on in the same order. The compiler cannot notice two of
// them being swapped, so any change to the order has to be made on both sides together.
QString TdmFuncoesGerais::RetornaCSTIPI(const QString& PEmpresa, const QString& PRevenda,
                                        const QString& PTipoTransacao, const QString& PCFOP,
                                        const QString& PPessoaFisicaJurica, const QString& PComSemValorIPI,
                                        const QString& PPosicaoFiscal, const QString& PComSemBaseIPI) {
    return dmFuncoesGeraisServer->RetornaCSTIPI(PEmpresa, PRevenda, PTipoTransacao, PCFOP, PPessoaFisicaJurica,
                                                PComSemValorIPI, PPosicaoFiscal, PComSemBaseIPI);
}

QString TdmFuncoesGerais::RetornaCSTPisCofins(const QString& PEmpresa, const QString& PRevenda,
                                              const QString& PTipoTransacao, const QString& PCFOP,
                                              const QString& PPessoaFisicaJurica,
                                              const QString& PComSemValorPisCofins, const QString& PPosicaoFiscal,
                                              QString& sPfNatOperacaoCred, const QString& PComSemBasePisCofins,
                                              QString& sPfNAT_REC) {
    // Both outputs are emptied before the server runs, so a caller that reuses its variables from
    // item to item does not read the previous item's codes if nothing is written. The inputs are
    // references too, so a caller must not pass one string as both input and output: it would be
    // emptied before being read.
    sPfNatOperacaoCred.clear();
    sPfNAT_REC.clear();
    return dmFuncoesGeraisServer->RetornaCSTPisCofins(PEmpresa, PRevenda, PTipoTransacao, PCFOP, PPessoaFisicaJurica,
                                                      PComSemValorPisCofins, PPosicaoFiscal, sPfNatOperacaoCred,
                                                      PComSemBasePisCofins, sPfNAT_REC);
}

double TdmFuncoesGerais::BuscaAliquotaIR(int PCliente, const QString& PTipo) {
    return dmFuncoesGeraisServer->BuscaAliquotaIR(PCliente, PTipo);
}

double TdmFuncoesGerais::RetornaAliqFCPST(int pEmpresa, int pRevenda, int pCodCFO, int pCodCliente,
                                          const QString& pUFRevenda) {
    return dmFuncoesGeraisServer->RetornaAliqFCPST(pEmpresa, pRevenda, pCodCFO, pCodCliente, pUFRevenda);
}

// The four amounts come back through the reference parameters. Unlike the texts in
// RetornaCSTPisCofins, they are not reset here, so callers should give them a starting value and
// not count on this forwarder for a zero.
void TdmFuncoesGerais::RetornaBasePisCofinsRefNCM(int Empresa, int Revenda, const QString& UF,
                                                  const QString& TipoTransacao, int Cliente, int Tributacao,
                                                  const QString& TipoItem, const QString& UFForaMunicipio,
                                                  const QString& NCM, int PIndicadorPresenca, double& PBasePISRefNCM,
                                                  double& PBaseCOFINSRefNCM, double& PPctPisRefNCM,
                                                  double& PPctCofinsRefNCM) {
    dmFuncoesGeraisServer->RetornaBasePisCofinsRefNCM(Empresa, Revenda, UF, TipoTransacao, Cliente, Tributacao,
                                                      TipoItem, UFForaMunicipio, NCM, PIndicadorPresenca,
                                                      PBasePISRefNCM, PBaseCOFINSRefNCM, PPctPisRefNCM,
                                                      PPctCofinsRefNCM);
}

int TdmFuncoesGerais::RetornaIndTotCFOP(int pEmpresa, int pRevenda, int pCFOP) {
    return dmFuncoesGeraisServer->RetornaIndTotCFOP(pEmpresa, pRevenda, pCFOP);
}

// The customer's state is the only argument of this question and of the next two; no company or
// branch goes along with it.
bool TdmFuncoesGerais::RetornaICMSSTPelaDIFAL(const QString& pUFCliente) {
    return dmFuncoesGeraisServer->RetornaICMSSTPelaDIFAL(pUFCliente);
}

bool TdmFuncoesGerais::RetornaFCPCompoeICMSSTDIFAL(const QString& pUFCliente) {
    return dmFuncoesGeraisServer->RetornaFCPCompoeICMSSTDIFAL(pUFCliente);
}

bool TdmFuncoesGerais::CalculaStVeiculoNovoPorDIFAL(const QString& pUFCliente) {
    return dmFuncoesGeraisServer->CalculaStVeiculoNovoPorDIFAL(pUFCliente);
}

// Company, branch, number, counter, series and transaction type go together to identify the note.
// The number comes before the counter, and both are int, so a swap would compile.
QString TdmFuncoesGerais::BuscaOrigem(int PEmpresa, int PRevenda, int PNumeroNota, int PContador,
                                      const QString& PSerieNota, const QString& PTipoTransacao) {
    return dmFuncoesGeraisServer->BuscaOrigem(PEmpresa, PRevenda, PNumeroNota, PContador, PSerieNota, PTipoTransacao);
}

// The company travels as text here, unlike the int company of most neighbours, and no conversion
// is made on the way.
double TdmFuncoesGerais::BuscaValorCompraVeicUsado(const QString& pEmpresa, const QString& pVeiculo) {
    return dmFuncoesGeraisServer->BuscaValorCompraVeicUsado(pEmpresa, pVeiculo);
}

void TdmFuncoesGerais::TotalizaNF(TClientDataSet& cdsCapa) {
    TDataPacket capa = cdsCapa.Data();
    dmFuncoesGeraisServer->TotalizaNF(capa);
}

double TdmFuncoesGerais::CalculaICMSItem(int PCodigoItem, int PCodigoCliente, const QString& PCodigoTransacao,
                                         double PValLiquidoItem_I, int pEmpresa, int pRevenda,
                                         int PIndicadorPresenca) {
    // The caller does not supply the message callback; it is inserted here, between the item value
    // and the company. This makes the server's argument order differ from this method's. The
    // callback may be null, as Mensagens explains.
    return dmFuncoesGeraisServer->CalculaICMSItem(PCodigoItem, PCodigoCliente, PCodigoTransacao, PValLiquidoItem_I,
                                                  Mensagens(), pEmpresa, pRevenda, PIndicadorPresenca);
}

// The vehicle's tax code is given by the caller, where CalculaICMSItem receives only the item. The
// callback again goes in just before the company.
double TdmFuncoesGerais::CalculaICMSDesoneradoVeiculo(const QString& PVeiculo, int PCodigoCliente,
                                                      const QString& PCodigoTransacao, int PCodigoTributacaoVeiculo,
                                                      double PValLiquidoVeiculo, int pEmpresa, int pRevenda,
                                                      int PIndicadorPresenca) {
    return dmFuncoesGeraisServer->CalculaICMSDesoneradoVeiculo(PVeiculo, PCodigoCliente, PCodigoTransacao,
                                                               PCodigoTributacaoVeiculo, PValLiquidoVeiculo,
                                                               Mensagens(), pEmpresa, pRevenda, PIndicadorPresenca);
}

// No item or vehicle is named in this variant: the tax code and the operation code stand in their
// place. They are neighbouring int parameters, so a swapped pair would go unnoticed by the
// compiler.
double TdmFuncoesGerais::CalculaICMSDesoneradoDescLivre(int PCodigoCliente, const QString& PCodigoTransacao,
                                                        int PCodigoTributacao, int PCodigoOperacao,
                                                        double PValLiquidoVeiculo, int pEmpresa, int pRevenda,
                                                        int PIndicadorPresenca) {
    return dmFuncoesGeraisServer->CalculaICMSDesoneradoDescLivre(PCodigoCliente, PCodigoTransacao, PCodigoTributacao,
                                                                 PCodigoOperacao, PValLiquidoVeiculo, Mensagens(),
                                                                 pEmpresa, pRevenda, PIndicadorPresenca);
}

void TdmFuncoesGerais::CalculaValorICMSRetido(const TEntradaICMSRetido& Entrada, TResultadoICMSRetido& Saida) {
    // A static call through the class, so this works even when dmFuncoesGeraisServer has not been
    // created. Entrada is read-only, and the results are written to the caller's Saida.
    TdmFuncoesGeraisServer::CalculaValorICMSRetido(Entrada, Saida);
}

// Also static and independent of the server object. The first five values are inputs and the last
// three are written by reference. All eight are double, so the order is the only thing that tells
// them apart.
void TdmFuncoesGerais::CalculaValorICMSRetidoOP(double quantidade, double Base_ICMS_Operacao_Propria,
                                                double Valor_Total_Item, double Pct_Margem_Lucro,
                                                double Aliquota_ICMS_Ret, double& Basef_ICMS_Retido,
                                                double& Valor_ICMS_Retido, double& Valor_ICMS_Operacao_Propria) {
    TdmFuncoesGeraisServer::CalculaValorICMSRetidoOP(quantidade, Base_ICMS_Operacao_Propria, Valor_Total_Item,
                                                     Pct_Margem_Lucro, Aliquota_ICMS_Ret, Basef_ICMS_Retido,
                                                     Valor_ICMS_Retido, Valor_ICMS_Operacao_Propria);
}

// Nothing is returned and no parameter is an output, so the caller learns no result from the call
// itself.
void TdmFuncoesGerais::BuscaMediaImpostos(int pEmpresa, int pRevenda, int pItemestoque, TDateTime pDtaInicio,
                                          TDateTime pDtaFim, const QString& pPastaLog) {
    dmFuncoesGeraisServer->BuscaMediaImpostos(pEmpresa, pRevenda, pItemestoque, pDtaInicio, pDtaFim, pPastaLog);
}

QString TdmFuncoesGerais::RecalculaBasePisCofins(int pEmpresa, int pRevenda, TDateTime pDtaInicio, TDateTime pDtaFim,
                                                 const QString& pNumeroNota, const QString& pSerieNota,
                                                 const QString& pTransacoes, const QString& pDirEntradaXML,
                                                 QLabel* lblNomeProcesso_RecalculaBasePisCofins,
                                                 QProgressBar* pbProgressao_RecalculaBasePisCofins,
                                                 QWidget* pnlProgressao_RecalculaBasePisCofins) {
    // The label, progress bar and panel are passed on as plain pointers and remain the caller's
    // property, so they must stay alive until the call returns. Qt allows widgets to be used only
    // from the GUI thread, which is therefore where a call with real widgets belongs.
    return dmFuncoesGeraisServer->RecalculaBasePisCofins(
        pEmpresa, pRevenda, pDtaInicio, pDtaFim, pNumeroNota, pSerieNota, pTransacoes, pDirEntradaXML,
        lblNomeProcesso_RecalculaBasePisCofins, pbProgressao_RecalculaBasePisCofins,
        pnlProgressao_RecalculaBasePisCofins);
}

bool TdmFuncoesGerais::VerificaServidoNFeQOR(int pEmpresa, int pRevenda, QString& PDescrStatusNFE,
                                             QString& PStatusNFE, bool pEmissaoNfe, const QString& pTipoNota) {
    // Description and status are emptied first, so text left from an earlier check cannot be taken
    // for the answer to this one. The caller has to read the returned bool together with both
    // texts, since this forwarder adds no message of its own.
    PDescrStatusNFE.clear();
    PStatusNFE.clear();
    return dmFuncoesGeraisServer->VerificaServidoNFeQOR(pEmpresa, pRevenda, PDescrStatusNFE, PStatusNFE, pEmissaoNfe,
                                                        pTipoNota);
}
