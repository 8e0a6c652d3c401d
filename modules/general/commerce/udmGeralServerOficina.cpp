// Workshop parts of the general server module: requested parts into workshop orders, the picking-list
// printer of a part, and the two-taxation balances of the incoming invoice lines the parts take from.

#include "core/utils/QORUtilsArquivos.h"
#include "core/context/uAplicacao.h"
#include "core/connection/udmConexao.h"
#include "modules/general/session/uValoresSQL.h"
#include "modules/general/session/udmGeralServer.h"
#include "platform/text/FormatSettings.h"
#include "platform/text/NumberText.h"
#include "platform/text/TextUtils.h"

namespace {

// Turns requested parts into workshop order lines, picks the printer for a part's storage place,
// and keeps the two-taxation balances of incoming invoice lines. The balance changes meet in
// MovimentaSaldoDuasTributacoes, which logs and runs one update; the add and subtract methods only
// choose its sign. Returns, quotations and order removals first look up the invoice line a part
// was taken from, then call one of those two with its key. The Bitributacao setting turns the
// balance updates off, and statement values are bound by name through TValoresSQL.
const QString kLogDuasTributacoes = QStringLiteral("LogProcessoBitributacao.txt");

// Columns of a requested part, in the order of kPecaSolicitada.
enum {
    // Counted from 0, so sKit reads the first column and sIndTot, 9, the tenth. A column inserted
    // in the select shifts the later indexes without any compile error.
    sKit,
    sItem,
    sQuantidade,
    sValDesconto,
    sPerDesconto,
    sValUnitario,
    sTipoDesconto,
    sTipoServico,
    sVendedor,
    sIndTot
};

// The inner joins need a row in both OFI_SOLICITACAO and OFI_ATENDIMENTO; without either, the part
// counts as not found. A null INDTOT is read as 1.
const QString kPecaSolicitada = QStringLiteral(
    "select PS.KIT, PS.ITEM_ESTOQUE, PS.QUANTIDADE, PS.VAL_DESCONTO, PS.PER_DESCONTO, PS.VAL_UNITARIO, "
    "PS.TIPO_DESCONTO, SOL.TIPO_SERVICO, ATE.VENDEDOR, coalesce(PS.INDTOT, 1) INDTOT "
    "from OFI_PECA_SOLICITADA PS "
    "join OFI_SOLICITACAO SOL on SOL.EMPRESA = PS.EMPRESA and SOL.REVENDA = PS.REVENDA and "
    "SOL.CONTATO = PS.CONTATO and SOL.NRO_SOLICITACAO = PS.NRO_SOLICITACAO "
    "join OFI_ATENDIMENTO ATE on ATE.EMPRESA = PS.EMPRESA and ATE.REVENDA = PS.REVENDA and "
    "ATE.CONTATO = PS.CONTATO "
    "where PS.EMPRESA = :EMPRESA and PS.REVENDA = :REVENDA and PS.CONTATO = :CONTATO and "
    "PS.NRO_SOLICITACAO = :NRO_SOLICITACAO and PS.NRO_LANCAMENTO = :NRO_LANCAMENTO");

// Columns of an order part's incoming line, in the order of the look-up.
enum { tEmpresa, tRevenda, tNumero, tSerie, tTransacao, tContador, tOrdem, tItem, tQuantidade };

// The balance quantity as the moves write it: two decimals, whatever the machine's separator.
double QuantidadeSaldo(double quantidade) {
    TFormatSettings ponto;
    ponto.DecimalSeparator = QLatin1Char('.');
    return FormatFloat(QStringLiteral("#########0.00"), quantidade, ponto).toDouble();
}


}  // namespace

// ---- workshop parts ----

