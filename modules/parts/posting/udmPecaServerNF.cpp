// The server operations of the parts pair that post invoices into stock and adjust it.

#include <QDir>
#include <QFile>
#include <memory>
#include <nlohmann/json.hpp>

#include "core/messages/QORUtilsMensagens.h"
#include "core/context/uAplicacao.h"
#include "core/connection/udmConexao.h"
#include "modules/general/functions/udmFuncoesGeraisServer.h"
#include "modules/parts/posting/uTransacionaNF.h"
#include "modules/parts/module/udmPecaServer.h"
#include "platform/libs/SiblingLibrary.h"
#include "platform/data/Params.h"
#include "platform/sql/SQLConnection.h"
#include "platform/text/Exceptions.h"
#include "siblings/VIRedad02/VIRedad02.h"

namespace {

const QString kSavepointNF = QStringLiteral("PECA_TRANSACIONA_NF");

// Turns a text buffer filled by the library into a QString and gives the buffer back through the
// library's own release function. The copy must come first, because the memory is not ours after
// libera. The length comes from Tamanho, so no terminator is needed, and a null Dados yields an
// empty string.
QString TextoLiberado(SBTexto& texto, void (*libera)(SBTexto*)) {
    const QString resultado = texto.Dados != nullptr
                                  ? QString(reinterpret_cast<const QChar*>(texto.Dados), texto.Tamanho)
                                  : QString();
    libera(&texto);
    return resultado;
}

// Bridges the library's plain function pointer to the caller's callback object, which travels as
// the untyped context. The context must therefore be a TJSONCallback pointer or null, and null
// simply answers 1.
int32_t Progresso(void* contexto, VRTextoIn mensagem) {
    auto* callback = static_cast<TJSONCallback*>(contexto);
    if (callback == nullptr) {
        return 1;
    }
    const QString texto = mensagem.Dados != nullptr
                              ? QString(reinterpret_cast<const QChar*>(mensagem.Dados), mensagem.Tamanho)
                              : QString();
    const nlohmann::json resposta = callback->Execute(texto.toStdString());
    // Only an explicit JSON false becomes 0. A true, a null, a number or the string "false" all
    // give 1, so a callback with no meaningful reply does not have to return anything special.
    return resposta.is_boolean() && !resposta.get<bool>() ? 0 : 1;
}

}  // namespace

// Runs one invoice posting through TTransacionaNF and translates its outcome into a code: 0 when
// posted, 3 for an unreadable date or an unexpected exception, and the code carried by EParadaNF
// when the run stops itself. The text for every non-zero result is left in sPbMensagemTran, which
// is cleared on entry.
int TdmPecaServer::Transaciona_Nota_Fiscal(TSQLConnection* conexao, int Empresa, int Revenda, double NotaFiscal,
                                           const QString& SerieNotaFiscal, const QString& Transacao, int Contador,
                                           const QString&, const QString& Operacao,
                                           const QString& Dta_Processamento, TJSONCallback*,
                                           const QString& TipoPeca, bool AProcessaEstoqueTerceiros) {
    sPbMensagemTran.clear();
    TSQLConnection& alvo = conexao != nullptr ? *conexao : *dmConexao->SQLConnection;
    TDateTime processamento = 0;
    // The date is checked before the block is opened, so this early return leaves nothing to undo.
    if (!TryStrToDateTime(Dta_Processamento, processamento)) {
        sPbMensagemTran = QStringLiteral("Data de processamento [%1] inválida.").arg(Dta_Processamento);
        return 3;
    }
    // Built outside the try because the last catch still needs it, to ask for the text of the
    // failed statements.
    TTransacionaNF run(alvo, *this, {Empresa, Revenda, NotaFiscal, SerieNotaFiscal, Transacao, Contador}, Operacao,
                       processamento, TipoPeca, AProcessaEstoqueTerceiros);
    // Must be read before the block is created, since it has to describe the connection as the
    // caller handed it over.
    const bool propria = !alvo.InTransaction();
    Pecas::TBlocoAplicacao bloco(alvo, kSavepointNF);
    try {
        run.Executa();
        bloco.Confirma();
        // Notices join the member queue only after Confirma, so a posting that was undone never
        // leaves an SMS behind.
        avisosSMS_.insert(avisosSMS_.end(), run.AvisosSMS().begin(), run.AvisosSMS().end());
        // When the caller already had a transaction open, the invoice may still be rolled back, so
        // the notices stay queued until EnviaAvisosSMS is called after the outer commit.
        if (propria) {
            EnviaAvisosSMS();
        }
        return 0;
    } catch (const EParadaNF& parada) {
        // A deliberate stop is undone like any failure but keeps its own code and message, and
        // writes nothing to the log file.
        bloco.Desfaz();
        sPbMensagemTran = parada.Mensagem;
        return parada.Resultado;
    } catch (const std::exception& erro) {
        bloco.Desfaz();
        // The platform's Exception carries its text as a QString through Message(). Other standard
        // exceptions offer only bytes, which are read as UTF-8.
        sPbMensagemTran = dynamic_cast<const Exception*>(&erro) != nullptr
                              ? static_cast<const Exception&>(erro).Message()
                              : QString::fromUtf8(erro.what());
        // Written once the run is undone: the note names the statements of a posting that left nothing.
        GravaLogIntegraPecas(run.TextoFalha());
        return 3;
    }
}

