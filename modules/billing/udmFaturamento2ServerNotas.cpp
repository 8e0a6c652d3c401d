// After-issue updates of an outgoing invoice: the authorised XML, the consumer document's printed
// image, the bank's slip number of a receivable and the tele-sales cost and profit.
#include <QDebug>
#include <QRegularExpression>
#include <QStringConverter>
#include <cmath>
#include <map>

#include "core/context/uAplicacao.h"
#include "core/connection/udmConexao.h"
#include "modules/billing/uChaveNota.h"
#include "modules/billing/udmFaturamento2Server.h"
#include "platform/data/Params.h"
#include "platform/sql/SQLConnection.h"
#include "platform/text/Exceptions.h"

namespace {

// Longest text, in characters, that RegistraFalha puts in either message column; the rest is cut
// off.
constexpr qsizetype kLimiteLog = 4000;

// The same six key columns as the parameters of ChaveNota, without a table alias because it
// follows an UPDATE. Callers may append further "AND" conditions to narrow it to an item or a
// service.
const QString kCondicaoNota = QStringLiteral(
    " WHERE EMPRESA = :EMPRESA AND REVENDA = :REVENDA AND NUMERO_NOTA_FISCAL = :NUMERO"
    " AND SERIE_NOTA_FISCAL = :SERIE AND TIPO_TRANSACAO = :TRANSACAO AND CONTADOR = :CONTADOR");

// A number handed in as text; anything but an integer is refused before it reaches SQL.
qint64 NumeroDoTexto(const QString& texto, const char* nome) {
    // Surrounding blanks are accepted, so " 123 " gives 123. An empty text, "12a" and a number
    // beyond 64 bits all clear ok and throw; the message shows the text as it came, in brackets,
    // so that stray blanks can be seen.
    bool ok = false;
    const qint64 numero = texto.trimmed().toLongLong(&ok);
    if (!ok) {
        throw Exception(QStringLiteral("%1 inválido: [%2]").arg(QLatin1String(nome), texto));
    }
    return numero;
}

// The XML as the bytes of the encoding its prolog declares; UTF-8 when it declares none.
QByteArray BytesDoXml(const QString& xml) {
    // Without the multiline option ^ matches only at the start of the document, and [^>]* keeps
    // the search inside the prolog, so an "encoding" attribute further down is not picked up.
    // Either kind of quote is accepted.
    static const QRegularExpression prologo(QStringLiteral("^\\s*<\\?xml[^>]*encoding\\s*=\\s*[\"']([^\"']+)"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch achado = prologo.match(xml);
    if (achado.hasMatch()) {
        // The bytes have to agree with the declared name, or a reader that trusts the prolog would
        // misread accented letters: "ç" is one byte in ISO-8859-1 and two in UTF-8. A name the
        // encoder does not know leaves it invalid, and the text falls through to UTF-8.
        QStringEncoder codificador(achado.captured(1).toLatin1().constData());
        if (codificador.isValid()) {
            return codificador.encode(xml);
        }
    }
    return xml.toUtf8();
}

// Currency arithmetic keeps four decimals; the stored cost and profit three at most.
double Moeda(double valor) {
    // std::round takes halves away from zero, so a loss is rounded by the same size as a gain.
    // 12.34567 becomes 12.3457.
    return std::round(valor * 10000.0) / 10000.0;
}

// Applied last, just before a value is bound. Cost 33.33336 against value 100: the cost is stored
// as 33.333, while the profit is 100 - 33.3334 = 66.6666, stored as 66.667.
double TresCasas(double valor) {
    return std::round(valor * 1000.0) / 1000.0;
}

QString TextoChaveNota(const QString& numero, const QString& serie, const QString& transacao,
                       const QString& contador) {
    // Company and branch come from the session, as in the updates that use this text. The four
    // texts go into one arg() call, which fills them in a single pass, so a "%1" inside a series
    // is not taken for a placeholder.
    return QStringLiteral("Empresa %1, revenda %2, nota %3, série %4, transação %5, contador %6")
        .arg(Aplicacao->Empresa)
        .arg(Aplicacao->Revenda)
        .arg(numero, serie, transacao, contador);
}

// A part's line cost by the tele-sales cost option; each fallback when the preferred cost is not
// above 0, the line's own value last.
double CustoDaLinha(const QString& opcao, double quantidade, double valorLinha, double custoMedio,
                    double ultimaCompra, double reposicao) {
    // The fallbacks are chained: last purchase falls back to the average, and the average to the
    // line's value. For quantity 2, line value 100, average 0 and last purchase 30, option M gives
    // 100 and U gives 60; R gives 60 too when the replacement cost is 0.
    const double medio = custoMedio > 0 ? custoMedio * quantidade : valorLinha;
    const double ultima = ultimaCompra > 0 ? ultimaCompra * quantidade : medio;
    if (opcao == QLatin1String("M")) {
        return medio;
    }
    if (opcao == QLatin1String("U")) {
        return ultima;
    }
    if (opcao == QLatin1String("R")) {
        return reposicao > 0 ? reposicao * quantidade : ultima;
    }
    // An option other than M, U or R, including an empty one, takes the line's value as its cost,
    // so the line shows no profit.
    return valorLinha;
}

// The unit average cost of a line: the branch's stock value over its quantity, else the line's
// own unit value.
double CustoMedioUnitario(const TSQLCursor& linha) {
    // Reads by position from the parts query of AtualizaNFTirvaneTeleVendas: 2 quantity, 3 line
    // value, 4 unit value, 5 stock value, 6 stock quantity. Changing that select list means
    // changing these indexes. Stock worth 500 over 20 units gives 25.
    const double valEstoque = linha.Value(5).toDouble();
    const double qtdContabil = linha.Value(6).toDouble();
    // Both must be above 0, which also rules out a division by zero. An item without a
    // PEC_ITEM_REVENDA row has nulls here, which read as 0 and lead to the line's own value.
    if (valEstoque > 0 && qtdContabil > 0) {
        return valEstoque / qtdContabil;
    }
    if (!linha.Value(4).isNull()) {
        return linha.Value(4).toDouble();
    }
    const double quantidade = linha.Value(2).toDouble();
    // A quantity of 0 gives a unit cost of 0, which CustoDaLinha treats as absent and replaces
    // with the line's value.
    return quantidade != 0 ? linha.Value(3).toDouble() / quantidade : 0;
}

// Running totals of one stock item over all its lines on the invoice. They start at 0, so the
// first line can simply be added.
struct TCustoItem {
    double valor = 0;
    double custo = 0;
};

}  // namespace

// The connection shared by the application, lent by reference and not owned by the caller. It is
// dereferenced without a test, so dmConexao and its SQLConnection must exist before a method of
// this class uses it.
TSQLConnection& TdmFaturamento2Server::Conexao() const {
    return *dmConexao->SQLConnection;
}

// Called from the catch blocks of the Atualiza methods, so it must not fail with an Exception of
// its own: if the log insert throws one, the details go to qWarning instead. User, company and
// branch are those of the session; the invoice or receivable concerned is named only in the text
// of chave.
void TdmFaturamento2Server::RegistraFalha(const QString& rotina, const QString& chave, const QString& erro) {
    try {
        TParams params;
        params.CreateParam(ftInteger, QStringLiteral("USUARIO")).SetAsInteger(Aplicacao->Usuario);
        params.CreateParam(ftDateTime, QStringLiteral("DATA")).SetAsDateTime(Aplicacao->DataHora(false, true));
        params.CreateParam(ftString, QStringLiteral("FORMULARIO")).SetAsString(QStringLiteral("udmFaturamento2Server"));
        params.CreateParam(ftString, QStringLiteral("EMESSAGE")).SetAsString(erro.left(kLimiteLog));
        params.CreateParam(ftString, QStringLiteral("MENSAGEM"))
            .SetAsString(QStringLiteral("Erro ao executar a rotina [%1]: %2").arg(rotina, chave).left(kLimiteLog));
        params.CreateParam(ftInteger, QStringLiteral("EMPRESA")).SetAsInteger(Aplicacao->Empresa);
        params.CreateParam(ftInteger, QStringLiteral("REVENDA")).SetAsInteger(Aplicacao->Revenda);
        Conexao().Execute(QStringLiteral("insert into GER_LOG_ERRO (USUARIO, DTA_ERRO, FORMULARIO, EMESSAGE, "
                                         "MENSAGEM, EMPRESA, REVENDA, VORN_DMS) values (:USUARIO, :DATA, "
                                         ":FORMULARIO, :EMESSAGE, :MENSAGEM, :EMPRESA, :REVENDA, 'N')"),
                          &params);
    } catch (const Exception& e) {
        qWarning().noquote() << "GER_LOG_ERRO:" << rotina << chave << erro << e.Message();
    }
}

// Does not let an Exception out: a bad number, an SQL error or a missing row ends up in
// GER_LOG_ERRO, and the caller gets no sign of it. Company and branch are taken from the session,
// so the invoice must belong to the current branch.
void TdmFaturamento2Server::AtualizaNFE(const QString& pNumeroNF, const QString& pSerieNF,
                                        const QString& pTipoTransacao, const QString& pContador,
                                        const QString& pXMLNFE) {
    // Built before the try block from the raw texts, so the log can name the invoice even when its
    // number is what could not be converted.
    const QString chave = TextoChaveNota(pNumeroNF, pSerieNF, pTipoTransacao, pContador);
    try {
        TParams params = ChaveNota(Aplicacao->Empresa, Aplicacao->Revenda, NumeroDoTexto(pNumeroNF, "Número"),
                                   pSerieNF, pTipoTransacao, NumeroDoTexto(pContador, "Contador"));
        // Bound as bytes, not text, so the encoding chosen by BytesDoXml is what is handed to the
        // database.
        params.CreateParam(ftBlob, QStringLiteral("XML_NFE")).SetAsBlob(BytesDoXml(pXMLNFE));
        // Only an existing FAT_MOVIMENTO_NFE row is updated, none is created. Zero affected rows
        // raises no SQL error, so it has to be tested and logged explicitly.
        if (Conexao().Execute(QStringLiteral("UPDATE FAT_MOVIMENTO_NFE SET XML_NFE = :XML_NFE") + kCondicaoNota,
                              &params) == 0) {
            RegistraFalha(QStringLiteral("AtualizaNFE"), chave, QStringLiteral("Nota não encontrada."));
        }
    } catch (const Exception& e) {
        RegistraFalha(QStringLiteral("AtualizaNFE"), chave, e.Message());
    }
}

// Follows AtualizaNFE step by step, with the same session branch, number checks and logging, but
// fills NFCE_DANFE of the same row.
void TdmFaturamento2Server::AtualizaCFE(const QString& pNumeroNF, const QString& pSerieNF,
                                        const QString& pTipoTransacao, const QString& pContador,
                                        const QByteArray& pDanfe) {
    const QString chave = TextoChaveNota(pNumeroNF, pSerieNF, pTipoTransacao, pContador);
    try {
        TParams params = ChaveNota(Aplicacao->Empresa, Aplicacao->Revenda, NumeroDoTexto(pNumeroNF, "Número"),
                                   pSerieNF, pTipoTransacao, NumeroDoTexto(pContador, "Contador"));
        // Latin-1 maps each byte to the character with the same code, so any byte content survives
        // as text and can be turned back with toLatin1(). Decoding as UTF-8 would damage bytes
        // above 127 that do not form valid sequences.
        params.CreateParam(ftMemo, QStringLiteral("NFCE_DANFE")).SetAsString(QString::fromLatin1(pDanfe));
        if (Conexao().Execute(
                QStringLiteral("UPDATE FAT_MOVIMENTO_NFE SET NFCE_DANFE = :NFCE_DANFE") + kCondicaoNota, &params) ==
            0) {
            RegistraFalha(QStringLiteral("AtualizaCFE"), chave, QStringLiteral("Nota não encontrada."));
        }
    } catch (const Exception& e) {
        RegistraFalha(QStringLiteral("AtualizaCFE"), chave, e.Message());
    }
}

// Unlike the two methods above, company and branch come from the caller. Failures are likewise
// logged and not thrown, so a caller that writes through its own connection cannot tell from this
// call whether the receivable was updated.
void TdmFaturamento2Server::AtualizaNossoNumero(int pEmpresa, int pRevenda, int PTitulo, int PCliente,
                                                const QString& PDuplicata, const QString& PNossoNumero,
                                                const QString& PDigNossoNumero, TSQLConnection* PConexao) {
    const QString chave = QStringLiteral("Empresa %1, revenda %2, título %3, cliente %4, duplicata %5")
                              .arg(pEmpresa)
                              .arg(pRevenda)
                              .arg(PTitulo)
                              .arg(PCliente)
                              .arg(PDuplicata);
    try {
        TParams params;
        // Stored as a number, so leading zeros are dropped: "00123" is saved as 123. The check
        // digit stays text, which allows a letter.
        params.CreateParam(ftLargeint, QStringLiteral("NOSSONUMERO"))
            .SetAsInteger(NumeroDoTexto(PNossoNumero, "Nosso número"));
        params.CreateParam(ftString, QStringLiteral("DV")).SetAsString(PDigNossoNumero);
        params.CreateParam(ftInteger, QStringLiteral("EMPRESA")).SetAsInteger(pEmpresa);
        params.CreateParam(ftInteger, QStringLiteral("REVENDA")).SetAsInteger(pRevenda);
        params.CreateParam(ftLargeint, QStringLiteral("TITULO")).SetAsInteger(PTitulo);
        params.CreateParam(ftLargeint, QStringLiteral("CLIENTE")).SetAsInteger(PCliente);
        params.CreateParam(ftString, QStringLiteral("DUPLICATA")).SetAsString(PDuplicata);
        // A caller inside its own transaction can pass its connection so that the update takes
        // part in it; null means the shared one. The failure log goes through the shared
        // connection in either case.
        TSQLConnection& conexao = PConexao ? *PConexao : Conexao();
        if (conexao.Execute(QStringLiteral("update FIN_TITULO set NOSSONUMERO = :NOSSONUMERO, DV_NOSSO_NUMERO = :DV "
                                           "where EMPRESA = :EMPRESA and REVENDA = :REVENDA and TITULO = :TITULO "
                                           "and CLIENTE = :CLIENTE and DUPLICATA = :DUPLICATA"),
                            &params) == 0) {
            RegistraFalha(QStringLiteral("AtualizaNossoNumero"), chave, QStringLiteral("Título não encontrado."));
        }
    } catch (const Exception& e) {
        RegistraFalha(QStringLiteral("AtualizaNossoNumero"), chave, e.Message());
    }
}

// Recalculates tele-sales cost and profit for parts first, then services. It catches nothing and
// opens no unit, so an error reaches the caller after earlier updates have already run; a caller
// that needs all or nothing has to hold the transaction.
void TdmFaturamento2Server::AtualizaNFTirvaneTeleVendas(int pEmpresa, int pRevenda, int pNroNF,
                                                        const QString& pSerieNF, int pContador,
                                                        const QString& pTipoTransacao, const QString&,
                                                        TJSONCallback*) {
    const TParams chave = ChaveNota(pEmpresa, pRevenda, pNroNF, pSerieNF, pTipoTransacao, pContador);
    // Shared by both queries. Only an invoice with status F and a transaction of type S passes;
    // for any other both cursors are empty and nothing is updated.
    const QString notaFaturada = QStringLiteral(
        " and FMC.STATUS = 'F' and FTT.TIPO = 'S' and FMC.EMPRESA = :EMPRESA and FMC.REVENDA = :REVENDA"
        " and FMC.NUMERO_NOTA_FISCAL = :NUMERO and FMC.SERIE_NOTA_FISCAL = :SERIE"
        " and FMC.TIPO_TRANSACAO = :TRANSACAO and FMC.CONTADOR = :CONTADOR");
    // Ties header, line and transaction type together for whichever line table has the alias X. It
    // starts without "and", so it has to follow "where" directly, with notaFaturada after it.
    const QString juncaoCapa = QStringLiteral(
        " FMC.EMPRESA = X.EMPRESA and FMC.REVENDA = X.REVENDA and FMC.NUMERO_NOTA_FISCAL = X.NUMERO_NOTA_FISCAL"
        " and FMC.SERIE_NOTA_FISCAL = X.SERIE_NOTA_FISCAL and FMC.TIPO_TRANSACAO = X.TIPO_TRANSACAO"
        " and FMC.CONTADOR = X.CONTADOR and FTT.TIPO_TRANSACAO = FMC.TIPO_TRANSACAO");

    // Parts, summed per stock item in the order the lines come.
    std::vector<qint64> ordemItens;
    // The map finds an item's totals but sorts by identifier, so ordemItens keeps the order of
    // first appearance for the updates.
    std::map<qint64, TCustoItem> itens;
    // The column order is a contract with the Value(n) reads below and in CustoMedioUnitario.
    // TEL_PARAMETRO and GER_MARCA are required matches, so without a row there the parts are left
    // as they are; the branch's stock row is optional and its absence leads to the cost fallbacks.
    auto linhas = Conexao().OpenCursor(
        QStringLiteral(
            "select X.ITEM_ESTOQUE, X.VAL_TOTAL_REAL_ITEM, X.QUANTIDADE, X.VAL_TOTAL_REAL_ITEM, "
            "X.VAL_UNITARIO_ITEM_4CASAS, PIR.VAL_ESTOQUE, PIR.QTD_CONTABIL, PIR.CUS_ULT_COMPRA, "
            "PIE.PRECO_CUSTO, TP.OPCAO_CUSTO "
            "from FAT_MOVIMENTO_CAPA FMC, FAT_MOVIMENTO_ITEM X, FAT_TIPO_TRANSACAO FTT, PEC_ITEM_ESTOQUE PIE, "
            "GER_MARCA GM, TEL_PARAMETRO TP left outer join PEC_ITEM_REVENDA PIR on (PIR.EMPRESA = X.EMPRESA "
            "and PIR.REVENDA = X.REVENDA and PIR.ITEM_ESTOQUE = X.ITEM_ESTOQUE) "
            "where") + juncaoCapa +
            QStringLiteral(
                " and PIE.EMPRESA = X.EMPRESA and PIE.ITEM_ESTOQUE = X.ITEM_ESTOQUE and GM.MARCA = PIE.MARCA"
                " and TP.EMPRESA = X.EMPRESA and TP.REVENDA = X.REVENDA") +
            notaFaturada + QStringLiteral(" order by X.ORDEM"),
        &chave);
    while (linhas->Next()) {
        const qint64 item = linhas->Value(0).toLongLong();
        const double quantidade = linhas->Value(2).toDouble();
        const double valorLinha = linhas->Value(1).toDouble();
        const double custo =
            CustoDaLinha(linhas->Value(9).toString(), quantidade, valorLinha, CustoMedioUnitario(*linhas),
                         linhas->Value(7).toDouble(), linhas->Value(8).toDouble());
        // Must run before the additions below, because itens[item] creates the entry and the item
        // would then look already known.
        if (!itens.count(item)) {
            ordemItens.push_back(item);
        }
        itens[item].valor += valorLinha;
        itens[item].custo += custo;
    }
    // The update finds rows by item, not by line, so writing line by line would let the second
    // line overwrite the first. Two lines of one item worth 30 and 20 with costs 18 and 12 are
    // therefore summed first: cost 30, profit 20.
    for (qint64 item : ordemItens) {
        TParams params(chave);
        params.CreateParam(ftFloat, QStringLiteral("CUSTO")).SetAsFloat(TresCasas(itens[item].custo));
        // Each total is rounded to four decimals before the subtraction, and the difference to
        // three.
        params.CreateParam(ftFloat, QStringLiteral("LUCRO"))
            .SetAsFloat(TresCasas(Moeda(itens[item].valor) - Moeda(itens[item].custo)));
        params.CreateParam(ftLargeint, QStringLiteral("ITEM")).SetAsInteger(item);
        Conexao().Execute(QStringLiteral("UPDATE FAT_MOVIMENTO_ITEM SET VAL_CUSTO_TEL = :CUSTO, VAL_LUCRO_TEL = :LUCRO") +
                              kCondicaoNota + QStringLiteral(" AND ITEM_ESTOQUE = :ITEM"),
                          &params);
    }

    // Services: the labour cost per unit of the workshop parameters, else the invoice's services total.
    auto servicos = Conexao().OpenCursor(
        QStringLiteral("select X.SERVICO, sum(FMC.TOT_SERVICOS), sum(case when OP.CUSTO_MAODEOBRA > 0 then "
                       "OP.CUSTO_MAODEOBRA * X.QUANTIDADE else FMC.TOT_SERVICOS end) "
                       "from FAT_MOVIMENTO_CAPA FMC, FAT_MOVIMENTO_SERVICO X, FAT_TIPO_TRANSACAO FTT, "
                       "OFI_PARAMETRO OP where") +
            juncaoCapa + QStringLiteral(" and OP.EMPRESA = FMC.EMPRESA and OP.REVENDA = FMC.REVENDA") +
            notaFaturada + QStringLiteral(" group by X.SERVICO"),
        &chave);
    // Grouping gives one row per service, so each service is updated once and all its lines on the
    // invoice get the same figures. A branch without an OFI_PARAMETRO row yields nothing.
    while (servicos->Next()) {
        const double valor = servicos->Value(1).toDouble();
        // One line with quantity 3, labour cost 40 and a services total of 200 costs 120 and
        // leaves 80 as profit. When the labour cost is null or 0, the cost sum equals the value
        // sum and the profit is 0.
        const double custo = servicos->Value(2).toDouble();
        TParams params(chave);
        params.CreateParam(ftFloat, QStringLiteral("CUSTO")).SetAsFloat(TresCasas(custo));
        params.CreateParam(ftFloat, QStringLiteral("LUCRO")).SetAsFloat(TresCasas(Moeda(valor) - Moeda(custo)));
        params.CreateParam(ftLargeint, QStringLiteral("SERVICO")).SetAsInteger(servicos->Value(0).toLongLong());
        Conexao().Execute(
            QStringLiteral("UPDATE FAT_MOVIMENTO_SERVICO SET VAL_CUSTO_TEL = :CUSTO, VAL_LUCRO_TEL = :LUCRO") +
                kCondicaoNota + QStringLiteral(" AND SERVICO = :SERVICO"),
            &params);
    }
}