bool TdmGeralServer::GravaPecaPendenteOS(int Empresa, int Revenda, int Contato, int Nro_Solicitacao,
                                         int Nro_Lancamento, int Nro_OS, TJSONCallback* cbPfMensagem) {
    // This key serves twice: to find the requested part and as the start of the insert's
    // parameters.
    TValoresSQL chave;
    chave.Inteiro(QStringLiteral("EMPRESA"), Empresa)
        .Inteiro(QStringLiteral("REVENDA"), Revenda)
        .Inteiro(QStringLiteral("CONTATO"), Contato)
        .Inteiro(QStringLiteral("NRO_SOLICITACAO"), Nro_Solicitacao)
        .Inteiro(QStringLiteral("NRO_LANCAMENTO"), Nro_Lancamento);
    const QVariantList peca = PrimeiraLinhaSQL(kPecaSolicitada, chave.Params);
    // Left before the transaction opens, so a missing request uses up no line number.
    if (peca.isEmpty()) {
        return false;
    }
    const int item = peca[sItem].toInt();
    const double quantidade = peca[sQuantidade].toDouble();
    // Values are bound: no number passes through text, so the regional separator plays no part.
    return EmTransacao([&] {
        // The order number goes in as the second text key, so the line number is asked for per
        // order.
        const qint64 lancamento = BuscaProximoNumero(Empresa, Revenda, QStringLiteral("OFI_PECA_OS"),
                                                     QString::number(Nro_OS), cbPfMensagem, 1);
        // Two entry numbers live side by side here. NRO_LANCAMENTO, copied from the key, is the
        // request's line and ends up in the column NRO_LANCAMENTO_SOL, while the new order line's
        // number is bound as LANCAMENTO_OS and fills the column NRO_LANCAMENTO. Swapping them
        // would link the order line to the wrong request.
        TValoresSQL linha = chave;
        linha.Inteiro(QStringLiteral("NRO_OS"), Nro_OS)
            .Inteiro(QStringLiteral("LANCAMENTO_OS"), lancamento)
            .Inteiro(QStringLiteral("ITEM_ESTOQUE"), item)
            .Numero(QStringLiteral("QUANTIDADE"), quantidade)
            .Numero(QStringLiteral("VAL_DESCONTO"), peca[sValDesconto].toDouble())
            .Numero(QStringLiteral("PER_DESCONTO"), peca[sPerDesconto].toDouble())
            .Numero(QStringLiteral("VAL_UNITARIO"), peca[sValUnitario].toDouble())
            .Texto(QStringLiteral("TIPO_SERVICO"), peca[sTipoServico].toString())
            .Texto(QStringLiteral("TIPO_DESCONTO"), peca[sTipoDesconto].toString())
            .Inteiro(QStringLiteral("INDTOT"), peca[sIndTot].toInt());
        // A null kit reads as 0, so null, 0 and negative values are all stored as null; 1 and
        // above are kept.
        if (peca[sKit].toInt() < 1) {
            linha.Nulo(QStringLiteral("KIT"), ftLargeint);
        } else {
            linha.Inteiro(QStringLiteral("KIT"), peca[sKit].toLongLong());
        }
        // Unlike the kit, only a real null becomes null here; a seller of 0 is stored as 0.
        if (peca[sVendedor].isNull()) {
            linha.Nulo(QStringLiteral("VENDEDOR"), ftLargeint);
        } else {
            linha.Inteiro(QStringLiteral("VENDEDOR"), peca[sVendedor].toLongLong());
        }
        // Lines inserted here start with the same fixed TIPO_LANCAMENTO 1, TIPO_ATENDIMENTO '1'
        // and SITUACAO 'A'.
        ExecutaSQL(
            QStringLiteral(
                "insert into OFI_PECA_OS (EMPRESA, REVENDA, NRO_OS, NRO_LANCAMENTO, CONTATO, "
                "NRO_SOLICITACAO, NRO_LANCAMENTO_SOL, KIT, ITEM_ESTOQUE, VENDEDOR, TIPO_SERVICO, "
                "QUANTIDADE, VAL_DESCONTO, PER_DESCONTO, VAL_UNITARIO, TIPO_LANCAMENTO, TIPO_ATENDIMENTO, "
                "SITUACAO, TIPO_DESCONTO, INDTOT) values (:EMPRESA, :REVENDA, :NRO_OS, :LANCAMENTO_OS, "
                ":CONTATO, :NRO_SOLICITACAO, :NRO_LANCAMENTO, :KIT, :ITEM_ESTOQUE, :VENDEDOR, "
                ":TIPO_SERVICO, :QUANTIDADE, :VAL_DESCONTO, :PER_DESCONTO, :VAL_UNITARIO, 1, '1', 'A', "
                ":TIPO_DESCONTO, :INDTOT)"),
            linha.Params);
        // The stock move stands in the same block as the insert, so the order line and the ORCADA
        // quantity are written together. Only -1 makes the result false; any other number, 0
        // included, counts as success.
        return MovimentaItem(dmConexao->SQLConnection, Empresa, Revenda, item, QStringLiteral("ORCADA"),
                             QStringLiteral("OFICINA"), quantidade, true) != -1;
    });
}

