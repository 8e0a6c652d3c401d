// Two-taxation parts: issued invoices sent to the web API, and workshop orders, budgets and invoice
// items linked to the oldest incoming invoice line of the part that still has a balance.

#include <algorithm>

#include "core/messages/QORUtilsMensagens.h"
#include "core/connection/udmConexao.h"
#include "modules/general/taxes/uBitributacaoMetodos.h"
#include "modules/general/session/uValoresSQL.h"
#include "modules/general/functions/udmFuncoesGerais.h"
#include "modules/general/session/udmGeral.h"

namespace {

// Columns of an available incoming line, in the order of SQLLinhasDisponiveis.
enum {
    // The values are positions in the select list below: QTDE_SALDO is its twenty-first column,
    // hence 20. A column added or removed before the last one used here shifts the meaning of
    // those after it without any compile error. A command text given to
    // GravaFatMovimentoItemReferencia has to follow the same order.
    dEmpresa = 0,
    dRevenda = 1,
    dNumeroNota = 8,
    dSerie = 9,
    dTransacao = 10,
    dContador = 11,
    dOrdemItem = 12,
    dChave = 14,
    dTributacao = 17,
    dCFOP = 18,
    dSaldo = 20
};

// The incoming lines of the item that still have a balance, oldest first.
QString SQLLinhasDisponiveis(int empresa, int revenda, int item) {
    // The three integers are written into the text, so it runs without parameters both through
    // LinhasSQL and as a dataset. The order decides which invoice line is consumed first: by entry
    // date, then by the item's order in the invoice. Lines with no balance left are filtered out,
    // so a row found always has something to give.
    return QStringLiteral(
               "select PDT.EMPRESA, PDT.REVENDA, PDT.ITEM_ESTOQUE, PIE.ITEM_ESTOQUE_PUB, PDT.DATA_HORA_ENTRADA_SAIDA, "
               "PDT.OPERACAO_ENTRADA_SAIDA, PDT.TIPO_OPERACAO, PDT.DATA_HORA_DOCUMENTO, PDT.NUMERO_NOTA_FISCAL, "
               "PDT.SERIE_NOTA_FISCAL, PDT.TIPO_TRANSACAO, PDT.CONTADOR, PDT.ORDEM_ITEM_NF, PDT.CODIGO_FCI, "
               "PDT.NFE_CHAVE_ACESSO, PDT.ALIQUOTA_ICMS, PDT.ALIQUOTA_ICMS_RET, PDT.CODTRIBUTACAO_ITEM, "
               "PDT.CODFISCAL_OPERACAO, PDT.QTDE_NOTA, PDT.QTDE_SALDO, PDT.STATUS, 0 QuantidadeUtilizada from "
               "PEC_PECA_DUAS_TRIBUTACOES PDT inner join PEC_ITEM_ESTOQUE PIE on PIE.EMPRESA = PDT.EMPRESA and "
               "PIE.ITEM_ESTOQUE = PDT.ITEM_ESTOQUE where PDT.EMPRESA = %1 and PDT.REVENDA = %2 and "
               "PDT.ITEM_ESTOQUE = %3 and PDT.OPERACAO_ENTRADA_SAIDA = 'E' and PDT.QTDE_SALDO > 0 and PDT.STATUS = "
               "'F' order by PDT.DATA_HORA_ENTRADA_SAIDA, PDT.ORDEM_ITEM_NF")
        .arg(empresa)
        .arg(revenda)
        .arg(item);
}

// The incoming line's key and taxes as a link row stores them.
void ValoresDaLinha(TValoresSQL& valores, const QVariantList& linha) {
    // Binds only the seven parameters that identify the incoming line. The access key, tax code
    // and CFOP are bound in InsereVinculoOficina, because the other statements that use these
    // values have no parameters for them.
    valores.Inteiro(QStringLiteral("EMPRESA_E"), linha.at(dEmpresa).toLongLong())
        .Inteiro(QStringLiteral("REVENDA_E"), linha.at(dRevenda).toLongLong())
        .Inteiro(QStringLiteral("NUMERO_E"), linha.at(dNumeroNota).toLongLong())
        .Texto(QStringLiteral("SERIE_E"), linha.at(dSerie).toString())
        .Texto(QStringLiteral("TRANSACAO_E"), linha.at(dTransacao).toString())
        .Inteiro(QStringLiteral("CONTADOR_E"), linha.at(dContador).toLongLong())
        .Inteiro(QStringLiteral("ORDEM_E"), linha.at(dOrdemItem).toLongLong());
}

// A workshop-order or budget part linked to an incoming line.
void InsereVinculoOficina(const QString& tabela, const QString& colunaDocumento,
                          const TNFRequest_Bitrib_Oficina& pedido, int lancamento, int item,
                          const QVariantList& linha) {
    // Orders and budgets share this insert; colunaDocumento is NRO_OS or NRO_ORCAMENTO and
    // receives NroDocumento either way. The table and column names go straight into the SQL, so
    // they must be constants of the code. The balance is not touched: a caller that consumes stock
    // also calls BaixaSaldo, inside one transaction.
    TValoresSQL valores;
    valores.Inteiro(QStringLiteral("EMPRESA"), pedido.Empresa)
        .Inteiro(QStringLiteral("REVENDA"), pedido.Revenda)
        .Inteiro(QStringLiteral("DOCUMENTO"), pedido.NroDocumento)
        .Inteiro(QStringLiteral("LANCAMENTO"), lancamento)
        .Inteiro(QStringLiteral("CONTATO"), pedido.Contato)
        .Inteiro(QStringLiteral("SOLICITACAO"), pedido.NroSolicitacao)
        .Texto(QStringLiteral("CHAVE_E"), linha.at(dChave).toString())
        .Inteiro(QStringLiteral("TRIBUTACAO_E"), linha.at(dTributacao).toLongLong())
        .Inteiro(QStringLiteral("CFOP_E"), linha.at(dCFOP).toLongLong());
    ValoresDaLinha(valores, linha);
    const QString sql =
        QStringLiteral("insert into %1 (EMPRESA, REVENDA, %2, NRO_LANCAMENTO, CONTATO, NRO_SOLICITACAO, "
                       "EMPRESA_NOTA_FISCAL_E, REVENDA_NOTA_FISCAL_E, NUMERO_NOTA_FISCAL_E, SERIE_NOTA_FISCAL_E, "
                       "TIPO_TRANSACAO_E, CONTADOR_E, ORDEM_ITEM_NF_E, NFE_CHAVE_ACESSO_E, CODTRIBUTACAO_ITEM_E, "
                       "CODFISCAL_OPERACAO_E) values (:EMPRESA, :REVENDA, :DOCUMENTO, :LANCAMENTO, :CONTATO, "
                       ":SOLICITACAO, :EMPRESA_E, :REVENDA_E, :NUMERO_E, :SERIE_E, :TRANSACAO_E, :CONTADOR_E, "
                       ":ORDEM_E, :CHAVE_E, :TRIBUTACAO_E, :CFOP_E)")
            .arg(tabela, colunaDocumento);
    // Logged before it runs, so the log holds the command even when the insert fails.
    GravaLogBitributacao(QStringLiteral("INSERT ") + tabela + QLatin1Char(' '),
                         QStringLiteral(" ITEM:") + QString::number(item) + QStringLiteral(" comando = ") +
                             ComValores(sql, valores.Params));
    ExecutaSQL(sql, valores.Params);
}

// Lowers the balance of exactly the line that was read, using its own company, branch and invoice
// key together with the item. The quantity is passed on unchecked, so limiting it to the balance
// is up to the caller.
void BaixaSaldo(const QVariantList& linha, int item, double quantidade) {
    TBitributacaoMetodos().SubtraiQuantidadePecPecaDuasTributacoes(
        linha.at(dEmpresa).toInt(), linha.at(dRevenda).toInt(), linha.at(dNumeroNota).toInt(),
        linha.at(dSerie).toString(), linha.at(dTransacao).toString(), linha.at(dContador).toInt(), item,
        linha.at(dOrdemItem).toInt(), quantidade);
}

// Writes the command with its values to the log before running it; the label and the item only
// serve the log. One row is enough for true.
bool ExisteLinha(const QString& rotulo, int item, const QString& sql, const TParams& params) {
    GravaLogBitributacao(rotulo, QStringLiteral(" ITEM:") + QString::number(item) + QStringLiteral(" Comando = ") +
                                     ComValores(sql, params));
    return !PrimeiraLinhaSQL(sql, params).isEmpty();
}

// The part of a workshop order: the oldest line, linked once and its balance lowered with it.
double VinculaOrdem(const TNFRequest_Bitrib_Oficina& pedido, int item, double quantidade,
                    const QVariantList& linha) {
    // A launch number from 1 up is kept; zero or less draws the next number of the order. The
    // drawn number stays in this function, since the request is const here.
    const int lancamento =
        pedido.NroLancamento >= 1
            ? pedido.NroLancamento
            : static_cast<int>(dmGeral->BuscaProximoNumero(pedido.Empresa, pedido.Revenda, QStringLiteral("OFI_PECA_OS"),
                                                           QString::number(pedido.NroDocumento), 1));
    TValoresSQL valores;
    valores.Inteiro(QStringLiteral("EMPRESA"), pedido.Empresa)
        .Inteiro(QStringLiteral("REVENDA"), pedido.Revenda)
        .Inteiro(QStringLiteral("NRO_OS"), pedido.NroDocumento)
        .Inteiro(QStringLiteral("CONTATO"), pedido.Contato)
        .Inteiro(QStringLiteral("NRO_SOLICITACAO"), pedido.NroSolicitacao)
        .Inteiro(QStringLiteral("NRO_LANCAMENTO"), lancamento);
    // Only the oldest line is used: asked for 5 with a balance of 3, the result is 3 and the other
    // 2 are not sought in the next line. The return value tells the caller how much was covered.
    const double tomada = std::min(quantidade, linha.at(dSaldo).toDouble());
    // A launch already linked took its balance when it was linked.
    if (ExisteLinha(QStringLiteral("SELECT  OFI_PECA_OS_MAISTRIB "), item,
                    QStringLiteral("select 1 from OFI_PECA_OS_MAISTRIB where EMPRESA = :EMPRESA and REVENDA = "
                                   ":REVENDA and NRO_OS = :NRO_OS and CONTATO = :CONTATO and NRO_SOLICITACAO = "
                                   ":NRO_SOLICITACAO and NRO_LANCAMENTO = :NRO_LANCAMENTO"),
                    valores.Params)) {
        // Nothing is inserted or lowered again, so repeating the call for the same launch does not
        // consume the part twice.
        return tomada;
    }
    // The link and the lowered balance belong together: Confirma is reached only after both steps
    // have returned. Confirming between them could leave a link whose quantity was never taken
    // from the balance.
    TTransacaoSQL transacao(QStringLiteral("VINCULO_ORDEM"));
    InsereVinculoOficina(QStringLiteral("OFI_PECA_OS_MAISTRIB"), QStringLiteral("NRO_OS"), pedido, lancamento, item,
                         linha);
    BaixaSaldo(linha, item, tomada);
    transacao.Confirma();
    return tomada;
}

// Tells whether this budget already uses the incoming line for this item. The link row carries no
// item, so the query goes through the requested part of the same launch to find it. Launch and
// request number are not filtered, so a link made by another launch of the budget counts too.
// Lines of one invoice that differ only in ORDEM_ITEM_NF count as the same line.
bool LinhaJaVinculadaAoOrcamento(const TNFRequest_Bitrib_Oficina& pedido, int item, const QVariantList& linha) {
    TValoresSQL valores;
    valores.Inteiro(QStringLiteral("EMPRESA"), pedido.Empresa)
        .Inteiro(QStringLiteral("REVENDA"), pedido.Revenda)
        .Inteiro(QStringLiteral("CONTATO"), pedido.Contato)
        .Inteiro(QStringLiteral("ITEM"), item)
        .Inteiro(QStringLiteral("ORCAMENTO"), pedido.NroDocumento);
    ValoresDaLinha(valores, linha);
    return !PrimeiraLinhaSQL(
                QStringLiteral(
                    "select 1 from OFI_PECA_SOLICITADA OPS inner join OFI_ORCAMENTO_MAISTRIB OOM on OOM.EMPRESA = "
                    "OPS.EMPRESA and OOM.REVENDA = OPS.REVENDA and OOM.CONTATO = OPS.CONTATO and OOM.NRO_SOLICITACAO "
                    "= OPS.NRO_SOLICITACAO and OOM.NRO_LANCAMENTO = OPS.NRO_LANCAMENTO where OPS.EMPRESA = :EMPRESA "
                    "and OPS.REVENDA = :REVENDA and OPS.CONTATO = :CONTATO and OPS.ITEM_ESTOQUE = :ITEM and "
                    "OPS.SITUACAO = 1 and OOM.NRO_ORCAMENTO = :ORCAMENTO and OOM.NUMERO_NOTA_FISCAL_E = :NUMERO_E and "
                    "OOM.SERIE_NOTA_FISCAL_E = :SERIE_E and OOM.TIPO_TRANSACAO_E = :TRANSACAO_E and OOM.CONTADOR_E "
                    "= :CONTADOR_E"),
                valores.Params)
                .isEmpty();
}

// Subtype "A" is tested first, so it wins even when UTILIZA_OFICINA is "S". An unknown transaction
// gives "P", the same as a known one with neither mark.
QString TipoAtendimentoDaTransacao(const QString& transacao) {
    const QVariantList linha = PrimeiraLinhaSQL(
        QStringLiteral("select SUBTIPO_TRANSACAO, UTILIZA_OFICINA from FAT_TIPO_TRANSACAO where TIPO_TRANSACAO = "
                       ":TIPO_TRANSACAO"),
        TValoresSQL().Texto(QStringLiteral("TIPO_TRANSACAO"), transacao).Params);
    if (linha.isEmpty()) {
        return QStringLiteral("P");
    }
    if (linha.at(0).toString() == QLatin1String("A")) {
        return QStringLiteral("A");
    }
    return linha.at(1).toString() == QLatin1String("S") ? QStringLiteral("O") : QStringLiteral("P");
}

}  // namespace

