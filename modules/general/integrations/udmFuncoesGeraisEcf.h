#pragma once
// The client side of the fiscal printer control and the fiscal-module sale calls: the general
// message callback for the server's messages, the Z reduction's date as a moment.

#include <QString>

#include "platform/datetime/DateTime.h"

namespace EcfCliente {

bool ImpressoraFiscalOK(const QString& PCaixa);
bool PodeRecomporArquivoEcfSC(int PContadorReducaoZ, int PContadorCRO, double PVendaBruta, const QString& PConteudo,
                              const QString& PSerieOuValor, const QString& PImpressora);
void AtualizaVendaBrutaEcf(const QString& PPastaArqCriptECF, const QString& PSerieECF, double PGrandeTotal);
void RetornaDadosUltimaRedZQuelta(const QString& Pimpressora, TDateTime& PDataReducao,
                                  QString& PUltimaContadorReducaoZ, QString& PUltimaContadorCOO,
                                  QString& PUltimaContadorCRO, QString& PUltimaVendaBruta);
bool IniciaVendaSatKelb(int pEmpresa, int pRevenda, const QString& pEstabelecimento, const QString& pSerialPos,
                        const QString& pCnpj, double pIcmsBaseSAT, double pValorTotalVenda,
                        QString& pReferenciaClient, QString& pIdPagamento, const QString& pGuidPOS);
bool ConciliarCFeMFE(int pEmpresa, int pRevenda, int pOperacao, const QString& pChave);

}  // namespace EcfCliente
