// The register bodies of the data-lake export: stores, customers, products and product
// inventories. Each record is marked sent as it is built, so that the next export skips it.

#include <QStringList>
#include <algorithm>

#include "core/utils/QORUtilsDocumentos.h"
#include "core/context/uAplicacao.h"
#include "modules/general/datalake/uLinhaDataLake.h"
#include "modules/general/session/uValoresSQL.h"
#include "modules/general/datalake/udmFuncoesGeraisServerDataLake.h"

namespace {

// Assigned to the JSON without passing through Utf8(), so the literal itself must be UTF-8;
// TextoJson would put replacement characters in place of invalid bytes.
const std::string kDivisao = "concessionárias";

// The names must match :EMPRESA and :REVENDA in the SQL. The set is returned by value so that a
// caller can add further parameters, as the inventories do with the period and the item.
TValoresSQL EmpresaRevenda(int empresa, int revenda) {
    TValoresSQL v;
    v.Inteiro(QStringLiteral("EMPRESA"), empresa).Inteiro(QStringLiteral("REVENDA"), revenda);
    return v;
}

// "S" with the moment in DTA_ENVIADO_DATALAKE, on the rows of the condition.
void Marca(const QString& tabela, const QString& condicao, TValoresSQL valores, TDateTime data) {
    // valores is a copy, so DATA is not added to the caller's set. The table and condition are
    // joined into the SQL as they stand: pass fixed text there and leave the values to the
    // parameters. DATA is taken and must not be used as a name in the condition.
    valores.Data(QStringLiteral("DATA"), data);
    ExecutaSQL(QStringLiteral("update ") + tabela +
                   QStringLiteral(" set ENVIADO_DATALAKE = 'S', DTA_ENVIADO_DATALAKE = :DATA where ") + condicao,
               valores.Params);
}

TJsonDataLake Lista(const QStringList& itens) {
    // Starting from array() makes an empty list come out as [] instead of null.
    TJsonDataLake lista = TJsonDataLake::array();
    for (const QString& item : itens)
        lista.push_back(Utf8(item));
    return lista;
}

QString TelefoneLoja(const QString& ddd, const QString& numero) {
    // Joined as stored, without padding or cutting: "11" and "33334444" give "+551133334444".
    return QStringLiteral("+55") + ddd + numero;
}

// Area code and number cut or padded to 2 and 8 digits.
QString TelefoneCliente(const QString& ddd, const QString& numero) {
    return QStringLiteral("+55") + AplicaMascara(ddd, QStringLiteral("00")) +
           AplicaMascara(numero, QStringLiteral("00000000"));
}

// Codes 1 to 9 pick entry formacao - 1, so 4 gives "bachelor", both 5 and 6 give "master", and 9
// gives "undergraduate" like 3. Any other code, including the 0 the query puts in place of null,
// gives an empty text and the caller leaves the member out. The upper bound must follow the size
// of the table.
QString Escolaridade(qint64 formacao) {
    static const char* kNiveis[] = {"elementary-school", "high-school", "undergraduate", "bachelor", "master",
                                    "master", "doctor", "doctor", "undergraduate"};
    return formacao >= 1 && formacao <= 9 ? QLatin1String(kNiveis[formacao - 1]) : QString();
}

// Works like Escolaridade with codes 1 to 8: 1, 2 and 3 all give "married", 7 gives "separated".
// The query turns null into -1, which falls outside the range and gives an empty text.
QString EstadoCivil(qint64 estado) {
    static const char* kEstados[] = {"married", "married", "married", "widowed", "divorced",
                                     "divorced", "separated", "engaged"};
    return estado >= 1 && estado <= 8 ? QLatin1String(kEstados[estado - 1]) : QString();
}

// Unsent rows go 300 at a time: "top 300" ahead of the columns, or ROWNUM on Oracle.
bool Oracle() {
    // An exact comparison, so the setting must hold the name in capitals. The answer decides which
    // of the two row limits the customers and products queries carry; exactly one of them applies.
    return Aplicacao->BancoDados == QLatin1String("ORACLE");
}

}  // namespace