// Packs the invoice's key into a request, sends it as JSON and interprets the JSON answer. Nothing
// is returned: a refusal reaches the user as a warning, and the caller has no way to tell it from
// success.
void TdmFuncoesGerais::ChamaGravaNotaPecPecaDuasTributacoes(int pEmpresa, int pRevenda, double pNumeroNotaFiscal,
                                                            const QString& pSerieNotaFiscal,
                                                            const QString& pTipoTransacao, int pContador) {
    TNFRequest_bitributacao pedido;
    pedido.Empresa = pEmpresa;
    pedido.Revenda = pRevenda;
    pedido.NumeroNotaFiscal = pNumeroNotaFiscal;
    pedido.SerieNotaFiscal = pSerieNotaFiscal;
    pedido.TipoTransacao = pTipoTransacao;
    pedido.Contador = pContador;
    pedido.TipoAtendimento = TipoAtendimentoDaTransacao(pTipoTransacao);
    // The number arrives as a double, and the 'f' format with no decimals keeps it readable:
    // 1234567 is logged as 1234567, whereas the default format would give 1.23457e+06.
    GravaLogBitributacao(QStringLiteral("Inicio Inserção BiTributação - Nota : ") + QString::number(pNumeroNotaFiscal, 'f', 0) +
                             QStringLiteral(" Série: ") + pSerieNotaFiscal,
                         QStringLiteral(" Tipo Transação : ") + pTipoTransacao + QStringLiteral(" Contador: ") +
                             QString::number(pContador));
    const QString envio = QString::fromStdString(pedido.ToJson().dump());
    GravaLogBitributacao(QStringLiteral("JSON Envio:"), envio);
    TBitributacaoMetodos metodos;
    const QString resposta = metodos.GravaNotaPecPecaDuasTributacoes(envio);
    TRetornoBitributacao retorno;
    try {
        // An answer that cannot be read as the expected JSON raises an exception, which ends the
        // call quietly in the handler below.
        retorno.AssignFromJSON(resposta);
    } catch (const std::exception&) {
        // A failed request was already logged and shown by the client.
        return;
    }
    // Both conditions are needed for the warning: a non-zero code without text shows nothing, and
    // neither does a message that comes with code 0.
    if (retorno.Codigo != 0 && !retorno.Mensagem.isEmpty()) {
        ExibeMensagem(QStringLiteral("Ocorreu algum erro na inclusão da tabela da BiTributação!\nVeja detalhes no "
                                     "arquivo de log: C:\\Temp\\LogProcessoBitributacao.txt - \n") +
                          retorno.Mensagem,
                      mtWarning, {mbOK});
    }
}