bool TdmGeralServer::DevolveItemOS(int Empresa, int Revenda, int Contato, int NroSolicitacao,
                                   int NroLancamento, double Quantidade) {
    // With the control off there is no balance to give back, and the answer must be true so that
    // the caller can carry on with the return.
    if (!Aplicacao->Bitributacao) {
        return true;
    }
    try {
        const QList<QVariantList> pecas =
            BuscaPecasOSDuasTributacoes(Empresa, Revenda, Contato, NroSolicitacao, NroLancamento);
        // Only the first row is credited, the one with the lowest order and entry number, and with
        // the caller's Quantidade instead of the row's remaining quantity. No linked row is a
        // success too.
        if (!pecas.isEmpty()) {
            const QVariantList& linha = pecas.first();
            // The item is passed before the line order although their columns stand the other way
            // round. Both are int, so a swap would compile and update the wrong key.
            SomaQuantidadePecPecaDuasTributacoes(linha[tEmpresa].toInt(), linha[tRevenda].toInt(),
                                                 linha[tNumero].toInt(), linha[tSerie].toString(),
                                                 linha[tTransacao].toString(), linha[tContador].toInt(),
                                                 linha[tItem].toInt(), linha[tOrdem].toInt(), Quantidade);
        }
        return true;
    } catch (const std::exception&) {
        // An exception from the look-up or the update ends here, so the caller learns that it
        // failed but not why.
        return false;
    }
}

int TdmGeralServer::ImpressoraRomaneio(int Item_Estoque) {
    // The fallback when the part has no row in the branch or no configured range takes its place.
    int impressora = Aplicacao->ImpressoraUsuarioRomaneio;
    const QVariantList local = PrimeiraLinhaSQL(
        QStringLiteral(
            "select LOCACAO_ZONA, LOCACAO_PRATELEIRA, LOCACAO_RUA, LOCACAO_NUMERO, LOCACAO_ESTANTE "
            "from PEC_ITEM_REVENDA where EMPRESA = :EMPRESA and REVENDA = :REVENDA and "
            "ITEM_ESTOQUE = :ITEM_ESTOQUE"),
        TValoresSQL().Sessao().Inteiro(QStringLiteral("ITEM_ESTOQUE"), Item_Estoque).Params);
    if (local.isEmpty()) {
        return impressora;
    }
    const QString zona = local[0].toString();
    const QString prateleira = local[1].toString();
    // A null or non-numeric value in these three reads as 0 and so matches only ranges that
    // include 0.
    const int rua = local[2].toInt();
    const int numero = local[3].toInt();
    const int estante = local[4].toInt();
    // Both ends belong to the range, and the comparison goes by character code, case included.
    // From "A" to "C" takes "B" and "C" but neither "C1" nor "b", and "10" sorts before "2".
    const auto texto = [](const QVariant& ini, const QString& valor, const QVariant& fim) {
        return QString::compare(ini.toString(), valor) <= 0 && QString::compare(valor, fim.toString()) <= 0;
    };
    // Both ends count here as well, so a range from 5 to 5 takes just 5.
    const auto inteiro = [](const QVariant& ini, int valor, const QVariant& fim) {
        return ini.toInt() <= valor && valor <= fim.toInt();
    };
    // The sort by CONFIGURACAO settles which match is the last one, and with it the printer chosen
    // when no match is the user's own.
    const QList<QVariantList> configuracoes = LinhasSQL(
        QStringLiteral(
            "select ZONA_INI, ZONA_FIM, PRATELEIRA_INI, PRATELEIRA_FIM, RUA_INI, RUA_FIM, NUMERO_INI, "
            "NUMERO_FIM, ESTANTE_INI, ESTANTE_FIM, IMPRESSORA from PEC_CONFIG_IMP where EMPRESA = "
            ":EMPRESA and REVENDA = :REVENDA order by CONFIGURACAO"),
        TValoresSQL().Sessao().Params);
    for (const QVariantList& c : configuracoes) {
        // Zone, shelf, street, number and rack must all lie within their ranges; a single miss
        // rules the configuration out.
        if (!texto(c[0], zona, c[1]) || !texto(c[2], prateleira, c[3]) || !inteiro(c[4], rua, c[5]) ||
            !inteiro(c[6], numero, c[7]) || !inteiro(c[8], estante, c[9])) {
            continue;
        }
        // The user's own printer wins among the matches; otherwise the last match does.
        if (c[10].toInt() == Aplicacao->ImpressoraUsuarioRomaneio) {
            return c[10].toInt();
        }
        // Overwritten by each further match. If the matches name printers 3, 7 and 5, a user with
        // printer 9 gets 5, while a user with printer 7 has already left the loop at the second
        // match.
        impressora = c[10].toInt();
    }
    return impressora;
}

