#pragma once
// The client of the suite's web API for two-taxation parts: the invoice bookkeeping routes, the
// balance moves done in the database by the general data module, and the web query screen.

#include <QString>
#include <memory>

#include "modules/general/taxes/uBitributacaoClasses.h"

// A line of the two-taxation log in the program's folder.
void GravaLogBitributacao(const QString& Rotulo, const QString& Texto);

class TBitributacaoMetodos {
public:
    TBitributacaoMetodos() : Error(std::make_unique<TBitributacaoError>()) {}

    // Each posts the caller's JSON and returns the reply; after a failure the text begins with
    // "Código Erro:", Error says why and an error file holds what was sent.
    QString ExclusaoNotaEntrada(const QString& PJSONEnvio);
    QString GravaNotaPecPecaDuasTributacoes(const QString& PJSONEnvio);
    QString PermiteCancelarExcluirNotaPecPecaDuasTributacoes(const QString& PJSONEnvio);
    QString CancelaNotaPecPecaDuasTributacoes(const QString& PJSONEnvio);
    QString ReprocessaNotasPendentes(const QString& PJSONEnvio);
    QString SelecionaNotaBiTributacoesPendetes(const QString& PJSONEnvio);

    // Balance moves of the general data module.
    bool ExclusaoItemOS(int Empresa, int Revenda, int Contato, int NroSolicitacao, int NroLancamento);
    bool DevolveItemOS(int Empresa, int Revenda, int Contato, int NroSolicitacao, int NroLancamento,
                       double Quantidade);
    void SubtraiQuantidadePecPecaDuasTributacoes(int Empresa, int Revenda, int NumeroNotaFiscal,
                                                 const QString& SerieNotaFiscal, const QString& TipoTransacao,
                                                 int Contador, int ItemEstoque, int OrdemItemNf,
                                                 double quantidadeUtilizada);
    void SomaQuantidadePecPecaDuasTributacoes(int Empresa, int Revenda, int NumeroNotaFiscal,
                                              const QString& SerieNotaFiscal, const QString& TipoTransacao,
                                              int Contador, int ItemEstoque, int OrdemItemNf,
                                              double quantidadeDevolvida);
    bool Orcamento_OperacoesNaPecPecaDuasTrib(int Empresa, int Revenda, int Contato, int NroOrcamento,
                                              int NroSolicitacao, int NroLancamento, int ItemEstoque,
                                              const QString& TipoOperacao);

    // Opens the web query screen of the movements logged in as the session's user; nothing
    // happens without a display.
    void AbreTelaExternaConsultaMovimentoBiTributacao(const TFiltrosConsultaMovimentoBiTributacao& filtros);

    const QString& Response() const { return FResponse; }
    std::unique_ptr<TBitributacaoError> Error;

private:
    QString Requisita(const QString& rota, const QString& metodo, const QString& corpo);
    void FalhaDoEnvio(const QString& envio, const QString& mensagem);

    QString FResponse;
};

// The address of the web query screen with the session's external-login token.
QString EnderecoConsultaMovimentoBiTributacao(const TFiltrosConsultaMovimentoBiTributacao& filtros);
