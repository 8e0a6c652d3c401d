#pragma once
// The working values of one call of the item engine, shared by its stage units.

#include <QString>
#include <optional>
#include <utility>

#include "fiscal/nfe/uNotaFiscalEletronicaObj.h"
#include "import/uImportaItemMapeamento.h"
#include "import/uImportaItemXML.h"

struct TImportaItemXML::TTrabalho {
    TNotaFiscalEletronica* Nota = nullptr;
    TProduto* Prod = nullptr;
    TIcms* ICMS = nullptr;
    int Indice = 0;
    int Ordem = 0;

    // Invoice key.
    int Numero = 0;
    QString Serie;
    int Contador = 0;

    QString CodigoItem;
    QString CodigoXML;
    QString DescricaoXML;
    TMapeamentoItem Mapeado;
    int ItemEstoque = 0;
    int ItemSubstituido = 0;
    int TributacaoNormal = 0;
    int TributacaoBonif = 0;
    int TributacaoCadastro = 0;
    int Tributacao = 0;
    int TributacaoAntesOperacao = 0;
    QString Unidade, UnidadeConversao, UnidadeSefaz;
    QString NCMCadastro;
    // COD_EAN_GTIN and COD_EAN_TRIB_GTIN of the stock item's row as read for this item, when read.
    std::optional<std::pair<QString, QString>> GTINCadastro;
    // Whether the branch holds the stock item, as read with its row (unset for a new item).
    std::optional<bool> TemRevenda;
    // The supplier's conversion unit of the stock item, as read with its row (unset for a new item).
    std::optional<QString> UnidadeFornecedor;
    QString ItemFabrica;
    bool MVADaReferencia = false;  // the margin comes from the CFOP reference, not the XML
    bool CSTDoCadastro = false;    // the tax code comes from the stock item, not the XML's CST
    bool FonteTipoZero = false;
    int CFOP = -1;
    QString SomaICMSRetidoNota = QStringLiteral("N");
    QString ICMSRetidoRecolher = QStringLiteral("N");
    // The margin of the CFOP reference, once asked for the item.
    std::optional<double> Margem;
    // OPERACAO_FISCAL and SUBSTITUICAO of the final tax code's row.
    int OperacaoFiscal = 0;
    QString Substituicao;
    bool FCIAtualizado = false;
    int Fornecedor = 0;
};
