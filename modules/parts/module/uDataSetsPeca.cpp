/*
 * Describes the parts module's datasets as data: one constant table with a row per dataset, giving
 * its name, SQL text, parameters, provider options, update mode, key, special columns, display
 * masks and way of applying. Nothing is opened or run here. DataSetsPeca hands the table out as a
 * read-only view, and whoever reads it builds the datasets from the rows. ConsultaCliente answers
 * a separate question by name alone, without looking into the table, so a renamed row has to be
 * changed in both places.
 */
#include "modules/parts/module/uDataSetsPeca.h"

namespace {

// No provider option: in DataSnap terms the client may bind parameters but may not send its own
// text, so the SELECT in the row is the one that runs. A change to such a dataset's columns,
// conditions or order is therefore made in its row. Grupo shows a consequence: PEC_GRUPO is not
// filtered by company, yet the text keeps the condition 0 <= :Empresa so that the parameter has a
// place to bind. For company 1 it reads 0 <= 1, which is true for every row, and all the groups
// come back.
constexpr TProviderOptions kNenhuma = 0;
// poAllowCommandText lets the client replace the row's SQL with its own; a DataSnap provider
// without it refuses such a text. The work datasets at the end of the table depend on this, since
// their users send the text. Rows with a usable SELECT carry it too, among them ItemEstoque, Kit
// and ServicosKit, and there the row's text is the default. Aux2Mensagem has a default that finds
// nothing for a normal company: with company 1 its condition 0 >= :Empresa reads 0 >= 1, so it
// opens with the columns of PEC_GRUPO and no rows.
constexpr TProviderOptions kTexto = poAllowCommandText;
// Adds poUseQuoteChar, with which a DataSnap provider puts the database's quote character around
// table and column names in the statements it generates. Quoted names are case-sensitive on many
// servers, so the spelling in the texts of these rows matters more than elsewhere. It is used by
// ClassFiscal, reconhist, armazemhist and the work datasets Classifica, AAux, BAux and AlteraItem.
// The two options are independent bits joined with an or, so a row with this constant also accepts
// the client's text, and moving it to kTexto would change the quoting alone.
constexpr TProviderOptions kTextoAspas = poAllowCommandText | poUseQuoteChar;
// Short name for the last value of a row, which keeps the table narrow. The way of applying is
// chosen separately from the update mode: Categoria joins Imediata with upWhereKeyOnly, while
// CorItemEstoque joins it with upWhereAll. It does not show that a dataset is written to either,
// because pure lookups over several tables, such as ItemAlternativo and ModFreq, carry it as well.
// A new row has to state its choice like the others.
constexpr auto kImediata = TAplicacaoPeca::Imediata;
// Carried by the whole work group at the end of the table and by KitValorPecas and
// KitValorServicos, but also by five rows with a table of their own: SubCategoria, GrpItem,
// SubGrpItem, Parametros and ItemSelec. The choice belongs to the dataset and not to the table
// behind it: Grupo and GrpItem both read PEC_GRUPO, the first as Imediata and the second as NoLog,
// and ItemEstoque and ItemSelec differ in the same way over PEC_ITEM_ESTOQUE. Check the row, not
// the table name, before relying on how a change is applied.
constexpr auto kNoLog = TAplicacaoPeca::NoLog;

// Shared by ItemEstoque, ItemEstoqueCursor, Selecionado and ItemSelec, so an edit here reaches all
// four. The text narrows by company only, without an item condition or an order, and run as it
// stands it reads the company's whole item table. All four rows allow the client's text, which is
// how a narrower query gets in; IESelecionado is the row with a fixed text for a single item. The
// four share the key EMPRESA;ITEM_ESTOQUE, so a replacement text has to return both columns for
// updates to find their row.
constexpr const char* kItemEstoque = "select * from PEC_ITEM_ESTOQUE where EMPRESA = :Empresa";
// A column name, an equals sign and a mask; a row with several masks separates them with a bar. In
// the mask a # shows a digit only when there is one and a 0 forces it, so 1234.5 appears as
// 1,234.500 and 0.5 as 0.500, with the separators of the locale. Only ItemAlternativo and
// ItemAssociado use this constant. ItemEstoque and ItemSelec spell the same mask out in longer
// lists and do not follow a change made here, and PreOC shows the same column with two decimals.
constexpr const char* kPrecoItem = "PRECO_PUBLICO_ATUAL=###,###,###,##0.000";

// Values go by position, and neighbouring strings swapped by mistake still compile. Each
// upWhereKeyOnly row names its key columns, which alone locate the record on update; each
// upWhereAll row has nullptr there, and the old values of the columns locate it, so a record
// changed meanwhile is not found. Long texts are adjacent literals joined by the compiler: the
// space at the end of a piece is part of the SQL. In ServicosKitCon, order by 10 counts to
// MO.AUTORIZACAO, so a column inserted before it changes the sort.
const TDataSetPeca kDataSets[] = {
    // Registers keyed at every open.
    {"Categoria", "select * from PEC_CATEGORIA where EMPRESA = :Empresa order by CATEGORIA", "Empresa",
     kNenhuma, upWhereKeyOnly, "EMPRESA;CATEGORIA", "", "CATEGORIA=##0", kImediata},
    {"SubCategoria",
     "select * from PEC_SUB_CATEGORIA where EMPRESA = :Empresa and INATIVO = 'N' order by SUB_CATEGORIA",
     "Empresa", kNenhuma, upWhereKeyOnly, "EMPRESA;SUB_CATEGORIA", "", "SUB_CATEGORIA=##0", kNoLog},
    {"UnidadeMedida", "select * from PEC_UNIDADE_MEDIDA where UNIDADE_MEDIDA <= 'zz' order by UNIDADE_MEDIDA",
     "", kNenhuma, upWhereKeyOnly, "UNIDADE_MEDIDA", "", "", kImediata},
    {"TipoPedido", "select * from PEC_TIPO_PEDIDO where TIPO > 0 order by TIPO", "", kNenhuma, upWhereKeyOnly,
     "TIPO", "", "TIPO=#0", kImediata},
    {"GrupoDesconto", "select * from PEC_GRUPO_DESCONTO where EMPRESA = :Empresa order by GRUPO_DESCONTO",
     "Empresa", kNenhuma, upWhereKeyOnly, "EMPRESA;GRUPO_DESCONTO", "",
     "PCT_DESCONTO=##0.00|PCT_DESCONTO_VENDA=##0.00|DESCONTO_ALTERNATIVO=##0.00|PCT_DESC_MONOFASICAS=##0.00|"
     "INDICE_GARANTIA=0.000000|INDICE_GARANTIA_BALCAO=0.000000|PCT_PRECO_PUBLICO=##0.0000",
     kImediata},
    {"GrupoDescontoUF",
     "select * from PEC_GRUPO_DESCONTO_UF where EMPRESA = :Empresa and GRUPO_DESCONTO = :Grupo order by "
     "GRUPO_DESCONTO, UF",
     "Empresa;Grupo", kNenhuma, upWhereKeyOnly, "EMPRESA;GRUPO_DESCONTO;UF", "",
     "PCT_INDICE_PUBLICO=###,##0.0000", kImediata},
    {"Grupo", "select * from PEC_GRUPO where 0 <= :Empresa order by GRUPO", "Empresa", kNenhuma,
     upWhereKeyOnly, "MARCA;GRUPO", "", "GRUPO=##0|INDICE=#0", kImediata},
    {"GrpItem", "select * from PEC_GRUPO where 0 <= :Empresa and MARCA = :Marca order by GRUPO",
     "Empresa;Marca", kNenhuma, upWhereKeyOnly, "MARCA;GRUPO", "", "GRUPO=##0|INDICE=#0", kNoLog},
    // One company's sub-groups: the company belongs to the key, so no change reaches another's row.
    {"SubGrpItem", "select * from PEC_SUBGRUPO where EMPRESA = :Empresa order by SUB_GRUPO", "Empresa",
     kNenhuma, upWhereKeyOnly, "EMPRESA;SUB_GRUPO", "", "", kNoLog},
    {"Parametros", "select * from PEC_PARAMETRO where EMPRESA = :Empresa and REVENDA = :Revenda",
     "Empresa;Revenda", kNenhuma, upWhereKeyOnly, "EMPRESA;REVENDA", "", "", kNoLog},
    {"IndiceFinanceiro", "select * from FIN_INDICE_FINANCEIRO where EMPRESA = :Empresa order by INDICE",
     "Empresa", kNenhuma, upWhereKeyOnly, "EMPRESA;INDICE", "", "", kImediata},
    {"Segmento", "select * from FAT_SEGMENTO where SEGMENTO is not null order by SEGMENTO", "", kNenhuma,
     upWhereKeyOnly, "SEGMENTO", "", "SEGMENTO=###0", kImediata},
    {"LocalAtendimento",
     "select * from PEC_LOCAL_ATENDIMENTO where EMPRESA = :Empresa and REVENDA = :Revenda order by LOCAL",
     "Empresa;Revenda", kNenhuma, upWhereKeyOnly, "EMPRESA;REVENDA;LOCAL", "", "LOCAL=#0", kImediata},
    {"AredPrecoMarkUp",
     "select * from PEC_ARREDONDA_MARKUP where EMPRESA = :Empresa order by COD_ARREDONDA_MARKUP", "Empresa",
     kNenhuma, upWhereKeyOnly, "EMPRESA;COD_ARREDONDA_MARKUP", "",
     "COD_ARREDONDA_MARKUP=####0|VALOR1=###,###,###,##0.00|VALOR2=###,###,###,##0.00|"
     "ARREDONDA_PARA=###,###,###,##0.00",
     kImediata},
    {"ReajusteMarkUp",
     "select * from PEC_REAJUSTE_MARKUP where EMPRESA = :Empresa order by COD_REAJUSTE_MARKUP", "Empresa",
     kNenhuma, upWhereKeyOnly, "EMPRESA;COD_REAJUSTE_MARKUP", "",
     "COD_REAJUSTE_MARKUP=#####0|VALOR1=###,###,###,##0.00|VALOR2=###,###,###,##0.00|"
     "PCT_REAJUSTE=###,###,###,##0.00",
     kImediata},
    {"ConfImpressora",
     "select * from PEC_CONFIG_IMP where EMPRESA = :Empresa and REVENDA = :Revenda order by CONFIGURACAO",
     "Empresa;Revenda", kNenhuma, upWhereKeyOnly, "EMPRESA;REVENDA;CONFIGURACAO", "",
     "CONFIGURACAO=##0|RUA_INI=#0|RUA_FIM=#0|ESTANTE_INI=#0|ESTANTE_FIM=#0|NUMERO_INI=#0|NUMERO_FIM=#0",
     kImediata},
    {"LoteEconomico", "select * from PEC_LOTE_ECONOMICO where EMPRESA = :Empresa", "Empresa", kNenhuma,
     upWhereKeyOnly, "EMPRESA;COD_LOTE", "", "", kImediata},
    {"Embalagem", "select * from PEC_EMBALAGEM where EMPRESA = :Empresa order by ID_EMBALAGEM", "Empresa",
     kNenhuma, upWhereKeyOnly, "EMPRESA;ID_EMBALAGEM", "", "", kImediata},
    {"ClassFiscal", "select * from PEC_CLASS_FISCAL order by CLASSIFICACAO", "", kTextoAspas, upWhereKeyOnly,
     "CLASSIFICACAO;COD_SEGMENTO_NCM", "", "?CEST=0000000", kImediata},
    {"StatusNBM", "select * from PEC_CLASS_FISCAL where CLASSIFICACAO = :Classificacao", "Classificacao",
     kNenhuma, upWhereKeyOnly, "CLASSIFICACAO", "", "", kImediata},
    {"ModFrequencia", "select * from PEC_MODELO_FREQUENCIA where EMPRESA = :Empresa order by MODELO",
     "Empresa", kNenhuma, upWhereKeyOnly, "EMPRESA;MODELO", "", "", kImediata},
    {"ModConsumo", "select * from PEC_MODELO_CONSUMO where EMPRESA = :Empresa", "Empresa", kNenhuma,
     upWhereKeyOnly, "EMPRESA;MODELO", "", "MODELO=##0", kImediata},
    {"ModReposicao",
     "select * from PEC_MODELO_REPOSICAO where EMPRESA = :Empresa and REVENDA = :Revenda and CLASS_ABC = "
     ":Cabc and "
     "CLASS_XYZ = :Cxyz",
     "Empresa;Revenda;Cabc;Cxyz", kNenhuma, upWhereKeyOnly, "EMPRESA;REVENDA;CLASS_ABC;CLASS_XYZ", "", "",
     kImediata},
    {"PrecoMinimo", "select * from PEC_PRECO_MINIMO where EMPRESA = :Empresa and REVENDA = :Revenda",
     "Empresa;Revenda", kNenhuma, upWhereKeyOnly,
     "EMPRESA;REVENDA;DEPARTAMENTO;GRUPO_DESCONTO;CLASS_ABC;CLASS_XYZ", "", "DEPARTAMENTO=#0", kImediata},
    {"PrecoMinimoUF",
     "select * from PEC_PRCMINIMO_UF where EMPRESA = :Empresa and REVENDA = :Revenda and DEPARTAMENTO = "
     ":Departamento and GRUPO_DESCONTO = :Grupo_Desconto and CLASS_ABC = :Class_ABC and CLASS_XYZ = "
     ":Class_XYZ",
     "Empresa;Revenda;Departamento;Grupo_Desconto;Class_ABC;Class_XYZ", kNenhuma, upWhereKeyOnly,
     "EMPRESA;REVENDA;DEPARTAMENTO;GRUPO_DESCONTO;CLASS_ABC;CLASS_XYZ;UF", "", "", kImediata},
    {"PrevisaoEntregaPedido",
     "select PEP.*, case PEP.TIPO_PEDIDO when 'N' then 'Normal' when 'C' then 'Complementar' when 'E' then "
     "'Emergência' when 'G' then 'Garantia' when 'P' then 'Promocional' else ' ' end DES_TIPO_PEDIDO from "
     "PEC_PREVISAO_ENTREGA_PED PEP where PEP.EMPRESA = :Empresa and PEP.REVENDA = :Revenda order by "
     "PEP.CODIGO",
     "Empresa;Revenda", kNenhuma, upWhereKeyOnly, "EMPRESA;REVENDA;CODIGO;TIPO_PEDIDO", "DES_TIPO_PEDIDO", "",
     kImediata},
    // Registers located by every column.
    {"Integracoes", "select * from PEC_INTEGRACOES where EMPRESA = :EMPRESA and REVENDA = :REVENDA",
     "EMPRESA;REVENDA", kNenhuma, upWhereAll, nullptr, "", "", kImediata},
    {"CorItemEstoque", "select * from PEC_COR_ITEM_ESTOQUE order by ID", "", kNenhuma, upWhereAll, nullptr,
     "", "", kImediata},
    {"TamanhoItemEstoque", "select * from PEC_TAMANHO_ITEM_ESTOQUE order by ID", "", kNenhuma, upWhereAll,
     nullptr, "", "", kImediata},
    {"FlagItemEstoque", "select * from PEC_FLAG_ITEM_ESTOQUE order by ID", "", kNenhuma, upWhereAll, nullptr,
     "", "", kImediata},
    {"TagItemEstoque", "select * from PEC_TAG_ITEM_ESTOQUE order by ID", "", kNenhuma, upWhereAll, nullptr,
     "", "", kImediata},
    {"AgrupaItens",
     "select * from PEC_AGRUPA_ITENS where EMPRESA = :EMPRESA and REVENDA = :REVENDA order by EMPRESA, "
     "REVENDA, ID",
     "EMPRESA;REVENDA", kNenhuma, upWhereAll, nullptr, "", "", kImediata},
    // Stock items.
    {"ItemEstoque", kItemEstoque, "Empresa", kTexto, upWhereKeyOnly, "EMPRESA;ITEM_ESTOQUE", "",
     "PRECO_PUBLICO_ATUAL=###,###,###,##0.000|?INDICE_VARIRADAVURI=##0.0000|?CEST=0000000", kImediata},
    {"ItemEstoqueCursor", kItemEstoque, "Empresa", kTexto, upWhereKeyOnly, "EMPRESA;ITEM_ESTOQUE", "",
     "?CUSTO_MEDIO=###,###,##0.00", kImediata},
    {"Selecionado", kItemEstoque, "Empresa", kTexto, upWhereKeyOnly, "EMPRESA;ITEM_ESTOQUE", "", "",
     kImediata},
    {"ItemSelec", kItemEstoque, "Empresa", kTexto, upWhereKeyOnly, "EMPRESA;ITEM_ESTOQUE", "",
     "PRECO_PUBLICO_ATUAL=###,###,###,##0.000|BASE_PIS=#,##0.00|BASE_COFINS=#,##0.00|PCT_PIS_IMPORTA=#,##0."
     "00|"
     "ALIQUOTA_IPI=#,##0.00",
     kNoLog},
    {"IESelecionado",
     "select * from PEC_ITEM_ESTOQUE where EMPRESA = :Empresa and ITEM_ESTOQUE = :ItemEstoque",
     "Empresa;ItemEstoque", kNenhuma, upWhereKeyOnly, "EMPRESA;ITEM_ESTOQUE", "", "", kImediata},
    {"IEConAnterior",
     "select ITEM_ESTOQUE, DES_ITEM_ESTOQUE, ITEM_EDICAO from PEC_ITEM_ESTOQUE where EMPRESA = :Empresa and "
     "ITEM_ESTOQUE = :Item_Estoque_Anterior",
     "Empresa;Item_Estoque_Anterior", kNenhuma, upWhereKeyOnly, "EMPRESA;ITEM_ESTOQUE", "", "", kImediata},
    {"IEConSubstituto",
     "select ITEM_ESTOQUE, ITEM_EDICAO, DES_ITEM_ESTOQUE from PEC_ITEM_ESTOQUE where EMPRESA = :Empresa and "
     "ITEM_ESTOQUE = :Item_Estoque_Substituto",
     "Empresa;Item_Estoque_Substituto", kNenhuma, upWhereKeyOnly, "EMPRESA;ITEM_ESTOQUE", "", "", kImediata},
    {"ItemRevenda",
     "select * from PEC_ITEM_REVENDA where EMPRESA = :Empresa and REVENDA = :Revenda and ITEM_ESTOQUE = "
     ":Item_Estoque",
     "Empresa;Revenda;Item_Estoque", kNenhuma, upWhereKeyOnly, "EMPRESA;REVENDA;ITEM_ESTOQUE", "", "",
     kImediata},
    {"IERSelecionado",
     "select * from PEC_ITEM_REVENDA where EMPRESA = :Empresa and REVENDA= :Revenda and ITEM_ESTOQUE = "
     ":ItemEstoque",
     "Empresa;Revenda;ItemEstoque", kNenhuma, upWhereKeyOnly, "EMPRESA;REVENDA;ITEM_ESTOQUE", "", "",
     kImediata},
    {"ItemAlternativo",
     "select TBR.EMPRESA, TBR.ITEM_PUBLICO, IA.EMPRESA, IA.ITEM_ESTOQUE, IA.ITEM_ESTOQUE_REFERENCIADO, "
     "IE.ITEM_ESTOQUE, IE.ITEM_EDICAO, IE.ITEM_ESTOQUE_PUB, IE.DES_ITEM_ESTOQUE, IE.PRECO_PUBLICO_ATUAL "
     "from PEC_ITEM_ALTERNATIVO IA, PEC_ITEM_RELACAO TBR, PEC_ITEM_ESTOQUE IE "
     "where IA.EMPRESA = :Empresa and IA.ITEM_ESTOQUE = :Item_Estoque and TBR.EMPRESA = IA.EMPRESA "
     "and TBR.ITEM_PUBLICO = IA.ITEM_ESTOQUE_REFERENCIADO and IE.EMPRESA = IA.EMPRESA "
     "and IE.ITEM_ESTOQUE = TBR.ITEM_ESTOQUE",
     "Empresa;Item_Estoque", kNenhuma, upWhereAll, nullptr, "", kPrecoItem, kImediata},
    {"ItemAssociado",
     "select TBR.EMPRESA, TBR.ITEM_PUBLICO, IA.EMPRESA, IA.ITEM_ESTOQUE, IA.ITEM_ESTOQUE_ASSOCIADO, "
     "IE.ITEM_ESTOQUE, IE.ITEM_EDICAO, IE.ITEM_ESTOQUE_PUB, IE.DES_ITEM_ESTOQUE, IE.PRECO_PUBLICO_ATUAL "
     "from PEC_ITEM_ASSOCIADO IA, PEC_ITEM_RELACAO TBR, PEC_ITEM_ESTOQUE IE "
     "where IA.EMPRESA = :Empresa and IA.ITEM_ESTOQUE = :Item_Estoque and TBR.EMPRESA = IA.EMPRESA "
     "and TBR.ITEM_PUBLICO = IA.ITEM_ESTOQUE_ASSOCIADO and IE.EMPRESA = IA.EMPRESA "
     "and IE.ITEM_ESTOQUE = TBR.ITEM_ESTOQUE",
     "Empresa;Item_Estoque", kNenhuma, upWhereAll, nullptr, "", kPrecoItem, kImediata},
    {"ItensRevenda",
     "select PIR.EMPRESA, PIR.REVENDA, PIR.ITEM_ESTOQUE, PIR.CLASS_ABC, PIR.CLASS_XYZ, PIR.DTA_PRIM_ENTRADA, "
     "PIR.DEMANDA_BALCAO, PIR.DEMANDA_OFICINA, PIR.DEMANDA_TELEMARK, PIR.OCORRENCIA_VENDAS, PIR.VAL_ESTOQUE, "
     "PIR.QTD_CONTABIL, PIR.QTD_PEDIDA, PIR.QTD_RES_OFICINA, PIR.QTD_NEGOCIACAO, PIR.QTD_ALOCADA, "
     "PIR.QTD_ORCADA, "
     "PIR.QTD_LITIGIO, PIR.QTD_TRANSITO, PIR.QTD_TERCEIROS, PIR.VAL_EST_MOEDA1, PIR.VAL_EST_MOEDA2, "
     "PIR.VAL_EST_MOEDA3, PIR.ORDEM_TRANSACAO, PIR.BASE_ICMS_RETIDO, PIR.QTD_CONFERENCIA, "
     "PIR.QTD_COMPROMETIDA, "
     "PIR.QTD_FABRICACAO, PIE.MARCA, PIE.GRUPO from PEC_ITEM_REVENDA PIR inner join PEC_ITEM_ESTOQUE PIE on "
     "PIE.EMPRESA = PIR.EMPRESA and PIE.ITEM_ESTOQUE = PIR.ITEM_ESTOQUE where PIR.EMPRESA = :Empresa and "
     "PIR.REVENDA = :Revenda",
     "Empresa;Revenda", kNenhuma, upWhereAll, nullptr, "", "", kImediata},
    // The item's group names its frequency model and its consumption model, read as CMES01..CMES12.
    {"ModFreq",
     "select MF.*, IE.EMPRESA, PG.MODELO, IE.GRUPO, IE.MARCA, MC.MES01 CMES01, MC.MES02 CMES02, MC.MES03 "
     "CMES03, MC.MES04 CMES04, MC.MES05 CMES05, MC.MES06 CMES06, MC.MES07 CMES07, MC.MES08 CMES08, "
     "MC.MES09 CMES09, MC.MES10 CMES10, MC.MES11 CMES11, MC.MES12 CMES12 from PEC_ITEM_ESTOQUE IE "
     "inner join PEC_GRUPO PG on PG.MARCA = IE.MARCA and PG.GRUPO = IE.GRUPO "
     "inner join PEC_MODELO_FREQUENCIA MF on MF.EMPRESA = IE.EMPRESA and MF.MODELO = PG.MODELO "
     "left join PEC_MODELO_CONSUMO MC on MC.EMPRESA = IE.EMPRESA and MC.MODELO = PG.MODELO_CONSUMO "
     "where IE.EMPRESA = :Empresa and IE.ITEM_ESTOQUE = :ItemEstoque",
     "Empresa;ItemEstoque", kNenhuma, upWhereAll, nullptr, "", "", kImediata},
    // Its updates go to PEC_PRE_ORDEM_COMPRA whatever text the client sends (see the server twin).
    {"PreOC", "select * from pec_pre_ordem_compra order by item_estoque_pub", "", kTexto, upWhereKeyOnly,
     "EMPRESA;REVENDA;ITEM_ESTOQUE", "SEL",
     "TAXA_ESGOTAMENTO=##0.0000|DISPONIVEL=###,###,##0.00|QTD_RESERVA=###,###,##0.00|"
     "PONTO_REPOSICAO=###,###,##0.00|ESTOQUE_MEDIO=###,###,##0.00|ESTOQUE_MAXIMO=###,###,##0.00|"
     "QTD_EMBALAGEM=###,###,##0.00|QTD_MODIFICADA=###,###,##0.00|PRECO_PUBLICO_ATUAL=###,###,##0.00",
     kImediata},
    {"SelAgrupaItens",
     "select PIR.EMPRESA, PIR.REVENDA, PIR.ITEM_ESTOQUE, PIR.AGRUPO_ITEM, PIE.ITEM_ESTOQUE_PUB, "
     "PIE.DES_ITEM_ESTOQUE, PIE.DESCR_LONGA from PEC_ITEM_REVENDA PIR inner join PEC_ITEM_ESTOQUE PIE on "
     "PIE.EMPRESA = PIR.EMPRESA and PIE.ITEM_ESTOQUE = PIR.ITEM_ESTOQUE where PIR.EMPRESA = :EMPRESA and "
     "PIR.REVENDA = :REVENDA and PIR.AGRUPO_ITEM = :AGRUPA",
     "EMPRESA;REVENDA;AGRUPA", kNenhuma, upWhereAll, nullptr, "", "", kImediata},
    {"SelFlagItens",
     "select EMPRESA, REVENDA, TIPO_COD, CODIGO, FLAG from PEC_FLAGS_ITEM_REVENDA where FLAG = :FLAG", "FLAG",
     kNenhuma, upWhereAll, nullptr, "", "", kImediata},
    {"SelTagItens",
     "select EMPRESA, REVENDA, TIPO_COD, CODIGO, TAG from PEC_TAGS_ITEM_REVENDA where TAG = :TAG", "TAG",
     kNenhuma, upWhereAll, nullptr, "", "", kImediata},
    {"SelItensFlags",
     "select PFI.FLAG, PFE.NOME from PEC_FLAGS_ITEM_REVENDA PFI inner join PEC_FLAG_ITEM_ESTOQUE PFE on "
     "PFE.ID = "
     "PFI.FLAG where PFI.EMPRESA = :EMPRESA and PFI.REVENDA = :REVENDA and PFI.TIPO_COD = :TIPO and "
     "PFI.CODIGO = "
     ":CODIGO",
     "EMPRESA;REVENDA;TIPO;CODIGO", kNenhuma, upWhereAll, nullptr, "", "", kImediata},
    {"SelItensTags",
     "select PTI.TAG, PTE.NOME from PEC_TAGS_ITEM_REVENDA PTI inner join PEC_TAG_ITEM_ESTOQUE PTE on PTE.ID "
     "= "
     "PTI.TAG where PTI.EMPRESA = :EMPRESA and PTI.REVENDA = :REVENDA and PTI.TIPO_COD = :TIPO and "
     "PTI.CODIGO = "
     ":CODIGO",
     "EMPRESA;REVENDA;TIPO;CODIGO", kNenhuma, upWhereAll, nullptr, "", "", kImediata},
    {"Fornecedores",
     "select PIF.EMPRESA, PIF.FORNECEDOR, PIF.ITEM_ESTOQUE, PIF.ITEM_XML_FORNECEDOR, FC.NOME, "
     "PIE.DES_ITEM_ESTOQUE from PEC_ITEM_FORNECEDOR PIF "
     "inner join FAT_CLIENTE FC on FC.CLIENTE = PIF.FORNECEDOR "
     "inner join PEC_ITEM_ESTOQUE PIE on PIE.EMPRESA = PIF.EMPRESA and PIE.ITEM_ESTOQUE = PIF.ITEM_ESTOQUE "
     "where PIF.EMPRESA = :Empresa and PIF.ITEM_ESTOQUE = :Item order by PIF.ITEM_ESTOQUE",
     "Empresa;Item", kNenhuma, upWhereKeyOnly, "EMPRESA;FORNECEDOR;ITEM_ESTOQUE", "NOME;DES_ITEM_ESTOQUE", "",
     kImediata},
    {"ItemSubstituido",
     "select * from PEC_ITEM_SUBSTITUIDO where EMPRESA = :Empresa and ITEM_ESTOQUE = :Item_Estoque and "
     "ITEM_ESTOQUE_ANT = :Item_Estoque_Ant",
     "Empresa;Item_Estoque;Item_Estoque_Ant", kNenhuma, upWhereKeyOnly, "EMPRESA;ITEM_ESTOQUE;DTA_ALTERACAO",
     "", "", kImediata},
    {"Demanda",
     "select * from PEC_DEMANDA_HISTORICA where EMPRESA = :Empresa and REVENDA = :Revenda and ITEM_ESTOQUE = "
     ":ItemEstoque and ANO = :Ano and MES = :Mes",
     "Empresa;Revenda;ItemEstoque;Ano;Mes", kNenhuma, upWhereKeyOnly, "EMPRESA;REVENDA;ITEM_ESTOQUE;ANO;MES",
     "", "", kImediata},
    {"Kit", "select * from PEC_KIT where KIT > 0 order by KIT", "", kTexto, upWhereKeyOnly, "EMPRESA;KIT", "",
     "?KIT=####0", kImediata},
    {"PecasKit",
     "select KIT, EMPRESA, ITEM_ESTOQUE, QUANTIDADE, VAL_UNITARIO, COEFICIENTE from PEC_PECAS_KIT where "
     "EMPRESA = "
     ":Empresa and KIT = :Kit order by ITEM_ESTOQUE",
     "Empresa;Kit", kNenhuma, upWhereKeyOnly, "KIT;EMPRESA;ITEM_ESTOQUE", "", "", kImediata},
    {"PecasKitCon",
     "select TBR.EMPRESA, TBR.ITEM_PUBLICO, PK.KIT PK_KIT, PK.EMPRESA PK_EMPRESA, PK.ITEM_ESTOQUE "
     "PK_ITEM_ESTOQUE, "
     "PK.QUANTIDADE, IE.DES_ITEM_ESTOQUE, IE.ITEM_EDICAO, IE.ITEM_ESTOQUE_PUB, IE.PRECO_PUBLICO_ATUAL from "
     "PEC_PECAS_KIT PK, PEC_ITEM_RELACAO TBR, PEC_ITEM_ESTOQUE IE where PK.EMPRESA = :Empresa and PK.KIT = "
     ":Kit and "
     "TBR.EMPRESA = PK.EMPRESA and TBR.ITEM_PUBLICO = PK.ITEM_ESTOQUE and IE.EMPRESA = TBR.EMPRESA and "
     "IE.ITEM_ESTOQUE = TBR.ITEM_ESTOQUE order by IE.ITEM_EDICAO",
     "Empresa;Kit", kNenhuma, upWhereAll, nullptr, "", "?KIT=####0", kImediata},
    {"ServicosKit", "select * from PEC_KIT_SERVICO where EMPRESA = :Empresa and KIT = :Kit", "Empresa;Kit",
     kTexto, upWhereKeyOnly, "EMPRESA;KIT;SERVICO", "", "", kImediata},
    // One row per service line of the kit, whether or not its workshop records are complete.
    {"ServicosKitCon",
     "select KS.EMPRESA KSEMPRESA, KS.KIT KSKIT, SE.SERVICO, SE.ANO_MODELO, SE.MAODEOBRA COD_MO, "
     "SE.MODELO_SERVICO COD_MS, SE.DETALHAMENTO_ENGENHARIA DET_ENG, KS.UNIDADE_TEMPO UNI_TEMPO, "
     "MO.DES_RESUMIDA DES_MO, MO.AUTORIZACAO, MS.DES_MODELO_SERVICO DES_MS from PEC_KIT_SERVICO KS "
     "left join OFI_SERVICO SE on SE.EMPRESA = KS.EMPRESA and SE.SERVICO = KS.SERVICO "
     "left join OFI_MAODEOBRA MO on MO.EMPRESA = SE.EMPRESA and MO.MAODEOBRA = SE.MAODEOBRA "
     "left join OFI_MODELO_SERVICO MS on MS.EMPRESA = SE.EMPRESA and MS.MODELO_SERVICO = SE.MODELO_SERVICO "
     "where KS.EMPRESA = :Empresa and KS.KIT = :Kit order by 10",
     "Empresa;Kit", kTexto, upWhereAll, nullptr, "", "UNI_TEMPO=#0.00", kImediata},
    {"InserePecaKit",
     "select PK.KIT, PK.EMPRESA, PK.ITEM_ESTOQUE, PK.QUANTIDADE, PK.VAL_UNITARIO, PK.COEFICIENTE, "
     "IE.ITEM_ESTOQUE_PUB, "
     "IE.DES_ITEM_ESTOQUE from PEC_PECAS_KIT PK inner join PEC_ITEM_ESTOQUE IE on IE.EMPRESA = PK.EMPRESA "
     "and "
     "IE.ITEM_ESTOQUE = PK.ITEM_ESTOQUE where PK.EMPRESA = :Empresa and PK.KIT = :Kit order by "
     "IE.DES_ITEM_ESTOQUE",
     "Empresa;Kit", kNenhuma, upWhereKeyOnly, "KIT;EMPRESA;ITEM_ESTOQUE", "ITEM_ESTOQUE_PUB;DES_ITEM_ESTOQUE",
     "QUANTIDADE=###0.00|VAL_UNITARIO=###,###,##0.00|COEFICIENTE=####0.0000", kImediata},
    {"InsereServicoKit",
     "select KS.EMPRESA, KS.KIT, KS.SERVICO, KS.UNIDADE_TEMPO, KS.VAL_UNITARIO, SE.MAODEOBRA, "
     "SE.MODELO_SERVICO, MO.DES_RESUMIDA from PEC_KIT_SERVICO KS inner join OFI_SERVICO SE on SE.EMPRESA = "
     "KS.EMPRESA and SE.SERVICO = KS.SERVICO inner join OFI_MAODEOBRA MO on MO.EMPRESA = SE.EMPRESA and "
     "MO.MAODEOBRA = SE.MAODEOBRA where KS.EMPRESA = :Empresa and KS.KIT = :Kit order by MO.DES_RESUMIDA",
     "Empresa;Kit", kNenhuma, upWhereKeyOnly, "KIT;EMPRESA;SERVICO", "MAODEOBRA;MODELO_SERVICO;DES_RESUMIDA",
     "UNIDADE_TEMPO=###0.00|VAL_UNITARIO=###,###,##0.00", kImediata},
    {"KitValorPecas", "", "", kTexto, upWhereAll, nullptr, "", "", kNoLog},
    {"KitValorServicos", "", "Empresa;Revenda;Kit", kTexto, upWhereAll, nullptr, "", "", kNoLog},
    {"ItemKit", "select KIT from PEC_PECAS_KIT where EMPRESA = :Empresa and ITEM_ESTOQUE = :Item_Estoque",
     "Empresa;Item_Estoque", kNenhuma, upWhereKeyOnly, "KIT;EMPRESA;ITEM_ESTOQUE", "", "", kImediata},
    // Extensions of an invoice line's reconditioning and storage.
    {"reconhist",
     "select * from PEC_RECON_HISTORICO where EMPRESA = :empresa and REVENDA = :revenda and "
     "NUMERO_NOTA_FISCAL = "
     ":numero_nota_fiscal and SERIE_NOTA_FISCAL = :serie_nota_fiscal and TIPO_TRANSACAO = :tipo_transacao "
     "and "
     "ITEM_ESTOQUE = :item_estoque",
     "empresa;revenda;numero_nota_fiscal;serie_nota_fiscal;tipo_transacao;item_estoque", kTextoAspas,
     upWhereKeyOnly,
     "EMPRESA;REVENDA;NUMERO_NOTA_FISCAL;SERIE_NOTA_FISCAL;TIPO_TRANSACAO;ITEM_ESTOQUE;CONTADOR;ORDEM;"
     "NRO_PRORROGACAO",
     "", "", kImediata},
    {"armazemhist",
     "select * from PEC_ARMAZENAGEM_historico where EMPRESA = :empresa and REVENDA = :revenda and "
     "NUMERO_NOTA_FISCAL = :numero_nota_fiscal and SERIE_NOTA_FISCAL = :serie_nota_fiscal and TIPO_TRANSACAO "
     "= "
     ":tipo_transacao and ITEM_ESTOQUE = :item_estoque",
     "empresa;revenda;numero_nota_fiscal;serie_nota_fiscal;tipo_transacao;item_estoque", kTextoAspas,
     upWhereKeyOnly,
     "EMPRESA;REVENDA;NUMERO_NOTA_FISCAL;SERIE_NOTA_FISCAL;TIPO_TRANSACAO;ITEM_ESTOQUE;CONTADOR;ORDEM;"
     "NRO_PRORROGACAO",
     "", "", kImediata},
    // Work datasets: their users send the text.
    {"AuxPecas", "", "", kTexto, upWhereAll, nullptr, "", "", kNoLog},
    {"AuxPecas1", "", "", kTexto, upWhereAll, nullptr, "", "", kNoLog},
    {"AuxGeraMarkUp", "", "", kTexto, upWhereAll, nullptr, "", "", kNoLog},
    {"AuxMensagem", "", "", kTexto, upWhereAll, nullptr, "", "", kNoLog},
    {"Aux2Mensagem", "select * from PEC_GRUPO where 0 >= :Empresa order by GRUPO", "Empresa", kTexto,
     upWhereAll, nullptr, "", "", kNoLog},
    {"TrNF01", "", "", kTexto, upWhereAll, nullptr, "", "", kNoLog},
    {"ItemEstoqueG", "", "Empresa;Kit", kTexto, upWhereAll, nullptr, "", "", kNoLog},
    {"ItemRevendaG", "", "Empresa;Kit", kTexto, upWhereAll, nullptr, "", "", kNoLog},
    {"Classifica", "", "", kTextoAspas, upWhereAll, nullptr, "", "", kNoLog},
    {"AAux", "", "", kTextoAspas, upWhereAll, nullptr, "", "", kNoLog},
    {"BAux", "", "", kTextoAspas, upWhereAll, nullptr, "", "", kNoLog},
    {"AlteraItem", "", "", kTextoAspas, upWhereAll, nullptr, "", "", kNoLog},
};

}  // namespace