// With a positive pRevenda the one branch is built whether or not it was sent before; otherwise
// every branch of the company not yet marked is built, without a row limit.
QString TDataLakeServer::MontaJsonStoresDataLake(int pEmpresa, int pRevenda) {
    BuscaParametrosDataLake(pEmpresa, pRevenda);
    TValoresSQL valores;
    valores.Inteiro(QStringLiteral("EMPRESA"), pEmpresa);
    // Bound only when the SQL below names :REVENDA. This test and the one that picks the condition
    // must stay the same.
    if (pRevenda > 0)
        valores.Inteiro(QStringLiteral("REVENDA"), pRevenda);
    // The left joins keep a branch that has no customer record or street type; the columns from
    // those tables are then null and Texto gives them as empty. The coalesce makes a null flag
    // count as unsent, since a plain comparison with null would drop the row.
    TLinhasDataLake linhas(
        QStringLiteral("select R.REVENDA, R.MARCA, R.CLIENTE, R.CNPJ, R.NOME_FANTASIA, R.RAZAO_SOCIAL, R.INSC_MUNICIPAL, "
                       "R.INSC_ESTADUAL, R.TIPOVIA, R.ENDERECO, R.NRO_ENDERECO, R.CEP, R.COMPLEMENTO, R.COD_CNAE_FISCAL, "
                       "R.COD_REGIME_TRIBUTARIO, R.BAIRRO, R.CIDADE, R.UF, R.LUCRO_PRESUMIDO, C.DDD_TELEFONE, "
                       "C.TELEFONE, C.DDD_CELULAR, C.CELULAR, C.E_MAIL_TRABALHO, C.E_MAIL_CASA, T.DES_TIPOVIA "
                       "from GER_REVENDA R left join FAT_CLIENTE C on C.CLIENTE = R.CLIENTE "
                       "left join GER_TIPOVIA T on T.TIPOVIA = R.TIPOVIA where R.EMPRESA = :EMPRESA and ") +
            (pRevenda > 0 ? QStringLiteral("R.REVENDA = :REVENDA")
                          : QStringLiteral("coalesce(R.ENVIADO_DATALAKE, 'N') <> 'S'")) +
            QStringLiteral(" order by R.REVENDA"),
        valores.Params);
    QStringList registros;
    while (linhas.Next()) {
        // Created anew for each row, so an optional member left out of one branch cannot carry
        // over from the previous one. The ordered JSON type keeps insertion order, so the order of
        // these assignments is the order in the body.
        TJsonDataLake loja;
        TJsonDataLake endereco;
        endereco["addressType"] = "billing";
        endereco["city"] = Utf8(linhas.Texto("CIDADE"));
        endereco["complement"] = Utf8(linhas.Texto("COMPLEMENTO"));
        endereco["country"] = "BR";
        endereco["district"] = Utf8(linhas.Texto("BAIRRO"));
        endereco["number"] = Utf8(linhas.Texto("NRO_ENDERECO"));
        endereco["state"] = Utf8(linhas.Texto("UF"));
        endereco["street"] = Utf8(linhas.Texto("DES_TIPOVIA") + QLatin1Char(' ') + linhas.Texto("ENDERECO"));
        // Read as a number and padded back to 8 digits, since a numeric CEP loses its leading
        // zero: 1234567 gives "01234567".
        endereco["zipcode"] = Utf8(QStringLiteral("%1").arg(linhas.Inteiro("CEP"), 8, 10, QLatin1Char('0')));
        // The explicit array() guarantees a list with one object; a bare brace list around a
        // single JSON value can be taken as a copy of that value.
        loja["addresses"] = TJsonDataLake::array({endereco});
        loja["brand"] = Utf8(linhas.Texto("MARCA"));
        loja["channel"] = "offline";
        // Sent as a list although there is at most one code, and left out altogether when the
        // column is empty.
        if (!linhas.Texto("COD_CNAE_FISCAL").isEmpty())
            loja["cnae"] = Lista({linhas.Texto("COD_CNAE_FISCAL")});
        loja["cnpj"] = Utf8(linhas.Texto("CNPJ"));
        loja["division"] = kDivisao;
        loja["domain"] = Utf8(Parametros.Dominio);
        QStringList emails;
        // The work address comes before the home address, and empty ones are skipped.
        for (const char* coluna : {"E_MAIL_TRABALHO", "E_MAIL_CASA"}) {
            if (!linhas.Texto(coluna).isEmpty())
                emails << linhas.Texto(coluna);
        }
        if (!emails.isEmpty())
            loja["emails"] = Lista(emails);
        loja["municipalRegistration"] = Utf8(linhas.Texto("INSC_MUNICIPAL"));
        loja["name"] = Utf8(linhas.Texto("RAZAO_SOCIAL"));
        QStringList telefones;
        if (!linhas.Texto("TELEFONE").isEmpty())
            telefones << TelefoneLoja(linhas.Texto("DDD_TELEFONE"), linhas.Texto("TELEFONE"));
        if (!linhas.Texto("CELULAR").isEmpty())
            telefones << TelefoneLoja(linhas.Texto("DDD_CELULAR"), linhas.Texto("CELULAR"));
        // The member appears only when at least one number was found, so no empty list is sent.
        if (!telefones.isEmpty())
            loja["phones"] = Lista(telefones);
        loja["stateRegistration"] = Utf8(linhas.Texto("INSC_ESTADUAL"));
        loja["tradingName"] = Utf8(linhas.Texto("NOME_FANTASIA"));
        registros << TextoJson(loja);
        // Keyed by the row's own REVENDA, because pRevenda does not name a branch when all unsent
        // ones are exported.
        Marca(QStringLiteral("GER_REVENDA"), QStringLiteral("EMPRESA = :EMPRESA and REVENDA = :REVENDA"),
              EmpresaRevenda(pEmpresa, linhas.Inteiro("REVENDA")), Now());
    }
    // No rows give an empty text rather than "[]", which is what makes Envia skip the post.
    return CorpoDataLake(registros);
}