// Sends the SMS notices queued by earlier postings. Each notice is checked against the database
// first, so it goes out only for an invoice that is really there and finished.
void TdmPecaServer::EnviaAvisosSMS() {
    std::vector<TAvisoSMS> avisos;
    // The swap empties the member queue before anything is sent, so a second call, or one made
    // after an exception halfway, cannot send the same notice twice. Notices skipped below are not
    // queued again.
    avisos.swap(avisosSMS_);
    // Uses the shared data module when it exists, otherwise a temporary one that proprio owns and
    // destroys on return. The raw pointer geral never owns anything, so it must not be deleted.
    // AcertaEstoque follows the same pattern.
    std::unique_ptr<TdmFuncoesGeraisServer> proprio;
    TdmFuncoesGeraisServer* geral = dmFuncoesGeraisServer;
    if (geral == nullptr) {
        proprio = std::make_unique<TdmFuncoesGeraisServer>();
        geral = proprio.get();
    }
    TSQLConnection& conexao = *dmConexao->SQLConnection;
    for (const TAvisoSMS& aviso : avisos) {
        TParams chave;
        chave.CreateParam(ftInteger, QStringLiteral("EMPRESA")).Value = aviso.Empresa;
        chave.CreateParam(ftInteger, QStringLiteral("REVENDA")).Value = aviso.Revenda;
        chave.CreateParam(ftFloat, QStringLiteral("NOTA")).Value = aviso.NotaFiscal;
        chave.CreateParam(ftString, QStringLiteral("SERIE")).Value = aviso.Serie;
        chave.CreateParam(ftString, QStringLiteral("TRANSACAO")).Value = aviso.Transacao;
        chave.CreateParam(ftInteger, QStringLiteral("CONTADOR")).Value = aviso.Contador;
        // The header must exist with STATUS F. If the outer transaction was rolled back after the
        // notice was queued, no such row is found and the notice is dropped.
        auto postada = conexao.OpenCursor(
            QStringLiteral("select 1 from FAT_MOVIMENTO_CAPA where EMPRESA = :EMPRESA and REVENDA = :REVENDA and "
                           "NUMERO_NOTA_FISCAL = :NOTA and SERIE_NOTA_FISCAL = :SERIE and TIPO_TRANSACAO = "
                           ":TRANSACAO and CONTADOR = :CONTADOR and STATUS = 'F'"),
            &chave);
        if (!postada->Next()) {
            continue;
        }
        // Releases the cursor before the SMS helpers run their own work.
        postada.reset();
        if (!geral->UsaSMS(aviso.Empresa, aviso.Revenda) ||
            !geral->SMSConfigurado(aviso.Empresa, aviso.Revenda, QStringLiteral("P"), QString())) {
            continue;
        }
        int pais = 0, ddd = 0;
        qint64 celular = 0;
        // The area code and the mobile number must both be positive, so a customer with ddd 0 gets
        // no message even if a number was found. The country code is passed on without a check.
        if (geral->SMSCliente(aviso.Cliente, pais, ddd, celular) && ddd > 0 && celular > 0) {
            geral->GeraContatoSMS(aviso.Cliente, pais, ddd, celular, QStringLiteral("P"), aviso.Descricao, false,
                                  nullptr, QString(), 0, 0, 0, 0, 0, 0, QString(), QString());
        }
    }
}

