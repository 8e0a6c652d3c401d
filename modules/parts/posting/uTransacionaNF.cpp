// The frame of a posting run: context, header, lines, the end of the run and the recount.

#include "modules/parts/posting/uTransacionaNF.h"

#include <algorithm>

#include "core/context/uAplicacao.h"
#include "core/connection/udmConexao.h"
#include "modules/general/session/udmGeral.h"
#include "modules/parts/module/udmPecaServer.h"
#include "platform/data/Params.h"
#include "platform/sql/SQLConnection.h"
#include "platform/text/Exceptions.h"

namespace {

// The " and " separators are part of the contract: CarregaCapa and CarregaLinhas replace them with
// " and C." or " and I." to put a table alias before the columns, and write the alias of the first
// column themselves. Changing the spacing or the case here would leave those joins with ambiguous
// names. The placeholders match the names that Chave() binds.
const QString kChaveCapa = QStringLiteral(
    "EMPRESA = :EMPRESA and REVENDA = :REVENDA and NUMERO_NOTA_FISCAL = :NOTA and SERIE_NOTA_FISCAL = :SERIE "
    "and TIPO_TRANSACAO = :TRANSACAO and CONTADOR = :CONTADOR");

// A null value gives an empty string, not a character, which is why CarregaCapa tests the result
// for empty and puts a space in its place.
QString Primeiro(const QVariant& valor) {
    return valor.toString().left(1);
}

}  // namespace

TTransacionaNF::TTransacionaNF(TSQLConnection& conexao, TdmPecaServer& servidor, const TChaveNF& chave,
                               const QString& operacao, TDateTime processamento, const QString& tipoPeca,
                               bool processaEstoqueTerceiros)
    : conexao_(conexao),
      servidor_(servidor),
      chave_(chave),
      operacao_(operacao),
      processamento_(processamento),
      horaMensagem_(processamento),
      tipoPeca_(tipoPeca),
      processaTerceiros_(processaEstoqueTerceiros) {}

// Values are matched to the placeholders by name, so a name may appear more than once in a
// statement, as :CHASSI does in CarregaOS.
int TTransacionaNF::Exec(const QString& sql, const std::vector<std::pair<QString, QVariant>>& valores) {
    const TParams params = Pecas::Parametros(valores);
    return conexao_.Execute(sql, &params);
}

// Meant for queries that select a single column: a row is keyed by column name, so first() does
// not follow the order of the select list. With no row the result is an invalid QVariant, which
// callers read as an empty string or 0. A missing parameter row therefore counts as not 'S', and
// an empty sum as 0.
QVariant TTransacionaNF::Valor(const QString& sql, const std::vector<std::pair<QString, QVariant>>& valores) {
    const std::vector<TLinha> linhas = Linhas(sql, valores);
    return linhas.empty() || linhas.front().isEmpty() ? QVariant() : linhas.front().first();
}

// Reads the whole result into memory, so the caller can run other statements on the connection, or
// delete the rows it has read, while it walks through the list.
std::vector<TTransacionaNF::TLinha> TTransacionaNF::Linhas(
    const QString& sql, const std::vector<std::pair<QString, QVariant>>& valores) {
    const TParams params = Pecas::Parametros(valores);
    auto cursor = conexao_.OpenCursor(sql, &params);
    std::vector<TLinha> linhas;
    while (cursor->Next()) {
        TLinha linha;
        for (int i = 0; i < cursor->ColumnCount(); ++i) {
            // Names are put in upper case because the lookups use upper-case literals. Two
            // selected columns with the same name would end up as one entry holding the later
            // value, so joined columns that clash need an alias.
            linha.insert(cursor->Column(i).Name.toUpper(), cursor->Value(i));
        }
        linhas.push_back(std::move(linha));
    }
    return linhas;
}

// Adds the six key values of the note to the caller's own pairs. Several statements name just
// EMPRESA and REVENDA of them. An extra pair must not reuse one of these names, so Chave cannot
// address another note; FinalizaCapa builds the key of the transfer twin by hand for that reason.
std::vector<std::pair<QString, QVariant>> TTransacionaNF::Chave(
    std::vector<std::pair<QString, QVariant>> extra) const {
    extra.emplace_back(QStringLiteral("EMPRESA"), chave_.Empresa);
    extra.emplace_back(QStringLiteral("REVENDA"), chave_.Revenda);
    extra.emplace_back(QStringLiteral("NOTA"), chave_.NotaFiscal);
    extra.emplace_back(QStringLiteral("SERIE"), chave_.Serie);
    extra.emplace_back(QStringLiteral("TRANSACAO"), chave_.Transacao);
    extra.emplace_back(QStringLiteral("CONTADOR"), chave_.Contador);
    return extra;
}

// The counterpart of Chave for statements about one stock item. It binds no note key, so SQL that
// uses kChaveCapa cannot run with these values.
std::vector<std::pair<QString, QVariant>> TTransacionaNF::Item(
    int item, std::vector<std::pair<QString, QVariant>> extra) const {
    extra.emplace_back(QStringLiteral("EMPRESA"), chave_.Empresa);
    extra.emplace_back(QStringLiteral("REVENDA"), chave_.Revenda);
    extra.emplace_back(QStringLiteral("ITEM"), item);
    return extra;
}

