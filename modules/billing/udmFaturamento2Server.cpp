/*
 * Builds the server datasets that feed the billing client module, from one declarative list of
 * names, SQL texts and key fields. The constructor turns each declaration into a dataset and
 * provider pair, then attaches the module to the application's connection. When a declared dataset
 * opens, its fields are flagged from the same declaration, and those flags decide which columns
 * are written and which ones locate the row. Declarations without a text accept the statement from
 * the client. A few helper datasets stand outside the pairs, and one of them answers whether a
 * customer category is bound by the mandatory fields.
 */
#include "modules/billing/udmFaturamento2Server.h"

#include <vector>

#include "core/context/uAplicacao.h"
#include "core/connection/udmConexao.h"
#include "platform/data/Field.h"
#include "platform/sql/SQLConnection.h"

// Points to the live instance: the constructor sets it and the destructor clears it, so it is null
// whenever no module exists.
TdmFaturamento2Server* dmFaturamento2Server = nullptr;

namespace {

// Designed texts with parameters are translated once with the session's branch and kept for
// restoring; a SQL Server open inlines values only into statements holding a sub-select.
TVariantePar VarianteFaturamento() {
    // These settings go to the base class constructor, so they are fixed before the first dataset
    // is created.
    TVariantePar variante;
    // Names are matched with their case under this rule, so dataset names have to be spelled as
    // they are in Declaracoes.
    variante.RegraNome = TRegraNome::CaseSensitive;
    variante.PreTraducao = TPreTraducao::TextosComParametro;
    variante.Inlining = TInlining::SelectAninhado;
    variante.GuardaTextos = true;
    variante.RevendaDoContexto = false;
    return variante;
}

// How a dataset's fields are flagged after it opens.
enum class TFlags {
    // This value also affects how updates locate a row: CriaComponentes gives such pairs
    // upWhereAll, and pairs with either of the other two values upWhereKeyOnly.
    Nenhum,       // the provider's flags stay as made
    Chave,        // every field for update only, then the key fields
    SomenteChave  // only the key fields; the rest stay as the provider made them
};

// One sds/dsp pair: its designed text (empty: the client supplies it), its key fields, the
// columns never written (no flags, not required), and how the others are flagged.
struct TDeclaracao {
    // The base name of the pair, which CriaComponentes passes to Par. The pointer is kept and not
    // copied, so it has to be a string literal or something that lives as long.
    const char* nome;
    QString texto;
    // Lists the columns that locate the row in an update or delete. A name that is not in the
    // result is skipped, so one list can serve statements that return different columns.
    std::vector<const char*> chave;
    // Meant for columns that come from a joined table or a calculation. The list is applied after
    // the key, so a name present in both ends up without flags.
    std::vector<const char*> semFlags = {};
    TFlags flags = TFlags::Chave;
    // Takes the place of the general rule chosen by flags. Afterwards only the key fields can be
    // written, which suits a join whose other columns belong to another table.
    bool semRegraGeral = false;  // every field first loses its flags and becomes optional
};

// Builds the text for both observation datasets, so their columns stay the same. The outer joins
// keep the invoice's row when it has no standard observation or no carrier, and the joined columns
// are then null.
QString ObservacaoNota(bool comOrigem) {
    QString texto = QStringLiteral(
        "select FDA.EMPRESA,\n       FDA.REVENDA,\n       FDA.CONTATO,\n       FDA.ORIGEM,\n"
        "       FDA.OBSERVACAO_CAPA_NOTA,\n       FDA.OBSERVACAO_ALTERADA,\n       GOP.OBSERVACAO,\n"
        "       FDA.TRANSPORTADOR,\n       FDA.FRETE_POR_CONTA,\n       CLI.NOME NOME_TRANSPORTADOR,\n"
        "       FDA.OBSERVACAO_DANFE\n"
        "  from FAT_DADO_ADICIONAL FDA\n"
        "  left outer join GER_OBSERVACAO_PADRAO GOP on (GOP.EMPRESA = FDA.EMPRESA and GOP.REVENDA = "
        "FDA.REVENDA and GOP.OBSERVACAO_PADRAO = FDA.OBSERVACAO_PADRAO)\n"
        "  left outer join FAT_CLIENTE CLI on (CLI.CLIENTE = FDA.TRANSPORTADOR)\n"
        " where FDA.EMPRESA = :Empresa\n   and FDA.REVENDA = :Revenda\n   and FDA.CONTATO = :Contato");
    // Without this condition the query returns a contact's rows for every origin. ORIGEM is among
    // the selected columns and in the key, so those rows can still be told apart when one is
    // written back.
    if (comOrigem) {
        texto += QStringLiteral("\n   and FDA.ORIGEM = :Origem");
    }
    return texto;
}

// The extra text follows :REVENDA directly, so it must start with a space. With FAT_COMISSAO and "
// order by COD_COMISSAO" the end of the statement reads "REVENDA = :REVENDA order by
// COD_COMISSAO". Without the space, the parameter name and the next word would run together.
QString DaEmpresaRevenda(const char* tabela, const char* resto = "") {
    return QStringLiteral("select * from %1 where EMPRESA = :EMPRESA and REVENDA = :REVENDA%2")
        .arg(QLatin1String(tabela), QLatin1String(resto));
}

// ORIGEM is part of this key because the same contact can have additional data under more than one
// origin.
const std::vector<const char*> kChaveDadoAdicional = {"EMPRESA", "REVENDA", "CONTATO", "ORIGEM"};
// Besides the state registrations, this list serves five datasets whose statement comes from the
// client, where any of the three columns may be absent.
const std::vector<const char*> kChaveInscricao = {"EMPRESA", "REVENDA", "UF"};
const std::vector<const char*> kChaveRemessa = {"EMPRESA",   "REVENDA", "TITULO",
                                                "DUPLICATA", "CLIENTE", "TIPO"};
// The remittance statement comes from the client and may return these names and totals beside the
// title. Listing them as columns without flags keeps them out of the generated updates.
const std::vector<const char*> kTotaisRemessa = {"VAL_PAG", "NOME", "TOT_ACRESCIMOS", "TOT_DESCONTOS",
                                                 "TOT_TITULO"};

const std::vector<const char*> kChaveReducao = {"EMPRESA", "REVENDA", "IMPRESSORA", "DTA_REDUCAO"};
const std::vector<const char*> kChaveCSTPisCofins = {
    "EMPRESA", "REVENDA", "TIPO_TRANSACAO", "CODFISCAL_OPERACAO", "PESSOA_FISICA_JURIDICA", "COM_SEM_BASE_PIS_COFINS",
    "COM_SEM_VALOR_PIS_COFINS", "POSICAO_FISCAL1", "POSICAO_FISCAL2"};
const std::vector<const char*> kChaveFormula = {"EMPRESA", "REVENDA", "FORMULA"};
// The same thirteen fields serve RefCruzVendas and MntRefCruzVendas. An update is located by this
// list alone, so leaving a field out would let one change reach several rows.
const std::vector<const char*> kChaveCruzVendas = {
    "EMPRESA",   "REVENDA",        "DEPARTAMENTO", "SECAO",     "MODALIDADE",         "TIPO_ITEM",      "CATEGORIA_ITEM",
    "VEI_NOVO_USADO", "TIPO_TRANSACAO", "CATEGORIA", "CODFISCAL_OPERACAO", "GRUPO_DESCONTO", "VENDEDOR"};
const std::vector<const char*> kChaveCruzChefia = {"EMPRESA",   "REVENDA",        "TIPO_FUNCIONARIO",
                                                   "DEPARTAMENTO", "SECAO",       "TIPO_ITEM",
                                                   "CATEGORIA_ITEM", "VEI_NOVO_USADO"};
const std::vector<const char*> kChaveCruzMecanico = {"EMPRESA",      "REVENDA",           "TIPO_OS",
                                                     "CATEGORIA_OS", "CATEGORIA_SERVICO", "MECANICO"};

std::vector<TDeclaracao> Declaracoes() {
    // One text serves two declarations that differ only in flags. DadoAdicional puts every field
    // under the general rule first, while DadoAdicionalMovida marks only the key and leaves the
    // rest as the provider made them.
    const QString dadoAdicional = QStringLiteral(
        "select * from FAT_DADO_ADICIONAL where EMPRESA = :Empresa and REVENDA = :Revenda and CONTATO = "
        ":Contato and ORIGEM = :Origem");
    // Three datasets share this statement, so the mandatory fields of different tables can be open
    // at the same time, each with its own TABELA value.
    const QString camposObr = QStringLiteral("select * from FAT_CAMPOS_OBRIGATORIOS where TABELA = :TABELA");
    const std::vector<const char*> chaveCamposObr = {"TABELA", "NOME_CAMPO"};
    // An entry that stops after the key takes the defaults: no columns without flags and the Chave
    // rule. Entries that name TFlags::Nenhum are not flagged at all. A statement that compares its
    // key columns with -1, as FormaPagto does, still opens with all the columns, and it stays
    // empty while no stored row has those values.
    std::vector<TDeclaracao> lista = {
        // An invoice's additional data.
        {"ObservacaoNota2", ObservacaoNota(false), kChaveDadoAdicional, {"NOME_TRANSPORTADOR", "OBSERVACAO"}},
        {"ObservacaoNota", ObservacaoNota(true), kChaveDadoAdicional, {"NOME_TRANSPORTADOR", "OBSERVACAO"}},
        {"DadoAdicional", dadoAdicional, kChaveDadoAdicional},
        {"DadoAdicionalMovida", dadoAdicional, kChaveDadoAdicional, {}, TFlags::SomenteChave},
        {"DadoAdicionalEmbalagem",
         QStringLiteral(
             "select * from FAT_DADOS_ADIC_EMBALAGEM where EMPRESA = :Empresa and REVENDA = :Revenda "
             "and CONTATO = :Contato and ORIGEM = :Origem"),
         {"EMPRESA", "REVENDA", "CONTATO", "ORIGEM", "ID_EMBALAGEM"}},
        // Mandatory customer fields and the billing parameters.
        {"CamposObr", camposObr, chaveCamposObr},
        {"CamposObrPF", camposObr, chaveCamposObr},
        {"CamposObrPJ", camposObr, chaveCamposObr},
        {"Parametro",
         QStringLiteral("select * from FAT_PARAMETRO  where EMPRESA = :EMPRESA and REVENDA = :REVENDA"),
         {"EMPRESA", "REVENDA"}},
        // General datasets of the billing screens.
        {"ConCodFiscalOper",
         QStringLiteral(
             "select *  from FAT_CODFISCAL_OPERACAO where EMPRESA = :EMPRESA and REVENDA = :REVENDA "
             "and CODFISCAL_OPERACAO = :CODIGO_FISCAL"),
         {"EMPRESA", "REVENDA", "CODFISCAL_OPERACAO"}},
        {"CodFiscalOperacao2",
         DaEmpresaRevenda("FAT_CODFISCAL_OPERACAO", " order by CODFISCAL_OPERACAO"),
         {"EMPRESA", "REVENDA", "CODFISCAL_OPERACAO"}},
        {"ConTipoTransacao",
         QStringLiteral("select * from FAT_TIPO_TRANSACAO where TIPO_TRANSACAO is not null"),
         {"TIPO_TRANSACAO"}},
        {"SintegraGNRE",
         DaEmpresaRevenda("FAT_SINTEGRA_GNRE", " order by DTA_GNRE"),
         {"EMPRESA", "REVENDA", "DTA_GNRE", "NUMERO_GNRE"}},
        {"ConSintegraGNRE",
         DaEmpresaRevenda("FAT_SINTEGRA_GNRE",
                          " and DTA_GNRE between :DATAINI and :DATAFIM order by DTA_GNRE"),
         {"EMPRESA", "REVENDA", "DTA_GNRE", "NUMERO_GNRE"}},
        {"FormaPagto",
         QStringLiteral(
             "select * from OFI_FORMA_PAGAMENTO where EMPRESA = -1 and REVENDA = -1 and CONTATO = -1 "
             "and CONTADOR = -1 and CONDICAO = -1 and NRO_DIAS = -1"),
         {"EMPRESA", "REVENDA", "CONTATO", "CONTADOR", "CONDICAO", "NRO_DIAS"}},
        {"FormaPagtoOS",
         QStringLiteral(
             "select * from OFI_FORMA_PAGAMENTO_OS where EMPRESA = -1 and REVENDA = -1 and NRO_OS = -1 "
             "and TIPO_SERVICO_OS = '' and CONDICAO = -1 and NRO_DIAS = -1 and ORIGEM = ''"),
         {"EMPRESA", "REVENDA", "NRO_OS", "TIPO_SERVICO_OS", "CONDICAO", "NRO_DIAS", "ORIGEM"}},
        {"MovtoNotaVeiculo",
         DaEmpresaRevenda("FAT_MOVIMENTO_VEICULO", " order by NUMERO_NOTA_FISCAL, ORDEM"),
         {"EMPRESA", "REVENDA", "NUMERO_NOTA_FISCAL", "SERIE_NOTA_FISCAL", "CONTADOR", "TIPO_TRANSACAO",
          "ORDEM"}},
        {"Veiculo",
         QStringLiteral("select * from VEI_VEICULO where EMPRESA = :EMPRESA and VEICULO = :VEICULO"),
         {"EMPRESA", "VEICULO"}},
        {"Vendedores", DaEmpresaRevenda("FAT_VENDEDOR"), {"EMPRESA", "REVENDA", "VENDEDOR"}},
        {"ConVendedores",
         QStringLiteral("SELECT * FROM FAT_VENDEDOR WHERE EMPRESA > 0"),
         {},
         {},
         TFlags::Nenhum},
        {"VendedorNota",
         QStringLiteral(
             "select FV.VENDEDOR, FV.NOME, FNV.TIPO_VENDEDOR from FAT_VENDEDOR FV, FAT_NOTAS_VENDEDOR "
             "FNV where FNV.EMPRESA = :EMPRESA and FNV.REVENDA = :REVENDA and FNV.NUMERO_NOTA_FISCAL = "
             ":NOTA and FNV.SERIE_NOTA_FISCAL = :SERIE and FNV.TIPO_TRANSACAO = :TRANSACAO and "
             "FNV.CONTADOR = :CONTADOR and FV.EMPRESA = FNV.EMPRESA and FV.REVENDA = FNV.REVENDA and "
             "FV.VENDEDOR = FNV.VENDEDOR"),
         {},
         {},
         TFlags::Nenhum},
        {"RateioDespesa",
         QStringLiteral(
             "select * from FAT_RATEIO_DESPESA where EMPRESA = :EMPRESA and REVENDA = :REVENDA and "
             "CONTATO = :CONTATO and ORIGEM = :ORIGEM order by CENTRO_CUSTO"),
         {"EMPRESA", "REVENDA", "CONTATO", "CENTRO_CUSTO", "SEQUENCIA"}},
        {"ProcessoDespesa",
         QStringLiteral("select * from FAT_PROCESSO_DESPESA where EMPRESA > 0"),
         {"EMPRESA", "REVENDA", "NRO_PROCESSO"}},
        {"ConProcessoDespesa",
         QStringLiteral(
             "select * from FAT_PROCESSO_DESPESA where EMPRESA = :Empresa and REVENDA = :Revenda and "
             "NRO_PROCESSO = :NroProcesso"),
         {},
         {},
         TFlags::Nenhum},
        {"InutilizaNroNFe",
         DaEmpresaRevenda("FAT_INUTILIZA_NUMEROS_NFE", " order by ANO, MODELO, SERIE, NRO_INICIAL"),
         {"EMPRESA", "REVENDA", "ANO", "MODELO", "SERIE", "NRO_INICIAL", "NRO_FINAL"}},
        {"InscrEstadST", DaEmpresaRevenda("GER_INSCR_ESTADUAL_ST", " order by UF"), kChaveInscricao},
        {"RefPoliticaCond",
         QStringLiteral(
             "SELECT FPC.POLITICA, FPC.EMPRESA, FPC.CONDICAO, FCP.DES_CONDICAO, FCP.NROPAGAMENTOS, "
             "FCP.PERACRESCIMO, FCP.PERDESCONTO FROM FAT_POLITICA_CONDICAO FPC INNER JOIN "
             "FAT_CONDICAO_PAGAMENTO FCP ON (FPC.EMPRESA = FCP.EMPRESA) AND (FPC.CONDICAO = "
             "FCP.CONDICAO) WHERE FPC.EMPRESA = :EMPRESA AND FPC.POLITICA = :POLITICA"),
         {"POLITICA", "EMPRESA", "CONDICAO"},
         {},
         TFlags::Chave,
         true},
        {"VenRegTipoFrota",
         QStringLiteral(
             "select FRV.*, OTF.DESCRICAO from FAT_REG_VEN_TIPO_FROTA FRV inner join OFI_TIPO_FROTA "
             "OTF on (OTF.TIPO_FROTA = FRV.TIPO_FROTA) where FRV.EMPRESA = :EMPRESA and FRV.REVENDA = "
             ":REVENDA and FRV.VENDEDOR = :VENDEDOR and FRV.REGIAO = :REGIAO"),
         {"EMPRESA", "REVENDA", "VENDEDOR", "REGIAO", "TIPO_FROTA"},
         {},
         TFlags::Chave,
         true},
        {"TipoFrotaDisp",
         QStringLiteral(
             "select TIPO_FROTA, DESCRICAO from OFI_TIPO_FROTA where EMPRESA = :EMPRESA and REVENDA = "
             ":REVENDA and TIPO_FROTA not in (select TIPO_FROTA from FAT_REG_VEN_TIPO_FROTA where "
             "EMPRESA = :EMPRESA and REVENDA = :REVENDA and VENDEDOR = :VENDEDOR and REGIAO = :REGIAO)"),
         {}},
        {"TipoFrota", QStringLiteral("select TIPO_FROTA, DESCRICAO  from OFI_TIPO_FROTA"), {}},
        {"SerieNota",
         QStringLiteral("select SERIE from GER_FORMULARIO_CAPA where EMPRESA = :EMPRESA and FORMULARIO = "
                        ":FORMULARIO and TIPO_FORMULARIO = 'NF'"),
         {},
         {},
         TFlags::Nenhum},
        {"ImpFiscal",
         QStringLiteral(
             "select FIF.IMPRESSORA, FIF.NUMERO_SERIE, FIFZ.NUMERO_MAPA_RESUMO, FIFZ.DTA_REDUCAO, "
             "FIFZ.NUM_COO, FIFZ.CREDUCOES_Z, FIFZ.NUM_CRO, FIFZ.GRANDE_TOTAL_GER, FIFZ.VENDA_LIQUIDA, "
             "FIFZ.VENDA_BRUTA, FIFZ.CANCELAMENTOS, FIFZ.DESCONTOS, FIFZ.SUBST_TRIBUTARIA, "
             "FIFZ.ISENCAO, FIFZ.NAO_INCIDENCIA from FAT_IMPRESSORA_FISCAL FIF, FAT_IMP_FISCAL_REDUCAOZ "
             "FIFZ where FIF.EMPRESA = :EMPRESA and FIF.REVENDA = :REVENDA and FIFZ.EMPRESA = "
             "FIF.EMPRESA and FIFZ.REVENDA = FIF.REVENDA and FIFZ.IMPRESSORA = FIF.IMPRESSORA and "
             "FIFZ.DTA_REDUCAO between :DATAINI and :DATAFIM"),
         {},
         {},
         TFlags::Nenhum},
        {"ImpImpFiscal",
         QStringLiteral(
             "select FIF.NUMERO_SERIE, FIFZ.CANCELAMENTOS, FIFZ.DESCONTOS, FIFZ.SUBST_TRIBUTARIA, "
             "FIFZ.ISENCAO, FIFZ.NAO_INCIDENCIA, FIFB.IMPRESSORA, FIFB.DTA_REDUCAO, FIFB.VAL_IMPOSTO, "
             "FIFA.PERCENTUAL from FAT_IMPRESSORA_FISCAL FIF, FAT_IMP_FISCAL_REDUCAOZ FIFZ, "
             "FAT_IMP_FISCAL_BASE FIFB, FAT_IMP_FISCAL_ALIQUOTA FIFA where FIF.EMPRESA = :EMPRESA and "
             "FIF.REVENDA = :REVENDA and FIF.IMPRESSORA = :IMPRESSORA and FIFZ.EMPRESA = :EMPRESA and "
             "FIFZ.REVENDA = :REVENDA and FIFZ.IMPRESSORA = :IMPRESSORA and FIFZ.DTA_REDUCAO = :DATA "
             "and FIFB.EMPRESA = :EMPRESA and FIFB.REVENDA = :REVENDA and FIFB.IMPRESSORA = :IMPRESSORA "
             "and FIFB.DTA_REDUCAO = :DATA and FIFA.EMPRESA = FIFB.EMPRESA and FIFA.REVENDA = "
             "FIFB.REVENDA and FIFA.IMPRESSORA = FIFB.IMPRESSORA and FIFA.POSICAO_IMPRESSORA = "
             "FIFB.POSICAO_IMPRESSORA"),
         {},
         {},
         TFlags::Nenhum},
        {"CFeSATC860",
         QStringLiteral(
             "select COD_MODELO_NF_USOFISCAL, SERIE_CFE_SAT, DTA_DOCUMENTO, MIN(NUMERO_CFE_SAT) "
             "DOC_INI, MAX(NUMERO_CFE_SAT) DOC_FIM from FAT_MOVIMENTO_CAPA where EMPRESA = :EMPRESA and "
             "REVENDA = :REVENDA and COD_MODELO_NF_USOFISCAL = '59' and DTA_DOCUMENTO between :DATAINI "
             "and :DATAFIM and NFE_PROTOCOLO_CANCEL is null and INTEGRA_SPED_PIS_COFINS = 'S' group by "
             "COD_MODELO_NF_USOFISCAL, SERIE_CFE_SAT, DTA_DOCUMENTO order by SERIE_CFE_SAT, "
             "DTA_DOCUMENTO"),
         {},
         {},
         TFlags::Nenhum},
        // Billing parameter tables kept by the billing screens.
        {"ImpressoraFiscal", DaEmpresaRevenda("FAT_IMPRESSORA_FISCAL"), {"EMPRESA", "REVENDA", "IMPRESSORA"}},
        {"ReducaoZ", DaEmpresaRevenda("FAT_IMP_FISCAL_REDUCAOZ"), kChaveReducao},
        {"ReducaoBase",
         DaEmpresaRevenda("FAT_IMP_FISCAL_BASE", " and IMPRESSORA = :IMPRESSORA and DTA_REDUCAO = :DTA_REDUCAO"),
         {"EMPRESA", "REVENDA", "IMPRESSORA", "DTA_REDUCAO", "POSICAO_IMPRESSORA"}},
        {"ReducaoST",
         DaEmpresaRevenda("FAT_IMP_FISCAL_REDZ_ST", " and IMPRESSORA = :IMPRESSORA and DTA_REDUCAO = :DTA_REDUCAO"),
         {"EMPRESA", "REVENDA", "IMPRESSORA", "DTA_REDUCAO", "CODFISCAL_OPERACAO_ST", "POSICAO_IMPRESSORA"}},
        {"ImpFiscalAliq", DaEmpresaRevenda("FAT_IMP_FISCAL_ALIQUOTA"),
         {"EMPRESA", "REVENDA", "IMPRESSORA", "POSICAO_IMPRESSORA", "CODIGO_TRIBUTACAO"}},
        {"RefCruzadaAliq", DaEmpresaRevenda("FAT_IMP_FISCAL_REFERENCIA"),
         {"EMPRESA", "REVENDA", "IMPRESSORA", "POSICAO_IMPRESSORA"}},
        // Written back by its key, so an update or delete touches that one code only.
        {"CodigoContabil", DaEmpresaRevenda("FAT_CODIGO_CONTABIL", " order by CODIGO_CONTABIL"),
         {"EMPRESA", "REVENDA", "CODIGO_CONTABIL"}},
        {"RefCSTPisCofins", DaEmpresaRevenda("FAT_CST_PIS_COFINS", " order by TIPO_TRANSACAO"), kChaveCSTPisCofins},
        {"InfReg", DaEmpresaRevenda("FAT_CST_PIS_COFINS", " order by TIPO_TRANSACAO"), kChaveCSTPisCofins},
        {"RefNCMCodTribCFOP", DaEmpresaRevenda("FAT_REF_NCM_COD_TRIB", " order by TIPO_TRANSACAO, NCM_INICIAL"),
         {"EMPRESA", "REVENDA", "NCM_INICIAL", "NCM_FINAL", "TIPO_TRANSACAO", "CATEGORIA", "UF",
          "COD_TRIBUTACAO_ORI", "CODFISCAL_OPERACAO"}},
        {"ImpostoNcmNbs",
         QStringLiteral("select * from FAT_IMPOSTO_NCM_NBS where TABELA_NCM_NBS <> -1 order by UF, TABELA_NCM_NBS, "
                        "CODIGO_NCM_NBS"),
         {"UF", "TABELA_NCM_NBS", "CODIGO_NCM_NBS"}},
        {"ModeloNFUsoFiscal",
         QStringLiteral("select * from FAT_MODELO_NF_USOFISCAL order by COD_MODELO_NF_USOFISCAL"),
         {"COD_MODELO_NF_USOFISCAL"}},
        {"InfRegCSTCTB", DaEmpresaRevenda("FAT_CST_PISCOF_CTB"), {"EMPRESA", "REVENDA", "CONTA", "NATUREZA"}},
        // Commission formulas, variable commissions and the commission cross references.
        {"FormulaComissao", DaEmpresaRevenda("FAT_FORMULA_COMISSAO", " order by FORMULA"), kChaveFormula},
        {"OutraFormula", DaEmpresaRevenda("FAT_FORMULA_COMISSAO", " order by FORMULA"), kChaveFormula},
        {"LinhaFormula",
         DaEmpresaRevenda("FAT_LINHA_FORMULA_COMIS", " and FORMULA = :FORMULA order by SEQUENCIA"),
         {"EMPRESA", "REVENDA", "FORMULA", "SEQUENCIA"}},
        {"CalcComisVendas",
         QStringLiteral("select * from FAT_LINHA_FORMULA_COMIS where EMPRESA = :Empresa and REVENDA = :Revenda and "
                        "FORMULA = :Formula order by SEQUENCIA"),
         {},
         {},
         TFlags::Nenhum},
        {"ComissaoVariavel", DaEmpresaRevenda("FAT_COMISSAO", " order by COD_COMISSAO"),
         {"EMPRESA", "REVENDA", "COD_COMISSAO"}},
        {"ConComissaoVariavel", DaEmpresaRevenda("FAT_COMISSAO", " order by COD_COMISSAO"), {}, {}, TFlags::Nenhum},
        {"ComissaoSequencia",
         DaEmpresaRevenda("FAT_COMISSAO_VARIAVEL", " and COD_COMISSAO = :CODCOMISSAO order by SEQUENCIA"),
         {"EMPRESA", "REVENDA", "COD_COMISSAO", "SEQUENCIA"}},
        {"RefCruzVendas", DaEmpresaRevenda("FAT_COMISSAO_VENDAS"), kChaveCruzVendas},
        {"MntRefCruzVendas",
         QStringLiteral("SELECT * FROM FAT_COMISSAO_VENDAS WHERE EMPRESA = -1 AND REVENDA = -1 AND CODFISCAL_OPERACAO "
                        "= -1 AND GRUPO_DESCONTO = '' AND TIPO_TRANSACAO = '' AND CATEGORIA = -1 AND DEPARTAMENTO = "
                        "-1 AND SECAO = -1 AND MODALIDADE = '' AND TIPO_ITEM = '' AND CATEGORIA_ITEM = -1 AND "
                        "VEI_NOVO_USADO = '' AND VENDEDOR = -1"),
         kChaveCruzVendas},
        {"RefCruzChefia", DaEmpresaRevenda("FAT_COMISSAO_CHEFIA"), kChaveCruzChefia},
        {"MntRefCruzChefia",
         QStringLiteral("SELECT * FROM FAT_COMISSAO_CHEFIA WHERE EMPRESA = -1 AND REVENDA = -1 AND TIPO_FUNCIONARIO "
                        "= '' AND DEPARTAMENTO = -1 AND SECAO = -1 AND TIPO_ITEM = '' AND CATEGORIA_ITEM = -1 AND "
                        "VEI_NOVO_USADO = ''"),
         kChaveCruzChefia},
        {"RefCruzMecanico", DaEmpresaRevenda("FAT_COMISSAO_MECANICO"), kChaveCruzMecanico},
        {"MntRefCruzMecanico",
         QStringLiteral("SELECT * FROM FAT_COMISSAO_MECANICO WHERE EMPRESA = -1 AND REVENDA = -1 AND TIPO_OS = '' "
                        "AND CATEGORIA_OS = -1 AND CATEGORIA_SERVICO = -1 AND MECANICO = -1"),
         kChaveCruzMecanico},
        {"RemessaBanco", QString(), kChaveRemessa, kTotaisRemessa},
        {"RemessaBancoVendor", QString(), kChaveRemessa, kTotaisRemessa},
        {"BuscaValoresPelsor", QString(), {}, {}, TFlags::Nenhum},
    };
    // The sets whose client supplies the statement.
    for (const char* nome : {"Aprovacoes",
                             "AuxCIAP",
                             "AuxNFe",
                             "AuxSped",
                             "Auxiliar",
                             "Auxiliar1",
                             "Auxiliar2",
                             "BuscaFormulario",
                             "CAux",
                             "Categoria",
                             "CategoriaFiltro",
                             "Comissao",
                             "ConNotaFiscal",
                             "ConNotasDia",
                             "Consulta",
                             "DadosCliente",
                             "DesvVendedor1",
                             "DesvVendedor2",
                             "EmiteDuplicata",
                             "EmiteFatura",
                             "ImportaTitulo",
                             "LancamentoContabil",
                             "LctoContabil",
                             "MovtoNotaCapa",
                             "NotaFiscal",
                             "NotasFrete",
                             "NotasFreteV",
                             "NotasIntegradas",
                             "OfiAtendimento",
                             "PagamentosTitulo",
                             "RateioDespesaCon",
                             "RegG125",
                             "ReimprimeNota",
                             "RelCIAP",
                             "RelCIAP2",
                             "SintegraAux1",
                             "SintegraAux1V",
                             "SintegraAux2",
                             "SintegraAux2V",
                             "SintegraAux3P",
                             "SintegraAux75P",
                             "SintegraAux75V",
                             "SintegraCapa",
                             "SintegraCapaV",
                             "Titulo",
                             "Titulos"}) {
        // The empty text makes CriaComponentes allow command text from the client. No key can be
        // declared because the columns depend on the statement sent, so the provider's own flags
        // stay in force.
        lista.push_back({nome, QString(), {}, {}, TFlags::Nenhum});
    }
    for (const char* nome : {"ClientesNFCupom", "ClientesNota", "Conta411", "TipoPagamento", "AuxCFOP"}) {
        // These also take their statement from the client, but they are flagged after opening.
        // EMPRESA, REVENDA and UF become key fields where the result has them.
        lista.push_back({nome, QString(), kChaveInscricao});
    }
    return lista;
}

// Runs at each open, because the fields are known only once the statement has been executed. The
// order matters: the general rule resets the fields, the key is marked over it, and the columns
// without flags come last.
void FlagsDeclarados(TDataSet& dataSet, const TDeclaracao& declaracao) {
    // Here sdsPadraoAfterOpen is not called, even when flags says Chave. In RefPoliticaCond this
    // leaves POLITICA, EMPRESA and CONDICAO as the only columns with flags, so the condition's
    // description and percentages are shown but not written.
    if (declaracao.semRegraGeral) {
        for (int i = 0; i < dataSet.FieldCount(); ++i) {
            dataSet.Fields(i).ProviderFlags = 0;
            dataSet.Fields(i).Required = false;
        }
    } else if (declaracao.flags == TFlags::Chave) {
        // Sets the common flags on all fields, so it has to come before the key loop. In the
        // opposite order it would overwrite the key flags.
        sdsPadraoAfterOpen(dataSet);
    }
    // FindField returns null for a column the statement did not bring, and the loop skips it.
    // FieldByName would raise an error there and stop the opening.
    for (const char* nome : declaracao.chave) {
        if (TField* campo = dataSet.FindField(QString::fromLatin1(nome))) {
            // The three flags work together: the column is written, takes part in the where clause
            // and identifies the record. With upWhereKeyOnly, a key column without pfInKey would
            // not be used to locate the row.
            campo->ProviderFlags = pfInUpdate | pfInWhere | pfInKey;
        }
    }
    // Required is cleared together with the flags, because a column that is never written must not
    // block a post when it is null, as the carrier's name is when there is no carrier.
    for (const char* nome : declaracao.semFlags) {
        if (TField* campo = dataSet.FindField(QString::fromLatin1(nome))) {
            campo->ProviderFlags = 0;
            campo->Required = false;
        }
    }
}

}  // namespace

