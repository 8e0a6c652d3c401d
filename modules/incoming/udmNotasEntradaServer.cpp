/*
 * Serves the queries behind the incoming notes (headers, items, free-description lines and look-up
 * tables) as dataset and provider pairs that are described in one table and created from it. The
 * constructor walks that table, attaches the handlers that mark key fields after each open, and
 * only then passes on the database connection. Clients reach a pair by name and open it with its
 * designed text or, where the table allows it, with a text of their own. The key fields marked on
 * opening are what the providers later rely on to find the row to update. A few datasets are also
 * held by pointer for the methods that use them directly, and destruction closes whatever is still
 * open.
 */
#include "modules/incoming/udmNotasEntradaServer.h"

#include <vector>

#include "core/context/uAplicacao.h"
#include "core/connection/udmConexao.h"
#include "platform/data/Field.h"
#include "platform/datetime/DateTime.h"

// Refers to the instance constructed last and is null while there is none, so users must test it
// before the module is created and after it is destroyed.
TdmNotasEntradaServer* dmNotasEntradaServer = nullptr;

namespace {

// Designed texts with parameters are translated once and kept for restoring after each close; a
// SQL Server open writes the values into statements holding a sub-select, empty ones included, so
// that no bare parameter is left behind once the list is cleared.
TVariantePar VarianteNotasEntrada() {
    TVariantePar variante;
    variante.RegraNome = TRegraNome::CaseSensitive;
    variante.PreTraducao = TPreTraducao::TextosComParametro;
    variante.Inlining = TInlining::SelectAninhado;
    variante.GuardaTextos = true;
    variante.RevendaDoContexto = true;
    variante.TrocaQuebraLinha = false;
    variante.InlinaVazios = true;
    return variante;
}

using TChave = std::vector<const char*>;

// MarcaChave looks these names up one by one, so their order has no effect, but each must match
// the column name in the query's result. The item key is the note's key plus ORDEM, which tells
// the lines of one note apart.
const TChave kNota = {"EMPRESA",           "REVENDA",        "NUMERO_NOTA_FISCAL",
                      "SERIE_NOTA_FISCAL", "TIPO_TRANSACAO", "CONTADOR"};
const TChave kItem = {"EMPRESA",  "REVENDA", "NUMERO_NOTA_FISCAL", "SERIE_NOTA_FISCAL", "TIPO_TRANSACAO",
                      "CONTADOR", "ORDEM"};
const TChave kCfop = {"EMPRESA", "REVENDA", "CODFISCAL_OPERACAO"};

// How a dataset's fields are flagged after it opens.
enum class TFlagsChave {
    // Each pair declared with this value also has chaveSomente false. Keep it so when adding one:
    // an update by key alone needs the key marks that only the handler sets.
    Nenhuma,  // no AfterOpen handler: the provider's flags stay
    Chave     // every field for update only, then the key fields also in where and key
};

// One sds/dsp pair: the designed text, whether the provider takes the client's text (cmd) and
// finds rows by the key only, and the key fields its AfterOpen marks.
struct TDeclaracao {
    // Written without a prefix: the dataset made for "Auxiliar" is afterwards found as
    // "sdsAuxiliar".
    const char* nome;
    // May be empty, as for Auxiliar and CategoriaDesc. Such a pair has nothing to open until a
    // client sends its query, so it needs cmd set to true.
    QString texto;
    bool cmd;
    // With true the provider's update finds the row by its key columns alone, so a change made
    // meanwhile to another column goes unnoticed. With false the original values of the columns
    // flagged for the where clause must still match.
    bool chaveSomente;
    TFlagsChave marca;
    // Left empty by some pairs that do have the handler, such as RemessaTerceiros; for them
    // MarcaChave does no more than run the shared handler.
    TChave chave = {};
};

// The series parameter is :SerieNota here but :SerieNotaFiscal in kItemPorNota, so code that binds
// by name has to know which condition its dataset uses. The leading blank is needed because the
// text is appended directly to a table name.
const QString kPorNota = QStringLiteral(
    " where EMPRESA = :Empresa and REVENDA = :Revenda and NUMERO_NOTA_FISCAL = :NumeroNota and "
    "SERIE_NOTA_FISCAL = :SerieNota and TIPO_TRANSACAO = :TipoTransacao and CONTADOR = :Contador");

// The remainder is joined on as it is, so it has to start with a blank and carry its own "where".
QString Capa(const QString& resto) {
    return QStringLiteral("select * from FAT_MOVIMENTO_CAPA") + resto;
}

// Builds the item queries that show stock data beside the note's columns. Here condicao comes
// without "where", and both arguments must use the aliases FMI, PIR and PIE fixed in the joins.
// The joins are outer, so a note item without a relation or stock row is still listed, with null
// stock columns. If a public item has several relation rows, its line appears once for each,
// ordered by ITEM_EDICAO.
QString ItemComEstoque(const QString& colunas, const QString& condicao) {
    return QStringLiteral("select ") + colunas +
           QStringLiteral(
               " from FAT_MOVIMENTO_ITEM FMI left outer join PEC_ITEM_RELACAO PIR on (PIR.EMPRESA = "
               "FMI.EMPRESA and PIR.ITEM_PUBLICO = FMI.ITEM_ESTOQUE) left outer join PEC_ITEM_ESTOQUE PIE "
               "on (PIE.EMPRESA = PIR.EMPRESA and PIE.ITEM_ESTOQUE = PIR.ITEM_ESTOQUE) where ") +
           condicao + QStringLiteral(" order by FMI.ORDEM, PIE.ITEM_EDICAO");
}

const QString kItemPorNota = QStringLiteral(
    "FMI.EMPRESA = :Empresa and FMI.REVENDA = :Revenda and FMI.NUMERO_NOTA_FISCAL = :NumeroNota and "
    "FMI.SERIE_NOTA_FISCAL = :SerieNotaFiscal and FMI.TIPO_TRANSACAO = :TipoTransacao and FMI.CONTADOR = "
    ":Contador");

// The relation's company is renamed EMPRESA_RELACAO because FMI.EMPRESA is in the same list; two
// columns called EMPRESA would make a look-up by name ambiguous.
const QString kColunasItemNFCon = QStringLiteral(
    "PIR.EMPRESA EMPRESA_RELACAO, PIR.ITEM_PUBLICO, PIE.ITEM_ESTOQUE_PUB, PIE.ITEM_EDICAO, "
    "PIE.DES_ITEM_ESTOQUE, FMI.VAL_ICMS_DIFERIDO_FSEE, FMI.VAL_ICMS_DIFERIDO, FMI.CODIGO_FCI, "
    "FMI.PRC_IMPORTACAO_CI, FMI.CALCULADO, FMI.ORDEM, FMI.EMPRESA, FMI.REVENDA, FMI.NUMERO_NOTA_FISCAL, "
    "FMI.SERIE_NOTA_FISCAL, FMI.TIPO_TRANSACAO, FMI.CONTADOR, FMI.ITEM_ESTOQUE, FMI.CODTRIBUTACAO_ITEM, "
    "FMI.QUANTIDADE, FMI.PEDIDO, FMI.REVENDA_PEDIDO, FMI.CODFISCAL_OPERACAO, FMI.VAL_TOTAL_NOTA_ITEM, FMI.VAL_IPI, "
    "FMI.PER_DESCONTO, FMI.PCT_MARGEM_LUCRO_ITEM, FMI.TEM_ICMSRET_ARECOLHER, FMI.VAL_FRETE, "
    "FMI.VAL_CUSTO_MEDIO, FMI.NFE_NUMERO_DI, FMI.NFE_DATA_DI, FMI.NFE_LOCAL_DESEMBARACO, "
    "FMI.NFE_UF_DESEMBARACO, FMI.NFE_DATA_DESEMBARACO, FMI.NFE_COD_EXPORTADOR, FMI.NFE_NUMERO_ADICAO, "
    "FMI.NFE_SEQ_ADICAO, FMI.NFE_CODITEM_FABRICANTE, FMI.NFE_VAL_DESC_ADICAO, FMI.CAIXA_ENTREGA, "
    "FMI.IMPOSTO_IMPORTACAO, FMI.VAL_BASE_IPI, FMI.VAL_BASE_ICM_RETIDO, FMI.VAL_ICMS_RETIDO, "
    "FMI.NRO_AVISO_RECEBIMENTO_WMS");

// FMI.* already brings an ITEM_ESTOQUE, the code written in the note, so the stock record's own
// code is given the name ITEM_ESTOQUE_SUB. The two may differ, since the relation table maps one
// to the other.
const QString kColunasItemNFConn = QStringLiteral(
    "FMI.*, PIE.ITEM_ESTOQUE_PUB, PIE.ITEM_EDICAO, PIE.DES_ITEM_ESTOQUE, PIE.ITEM_ESTOQUE "
    "ITEM_ESTOQUE_SUB");

// Open outside-service requests of the workshop with the notes that sent or returned their parts.
const QString kRemessaTerceiros = QStringLiteral(
    "select FMC.*, FTT.SUBTIPO_TRANSACAO, ORS.VALOR_CUSTO, ORS.NRO_REQUISICAO_SERV, ORS.FORNECEDOR, "
    "ONR.TIPO_REMESSA from OFI_REQUISICAO_SERVTERC ORS left outer join OFI_NF_REMESSA_REQ_SERVTERC ONR on "
    "(ONR.EMPRESA = ORS.EMPRESA and ONR.REVENDA = ORS.REVENDA and ONR.NRO_REQUISICAO_SERV = "
    "ORS.NRO_REQUISICAO_SERV) left outer join FAT_MOVIMENTO_CAPA FMC on (FMC.EMPRESA = ONR.EMPRESA and "
    "FMC.REVENDA = ONR.REVENDA and FMC.NUMERO_NOTA_FISCAL = ONR.NUMERO_NOTA_FISCAL and "
    "FMC.SERIE_NOTA_FISCAL = ONR.SERIE_NOTA_FISCAL and FMC.TIPO_TRANSACAO = ONR.TIPO_TRANSACAO and "
    "FMC.CONTADOR = ONR.CONTADOR) left outer join FAT_TIPO_TRANSACAO FTT on (FTT.TIPO_TRANSACAO = "
    "FMC.TIPO_TRANSACAO) where ORS.EMPRESA = :EMPRESA and ORS.REVENDA = :REVENDA and "
    "ORS.NRO_REQUISICAO_SERV = :NRO_REQUISICAO_SERV and ORS.SITUACAO = 'A' and (FMC.SERIE_NOTA_FISCAL = "
    "'DL' or not exists (select 1 from OFI_NF_REMESSA_REQ_SERVTERC X where X.EMPRESA = ORS.EMPRESA and "
    "X.REVENDA = ORS.REVENDA and X.NRO_REQUISICAO_SERV = ORS.NRO_REQUISICAO_SERV and X.TIPO_REMESSA = "
    "'E') or (FMC.FATOPERACAO_ORIGINAL is not null and FMC.STATUS <> 'F') or (FMC.STATUS = 'F' and "
    "FMC.CSTAT <> 100)) order by FMC.DTA_PROCESSAMENTO desc");

// This text is placed inside queries that already have :Empresa and :Revenda, hence the names
// ending in 2. They are separate parameters: for company 1 the caller has to bind 1 to both
// Empresa and Empresa2, and in CodFiscalNCM to Empresa3 too.
const QString kRefCodigoFiscal = QStringLiteral(
    "select CODFISCAL_OPERACAO from FAT_REF_CODIGO_FISCAL where EMPRESA = :Empresa2 and REVENDA = "
    ":Revenda2 and TIPO_TRANSACAO = :Transacao and UF = :Uf and CATEGORIA = :Categoria");

// INDTOT decides whether a line counts in the note's total, and null is treated as 1. A line worth
// 20 with INDTOT null gives 20 in VAL_TOTAL_NOTA_ITEM_CALC, 1 in INDTOT_CALC and "Não"; with
// INDTOT 0 it gives 0, 0 and "Sim". The stored amounts stay available through FMD.*, so sums
// should be taken over the _CALC columns.
const QString kLivre = QStringLiteral(
    "select FMD.*, case when FMD.INDTOT = 1 or FMD.INDTOT is null then FMD.VAL_UNITARIO_NOTA_ITEM else 0 "
    "end VAL_UNITARIO_NOTA_ITEM_CALC, case when FMD.INDTOT = 1 or FMD.INDTOT is null then "
    "FMD.VAL_TOTAL_NOTA_ITEM else 0 end VAL_TOTAL_NOTA_ITEM_CALC, NVL(FMD.INDTOT, 1) INDTOT_CALC, case when "
    "FMD.INDTOT = 1 or FMD.INDTOT is null then 'Não' else 'Sim' end INDTOT_SIM_NAO from "
    "FAT_MOVIMENTO_DESC_LIVRE FMD where FMD.EMPRESA = :Empresa and FMD.REVENDA = :Revenda and "
    "FMD.NUMERO_NOTA_FISCAL = :NumeroNota and FMD.SERIE_NOTA_FISCAL = :SerieNota and FMD.TIPO_TRANSACAO = "
    ":TipoTransacao and FMD.CONTADOR = :Contador");

// Returns the whole table of pairs by value, built afresh at each call; CriaComponentes is its
// user and keeps nothing of the vector beyond the loop. The texts shared by several pairs are put
// together first, so a change to one of them reaches each pair that names it.
std::vector<TDeclaracao> Declaracoes() {
    // Opened as it stands, this reads the headers of all notes with a positive company number. The
    // pairs that use it all accept command text, so a client can send a narrower query instead.
    const QString todosPositivos = Capa(QStringLiteral(" where EMPRESA > 0"));
    const QString itemPorNota = QStringLiteral("select * from FAT_MOVIMENTO_ITEM") + kPorNota;
    // The key values of -1 are there to match nothing, as long as no stored row uses them, so
    // opening yields the table's columns without any rows. ItemNF and NFTItem, which use it, do
    // not accept another text from the client.
    const QString itemVazio = QStringLiteral(
        "select * from FAT_MOVIMENTO_ITEM where EMPRESA = -1 and REVENDA = -1 and NUMERO_NOTA_FISCAL = -1 "
        "and "
        "SERIE_NOTA_FISCAL = '' and TIPO_TRANSACAO = '' and CONTADOR = -1 and ORDEM = -1");
    const QString porEmpresaRevenda = QStringLiteral(" where EMPRESA = :Empresa and REVENDA = :Revenda");
    // Kept open-ended: CodFiscal and CodFiscalNCM append further "and" conditions to it, so an
    // "order by" added here would break their queries.
    const QString codFiscalOper = QStringLiteral("select * from FAT_CODFISCAL_OPERACAO") + porEmpresaRevenda;
    // Orcamentos uses this as it is and lists all the budgets of a contact; Orcamento appends the
    // budget number to pick one. It too has to end in its where clause.
    const QString orcamento = QStringLiteral(
        "select * from OFI_ORCAMENTO where EMPRESA = :Empresa and REVENDA = :Revenda and CONTATO = :Contato");
    const QString transacoes = QStringLiteral("select * from FAT_TIPO_TRANSACAO where TIPO = 'E'");
    // The entries are filled by position: name, text, cmd, chaveSomente, flag handling, key. The
    // two booleans stand side by side, and swapping them still compiles, but it turns a pair that
    // takes client text into one that refuses it. The key names must be columns the update can use
    // to find one row, so an added pair on an item table normally takes kItem and one on the
    // header table kNota.
    return {
        // Headers.
        {"NFEntradaCon", todosPositivos, true, true, TFlagsChave::Chave, kNota},
        {"NFEntradaConDL", todosPositivos, true, true, TFlagsChave::Chave, kNota},
        {"MovInternaCapa", todosPositivos, true, true, TFlagsChave::Chave, kNota},
        {"NFEntradaConn", todosPositivos, true, true, TFlagsChave::Chave, kNota},
        {"NFEntradaConncaixa", todosPositivos, true, true, TFlagsChave::Chave},
        {"NFEntrada",
         Capa(QStringLiteral(" where EMPRESA = :Empresa and REVENDA = :Revenda and NUMERO_NOTA_FISCAL = "
                             ":NumeroNota and SERIE_NOTA_FISCAL = :SerieNota")),
         true, true, TFlagsChave::Chave, kNota},
        {"NotaEntrada", Capa(kPorNota), true, true, TFlagsChave::Chave, kNota},
        {"NotaEntradaDL", Capa(kPorNota), true, true, TFlagsChave::Chave, kNota},
        {"NFEFiltro",
         Capa(QStringLiteral(" where EMPRESA = :Empresa and REVENDA = :Revenda and NUMERO_NOTA_FISCAL = "
                             ":NumeroNota and SERIE_NOTA_FISCAL = :SerieNota and CONTADOR = :Contador and "
                             "TIPO_TRANSACAO = :TipoTransacao")),
         true, true, TFlagsChave::Chave, kNota},
        {"NFEntradaForCon",
         QStringLiteral(
             "select FMC.EMPRESA, FMC.REVENDA, FMC.TIPO_TRANSACAO, FMC.NUMERO_NOTA_FISCAL, "
             "FMC.SERIE_NOTA_FISCAL, FMC.CONTADOR, FMC.DTA_ENTRADA_SAIDA, FMC.DTA_DOCUMENTO, "
             "FMC.MODALIDADE, FMC.VIA_TRANSPORTE, FMC.CAIXA, FMC.CLIENTE, FC.NOME from "
             "FAT_MOVIMENTO_CAPA FMC inner join FAT_CLIENTE FC on (FC.CLIENTE = FMC.CLIENTE) where "
             "FMC.EMPRESA = :Empresa and FMC.REVENDA = :Revenda and FMC.NUMERO_NOTA_FISCAL = "
             ":NumeroNota and FMC.SERIE_NOTA_FISCAL = :SerieNota"),
         true, false, TFlagsChave::Nenhuma},
        {"NotaTransf", QStringLiteral("select EMPRESA from FAT_MOVIMENTO_CAPA where EMPRESA = -1"), true,
         false, TFlagsChave::Nenhuma},
        {"RemessaTerceiros", kRemessaTerceiros, false, false, TFlagsChave::Chave},
        // Items.
        {"NFEntradaItem", itemPorNota, true, true, TFlagsChave::Chave, kItem},
        {"ItemNF", itemVazio, false, true, TFlagsChave::Chave, kItem},
        {"NFTItem", itemVazio, false, true, TFlagsChave::Chave, kItem},
        {"ItemTransf",
         QStringLiteral(
             "select * from FAT_MOVIMENTO_ITEM where EMPRESA = :Empresa and REVENDA = :Revenda and "
             "NUMERO_NOTA_FISCAL = :NumeroNota and SERIE_NOTA_FISCAL = :SerieNota"),
         false, true, TFlagsChave::Chave, kItem},
        {"ItemTransf2",
         QStringLiteral(
             "select * from FAT_MOVIMENTO_ITEM where EMPRESA = :Empresa and REVENDA = :Revenda and "
             "NUMERO_NOTA_FISCAL = :NumeroNota and SERIE_NOTA_FISCAL = :SerieNota and "
             "TIPO_TRANSACAO = :Tipo_Transacao and CONTADOR = :Contador"),
         false, true, TFlagsChave::Chave, kItem},
        {"ItemNFCon", ItemComEstoque(kColunasItemNFCon, kItemPorNota), true, false, TFlagsChave::Nenhuma},
        {"ItemNFConn",
         ItemComEstoque(kColunasItemNFConn + QStringLiteral(", PIE.COD_BARRA, PIE.COD_BARRA_CAIXA"),
                        kItemPorNota),
         false, false, TFlagsChave::Nenhuma},
        {"ItemNFConncaixa",
         ItemComEstoque(kColunasItemNFConn,
                        QStringLiteral("FMI.EMPRESA = :Empresa and FMI.REVENDA = :Revenda "
                                       "and FMI.CAIXA_ENTREGA = :caixaentrega")),
         false, false, TFlagsChave::Chave},
        {"NFEntradaItemCon",
         QStringLiteral(
             "select PIR.EMPRESA EMPRESA_RELACAO, PIR.ITEM_PUBLICO, FMI.EMPRESA, FMI.REVENDA, "
             "FMI.NUMERO_NOTA_FISCAL, FMI.SERIE_NOTA_FISCAL, FMI.ITEM_ESTOQUE, FMI.ORDEM, "
             "FMI.QUANTIDADE, PIE.DES_ITEM_ESTOQUE, PIE.ITEM_ESTOQUE_PUB, PIE.ITEM_EDICAO from "
             "FAT_MOVIMENTO_ITEM FMI left outer join PEC_ITEM_RELACAO PIR on (PIR.EMPRESA = "
             "FMI.EMPRESA and PIR.ITEM_PUBLICO = FMI.ITEM_ESTOQUE) left outer join PEC_ITEM_ESTOQUE "
             "PIE on (PIE.EMPRESA = PIR.EMPRESA and PIE.ITEM_ESTOQUE = PIR.ITEM_ESTOQUE) where "
             "FMI.EMPRESA = :Empresa and FMI.REVENDA = :Revenda and FMI.NUMERO_NOTA_FISCAL = "
             ":NumeroNota and FMI.SERIE_NOTA_FISCAL = :SerieNota order by PIE.ITEM_EDICAO"),
         true, false, TFlagsChave::Nenhuma},
        {"ItemNFCon2",
         QStringLiteral(
             "select PIE.POSICAO_FISCAL, PIE.ITEM_EDICAO, PIE.ITEM_ESTOQUE_PUB, PIE.DES_ITEM_ESTOQUE, "
             "PIE.SITUACAO, PIE.IMPOSTO_IMPORTACAO, PIE.ALIQUOTA_IPI, PIE.ALIQ_MAJORACAO_COFINS, "
             "PIE.COD_EAN_GTIN, PIE.COD_EAN_TRIB_GTIN, PIE.ITEM_DE_FABRICA from PEC_ITEM_ESTOQUE PIE "
             "inner join PEC_ITEM_RELACAO PIR on (PIR.EMPRESA = PIE.EMPRESA and PIR.ITEM_ESTOQUE = "
             "PIE.ITEM_ESTOQUE) where PIR.EMPRESA = :Empresa and PIR.ITEM_PUBLICO = :ItemEstoque"),
         true, false, TFlagsChave::Nenhuma},
        {"MovInternaItens", QString(), true, true, TFlagsChave::Chave, kNota},
        {"MovInternaCon", QString(), true, true, TFlagsChave::Chave, kNota},
        {"ILivreCon", kLivre, false, true, TFlagsChave::Chave, kItem},
        {"IDLivre",
         QStringLiteral("select * from FAT_MOVIMENTO_DESC_LIVRE") + kPorNota +
             QStringLiteral(" and ORDEM = :Ordem"),
         false, true, TFlagsChave::Chave, kItem},
        // Look-ups and other tables.
        {"TipoTransacao", transacoes, true, false, TFlagsChave::Chave, {"TIPO_TRANSACAO"}},
        {"TransacaoDespesa", transacoes, true, false, TFlagsChave::Chave, {"TIPO_TRANSACAO"}},
        {"ViaTransporte",
         QStringLiteral("select * from FAT_VIA_TRANSPORTE where VIA_TRANSPORTE > 0"),
         false,
         true,
         TFlagsChave::Chave,
         {"VIA_TRANSPORTE"}},
        {"CodFiscalOper", codFiscalOper, false, true, TFlagsChave::Chave, kCfop},
        {"CodFiscalOperSvc", codFiscalOper, false, true, TFlagsChave::Chave, kCfop},
        {"CodFiscalOperSt", codFiscalOper, false, true, TFlagsChave::Chave, kCfop},
        {"CodFiscal",
         codFiscalOper + QStringLiteral(" and CODFISCAL_OPERACAO in (") + kRefCodigoFiscal + QLatin1Char(')'),
         false, true, TFlagsChave::Chave, kCfop},
        {"CodFiscalNCM",
         codFiscalOper + QStringLiteral(" and (CODFISCAL_OPERACAO in (") + kRefCodigoFiscal +
             QStringLiteral(
                 ") or CODFISCAL_OPERACAO in (select CODFISCAL_OPERACAO from FAT_REF_NCM_COD_TRIB "
                 "where EMPRESA = :Empresa3 and REVENDA = :Revenda3 and TIPO_TRANSACAO = :Transacao3 "
                 "and UF = :Uf3 and CATEGORIA = :Categoria3))"),
         false,
         true,
         TFlagsChave::Chave,
         {"EMPRESA", "REVENDA", "CODFISCAL_OPERACAO", "NCM_INICIAL", "NCM_FINAL"}},
        {"CodTributNFEntrada",
         QStringLiteral(
             "select * from GER_CODIGO_TRIBUTACAO where EMPRESA = :Empresa and (CODIGO_TRIBUTACAO in "
             "(select CODIGO_TRIBUTACAO from FAT_REF_CODIGO_FISCAL where EMPRESA = :Empresa2 and "
             "REVENDA = :Revenda2 and TIPO_TRANSACAO = :Transacao and UF = :Uf and CATEGORIA = "
             ":Categoria) or CODIGO_TRIBUTACAO in (select COD_TRIBUTACAO_ORI from "
             "FAT_REF_NCM_COD_TRIB where EMPRESA = :Empresa3 and REVENDA = :Revenda3 and "
             "TIPO_TRANSACAO = :Transacao2 and UF = :Uf2 and CATEGORIA = :Categoria2))"),
         false, true, TFlagsChave::Chave, kCfop},
        {"CodFiscalPestServ",
         QStringLiteral(
             "select FRC.SERVICO, FRC.EMPRESA, FRC.REVENDA, FRC.TIPO_TRANSACAO, FRC.UF, "
             "FRC.DENTRO_FORA_MUNICIPIO, FRC.COM_SEM_SERVICOS, FRC.CFPS, FTT.DES_TIPO_TRANSACAO from "
             "FAT_REF_CFPS FRC inner join FAT_TIPO_TRANSACAO FTT on (FTT.TIPO_TRANSACAO = "
             "FRC.TIPO_TRANSACAO) where FRC.EMPRESA = :Empresa and FRC.REVENDA = :Revenda order by "
             "FTT.DES_TIPO_TRANSACAO"),
         false,
         true,
         TFlagsChave::Chave,
         {"EMPRESA", "REVENDA", "TIPO_TRANSACAO", "UF", "DENTRO_FORA_MUNICIPIO", "COM_SEM_SERVICOS",
          "SERVICO"}},
        {"GerOperacao",
         QStringLiteral("select * from GER_OPERACAO") + porEmpresaRevenda,
         false,
         true,
         TFlagsChave::Chave,
         {"EMPRESA", "REVENDA", "OPERACAO"}},
        {"Caixa",
         QStringLiteral("select * from FIN_CAIXA") + porEmpresaRevenda,
         false,
         true,
         TFlagsChave::Chave,
         {"EMPRESA", "REVENDA", "CAIXA"}},
        {"Condicao",
         QStringLiteral("select CONDICAO, DES_CONDICAO from FAT_CONDICAO_PAGAMENTO where EMPRESA = :Empresa"),
         false,
         true,
         TFlagsChave::Chave,
         {"EMPRESA", "CONDICAO"}},
        {"Departamento",
         QStringLiteral(
             "select DEPARTAMENTO, NOME from GER_DEPARTAMENTO where EMPRESA = :Empresa and REVENDA = "
             ":Revenda and IDENTIFICACAO in ('B', 'T')"),
         true,
         false,
         TFlagsChave::Chave,
         {"EMPRESA", "REVENDA", "DEPARTAMENTO"}},
        {"Fonte",
         QStringLiteral("select * from FAT_FONTE where FONTE >= 0"),
         false,
         true,
         TFlagsChave::Chave,
         {"FONTE"}},
        {"Motivo",
         QStringLiteral("select MOTIVO, DES_MOTIVO from GER_MOTIVO where EMPRESA = :Empresa and REVENDA = "
                        ":Revenda and (INATIVO_CONSULTAS = 'N' or INATIVO_CONSULTAS is null)"),
         false,
         true,
         TFlagsChave::Chave,
         {"EMPRESA", "REVENDA", "MOTIVO"}},
        {"PecasPedido",
         QStringLiteral("select * from PEC_ITEM_PEDIDO where EMPRESA = :Empresa and REVENDA = :Revenda and "
                        "PEDIDO = :Pedido and ITEM_ESTOQUE = :ItemEstoque"),
         false,
         true,
         TFlagsChave::Chave,
         {"EMPRESA", "REVENDA", "PEDIDO", "ITEM_ESTOQUE"}},
        {"Revenda",
         QStringLiteral("select * from GER_REVENDA where EMPRESA = :Empresa"),
         false,
         true,
         TFlagsChave::Chave,
         {"EMPRESA", "REVENDA"}},
        {"EmpresaRevenda",
         QStringLiteral(
             "select EMPRESA, REVENDA, CLIENTE, LPAD(EMPRESA, 2, '0') || LPAD(REVENDA, 2, '0') EMPREV, "
             "'[ ' || EMPRESA || '. ' || REVENDA || '] ' || RAZAO_SOCIAL RAZAO_SOCIAL, '[ ' || "
             "EMPRESA || '. ' || REVENDA || '] ' || NOME_FANTASIA NOME_FANTASIA from GER_REVENDA "
             "order by EMPRESA, REVENDA"),
         false,
         true,
         TFlagsChave::Chave,
         {"EMPRESA", "REVENDA"}},
        {"Orcamento",
         orcamento + QStringLiteral(" and NRO_ORCAMENTO = :Nro_Orcamento"),
         false,
         true,
         TFlagsChave::Chave,
         {"EMPRESA", "REVENDA", "CONTATO", "NRO_ORCAMENTO"}},
        {"Orcamentos",
         orcamento,
         false,
         true,
         TFlagsChave::Chave,
         {"EMPRESA", "REVENDA", "CONTATO", "NRO_ORCAMENTO"}},
        {"FormaPagto",
         QStringLiteral(
             "select OFP.CONDICAO, FCP.DES_CONDICAO from OFI_FORMA_PAGAMENTO OFP left outer join "
             "FAT_CONDICAO_PAGAMENTO FCP on (FCP.EMPRESA = OFP.EMPRESA and FCP.CONDICAO = OFP.CONDICAO) "
             "where OFP.EMPRESA = :Empresa and OFP.REVENDA = :Revenda and OFP.CONTATO = :Contato"),
         false, false, TFlagsChave::Nenhuma},
        {"FrenteCaixa",
         QStringLiteral("select * from FAT_FRENTE_CAIXA where EMPRESA = :Empresa and REVENDA = :Revenda and "
                        "CONTATO = :Contato"),
         false, false, TFlagsChave::Nenhuma},
        {"Romaneio",
         QStringLiteral(
             "select * from PEC_ROMANEIO where EMPRESA = :Empresa and REVENDA = :Revenda and CONTATO = "
             ":Contato and ITEM_ESTOQUE = :ItemEstoque and NRO_LANCAMENTO = :Ordem order by IMPRESSORA"),
         false, false, TFlagsChave::Nenhuma},
        {"UsuarioRomaneio",
         QStringLiteral(
             "select * from GER_USUARIO_ROMANEIO where EMPRESA = :Empresa and REVENDA = :Revenda and "
             "USUARIO = :Usuario"),
         false,
         true,
         TFlagsChave::Chave,
         {"EMPRESA", "USUARIO"}},
        {"LogGM",
         QStringLiteral(
             "select * from GMC_LOG where EMPRESA = :EMPRESA and REVENDA = :REVENDA and DTA_PROCESSO = "
             ":DTA_PROCESSO and IDENTIFICACAO = :IDENTIFICACAO"),
         false,
         true,
         TFlagsChave::Chave,
         {"EMPRESA", "REVENDA", "DTA_PROCESSO", "IDENTIFICACAO"}},
        {"ParametrosMovInterna",
         QStringLiteral("select * from PEC_PARAMETRO_MOV_INTERNA") + porEmpresaRevenda, true, false,
         TFlagsChave::Nenhuma},
        {"CategoriaDesc", QString(), true, false, TFlagsChave::Nenhuma},
        {"Auxiliar", QString(), true, false, TFlagsChave::Nenhuma},
    };
}

// Runs after each open of a pair declared with TFlagsChave::Chave. The shared handler has to go
// first because it resets the flags of all fields; called after the loop, it would wipe out the
// key marks.
void MarcaChave(TDataSet& dataSet, const TChave& chave) {
    sdsPadraoAfterOpen(dataSet);
    for (const char* nome : chave) {
        // A key name missing from the result is passed over without an error. Condicao, for
        // example, lists EMPRESA and CONDICAO as its key but selects only CONDICAO and
        // DES_CONDICAO, so just the second one is marked.
        if (TField* campo = dataSet.FindField(QString::fromLatin1(nome))) {
            // The assignment replaces the whole set of flags, so pfInUpdate has to be repeated for
            // the column to remain writable. pfInKey is the mark that upWhereKeyOnly looks for,
            // and pfInWhere admits the column to the comparison of upWhereAll.
            campo->ProviderFlags = pfInUpdate | pfInWhere | pfInKey;
        }
    }
}

}  // namespace