// Assigns an order number to the pending workshop requests of one item, oldest first, until the
// ordered quantity is used up. Company and dealership come from the global Aplicacao, not from the
// arguments. Having no pending request is not an error and returns true.
bool TdmPecaServer::AtualizaPedidoVolvo(int iPvCodItem, const QString& sPvPedido, double dPfQuantidade,
                                        TSQLConnection* conexao) {
    TSQLConnection& alvo = conexao != nullptr ? *conexao : *dmConexao->SQLConnection;
    auto parametros = [&](std::initializer_list<std::pair<const char*, QVariant>> valores) {
        TParams params;
        for (const auto& [nome, valor] : valores) {
            params.CreateParam(ftUnknown, QString::fromLatin1(nome)).Value = valor;
        }
        return params;
    };
    Pecas::TBlocoAplicacao bloco(alvo, QStringLiteral("PECA_PEDIDO_VOLVO"));
    try {
        const TParams chave = parametros({{"EMPRESA", Aplicacao->Empresa},
                                          {"REVENDA", Aplicacao->Revenda},
                                          {"ITEM", iPvCodItem}});
        // Only requests with no order yet, in status 3 or 6, and with a matching purchase order
        // row for the same contact and item are candidates. The sort order decides who is served
        // first when the quantity does not cover everyone.
        auto cursor = alvo.OpenCursor(
            QStringLiteral("select P.CONTATO, P.QUANTIDADE from OFI_PECA_PENDENTE P where P.EMPRESA = :EMPRESA and "
                           "P.REVENDA = :REVENDA and P.ITEM_ESTOQUE = :ITEM and P.PEDIDO is null and "
                           "P.STATUS_PROVIDENCIA in ('3', '6') and exists (select 1 from PEC_PECA_ORDEM_COMPRA O where "
                           "O.EMPRESA = P.EMPRESA and O.REVENDA = P.REVENDA and O.CONTATO = P.CONTATO and "
                           "O.ITEM_ESTOQUE = P.ITEM_ESTOQUE) order by P.DTA_INCLUSAO, P.CONTATO, P.CONTADOR"),
            &chave);
        std::vector<std::pair<QVariant, double>> pendentes;
        while (cursor->Next()) {
            pendentes.emplace_back(cursor->Value(0), cursor->Value(1).toDouble());
        }
        // The list is complete by now, so the cursor is closed before the updates use the same
        // connection.
        cursor.reset();
        double restante = dPfQuantidade;
        for (const auto& [contato, quantidade] : pendentes) {
            // The test looks at what is left before each request, so the last one served may be
            // covered only in part. With 10 ordered and requests of 4, 5, 3 and 2, the remainder
            // goes 10, 6, 1, -2: the third request still gets the order and the fourth is left
            // open.
            if (restante <= 0) {
                break;
            }
            const TParams valores = parametros({{"EMPRESA", Aplicacao->Empresa},
                                                {"REVENDA", Aplicacao->Revenda},
                                                {"ITEM", iPvCodItem},
                                                {"CONTATO", contato},
                                                {"PEDIDO", sPvPedido}});
            // The update matches by contact and item, so it marks every open row of that pair at
            // once. The PEDIDO is null condition keeps an order number already assigned from being
            // overwritten.
            alvo.Execute(QStringLiteral("update OFI_PECA_PENDENTE set PEDIDO = :PEDIDO, REVENDA_PEDIDO = :REVENDA where "
                                        "EMPRESA = :EMPRESA and REVENDA = :REVENDA and CONTATO = :CONTATO and "
                                        "ITEM_ESTOQUE = :ITEM and PEDIDO is null"),
                         &valores);
            restante -= quantidade;
        }
        bloco.Confirma();
        return true;
    } catch (const std::exception& erro) {
        bloco.Desfaz();
        // Besides the false result, the failure is flagged in bPvErro and explained in
        // sPbMensagemTran.
        bPvErro = true;
        sPbMensagemTran = dynamic_cast<const Exception*>(&erro) != nullptr
                              ? static_cast<const Exception&>(erro).Message()
                              : QString::fromUtf8(erro.what());
        return false;
    }
}

