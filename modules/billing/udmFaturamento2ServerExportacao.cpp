// Export rows that queue an issued or cancelled invoice for an automaker's or distributor's own
// integration, and the invoice's items under the disposal-management rules.
#include <QStringList>

#include "core/context/uAplicacao.h"
#include "modules/billing/uUnidadeGravacao.h"
#include "modules/billing/uChaveNota.h"
#include "modules/billing/udmFaturamento2Server.h"
#include "modules/general/session/udmGeral.h"
#include "platform/data/Params.h"
#include "platform/sql/SQLConnection.h"
#include "platform/text/Exceptions.h"

namespace {

// One name serves the units opened by GravaNFMontadora, GravaNFSugar and
// GeraDadosParaGestaoDeDescarte. Each opens a single unit per call and does not call the others,
// so the name is not nested within this code.
const QString kSavepoint = QStringLiteral("FAT2_EXPORTACAO");

// The engine's extended codes of a primary-key or unique-key violation.
constexpr int kChavePrimariaViolada = 1555;
constexpr int kChaveUnicaViolada = 2067;
// A writer that loses the race for the next identifier tries again with the new highest one.
constexpr int kTentativasIdentificador = 5;

// Starts with a space and carries no "where" or leading "and", so it has to come straight after a
// "where" and further conditions are appended behind it. It needs the header under the alias FMC
// and parameters with the names that ChaveNota supplies.
const QString kNotaFMC = QStringLiteral(
    " FMC.EMPRESA = :EMPRESA and FMC.REVENDA = :REVENDA and FMC.NUMERO_NOTA_FISCAL = :NUMERO"
    " and FMC.SERIE_NOTA_FISCAL = :SERIE and FMC.TIPO_TRANSACAO = :TRANSACAO and FMC.CONTADOR = :CONTADOR");

// The header joined with one of its line tables on the six key columns.
QString CapaCom(const char* tabela) {
    // The joins are inner, so a header without lines in the given table yields no row; the callers
    // use that to learn which kinds of line an invoice has. The table name is pasted into the SQL
    // rather than bound, so pass only fixed names, as the callers here do. The aliases FMC, X and
    // FTT are relied on by the conditions appended later.
    return QStringLiteral(
               " from FAT_MOVIMENTO_CAPA FMC join %1 X on (X.EMPRESA = FMC.EMPRESA and X.REVENDA = FMC.REVENDA"
               " and X.NUMERO_NOTA_FISCAL = FMC.NUMERO_NOTA_FISCAL and X.SERIE_NOTA_FISCAL = FMC.SERIE_NOTA_FISCAL"
               " and X.TIPO_TRANSACAO = FMC.TIPO_TRANSACAO and X.CONTADOR = FMC.CONTADOR)"
               " join FAT_TIPO_TRANSACAO FTT on (FTT.TIPO_TRANSACAO = FMC.TIPO_TRANSACAO)")
        .arg(QLatin1String(tabela));
}

// Goes after CapaCom and works only when X is a table with a VEICULO column, which here means
// FAT_MOVIMENTO_VEICULO.
const QString kVeiculo = QStringLiteral(" join VEI_VEICULO VV on (VV.EMPRESA = X.EMPRESA and VV.VEICULO = X.VEICULO)");

// The first row of a query over the invoice key: its columns, or none.
QVariantList PrimeiraLinha(TSQLConnection& conexao, const QString& sql, const TParams& chave) {
    // An empty list means that no row matched; a row whose columns are null still gives a list of
    // full length. Callers therefore test isEmpty() before they index a column. The cursor goes
    // out of scope on return, so callers hold plain values while they write.
    auto cursor = conexao.OpenCursor(sql, &chave);
    QVariantList linha;
    if (cursor->Next()) {
        for (int i = 0; i < cursor->ColumnCount(); ++i) {
            linha.append(cursor->Value(i));
        }
    }
    return linha;
}

QString MarcaDaRevenda(TSQLConnection& conexao, int empresa, int revenda) {
    TParams params;
    params.CreateParam(ftInteger, QStringLiteral("EMPRESA")).SetAsInteger(empresa);
    params.CreateParam(ftInteger, QStringLiteral("REVENDA")).SetAsInteger(revenda);
    const QVariantList linha = PrimeiraLinha(
        conexao, QStringLiteral("select GR.MARCA from GER_REVENDA GR where GR.EMPRESA = :EMPRESA and GR.REVENDA = :REVENDA"),
        params);
    // An unknown branch and a blank brand both come back as an empty text, which equals none of
    // the brand codes tested by the callers, so nothing is exported. Trimming lets a space-padded
    // code still compare equal.
    return linha.isEmpty() ? QString() : linha.first().toString().trimmed();
}

// Separates a clash of identifiers, which a new attempt can cure, from other SQL errors, which
// InsereXml passes on at once.
bool ChaveViolada(const ESQLError& e) {
    return e.EngineCode() == kChavePrimariaViolada || e.EngineCode() == kChaveUnicaViolada;
}

// One row of CHR_XML, FIA_XML or YAM_XML; the identifier is the table's highest plus one, drawn
// inside the insert.
void InsereXml(TSQLConnection& conexao, const QString& prefixo, const TParams& chave, const QString& tipoNota,
               const QString& statusNota) {
    // Works on a copy because GravaNFMontadora hands the same key to a second insert, which must
    // not find TIPO_NOTA and STATUS_NOTA already in it.
    TParams params(chave);
    params.CreateParam(ftString, QStringLiteral("TIPO_NOTA")).SetAsString(tipoNota);
    // Header status F is stored as E; other values go through unchanged, so C stays C.
    params.CreateParam(ftString, QStringLiteral("STATUS_NOTA"))
        .SetAsString(statusNota == QLatin1String("F") ? QStringLiteral("E") : statusNota);
    // The prefix replaces every %1, so CHR gives table CHR_XML and column ID_CHR_XML. With no
    // "group by", max() returns one row even on an empty table, and coalesce turns its null into
    // 0: the first identifier is 1, and after 41 comes 42. The row starts with STATUS_ENVIO P.
    const QString sql =
        QStringLiteral(
            "insert into %1_XML (ID_%1_XML, EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
            "TIPO_TRANSACAO, CONTADOR, TIPO_NOTA, STATUS_ENVIO, STATUS_NOTA) select coalesce(max(ID_%1_XML), 0) + 1, "
            ":EMPRESA, :REVENDA, :NUMERO, :SERIE, :TRANSACAO, :CONTADOR, :TIPO_NOTA, 'P', :STATUS_NOTA from %1_XML")
            .arg(prefixo);
    // Repeating the same statement helps because the highest identifier is read again on each run.
    // Violations on attempts 1 to 4 lead to another try, the one on attempt 5 is rethrown, and an
    // error of another kind leaves on its first occurrence.
    for (int tentativa = 1;; ++tentativa) {
        try {
            conexao.Execute(sql, &params);
            return;
        } catch (const ESQLError& e) {
            if (!ChaveViolada(e) || tentativa == kTentativasIdentificador) {
                throw;
            }
        }
    }
}

// The outer parentheses keep the "or" inside this condition; without them the second pair would
// match transactions of any invoice, since "and" binds tighter than "or".
const QString kVendaOuDevolucaoVeiculo = QStringLiteral(
    " and ((FTT.TIPO = 'S' and FTT.SUBTIPO_TRANSACAO = 'N') or (FTT.TIPO = 'E' and FTT.SUBTIPO_TRANSACAO = 'D'))");
// Used for parts and for services. It differs from the vehicle condition by also accepting type S
// with subtype I.
const QString kVendaOuDevolucaoPecas = QStringLiteral(
    " and ((FTT.TIPO = 'S' and FTT.SUBTIPO_TRANSACAO in ('N', 'I')) or (FTT.TIPO = 'E' and "
    "FTT.SUBTIPO_TRANSACAO = 'D'))");

// Chrysler and Fiat groups: a row per kind of line, parts over services; nothing at all for a
// used vehicle.
void GravaNFMontadora(TSQLConnection& conexao, const QString& prefixo, const TParams& chave) {
    // The unit spans up to two inserts, the vehicle row and the parts or services row, and is
    // confirmed only after both. An exception from the second insert leaves the function with the
    // unit unconfirmed.
    TUnidadeGravacao unidade(conexao, kSavepoint);
    const QVariantList veiculo = PrimeiraLinha(
        conexao,
        QStringLiteral("select FMC.STATUS, VV.NOVO_USADO") + CapaCom("FAT_MOVIMENTO_VEICULO") + kVeiculo +
            QStringLiteral(" where") + kNotaFMC + QStringLiteral(" and FMC.STATUS <> 'A'") + kVendaOuDevolucaoVeiculo,
        chave);
    if (!veiculo.isEmpty()) {
        // This test must stay ahead of the first insert: a used vehicle ends the export before
        // anything is written, even if the invoice also has parts or services.
        if (veiculo.at(1).toString() == QLatin1String("U")) {
            return;
        }
        InsereXml(conexao, prefixo, chave, QStringLiteral("V"), veiculo.at(0).toString());
    }
    // Parts are looked up whether or not a vehicle row was written. A new vehicle with parts gives
    // rows V and P, a new vehicle with services alone gives V and S, and parts together with
    // services give just P.
    const QVariantList pecas = PrimeiraLinha(
        conexao,
        QStringLiteral("select FMC.STATUS") + CapaCom("FAT_MOVIMENTO_ITEM") + QStringLiteral(" where") + kNotaFMC +
            kVendaOuDevolucaoPecas,
        chave);
    if (!pecas.isEmpty()) {
        InsereXml(conexao, prefixo, chave, QStringLiteral("P"), pecas.at(0).toString());
    } else {
        // Reached only when no parts line qualified, which is what puts parts ahead of services.
        const QVariantList servicos = PrimeiraLinha(
            conexao,
            QStringLiteral("select FMC.STATUS") + CapaCom("FAT_MOVIMENTO_SERVICO") + QStringLiteral(" where") +
                kNotaFMC + kVendaOuDevolucaoPecas,
            chave);
        if (!servicos.isEmpty()) {
            InsereXml(conexao, prefixo, chave, QStringLiteral("S"), servicos.at(0).toString());
        }
    }
    // Also reached when no line qualified; the unit then ends without an insert.
    unidade.Confirma();
}

}  // namespace