// Finds the part that belongs to the request and hands it to GravaOficinaMaisTrib. Only the row
// with the lowest launch number is processed, even when the request has several parts. The
// caller's object is changed: its NroLancamento receives that row's number.
void TdmFuncoesGerais::ChamaGravaOSPecPecaDuasTributacoes(TNFRequest_Bitrib_Oficina& sLcClasseBitTribut) {
    // A reference and not a copy, so p also sees the launch number assigned further down.
    const TNFRequest_Bitrib_Oficina& p = sLcClasseBitTribut;
    GravaLogBitributacao(QStringLiteral("Oficina - Inicio Inserção BiTributação - Nro.Contato : ") +
                             QString::number(p.Contato) + QStringLiteral(" NroOS: ") + QString::number(p.NroDocumento),
                         QStringLiteral(" Nro. Solicitacao : ") + QString::number(p.NroSolicitacao) +
                             QStringLiteral(" Tipo Atendimento: ") + p.TipoAtendimento);
    TValoresSQL valores;
    valores.Inteiro(QStringLiteral("EMPRESA"), p.Empresa)
        .Inteiro(QStringLiteral("REVENDA"), p.Revenda)
        .Inteiro(QStringLiteral("CONTATO"), p.Contato)
        .Inteiro(QStringLiteral("NRO_SOLICITACAO"), p.NroSolicitacao);
    QString sql;
    // An order's part is looked up in OFI_PECA_OS by order number. Any other type reads the
    // requested parts, where the document number takes no part in the search, so NRO_OS is bound
    // only in this branch.
    if (p.TipoAtendimento == QLatin1String("O")) {
        valores.Inteiro(QStringLiteral("NRO_OS"), p.NroDocumento);
        sql = QStringLiteral("select ITEM_ESTOQUE, QUANTIDADE, NRO_LANCAMENTO from OFI_PECA_OS where EMPRESA = "
                             ":EMPRESA and REVENDA = :REVENDA and CONTATO = :CONTATO and NRO_OS = :NRO_OS and "
                             "NRO_SOLICITACAO = :NRO_SOLICITACAO order by NRO_LANCAMENTO");
    } else {
        sql = QStringLiteral("select ITEM_ESTOQUE, QUANTIDADE, NRO_LANCAMENTO from OFI_PECA_SOLICITADA where EMPRESA "
                             "= :EMPRESA and REVENDA = :REVENDA and CONTATO = :CONTATO and NRO_SOLICITACAO = "
                             ":NRO_SOLICITACAO order by NRO_LANCAMENTO");
    }
    const QVariantList linha = PrimeiraLinhaSQL(sql, valores.Params);
    // With no part there is nothing to link, and the request keeps the launch number it came with.
    if (linha.isEmpty()) {
        return;
    }
    // Set before the call so that the link is stored under the part's own launch number; with zero
    // or less there, GravaOficinaMaisTrib would draw a new one.
    sLcClasseBitTribut.NroLancamento = linha.at(2).toInt();
    GravaOficinaMaisTrib(sLcClasseBitTribut, linha.at(0).toInt(), linha.at(1).toDouble());
}