// pEmpresa and pRevenda only choose the settings, and with them the domain, brand and CNPJ written
// in each record; the customers themselves are not filtered by company or branch.
QString TDataLakeServer::MontaJsonCustomersDataLake(int pEmpresa, int pRevenda, int pCliente) {
    BuscaParametrosDataLake(pEmpresa, pRevenda);
    TValoresSQL valores;
    // 0 asks for the next batch of unsent customers; any other value asks for that customer
    // whatever its mark.
    const bool limite = pCliente == 0;
    if (!limite)
        valores.Inteiro(QStringLiteral("CLIENTE"), pCliente);
    // The limit works together with the mark: with 700 unsent customers, three calls build 300,
    // 300 and 100, because each call marks what it took. There is no order by, so which 300 come
    // first is up to the database. The personal and company tables are left-joined, so a customer
    // found in only one of them is kept, with the other's columns null.
    TLinhasDataLake linhas(
        QStringLiteral("SELECT ") + (limite && !Oracle() ? QStringLiteral("top 300 ") : QString()) +
            QStringLiteral(
                "FC.CLIENTE, CP.COD_MUNICIPIO, PJ.INSCRICAO_ESTADUAL, PJ.INSCRICAO_MUNICIPAL, PJ.BC_REDUZ, "
                "PF.IDENTIDADE, FC.E_MAIL_TRABALHO, FC.E_MAIL_CASA, FC.PRODUTOR_RURAL, FC.DDD_TELEFONE, FC.TELEFONE, "
                "FC.DDD_CELULAR, FC.CELULAR, FC.DDD_FAX, FC.FAX, FC.CODIGO_PAIS, FC.NOME_PAIS, FC.CATEGORIA, "
                "FC.INDICADOR_IE, FC.CLIENTE_ESTRANGEIRO, FC.NOME CLI_NOME, FC.FISJUR CLI_FISJUR, "
                "FC.TIPOVIA_ENTREGA CLI_TIPOVIA, TV.DES_TIPOVIA, FC.LOGRADOURO_ENTREGA CLI_LOGRADOURO, "
                "FC.COMPLEMENTO_ENTREGA CLI_COMPLEMENTO, FC.BAIRRO_ENTREGA CLI_BAIRRO, FC.MUNICIPIO_ENTREGA CLI_CIDADE, "
                "FC.CEP_ENTREGA CLI_CEP, FC.NUMERO_ENTREGA CLI_NUMERO, FC.UF_ENTREGA CLI_ESTADO, PF.CPF, PJ.CGC, "
                "PF.DTA_NASCIMENTO PF_DTA_NASCIMENTO, PJ.DTA_FUNDACAO PJ_DTA_NASCIMENTO, PF.CARTEIRA_HABILITACAO, "
                "PF.SEXO, coalesce(PF.FORMACAO_ACADEMICA, 0) FORMACAO_ACADEMICA, PF.CARGO, "
                "coalesce(PF.ESTADO_CIVIL, -1) ESTADO_CIVIL from FAT_CLIENTE FC "
                "left join FAT_PESSOA_JURIDICA PJ on PJ.CLIENTE = FC.CLIENTE "
                "left join FAT_PESSOA_FISICA PF on PF.CLIENTE = FC.CLIENTE "
                "left join FAT_CEP CP on CP.CEP = FC.CEP_ENTREGA "
                "left join GER_TIPOVIA TV on TV.TIPOVIA = FC.TIPOVIA_ENTREGA") +
            (limite ? QStringLiteral(" WHERE coalesce(FC.ENVIADO_DATALAKE, 'N') <> 'S'") +
                          (Oracle() ? QStringLiteral(" and ROWNUM <= 300") : QString())
                    : QStringLiteral(" WHERE FC.CLIENTE = :CLIENTE")),
        valores.Params);
    QStringList registros;
    while (linhas.Next()) {
        // Fresh for each row, which matters here because many members are set only under a
        // condition.
        TJsonDataLake cliente;
        TJsonDataLake endereco;
        endereco["addressType"] = "shipping";
        endereco["city"] = Utf8(linhas.Texto("CLI_CIDADE"));
        endereco["complement"] = Utf8(linhas.Texto("CLI_COMPLEMENTO"));
        endereco["country"] = "BR";
        endereco["district"] = Utf8(linhas.Texto("CLI_BAIRRO"));
        endereco["number"] = Utf8(linhas.Texto("CLI_NUMERO"));
        endereco["state"] = Utf8(linhas.Texto("CLI_ESTADO"));
        endereco["street"] = Utf8(linhas.Texto("DES_TIPOVIA") + QLatin1Char(' ') + linhas.Texto("CLI_LOGRADOURO"));
        endereco["zipcode"] = Utf8(AplicaMascara(linhas.Texto("CLI_CEP"), QStringLiteral("00000000")));
        cliente["addresses"] = TJsonDataLake::array({endereco});
        // "F" takes the birth date from the personal table; any other value takes the founding
        // date from the company table.
        const bool fisica = linhas.Texto("CLI_FISJUR") == QLatin1String("F");
        // The time is a fixed midnight, so only the day of the column is used.
        cliente["birthDate"] = Utf8(
            FormatDateTime(QStringLiteral("yyyy-mm-dd"), linhas.Data(fisica ? "PF_DTA_NASCIMENTO" : "PJ_DTA_NASCIMENTO")) +
            QStringLiteral("T00:00:00Z"));
        cliente["channel"] = "offline";
        // Relies on at most one of the two documents being filled: the empty one converts to 0, so
        // the sum is simply the other. The detour through a number drops leading zeros, which the
        // masks below put back.
        const QString documento =
            QString::number(linhas.Texto("CPF").toLongLong() + linhas.Texto("CGC").toLongLong());
        // Up to 11 digits is taken as a CPF and 12 or more as a CNPJ. A CPF that lost one leading
        // zero arrives with 10 digits and is padded to 11; a CNPJ that lost one arrives with 13
        // and is padded to 14.
        if (documento.size() < 12)
            cliente["cpf"] = Utf8(AplicaMascara(documento, QStringLiteral("00000000000")));
        else
            cliente["cnpj"] = Utf8(AplicaMascara(documento, QStringLiteral("00000000000000")));
        cliente["databaseId"] = Utf8(linhas.Texto("CLIENTE"));
        cliente["division"] = kDivisao;
        cliente["domain"] = Utf8(Parametros.Dominio);
        // The conversion serves only as a test: empty, zero and non-numeric texts give 0 and are
        // left out, while the text sent keeps the column's own form.
        if (linhas.Texto("CARTEIRA_HABILITACAO").toLongLong() > 0)
            cliente["driverLicense"] = Utf8(linhas.Texto("CARTEIRA_HABILITACAO"));
        if (const QString nivel = Escolaridade(linhas.Inteiro("FORMACAO_ACADEMICA")); !nivel.isEmpty())
            cliente["educationLevel"] = Utf8(nivel);
        QStringList emails;
        for (const char* coluna : {"E_MAIL_TRABALHO", "E_MAIL_CASA"}) {
            const QString email = linhas.Texto(coluna).trimmed();
            // Stricter than for the stores: a text without "@" is dropped as well as an empty one.
            if (!email.isEmpty() && email.contains(QLatin1Char('@')))
                emails << email;
        }
        if (!emails.isEmpty())
            cliente["emails"] = Lista(emails);
        // With any other value, or none, the member is left out.
        if (linhas.Texto("SEXO") == QLatin1String("F"))
            cliente["gender"] = "female";
        else if (linhas.Texto("SEXO") == QLatin1String("M"))
            cliente["gender"] = "male";
        if (!linhas.Texto("CARGO").isEmpty())
            cliente["jobPosition"] = Utf8(linhas.Texto("CARGO"));
        if (const QString estado = EstadoCivil(linhas.Inteiro("ESTADO_CIVIL")); !estado.isEmpty())
            cliente["maritalStatus"] = Utf8(estado);
        cliente["name"] = Utf8(linhas.Texto("CLI_NOME"));
        QStringList telefones;
        for (const auto& [ddd, numero] : {std::pair{"DDD_TELEFONE", "TELEFONE"}, std::pair{"DDD_CELULAR", "CELULAR"}}) {
            // Needs at least 8 characters in the number and a filled area code, so a 7-digit
            // number is skipped. The fax columns are read by the query but not offered here.
            if (linhas.Texto(numero).size() > 7 && !linhas.Texto(ddd).isEmpty())
                telefones << TelefoneCliente(linhas.Texto(ddd), linhas.Texto(numero));
        }
        if (!telefones.isEmpty())
            cliente["phones"] = Lista(telefones);
        if (!linhas.Texto("IDENTIDADE").isEmpty())
            cliente["rg"] = Utf8(linhas.Texto("IDENTIDADE"));
        cliente["storeBrand"] = Utf8(Parametros.Marca);
        cliente["storeCnpj"] = Utf8(Parametros.CNPJ);
        registros << TextoJson(cliente);
        // The key comes from the row, because pCliente is 0 when a batch is exported.
        TValoresSQL chave;
        chave.Inteiro(QStringLiteral("CLIENTE"), linhas.Inteiro("CLIENTE"));
        Marca(QStringLiteral("FAT_CLIENTE"), QStringLiteral("CLIENTE = :CLIENTE"), chave, Now());
    }
    return CorpoDataLake(registros);
}