// The base class receives the translation settings before any dataset exists, so the pairs created
// in the body are made under them.
TdmNotasEntradaServer::TdmNotasEntradaServer(QObject* owner)
    : TDataModuleServer(VarianteNotasEntrada(), owner) {
    setObjectName(QStringLiteral("dmNotasEntradaServer"));
    // Set before the components are created, so the global already leads to this instance while
    // they are being built; a previous instance loses its place here.
    dmNotasEntradaServer = this;
    CriaComponentes();
    // The pairs and their handlers exist by the time the connection is handed over. If the
    // connection module has not been created, a null connection is passed instead of dereferencing
    // a null pointer.
    PreparaServidor(dmConexao ? dmConexao->SQLConnection : nullptr);
}

TdmNotasEntradaServer::~TdmNotasEntradaServer() {
    // The datasets are children of this object and are deleted by the QObject base after this body
    // ends, so they can still be reached and closed here.
    DSServerModuleDestroy();
    // The test protects a newer instance: if A is created, then B, and A is destroyed, the global
    // goes on pointing to B.
    if (dmNotasEntradaServer == this) {
        dmNotasEntradaServer = nullptr;
    }
}

// Turns each declaration into a pair through Par, translating its booleans into provider options
// and an update mode. It is meant to run once per module, since every call would create the whole
// set again.
void TdmNotasEntradaServer::CriaComponentes() {
    for (const TDeclaracao& declaracao : Declaracoes()) {
        TProviderOptions opcoes = declaracao.cmd ? poAllowCommandText : TProviderOptions(0);
        // The general-purpose pair is the only one that also asks for quoted names in the
        // statements its provider generates. The test is by name, so renaming the pair in the
        // table would silently drop the option.
        if (qstrcmp(declaracao.nome, "Auxiliar") == 0) {
            opcoes |= poUseQuoteChar;
        }
        const TPar par = Par(QString::fromLatin1(declaracao.nome), declaracao.texto, opcoes,
                             declaracao.chaveSomente ? upWhereKeyOnly : upWhereAll);
        if (declaracao.marca == TFlagsChave::Chave) {
            // The key is copied into the handler because the vector from Declaracoes ends with the
            // loop, while the handler runs at later opens; a captured reference would be left
            // dangling. The names themselves are string literals and live as long as the program.
            par.sds->AfterOpen = [chave = declaracao.chave](TDataSet& dataSet) {
                MarcaChave(dataSet, chave);
            };
        }
    }
    // The look-ups have to follow the loop, because the datasets do not exist under these names
    // before it. The pointers do not own anything; the module's children do.
    sdsAuxiliar = &DataSetPorNome(QStringLiteral("sdsAuxiliar"));
    sdsLogGM = &DataSetPorNome(QStringLiteral("sdsLogGM"));
    sdsDepartamento = &DataSetPorNome(QStringLiteral("sdsDepartamento"));
    // A copy is taken straight after creation, so a later change to the dataset's CommandText does
    // not alter what GetCommandTextsdsDepartamento returns.
    textoDepartamento_ = sdsDepartamento->CommandText();
    // Opened with its three parameters the request query goes to the database as designed.
    TSQLDataSet& remessa = DataSetPorNome(QStringLiteral("sdsRemessaTerceiros"));
    remessa.BeforeOpen = [this](TDataSet& dataSet) {
        // Only an open without parameters goes through the shared preparation. The handler is
        // attached to a TSQLDataSet alone, which is what makes the cast valid; do not reuse it for
        // another kind of dataset.
        if (static_cast<TSQLDataSet&>(dataSet).Params.Count() == 0) {
            sdsPadraoBeforeOpen(dataSet);
        }
    };
}