// atribuicoes is the raw text of the set list, and the values for its placeholders come in extra.
// Those placeholders must avoid EMPRESA, REVENDA and ITEM, which Item() adds for the where clause.
// The statement is stored in sqlItem_ before it runs, so that TextoFalha can show it when it
// fails.
void TTransacionaNF::AtualizaItem(int item, const QString& atribuicoes,
                                  std::vector<std::pair<QString, QVariant>> extra) {
    sqlItem_ = QStringLiteral("update PEC_ITEM_REVENDA set ") + atribuicoes +
               QStringLiteral(" where EMPRESA = :EMPRESA and REVENDA = :REVENDA and ITEM_ESTOQUE = :ITEM");
    Exec(sqlItem_, Item(item, std::move(extra)));
}

// Joins the last header, line and item statements as SQL text with placeholders, without the bound
// values. A part is empty when the run stopped before reaching it: a header refused for its status
// leaves just the first one filled.
QString TTransacionaNF::TextoFalha() const {
    return QStringLiteral("cdsTrNF01: ") + sqlCapa_ + QStringLiteral("\r\nsdsTrNF02: ") + sqlLinhas_ +
           QStringLiteral("\r\nsdsTrNF03: ") + sqlItem_;
}

// The order matters. The context supplies atualizaPendente_, the header supplies the type, signs
// and contact that the later steps test, and the lines are read into linhas_ before FinalizaCapa
// can delete them. Recontagem comes after FinalizaCapa and reads the line table again, so after a
// deletion it finds no lines and works from itensExcluidos_ alone.
void TTransacionaNF::Executa() {
    CarregaContexto();
    CarregaCapa();
    CarregaRecompras();
    CarregaMarcas();
    CarregaOS();
    VendedoresDevolucao();
    CarregaLinhas();
    // A cancellation gives back what the posting served as a deletion does.
    if (operacao_ != QLatin1String("N") && atualizaPendente_) {
        DevolvePendentes();
    }
    if (contatoBoutique_) {
        AbreDocumentoBoutique();
    }
    // Taken once before the loop, so the lines of a run share one time even if posting them takes
    // long.
    horaFCI_ = Aplicacao ? Aplicacao->DataHora(false, true) : Now();
    for (const TLinha& linha : linhas_) {
        PostaLinha(linha);
    }
    FinalizaCapa();
    // The text "null" is compared as a four-letter word and treated like an empty part type.
    // Another value, apart from ST, leaves the counter sale open here, and so does a cancellation
    // or a deletion.
    if (operacao_ == QLatin1String("N") &&
        (tipoPeca_ == QLatin1String("null") || tipoPeca_.isEmpty() || tipoPeca_ == QLatin1String("ST"))) {
        FechaVendaBalcao();
    }
    Recontagem();
    // The letter E has two meanings here: in tipo_ it is the type of the transaction, in operacao_
    // it is the deletion of a note. This step needs the first with a normal posting, and by now
    // the recount has already rewritten the item quantities.
    if (tipo_ == QLatin1String("E") && operacao_ == QLatin1String("N") && atualizaPendente_) {
        AtualizaItensPendentes();
    }
    DemandaSemanal();
}

// Only reads, so a run that stops in the header checks has changed nothing. Without an Aplicacao
// the user is 0.
void TTransacionaNF::CarregaContexto() {
    usuario_ = Aplicacao ? Aplicacao->Usuario : 0;
    const auto parametros = Linhas(
        QStringLiteral("select COMPROMETE_ITEM_PENDENTE, PECA_MAIS_DE_UMA_TRIBUTACAO, "
                       "CON_TEL_CON_VAL_ULT_AQUISICAO, CON_ICMS_RET_REC_ULT_AQUISICAO, "
                       "CON_FRET_POR_FOR_ULT_AQUISICAO from PEC_PARAMETRO where EMPRESA = :EMPRESA and "
                       "REVENDA = :REVENDA"),
        Chave());
    // Without a parameter row these flags keep the values they had before. atualizaPendente_ below
    // differs: with no row it is set to false.
    if (!parametros.empty()) {
        const TLinha& p = parametros.front();
        auto sim = [&](const char* coluna) { return p.value(QLatin1String(coluna)).toString() == QLatin1String("S"); };
        comprometePendente_ = sim("COMPROMETE_ITEM_PENDENTE");
        maisDeUmaTributacao_ = sim("PECA_MAIS_DE_UMA_TRIBUTACAO") ? QStringLiteral("S") : QStringLiteral("N");
        conTelValAquisicao_ = sim("CON_TEL_CON_VAL_ULT_AQUISICAO");
        conIcmsRetAquisicao_ = sim("CON_ICMS_RET_REC_ULT_AQUISICAO");
        conFreteAquisicao_ = sim("CON_FRET_POR_FOR_ULT_AQUISICAO");
    }
    atualizaPendente_ = Valor(QStringLiteral("select ATUALIZAR_ITEM_PENDENTE from OFI_PARAMETRO where EMPRESA = "
                                             ":EMPRESA and REVENDA = :REVENDA"),
                              Chave())
                            .toString() == QLatin1String("S");
}