// Writes the diagnostic text next to the executable, or in the current directory when no
// application folder is known. The null test on Aplicacao lets it work without an application
// context.
void TdmPecaServer::GravaLogIntegraPecas(const QString& pTexto) {
    const QString pasta = Aplicacao && !Aplicacao->PastaExecutavel.isEmpty() ? Aplicacao->PastaExecutavel
                                                                            : QDir::currentPath();
    QFile arquivo(QDir(pasta).filePath(QStringLiteral("integrapecas.txt")));
    // Truncate means the file holds only the latest failure, as each call replaces the previous
    // text. If the file cannot be opened the text is dropped without an error, so logging never
    // changes the result of the posting that called it.
    if (arquivo.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        arquivo.write(pTexto.toUtf8());
    }
}

// Adjusts the stock of one item through the VIRedad02 library and then refreshes its tax average.
// Unlike the complete adjustment below, it reports failure by throwing.
void TdmPecaServer::AcertaEstoque(int pEmpresa, int pRevenda, int pItemEstoque, const QString& pDataReferecia,
                                  bool AProcessaEstoqueTerceiros) {
    // Has to succeed before any entry point is looked up through Biblioteca().
    if (!AtualizaTAplicacaoPecas02()) {
        throw Exception(QStringLiteral("A biblioteca VIRedad02 não está ativa."));
    }
    const TDateTime referencia = StrToDateTime(pDataReferecia);
    // Starts as null and zero so that TextoLiberado reads an empty text if the library leaves it
    // untouched.
    SBTexto erro{nullptr, 0};
    // The entry is found by name, so the compiler cannot compare this signature with the
    // library's. Argument order, integer widths and the double used for the date must be kept in
    // step by hand. The boolean crosses as 1 or 0.
    const int32_t feito = Biblioteca().Export<int32_t (*)(SBTexto*, int32_t, int32_t, int32_t, int32_t, double, int32_t,
                                                          int32_t)>("DLL_AcertaEstoque")(
        &erro, static_cast<int32_t>(iPvIDSessao), pEmpresa, pRevenda, pItemEstoque, referencia,
        AProcessaEstoqueTerceiros ? 1 : 0, 0);
    // The message is copied and its buffer released before the result is tested, because the throw
    // below would otherwise skip the release.
    const QString motivo = TextoLiberado(erro, Biblioteca().Export<void (*)(SBTexto*)>("DLL_Libera"));
    if (feito == 0) {
        throw Exception(motivo);
    }
    // The item's moving average of stock taxes follows its adjusted stock.
    std::unique_ptr<TdmFuncoesGeraisServer> proprio;
    TdmFuncoesGeraisServer* geral = dmFuncoesGeraisServer;
    if (geral == nullptr) {
        proprio = std::make_unique<TdmFuncoesGeraisServer>();
        geral = proprio.get();
    }
    // Reached only after a successful adjustment, since the average has to be computed from the
    // corrected stock.
    geral->BuscaMediaImpostos(pEmpresa, pRevenda, pItemEstoque, referencia, referencia, QString());
}