TdmFaturamento2Server::TdmFaturamento2Server(QObject* owner)
    : TDataModuleServer(VarianteFaturamento(), owner) {
    setObjectName(QStringLiteral("dmFaturamento2Server"));
    // The pointer is set before the components are built, so code called during construction can
    // already reach the module through it.
    dmFaturamento2Server = this;
    // The datasets are created first, so they exist when SetaConexao prepares the module with the
    // connection.
    CriaComponentes();
    SetaConexao(Aplicacao);
}

TdmFaturamento2Server::~TdmFaturamento2Server() {
    // The datasets are children of this object and are deleted only after this body ends, so they
    // can still be closed in order here.
    DSServerModuleDestroy();
    // The test keeps the destruction of an older instance from clearing the pointer to a newer
    // one.
    if (dmFaturamento2Server == this) {
        dmFaturamento2Server = nullptr;
    }
}

// Creates one pair for each entry of Declaracoes, so a new dataset needs only a new entry there.
// Its name, text, key and flags all follow from the declaration.
void TdmFaturamento2Server::CriaComponentes() {
    for (const TDeclaracao& declaracao : Declaracoes()) {
        const QString nome = QString::fromLatin1(declaracao.nome);
        // An empty text has a meaning of its own: it marks a pair whose client sends the
        // statement. A declared text leaves that option off, so the provider keeps to its own
        // statement.
        const bool textoDoCliente = declaracao.texto.isEmpty();
        // A pair with declared flags is one whose rows are written back by key, and this decides
        // the update mode below.
        const bool mantido = declaracao.flags != TFlags::Nenhum;
        // Text and flags are independent choices. RemessaBanco has no text but has a key, so it
        // gets poAllowCommandText with upWhereKeyOnly. ConVendedores has a text and no flags, so
        // it gets no option and upWhereAll.
        const TPar par =
            Par(nome, declaracao.texto, textoDoCliente ? poAllowCommandText : TProviderOptions(0),
                mantido ? upWhereKeyOnly : upWhereAll);
        if (declaracao.flags != TFlags::Nenhum || declaracao.semRegraGeral) {
            // The declaration is captured by copy because the list returned by Declaracoes is
            // destroyed when the loop ends, while this handler runs at every later open. A
            // captured reference would point to freed memory by then.
            par.sds->AfterOpen = [declaracao](TDataSet& dataSet) { FlagsDeclarados(dataSet, declaracao); };
        }
    }
    // These datasets have no entry in Declaracoes and no flags handler. They are kept in members
    // so that methods can use them directly, as VerificaTipoClienteObr does with sdsConsultaLoc1.
    sdsBux = DataSet(QStringLiteral("sdsBux"));
    sdsCux = DataSet(QStringLiteral("sdsCux"));
    sdsAux = DataSet(QStringLiteral("sdsAux"));
    sdsCon = DataSet(QStringLiteral("sdsCon"));
    sdsConNota = DataSet(QStringLiteral("sdsConNota"));
    sdsConsultaLoc = DataSet(QStringLiteral("sdsConsultaLoc"));
    sdsConsultaLoc1 = DataSet(QStringLiteral("sdsConsultaLoc1"));
    sdsExecLoc = DataSet(QStringLiteral("sdsExecLoc"));
    sdsCalcComisVendasLoc = DataSet(QStringLiteral("sdsCalcComisVendasLoc"));
}