// The items are those of the company; pRevenda only chooses the settings that supply the domain,
// store brand and store CNPJ.
QString TDataLakeServer::MontaJsonProductsDataLake(int pEmpresa, int pRevenda, int pItemEstoque) {
    BuscaParametrosDataLake(pEmpresa, pRevenda);
    TValoresSQL valores;
    valores.Inteiro(QStringLiteral("EMPRESA"), pEmpresa);
    const bool limite = pItemEstoque == 0;
    if (!limite)
        valores.Inteiro(QStringLiteral("ITEM"), pItemEstoque);
    // Inner joins: an item without a matching category or group is not returned, so it is neither
    // sent nor marked. A group is identified by brand and group together. The batch limit works as
    // for the customers, and an item asked for by number ignores the mark.
    TLinhasDataLake linhas(
        QStringLiteral("select ") + (limite && !Oracle() ? QStringLiteral("top 300 ") : QString()) +
            QStringLiteral(
                "I.ITEM_ESTOQUE_PUB PROD_CODIGO, I.UNIDADE_MEDIDA PROD_UNIDADE, I.POSICAO_FISCAL PROD_CODIGO_NCM, "
                "I.COD_EAN_GTIN, I.ITEM_ESTOQUE, I.DES_ITEM_ESTOQUE, I.MARCA, G.DES_GRUPO, C.DES_CATEGORIA "
                "from PEC_ITEM_ESTOQUE I inner join PEC_CATEGORIA C on C.EMPRESA = I.EMPRESA and C.CATEGORIA = "
                "I.CATEGORIA inner join PEC_GRUPO G on G.MARCA = I.MARCA and G.GRUPO = I.GRUPO "
                "where I.EMPRESA = :EMPRESA and ") +
            (limite ? QStringLiteral("coalesce(I.ENVIADO_DATALAKE, 'N') <> 'S'") +
                          (Oracle() ? QStringLiteral(" and ROWNUM <= 300") : QString())
                    : QStringLiteral("I.ITEM_ESTOQUE = :ITEM")),
        valores.Params);
    QStringList registros;
    while (linhas.Next()) {
        TJsonDataLake produto;
        produto["NCM"] = Utf8(NcmDataLake(linhas.Texto("PROD_CODIGO_NCM")));
        produto["categories"] = Lista({linhas.Texto("DES_CATEGORIA")});
        produto["channel"] = "offline";
        produto["description"] = Utf8(linhas.Texto("DES_ITEM_ESTOQUE"));
        produto["division"] = kDivisao;
        produto["domain"] = Utf8(Parametros.Dominio);
        // A list here, whereas the inventories send the same column as a single text. Empty values
        // and texts containing "SEM GTIN" leave the member out.
        if (GtinValido(linhas.Texto("COD_EAN_GTIN")))
            produto["gtin"] = Lista({linhas.Texto("COD_EAN_GTIN")});
        produto["name"] = Utf8(linhas.Texto("DES_ITEM_ESTOQUE"));
        produto["productBrand"] = Utf8(linhas.Texto("MARCA"));
        produto["productCode"] = Utf8(linhas.Texto("PROD_CODIGO"));
        produto["storeBrand"] = Utf8(Parametros.Marca);
        produto["storeCnpj"] = Utf8(Parametros.CNPJ);
        produto["unit"] = Utf8(linhas.Texto("PROD_UNIDADE"));
        registros << TextoJson(produto);
        TValoresSQL chave;
        // The mark is kept per company and item, not per branch, so an item sent through one
        // branch is no longer unsent for the others.
        chave.Inteiro(QStringLiteral("EMPRESA"), pEmpresa).Inteiro(QStringLiteral("ITEM"), linhas.Inteiro("ITEM_ESTOQUE"));
        Marca(QStringLiteral("PEC_ITEM_ESTOQUE"), QStringLiteral("EMPRESA = :EMPRESA and ITEM_ESTOQUE = :ITEM"), chave,
              Now());
    }
    return CorpoDataLake(registros);
}