// Checks the operation, the existence of the note and its status before the run writes anything,
// and throws EParadaNF when one of them fails. After that it fills the fields that steer the rest
// of the run.
void TTransacionaNF::CarregaCapa() {
    // The number is formatted with no decimals because the general format would show 1234567 as
    // 1.23457e+06 in the messages.
    const QString nota = QStringLiteral("%1/%2/%3/%4/%5/%6")
                             .arg(chave_.Empresa)
                             .arg(chave_.Revenda)
                             .arg(QString::number(chave_.NotaFiscal, 'f', 0), chave_.Serie, chave_.Transacao)
                             .arg(chave_.Contador);
    if (operacao_ != QLatin1String("N") && operacao_ != QLatin1String("C") && operacao_ != QLatin1String("E")) {
        throw EParadaNF{3, QStringLiteral("Operação [%1] inválida para a nota fiscal [%2].").arg(operacao_, nota)};
    }
    // The text is kept in sqlCapa_ for TextoFalha. The replace turns "EMPRESA = :EMPRESA and
    // REVENDA = :REVENDA" into "C.EMPRESA = :EMPRESA and C.REVENDA = :REVENDA", needed because
    // both joined tables have TIPO_TRANSACAO. REVENDA_DESTINO is the highest branch registered
    // under the customer of the note, and null when the customer is not a branch.
    sqlCapa_ = QStringLiteral(
                   "select C.STATUS, C.USUARIO, C.FATOPERACAO_ORIGINAL, (select max(R.REVENDA) from GER_REVENDA R "
                   "where R.EMPRESA = C.EMPRESA and R.CLIENTE = C.CLIENTE) REVENDA_DESTINO, "
                   "C.EMPRESA_ORIGINAL_TRANS, C.REVENDA_ORIGINAL_TRANS, C.OPERACAO_ORIGINAL_TRANS, C.TIPO_OS, "
                   "C.CLIENTE, C.DTA_ENTRADA_SAIDA, C.DTA_DOCUMENTO, C.ENCOMENDA_ENTREGA_FUTURA, "
                   "C.ENCOMENDA_VENDA_FUTURA, T.ATUALIZA_DEMANDA, T.NF_FECHA_MOV_INT, C.DEPARTAMENTO, T.TIPO, "
                   "T.NOTA_ORDEM, T.SUBTIPO_TRANSACAO, C.CONTATO from FAT_MOVIMENTO_CAPA C, FAT_TIPO_TRANSACAO T "
                   "where T.TIPO_TRANSACAO = C.TIPO_TRANSACAO and C.") +
               QString(kChaveCapa).replace(QStringLiteral(" and "), QStringLiteral(" and C."));
    const auto capas = Linhas(sqlCapa_, Chave());
    if (capas.empty()) {
        throw EParadaNF{3, QStringLiteral("Nota fiscal [%1] não encontrada.").arg(nota)};
    }
    const TLinha& c = capas.front();
    const QString status = c.value(QStringLiteral("STATUS")).toString();
    // FinalizaCapa writes the statuses tested here, so repeating a posting or a cancellation stops
    // at this point. A note with status F can still be cancelled, one with C cannot be posted or
    // cancelled again, and a deletion is accepted whatever the status.
    if ((operacao_ == QLatin1String("N") && (status == QLatin1String("F") || status == QLatin1String("C"))) ||
        (operacao_ == QLatin1String("C") && status == QLatin1String("C"))) {
        throw EParadaNF{3, QStringLiteral("Nota fiscal [%1] já está com situação [%2].").arg(nota, status)};
    }
    // toInt turns a null column into 0, and the code below relies on that: operacaoOriginal_ at 0
    // means the note refers to no earlier operation.
    usuarioCapa_ = c.value(QStringLiteral("USUARIO")).toInt();
    operacaoOriginal_ = c.value(QStringLiteral("FATOPERACAO_ORIGINAL")).toInt();
    revendaDestino_ = c.value(QStringLiteral("REVENDA_DESTINO")).toInt();
    empresaOriginalTrans_ = c.value(QStringLiteral("EMPRESA_ORIGINAL_TRANS")).toInt();
    revendaOriginalTrans_ = c.value(QStringLiteral("REVENDA_ORIGINAL_TRANS")).toInt();
    operacaoOriginalTrans_ = c.value(QStringLiteral("OPERACAO_ORIGINAL_TRANS")).toInt();
    tipoOS_ = c.value(QStringLiteral("TIPO_OS")).toString();
    // For this brand just the first character is kept. Recontagem compares tipoOS_ with
    // TIPO_SERVICO_OS to decide which parts of the current order stay in the allocation, so the
    // length kept here changes that sum.
    if (Aplicacao && Aplicacao->Marca() == QLatin1String("SCA")) {
        tipoOS_ = tipoOS_.left(1);
    }
    cliente_ = c.value(QStringLiteral("CLIENTE")).toInt();
    movimento_ = c.value(QStringLiteral("DTA_ENTRADA_SAIDA")).toDouble();
    documento_ = c.value(QStringLiteral("DTA_DOCUMENTO")).toDouble();
    entregaFutura_ = c.value(QStringLiteral("ENCOMENDA_ENTREGA_FUTURA")).toString() == QLatin1String("S");
    vendaFutura_ = c.value(QStringLiteral("ENCOMENDA_VENDA_FUTURA")).toString() == QLatin1String("S");
    atualizaDemanda_ = c.value(QStringLiteral("ATUALIZA_DEMANDA")).toString();
    fechaMovInterna_ = c.value(QStringLiteral("NF_FECHA_MOV_INT")).toString() == QLatin1String("S");
    serieMovInterna_ = chave_.Serie == QLatin1String("AJMI");
    if (!c.value(QStringLiteral("DEPARTAMENTO")).isNull()) {
        departamento_ = Valor(QStringLiteral("select IDENTIFICACAO from GER_DEPARTAMENTO where EMPRESA = :EMPRESA "
                                             "and REVENDA = :REVENDA and DEPARTAMENTO = :DEPARTAMENTO"),
                              Chave({{QStringLiteral("DEPARTAMENTO"), c.value(QStringLiteral("DEPARTAMENTO"))}}))
                            .toString();
    }
    tipo_ = Primeiro(c.value(QStringLiteral("TIPO")));
    if (tipo_.isEmpty()) {
        tipo_ = QStringLiteral(" ");
    }
    notaOrdem_ = c.value(QStringLiteral("NOTA_ORDEM")).toString();
    subtipo_ = Primeiro(c.value(QStringLiteral("SUBTIPO_TRANSACAO")));
    // A blank subtype becomes a space because an empty string counts as contained in any string,
    // and would pass the "DPR" test further down.
    if (subtipo_.isEmpty()) {
        subtipo_ = QStringLiteral(" ");
    }
    contato_ = c.value(QStringLiteral("CONTATO")).toLongLong();
    // The signs go into SQL arithmetic, hence the spaces around them. Type S subtracts and any
    // other type adds; cancelling or deleting swaps the pair. Posting an S note gives " - " in
    // sinal_, cancelling the same note gives " + ", and sinalInverso_ holds the opposite in both
    // cases.
    sinal_ = tipo_ == QLatin1String("S") ? QStringLiteral(" - ") : QStringLiteral(" + ");
    sinalInverso_ = tipo_ == QLatin1String("S") ? QStringLiteral(" + ") : QStringLiteral(" - ");
    if (operacao_ != QLatin1String("N")) {
        std::swap(sinal_, sinalInverso_);
    }
    // Subtypes D, P and R point back to an earlier operation, whose type and subtype are looked up
    // by FATOPERACAO in the same company and branch. If that note is not found, the two original
    // fields are left as they were.
    if (operacaoOriginal_ != 0 && QStringLiteral("DPR").contains(subtipo_) && subtipo_ != QLatin1String(" ")) {
        const auto originais = Linhas(
            QStringLiteral("select T.TIPO, T.SUBTIPO_TRANSACAO from FAT_MOVIMENTO_CAPA C, FAT_TIPO_TRANSACAO T "
                           "where T.TIPO_TRANSACAO = C.TIPO_TRANSACAO and C.EMPRESA = :EMPRESA and C.REVENDA = "
                           ":REVENDA and C.FATOPERACAO = :OPERACAO"),
            Chave({{QStringLiteral("OPERACAO"), operacaoOriginal_}}));
        if (!originais.empty()) {
            tipoOriginal_ = originais.front().value(QStringLiteral("TIPO")).toString();
            subtipoOriginal_ = originais.front().value(QStringLiteral("SUBTIPO_TRANSACAO")).toString();
        }
    }
}

