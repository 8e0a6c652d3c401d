#pragma once
// The fiscal printer (ECF) control of a cash desk and the fiscal-module sale calls of the
// general-functions server module. The registered printer and its Z reductions stand for the
// device; the printer's control file "Imp_<last four of the serial>.txt" in the desk's folder holds
// the enciphered serial, the enciphered grand total and the program-files code.

#include <QString>

class TJSONCallback;

namespace EcfServer {

// Whether the desk may issue documents; false with the reason through the callback. PCaixa is the
// desk's number (one that is not a number finds no desk).
bool ImpressoraFiscalOK(const QString& PCaixa, TJSONCallback* cbPfMensagem);
// Whether the printer's counters allow the control file to be rebuilt (PSerieOuValor "S" serial,
// "V" values).
bool PodeRecomporArquivoEcfSC(int PContadorReducaoZ, int PContadorCRO, double PVendaBruta, const QString& PConteudo,
                              const QString& PSerieOuValor, const QString& PImpressora);
// Writes the control file: a missing serial line, the grand total and the current program code.
// The new file is written beside the old one and then takes its place.
void AtualizaVendaBrutaEcf(const QString& PPastaArqCriptECF, const QString& PSerieECF, double PGrandeTotal);
// The counters of the printer's last Z reduction as text, "0" without one; the date as date-time
// text (the zero date without one).
void RetornaDadosUltimaRedZQuelta(const QString& Pimpressora, QString& PDataReducao, QString& PUltimaContadorReducaoZ,
                                  QString& PUltimaContadorCOO, QString& PUltimaContadorCRO,
                                  QString& PUltimaVendaBruta);
// The control file of a serial in the folder.
QString ArquivoControleEcf(const QString& pasta, const QString& serie);
// The plain form of a grand total in the control file: two decimals without the comma, 18 digits.
QString GrandeTotalEcf(double valor);

// Starts a card sale on the fiscal-module integrator; true only when the sale started (the
// integrator gave a client reference).
bool IniciaVendaSatKelb(int pEmpresa, int pRevenda, const QString& pEstabelecimento, const QString& pSerialPos,
                        const QString& pCnpj, double pIcmsBaseSAT, double pValorTotalVenda,
                        QString& pReferenciaClient, QString& pIdPagamento, const QString& pGuidPOS);
// Stores the reconciliation identifiers of a CF-e in the payment conditions of the sale.
bool ConciliarCFeMFE(int pEmpresa, int pRevenda, int pOperacao, const QString& pChave, TJSONCallback* cbPfMensagem);

}  // namespace EcfServer