// The argument is not used: the connection is taken from dmConexao. When that module does not
// exist yet, a null connection is passed on, so a later call is needed to connect the datasets.
void TdmFaturamento2Server::SetaConexao(QObject*) {
    PreparaServidor(dmConexao ? dmConexao->SQLConnection : nullptr);
}

// Lets a caller close a server dataset by name. The name is the full one of the dataset, such as
// sdsConsultaLoc1, and not the base name used in the declarations.
void TdmFaturamento2Server::FechaSds(const QString& pNomeSds) {
    DataSetPorNome(pNomeSds).Close();
}

// Closes what is still open and deletes nothing, so the datasets could be opened again afterwards.
// The destructor calls it before the children are deleted.
void TdmFaturamento2Server::DSServerModuleDestroy() {
    // The search stops at direct children, so a dataset that belongs to another object inside the
    // module is left to its owner.
    for (TSQLDataSet* dataSet : findChildren<TSQLDataSet*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (dataSet->Active()) {
            dataSet->Close();
        }
    }
}

// Maps the customer category to one flag column of FAT_PARAMETRO and reads that column for the
// session's company and branch. The answer is true only when the stored flag is S.
bool TdmFaturamento2Server::VerificaTipoClienteObr(const QString& pTipoCliente) {
    // The table is static, so it is built once. The codes are compared with their case and in
    // full: "1" leads to OBRIGA_CAMPOS_CLI_OURO, while "e" or "E " leads to no column.
    static const std::pair<const char*, const char*> kFlags[] = {
        {"E", "OBRIGA_CAMPOS_CLI_ESPECIAL"},   {"N", "OBRIGA_CAMPOS_CLI_NORMAL"},
        {"P", "OBRIGA_CAMPOS_CLI_PROSPECCAO"}, {"L", "OBRIGA_CAMPOS_CLI_LISTA_NEGRA"},
        {"1", "OBRIGA_CAMPOS_CLI_OURO"},       {"2", "OBRIGA_CAMPOS_CLI_PRATA"},
        {"3", "OBRIGA_CAMPOS_CLI_BRONZE"}};
    QString coluna;
    // The loop does not stop at a match, which changes nothing while each code appears once. If a
    // code were repeated, the last entry would win.
    for (const auto& [codigo, flag] : kFlags) {
        if (pTipoCliente == QLatin1String(codigo)) {
            coluna = QLatin1String(flag);
        }
    }
    // A category outside the table, an empty one included, is not bound by the mandatory fields,
    // and the database is not consulted.
    if (coluna.isEmpty()) {
        return false;
    }
    // The dataset is shared by the module, so a previous use may have left it open. It has to be
    // closed before its text is replaced.
    sdsConsultaLoc1->Close();
    // All seven flags are selected whatever the category, so the statement is constant and no
    // column name is built into it. The choice is made afterwards, when the field is read by name.
    sdsConsultaLoc1->SetCommandText(QStringLiteral(
        "select OBRIGA_CAMPOS_CLI_ESPECIAL, OBRIGA_CAMPOS_CLI_NORMAL, OBRIGA_CAMPOS_CLI_PROSPECCAO, "
        "OBRIGA_CAMPOS_CLI_LISTA_NEGRA, OBRIGA_CAMPOS_CLI_OURO, OBRIGA_CAMPOS_CLI_PRATA, "
        "OBRIGA_CAMPOS_CLI_BRONZE from FAT_PARAMETRO where EMPRESA = :EMPRESA and REVENDA = "
        ":REVENDA"));
    // The parameters are looked up by name in the text just assigned, so these lines must stay
    // after SetCommandText and before Open.
    sdsConsultaLoc1->Params.ParamByName(QStringLiteral("EMPRESA")).SetAsInteger(Aplicacao->Empresa);
    sdsConsultaLoc1->Params.ParamByName(QStringLiteral("REVENDA")).SetAsInteger(Aplicacao->Revenda);
    sdsConsultaLoc1->Open();
    // A branch without a parameter row gives false. The emptiness test comes first, so the field
    // is read only when there is a record.
    const bool obriga =
        !sdsConsultaLoc1->IsEmpty() && sdsConsultaLoc1->FieldByName(coluna).AsString() == QLatin1String("S");
    // The answer is already held in obriga, so closing here loses nothing and leaves the shared
    // dataset free for its next use.
    sdsConsultaLoc1->Close();
    return obriga;
}