// Finds the chassis and service order behind the contact of the note and links the note to them in
// OFI_FICHA_MOVIMENTO. Needs contato_ from CarregaCapa. Recontagem later uses nroOS_ to tell the
// parts of this order from those of others, and FinalizaCapa uses both fields when it deletes an
// outgoing note.
void TTransacionaNF::CarregaOS() {
    const QVariant contato = contato_;
    contatoBoutique_ = Valor(QStringLiteral("select CONTATO_BOUTIQUE from OFI_ATENDIMENTO where EMPRESA = :EMPRESA "
                                            "and REVENDA = :REVENDA and CONTATO = :CONTATO"),
                             Chave({{QStringLiteral("CONTATO"), contato}}))
                           .toString() == QLatin1String("S");
    // The service orders of the contact, or of the orders that name it as their revision invoice contact.
    QString coluna = QStringLiteral("CONTATO");
    // One order that names the contact in this column is enough to switch the search to it; orders
    // are then no longer looked up by their own CONTATO.
    if (Valor(QStringLiteral("select count(*) from OFI_ORDEM_SERVICO where EMPRESA = :EMPRESA and REVENDA = "
                             ":REVENDA and CONTATO_NFREVISAO_HONDA = :CONTATO"),
              Chave({{QStringLiteral("CONTATO"), contato}}))
            .toInt() > 0) {
        coluna = QStringLiteral("CONTATO_NFREVISAO_HONDA");
    }
    const auto ordens = Linhas(QStringLiteral("select distinct O.CONTATO from OFI_ORDEM_SERVICO O where O.EMPRESA = "
                                              ":EMPRESA and O.REVENDA = :REVENDA and O.") +
                                   coluna + QStringLiteral(" = :CONTATO"),
                               Chave({{QStringLiteral("CONTATO"), contato}}));
    std::vector<qint64> contatos;
    for (const TLinha& o : ordens) {
        contatos.push_back(o.value(QStringLiteral("CONTATO")).toLongLong());
    }
    if (contatos.empty()) {
        contatos.push_back(contato_);
    }
    for (qint64 c : contatos) {
        const auto os = Linhas(QStringLiteral("select O.CHASSI, O.NRO_OS from OFI_ATENDIMENTO A, OFI_ORDEM_SERVICO O "
                                              "where O.EMPRESA = A.EMPRESA and O.REVENDA = A.REVENDA and O.CONTATO = "
                                              "A.CONTATO and A.EMPRESA = :EMPRESA and A.REVENDA = :REVENDA and "
                                              "A.CONTATO = :CONTATO"),
                               Chave({{QStringLiteral("CONTATO"), c}}));
        if (!os.empty()) {
            const QString chassi = os.front().value(QStringLiteral("CHASSI")).toString();
            const int nro = os.front().value(QStringLiteral("NRO_OS")).toInt();
            if (!chassi.isEmpty() && nro > 0) {
                chassi_ = chassi;
                nroOS_ = nro;
                // The "not exists" test keeps a second run for the same note and order from adding
                // a duplicate row. The insert also happens on a cancellation or a deletion, and
                // FinalizaCapa, which runs later, removes the row again when it cancels.
                Exec(QStringLiteral("insert into OFI_FICHA_MOVIMENTO (CHASSI, EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, "
                                    "SERIE_NOTA_FISCAL, TIPO_TRANSACAO, CONTADOR, NRO_OS) select :CHASSI, :EMPRESA, "
                                    ":REVENDA, :NOTA, :SERIE, :TRANSACAO, :CONTADOR, :OS from DUAL where not exists "
                                    "(select 1 from OFI_FICHA_MOVIMENTO where CHASSI = :CHASSI and ") +
                         kChaveCapa + QStringLiteral(" and NRO_OS = :OS)"),
                     Chave({{QStringLiteral("CHASSI"), chassi_}, {QStringLiteral("OS"), nroOS_}}));
            }
            // The first contact that has an order ends the search, even when that order lacks a
            // chassis or a number. With contacts 10, 11 and 12, where 10 has no order and 11 has
            // one, 12 is not read.
            break;
        }
    }
    origemContato_ = Valor(QStringLiteral("select ORIGEM from CAC_CONTATO where EMPRESA = :EMPRESA and REVENDA = "
                                          ":REVENDA and CONTATO = :CONTATO"),
                           Chave({{QStringLiteral("CONTATO"), contato}}))
                         .toString();
}

