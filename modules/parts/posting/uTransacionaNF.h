#pragma once
// One run of the posting of a stored invoice into parts stock ("N"), or of its reversal ("C"
// cancels, "E" deletes): the run's context, the steps per line and the steps after the lines. The
// server module creates one per call and wraps it in a savepoint of the caller's transaction.

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <map>
#include <vector>

#include "modules/parts/module/uComandosPeca.h"
#include "modules/parts/module/udmPecaServer.h"
#include "platform/datetime/DateTime.h"

class TSQLConnection;

// The key of an invoice: its header and lines.
struct TChaveNF {
    int Empresa = 0;
    int Revenda = 0;
    double NotaFiscal = 0;
    QString Serie;
    QString Transacao;
    int Contador = 0;
};

// A stop of the run with its result (1: availability, 2: negative bucket, 3: refused invoice).
struct EParadaNF {
    int Resultado;
    QString Mensagem;
};

class TTransacionaNF {
public:
    using TLinha = QVariantMap;

    TTransacionaNF(TSQLConnection& conexao, TdmPecaServer& servidor, const TChaveNF& chave,
                   const QString& operacao, TDateTime processamento, const QString& tipoPeca,
                   bool processaEstoqueTerceiros);
    // Runs every step; raises EParadaNF for results 1 to 3 decided here, anything else for a failing
    // statement.
    void Executa();
    // The texts of the last header, line and item statements, for the failure note.
    QString TextoFalha() const;
    // The arrival SMS the run found; sent by the caller after the commit.
    const std::vector<TAvisoSMS>& AvisosSMS() const { return avisosSMS_; }

private:
    // Bound statements on the run's connection.
    int Exec(const QString& sql, const std::vector<std::pair<QString, QVariant>>& valores = {});
    QVariant Valor(const QString& sql, const std::vector<std::pair<QString, QVariant>>& valores = {});
    std::vector<TLinha> Linhas(const QString& sql, const std::vector<std::pair<QString, QVariant>>& valores = {});
    // The invoice key, the item row's key (item given) and the extra values.
    std::vector<std::pair<QString, QVariant>> Chave(std::vector<std::pair<QString, QVariant>> extra = {}) const;
    std::vector<std::pair<QString, QVariant>> Item(int item, std::vector<std::pair<QString, QVariant>> extra = {}) const;
    // Runs "update PEC_ITEM_REVENDA set <atribuicoes>" on the item row.
    void AtualizaItem(int item, const QString& atribuicoes, std::vector<std::pair<QString, QVariant>> extra = {});

    // Frame.
    void CarregaContexto();
    void CarregaCapa();
    void CarregaOS();
    void VendedoresDevolucao();
    void CarregaLinhas();
    void FinalizaCapa();
    void Recontagem();
    int MapeiaItem(int item);
    char GarantiaSemRecontagem(int item);

    // Per line.
    void PostaLinha(const TLinha& linha);
    void ZeraDemandaMensal(int itemLinha);
    void SaidaTodoEstoque(const TLinha& linha);
    void ValoresLinha(const TLinha& linha);
    void MovimentaFCI(const TLinha& linha);
    void MovimentaFCICodigo(const QString& codigo, double preco, double quantidade);
    void PendentesComprometer(const TLinha& linha);
    void CompromissoDevolvido(const TLinha& linha);
    void ExigeRegistroEstoque();
    void EncomendasFuturas();
    void QuantidadePedida(const TLinha& linha);
    void VerificaDisponibilidade(const TLinha& linha);
    void DecideEstoqueTerceiros(const TLinha& linha);
    void AtualizacaoPrincipal(const TLinha& linha);
    void Transito(const TLinha& linha);
    void LiberaReservaBalcao();
    void AtualizaNegociacaoBalcao();
    void PrecoAutomatico(const TLinha& linha);
    void OutrosSubtipos(const TLinha& linha);
    void ClientesArmazem(const TLinha& linha);
    void Datas();
    void Disponibilidade();
    void DemandaVendas(const TLinha& linha);
    void BaixaPedido(const TLinha& linha);
    void LimitaValores();

    // Pending items.
    void DevolvePendentes();
    void DevolvePendente(const TLinha& pendente, int item, double quantidade);
    void ChegadaPendentes(const TLinha& linha);
    void AtualizaPendenteTotal(const TLinha& pendente, const QString& colunaRevenda);
    void AtualizaPendenteParcial(int contato, const QVariant& pedido, const QString& colunaRevenda);
    void AvisaChegada(const QStringList& totais, const QStringList& totaisPedidos, const QStringList& parciais,
                      const QStringList& parciaisPedidos, const QString& colunaRevenda, bool temPedido);
    TDateTime HoraLivreMensagem(int origem, int destino);
    void AtualizaItensPendentes();