// Same operation on the default connection; all the work and the meaning of plog are in
// AcertaEstoqueCompletoC.
bool TdmPecaServer::AcertaEstoqueCompleto(int pEmpresa, int pRevenda, const QString& pDataInicial,
                                          const QString& pDataFinal, bool pMostraNegativo, bool pComprometido,
                                          bool pAtualizaSaldos, bool pAtualizaDemandas,
                                          const QString& pTransacoesDesconsiderar, bool pCombinadoComPisCofins,
                                          bool pVendaFutura, bool pEntregaFutura, bool pArmazem,
                                          TJSONCallback* cbPfMensagem, int pItemEstoque, bool pTodoEstoque,
                                          QVariant& plog) {
    return AcertaEstoqueCompletoC(dmConexao->SQLConnection, pEmpresa, pRevenda, pDataInicial, pDataFinal,
                                  pMostraNegativo, pComprometido, pAtualizaSaldos, pAtualizaDemandas,
                                  pTransacoesDesconsiderar, pCombinadoComPisCofins, pVendaFutura, pEntregaFutura,
                                  pArmazem, cbPfMensagem, pItemEstoque, pTodoEstoque, plog);
}

// Runs the full stock adjustment in the library over a date range, on the given connection. When
// the library cannot be prepared it returns false at once and plog keeps whatever the caller had
// in it.
bool TdmPecaServer::AcertaEstoqueCompletoC(TSQLConnection* pConexao, int pEmpresa, int pRevenda,
                                           const QString& pDataInicial, const QString& pDataFinal,
                                           bool pMostraNegativo, bool pComprometido, bool pAtualizaSaldos,
                                           bool pAtualizaDemandas, const QString& pTransacoesDesconsiderar,
                                           bool pCombinadoComPisCofins, bool pVendaFutura, bool pEntregaFutura,
                                           bool pArmazem, TJSONCallback* cbPfMensagem, int pItemEstoque,
                                           bool pTodoEstoque, QVariant& plog) {
    if (!AtualizaTAplicacaoPecas02(pConexao)) {
        return false;
    }
    const TDateTime inicio = StrToDateTime(pDataInicial);
    const TDateTime fim = StrToDateTime(pDataFinal);
    // Two separate answers come back: the return value tells whether the call itself went through,
    // and this one holds the outcome of the adjustment.
    int32_t resultado = 0;
    SBTexto erro{nullptr, 0};
    SBTexto log{nullptr, 0};
    auto entrada = Biblioteca().Export<int32_t (*)(int32_t*, SBTexto*, int32_t, int32_t, int32_t, double, double,
                                                   int32_t, int32_t, int32_t, int32_t, SBTextoIn, int32_t, int32_t,
                                                   int32_t, int32_t, VRProgresso, void*, int32_t, int32_t, SBTexto*,
                                                   int32_t)>("DLL_AcertaEstoqueCompleto");
    // This is a view into the QString's own UTF-16 buffer, not a copy, with the length in UTF-16
    // units. It stays valid because the parameter outlives the call and is not modified meanwhile.
    const SBTextoIn transacoes{reinterpret_cast<const char16_t*>(pTransacoesDesconsiderar.utf16()),
                               static_cast<int32_t>(pTransacoesDesconsiderar.size())};
    // Progresso and cbPfMensagem must be passed as a pair: the library hands the second back as
    // the context of the first. The callback object therefore has to stay alive until this call
    // returns.
    const int32_t feito = entrada(&resultado, &erro, static_cast<int32_t>(iPvIDSessao), pEmpresa, pRevenda, inicio,
                                  fim, pMostraNegativo, pComprometido, pAtualizaSaldos, pAtualizaDemandas,
                                  transacoes, pCombinadoComPisCofins, pVendaFutura, pEntregaFutura, pArmazem,
                                  &Progresso, cbPfMensagem, pItemEstoque, pTodoEstoque, &log, 0);
    auto libera = Biblioteca().Export<void (*)(SBTexto*)>("DLL_Libera");
    // Both buffers are released whatever the result, since either may have been filled.
    const QString motivo = TextoLiberado(erro, libera);
    const QString texto = TextoLiberado(log, libera);
    // A completed call gives the log and a failed one gives the error text. With feito 1 and
    // resultado 0 the method returns false but plog holds the log, so the caller cannot treat plog
    // as an error message just because the result is false.
    plog = feito != 0 ? QVariant(texto) : QVariant(motivo);
    return feito != 0 && resultado != 0;
}