// ---- two-taxation balances ----

void TdmGeralServer::MovimentaSaldoDuasTributacoes(const char* operacao, const QString& sinal, int Empresa,
                                                   int Revenda, int NumeroNotaFiscal,
                                                   const QString& SerieNotaFiscal,
                                                   const QString& TipoTransacao, int Contador,
                                                   int ItemEstoque, int OrdemItemNf, double quantidade) {
    // Tested here, at the point the add and subtract methods share, so their callers need not
    // check the setting before moving a balance.
    if (!Aplicacao->Bitributacao) {
        return;
    }
    TValoresSQL valores;
    // The quantity is rounded before both the log and the update, so the two show the same value.
    // The eight fields after it form the key of one invoice line; a wrong one makes the update
    // miss its row.
    valores.Numero(QStringLiteral("QUANTIDADE"), QuantidadeSaldo(quantidade))
        .Inteiro(QStringLiteral("EMPRESA"), Empresa)
        .Inteiro(QStringLiteral("REVENDA"), Revenda)
        .Inteiro(QStringLiteral("NUMERO_NOTA_FISCAL"), NumeroNotaFiscal)
        .Texto(QStringLiteral("SERIE_NOTA_FISCAL"), SerieNotaFiscal)
        .Texto(QStringLiteral("TIPO_TRANSACAO"), TipoTransacao)
        .Inteiro(QStringLiteral("CONTADOR"), Contador)
        .Inteiro(QStringLiteral("ITEM_ESTOQUE"), ItemEstoque)
        .Inteiro(QStringLiteral("ORDEM_ITEM_NF"), OrdemItemNf);
    // An operator cannot be a bound value, so it is put into the text by arg. The methods below
    // pass the literals "+" and "-", and sinal must never carry text from outside. The database
    // does the sum on the stored balance, with no earlier read that could be out of date: 10 with
    // "-" and 2.5 leaves 7.5.
    const QString sql =
        QStringLiteral(
            "update PEC_PECA_DUAS_TRIBUTACOES set QTDE_SALDO = QTDE_SALDO %1 :QUANTIDADE where "
            "EMPRESA = :EMPRESA and REVENDA = :REVENDA and NUMERO_NOTA_FISCAL = :NUMERO_NOTA_FISCAL "
            "and SERIE_NOTA_FISCAL = :SERIE_NOTA_FISCAL and TIPO_TRANSACAO = :TIPO_TRANSACAO and "
            "CONTADOR = :CONTADOR and ITEM_ESTOQUE = :ITEM_ESTOQUE and ORDEM_ITEM_NF = "
            ":ORDEM_ITEM_NF")
            .arg(sinal);
    // Written before the statement runs, so an update that fails still leaves its trace. The text
    // with the values filled in is only for the log; the execution below binds them. The operacao
    // argument serves only as the label of the entry.
    GravaLogRotativo(ConfigAplicacao::ArquivoNaPasta(Aplicacao->PastaExecutavel, kLogDuasTributacoes),
                     QStringLiteral("SQL TdmGeralServer.%1  ").arg(QLatin1String(operacao)),
                     ComValores(sql, valores.Params));
    ExecutaSQL(sql, valores.Params);
}