// Reads the brand of the invoice's own branch, not of the session, and does nothing unless it is
// CHRY or JEEP. The prefix CHR sends the rows to CHR_XML; the choice of rows is left to
// GravaNFMontadora.
void TdmFaturamento2Server::GravaNFChrysler(int pEmpresa, int pRevenda, int pNroNF, const QString& pSerieNF,
                                            const QString& pTipoTransacao, int pContador) {
    const QString marca = MarcaDaRevenda(Conexao(), pEmpresa, pRevenda);
    if (marca == QLatin1String("CHRY") || marca == QLatin1String("JEEP")) {
        GravaNFMontadora(Conexao(), QStringLiteral("CHR"),
                         ChaveNota(pEmpresa, pRevenda, pNroNF, pSerieNF, pTipoTransacao, pContador));
    }
}

// Same path as GravaNFChrysler with three other brands and the prefix FIA. The two brand lists do
// not overlap, so calling both methods for one invoice fills at most one of the two tables.
void TdmFaturamento2Server::GravaNFFiat(int pEmpresa, int pRevenda, int pNroNF, const QString& pSerieNF,
                                        const QString& pTipoTransacao, int pContador) {
    const QString marca = MarcaDaRevenda(Conexao(), pEmpresa, pRevenda);
    if (QStringList{QStringLiteral("FIAT"), QStringLiteral("CITR"), QStringLiteral("PEUG")}.contains(marca)) {
        GravaNFMontadora(Conexao(), QStringLiteral("FIA"),
                         ChaveNota(pEmpresa, pRevenda, pNroNF, pSerieNF, pTipoTransacao, pContador));
    }
}