// Closes the datasets but deletes none, so calling it again is harmless: the second pass finds
// nothing active. The destructor calls it too. Only direct children are visited, so a dataset
// owned by another object inside the module would stay open.
void TdmNotasEntradaServer::DSServerModuleDestroy() {
    for (TSQLDataSet* dataSet : findChildren<TSQLDataSet*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (dataSet->Active()) {
            dataSet->Close();
        }
    }
}

// Tells whether GMC_LOG already holds an entry for the current company and branch with this
// identification and this exact moment. It reads only; writing the entry is left to others.
bool TdmNotasEntradaServer::VerificaLog(const QString& identificacao, const QString& DtMovto) {
    // Opening a dataset that is still active would not run the query again, and the answer would
    // then concern the previous values. Closing first also clears up after a call that failed
    // between Open and Close.
    sdsLogGM->Close();
    // Parameter names are written in capitals, as in this pair's text, whereas many other queries
    // of the table use :Empresa and :Revenda.
    sdsLogGM->Params.ParamByName(QStringLiteral("EMPRESA")).SetAsInteger(Aplicacao->Empresa);
    sdsLogGM->Params.ParamByName(QStringLiteral("REVENDA")).SetAsInteger(Aplicacao->Revenda);
    sdsLogGM->Params.ParamByName(QStringLiteral("IDENTIFICACAO")).SetAsString(identificacao);
    // DtMovto must be text that StrToDateTime can read. The query compares for equality, so an
    // entry logged at 10:00:01 is not found when 10:00:00 is asked for.
    sdsLogGM->Params.ParamByName(QStringLiteral("DTA_PROCESSO")).SetAsDateTime(StrToDateTime(DtMovto));
    sdsLogGM->Open();
    // The answer is taken while the dataset is open, because after Close there are no rows left to
    // test.
    const bool existe = !sdsLogGM->IsEmpty();
    sdsLogGM->Close();
    return existe;
}

// Gives the designed query, so a client that has replaced the command text can go back to it or
// extend it with its own conditions.
QString TdmNotasEntradaServer::GetCommandTextsdsDepartamento() const {
    return textoDepartamento_;
}

// Expects the full dataset name with its prefix, for instance "sdsCaixa" and not "Caixa" as
// written in the table. It frees the cursor only; the pair remains and can be opened again.
void TdmNotasEntradaServer::FechaSds(const QString& pNomeSds) {
    DataSetPorNome(pNomeSds).Close();
}
