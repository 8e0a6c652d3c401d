#pragma once
// The data-lake export of the general-functions server module: the settings of the company and
// branch, the six senders (body built on the caller's thread, posted from a background thread that
// holds its own copy of everything it needs and never touches the database), the sold-items and
// register body builders, and the hand-over of vehicles and labour to the data-lake library.

#include <QString>
#include <future>
#include <list>
#include <mutex>

#include "core/net/uDataLakeEnvio.h"
#include "platform/datetime/DateTime.h"

class TDataLakeServer {
public:
    TDataLakeServer() = default;
    ~TDataLakeServer();  // waits for the posts still running
    TDataLakeServer(const TDataLakeServer&) = delete;
    TDataLakeServer& operator=(const TDataLakeServer&) = delete;

    void EnviaSoldItemsDataLake(int pEmpresa, int pRevenda, int pNumeroNota, const QString& pSerieNota,
                                const QString& pTipoTransacao, int pContato, int pContador);
    void EnviaSoldItemsFullDataLake(int pEmpresa, int pRevenda, TDateTime pDtaInicio, TDateTime pDtaFim);
    void EnviaStoresDataLake(int pEmpresa, int pRevenda);
    void EnviaCustomersDataLake(int pEmpresa, int pRevenda, int pCliente);
    void EnviaItemEstoqueDataLake(int pEmpresa, int pRevenda, int pItemEstoque);
    void EnviaProductInventoriesDataLake(int pEmpresa, int pRevenda, TDateTime pDtaInicio, TDateTime pDtaFim);
    static bool UtilizaDataLake(int PEmpresa);
    // Through the data-lake library, on the caller's thread; its errors raise here.
    void EnviaVeiculoDataLake(int pEmpresa, int pRevenda, const QString& pVeiculo);
    void EnviaMaoDeObraDataLake(int pEmpresa, int pRevenda, int pServico);

    // The body builders; each reads the settings first. Empty when nothing is to be sent.
    QString MontaJsonSoldItemsDataLake(int pEmpresa, int pRevenda, int pNumeroNota, const QString& pSerieNota,
                                       const QString& pTipoTransacao, int pContato, int pContador,
                                       TCompostoDataLake& composto);
    QString MontaJsonSoldItemsFullDataLake(int pEmpresa, int pRevenda, TDateTime pDtaInicio, TDateTime pDtaFim);
    QString MontaJsonStoresDataLake(int pEmpresa, int pRevenda);
    QString MontaJsonCustomersDataLake(int pEmpresa, int pRevenda, int pCliente);
    QString MontaJsonProductsDataLake(int pEmpresa, int pRevenda, int pItemEstoque);
    QString MontaJsonProductInventoriesDataLake(int pEmpresa, int pRevenda, TDateTime pDtaInicio, TDateTime pDtaFim);

    // Reads the company's and branch's settings into Parametros; each builder calls it first.
    void BuscaParametrosDataLake(int pEmpresa, int pRevenda);
    // Waits until every post started so far has ended.
    void AguardaEnvios();

    TParametrosDataLake Parametros;

private:
    // Starts the post of a non-empty body on a background thread with a copy of what it needs.
    void Envia(const QString& operacao, const QString& corpo, const TCompostoDataLake& composto,
               bool dataDoEnvio, TDateTime dataReferencia);
    // The records of one invoice, comma-separated; the composite is built when it comes in empty
    // and wanted.
    QString MontaJsonVendasDataLake(int pEmpresa, int pRevenda, int pNumeroNota, int pContato,
                                    const QString& pSerieNota, const QString& pTipoTransacao, int pContador,
                                    TCompostoDataLake* composto);

    std::mutex trava_;
    std::list<std::future<void>> envios_;
};