// Links one item to an incoming line and returns the quantity that line covers, which can be less
// than asked. Type "O" consumes the balance through VinculaOrdem; other types are treated as
// budgets and only record the link. A caller that wants the rest covered has to compare the result
// with pQuantidade.
double TdmFuncoesGerais::GravaOficinaMaisTrib(TNFRequest_Bitrib_Oficina& sLcClasseBitTribut, int pItemEstoque,
                                              double pQuantidade) {
    const TNFRequest_Bitrib_Oficina& p = sLcClasseBitTribut;
    GravaLogBitributacao(QStringLiteral("Oficina - Inicio Inserção BiTributação - Nro.Contato : ") +
                             QString::number(p.Contato) + QStringLiteral(" NroOS: ") + QString::number(p.NroDocumento),
                         QStringLiteral(" Nro. Solicitacao : ") + QString::number(p.NroSolicitacao) +
                             QStringLiteral(" Nro. Lançamento : ") + QString::number(p.NroLancamento) +
                             QStringLiteral(" Tipo Atendimento: ") + p.TipoAtendimento);
    const QString sql = SQLLinhasDisponiveis(p.Empresa, p.Revenda, pItemEstoque);
    GravaLogBitributacao(QStringLiteral("SQL Da procedure TdmFuncoesGerais.GravaOficinaMaisTrib = "), sql);
    const QList<QVariantList> linhas = LinhasSQL(sql);
    // Leaves before a launch number is drawn, so an item without available lines uses up no
    // number.
    if (linhas.isEmpty()) {
        return 0;
    }
    double tomada = 0;
    if (p.TipoAtendimento == QLatin1String("O")) {
        tomada = VinculaOrdem(p, pItemEstoque, pQuantidade, linhas.first());
    } else {
        // Same rule as for orders, but the number comes from the budget link table's counter. The
        // check that follows needs it, because the launch is part of what it searches.
        const int lancamento = p.NroLancamento >= 1
                                   ? p.NroLancamento
                                   : static_cast<int>(dmGeral->BuscaProximoNumero(
                                         p.Empresa, p.Revenda, QStringLiteral("OFI_ORCAMENTO_MAISTRIB"),
                                         QString::number(p.NroDocumento), 1));
        // This launch is already linked, so the full quantity is reported as covered, not the
        // smaller of quantity and balance.
        if (VerificaSeJaTemLancamentoNoOrcamento(p.NroDocumento, lancamento, pItemEstoque, p)) {
            return pQuantidade;
        }
        // Budgets reserve nothing: the balance stays until the budget becomes an order.
        for (const QVariantList& linha : linhas) {
            // Skipping used lines lets a second launch of the same item move on. With lines A and
            // B, and A linked by launch 1, launch 2 is linked to B. When the budget already uses
            // all of them, the loop ends without an insert and the result is 0.
            if (LinhaJaVinculadaAoOrcamento(p, pItemEstoque, linha)) {
                continue;
            }
            // A single insert, so no transaction is opened here as VinculaOrdem does for its two
            // steps.
            InsereVinculoOficina(QStringLiteral("OFI_ORCAMENTO_MAISTRIB"), QStringLiteral("NRO_ORCAMENTO"), p,
                                 lancamento, pItemEstoque, linha);
            // Asked for 4 with a balance of 10 the result is 4, and the stored balance remains 10.
            // The loop stops after this line, so one call creates at most one link.
            tomada = std::min(pQuantidade, linha.at(dSaldo).toDouble());
            break;
        }
    }
    GravaLogBitributacao(QStringLiteral("QUANTIDADE POR NF ENTRADA "), QString::number(tomada));
    return tomada;
}

