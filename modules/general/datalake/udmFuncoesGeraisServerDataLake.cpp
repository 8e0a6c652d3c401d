// The data-lake senders and settings of the general-functions server module.

#include "modules/general/datalake/udmFuncoesGeraisServerDataLake.h"

#include <chrono>
#include <functional>

#include "core/context/uAplicacao.h"
#include "core/connection/udmConexao.h"
#include "platform/libs/SiblingLibrary.h"
#include "platform/libs/SiblingText.h"
#include "siblings/VornDmsDlkNFePdt/VornDmsDlkNFePdt.h"

namespace {

const QString kBibliotecaDataLake = QStringLiteral("VornDmsDlkNFePdt");

// An error text a library export wrote, raised as the caller's error.
void ChamaBiblioteca(const char* entrada, const std::function<int32_t(SBTexto*)>& chamada) {
    // An export answers 0 for failure and may leave a text in erro. Without a text the message is
    // built from the entry name, for instance "Falha em EnviaDLVeiculo.".
    TSiblingLibrary& biblioteca = TSiblingLibrary::Bind(kBibliotecaDataLake);
    TSiblingText erro(biblioteca);
    if (chamada(erro.Out()) == 0)
        throw Exception(erro.Text().isEmpty() ? QStringLiteral("Falha em %1.").arg(QLatin1String(entrada))
                                              : erro.Text());
}

}  // namespace

TDataLakeServer::~TDataLakeServer() {
    // Keeps destruction from going on while a post is still running.
    AguardaEnvios();
}

void TDataLakeServer::AguardaEnvios() {
    // The list is swapped out under the lock and waited on outside it, so Envia can still add
    // posts from another thread meanwhile. Those later posts are not part of this wait.
    std::list<std::future<void>> envios;
    {
        const std::lock_guard<std::mutex> guarda(trava_);
        envios.swap(envios_);
    }
    for (auto& envio : envios)
        envio.wait();
}

void TDataLakeServer::BuscaParametrosDataLake(int pEmpresa, int pRevenda) {
    // The leading :: is needed because the member of the same name hides the free function. The
    // settings are replaced as a whole, so Parametros describes the company and branch of the last
    // call.
    Parametros = ::BuscaParametrosDataLake(*dmConexao->SQLConnection, pEmpresa, pRevenda);
}

void TDataLakeServer::Envia(const QString& operacao, const QString& corpo, const TCompostoDataLake& composto,
                            bool dataDoEnvio, TDateTime dataReferencia) {
    // An empty body means the builder found no records, so no thread is started.
    if (corpo.isEmpty())
        return;
    // Built on the caller's thread because it reads Parametros, which the next builder overwrites.
    // The finished object is then moved into the task, so the thread shares nothing with this
    // instance.
    TEnvioDataLake envio = EnvioDataLake(Parametros, operacao, corpo);
    envio.Composto = composto;
    envio.DataReferenciaDoEnvio = dataDoEnvio;
    envio.DataReferencia = dataReferencia;
    // A failed post is logged by the post itself; the future keeps any other failure to itself.
    auto post = std::async(std::launch::async, [envio = std::move(envio)] { EnviaJsonDataLake(envio); });
    const std::lock_guard<std::mutex> guarda(trava_);
    // Finished posts are dropped here so that the list does not grow with each send. Only ready
    // futures may be erased: destroying a std::async future that is still running blocks until it
    // ends, and would do so with the lock held.
    envios_.remove_if([](const std::future<void>& f) {
        return f.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    });
    // The future has to be stored; letting it go out of scope would make Envia wait for its own
    // post.
    envios_.push_back(std::move(post));
}

void TDataLakeServer::EnviaSoldItemsDataLake(int pEmpresa, int pRevenda, int pNumeroNota, const QString& pSerieNota,
                                             const QString& pTipoTransacao, int pContato, int pContador) {
    // The builder receives composto by reference, and it then travels with the body in the same
    // send.
    TCompostoDataLake composto;
    const QString corpo = MontaJsonSoldItemsDataLake(pEmpresa, pRevenda, pNumeroNota, pSerieNota, pTipoTransacao,
                                                     pContato, pContador, composto);
    Envia(QStringLiteral("sold-items"), corpo, composto, true, 0);
}