// One row with the last kind found: services over parts over vehicle.
void TdmFaturamento2Server::GravaNFYamaha(int pEmpresa, int pRevenda, int pNroNF, const QString& pSerieNF,
                                          const QString& pTipoTransacao, int pContador) {
    // The brand is checked first, so other branches cost a single query.
    if (MarcaDaRevenda(Conexao(), pEmpresa, pRevenda) != QLatin1String("YAMA")) {
        return;
    }
    const TParams chave = ChaveNota(pEmpresa, pRevenda, pNroNF, pSerieNF, pTipoTransacao, pContador);
    // The order of the entries is the priority: the loop runs through all of them and a later
    // match overwrites an earlier one. Moving an entry changes which kind is exported. The extra
    // condition applies to the vehicle step alone.
    const struct {
        const char* tabela;
        const char* tipo;
        const char* condicao;
    } passos[] = {{"FAT_MOVIMENTO_VEICULO", "V", " and FMC.STATUS <> 'A'"},
                  {"FAT_MOVIMENTO_ITEM", "P", ""},
                  {"FAT_MOVIMENTO_SERVICO", "S", ""}};
    QString tipo;
    QString status;
    for (const auto& passo : passos) {
        const QVariantList linha = PrimeiraLinha(Conexao(),
                                                 QStringLiteral("select FMC.STATUS") + CapaCom(passo.tabela) +
                                                     QStringLiteral(" where") + kNotaFMC +
                                                     QLatin1String(passo.condicao),
                                                 chave);
        // Kind and status are replaced together, so the status comes from the same query as the
        // kind. An invoice with a vehicle and services passes here twice and ends with S, where
        // GravaNFMontadora would write two rows.
        if (!linha.isEmpty()) {
            tipo = QLatin1String(passo.tipo);
            status = linha.at(0).toString();
        }
    }
    // An empty kind means that none of the three tables had a matching line. At most one row is
    // inserted, and no unit is opened around it here.
    if (!tipo.isEmpty()) {
        InsereXml(Conexao(), QStringLiteral("YAM"), chave, tipo, status);
    }
}

