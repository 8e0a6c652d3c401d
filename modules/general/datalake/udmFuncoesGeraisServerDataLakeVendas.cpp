// The sold-items body of the data-lake export: one record per line of an exit invoice, the line
// statement chosen by the invoice's origin, and for a single invoice the per-line sales record of
// parts, vehicles or services that travels beside it.

#include <QStringList>

#include "core/utils/QORUtilsDocumentos.h"
#include "core/context/uAplicacao.h"
#include "modules/general/datalake/uLinhaDataLake.h"
#include "modules/general/session/uValoresSQL.h"
#include "modules/general/functions/udmFuncoesGeraisServer.h"
#include "modules/general/datalake/udmFuncoesGeraisServerDataLake.h"
#include "platform/text/NumberText.h"

namespace {

// The key of the invoice as bound values; the counter only reaches the header.
TValoresSQL ChaveNota(int empresa, int revenda, int numero, const QString& serie, const QString& transacao,
                      int contador) {
    // Each name must match a placeholder: CONTADOR is the one in Cabecalho, the other five are
    // those of kFiltroLinhas, and AbreNotaDataLake uses all six. One key therefore serves the
    // header query, the line statements and the composites of the invoice, and renaming a value
    // here means renaming it in all of them.
    TValoresSQL v;
    v.Inteiro(QStringLiteral("EMPRESA"), empresa)
        .Inteiro(QStringLiteral("REVENDA"), revenda)
        .Inteiro(QStringLiteral("NUMERO"), numero)
        .Texto(QStringLiteral("SERIE"), serie)
        .Texto(QStringLiteral("TRANSACAO"), transacao)
        .Inteiro(QStringLiteral("CONTADOR"), contador);
    return v;
}

// The header joined to a line table L, and the line filter of the invoice.
QString Cabecalho(const QString& tabela) {
    // Callers rely on the alias L for the line table and CAP for the header, and on the space at
    // both ends, since they append their own joins directly. The counter is tested inside an inner
    // join, so it also filters the lines. The fiscal code is a left join, so a line with no
    // matching code is kept with a null CAB_CFOP. BuscaUltimaEntradaDataLake cuts the counter
    // condition out by its exact wording, so any change to that text must be made there too.
    return QStringLiteral(" from ") + tabela +
           QStringLiteral(
               " L inner join FAT_MOVIMENTO_CAPA CAP on CAP.EMPRESA = L.EMPRESA and CAP.REVENDA = L.REVENDA and "
               "CAP.NUMERO_NOTA_FISCAL = L.NUMERO_NOTA_FISCAL and CAP.SERIE_NOTA_FISCAL = L.SERIE_NOTA_FISCAL and "
               "CAP.TIPO_TRANSACAO = L.TIPO_TRANSACAO and CAP.CONTADOR = L.CONTADOR and CAP.CONTADOR = :CONTADOR "
               "left join FAT_CODFISCAL_OPERACAO CFO on CFO.EMPRESA = L.EMPRESA and CFO.REVENDA = L.REVENDA and "
               "CFO.CODFISCAL_OPERACAO = L.CODFISCAL_OPERACAO ");
}

// The leading space matters because the text is appended straight after a join. The statements
// that select distinct also need L.ORDEM in their column list to sort by it, and kComuns supplies
// it.
const QString kFiltroLinhas = QStringLiteral(
    " where L.EMPRESA = :EMPRESA and L.REVENDA = :REVENDA and L.NUMERO_NOTA_FISCAL = :NUMERO and "
    "L.SERIE_NOTA_FISCAL = :SERIE and L.TIPO_TRANSACAO = :TRANSACAO order by L.ORDEM");

// These columns open every statement that feeds RegistroVenda, and the trailing comma lets the
// caller's first column follow. The invoice discount adds two header fields with nulls as zero, so
// 10 and null give 10.
const QString kComuns = QStringLiteral(
    "CFO.CODIGO_LIVROFISCAL CAB_CFOP, coalesce(CAP.VALDESCONTO, 0) + coalesce(CAP.VALDESCONTO_MO, 0) "
    "TOTAL_DESCONTO_NOTA, L.ORDEM, ");

// Part lines; the buy-back lines pass their code column and the join to the buy-back rows.
QString SqlPecas(const QString& codigo, const QString& recompra = QString()) {
    // Both arguments are pasted into the statement rather than bound, so they must be SQL
    // fragments written in the code, and recompra has to begin with a space. A quantity of zero is
    // sent as 1. The unit price is the four-decimal one when positive, else total over quantity,
    // so 100 over 3 gives 33.3333, else the total itself. The distinct folds rows that a join
    // repeats with identical columns.
    return QStringLiteral("select distinct ") + kComuns + codigo +
           QStringLiteral(
               " PROD_CODIGO, case when I.DES_ITEM_ESTOQUE_ANP is not null and I.DES_ITEM_ESTOQUE_ANP <> '' then "
               "I.DES_ITEM_ESTOQUE_ANP else I.DES_ITEM_ESTOQUE end PROD_DESCRICAO, I.POSICAO_FISCAL "
               "PROD_POSICAO_FISCAL, coalesce(L.VAL_DESCONTO, 0) PROD_VAL_DESCONTO, I.COD_EAN_GTIN, "
               "coalesce(L.VAL_TOTAL_NOTA_ITEM, 0) PROD_VAL_TOTAL_BRUTO, '' PREF_COD_MUNICIPAL, case when "
               "L.QUANTIDADE = 0 then 1 else L.QUANTIDADE end PROD_QUANTIDADE, I.UNIDADE_MEDIDA PROD_UNIDADE, "
               "case when L.VAL_UNITARIO_ITEM_4CASAS > 0 then L.VAL_UNITARIO_ITEM_4CASAS when "
               "L.VAL_TOTAL_NOTA_ITEM > 0 and L.QUANTIDADE > 0 then round(L.VAL_TOTAL_NOTA_ITEM / L.QUANTIDADE, 4) "
               "else coalesce(L.VAL_TOTAL_NOTA_ITEM, 0) end PROD_VAL_UNITARIO") +
           Cabecalho(QStringLiteral("FAT_MOVIMENTO_ITEM")) +
           QStringLiteral("inner join PEC_ITEM_ESTOQUE I on I.EMPRESA = L.EMPRESA and I.ITEM_ESTOQUE = L.ITEM_ESTOQUE") +
           recompra + kFiltroLinhas;
}

QString SqlPecas() {
    // The brand is that of the session, not something read from the invoice. It only changes which
    // column becomes PROD_CODIGO; the buy-back lines bypass this choice and pass their own column.
    return SqlPecas(Aplicacao->Marca() == QLatin1String("FORD") ? QStringLiteral("I.ITEM_EDICAO")
                                                                : QStringLiteral("I.ITEM_ESTOQUE_PUB"));
}

// The buy-back rows R of the brand that the line left on: the substitute item when there is one,
// else the item itself, and the line's exit link.
QString JuncaoRecompra(const QString& tabela, const QString& substituto, const QString& item,
                       const QString& situacoes) {
    // A buy-back row with item 100 and substitute 200 matches a line of item 200 and not one of
    // item 100; without a substitute it matches item 100. The exit number, series, transaction,
    // counter and order then tie the row to that one line. As an inner join, it drops invoice
    // lines that have no buy-back row. The situacoes argument must arrive already quoted and
    // separated by commas, because it goes into the list as it stands.
    return QStringLiteral(" inner join ") + tabela +
           QStringLiteral(" R on R.EMPRESA = L.EMPRESA and R.REVENDA = L.REVENDA and ((R.") + substituto +
           QStringLiteral(" is not null and R.") + substituto + QStringLiteral(" = L.ITEM_ESTOQUE) or (R.") +
           substituto + QStringLiteral(" is null and R.") + item +
           QStringLiteral(" = L.ITEM_ESTOQUE)) and R.SITUACAO_ITEM in (") + situacoes +
           QStringLiteral(
               ") and R.NUMERO_NOTA_SAIDA = L.NUMERO_NOTA_FISCAL and R.SERIE_NOTA_SAIDA = L.SERIE_NOTA_FISCAL and "
               "R.TIPO_TRANSACAO_SAIDA = L.TIPO_TRANSACAO and R.CONTADOR_SAIDA = L.CONTADOR and R.ORDEM_NOTA_SAIDA = "
               "L.ORDEM");
}

// Lines of an automaker buy-back, by the session's brand; the engine maker keeps the items of a
// reconditioning order apart from those of its parts orders.
QString SqlRecompra(int empresa, int revenda, int numero) {
    const QString marca = Aplicacao->Marca();
    QString juncao;
    if (marca == QLatin1String("CUMI")) {
        // For this brand the table depends on the invoice itself, so an extra lookup runs before
        // the statement can be built. Both tables are then read through the same column names.
        const bool vodida = dmFuncoesGeraisServer->VerificaSeNotaVodida(
            QString::number(empresa), QString::number(revenda), QString::number(numero));
        juncao = JuncaoRecompra(vodida ? QStringLiteral("CUM_VODIDA_PEDIDO_ITENS") : QStringLiteral("CUM_PARTNET"),
                                QStringLiteral("ITEM_SUBSTITUTO_CUMMINS"), QStringLiteral("ITEM_ESTOQUE_CUMMINS"),
                                QStringLiteral("'N', 'E', 'F', 'T', 'P'"));
    } else if (marca == QLatin1String("MBB")) {
        // Only rows in situation E count for this brand and for the default branch below, against
        // five situations for the brand above.
        juncao = JuncaoRecompra(QStringLiteral("MBB_RECOMPRA"), QStringLiteral("ITEM_SUBSTITUTO"),
                                QStringLiteral("ITEM_ESTOQUE"), QStringLiteral("'E'"));
    } else {
        // Every brand not named above ends here. The extra join to the entry invoice adds no
        // column to the result; it only keeps buy-back rows whose entry invoice exists in the
        // header table.
        juncao = JuncaoRecompra(QStringLiteral("GMC_RECOMPRA"), QStringLiteral("ITEM_SUBSTITUTO"),
                                QStringLiteral("ITEM_ESTOQUE"), QStringLiteral("'E'")) +
                 QStringLiteral(
                     " inner join FAT_MOVIMENTO_CAPA ENT on ENT.EMPRESA = R.EMPRESA and ENT.REVENDA = R.REVENDA and "
                     "ENT.NUMERO_NOTA_FISCAL = R.NUMERO_NOTA_ENTRADA and ENT.SERIE_NOTA_FISCAL = R.SERIE_NOTA_ENTRADA "
                     "and ENT.TIPO_TRANSACAO = R.TIPO_TRANSACAO_ENTRADA and ENT.CONTADOR = R.CONTADOR_ENTRADA");
    }
    // Buy-back lines take the code from ITEM_EDICAO whatever the brand, unlike the plain parts
    // statement, which does so for one brand only.
    return SqlPecas(QStringLiteral("I.ITEM_EDICAO"), juncao);
}

QString SqlDescricaoLivre() {
    // The stock item is found by its public code and through a left join, so a line typed freely,
    // with no such item, is still returned with its own code and description. This is the one
    // statement that fills PREF_COD_MUNICIPAL, which RegistroVenda uses when the product code is
    // empty. A quantity of zero stays zero here, and the unit price then falls back to the line
    // total.
    return QStringLiteral("select distinct ") + kComuns +
           QStringLiteral(
               "case when L.TIPO = 'I' and I.ITEM_EDICAO is not null then I.ITEM_EDICAO else L.CODIGO_ITEM end "
               "PROD_CODIGO, L.DESCRICAO PROD_DESCRICAO, I.POSICAO_FISCAL PROD_POSICAO_FISCAL, L.VAL_DESCONTO "
               "PROD_VAL_DESCONTO, I.COD_EAN_GTIN, L.VAL_TOTAL_NOTA_ITEM PROD_VAL_TOTAL_BRUTO, L.PREF_COD_MUNICIPAL, "
               "L.QUANTIDADE PROD_QUANTIDADE, coalesce(L.UNIDADE_MEDIDA, 'UN') PROD_UNIDADE, case when "
               "L.VAL_TOTAL_NOTA_ITEM > 0 and L.QUANTIDADE > 0 then round(L.VAL_TOTAL_NOTA_ITEM / L.QUANTIDADE, 4) "
               "else coalesce(L.VAL_TOTAL_NOTA_ITEM, 0) end PROD_VAL_UNITARIO") +
           Cabecalho(QStringLiteral("FAT_MOVIMENTO_DESC_LIVRE")) +
           QStringLiteral("left join PEC_ITEM_ESTOQUE I on I.EMPRESA = L.EMPRESA and I.ITEM_ESTOQUE_PUB = L.CODIGO_ITEM") +
           kFiltroLinhas;
}

QString SqlVeiculos() {
    // A vehicle line counts as one unit, so its total is also its unit price. The exempted ICMS is
    // added to the discount unless the transaction subtype is D: 500 with 120 exempted gives 620,
    // or 500 for subtype D. A transaction type that is not found leaves the subtype null and so
    // takes the adding branch.
    return QStringLiteral("select distinct ") + kComuns +
           QStringLiteral(
               "L.VEICULO PROD_CODIGO, M.DES_MODELO PROD_DESCRICAO, V.POSICAO_FISCAL PROD_POSICAO_FISCAL, "
               "coalesce(L.VAL_DESCONTO, 0) + case when TT.SUBTIPO_TRANSACAO = 'D' then 0 else "
               "coalesce(L.ICMS_DESONERADO, 0) end PROD_VAL_DESCONTO, V.COD_EAN_GTIN, coalesce(L.VAL_TOTAL, 0) "
               "PROD_VAL_TOTAL_BRUTO, '' PREF_COD_MUNICIPAL, 1 PROD_QUANTIDADE, 'UN' PROD_UNIDADE, L.VAL_TOTAL "
               "PROD_VAL_UNITARIO") +
           Cabecalho(QStringLiteral("FAT_MOVIMENTO_VEICULO")) +
           QStringLiteral(
               "inner join VEI_VEICULO V on V.EMPRESA = L.EMPRESA and V.VEICULO = L.VEICULO left join VEI_MODELO M "
               "on M.EMPRESA = V.EMPRESA and M.MODELO = V.MODELO left join FAT_TIPO_TRANSACAO TT on "
               "TT.TIPO_TRANSACAO = L.TIPO_TRANSACAO") +
           kFiltroLinhas;
}

QString SqlServicos() {
    // The labour code comes through two left joins, so a service without one gives a null
    // PROD_CODIGO and RegistroVenda has to build a substitute. The column aliases must stay the
    // same as in the other line statements, because one function reads them all.
    return QStringLiteral("select distinct ") + kComuns +
           QStringLiteral(
               "MO.MAODEOBRA PROD_CODIGO, L.DESCRICAO PROD_DESCRICAO, '0' PROD_POSICAO_FISCAL, L.VAL_DESCONTO "
               "PROD_VAL_DESCONTO, '' COD_EAN_GTIN, L.VAL_NOTA_TOTAL PROD_VAL_TOTAL_BRUTO, '' PREF_COD_MUNICIPAL, "
               "L.QUANTIDADE PROD_QUANTIDADE, 'HR' PROD_UNIDADE, L.VAL_NOTA_UNITARIO PROD_VAL_UNITARIO") +
           Cabecalho(QStringLiteral("FAT_MOVIMENTO_SERVICO")) +
           QStringLiteral(
               "left join OFI_SERVICO S on S.EMPRESA = L.EMPRESA and S.SERVICO = L.SERVICO left join OFI_MAODEOBRA MO "
               "on MO.EMPRESA = S.EMPRESA and MO.MAODEOBRA = S.MAODEOBRA") +
           kFiltroLinhas;
}

// The main line statement of an origin; empty for an origin that has none.
QString MontaSQLItensNotaDataLake(const QString& origem, int empresa, int revenda, int numero) {
    // Origin S shares the parts statement with O and P. The services statement is not chosen here;
    // MontaJsonVendasDataLake tries it afterwards for O and S when the parts statement yields no
    // record.
    if (origem == QLatin1String("A"))
        return SqlRecompra(empresa, revenda, numero);
    if (origem == QLatin1String("L"))
        return SqlDescricaoLivre();
    if (origem == QLatin1String("V"))
        return SqlVeiculos();
    if (origem == QLatin1String("O") || origem == QLatin1String("P") || origem == QLatin1String("S"))
        return SqlPecas();
    return QString();
}

// The header of the invoice.
struct TCabecalhoNota {
    // Everything stays empty, and the date zero, when the header is not found, so readers test for
    // empty text instead of a separate flag.
    QString Cliente, TipoNf, Chave, Modelo, Email, Cpf, Cgc, Municipio;
    TDateTime Processamento = 0;
    QString Documento() const {
        // The 14-digit company number wins when both are filled. An empty result means the
        // customer has neither, and MembrosCliente then leaves the member out.
        if (!Cgc.isEmpty())
            return AplicaMascara(Cgc, QStringLiteral("00000000000000"));
        return Cpf.isEmpty() ? QString() : AplicaMascara(Cpf, QStringLiteral("00000000000"));
    }
};

TCabecalhoNota AbreNotaDataLake(const TValoresSQL& chave) {
    // The customer is an inner join, so a header without a customer row gives no result at all,
    // while the person, company and postal code rows may each be missing. The town is read twice,
    // for the billing and the delivery postal code, under two aliases.
    TLinhasDataLake linha(
        QStringLiteral(
            "select M.CLIENTE, M.DTA_PROCESSAMENTO, M.TIPO_NF, M.NFE_CHAVE_ACESSO, M.COD_MODELO_NF_USOFISCAL, "
            "C.E_MAIL_CASA, C.E_MAIL_TRABALHO, PF.CPF, PJ.CGC, CP.COD_MUNICIPIO, CPE.COD_MUNICIPIO COD_MUNICIPIO_E "
            "from FAT_MOVIMENTO_CAPA M inner join FAT_CLIENTE C on C.CLIENTE = M.CLIENTE left join "
            "FAT_PESSOA_JURIDICA PJ on PJ.CLIENTE = C.CLIENTE left join FAT_PESSOA_FISICA PF on PF.CLIENTE = "
            "C.CLIENTE left join FAT_CEP CP on CP.CEP = C.CEP_COBRANCA left join FAT_CEP CPE on CPE.CEP = "
            "C.CEP_ENTREGA where M.EMPRESA = :EMPRESA and M.REVENDA = :REVENDA and M.NUMERO_NOTA_FISCAL = :NUMERO "
            "and M.SERIE_NOTA_FISCAL = :SERIE and M.TIPO_TRANSACAO = :TRANSACAO and M.CONTADOR = :CONTADOR"),
        chave.Params);
    TCabecalhoNota c;
    // The blank header is returned as it is; no error is raised and the caller is not told.
    if (!linha.Next())
        return c;
    c.Cliente = linha.Texto("CLIENTE");
    c.Processamento = linha.Data("DTA_PROCESSAMENTO");
    c.TipoNf = linha.Texto("TIPO_NF");
    c.Chave = linha.Texto("NFE_CHAVE_ACESSO");
    c.Modelo = linha.Texto("COD_MODELO_NF_USOFISCAL");
    // The home address is tried before the work one, and the first that contains an @ is kept. A
    // home field holding "none" is therefore passed over in favour of a usable work address.
    for (const char* coluna : {"E_MAIL_CASA", "E_MAIL_TRABALHO"}) {
        const QString email = linha.Texto(coluna);
        if (c.Email.isEmpty() && !email.isEmpty() && email.contains(QLatin1Char('@')))
            c.Email = email;
    }
    c.Cpf = linha.Texto("CPF");
    c.Cgc = linha.Texto("CGC");
    // The billing town comes first; the delivery town only fills in when the billing one is empty.
    c.Municipio = linha.Texto("COD_MUNICIPIO").isEmpty() ? linha.Texto("COD_MUNICIPIO_E") : linha.Texto("COD_MUNICIPIO");
    return c;
}

QString Decimal(double valor, const QString& padrao) {
    // JSON needs a dot as decimal separator whatever the locale puts there, so 12,50 becomes
    // 12.50. Patterns must not ask for a thousands separator, since its comma would be turned into
    // a dot as well.
    return FormatFloat(padrao, valor).replace(QLatin1Char(','), QLatin1Char('.'));
}

// One member of a composite object, written by hand so numbers keep their pattern; text values
// are escaped.
QString Membro(const char* nome, const QString& texto) {
    // The name is not escaped, so it must be a plain literal without quotes or backslashes. No
    // quotes are added around the value here either: TextoJson has to deliver it complete.
    return QLatin1Char('"') + QLatin1String(nome) + QStringLiteral("\": ") + TextoJson(Utf8(texto));
}

QString MembroNumero(const char* nome, double valor, const QString& padrao) {
    // The number goes in unquoted with its decimals fixed by the pattern: 12.5 under "0.00" is
    // written as 12.50.
    return QLatin1Char('"') + QLatin1String(nome) + QStringLiteral("\": ") + Decimal(valor, padrao);
}

QString Descricao(const QString& texto) {
    // Semicolons become spaces before the trim, so one at the end disappears: "FILTRO;OLEO;"
    // becomes "FILTRO OLEO". The work is done on a copy, and the caller's text is unchanged.
    return QString(texto).replace(QLatin1Char(';'), QLatin1Char(' ')).trimmed();
}

struct TEntrada {
    // Quantidade and Unitario are already formatted as JSON numbers and are pasted in without
    // further conversion. An empty Data is the sign that no purchase was found.
    QString Quantidade, Unitario, Data, Fornecedor, Municipio;
};

// The latest purchase of a stock item in the branch; all empty without one.
TEntrada BuscaUltimaEntradaDataLake(int empresa, int revenda, qint64 item) {
    TValoresSQL v;
    // The invoice key cannot be reused here, because the search is by item across all invoices of
    // the branch.
    v.Inteiro(QStringLiteral("EMPRESA"), empresa).Inteiro(QStringLiteral("REVENDA"), revenda).Inteiro(
        QStringLiteral("ITEM"), item);
    // The counter condition is removed from the shared join since no single invoice is sought and
    // no CONTADOR is bound. What remains is limited to entry transactions of subtype N, with
    // status F and a positive quantity. The newest date sorts first, so reading one row is enough.
    TLinhasDataLake linha(
        QStringLiteral(
            "select L.QUANTIDADE, case when L.QUANTIDADE > 0 then L.VAL_TOTAL_NOTA_ITEM / L.QUANTIDADE else 0 end "
            "UNITARIO, CAP.DTA_ENTRADA_SAIDA, C.FISJUR, PJ.CGC, PF.CPF, CP.COD_MUNICIPIO, CPE.COD_MUNICIPIO "
            "COD_MUNICIPIO_E") +
            Cabecalho(QStringLiteral("FAT_MOVIMENTO_ITEM")).replace(QStringLiteral(" and CAP.CONTADOR = :CONTADOR"),
                                                                    QString()) +
            QStringLiteral(
                "inner join FAT_TIPO_TRANSACAO TT on TT.TIPO_TRANSACAO = L.TIPO_TRANSACAO left join FAT_CLIENTE C "
                "on C.CLIENTE = CAP.CLIENTE left join FAT_PESSOA_JURIDICA PJ on PJ.CLIENTE = C.CLIENTE left join "
                "FAT_PESSOA_FISICA PF on PF.CLIENTE = C.CLIENTE left join FAT_CEP CP on CP.CEP = C.CEP_COBRANCA left "
                "join FAT_CEP CPE on CPE.CEP = C.CEP_ENTREGA where L.EMPRESA = :EMPRESA and L.REVENDA = :REVENDA and "
                "L.ITEM_ESTOQUE = :ITEM and L.QUANTIDADE > 0 and TT.TIPO = 'E' and TT.SUBTIPO_TRANSACAO = 'N' and "
                "CAP.STATUS = 'F' order by CAP.DTA_ENTRADA_SAIDA desc"),
        v.Params);
    TEntrada e;
    if (!linha.Next())
        return e;
    e.Quantidade = Decimal(linha.Numero("QUANTIDADE"), QStringLiteral("0.0"));
    e.Unitario = Decimal(linha.Numero("UNITARIO"), QStringLiteral("0.0"));
    e.Data = FormatDateTime(QStringLiteral("yyyy-mm-dd"), linha.Data("DTA_ENTRADA_SAIDA"));
    // The supplier's person type decides which number is used; anything other than J, including no
    // supplier row, takes the CPF.
    e.Fornecedor = linha.Texto("FISJUR") == QLatin1String("J") ? linha.Texto("CGC") : linha.Texto("CPF");
    e.Municipio = linha.Texto("COD_MUNICIPIO").isEmpty() ? linha.Texto("COD_MUNICIPIO_E") : linha.Texto("COD_MUNICIPIO");
    return e;
}

// The customer's members of a composite object.
void MembrosCliente(QStringList& membros, const TCabecalhoNota& nota) {
    // The document is left out when there is none, but the town is always written, even as empty
    // text.
    if (!nota.Documento().isEmpty())
        membros << Membro("Cliente", nota.Documento());
    membros << Membro("MunicipioCliente", nota.Municipio);
}

QString Vendas(const QStringList& objetos) {
    // An empty list still gives a well-formed object, {"vendas": []}.
    return QStringLiteral("{\"vendas\": [") + objetos.join(QStringLiteral(", ")) + QStringLiteral("]}");
}

TCompostoDataLake MontaDlkAutoPecas(const TValoresSQL& chave, const TCabecalhoNota& nota, int empresa, int revenda) {
    // The exit price is net of the line discount: a total of 100 with 10 off and a quantity of 2
    // gives 45. With no positive quantity the net total is used undivided. The branch's item row
    // is an inner join, so a part without one is left out of the composite, whereas the additional
    // data may be missing.
    TLinhasDataLake linhas(
        QStringLiteral(
            "select CAP.DTA_ENTRADA_SAIDA, L.ITEM_ESTOQUE, I.ITEM_ESTOQUE_PUB, I.COD_EAN_GTIN, I.DES_ITEM_ESTOQUE, "
            "L.QUANTIDADE, case when L.VAL_TOTAL_NOTA_ITEM > 0 and L.QUANTIDADE > 0 then (L.VAL_TOTAL_NOTA_ITEM - "
            "coalesce(L.VAL_DESCONTO, 0)) / L.QUANTIDADE else L.VAL_TOTAL_NOTA_ITEM - coalesce(L.VAL_DESCONTO, 0) "
            "end UNITARIO, R.DTA_ULT_COMPRA, R.QTD_ULT_COMPRA, R.CUS_ULT_COMPRA, DA.CONSUMIDOR_FINAL") +
            Cabecalho(QStringLiteral("FAT_MOVIMENTO_ITEM")) +
            QStringLiteral(
                "inner join PEC_ITEM_ESTOQUE I on I.EMPRESA = L.EMPRESA and I.ITEM_ESTOQUE = L.ITEM_ESTOQUE inner "
                "join PEC_ITEM_REVENDA R on R.EMPRESA = L.EMPRESA and R.REVENDA = L.REVENDA and R.ITEM_ESTOQUE = "
                "L.ITEM_ESTOQUE left join FAT_DADO_ADICIONAL DA on DA.EMPRESA = CAP.EMPRESA and DA.REVENDA = "
                "CAP.REVENDA and DA.CONTATO = CAP.CONTATO and DA.ORIGEM = coalesce(CAP.TIPO_OS, 'P')") +
            kFiltroLinhas,
        chave.Params);
    QStringList objetos;
    while (linhas.Next()) {
        // This runs one more query for each line, so the cost of the composite grows with the
        // number of parts on the invoice.
        const TEntrada entrada = BuscaUltimaEntradaDataLake(empresa, revenda, linhas.Inteiro("ITEM_ESTOQUE"));
        const QString gtin = linhas.Texto("COD_EAN_GTIN");
        QStringList membros;
        // Without a valid GTIN the public code is prefixed with the session's brand, as in
        // FORD.123, so the code still shows whose catalogue it belongs to.
        membros << Membro("Item", GtinValido(gtin) ? gtin
                                                  : Aplicacao->Marca() + QLatin1Char('.') +
                                                        linhas.Texto("ITEM_ESTOQUE_PUB"));
        membros << Membro("Descricao", Descricao(linhas.Texto("DES_ITEM_ESTOQUE")));
        membros << Membro("Fornecedor", entrada.Fornecedor) << Membro("MunicipioFornecedor", entrada.Municipio);
        MembrosCliente(membros, nota);
        // A sale with no additional-data row has an empty flag and so counts as B2B.
        membros << Membro("TipoVenda", linhas.Texto("CONSUMIDOR_FINAL") == QLatin1String("S") ? QStringLiteral("B2C")
                                                                                              : QStringLiteral("B2B"));
        // One test governs quantity, cost and date together, so the three come from the same
        // source: the purchase invoice when one was found, otherwise the last-purchase fields of
        // the branch's item. In the second case the supplier and its town stay empty.
        const bool comEntrada = !entrada.Data.isEmpty();
        membros << (comEntrada ? QStringLiteral("\"QtEntrada\": ") + entrada.Quantidade
                               : MembroNumero("QtEntrada", linhas.Numero("QTD_ULT_COMPRA"), QStringLiteral("0.00")));
        membros << (comEntrada ? QStringLiteral("\"ValUntEnt\": ") + entrada.Unitario
                               : MembroNumero("ValUntEnt", linhas.Numero("CUS_ULT_COMPRA"), QStringLiteral("0.00")));
        membros << MembroNumero("QtSaida", linhas.Numero("QUANTIDADE"), QStringLiteral("0.00"));
        membros << MembroNumero("ValUntSai", linhas.Numero("UNITARIO"), QStringLiteral("0.00"));
        membros << Membro("DataCompra", comEntrada ? entrada.Data
                                                   : FormatDateTime(QStringLiteral("yyyy-mm-dd"),
                                                                    linhas.Data("DTA_ULT_COMPRA")));
        objetos << QLatin1Char('{') + membros.join(QStringLiteral(", ")) + QLatin1Char('}');
    }
    // The result is filled by position: the body, the plate, the chassis and the kind letter.
    // Parts have neither plate nor chassis.
    return {Vendas(objetos), QString(), QString(), QStringLiteral("P")};
}

TCompostoDataLake MontaDlkAutoVeiculo(const TValoresSQL& chave, const TCabecalhoNota& nota) {
    // Alias E is the invoice by which the vehicle came in, found through the entry key kept on the
    // vehicle, and its customer is the supplier. All of that is left joined, so a vehicle without
    // an entry invoice is still returned. Both purchase and sale values are invoice totals, not
    // line totals.
    TLinhasDataLake linha(
        QStringLiteral(
            "select V.NOVO_USADO, F.PLACA, V.CHASSI, E.DTA_ENTRADA_SAIDA ENTRADA, E.TOT_NOTA_FISCAL VALOR_COMPRA, "
            "CAP.TOT_NOTA_FISCAL VALOR_VENDA, PF.CPF, PJ.CGC, CP.COD_MUNICIPIO, CPE.COD_MUNICIPIO COD_MUNICIPIO_E") +
            Cabecalho(QStringLiteral("FAT_MOVIMENTO_VEICULO")) +
            QStringLiteral(
                "inner join VEI_VEICULO V on V.EMPRESA = L.EMPRESA and V.VEICULO = L.VEICULO left join "
                "OFI_FICHA_SEGUIMENTO F on F.CHASSI = V.CHASSI left join FAT_MOVIMENTO_CAPA E on E.EMPRESA = "
                "V.EMPRESA_NFENTRADA and E.REVENDA = V.REVENDA_NFENTRADA and E.NUMERO_NOTA_FISCAL = "
                "V.NUMERO_NOTA_NFENTRADA and E.SERIE_NOTA_FISCAL = V.SERIE_NOTA_NFENTRADA and E.TIPO_TRANSACAO = "
                "V.TIPO_TRANSACAO_NFENTRADA and E.CONTADOR = V.CONTADOR_NFENTRADA left join FAT_CLIENTE C on "
                "C.CLIENTE = E.CLIENTE left join FAT_PESSOA_JURIDICA PJ on PJ.CLIENTE = C.CLIENTE left join "
                "FAT_PESSOA_FISICA PF on PF.CLIENTE = C.CLIENTE left join FAT_CEP CP on CP.CEP = C.CEP_COBRANCA "
                "left join FAT_CEP CPE on CPE.CEP = C.CEP_ENTREGA") +
            kFiltroLinhas,
        chave.Params);
    // Only the first row is used, so the composite describes one vehicle. Without a row the list
    // is empty but the kind is still V.
    if (!linha.Next())
        return {Vendas({}), QString(), QString(), QStringLiteral("V")};
    QStringList membros;
    membros << Membro("NovoUsado", linha.Texto("NOVO_USADO"))
            << Membro("DataEntrada", FormatDateTime(QStringLiteral("yyyy-mm-dd"), linha.Data("ENTRADA")))
            << MembroNumero("ValorCompra", linha.Numero("VALOR_COMPRA"), QStringLiteral("0.00"))
            << MembroNumero("ValorVenda", linha.Numero("VALOR_VENDA"), QStringLiteral("0.00"))
            << Membro("Fornecedor", linha.Texto("CPF").isEmpty() ? linha.Texto("CGC") : linha.Texto("CPF"))
            << Membro("MunicipioFornecedor", linha.Texto("COD_MUNICIPIO").isEmpty() ? linha.Texto("COD_MUNICIPIO_E")
                                                                                    : linha.Texto("COD_MUNICIPIO"));
    // The sale's customer comes from the header already loaded; the CPF and CGC in this row belong
    // to the supplier.
    MembrosCliente(membros, nota);
    return {Vendas({QLatin1Char('{') + membros.join(QStringLiteral(", ")) + QLatin1Char('}')}), linha.Texto("PLACA"),
            linha.Texto("CHASSI"), QStringLiteral("V")};
}

TCompostoDataLake MontaDlkAutoServicos(const TValoresSQL& chave, const TCabecalhoNota& nota) {
    // The vehicle is reached through the contact of the invoice header: the contact gives the
    // chassis and the chassis gives the plate. These are left joins, so services sold without a
    // known vehicle are still listed.
    TLinhasDataLake linhas(
        QStringLiteral("select MO.MAODEOBRA, MO.DES_RESUMIDA, L.QUANTIDADE, L.VAL_NOTA_UNITARIO, F.PLACA, CC.CHASSI") +
            Cabecalho(QStringLiteral("FAT_MOVIMENTO_SERVICO")) +
            QStringLiteral(
                "left join OFI_SERVICO S on S.EMPRESA = L.EMPRESA and S.SERVICO = L.SERVICO left join OFI_MAODEOBRA "
                "MO on MO.EMPRESA = S.EMPRESA and MO.MAODEOBRA = S.MAODEOBRA left join CAC_CONTATO CC on "
                "CC.EMPRESA = CAP.EMPRESA and CC.REVENDA = CAP.REVENDA and CC.CONTATO = CAP.CONTATO left join "
                "OFI_FICHA_SEGUIMENTO F on F.CHASSI = CC.CHASSI") +
            kFiltroLinhas,
        chave.Params);
    QStringList objetos;
    QString placa, chassi;
    while (linhas.Next()) {
        // The list is still empty only on the first row, so plate and chassis are taken once, from
        // the first line, and describe the whole composite.
        if (objetos.isEmpty()) {
            placa = linhas.Texto("PLACA");
            chassi = linhas.Texto("CHASSI");
        }
        QStringList membros;
        membros << Membro("Servico", Aplicacao->Marca() + QLatin1Char('.') + linhas.Texto("MAODEOBRA"))
                << Membro("Descricao", Descricao(linhas.Texto("DES_RESUMIDA")))
                << MembroNumero("Quantidade", linhas.Numero("QUANTIDADE"), QStringLiteral("0.00"))
                << MembroNumero("Valor", linhas.Numero("VAL_NOTA_UNITARIO"), QStringLiteral("0.00"));
        MembrosCliente(membros, nota);
        objetos << QLatin1Char('{') + membros.join(QStringLiteral(", ")) + QLatin1Char('}');
    }
    return {Vendas(objetos), placa, chassi, QStringLiteral("S")};
}

// The sales record of one line.
TJsonDataLake RegistroVenda(const TLinhasDataLake& l, const TCabecalhoNota& nota, int numero, const QString& serie,
                            const QString& dominio) {
    // It reads the PROD_ aliases that each line statement must supply, whatever table the line
    // came from. Members for the customer's numbers, the e-mail, the GTIN and the product name are
    // added only when there is a value, so a missing one is absent and not blank.
    TJsonDataLake r;
    r["NCM"] = Utf8(NcmDataLake(l.Texto("PROD_POSICAO_FISCAL")));
    r["cfop"] = Utf8(l.Texto("CAB_CFOP"));
    r["channel"] = "offline";
    r["currency"] = "BRL";
    if (!nota.Cgc.isEmpty())
        r["customerCnpj"] = Utf8(AplicaMascara(nota.Cgc, QStringLiteral("00000000000000")));
    if (!nota.Cpf.isEmpty())
        r["customerCpf"] = Utf8(AplicaMascara(nota.Cpf, QStringLiteral("00000000000")));
    r["customerDatabaseId"] = Utf8(nota.Cliente);
    if (!nota.Email.isEmpty())
        r["customerEmail"] = Utf8(nota.Email);
    r["datetime"] = Utf8(DataHoraDataLake(nota.Processamento));
    r["device"] = "traditional";
    r["discountValue"] = l.Numero("PROD_VAL_DESCONTO");
    r["division"] = "concessionárias";
    r["documentModel"] = Utf8(nota.Modelo);
    r["documentNumber"] = Utf8(QString::number(numero));
    r["documentSerialNumber"] = Utf8(serie);
    r["domain"] = Utf8(dominio);
    if (GtinValido(l.Texto("COD_EAN_GTIN")))
        r["gtin"] = Utf8(l.Texto("COD_EAN_GTIN"));
    // This is the discount of the whole invoice, repeated on each of its records: three lines of
    // an invoice with 30 off each carry 30, so it must not be summed across lines.
    r["orderDiscountValue"] = l.Numero("TOTAL_DESCONTO_NOTA");
    // An electronic invoice with an access key is identified by that key. Any other gets the year
    // of processing followed by the number padded to 11 digits: 1234 processed in 2024 gives
    // 202400000001234.
    r["orderId"] = Utf8(nota.TipoNf == QLatin1String("E") && !nota.Chave.isEmpty()
                            ? nota.Chave
                            : FormatDateTime(QStringLiteral("yyyy"), nota.Processamento) +
                                  QStringLiteral("%1").arg(numero, 11, 10, QLatin1Char('0')));
    r["orderTotalValue"] = l.Numero("PROD_VAL_TOTAL_BRUTO");
    // The code is looked for in order: the product's own, the municipal code, and finally the
    // fiscal operation, such as CFOP5102. A service without labour code reaches the last step, so
    // productCode is not left blank.
    QString codigo = l.Texto("PROD_CODIGO");
    if (codigo.isEmpty())
        codigo = l.Texto("PREF_COD_MUNICIPAL");
    if (codigo.isEmpty())
        codigo = QStringLiteral("CFOP") + l.Texto("CAB_CFOP");
    r["productCode"] = Utf8(codigo);
    if (!l.Texto("PROD_DESCRICAO").isEmpty())
        r["productName"] = Utf8(l.Texto("PROD_DESCRICAO"));
    r["quantity"] = l.Numero("PROD_QUANTIDADE");
    r["sequenceNumber"] = l.Inteiro("ORDEM");
    r["status"] = "CONFIRMED";
    r["storeCnpj"] = Utf8(Aplicacao->CNPJ);
    r["terminalId"] = Utf8(QString::number(Aplicacao->Usuario));
    r["unit"] = Utf8(l.Texto("PROD_UNIDADE"));
    r["unitPrice"] = l.Numero("PROD_VAL_UNITARIO");
    return r;
}

}  // namespace