// Gives a note of subtype D the sellers of the note it returns, found through operacaoOriginal_.
// Deleting first makes the step repeatable: a second run ends with the same rows instead of
// doubling them. A deletion stops after the delete, and when no original with a merchandise total
// above zero matches, the note is left with no sellers.
void TTransacionaNF::VendedoresDevolucao() {
    if (subtipo_ != QLatin1String("D")) {
        return;
    }
    Exec(QStringLiteral("delete from FAT_NOTAS_VENDEDOR where ") + kChaveCapa, Chave());
    if (operacao_ == QLatin1String("E")) {
        return;
    }
    Exec(QStringLiteral("insert into FAT_NOTAS_VENDEDOR (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
                        "TIPO_TRANSACAO, CONTADOR, VENDEDOR, TIPO_VENDEDOR) select distinct :EMPRESA, :REVENDA, "
                        ":NOTA, :SERIE, :TRANSACAO, :CONTADOR, V.VENDEDOR, V.TIPO_VENDEDOR from FAT_NOTAS_VENDEDOR V, "
                        "FAT_MOVIMENTO_CAPA C where V.EMPRESA = C.EMPRESA and V.REVENDA = C.REVENDA and "
                        "V.NUMERO_NOTA_FISCAL = C.NUMERO_NOTA_FISCAL and V.SERIE_NOTA_FISCAL = C.SERIE_NOTA_FISCAL "
                        "and V.TIPO_TRANSACAO = C.TIPO_TRANSACAO and V.CONTADOR = C.CONTADOR and C.EMPRESA = "
                        ":EMPRESA and C.REVENDA = :REVENDA and C.FATOPERACAO = :OPERACAO and C.TOT_MERCADORIA > 0"),
         Chave({{QStringLiteral("OPERACAO"), operacaoOriginal_}}));
}

// Lines of the same item come out next to each other, ordered by PEDIDO within the item, and
// Executa posts them in that sequence. The left join keeps a line even if its transaction type has
// no row, with ATUALIZA_DEMANDA_TRANSF null. The text stays in sqlLinhas_ for TextoFalha.
void TTransacionaNF::CarregaLinhas() {
    sqlLinhas_ = QStringLiteral(
                     "select I.ATUALIZA_DEMANDA, FF.ATUALIZA_DEMANDA_TRANSF, I.BASE_ICMS_RETIDO_UNITARIO_AUX, "
                     "I.VAL_ICMS_RETIDO_UNITARIO_AUX, I.CONFERENCIA, I.EMPRESA, I.REVENDA, I.NUMERO_NOTA_FISCAL, "
                     "I.SERIE_NOTA_FISCAL, I.TIPO_TRANSACAO, I.CONTADOR, I.ORDEM, I.ITEM_ESTOQUE, "
                     "I.ITEM_ESTOQUE_RECEB_TRANSF, I.PEDIDO, I.REVENDA_PEDIDO, I.QUANTIDADE, I.VAL_BASE_ICM_RETIDO, "
                     "I.VAL_ICMS_RETIDO, I.VAL_CUSTO_MEDIO, I.VAL_CUSTO_MEDIO_SEM_ICMSRET, I.VAL_DESCONTO, "
                     "I.VAL_TOTAL_NOTA_ITEM, I.CLIENTE_ARMAZEM, I.CODIGO_FCI, I.PRC_IMPORTACAO_CI, I.QTDE_CADA_FCI, "
                     "I.VAL_IPI, I.VALOR_ICMSRET_ARECOLHER, I.VAL_FRETE_PF, I.VAL_PIS, I.VAL_COFINS, "
                     "I.CODFISCAL_OPERACAO from FAT_MOVIMENTO_ITEM I left join FAT_TIPO_TRANSACAO FF on "
                     "FF.TIPO_TRANSACAO = I.TIPO_TRANSACAO where I.") +
                 QString(kChaveCapa).replace(QStringLiteral(" and "), QStringLiteral(" and I.")) +
                 QStringLiteral(" order by I.ITEM_ESTOQUE, I.PEDIDO");
    linhas_ = Linhas(sqlLinhas_, Chave());
}