// Passes three gates before it writes: the branch's brand with its integration switch, the
// header's status and transaction type, and the vehicle's condition. Each gate that fails returns
// silently, with no number drawn and no row inserted.
void TdmFaturamento2Server::GravaNFSugar(int pEmpresa, int pRevenda, int pNroNF, const QString& pSerieNF,
                                         const QString& pTipoTransacao, int pContador, TJSONCallback*) {
    const TParams chave = ChaveNota(pEmpresa, pRevenda, pNroNF, pSerieNF, pTipoTransacao, pContador);
    // Outer joins keep the branch's row when it has no MIT_PARAMETRO or SUZ_PARAMETRO entry. The
    // missing switch is then null, which does not equal S, so the integration counts as off.
    const QVariantList marca = PrimeiraLinha(
        Conexao(),
        QStringLiteral("select GR.MARCA, MP.INTEGRA_SUGAR, SZ.INTEGRA_XQVPLAY from GER_REVENDA GR "
                       "left outer join MIT_PARAMETRO MP on (MP.EMPRESA = GR.EMPRESA and MP.REVENDA = GR.REVENDA) "
                       "left outer join SUZ_PARAMETRO SZ on (SZ.EMPRESA = GR.EMPRESA and SZ.REVENDA = GR.REVENDA) "
                       "where GR.EMPRESA = :EMPRESA and GR.REVENDA = :REVENDA"),
        chave);
    // Each brand answers to its own switch: MITS to column 1, SUZU to column 2. A SUZU branch with
    // only INTEGRA_SUGAR set to S is not exported. The empty test has to come first because the
    // others index the row.
    if (marca.isEmpty() ||
        !((marca.at(0).toString() == QLatin1String("MITS") && marca.at(1).toString() == QLatin1String("S")) ||
          (marca.at(0).toString() == QLatin1String("SUZU") && marca.at(2).toString() == QLatin1String("S")))) {
        return;
    }
    // Reads the header without a line table, so the kind of line plays no part here. Only type S
    // with subtype N passes; returns, which GravaNFMontadora accepts, do not.
    const QVariantList capa = PrimeiraLinha(
        Conexao(),
        QStringLiteral("select FMC.STATUS from FAT_MOVIMENTO_CAPA FMC join FAT_TIPO_TRANSACAO FTT on "
                       "(FTT.TIPO_TRANSACAO = FMC.TIPO_TRANSACAO) where") +
            kNotaFMC + QStringLiteral(" and FMC.STATUS <> 'A' and FTT.SUBTIPO_TRANSACAO = 'N' and FTT.TIPO = 'S'"),
        chave);
    if (capa.isEmpty()) {
        return;
    }
    const QVariantList veiculo = PrimeiraLinha(
        Conexao(),
        QStringLiteral("select VV.NOVO_USADO") + CapaCom("FAT_MOVIMENTO_VEICULO") + kVeiculo + QStringLiteral(" where") +
            kNotaFMC,
        chave);
    // Only a vehicle line marked U stops the export. An invoice without a vehicle gives an empty
    // list and goes on.
    if (!veiculo.isEmpty() && veiculo.at(0).toString() == QLatin1String("U")) {
        return;
    }
    // Opened after the last gate, so the early returns leave no unit behind. It covers both the
    // drawing of the number and the insert.
    TUnidadeGravacao unidade(Conexao(), kSavepoint);
    TParams params(chave);
    // The number is requested with the fixed values 1 and 1, not with the invoice's company and
    // branch as GeraDadosParaGestaoDeDescarte does.
    params.CreateParam(ftLargeint, QStringLiteral("ID"))
        .SetAsInteger(dmGeral->BuscaProximoNumeroTran(&Conexao(), 1, 1, QStringLiteral("ITC_NF"),
                                                      QStringLiteral("ID_NF"), 1));
    // Header status C is passed on as C and anything else as N. Status A cannot arrive here, as
    // the header query excludes it.
    params.CreateParam(ftString, QStringLiteral("TIPO"))
        .SetAsString(capa.at(0).toString() == QLatin1String("C") ? QStringLiteral("C") : QStringLiteral("N"));
    Conexao().Execute(
        QStringLiteral("insert into ITC_NF (ID_NF, NRO_NF, SERIE_NF, COD_EMPRESA, COD_REVENDA, TIPO_TRANSACAO, "
                       "CONTADOR, STATUS, TIPO, MODULO, DESCRICAO) values (:ID, :NUMERO, :SERIE, :EMPRESA, "
                       ":REVENDA, :TRANSACAO, :CONTADOR, 'P', :TIPO, 'KVIXQVPlayXQV.dll', "
                       "'Exportação de Notas Fiscais - XQVPLAY XQV')"),
        &params);
    unidade.Confirma();
}