// Expects a positive quantity, since the sign is applied as given: -2 here would lower the balance
// by 2.
void TdmGeralServer::SomaQuantidadePecPecaDuasTributacoes(int Empresa, int Revenda, int NumeroNotaFiscal,
                                                          const QString& SerieNotaFiscal,
                                                          const QString& TipoTransacao, int Contador,
                                                          int ItemEstoque, int OrdemItemNf,
                                                          double quantidadeDevolvida) {
    MovimentaSaldoDuasTributacoes("SomaQuantidadePecPecaDuasTributacoes", QStringLiteral("+"), Empresa,
                                  Revenda, NumeroNotaFiscal, SerieNotaFiscal, TipoTransacao, Contador,
                                  ItemEstoque, OrdemItemNf, quantidadeDevolvida);
}

// Differs from the add method only in the operator and the log label, so a change to the update
// itself belongs in the shared method.
void TdmGeralServer::SubtraiQuantidadePecPecaDuasTributacoes(int Empresa, int Revenda, int NumeroNotaFiscal,
                                                             const QString& SerieNotaFiscal,
                                                             const QString& TipoTransacao, int Contador,
                                                             int ItemEstoque, int OrdemItemNf,
                                                             double quantidadeUtilizada) {
    MovimentaSaldoDuasTributacoes("SubtraiQuantidadePecPecaDuasTributacoes", QStringLiteral("-"), Empresa,
                                  Revenda, NumeroNotaFiscal, SerieNotaFiscal, TipoTransacao, Contador,
                                  ItemEstoque, OrdemItemNf, quantidadeUtilizada);
}

bool TdmGeralServer::Orcamento_OperacoesNaPecPecaDuasTrib(int Empresa, int Revenda, int Contato,
                                                          int NroOrcamento, int NroSolicitacao,
                                                          int NroLancamento, int ItemEstoque,
                                                          const QString& TipoOperacao) {
    // The conditions on OOM in the where clause leave out requested parts that have no
    // OFI_ORCAMENTO_MAISTRIB row, in spite of the left join. The select list must keep the order
    // of the t indexes: the invoice line's fields, the item, then the quantity.
    const QList<QVariantList> pecas = LinhasSQL(
        QStringLiteral(
            "select OOM.EMPRESA_NOTA_FISCAL_E, OOM.REVENDA_NOTA_FISCAL_E, OOM.NUMERO_NOTA_FISCAL_E, "
            "OOM.SERIE_NOTA_FISCAL_E, OOM.TIPO_TRANSACAO_E, OOM.CONTADOR_E, OOM.ORDEM_ITEM_NF_E, "
            "OPS.ITEM_ESTOQUE, OPS.QTD_ALOCADA from OFI_PECA_SOLICITADA OPS left join OFI_ORCAMENTO_MAISTRIB "
            "OOM "
            "on OOM.EMPRESA = OPS.EMPRESA and OOM.REVENDA = OPS.REVENDA and OOM.CONTATO = OPS.CONTATO and "
            "OOM.NRO_SOLICITACAO = OPS.NRO_SOLICITACAO and OOM.NRO_LANCAMENTO = OPS.NRO_LANCAMENTO "
            "where OPS.EMPRESA = :EMPRESA and OPS.REVENDA = :REVENDA and OPS.CONTATO = :CONTATO and "
            "OOM.NRO_ORCAMENTO = :NRO_ORCAMENTO and OOM.NRO_SOLICITACAO = :NRO_SOLICITACAO and "
            "OPS.NRO_LANCAMENTO = :NRO_LANCAMENTO and OPS.ITEM_ESTOQUE = :ITEM_ESTOQUE"),
        TValoresSQL()
            .Inteiro(QStringLiteral("EMPRESA"), Empresa)
            .Inteiro(QStringLiteral("REVENDA"), Revenda)
            .Inteiro(QStringLiteral("CONTATO"), Contato)
            .Inteiro(QStringLiteral("NRO_ORCAMENTO"), NroOrcamento)
            .Inteiro(QStringLiteral("NRO_SOLICITACAO"), NroSolicitacao)
            .Inteiro(QStringLiteral("NRO_LANCAMENTO"), NroLancamento)
            .Inteiro(QStringLiteral("ITEM_ESTOQUE"), ItemEstoque)
            .Params);
    // A part with no link to an incoming line has no balance to move, which counts as success.
    if (pecas.isEmpty()) {
        return true;
    }
    const QVariantList& l = pecas.first();
    const double quantidade = double(l[tQuantidade].toLongLong());  // the allocation counts whole units
    // The comparison is exact, case included, so "s" would take the other branch and add. With the
    // control off, both calls return without touching anything and the answer is still true.
    if (TipoOperacao == QLatin1String("S")) {
        SubtraiQuantidadePecPecaDuasTributacoes(
            l[tEmpresa].toInt(), l[tRevenda].toInt(), l[tNumero].toInt(), l[tSerie].toString(),
            l[tTransacao].toString(), l[tContador].toInt(), l[tItem].toInt(), l[tOrdem].toInt(), quantidade);
    } else {
        SomaQuantidadePecPecaDuasTributacoes(
            l[tEmpresa].toInt(), l[tRevenda].toInt(), l[tNumero].toInt(), l[tSerie].toString(),
            l[tTransacao].toString(), l[tContador].toInt(), l[tItem].toInt(), l[tOrdem].toInt(), quantidade);
    }
    // Nothing is caught in this method, unlike DevolveItemOS, so a failing statement reaches the
    // caller as an exception and never as false.
    return true;
}

