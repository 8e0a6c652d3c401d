// The client forwarders of the posting into stock, the stock adjustments and the counter attendance, and
// the counter line the client writes itself.

#include "core/messages/QORUtilsMensagens.h"
#include "modules/general/session/udmGeral.h"
#include "modules/parts/module/udmPeca.h"
#include "modules/parts/module/uComandosPeca.h"
#include "modules/parts/module/udmPecaServer.h"

// Passes calls on posting, stock, month closing, classification and the counter to dmPecaServer
// and hands back its answer unchanged. The forwarders hold no rules of their own: they turn dates
// into text in several calls and lend a message callback where the server method takes one. None
// of them tests dmPecaServer, so it must be set before the first call. GravaItemBalcao is the
// exception, running its own SQL inside an application block through the Pecas helpers.
int TdmPeca::Transaciona_Nota_Fiscal(TSQLConnection* conexao, int Empresa, int Revenda, double NotaFiscal,
                                     const QString& SerieNotaFiscal, const QString& Transacao, int Contador,
                                     const QString& BancoDados, const QString& Operacao, TDateTime Dta_Processamento,
                                     const QString& TipoPeca, bool AProcessaEstoqueTerceiros) {
    // The processing date travels as text, and the callback sits between it and TipoPeca, a place
    // the client signature does not have. Keep that order when adding a parameter.
    return dmPecaServer->Transaciona_Nota_Fiscal(conexao, Empresa, Revenda, NotaFiscal, SerieNotaFiscal, Transacao,
                                                 Contador, BancoDados, Operacao, DateTimeToStr(Dta_Processamento),
                                                 cbMensagemUtils.get(), TipoPeca, AProcessaEstoqueTerceiros);
}

void TdmPeca::EnviaAvisosSMS() {
    dmPecaServer->EnviaAvisosSMS();
}

void TdmPeca::AcertaEstoque(int pEmpresa, int pRevenda, int pItemEstoque, TDateTime pDataReferecia,
                            bool AProcessaEstoqueTerceiros) {
    // The reference date is turned into text with DateTimeToStr, so the server method receives a
    // string, not a TDateTime.
    dmPecaServer->AcertaEstoque(pEmpresa, pRevenda, pItemEstoque, DateTimeToStr(pDataReferecia),
                                AProcessaEstoqueTerceiros);
}

bool TdmPeca::AcertaEstoqueCompleto(int pEmpresa, int pRevenda, TDateTime pDataInicial, TDateTime pDataFinal,
                                    bool pMostraNegativo, bool pComprometido, bool pAtualizaSaldos,
                                    bool pAtualizaDemandas, const QString& pTransacoesDesconsiderar,
                                    bool pCombinadoComPisCofins, bool pVendaFutura, bool pEntregaFutura,
                                    bool pArmazem, int pItemEstoque, bool pTodoEstoque, QVariant& plog) {
    // The callback goes in before pItemEstoque, so the two parameter lists do not line up one to
    // one. plog is passed on by non-const reference, which lets the server method write into the
    // caller's variant.
    return dmPecaServer->AcertaEstoqueCompleto(pEmpresa, pRevenda, DateTimeToStr(pDataInicial),
                                               DateTimeToStr(pDataFinal), pMostraNegativo, pComprometido,
                                               pAtualizaSaldos, pAtualizaDemandas, pTransacoesDesconsiderar,
                                               pCombinadoComPisCofins, pVendaFutura, pEntregaFutura, pArmazem,
                                               cbMensagemUtils.get(), pItemEstoque, pTodoEstoque, plog);
}

QString TdmPeca::EncerraMes(const QString& sPEmpRev) {
    return dmPecaServer->EncerraMes(sPEmpRev, cbMensagemUtils.get());
}

void TdmPeca::ExecutaClassificacao(const QString& pEmpresa_revenda, bool pSomenteOrdemCompra,
                                   bool pExecutaRetroativo, TDateTime pDataRetroativa, int pItemEstoque,
                                   const QString& pModelo) {
    // DateToStr is used here, not DateTimeToStr, so a time of day in pDataRetroativa is dropped.
    dmPecaServer->ExecutaClassificacao(cbMensagemUtils.get(), pEmpresa_revenda, pSomenteOrdemCompra,
                                       pExecutaRetroativo, DateToStr(pDataRetroativa), pItemEstoque, pModelo);
}

void TdmPeca::ExecutaClassificacaoCliente(bool pMostrarMensagem) {
    // This call lends the callback of dmGeral instead of cbMensagemUtils. Without a dmGeral it
    // passes nullptr, so the call can still be made before the session module exists.
    dmPecaServer->ExecutaClassificacaoCliente(dmGeral ? dmGeral->cbMensagemGeral.get() : nullptr, pMostrarMensagem);
}

QString TdmPeca::AtualizaNCM(const TDataPacket& pcdsNCM, const QString& pCodSegNCMOrig) {
    return dmPecaServer->AtualizaNCM(pcdsNCM, pCodSegNCMOrig);
}

void TdmPeca::LiberaItensConferencia(int Empresa, int Revenda, const QString& Conteudo, const QString& NumeroCaixa) {
    dmPecaServer->LiberaItensConferencia(Empresa, Revenda, Conteudo, NumeroCaixa);
}

bool TdmPeca::DuplicaPromocao(int iPfEmpresa, int iPfRevenda, int iPfPromocao, const QString& sPfSelecionados) {
    return dmPecaServer->DuplicaPromocao(iPfEmpresa, iPfRevenda, iPfPromocao, sPfSelecionados);
}

