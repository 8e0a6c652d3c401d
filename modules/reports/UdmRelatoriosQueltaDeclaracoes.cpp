// The columns the report datasets declare, so that a report program finds them with these names,
// types and orders, and the display formats their opening gives the numbers.
#include <QStringList>
#include <vector>

#include "modules/reports/UdmRelatoriosQuelta.h"
#include "platform/data/Field.h"

namespace {

// Columns as "NAME:type" joined by commas: i integer, sNN text of NN characters, d date, t date
// and time, no type a float; a trailing "!" keeps the column out of the export picker.
struct TDeclaracao {
    // DataSetPorNome looks this name up and DeclaraDataSetsRelatorio dereferences the result at
    // once, so it must belong to a set the module has.
    const char* dataSet;
    // Null means that no columns are added here and the set only gets its index.
    const char* colunas;
    // Field names in sort order, joined by semicolons and not by the commas of colunas. In the
    // rows that have columns, the index names are among those columns, so a renamed column has to
    // change here too.
    const char* indice;
};

// Neighbouring literals are joined with nothing between them, so a continued line must end with
// its comma inside the quotes: "SALDO" followed by "REVENDA:i" on the next line would become one
// column SALDOREVENDA. The text order is the order in which the fields are created, and the
// exports write their columns in field order. Spaces are not trimmed, so one after a comma would
// become part of the name.
const TDeclaracao kDeclaracoes[] = {
    {"cdsRazaoTitulos",
     "DEPARTAMENTO:i,NOME_DEPARTAMENTO:s20,CLIENTE:i,NOME_CLIENTE:s70,STATUS:s20,TITULO,DUPLICATA:s20,"
     "DTA_VENCIMENTO:d,DTA_EMISSAO:d,DTA_CONTABIL:d,VAL_DESCONTO,VAL_ACRESCIMO,VAL_SALDO,BANCO:i,"
     "TIPO_COBRANCA:s20,DEBITO,CREDITO,TIPO:s20,DTA_INICIAL:t,SALDO,REVENDA:i,HISTORICO:s200,"
     "PAGAR_RECEBER:s1,NRO_OCORRENCIA:i,NRO_STATUS:i",
     "REVENDA;DEPARTAMENTO;NOME_CLIENTE;CLIENTE;TITULO;DUPLICATA;DTA_CONTABIL;NRO_OCORRENCIA;NRO_STATUS"},
    {"cdsControleHoras",
     "EQUIPE:i,NOME_EQUIPE:s20,MECANICO:i,NOME_MECANICO:s40,HR_NORMAIS,HR_TRABALHADAS,HR_IMPRODUTIVAS,"
     "HR_PADRAO,APROVEITAMENTO,PRODUTIVIDADE,EFICIENCIA,VL_NORMAIS,VL_TRABALHADAS,VL_IMPRODUTIVAS,"
     "VL_PADRAO,HR_EXTRAS",
     ""},
    {"cdsDIRFDespesas",
     "CLIENTE:i,ANO:i,MES:i,DOCUMENTO:i,DARF:s20,RESPONSAVEL:s20,TOT_NOTA_FISCAL,TOT_IMPOSTO_RENDA,"
     "ALIQUOTA,COD_RETENCAO_RECEITA_FEDERAL:i,FISJUR:s1,DATA_NOTA:d,NOME:s60,CPF_CNPJ,VALOR_CSLL,"
     "COD_RET_RECEITA_FEDERAL_IR:i,TOTAL_DOC_ARQ",
     ""},
    {"cdsDemoReceita",
     "TIPO:s1,DEPARTAMENTO:i,NUMERO_NOTA_FISCAL:i,SERIE_NOTA_FISCAL:s5,DTA_ENTRADA_SAIDA:d,DESCONTO,"
     "VAL_DEVERIA,VALDESCONTO,VAL_TOTAL_NOTA_ITEM,QUANTIDADE,TOT_NOTA_FISCAL,DESCRICAO:s30,ITEM:s20,"
     "VAL_LUCRO,PER_LUCRO,VAL_DESCONTO_ITEM,PER_DESCONTO_ITEM,VAL_REPOSICAO,VLR_PUBLICO,CLIENTE:i,"
     "PCT_MARGEM",
     ""},
    {"cdsPosicaoTitulos",
     "REVENDA:i,DEPARTAMENTO:i,NOME_DEPARTAMENTO:s20,BANCO:i,NOME_BANCO:s20,AGENCIA:i,CLIENTE:s20,"
     "NOME_CLIENTE:s50,CGCCPF,TITULO,DUPLICATA:s20,VENCIDO,AVENCER,TIPO_COBRANCA:s1,DTA_EMISSAO:t,"
     "DTA_VENCIMENTO:t,ORIGEM:i,NOME_ORIGEM:s20,TIPO:s2,TIPO_REGISTRO:s1!,CODIGO_RESUMO:i,"
     "DESCRICAO_RESUMO:s20,AVENCER30,AVENCER60,AVENCER90,AVENCER120,VENCIDA30,VENCIDA60,VENCIDA90,"
     "VENCIDA120,AVENCERM120,VENCIDAM120,VENDEDOR:i,NOME_VENDEDOR:s40,QUEBRA1S:s32!,QUEBRA2S:s32!,"
     "DESCRICAO_QUEBRA1:s40!,DESCRICAO_QUEBRA2:s40!,QUEBRA1:s20,QUEBRA2:s20,NOSSONUMERO:s16,OPERACAO:i,"
     "DES_LOCAL:s50,HISTORICO:s4000,PREVISAO:s1",
     ""},
    {"cdsOrdemServico",
     "EMPRESA:i,REVENDA:i,DEPARTAMENTO:i,NOME_DEPARTAMENTO:s40,NRO_OS:i,SITUACAO_OS:i,"
     "SITUACAO_LANCAMENTO:s1,NOME_CLIENTE:s70,CLIENTE:i,DTA_ENCERRAMENTO:t,DTA_EMISSAO:t,CONTATO:i,"
     "PLACA:s20,POLITICA_PRECO:s20,SERVICO_EXTERNO:i,SERVICO_INTERNO:i,SERVICO_GARANTIA:i,"
     "SERVICO_REVISAO:i,DTA_FIM_EXTERNO:t,DTA_FIM_INTERNO:t,DTA_FIM_REVISAO:t,DTA_FIM_GARANTIA:t,"
     "MODELO:s20,NOME_VENDEDOR:s40,VENDEDOR:i,NOME_VENDEDOR_AG:s40,VAL_FRANQUIA,DES_FRANQUIA,NRO_PRISMA:i,"
     "COR_PRISMA:s20,VAL_TOTAL_OS,QUEBRA1:s20,QUEBRA2:s20,CATEGORIA_OS:i,NOME_CATEGORIA:s40,CHASSI:s20,"
     "FISJUR:s1,DEPARTAMENTO_DEBITO:i,NOME_DEPARTAMENTO_DEBITO:s40,DTA_PROMETIDA:t,CNPJ_CPF:s20,"
     "KILOMETRAGEM:s20,MARCA:s20,DTA_VENDA:t,OBSERVACAO:s400,DIAS:i,VAL_TOTAL_PECAS,VAL_TOTAL_SERVICOS,"
     "TOTAL_DESCONTO,VAL_PECA_EXTERNO,VAL_SERVICO_EXTERNO,VAL_PECA_INTERNO,VAL_SERVICO_INTERNO,"
     "VAL_PECA_GARANTIA,VAL_SERVICO_GARANTIA,VAL_PECA_REVISAO,VAL_SERVICO_REVISAO,DESCONTO_PECA,"
     "DESCONTO_SERV,USU_FECHAMENTO_EXT:s70,USU_FECHAMENTO_INT:s70,USU_FECHAMENTO_GAR:s70,"
     "USU_FECHAMENTO_REV:s70,USU_FECHAMENTO_FRANQUIA:s70,CODIGO_SIEBEL:s30,NRO_TICKET:s30,"
     "DTA_PRIMEIRA_VENDA:d,MOTIVO_RETRABALHO:s30,DES_MODELO:s100,ANO_FABRICACAO:i,TIPO_SERVICO:s20",
     ""},
    {"cdsVendasWEBEST",
     "TIPO_VENDA:s20,REVENDA:i,DEPARTAMENTO:i,NOME_DEPARTAMENTO:s40,NOME_CLIENTE:s70,CLIENTE:i,"
     "NOME_VENDEDOR:s40,VENDEDOR:i,VEICULO:s20,MODELO:s20,VAL_VENDA,VAL_COMPRA,VAL_CORTESIA,VAL_BONUS,"
     "VAL_DESPESAS,VAL_DESCONTO,DTA_VENDA:d,DTA_ENTREGA:d,NOVO_USADO:s20,NOTA:i,VAL_RETORNO,VAL_VENDA_WEB,"
     "DIAS_ESTOQUE:i,VAL_EMPLACAMENTO,VAL_GARANTIA,VAL_SEGURO,EMPRESA:i,CHASSI:s17,EMPRESA_NFSAIDA:i,"
     "REVENDA_NFSAIDA:i,NUMERO_NOTA_NFSAIDA:i,SERIE_NOTA_FISCAL_NFSAIDA:s5,TIPO_TRANSACAO_NFSAIDA:s3,"
     "CONTADOR_NFSAIDA:i,VAL_VENDA_INTERNA,VAL_PREPARACAO",
     ""},
    {"cdsVendasWEBESTResumo",
     "TIPO_VENDA:s20,REVENDA:i,VENDEDOR:i,VAL_VENDA,QTD_VENDA:i,QTD_VENDA_WEB,QTD_VENDA_EST,"
     "PER_VALOR_ATINGIDO,PER_QUANTIDADE_ATINGIDA,VAL_LUCRO,VAL_BRUTA_EST,VAL_BRUTA_WEB,NOME_VENDEDOR:s40,"
     "VAL_BRUTA,VAL_DESPESAS,VAL_BONUS,VAL_CORTESIA,VAL_RETORNO,VAL_RESULTADO,VAL_COMISSAO,PER_COMISSAO,"
     "VAL_VENDA_INTERNA,VAL_PREPARACAO",
     ""},
    {"cdsRelGer1",
     "REVENDA:i,VENDEDOR:i,NOME:s40,VLR_REALIZADO,QTD_REALIZADO:i,DES_REALIZADO,PER_DESCONTO_REALIZADO,"
     "VLR_FECHADO,QTD_FECHADO:i,DES_FECHADO,PER_DESCONTO_FECHADO,PER_EFICIENCIA,VLR_PENDENTE,"
     "VLR_FATURAMENTO,VLR_ABERTO,QTD_ABERTO:i",
     ""},
    {"cdsRelGer2",
     "REVENDA:i,VENDEDOR:i,TIPO:i,NOME:s40,DTA_SOLICITACAO:d,CODIGO:s20,DESCRICAO:s40,PEDIDO:s7,"
     "QTD_SOLICITADA,NRO_NF_ENTRADA:i,DTA_NF_ENTRADA:d,QTD_NF_ENTRADA,VLR_NF_ENTRADA,NRO_DIAS:i,"
     "NRO_NF_SAIDA:i,DTA_NF_SAIDA:d,QTD_NF_SAIDA,VLR_NF_SAIDA,OBSERVACAO:s40,CLIENTE:s70,FORNECEDOR:s70,"
     "CONTATO:i,LOTE_ECONOMICO:s7,DEPARTAMENTO:i,CLASS_ABC:s1,QTD_ALOCADA,QTD_CONTABIL,QTD_DISPONIVEL,"
     "REVENDA1:i",
     "REVENDA;VENDEDOR;TIPO"},
    {"cdsRelGer3",
     "EMPRESA:i,REVENDA:i,NUMERO_NOTA_FISCAL:i,SERIE_NOTA_FISCAL:s5,DTA_ENTRADA_SAIDA:t,NOME:s70,"
     "ITEM_ESTOQUE_PUB:s20,DES_ITEM_ESTOQUE:s40,QTD_NF:i,VLR_NF,PEDIDO:s7,QTD_PEDIDO:i,VLR_PEDIDO,"
     "TOT_PEDIDO:i",
     ""},
    {"cdsRelGer4",
     "EMPRESA:i,REVENDA:i,ITEM_ESTOQUE_PUB:s20,DES_ITEM_ESTOQUE:s40,QTDE_1:i,VALOR_1,PERCENTUAL_1,QTDE_2:i,"
     "VALOR_2,PERCENTUAL_2,QTDE_3:i,VALOR_3,PERCENTUAL_3,QTDE_TOT,VALOR_TOT,PERCENTUAL_TOT,QTDE_FAT,"
     "VALOR_FAT,PERCENTUAL_FAT,QTDE_ATUAL,VALOR_ATUAL",
     "EMPRESA;REVENDA;ITEM_ESTOQUE_PUB"},
    {"cdsRelGer5",
     "MARCA:s4,GRUPO:i,DES_MARCA:s40,DES_GRUPO:s40,NRO_TOTAL:i,QTD_TOTAL,VLR_TOTAL,NRO_ITENS_1:i,"
     "PER_NRO_ITENS_1,QTD_ITENS_1,PER_QTD_ITENS_1,VLR_ITENS_1,PER_VLR_ITENS_1,NRO_ITENS_2:i,"
     "PER_NRO_ITENS_2,QTD_ITENS_2,PER_QTD_ITENS_2,VLR_ITENS_2,PER_VLR_ITENS_2,NRO_ITENS_3:i,"
     "PER_NRO_ITENS_3,QTD_ITENS_3,PER_QTD_ITENS_3,VLR_ITENS_3,PER_VLR_ITENS_3",
     "MARCA;GRUPO"},
    {"cdsRelGer6",
     "MARCA:s4,GRUPO:i,DES_MARCA:s40,DES_GRUPO:s40,NRO_ITENS_ESTOQUE:i,QTD_ITENS_ESTOQUE,VLR_ITENS_ESTOQUE,"
     "NRO_ITENS_COMPRA:i,QTD_ITENS_COMPRA,VLR_ITENS_COMPRA,NRO_ITENS_VENDA:i,QTD_ITENS_VENDA,"
     "VLR_ITENS_VENDA,VLR_BRUTO_VENDA,PER_MARGEM_CONTRIBUICAO,VLR_SEM_ICMS,VLR_LIQUIDO_VENDA,"
     "VLR_PIS_COFINS,GIRO_MES,GIRO_ANO,PERMANENCIA_MES,PERMANENCIA_ANO",
     "MARCA;GRUPO"},
    {"cdsRelGer7",
     "CLIENTE:i,CGC_CPF:s25,NOME_CLIENTE:s40,QTD_NF_PECAS,VLR_NF_PECAS,VLR_MED_PECAS,T_PECAS:s1,P_PECAS:s1,"
     "V_PECAS:s1,TPV_PECAS:s3,QTD_NF_SERVICOS:i,VLR_NF_SERVICOS,VLR_MED_SERVICOS,T_SERVICOS:s1,"
     "P_SERVICOS:s1,V_SERVICOS:s1,TPV_SERVICOS:s3,QTD_NF_VEICULOS:i,VLR_NF_VEICULOS,VLR_MED_VEICULOS,"
     "T_VEICULOS:s1,P_VEICULOS:s1,V_VEICULOS:s1,TPV_VEICULOS:s3,DTA_ULT_COMPRA:t,QTD_TOT_NOTA:i,"
     "VAL_TOT_NOTA,VAL_MED_NOTA,T_NOTA:s1,P_NOTA:s1,V_NOTA:s1,TPV_TOTAL:s3,RANKING:i,DT_COMPRA_PECAS:t,"
     "DT_COMPRA_SERVICOS:t,DT_COMPRA_VEICULOS:t",
     ""},
    {"cdsRelGer8",
     "GRUPO:i,DES_GRUPO:s40,TOT_QTD_ITEM,TOT_QTD_ESTOQUE,TOT_CUSTO_MEDIO,P1_QTD_ITEM,P1_QTD_ESTOQUE,"
     "P1_CUSTO_MEDIO,P1_PERC_TOTAL,P2_QTD_ITEM,P2_QTD_ESTOQUE,P2_CUSTO_MEDIO,P2_PERC_TOTAL,P3_QTD_ITEM,"
     "P3_QTD_ESTOQUE,P3_CUSTO_MEDIO,P3_PERC_TOTAL,P4_QTD_ITEM,P4_QTD_ESTOQUE,P4_CUSTO_MEDIO,P4_PERC_TOTAL",
     "GRUPO"},
    {"cdsRelGer9",
     "GRUPO:i,DES_GRUPO:s40,TOT_QTD_ITEM,TOT_QTD_ESTOQUE,TOT_CUSTO_MEDIO,P1_QTD_ITEM,P1_QTD_ESTOQUE,"
     "P1_CUSTO_MEDIO,P1_PERC_TOTAL,P2_QTD_ITEM,P2_QTD_ESTOQUE,P2_CUSTO_MEDIO,P2_PERC_TOTAL,P3_QTD_ITEM,"
     "P3_QTD_ESTOQUE,P3_CUSTO_MEDIO,P3_PERC_TOTAL,P4_QTD_ITEM,P4_QTD_ESTOQUE,P4_CUSTO_MEDIO,P4_PERC_TOTAL",
     "GRUPO"},
    {"cdsRelGer10",
     "VENDEDOR:i,CLIENTE:i,TELEFONE:s20,MES01,MES02,MES03,MES04,MES05,MES06,MES07,MES08,MES09,MES10,MES11,"
     "MES12,MEDIA,REALIZADO,REALIZAR,NOME_VENDEDOR:s40,NOME_CLIENTE:s40,NOME_VENDEDOR_EXTERNO:s40,"
     "NOME_VENDEDOR_ORD:s30,MEDIA_TOTAL,_ORDEMLINHA:s20",
     ""},
    {"cdsGiroEstoque",
     "ANO:i,MES:i,GRUPO:i,DES_GRUPO:s40,CMV,CME,GIRO",
     "GRUPO;ANO;MES"},
    {"cdsResVendaServico",
     "CATEGORIA_SERVICO:i,DES_CATEGORIA:s40,MODELO_SERVICO:s7,MAODEOBRA:s25,DES_RESUMIDA:s35,VLR_LIQUIDO,"
     "QUANTIDADE",
     "CATEGORIA_SERVICO"},
    {"cdsFamo1",
     "MECANICO:i,MES:i,DIA:i,NRO_SEMANA:i,SEMANA:s3,NOME:s40,C1,C2,TOTAL1,I1,I2,I3,I4,I5,I6,TOTAL2,TOTAL3,"
     "O_ACM",
     "MECANICO;MES;DIA"},
    {"cdsFamo2",
     "MECANICO:i,MES:i,DIA:i,NRO_SEMANA:i,SEMANA:s3,O1,O3A,O3B,O5,TOTAL6,O2,O4A,O4B,TOTAL7,SUBT8,TTEOR8,"
     "PREV9,PRES10",
     "MECANICO;MES;DIA"},
    {"cdsFamo3",
     "MECANICO:i,NOME:s40,C1,C2,TOTAL1,I1,I2,I3,I4,I5,I6,TOTAL2,TOTAL3,T_ACM,O_ACM",
     "MECANICO"},
    {"cdsFamo4",
     "MECANICO:i,NOME:s40,O1,O3A,O3B,O5,TOTAL6,O2,O4A,O4B,TOTAL7,SUBT8,TTEOR8,PREV9,PRES10",
     "MECANICO"},
    {"cdsTotFamo3",
     "IDENTIFICACAO:s1,DESCRICAO:s40,C1,C2,TOTAL1,I1,I2,I3,I4,I5,I6,TOTAL2,TOTAL3,T_ACM,O_ACM",
     "IDENTIFICACAO"},
    {"cdsTotFamo4",
     "IDENTIFICACAO:s1,DESCRICAO:s40,O1,O3A,O3B,O5,TOTAL6,O2,O4A,O4B,TOTAL7,SUBT8,TTEOR8,PREV9,PRES10,"
     "FUNPIN",
     "IDENTIFICACAO"},
    {"cdsFamo5",
     "MECANICO:i,NOME:s40,TRABALHADA,OBJETIVO,PRODUTIVIDADE,RENDIMENTO,EXTERNA,INATIVA,CARGA_OFICINA,"
     "PERDIDA,TREINAMENTO,PRESENCA",
     "MECANICO"},
    {"cdsFamo6",
     "MECANICO:i,NOME:s40,EXTERNA,INTERNA,IMPRODUTIVO,PERDIDA,TEORICO,PREVISTO,PRESENCA,O2,O4A,O4B",
     "MECANICO"},
    {"cdsFamo7",
     "ORDEM:i,DESCRICAO:s60,VALOR",
     "ORDEM"},
    {"cdsTotMecanico",
     "MECANICO:i,NOME:s40,HORA_REAL,UNIDADE_TEMPO,QUANTIDADE,HORA_EXTRA",
     ""},
    {"cdsTotServico",
     "TIPO_SERVICO:s20,DES_TIPO_SERVICO:s40,HORA_REAL,UNIDADE_TEMPO,QUANTIDADE,HORA_EXTRA",
     ""},
    {"cdsRelAnaliseVendas", nullptr, "REGIAO;CIDADE;NOME"},
};

// Cuts the text at the commas and adds one field per piece. "QUEBRA1S:s32!" loses its mark, splits
// at the colon into "QUEBRA1S" and "s32", and becomes a marked text field of 32 characters;
// "VAL_SALDO" has no colon and becomes a float. Qt's split keeps empty pieces, so an empty text or
// a stray trailing comma would ask AddField for a field without a name.
void DeclaraColunas(TClientDataSet& dataSet, const QString& colunas) {
    for (QString coluna : colunas.split(QLatin1Char(','))) {
        const bool oculta = coluna.endsWith(QLatin1Char('!'));
        // The mark has to go before the type is read: with it left in place, "32!" is not a number
        // for toInt and the size would come out as 0. chop(0) leaves an unmarked column as it is.
        coluna.chop(oculta ? 1 : 0);
        const QString nome = coluna.section(QLatin1Char(':'), 0, 0);
        // Takes what follows the first colon. A column without a colon gives an empty type, which
        // fails the tests below and keeps the float default.
        const QString tipo = coluna.section(QLatin1Char(':'), 1);
        // An unknown type also ends up as a float: the letters are compared in lower case, so "I"
        // or "x5" would give a float of size 0 without any error.
        TFieldType tipoCampo = ftFloat;
        int tamanho = 0;
        if (tipo == QLatin1String("i")) {
            tipoCampo = ftInteger;
        } else if (tipo == QLatin1String("d")) {
            tipoCampo = ftDate;
        } else if (tipo == QLatin1String("t")) {
            tipoCampo = ftDateTime;
        } else if (tipo.startsWith(QLatin1Char('s'))) {
            tipoCampo = ftString;
            // "s4000" gives 4000. A bare "s", or one followed by something that is not a number,
            // gives 0 without any error.
            tamanho = tipo.mid(1).toInt();
        }
        TField& campo = dataSet.AddField(nome, tipoCampo, fkData, tamanho);
        if (oculta) {
            // This text is a mark carried on the field, in a property meant for messages. Its
            // exact spelling is the signal, so change it only together with the code that tests
            // for it.
            campo.ConstraintErrorMessage = QStringLiteral("NAO MOSTRA");
        }
    }
}


const QString kValor = QStringLiteral("###,###,##0.00");
const QString kPercentual = QStringLiteral("##0.00");
const QString kQuantidade = QStringLiteral("##,##0.00");
// Has no decimals. In cdsRelGer7 it makes QTD_NF_PECAS, declared a float, look like the other
// counts there, which are declared integers.
const QString kInteiro = QStringLiteral("#,###,##0");

// "X_1..3" stands for X_1, X_2 and X_3; "P1..4_X" for P1_X to P4_X; "MES01..12" for MES01 to MES12.
QStringList Campos(std::initializer_list<const char*> nomes) {
    QStringList campos;
    for (const char* nome : nomes) {
        const QString texto = QLatin1String(nome);
        const qsizetype intervalo = texto.indexOf(QLatin1String(".."));
        if (intervalo < 0) {
            campos.append(texto);
            continue;
        }
        // Starts on the digit before the dots and walks left to the first digit of that number, so
        // a digit must stand right before the dots. In "MES01..12" the dots are at position 5, and
        // inicio goes from 4 to 3, where "01" begins.
        int inicio = intervalo - 1;
        while (inicio > 0 && texto.at(inicio - 1).isDigit()) {
            --inicio;
        }
        // Walks right past the last number, so that the rest can be put back as the ending. In
        // "P1..4_QTD_ITEM" the dots are at position 2, fim stops at 5, and the ending is
        // "_QTD_ITEM".
        qsizetype fim = intervalo + 2;
        while (fim < texto.size() && texto.at(fim).isDigit()) {
            ++fim;
        }
        // Kept as text because its length sets the padding below: "01" is two characters wide, "1"
        // is one.
        const QString primeiro = texto.mid(inicio, intervalo - inicio);
        const int ultimo = texto.mid(intervalo + 2, fim - intervalo - 2).toInt();
        // Both ends are included, so "01" and 12 give twelve names. A last number lower than the
        // first adds no name and raises no error.
        for (int n = primeiro.toInt(); n <= ultimo; ++n) {
            // Padding with zeros to the width of the first number turns 1 into "01" and leaves 12
            // as it is, which gives the names as cdsRelGer10 declares them.
            campos.append(texto.left(inicio) + QStringLiteral("%1").arg(n, int(primeiro.size()), 10, QLatin1Char('0')) +
                          texto.mid(fim));
        }
    }
    return campos;
}

// One display mask and the fields that share it, with their ranges already unfolded by Campos.
struct TFormato {
    QStringList campos;
    QString formato;
};

// The table is a function static: it is built on the first call and then stays in place until the
// program ends. The handlers set by FormatosDataSetsRelatorio keep references into it, so
// returning a copy instead would leave them pointing at freed data.
const std::vector<std::pair<const char*, std::vector<TFormato>>>& Formatos() {
    // The names have to match columns of the same set in kDeclaracoes, since the handlers look
    // them up when the set opens. A column with no entry, such as QTDE_TOT in cdsRelGer4, gets no
    // mask here.
    static const std::vector<std::pair<const char*, std::vector<TFormato>>> formatos = {
        {"cdsRelGer1",
         {{Campos({"VLR_REALIZADO", "VLR_FECHADO", "VLR_PENDENTE", "VLR_FATURAMENTO", "VLR_ABERTO"}), kValor},
          {Campos({"PER_DESCONTO_REALIZADO", "PER_DESCONTO_FECHADO", "PER_EFICIENCIA"}), kPercentual}}},
        {"cdsRelGer2",
         {{Campos({"QTD_SOLICITADA", "QTD_NF_ENTRADA", "QTD_NF_SAIDA"}), kQuantidade},
          {Campos({"VLR_NF_ENTRADA", "VLR_NF_SAIDA"}), kValor}}},
        {"cdsRelGer3",
         {{Campos({"QTD_NF", "QTD_PEDIDO", "TOT_PEDIDO"}), kQuantidade}, {Campos({"VLR_NF", "VLR_PEDIDO"}), kValor}}},
        {"cdsRelGer4",
         {{Campos({"VALOR_1..3", "VALOR_TOT", "VALOR_FAT", "VALOR_ATUAL"}), kValor},
          {Campos({"PERCENTUAL_1..3", "PERCENTUAL_TOT", "PERCENTUAL_FAT"}), kPercentual}}},
        {"cdsRelGer5",
         {{Campos({"QTD_TOTAL"}), kQuantidade},
          {Campos({"VLR_TOTAL", "VLR_ITENS_1..3"}), kValor},
          {Campos({"PER_NRO_ITENS_1..3", "PER_QTD_ITENS_1..3", "PER_VLR_ITENS_1..3"}), kPercentual},
          {Campos({"QTD_ITENS_1..3"}), QStringLiteral("##,###0.00")}}},
        {"cdsRelGer6",
         {{Campos({"QTD_ITENS_ESTOQUE", "VLR_ITENS_ESTOQUE", "QTD_ITENS_COMPRA", "VLR_ITENS_COMPRA", "QTD_ITENS_VENDA",
                   "VLR_ITENS_VENDA", "VLR_BRUTO_VENDA", "VLR_SEM_ICMS", "VLR_LIQUIDO_VENDA", "VLR_PIS_COFINS"}),
           kValor},
          {Campos({"PER_MARGEM_CONTRIBUICAO"}), kPercentual},
          {Campos({"GIRO_MES", "GIRO_ANO", "PERMANENCIA_MES", "PERMANENCIA_ANO"}), kQuantidade}}},
        {"cdsRelGer7",
         {{Campos({"QTD_NF_PECAS", "QTD_NF_SERVICOS", "QTD_NF_VEICULOS", "QTD_TOT_NOTA"}), kInteiro},
          {Campos({"VLR_NF_PECAS", "VLR_MED_PECAS", "VLR_NF_SERVICOS", "VLR_MED_SERVICOS", "VLR_NF_VEICULOS",
                   "VLR_MED_VEICULOS", "VAL_TOT_NOTA", "VAL_MED_NOTA"}),
           kValor}}},
        {"cdsRelGer8",
         {{Campos({"TOT_QTD_ITEM", "TOT_QTD_ESTOQUE"}), kInteiro},
          {Campos({"TOT_CUSTO_MEDIO"}), QStringLiteral("###,###,##0")},
          {Campos({"P1..4_QTD_ITEM", "P1..4_QTD_ESTOQUE"}), QStringLiteral("####,##0")},
          {Campos({"P1..4_CUSTO_MEDIO"}), QStringLiteral("######,##0")},
          {Campos({"P1..4_PERC_TOTAL"}), kPercentual}}},
        {"cdsRelGer10", {{Campos({"MES01..12", "MEDIA", "REALIZADO", "REALIZAR"}), kValor}}},
    };
    return formatos;
}

}  // namespace