// Looks for the stock item related to a public item in this company. If 500 is the public item of
// stock item 80, the result is 80; with no relation, or a related item without a stock record, 500
// comes back unchanged. Callers can therefore pass any item number without checking first.
int TTransacionaNF::MapeiaItem(int item) {
    const QVariant mapeado = Valor(QStringLiteral("select R.ITEM_ESTOQUE from PEC_ITEM_RELACAO R, PEC_ITEM_ESTOQUE E "
                                                  "where E.EMPRESA = R.EMPRESA and E.ITEM_ESTOQUE = R.ITEM_ESTOQUE and "
                                                  "R.EMPRESA = :EMPRESA and R.ITEM_PUBLICO = :ITEM"),
                                   Item(item));
    return mapeado.isValid() && !mapeado.isNull() ? mapeado.toInt() : item;
}

// Closes the note according to the operation: posting marks it F with its cost totals, cancelling
// marks it C and keeps its rows, deleting removes it from the tables. It runs after the line loop,
// so the totals are written as they stand once the lines are posted.
void TTransacionaNF::FinalizaCapa() {
    Exec(QStringLiteral("update FAT_MOVIMENTO_ITEM set CALCULADO = 'F' where ") + kChaveCapa, Chave());
    if (operacao_ == QLatin1String("N")) {
        Exec(QStringLiteral("update FAT_MOVIMENTO_CAPA set STATUS = 'F', TOT_CUSTO_MEDIO = :CUSTO, "
                            "TOT_CUSTO_MEDIO_SEM_ICMSRET = :CUSTO_SEM where ") +
                 kChaveCapa,
             Chave({{QStringLiteral("CUSTO"), custoTotal_}, {QStringLiteral("CUSTO_SEM"), custoTotalSemRet_}}));
    } else if (operacao_ == QLatin1String("C")) {
        // DateOf drops the time of day, so the cancellation is stored as a plain date.
        Exec(QStringLiteral("update FAT_MOVIMENTO_CAPA set STATUS = 'C', DTA_CANCELAMENTO_NOTA = :DATA, "
                            "USUARIO_CANCELAMENTO = :USUARIO where ") +
                 kChaveCapa,
             Chave({{QStringLiteral("DATA"), QVariant::fromValue(Pecas::TData{DateOf(processamento_)})},
                    {QStringLiteral("USUARIO"), usuario_}}));
        // The incoming twin of a cancelled outgoing transfer goes while it is still open.
        const auto gemeas = Linhas(
            QStringLiteral("select C.REVENDA, C.TIPO_TRANSACAO, C.CONTADOR from FAT_MOVIMENTO_CAPA C, "
                           "FAT_TIPO_TRANSACAO T where T.TIPO_TRANSACAO = C.TIPO_TRANSACAO and C.EMPRESA = :EMPRESA "
                           "and C.CLIENTE = :CLIENTE and C.NUMERO_NOTA_FISCAL = :NOTA and C.NF_ORIGINAL_TRANS = :NOTA "
                           "and C.SERIE_NOTA_FISCAL = :SERIE and C.STATUS = 'A' and T.TIPO = 'E' and "
                           "T.SUBTIPO_TRANSACAO = 'T'"),
            Chave({{QStringLiteral("CLIENTE"), Aplicacao ? Aplicacao->ClienteRevenda : 0}}));
        // The note itself cannot match this search, because its status was set to C just above and
        // the query wants A. The twin shares the number and series but has its own branch,
        // transaction type and counter, so its key is put together here. Its items are deleted
        // before its header.
        if (!gemeas.empty()) {
            const TLinha& g = gemeas.front();
            std::vector<std::pair<QString, QVariant>> chaveGemea = {
                {QStringLiteral("EMPRESA"), chave_.Empresa},      {QStringLiteral("REVENDA"), g.value(QStringLiteral("REVENDA"))},
                {QStringLiteral("NOTA"), chave_.NotaFiscal},      {QStringLiteral("SERIE"), chave_.Serie},
                {QStringLiteral("TRANSACAO"), g.value(QStringLiteral("TIPO_TRANSACAO"))},
                {QStringLiteral("CONTADOR"), g.value(QStringLiteral("CONTADOR"))}};
            Exec(QStringLiteral("delete from FAT_MOVIMENTO_ITEM where ") + kChaveCapa, chaveGemea);
            Exec(QStringLiteral("delete from FAT_MOVIMENTO_CAPA where ") + kChaveCapa, chaveGemea);
        }
        // Removes the links by note key alone, including the one CarregaOS may have inserted
        // earlier in this same run.
        Exec(QStringLiteral("delete from OFI_FICHA_MOVIMENTO where ") + kChaveCapa, Chave());
    } else if (operacao_ == QLatin1String("E")) {
        // The same where clause runs against each of these tables, so a table added here must have
        // the six key columns under the same names. The header is not in the list: it is deleted
        // last, after the rows that depend on it.
        QStringList tabelas = {QStringLiteral("VWB_PEDIDO_RECEBIDO"), QStringLiteral("VWB_PEDIDO"),
                               QStringLiteral("VWB_PEDIDO_TERCEIRO"), QStringLiteral("VWB_VENDA_NORMAL_NF"),
                               QStringLiteral("FAT_NFE_EVENTO"), QStringLiteral("FAT_MOVIMENTO_ITEM_DEVOLUCAO"),
                               QStringLiteral("FAT_MOVIMENTO_ITEM"), QStringLiteral("FAT_PARAMETROS_IMPORTACAO_XML")};
        if (tipo_ == QLatin1String("S")) {
            tabelas << QStringLiteral("FAT_MOVIMENTO_SERVICO") << QStringLiteral("FAT_NOTAS_VENDEDOR");
        }
        for (const QString& tabela : tabelas) {
            Exec(QStringLiteral("delete from ") + tabela + QStringLiteral(" where ") + kChaveCapa, Chave());
        }
        if (tipo_ == QLatin1String("S") && !chassi_.isEmpty()) {
            Exec(QStringLiteral("delete from OFI_FICHA_MOVIMENTO where CHASSI = :CHASSI and NRO_OS = :OS and ") +
                     kChaveCapa,
                 Chave({{QStringLiteral("CHASSI"), chassi_}, {QStringLiteral("OS"), nroOS_}}));
        }
        Exec(QStringLiteral("delete from FAT_MOVIMENTO_CAPA where ") + kChaveCapa, Chave());
        // Counts the header again after the delete, so that a deletion which removed nothing ends
        // in an exception instead of passing as done.
        if (Valor(QStringLiteral("select count(*) from FAT_MOVIMENTO_CAPA where ") + kChaveCapa, Chave()).toInt() > 0) {
            throw Exception(QStringLiteral("[Erro 2213] Erro na Exclusão da Capa da Nota Fiscal."));
        }
    }
}

