#pragma once
// The request and reply objects of the suite's web API for two-taxation parts, written and read as
// JSON with one member per field, named as the field, in declaration order.

#include <QString>
#include <nlohmann/json.hpp>
#include <vector>

#include "core/messages/DlgFrontend.h"
#include "modules/general/registers/uSkarnClasses.h"
#include "platform/datetime/DateTime.h"

// The web API's error model is the same for all its services.
using TBitributacaoLanguage = TSkarnLanguage;
using TBitributacaoErrorModel = TSkarnErrorModel;
using TBitributacaoError = TSkarnError;

// An issued invoice sent for its two-taxation bookkeeping.
class TNFRequest_bitributacao : public TObjetoSerializavel {
public:
    nlohmann::ordered_json ToJson(bool SomenteLinhaDataSet = false) const override;

    int Empresa = 0;
    int Revenda = 0;
    double NumeroNotaFiscal = 0;
    QString SerieNotaFiscal;
    QString TipoTransacao;
    int Contador = 0;
    // "A", "O" (workshop) or "P" (parts counter).
    QString TipoAtendimento;
    QString StatusBitributacao;
    TDateTime DataEmissaoInicio = 0;
    TDateTime DataEmissaoFim = 0;
};

// One balance row of an incoming (or outgoing) invoice line.
class TPecPecaDuasTributacoes {
public:
    static TPecPecaDuasTributacoes FromJson(const nlohmann::json& json);

    int Empresa = 0;
    int Revenda = 0;
    int ItemEstoque = 0;
    QString ItemEstoquePublico;
    TDateTime DataHoraEntradaSaida = 0;
    QString OperacaoEntradaSaida;
    QString TipoOperacao;
    TDateTime DataHoraDocumento = 0;
    int NumeroNotaFiscal = 0;
    QString SerieNotaFiscal;
    QString TipoTransacao;
    int Contador = 0;
    int OrdemItemNf = 0;
    QString CodigoFci;
    QString NfeChaveAcesso;
    double AliquotaIcms = 0;
    double AliquotaIcmsRetido = 0;
    int CodigoTributacaoItem = 0;
    int CodigoFiscalOperacao = 0;
    double QuantidadeNota = 0;
    double QuantidadeSaldo = 0;
    QString Status;
};

// An invoice whose two-taxation processing is pending.
class TNotasPendentes {
public:
    static TNotasPendentes FromJson(const nlohmann::json& json);

    int Empresa = 0;
    int Revenda = 0;
    int NumeroNotaFiscal = 0;
    QString SerieNotaFiscal;
    QString TipoTransacao;
    int Contador = 0;
    TDateTime DataEntradaSaida = 0;
    QString TipoAtendimento;
    QString TipoNota;
    QString SubTipoTransacao;
    QString StatusBitributacao;
};

class TRetornoBitributacao {
public:
    // Raises on text that is not such an object; members left out keep their defaults.
    void AssignFromJSON(const QString& JSON);

    // 0 is success.
    int Codigo = 1;
    QString Mensagem;
    std::vector<TPecPecaDuasTributacoes> ItensNota;
    std::vector<TPecPecaDuasTributacoes> ItensNotaEntradaReferenciada;
    bool PermiteCancelarExcluirNota = false;
    std::vector<TPecPecaDuasTributacoes> ItensComMovimentacao;
    std::vector<TNotasPendentes> NotasPendentes;
};

// A workshop order ("O") or budget part to link to its incoming lines.
class TNFRequest_Bitrib_Oficina {
public:
    int Empresa = 0;
    int Revenda = 0;
    int Contato = 0;
    int NroDocumento = 0;
    int NroSolicitacao = 0;
    int NroLancamento = 0;
    QString TipoAtendimento;
    QString AtendimentoVemDaOS;
};

// Filters of the web query screen of the movements; -1 and empty mean any.
class TFiltrosConsultaMovimentoBiTributacao : public TObjetoSerializavel {
public:
    TFiltrosConsultaMovimentoBiTributacao(int pEmpresa, int pRevenda) : Empresa(pEmpresa), Revenda(pRevenda) {}
    nlohmann::ordered_json ToJson(bool SomenteLinhaDataSet = false) const override;

    int Empresa;
    int Revenda;
    int NumeroNotaFiscal = -1;
    QString SerieNotaFiscal;
    QString TipoTransacao;
    int Contador = -1;
    int ItemEstoque = -1;
    QString ItemEstoquePublico;
    QString ItemDescricao;
    TDateTime DataInicial = 0;
    TDateTime DataFinal = 0;
};