// Gives the report sets their fields and then their sort order, one row of kDeclaracoes at a time.
// Fields are added without asking whether they exist, so it counts on sets that do not hold them
// yet.
void TdmRelatoriosQuelta::DeclaraDataSetsRelatorio() {
    for (const TDeclaracao& declaracao : kDeclaracoes) {
        TClientDataSet& dataSet = *DataSetPorNome(QLatin1String(declaracao.dataSet));
        // A null has to be caught here: turned into a QLatin1String it would be an empty text, and
        // DeclaraColunas would add a nameless field.
        if (declaracao.colunas) {
            DeclaraColunas(dataSet, QLatin1String(declaracao.colunas));
        }
        // Set after the fields, as the index names refer to them. For cdsRelAnaliseVendas, REGIAO,
        // CIDADE and NOME have to come with the data instead.
        dataSet.SetIndexFieldNames(QLatin1String(declaracao.indice));
    }
}

// Each named field must be in the opened set; the vehicle query formats whatever values it has.
void TdmRelatoriosQuelta::FormatosDataSetsRelatorio() {
    // Nothing is formatted yet: each listed set gets a handler that applies its masks whenever the
    // set opens. The assignment replaces a handler set before, so code that later puts its own
    // AfterOpen on these sets loses the masks.
    for (const auto& [nome, formatos] : Formatos()) {
        DataSetPorNome(QLatin1String(nome))->AfterOpen = [&formatos](TDataSet& dataSet) {
            for (const TFormato& formato : formatos) {
                for (const QString& campo : formato.campos) {
                    dataSet.FieldByName(campo).DisplayFormat = formato.formato;
                }
            }
        };
    }
    // This set has no row in kDeclaracoes, so its columns are not known here; the handler walks
    // them by position and picks them by name. VAL_VENDA gets the mask, while VLR_VENDA and
    // val_venda do not, as the test minds case.
    DataSetPorNome(QStringLiteral("cdsConVeiculo"))->AfterOpen = [](TDataSet& dataSet) {
        for (int i = 0; i < dataSet.FieldCount(); ++i) {
            if (dataSet.Fields(i).FieldName().startsWith(QLatin1String("VAL_"))) {
                dataSet.Fields(i).DisplayFormat = kValor;
            }
        }
    };
}