void TDataLakeServer::EnviaSoldItemsFullDataLake(int pEmpresa, int pRevenda, TDateTime pDtaInicio,
                                                 TDateTime pDtaFim) {
    // The body argument is evaluated before Envia starts, so the Parametros that Envia reads are
    // the ones this builder has just loaded. The other one-line senders rely on the same order.
    Envia(QStringLiteral("sold-items"), MontaJsonSoldItemsFullDataLake(pEmpresa, pRevenda, pDtaInicio, pDtaFim), {},
          true, 0);
}

void TDataLakeServer::EnviaStoresDataLake(int pEmpresa, int pRevenda) {
    Envia(QStringLiteral("stores"), MontaJsonStoresDataLake(pEmpresa, pRevenda), {}, true, 0);
}

void TDataLakeServer::EnviaCustomersDataLake(int pEmpresa, int pRevenda, int pCliente) {
    Envia(QStringLiteral("customers"), MontaJsonCustomersDataLake(pEmpresa, pRevenda, pCliente), {}, true, 0);
}

void TDataLakeServer::EnviaItemEstoqueDataLake(int pEmpresa, int pRevenda, int pItemEstoque) {
    Envia(QStringLiteral("products"), MontaJsonProductsDataLake(pEmpresa, pRevenda, pItemEstoque), {}, true, 0);
}

void TDataLakeServer::EnviaProductInventoriesDataLake(int pEmpresa, int pRevenda, TDateTime pDtaInicio,
                                                      TDateTime pDtaFim) {
    // The only sender that passes false and a reference date of its own: pDtaFim, the same date
    // the builder writes into the rows it marks.
    Envia(QStringLiteral("product-inventories"),
          MontaJsonProductInventoriesDataLake(pEmpresa, pRevenda, pDtaInicio, pDtaFim), {}, false, pDtaFim);
}

bool TDataLakeServer::UtilizaDataLake(int) {
    // The answer is the same for every company; the argument is not looked at.
    return true;
}

void TDataLakeServer::EnviaVeiculoDataLake(int pEmpresa, int pRevenda, const QString& pVeiculo) {
    const QString tecnologia = QStringLiteral("CLIENTSERVER");
    // Bypasses Parametros, Envia and the list of posts. The lambda may capture by reference
    // because ChamaBiblioteca runs it before returning.
    ChamaBiblioteca("EnviaDLVeiculo", [&](SBTexto* erro) {
        // decltype takes the signature from the library's header without linking to the function,
        // so the call through the loaded export stays in step with that declaration.
        return TSiblingLibrary::Bind(kBibliotecaDataLake)
            .Export<decltype(&::EnviaDLVeiculo)>("EnviaDLVeiculo")(erro, dmConexao->SQLConnection,
                                                                   SiblingTextArg(tecnologia), pEmpresa, pRevenda,
                                                                   SiblingTextArg(pVeiculo));
    });
}

void TDataLakeServer::EnviaMaoDeObraDataLake(int pEmpresa, int pRevenda, int pServico) {
    const QString tecnologia = QStringLiteral("CLIENTSERVER");
    // Same hand-over as EnviaVeiculoDataLake, with the service number passed as an integer instead
    // of a text.
    ChamaBiblioteca("EnviaDLMaoDeObra", [&](SBTexto* erro) {
        return TSiblingLibrary::Bind(kBibliotecaDataLake)
            .Export<decltype(&::EnviaDLMaoDeObra)>("EnviaDLMaoDeObra")(erro, dmConexao->SQLConnection,
                                                                       SiblingTextArg(tecnologia), pEmpresa,
                                                                       pRevenda, pServico);
    });
}