QString TDataLakeServer::MontaJsonVendasDataLake(int pEmpresa, int pRevenda, int pNumeroNota, int,
                                                 const QString& pSerieNota, const QString& pTipoTransacao,
                                                 int pContador, TCompostoDataLake* composto) {
    // The origin picks both the composite and the line statement, so it is read once, before
    // either.
    const QString origem = dmFuncoesGeraisServer->BuscaOrigem(pEmpresa, pRevenda, pNumeroNota, pContador, pSerieNota,
                                                              pTipoTransacao);
    const TValoresSQL chave = ChaveNota(pEmpresa, pRevenda, pNumeroNota, pSerieNota, pTipoTransacao, pContador);
    const TCabecalhoNota nota = AbreNotaDataLake(chave);
    // A null pointer skips the composite and its queries. Origins other than P, V and S leave the
    // target untouched, so the caller must clear it beforehand.
    if (composto) {
        if (origem == QLatin1String("P"))
            *composto = MontaDlkAutoPecas(chave, nota, pEmpresa, pRevenda);
        else if (origem == QLatin1String("V"))
            *composto = MontaDlkAutoVeiculo(chave, nota);
        else if (origem == QLatin1String("S"))
            *composto = MontaDlkAutoServicos(chave, nota);
    }
    const QString sql = MontaSQLItensNotaDataLake(origem, pEmpresa, pRevenda, pNumeroNota);
    if (sql.isEmpty()) {
        // An origin without lines of its own has nothing to send; the log says which invoice.
        EscreveLogDataLake(Aplicacao->PastaExecutavel, Aplicacao->LoginUsuario,
                           QStringLiteral("Nota %1/%2 sem itens a enviar (origem [%3]).")
                               .arg(pNumeroNota)
                               .arg(pSerieNota, origem));
        return QString();
    }
    QStringList registros;
    // Each call appends to the same list and binds the invoice key, so a statement passed here may
    // use only the placeholders that key supplies. It also reads Parametros.Dominio, which is why
    // both callers load the parameters first.
    const auto junta = [&](const QString& texto) {
        TLinhasDataLake linhas(texto, chave.Params);
        while (linhas.Next())
            registros << TextoJson(RegistroVenda(linhas, nota, pNumeroNota, pSerieNota, Parametros.Dominio));
    };
    junta(sql);
    // Services are read only when the parts statement gave no record; a single part line is enough
    // to keep this second statement from running.
    if (registros.isEmpty() && (origem == QLatin1String("O") || origem == QLatin1String("S")))
        junta(SqlServicos());
    // The records are joined without brackets, because one caller wraps them itself and the other
    // first gathers the text of many invoices.
    return registros.join(QLatin1Char(','));
}