// The span owns nothing and points at the constant table, which has static storage, so callers may
// keep it for the whole run and need not copy the rows. The elements are const: settings that vary
// at run time have to live in the datasets built from the rows. Rows come in the order they are
// written above, and there is no index by name, so finding one dataset means walking the span and
// comparing names.
std::span<const TDataSetPeca> DataSetsPeca() {
    // The array converts to a span and brings its length along, so a row added to the table is
    // handed out without a count to update. This works only while kDataSets is an array; a plain
    // pointer would have lost the length.
    return kDataSets;
}

// True for four of the work datasets and false for every other name, including names that are not
// in the table. The list is kept by hand and does not follow from the options: the four all use
// kTextoAspas, upWhereAll and kNoLog, but ClassFiscal, reconhist and armazemhist also use
// kTextoAspas and get false, as does AuxPecas, a work dataset with kTexto. A new work dataset
// therefore gets false until its name is added here.
bool ConsultaCliente(const QString& nome) {
    // The comparison is exact and case-sensitive, so AAux matches while aaux and AAUX do not. The
    // names have to be spelled as in kDataSets; a row renamed there without a change here would
    // quietly turn its answer to false, since the compiler sees no link between the two.
    return nome == QStringLiteral("AAux") || nome == QStringLiteral("BAux") ||
           nome == QStringLiteral("AlteraItem") || nome == QStringLiteral("Classifica");
}