QList<QVariantList> TdmGeralServer::BuscaPecasOSDuasTributacoes(int Empresa, int Revenda, int Contato,
                                                                int NroSolicitacao, int NroLancamento) {
    // Goes from the order part through its link row to the balance line. The joins are inner, so a
    // part lacking either one does not appear. The quantity is what remains on the order: 5 with 2
    // returned gives 3, and a null return counts as 0. DevolveItemOS and ExclusaoItemOS read the
    // columns by the t indexes, so their order must stay.
    QString sql = QStringLiteral(
        "select BITRI.EMPRESA, BITRI.REVENDA, BITRI.NUMERO_NOTA_FISCAL, BITRI.SERIE_NOTA_FISCAL, "
        "BITRI.TIPO_TRANSACAO, BITRI.CONTADOR, BITRI.ORDEM_ITEM_NF, OPO.ITEM_ESTOQUE, "
        "OPO.QUANTIDADE - coalesce(OPO.QTD_DEVOLVIDA, 0) QUANTIDADE from OFI_PECA_OS OPO "
        "join OFI_PECA_OS_MAISTRIB OSTRIB on OSTRIB.EMPRESA = OPO.EMPRESA and OSTRIB.REVENDA = OPO.REVENDA "
        "and "
        "OSTRIB.NRO_OS = OPO.NRO_OS and OSTRIB.NRO_LANCAMENTO = OPO.NRO_LANCAMENTO and "
        "OSTRIB.CONTATO = OPO.CONTATO and OSTRIB.NRO_SOLICITACAO = OPO.NRO_SOLICITACAO "
        "join PEC_PECA_DUAS_TRIBUTACOES BITRI on BITRI.EMPRESA = OSTRIB.EMPRESA_NOTA_FISCAL_E and "
        "BITRI.REVENDA = OSTRIB.REVENDA_NOTA_FISCAL_E and BITRI.NUMERO_NOTA_FISCAL = "
        "OSTRIB.NUMERO_NOTA_FISCAL_E "
        "and BITRI.SERIE_NOTA_FISCAL = OSTRIB.SERIE_NOTA_FISCAL_E and BITRI.TIPO_TRANSACAO = "
        "OSTRIB.TIPO_TRANSACAO_E and BITRI.CONTADOR = OSTRIB.CONTADOR_E and BITRI.ITEM_ESTOQUE = "
        "OPO.ITEM_ESTOQUE "
        "and BITRI.ORDEM_ITEM_NF = OSTRIB.ORDEM_ITEM_NF_E "
        "where OPO.EMPRESA = :EMPRESA and OPO.REVENDA = :REVENDA and OPO.CONTATO = :CONTATO");
    TValoresSQL valores;
    valores.Inteiro(QStringLiteral("EMPRESA"), Empresa)
        .Inteiro(QStringLiteral("REVENDA"), Revenda)
        .Inteiro(QStringLiteral("CONTATO"), Contato);
    // Zero or less means no filter: with both numbers at 0, all linked parts of the contact come
    // back. Each value is bound only together with its condition, which keeps the parameters in
    // step with the text.
    if (NroSolicitacao > 0) {
        sql += QStringLiteral(" and OPO.NRO_SOLICITACAO = :NRO_SOLICITACAO");
        valores.Inteiro(QStringLiteral("NRO_SOLICITACAO"), NroSolicitacao);
    }
    if (NroLancamento > 0) {
        sql += QStringLiteral(" and OPO.NRO_LANCAMENTO = :NRO_LANCAMENTO");
        valores.Inteiro(QStringLiteral("NRO_LANCAMENTO"), NroLancamento);
    }
    // This order also decides which row DevolveItemOS credits, since it takes the first.
    return LinhasSQL(sql + QStringLiteral(" order by OPO.NRO_OS, OPO.NRO_LANCAMENTO"), valores.Params);
}