QString TDataLakeServer::MontaJsonSoldItemsDataLake(int pEmpresa, int pRevenda, int pNumeroNota,
                                                   const QString& pSerieNota, const QString& pTipoTransacao,
                                                   int pContato, int pContador, TCompostoDataLake& composto) {
    // The parameters have to be loaded for this branch before any record is built, since each one
    // carries the domain.
    BuscaParametrosDataLake(pEmpresa, pRevenda);
    // Clearing it here keeps the composite of an earlier invoice from surviving when this one's
    // origin fills none.
    composto = {};
    const QString registros = MontaJsonVendasDataLake(pEmpresa, pRevenda, pNumeroNota, pContato, pSerieNota,
                                                      pTipoTransacao, pContador, &composto);
    // Nothing to send is reported as empty text, not as an empty array, so callers can test for
    // it.
    return registros.isEmpty() ? QString() : QLatin1Char('[') + registros + QLatin1Char(']');
}

QString TDataLakeServer::MontaJsonSoldItemsFullDataLake(int pEmpresa, int pRevenda, TDateTime pDtaInicio,
                                                       TDateTime pDtaFim) {
    // One load covers the whole run, as every invoice below belongs to the same branch.
    BuscaParametrosDataLake(pEmpresa, pRevenda);
    TValoresSQL v;
    v.Inteiro(QStringLiteral("EMPRESA"), pEmpresa)
        .Inteiro(QStringLiteral("REVENDA"), pRevenda)
        .Data(QStringLiteral("INICIO"), pDtaInicio)
        .Data(QStringLiteral("FIM"), pDtaFim);
    // Finished exit invoices of subtype N are taken, with both ends of the period included, and a
    // null sent flag counts as not sent. The flag is only read here: until it is set to S, the
    // same period selects the same invoices again.
    const QList<QVariantList> notas = LinhasSQL(
        QStringLiteral(
            "select CAP.NUMERO_NOTA_FISCAL, CAP.SERIE_NOTA_FISCAL, CAP.CONTATO, CAP.TIPO_TRANSACAO, CAP.CONTADOR "
            "from FAT_MOVIMENTO_CAPA CAP inner join FAT_TIPO_TRANSACAO TT on TT.TIPO_TRANSACAO = CAP.TIPO_TRANSACAO "
            "where TT.TIPO = 'S' and TT.SUBTIPO_TRANSACAO = 'N' and CAP.EMPRESA = :EMPRESA and CAP.REVENDA = "
            ":REVENDA and CAP.DTA_ENTRADA_SAIDA between :INICIO and :FIM and CAP.STATUS = 'F' and CAP.CANCELAR = "
            "'C' and coalesce(CAP.ENVIADO_DATALAKE, 'N') <> 'S'"),
        v.Params);
    QStringList registros;
    for (const QVariantList& n : notas) {
        // The indexes follow the column order of the select above: number, series, contact,
        // transaction, counter. Reordering those columns would mix up the arguments. No composite
        // is requested, which spares its queries on each invoice.
        const QString texto = MontaJsonVendasDataLake(pEmpresa, pRevenda, n.at(0).toInt(), n.at(2).toInt(),
                                                      n.at(1).toString(), n.at(3).toString(), n.at(4).toInt(), nullptr);
        // Skipping empty results avoids a blank entry in the list. One entry may hold several
        // records already separated by commas, so the list counts invoices and not lines.
        if (!texto.isEmpty())
            registros << texto;
    }
    return CorpoDataLake(registros);
}