// Uses the same query as the linking methods, so the rows come in the order in which those would
// use them. RetornaDataset receives the pointer to fill, and ownership of the dataset passes to
// the caller.
std::unique_ptr<TClientDataSet> TdmFuncoesGerais::BuscaQtdDisponivel_PecPecaDuasTributacoes(int Empresa, int Revenda,
                                                                                            int pItemEstoque) {
    std::unique_ptr<TClientDataSet> linhas;
    dmConexao->RetornaDataset(linhas, SQLLinhasDisponiveis(Empresa, Revenda, pItemEstoque));
    return linhas;
}

// The search goes by contact, request, budget and launch within the branch. The item is not part
// of it and only appears in the log, so a launch number must stand for a single part of the
// budget.
bool TdmFuncoesGerais::VerificaSeJaTemLancamentoNoOrcamento(int pOrcamento, int pNroLancamento, int pItemEstoque,
                                                            const TNFRequest_Bitrib_Oficina& sLcClasseBitTribut) {
    TValoresSQL valores;
    valores.Inteiro(QStringLiteral("EMPRESA"), sLcClasseBitTribut.Empresa)
        .Inteiro(QStringLiteral("REVENDA"), sLcClasseBitTribut.Revenda)
        .Inteiro(QStringLiteral("CONTATO"), sLcClasseBitTribut.Contato)
        .Inteiro(QStringLiteral("NRO_SOLICITACAO"), sLcClasseBitTribut.NroSolicitacao)
        .Inteiro(QStringLiteral("NRO_ORCAMENTO"), pOrcamento)
        .Inteiro(QStringLiteral("NRO_LANCAMENTO"), pNroLancamento);
    return ExisteLinha(QStringLiteral("SELECT  OFI_ORCAMENTO_MAISTRIB "), pItemEstoque,
                       QStringLiteral("select 1 from OFI_ORCAMENTO_MAISTRIB where EMPRESA = :EMPRESA and REVENDA = "
                                      ":REVENDA and CONTATO = :CONTATO and NRO_SOLICITACAO = :NRO_SOLICITACAO and "
                                      "NRO_ORCAMENTO = :NRO_ORCAMENTO and NRO_LANCAMENTO = :NRO_LANCAMENTO"),
                       valores.Params);
}