void TdmGeralServer::ExcluiVinculoPecaOSDuasTributacoes(int Empresa, int Revenda, int Contato,
                                                        int NroSolicitacao, int NroLancamento) {
    QString sql = QStringLiteral(
        "delete from OFI_PECA_OS_MAISTRIB where EMPRESA = :EMPRESA and REVENDA = :REVENDA and CONTATO = "
        ":CONTATO "
        "and NRO_SOLICITACAO = :NRO_SOLICITACAO");
    TValoresSQL valores;
    valores.Inteiro(QStringLiteral("EMPRESA"), Empresa)
        .Inteiro(QStringLiteral("REVENDA"), Revenda)
        .Inteiro(QStringLiteral("CONTATO"), Contato)
        .Inteiro(QStringLiteral("NRO_SOLICITACAO"), NroSolicitacao);
    // Without an entry number the delete covers all links of the request; with one, only those of
    // that entry. The balances are not touched here, so they must be given back separately.
    if (NroLancamento > 0) {
        sql += QStringLiteral(" and NRO_LANCAMENTO = :NRO_LANCAMENTO");
        valores.Inteiro(QStringLiteral("NRO_LANCAMENTO"), NroLancamento);
    }
    ExecutaSQL(sql, valores.Params);
}

bool TdmGeralServer::ExclusaoItemOS(int Empresa, int Revenda, int Contato, int NroSolicitacao,
                                    int NroLancamento) {
    // No balances are kept while the control is off, so the removal of the order item may go
    // ahead.
    if (!Aplicacao->Bitributacao) {
        return true;
    }
    // The give-backs and the link removals stand or fall together, so that a retry after a failure
    // gives nothing back twice.
    try {
        return EmTransacao([&] {
            // The rows are held in memory before the loop starts, which matters because the loop
            // deletes the link rows this look-up joins. With an entry number of 0, the first pass
            // already removes all links of the request, and the later passes rely on this list
            // alone.
            const QList<QVariantList> pecas =
                BuscaPecasOSDuasTributacoes(Empresa, Revenda, Contato, NroSolicitacao, NroLancamento);
            for (const QVariantList& l : pecas) {
                // Gives back only what is still on the order, so units already marked as returned
                // are not credited again: of 5 with 2 returned, 3 go back.
                SomaQuantidadePecPecaDuasTributacoes(
                    l[tEmpresa].toInt(), l[tRevenda].toInt(), l[tNumero].toInt(), l[tSerie].toString(),
                    l[tTransacao].toString(), l[tContador].toInt(), l[tItem].toInt(), l[tOrdem].toInt(),
                    l[tQuantidade].toDouble());
                ExcluiVinculoPecaOSDuasTributacoes(Empresa, Revenda, Contato, NroSolicitacao, NroLancamento);
            }
            return true;
        });
    } catch (const std::exception&) {
        // The catch stands outside EmTransacao, so the exception passes through the transaction
        // before it turns into false. A catch inside the lambda would hide the failure from it.
        return false;
    }
}