// Recomputes the reserved quantities of the items on the note from the source tables and writes
// them as absolute values, not as differences. An item that appears on two lines is simply counted
// twice with the same result.
void TTransacionaNF::Recontagem() {
    const auto itens = Linhas(QStringLiteral("select ITEM_ESTOQUE, ITEM_ESTOQUE_RECEB_TRANSF from FAT_MOVIMENTO_ITEM "
                                             "where ") +
                                  kChaveCapa,
                              Chave());
    for (const TLinha& linha : itens) {
        const int item = MapeiaItem(linha.value(QStringLiteral("ITEM_ESTOQUE")).toInt());
        // Sums what requests in situation 2 or 4 hold for the item. A null GAR_RECALL_FCA counts
        // as 'N' and is included; requests marked otherwise are left out.
        const double orcada =
            Valor(QStringLiteral("select coalesce(sum(OPS.QTD_ALOCADA), 0) from OFI_PECA_SOLICITADA OPS, "
                                 "OFI_SOLICITACAO S where S.EMPRESA = OPS.EMPRESA and S.REVENDA = OPS.REVENDA and "
                                 "S.CONTATO = OPS.CONTATO and S.NRO_SOLICITACAO = OPS.NRO_SOLICITACAO and "
                                 "OPS.SITUACAO in (2, 4) and OPS.ITEM_ESTOQUE = :ITEM and OPS.EMPRESA = :EMPRESA and "
                                 "OPS.REVENDA = :REVENDA and coalesce(S.GAR_RECALL_FCA, 'N') = 'N'"),
                  Item(item))
                .toDouble();
        // The text ends in "and " on purpose: the two queries below each append their own
        // condition to it.
        const QString pecasOS = QStringLiteral(
            "select coalesce(sum(P.QUANTIDADE), 0) from OFI_PECA_OS P, OFI_SOLICITACAO S where S.EMPRESA = P.EMPRESA "
            "and S.REVENDA = P.REVENDA and S.CONTATO = P.CONTATO and S.NRO_SOLICITACAO = P.NRO_SOLICITACAO and "
            "P.SITUACAO = 'R' and P.TIPO_LANCAMENTO in (1, 2) and P.ITEM_ESTOQUE = :ITEM and P.EMPRESA = :EMPRESA and "
            "P.REVENDA = :REVENDA and coalesce(S.GAR_RECALL_FCA, 'N') = 'N' and ");
        const auto osValores = Item(item, {{QStringLiteral("CONTATO"), contato_},
                                           {QStringLiteral("OS"), nroOS_},
                                           {QStringLiteral("TIPO_OS"), tipoOS_}});
        // Adds the parts held by other orders to those of this order under another service type,
        // which leaves out what this order holds under tipoOS_. With 5 on other orders, 2 on this
        // one under another type and 3 under the same type, the result is 7. A negative sum is
        // written as 0.
        const double alocada = std::max(
            0.0, Valor(pecasOS + QStringLiteral("P.CONTATO <> :CONTATO and P.NRO_OS <> :OS"), osValores).toDouble() +
                     Valor(pecasOS + QStringLiteral("P.CONTATO = :CONTATO and P.NRO_OS = :OS and "
                                                    "coalesce(S.TIPO_SERVICO_OS, ' ') <> :TIPO_OS"),
                           osValores)
                         .toDouble());
        // Releases what this contact had committed at the counter. It has to come before the two
        // sums below, which read the same column: with 4 committed by this contact and 6 by
        // others, QTD_NEGOCIACAO becomes 6 and not 10.
        Exec(QStringLiteral("update PEC_PECA_BALCAO set QTDE_COMPROMETIDA = 0 where EMPRESA = :EMPRESA and REVENDA = "
                            ":REVENDA and ATENDE_BALCAO = :CONTATO and COMPROMETIDO = 'S' and ITEM_ESTOQUE = :ITEM"),
             Item(item, {{QStringLiteral("CONTATO"), contato_}}));
        const QString negociacao = QStringLiteral(
            "select coalesce(sum(QTDE_COMPROMETIDA), 0) from PEC_PECA_BALCAO where COMPROMETIDO = 'S' and "
            "CONTATO_BOUTIQUE = :BOUTIQUE and ITEM_ESTOQUE = :ITEM and EMPRESA = :EMPRESA and REVENDA = :REVENDA");
        const double balcao = Valor(negociacao, Item(item, {{QStringLiteral("BOUTIQUE"), QStringLiteral("N")}})).toDouble();
        const double boutique = Valor(negociacao, Item(item, {{QStringLiteral("BOUTIQUE"), QStringLiteral("S")}})).toDouble();
        QString reservas = QStringLiteral("QTD_ORCADA = :ORCADA, QTD_ALOCADA = :ALOCADA, ");
        // A warranty result drops one of the two assignments, so that column keeps its current
        // value. Both versions end in a comma because the negotiation columns always follow. The
        // values of both quantities are still passed to AtualizaItem.
        const char garantia = GarantiaSemRecontagem(item);
        if (garantia == 'A') {
            reservas = QStringLiteral("QTD_ALOCADA = :ALOCADA, ");
        } else if (garantia == 'O') {
            reservas = QStringLiteral("QTD_ORCADA = :ORCADA, ");
        }
        AtualizaItem(item,
                     reservas + QStringLiteral("QTD_NEGOCIACAO_BOUTIQUE = :BOUTIQUE, QTD_NEGOCIACAO = :BALCAO"),
                     {{QStringLiteral("ORCADA"), orcada},
                      {QStringLiteral("ALOCADA"), alocada},
                      {QStringLiteral("BOUTIQUE"), boutique},
                      {QStringLiteral("BALCAO"), balcao}});
        // A refusal ends the run with an exception, so the remaining items are not recounted. The
        // cause is fetched from dmConexao at once, before another call is made.
        if (!dmGeral->LancaEncerramentoItem(chave_.Empresa, chave_.Revenda, item, movimento_, false)) {
            const QString causa = dmConexao->GetMensagemErro();
            throw Exception(
                QStringLiteral("Lançamento de encerramento do item [%1] recusado. %2").arg(item).arg(causa));
        }
        const QString referencia = DateToStr(movimento_);
        if (!estoqueTerceiros_ && !fechaMovInterna_) {
            servidor_.AcertaEstoque(chave_.Empresa, chave_.Revenda, item, referencia, false);
        }
        // Subtypes P and R get the stock adjustment even when estoqueTerceiros_ or
        // fechaMovInterna_ kept the call above from running.
        if (subtipo_ == QLatin1String("P") || subtipo_ == QLatin1String("R")) {
            servidor_.AcertaEstoque(chave_.Empresa, chave_.Revenda, item, referencia, false);
        }
    }
    // Clears the costs after the loop, and so overrides the total that FinalizaCapa stored when
    // posting. With no lines left, as after a deletion, there is no header total to clear.
    if (estoqueTerceiros_) {
        Exec(QStringLiteral("update FAT_MOVIMENTO_ITEM set VAL_CUSTO_MEDIO = 0 where ") + kChaveCapa, Chave());
        if (!itens.empty()) {
            Exec(QStringLiteral("update FAT_MOVIMENTO_CAPA set TOT_CUSTO_MEDIO = 0 where ") + kChaveCapa, Chave());
        }
    }
    // After a deletion the line table no longer holds the note, so the loop above had nothing to
    // visit. The items noted in itensExcluidos_ are the ones whose stock is still adjusted, from
    // the date of the movement.
    for (int item : itensExcluidos_) {
        servidor_.AcertaEstoque(chave_.Empresa, chave_.Revenda, item, DateToStr(movimento_), false);
    }
}