// Records which incoming line an issued invoice item came from and, except for option "E", takes
// the quantity from its balance. The source line is either the first row of the caller's command
// or the oldest available line. The dataset parameter has no name and is not used.
double TdmFuncoesGerais::GravaFatMovimentoItemReferencia(const TNFRequest_bitributacao& sLcClasseBitTribut,
                                                         int pItemEstoque, int pOrdem, double pQuantidade,
                                                         TClientDataSet*, const QString& pComandText,
                                                         const QString& pOpcao) {
    const TNFRequest_bitributacao& nota = sLcClasseBitTribut;
    double quantidade = pQuantidade;
    QVariantList linha;
    // With the caller's own command the quantity is taken as given and not compared with the
    // balance, so the caller has to limit it. The command must return its columns in the order of
    // SQLLinhasDisponiveis, at least up to the item's order at position 12.
    if (!pComandText.isEmpty()) {
        linha = PrimeiraLinhaSQL(pComandText);
    } else {
        linha = PrimeiraLinhaSQL(SQLLinhasDisponiveis(nota.Empresa, nota.Revenda, pItemEstoque));
        // Asked for 8 with a balance of 5, only 5 is taken and returned; the remaining 3 needs
        // another call.
        quantidade = linha.isEmpty() ? 0 : std::min(quantidade, linha.at(dSaldo).toDouble());
    }
    if (linha.isEmpty()) {
        GravaLogBitributacao(QStringLiteral("Nao localizamos nota de entrada do item : "),
                             QString::number(pItemEstoque));
        // Nothing has been written at this point. The value stands in place of a quantity taken
        // and can be larger than pQuantidade, so a caller has to test for it before subtracting
        // the result from what is left.
        return 100000;
    }
    TValoresSQL valores;
    // These eight values describe the issued item, and ValoresDaLinha adds the seven of the
    // incoming line under names ending in _E. The invoice number is a double in the request and is
    // cast because it is bound as an integer.
    valores.Inteiro(QStringLiteral("EMPRESA"), nota.Empresa)
        .Inteiro(QStringLiteral("REVENDA"), nota.Revenda)
        .Inteiro(QStringLiteral("NUMERO"), static_cast<qint64>(nota.NumeroNotaFiscal))
        .Texto(QStringLiteral("SERIE"), nota.SerieNotaFiscal)
        .Texto(QStringLiteral("TRANSACAO"), nota.TipoTransacao)
        .Inteiro(QStringLiteral("CONTADOR"), nota.Contador)
        .Inteiro(QStringLiteral("ORDEM"), pOrdem)
        .Inteiro(QStringLiteral("ITEM"), pItemEstoque);
    ValoresDaLinha(valores, linha);
    const QString sql = QStringLiteral(
        "insert into FAT_MOVIMENTO_ITEM_REFERENCIA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
        "TIPO_TRANSACAO, CONTADOR, ORDEM, REF_EMPRESA, REF_REVENDA, REF_NUMERO_NOTA_FISCAL, REF_SERIE_NOTA_FISCAL, "
        "REF_TIPO_TRANSACAO, REF_CONTADOR, REF_ORDEM, REF_ITEM_NF) values (:EMPRESA, :REVENDA, :NUMERO, :SERIE, "
        ":TRANSACAO, :CONTADOR, :ORDEM, :EMPRESA_E, :REVENDA_E, :NUMERO_E, :SERIE_E, :TRANSACAO_E, :CONTADOR_E, "
        ":ORDEM_E, :ITEM)");
    GravaLogBitributacao(QStringLiteral("SQL inclusão na FAT_MOVIMENTO_ITEM_REFERENCIA : "),
                         ComValores(sql, valores.Params));
    // Opened after the reads and the log, so it spans only the insert and the lowered balance,
    // which are confirmed together.
    TTransacaoSQL transacao(QStringLiteral("REFERENCIA_ITEM"));
    ExecutaSQL(sql, valores.Params);
    // Option "E" keeps the reference but leaves the balance as it is; the quantity is still
    // returned as if taken.
    if (pOpcao != QLatin1String("E")) {
        BaixaSaldo(linha, pItemEstoque, quantidade);
    }
    transacao.Confirma();
    return quantidade;
}