    // Brand steps: engine-maker orders, warranty orders, order links, value checks, weekly demand.
    void CarregaMarcas();
    void GarantiaLinha(const TLinha& linha);
    void AlocacaoSemEstoque();
    void OrdemMotor();
    void RestauraPedidoMotor(const TLinha& linha);
    void AtualizaDataERP(const QVariant& pedido);
    void DivergenciaValores(const TLinha& linha);
    void DemandaSemanal();

    // Counter sale closing, boutique documents and buy-back rows.
    void FechaVendaBalcao();
    void AbreDocumentoBoutique();
    void LinhaBoutique(const TLinha& linha);
    void CarregaRecompras();
    void RecompraConferencia(const TLinha& linha);

    TSQLConnection& conexao_;
    TdmPecaServer& servidor_;
    TChaveNF chave_;
    QString operacao_;
    TDateTime processamento_;
    TDateTime horaMensagem_;  // the notices step back from here; the run's date stays
    QString tipoPeca_;
    bool processaTerceiros_;

    // Run context.
    int usuario_ = 0;
    bool comprometePendente_ = false;
    bool atualizaPendente_ = false;
    QString maisDeUmaTributacao_;
    bool conTelValAquisicao_ = false, conIcmsRetAquisicao_ = false, conFreteAquisicao_ = false;
    int usuarioCapa_ = 0;
    int operacaoOriginal_ = 0;
    int revendaDestino_ = 0;
    int empresaOriginalTrans_ = 0, revendaOriginalTrans_ = 0, operacaoOriginalTrans_ = 0;
    QString tipoOS_;
    int cliente_ = 0;
    TDateTime movimento_ = 0, documento_ = 0;
    bool entregaFutura_ = false, vendaFutura_ = false;
    QString atualizaDemanda_;
    bool fechaMovInterna_ = false, serieMovInterna_ = false;
    QString departamento_;
    QString tipo_, subtipo_, notaOrdem_;
    qint64 contato_ = 0;
    QString tipoOriginal_, subtipoOriginal_;
    bool contatoBoutique_ = false;
    qint64 documentoBoutique_ = 0;
    bool recompraGM_ = false, recompraMBB_ = false;
    QString tabelaMotor_, colunaConferencia_ = QStringLiteral("QTD_CONFERENCIA");
    bool pedidoMotor_ = false, pedidoVodida_ = false;
    bool novaGarantia_ = false;
    std::vector<TAvisoSMS> avisosSMS_;
    QString chassi_;
    int nroOS_ = 0;
    QString origemContato_;
    QString sinal_, sinalInverso_;
    double custoTotal_ = 0, custoTotalSemRet_ = 0;
    TDateTime horaFCI_ = 0;
    bool estoqueTerceiros_ = false;
    std::vector<int> itensExcluidos_;
    std::vector<int> itensDemandaVerificada_;
    std::vector<TLinha> linhas_;
    QString pedidoUltimaLinha_;

    // Line state.
    int item_ = 0;
    double quantidade_ = 0;
    double baseRetido_ = 0, valorRetido_ = 0;
    double conferencia_ = 0;
    double custo_ = 0, custoSemRet_ = 0, custoUnitario_ = 0, precoUnitario_ = 0, custoAquisicao_ = 0;
    double comprometido_ = 0;
    bool pendenteEncontrado_ = false;
    double pendenteComprometer_ = 0;
    double compromissoDevolvido_ = 0;  // a reversal's share of QTD_COMPROMETIDA
    // Per item, what the arrival moved out of QTD_COMPROMETIDA for the pending items a reversal sent
    // back to waiting: that share is no longer committed and is not taken off again.
    std::map<int, double> liberadosNaChegada_;
    double baixadoAntes_ = 0;
    double fabricacao_ = 0;
    // The warranty request the line's order serves (none: type 0, no-stock flag empty).
    struct TGarantia {
        qint64 Contato = 0;
        int Solicitacao = 0, Lancamento = 0, OS = 0, TipoPedido = 0, IndTot = 1, Vendedor = 0;
        QString SemEstoque, TipoDesconto, TipoServico = QStringLiteral("GF");
        double Quantidade = 0, ValDesconto = 0, PerDesconto = 0, ValUnitario = 0;
    } garantia_;

    // Last statement texts of the failure note.
    QString sqlCapa_, sqlLinhas_, sqlItem_;
};