bool TdmPeca::ImportaPedidoLayout1(int iPfEmpresa, int iPfRevenda, const QString& sPfPedido, TDataPacket& oPfArquivo) {
    return dmPecaServer->ImportaPedidoLayout1(iPfEmpresa, iPfRevenda, sPfPedido, oPfArquivo);
}

bool TdmPeca::AtualizaItemPendente(int iPfEmpresa, int iPfRevenda, int iPfCodigoItem, const QString& sPfPedido,
                                   double dPfQuantidade, bool bPfComprometeItemPendente) {
    return dmPecaServer->AtualizaItemPendente(iPfEmpresa, iPfRevenda, iPfCodigoItem, sPfPedido, dPfQuantidade,
                                              bPfComprometeItemPendente);
}

bool TdmPeca::Cancela_Auto_Giro(TSQLConnection* conexao, int Empresa, int Revenda, int Contato,
                                const QString& TipoTransacao, const QString& Origem, TDateTime DataOperacao,
                                const QString& Marca) {
    // Unlike the other dates in these forwarders, DataOperacao goes over as a TDateTime, without
    // conversion to text.
    return dmPecaServer->Cancela_Auto_Giro(conexao, Empresa, Revenda, Contato, TipoTransacao, Origem, DataOperacao,
                                           Marca);
}

bool TdmPeca::Cancela_Atendimento_Balcao(TSQLConnection* conexao, int Empresa, int Revenda, int Contato) {
    return dmPecaServer->Cancela_Atendimento_Balcao(conexao, Empresa, Revenda, Contato);
}

void TdmPeca::GuardaItensBalcao(int Empresa, int Revenda, int Contato) {
    dmPecaServer->GuardaItensBalcao(Empresa, Revenda, Contato);
}

// Adds one line to a counter attendance and tells by its result whether the line was stored. The
// committed quantity is settled once, before the loop; the line number is worked out again on each
// attempt.
bool TdmPeca::GravaItemBalcao(int Empresa, int Revenda, int Usuario, int Contato, int ItemEstoque, double Qtde,
                              double QtdeDisponivel, double VlrDesconto, double VlrUnitario, double VlrTotal,
                              bool Compromete) {
    QVariant comprometida = 0;
    QVariant comprometido = QStringLiteral("N");
    if (Compromete) {
        // The committed quantity comes from QtdeDisponivel, not from Qtde: with 5 asked for and 3
        // available, the line stores 3 and "S". With nothing available it stores 0 and a null
        // COMPROMETIDO, which differs from the "N" of a line that was not to be committed.
        comprometida = QtdeDisponivel != 0 ? QVariant(QtdeDisponivel) : QVariant(0);
        comprometido = QtdeDisponivel != 0 ? QVariant(QStringLiteral("S")) : QVariant();
    }
    // The line number is read and used in two statements: a clash with another workstation's line
    // takes the next number.
    for (int tentativa = 0; tentativa < 3; ++tentativa) {
        try {
            // The block lives inside the try, so an exception destroys it before the next attempt
            // opens a new one.
            Pecas::TBlocoAplicacao bloco(Pecas::Conexao(), QStringLiteral("PECA_ITEM_BALCAO"));
            // Lines are numbered within company, branch and attendance. The first line gets 1,
            // since coalesce turns the missing maximum into 0; after a highest ORDEM of 4 the next
            // is 5.
            const int ordem = Pecas::Valor(QStringLiteral("select coalesce(max(ORDEM), 0) + 1 from PEC_PECA_BALCAO "
                                                          "where EMPRESA = :EMPRESA and REVENDA = :REVENDA and "
                                                          "ATENDE_BALCAO = :CONTATO"),
                                           {{"EMPRESA", Empresa}, {"REVENDA", Revenda}, {"CONTATO", Contato}})
                                  .toInt();
            Pecas::Executa(QStringLiteral("insert into PEC_PECA_BALCAO (EMPRESA, REVENDA, USUARIO, ORDEM, ATENDE_BALCAO, "
                                          "ITEM_ESTOQUE, QTDE_DISPONIVEL, QUANTIDADE, VAL_DESCONTO, VAL_UNITARIO, "
                                          "VAL_TOTAL, QTDE_COMPROMETIDA, COMPROMETIDO) values (:EMPRESA, :REVENDA, "
                                          ":USUARIO, :ORDEM, :CONTATO, :ITEM, :DISPONIVEL, :QTDE, :DESCONTO, :UNITARIO, "
                                          ":TOTAL, :COMPROMETIDA, :COMPROMETIDO)"),
                           {{"EMPRESA", Empresa},
                            {"REVENDA", Revenda},
                            {"USUARIO", Usuario},
                            {"ORDEM", ordem},
                            {"CONTATO", Contato},
                            {"ITEM", ItemEstoque},
                            {"DISPONIVEL", QtdeDisponivel},
                            {"QTDE", Qtde},
                            {"DESCONTO", VlrDesconto},
                            {"UNITARIO", VlrUnitario},
                            {"TOTAL", VlrTotal},
                            {"COMPROMETIDA", comprometida},
                            {"COMPROMETIDO", comprometido}});
            // Confirma stands inside the try as well, so a failure at this point also leads to
            // another attempt, and true is returned only once it has succeeded.
            bloco.Confirma();
            return true;
        } catch (const std::exception&) {
            // Refused (a clash of line numbers or a bad row): try the next number, then give up.
        }
    }
    // Reached after three failed attempts. The exception text has been dropped by then, so the
    // caller learns only that the line was not stored.
    return false;
}