// Builds one record for each item and movement date found on the branch's invoices in the period.
// The mark is written but not consulted: asking for the same period again builds its records
// again. pRevenda is a filter here, so 0 does not stand for all branches.
QString TDataLakeServer::MontaJsonProductInventoriesDataLake(int pEmpresa, int pRevenda, TDateTime pDtaInicio,
                                                             TDateTime pDtaFim) {
    BuscaParametrosDataLake(pEmpresa, pRevenda);
    TValoresSQL valores = EmpresaRevenda(pEmpresa, pRevenda);
    // Both ends belong to the period, since the SQL uses between.
    valores.Data(QStringLiteral("INICIO"), pDtaInicio).Data(QStringLiteral("FIM"), pDtaFim);
    // The distinct folds repeated invoice lines of an item with the same date into one row. The
    // available quantity is the accounted stock less all the reserved ones: 10 accounted, 2 in
    // negotiation and 1 allocated leave 7. Each quantity has its own coalesce because a single
    // null would make the whole result null. It comes from the branch's current item row, not from
    // the movement.
    TLinhasDataLake linhas(
        QStringLiteral(
            "select distinct I.ITEM_ESTOQUE_PUB PROD_CODIGO, CAP.DTA_ENTRADA_SAIDA, I.DES_ITEM_ESTOQUE PROD_DESCRICAO, "
            "I.UNIDADE_MEDIDA PROD_UNIDADE, I.POSICAO_FISCAL PROD_CODIGO_NCM, I.COD_EAN_GTIN, I.PRECO_PUBLICO_ATUAL, "
            "IT.ITEM_ESTOQUE, coalesce(R.QTD_CONTABIL, 0) - (coalesce(R.QTD_NEGOCIACAO, 0) + coalesce(R.QTD_BOUTIQUE, 0) "
            "+ coalesce(R.QTD_ALOCADA, 0) + coalesce(R.QTD_ORCADA, 0) + coalesce(R.QTD_LITIGIO, 0) + "
            "coalesce(R.QTD_TERCEIROS, 0) + coalesce(R.QTD_CONFERENCIA, 0) + coalesce(R.QTD_COMPROMETIDA, 0)) "
            "QTD_DISPONIVEL from FAT_MOVIMENTO_ITEM IT inner join FAT_MOVIMENTO_CAPA CAP on CAP.EMPRESA = IT.EMPRESA "
            "and CAP.REVENDA = IT.REVENDA and CAP.NUMERO_NOTA_FISCAL = IT.NUMERO_NOTA_FISCAL and "
            "CAP.SERIE_NOTA_FISCAL = IT.SERIE_NOTA_FISCAL and CAP.TIPO_TRANSACAO = IT.TIPO_TRANSACAO and "
            "CAP.CONTADOR = IT.CONTADOR inner join FAT_TIPO_TRANSACAO TT on TT.TIPO_TRANSACAO = CAP.TIPO_TRANSACAO "
            "inner join PEC_ITEM_ESTOQUE I on I.EMPRESA = IT.EMPRESA and I.ITEM_ESTOQUE = IT.ITEM_ESTOQUE "
            "inner join PEC_ITEM_REVENDA R on R.EMPRESA = IT.EMPRESA and R.REVENDA = IT.REVENDA and "
            "R.ITEM_ESTOQUE = IT.ITEM_ESTOQUE where IT.EMPRESA = :EMPRESA and IT.REVENDA = :REVENDA and "
            "CAP.STATUS = 'F' and CAP.CANCELAR = 'C' and TT.SUBTIPO_TRANSACAO = 'N' and "
            "CAP.DTA_ENTRADA_SAIDA between :INICIO and :FIM"),
        valores.Params);
    QStringList registros;
    while (linhas.Next()) {
        TJsonDataLake estoque;
        estoque["channel"] = "offline";
        estoque["currency"] = "BRL";
        // The date of the movement, not the moment of the export.
        estoque["datetime"] = Utf8(DataHoraDataLake(linhas.Data("DTA_ENTRADA_SAIDA")));
        estoque["division"] = kDivisao;
        estoque["domain"] = Utf8(Parametros.Dominio);
        if (GtinValido(linhas.Texto("COD_EAN_GTIN")))
            estoque["gtin"] = Utf8(linhas.Texto("COD_EAN_GTIN"));
        estoque["price"] = linhas.Numero("PRECO_PUBLICO_ATUAL");
        estoque["productCode"] = Utf8(linhas.Texto("PROD_CODIGO"));
        // Reservations can exceed the accounted stock: 5 less 8 gives -3, which is sent as 0. The
        // literal must be 0.0, as std::max needs both arguments of the same type.
        estoque["stock"] = std::max(0.0, linhas.Numero("QTD_DISPONIVEL"));
        estoque["storeCnpj"] = Utf8(Parametros.CNPJ);
        estoque["unit"] = Utf8(linhas.Texto("PROD_UNIDADE"));
        registros << TextoJson(estoque);
        TValoresSQL chave = EmpresaRevenda(pEmpresa, pRevenda);
        chave.Inteiro(QStringLiteral("ITEM"), linhas.Inteiro("ITEM_ESTOQUE"));
        // Marked with the end of the period instead of Now(), matching the reference date the
        // sender passes to Envia. An item with several movement dates is marked once for each row,
        // with the same values.
        Marca(QStringLiteral("PEC_ITEM_REVENDA"),
              QStringLiteral("EMPRESA = :EMPRESA and REVENDA = :REVENDA and ITEM_ESTOQUE = :ITEM"), chave, pDtaFim);
    }
    return CorpoDataLake(registros);
}