void TdmFaturamento2Server::GeraDadosParaGestaoDeDescarte(int pEmpresa, int pRevenda, int pNroNF,
                                                          const QString& pSerieNF, const QString& pTipoTransacao,
                                                          int pContador, TJSONCallback*) {
    const TParams chave = ChaveNota(pEmpresa, pRevenda, pNroNF, pSerieNF, pTipoTransacao, pContador);
    std::vector<std::pair<qint64, QVariant>> itens;
    {
        // The rules are tested with "exists" instead of a join, so a part whose brand and group
        // appear in two active rules is still listed once. The rules are those of the invoice's
        // own company and branch.
        auto cursor = Conexao().OpenCursor(
            QStringLiteral(
                "select X.ORDEM, X.ITEM_ESTOQUE from FAT_MOVIMENTO_CAPA FMC join FAT_MOVIMENTO_ITEM X on "
                "(X.EMPRESA = FMC.EMPRESA and X.REVENDA = FMC.REVENDA and X.NUMERO_NOTA_FISCAL = "
                "FMC.NUMERO_NOTA_FISCAL and X.SERIE_NOTA_FISCAL = FMC.SERIE_NOTA_FISCAL and X.TIPO_TRANSACAO = "
                "FMC.TIPO_TRANSACAO and X.CONTADOR = FMC.CONTADOR) "
                "join PEC_ITEM_ESTOQUE PIE on (PIE.EMPRESA = X.EMPRESA and PIE.ITEM_ESTOQUE = X.ITEM_ESTOQUE) "
                "where") +
                kNotaFMC +
                QStringLiteral(" and exists (select 1 from PEC_PAR_GEST_DESCARTE PPGD, PEC_PAR_GEST_DESCARTE_GRUPO "
                               "PPGDG where PPGD.EMPRESA = FMC.EMPRESA and PPGD.REVENDA = FMC.REVENDA and "
                               "PPGD.ATIVO = 'S' and PPGDG.PEC_PAR_GEST_DESCARTE = PPGD.ID and PPGDG.MARCA = "
                               "PIE.MARCA and PPGDG.GRUPO = PIE.GRUPO) order by X.ORDEM"),
            &chave);
        // The lines are copied to memory and the cursor's block closes before the first insert, so
        // no read is open while numbers are drawn and rows written.
        while (cursor->Next()) {
            itens.emplace_back(cursor->Value(0).toLongLong(), cursor->Value(1));
        }
    }
    // With no active rule or no matching part, the method ends before opening a unit.
    if (itens.empty()) {
        return;
    }
    TUnidadeGravacao unidade(Conexao(), kSavepoint);
    // All the lines share one unit: it is confirmed after the last insert, so an exception halfway
    // leaves it unconfirmed.
    for (const auto& [ordem, item] : itens) {
        TParams params(chave);
        // A number is drawn for each line, under the invoice's company and branch. The parameters
        // are rebuilt from the key on each pass, so nothing carries over from the previous line.
        params.CreateParam(ftLargeint, QStringLiteral("ID"))
            .SetAsInteger(dmGeral->BuscaProximoNumeroTran(&Conexao(), pEmpresa, pRevenda,
                                                          QStringLiteral("PEC_MOV_GEST_DESCARTE"), QStringLiteral("ID"),
                                                          1));
        params.CreateParam(ftInteger, QStringLiteral("ORDEM")).SetAsInteger(ordem);
        params.CreateParam(ftLargeint, QStringLiteral("ITEM")).SetAsInteger(item.toLongLong());
        Conexao().Execute(QStringLiteral("insert into PEC_MOV_GEST_DESCARTE (ID, EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, "
                                         "SERIE_NOTA_FISCAL, TIPO_TRANSACAO, CONTADOR, ORDEM, ITEM_ESTOQUE) values "
                                         "(:ID, :EMPRESA, :REVENDA, :NUMERO, :SERIE, :TRANSACAO, :CONTADOR, :ORDEM, "
                                         ":ITEM)"),
                          &params);
    }
    unidade.Confirma();
}