// With warranty orders, the warranty order of the last line keeps one reservation as the arrival set it:
// 'A' recounts only the workshop allocation (a part without stock), 'O' only the requests, 0 both.
char TTransacionaNF::GarantiaSemRecontagem(int item) {
    // The value 0 is the null character, not the digit '0'. Recontagem tests for 'A' and 'O' and
    // otherwise writes both quantities.
    if (!novaGarantia_) {
        return 0;
    }
    const std::vector<std::pair<QString, QVariant>> pedido = {{QStringLiteral("EMPRESA"), chave_.Empresa},
                                                              {QStringLiteral("REVENDA"), chave_.Revenda},
                                                              {QStringLiteral("PEDIDO"), pedidoUltimaLinha_},
                                                              {QStringLiteral("ITEM"), item}};
    // A missing order reads as an empty type, so it is treated like an order that is not of type G
    // and both quantities are recounted.
    if (Valor(QStringLiteral("select TIPO from PEC_PEDIDO where EMPRESA = :EMPRESA and REVENDA = :REVENDA and PEDIDO = "
                             ":PEDIDO"),
              pedido)
            .toString() != QLatin1String("G")) {
        return 0;
    }
    const QString semEstoque =
        Valor(QStringLiteral("select S.SEM_ESTOQUE from PEC_ITEM_PEDIDO P, OFI_PECA_SOLICITADA S where S.EMPRESA = "
                             "P.EMPRESA and S.REVENDA = P.REVENDA and S.CONTATO = P.CONTATO and S.ITEM_ESTOQUE = "
                             "P.ITEM_ESTOQUE and P.EMPRESA = :EMPRESA and P.REVENDA = :REVENDA and P.PEDIDO = :PEDIDO "
                             "and P.ITEM_ESTOQUE = :ITEM order by S.NRO_SOLICITACAO, S.NRO_LANCAMENTO"),
              pedido)
            .toString();
    // Just the first request decides, by NRO_SOLICITACAO and then NRO_LANCAMENTO. When no request
    // matches, or SEM_ESTOQUE is null, the answer is 'O', so QTD_ALOCADA is the column left
    // untouched.
    return semEstoque == QLatin1String("S") ? 'A' : 'O';
}
