/*
 * Keeps the connection of each session and does the stock work of the library on whichever
 * connection it is handed. Inicializa and Atualiza each fill half of a session, and
 * ConexaoDaSessao gives the connection out only when both halves are there. Stock moves are
 * normalised, checked and then applied by a conditional update, while the month-end closing copies
 * the item's book figures into a row for the month. Both writing paths go through EmTransacao,
 * which joins an open transaction or brackets the work in its own.
 */
#include "siblings/KVPecas01/uEstoqueKV.h"

#include <QMutex>
#include <map>

#include "platform/data/Params.h"
#include "platform/sql/SQLConnection.h"
#include "platform/text/TextUtils.h"
#include "siblings/KVPecas01/KVPecas01.h"

namespace KV {
namespace {

// The two fields are set by separate calls, in either order. The connection is borrowed and is not
// closed or deleted here.
struct TSessao {
    bool Iniciada = false;
    TSQLConnection* Conexao = nullptr;
};

// Guards sessoes; it is held for the map access alone and never during database work.
QMutex mutex;
std::map<int, TSessao> sessoes;

// Cannot be confused with the result of a successful move, since Move refuses to go below zero.
constexpr double kFalha = -1;

// Compares exactly, so the caller must trim and upper-case both names first, as MovimentaItem
// does.
bool ColunaConhecida(const QString& campo, const QString& opcao) {
    return (campo == QLatin1String("DISPONIVEL") || campo == QLatin1String("ORCADA")) &&
           (opcao == QLatin1String("BALCAO") || opcao == QLatin1String("OFICINA"));
}

TParams ChaveSaldo(int empresa, int revenda, int item, const QString& campo, const QString& opcao) {
    TParams params;
    params.CreateParam(ftInteger, QStringLiteral("EMPRESA")).SetAsInteger(empresa);
    params.CreateParam(ftInteger, QStringLiteral("REVENDA")).SetAsInteger(revenda);
    params.CreateParam(ftInteger, QStringLiteral("ITEM")).SetAsInteger(item);
    params.CreateParam(ftString, QStringLiteral("OPCAO")).SetAsString(opcao);
    params.CreateParam(ftString, QStringLiteral("CAMPO")).SetAsString(campo);
    return params;
}

// Shared by the read and the update so that both address the same row. The leading space matters,
// as the text is appended directly to the statements.
const QString kChaveSaldo = QStringLiteral(
    " where EMPRESA = :EMPRESA and REVENDA = :REVENDA and ITEM_ESTOQUE = :ITEM and OPCAO = :OPCAO and "
    "CAMPO = :CAMPO");

// An absent row and a balance of 0 are told apart here, because Move inserts only in the first
// case.
std::optional<double> LeSaldo(TSQLConnection& conexao, const TParams& chave) {
    auto cursor =
        conexao.OpenCursor(QStringLiteral("select QUANTIDADE from PEC_SALDO_CANAL") + kChaveSaldo, &chave);
    if (!cursor->Next()) {
        return std::nullopt;
    }
    return cursor->Value(0).toDouble();
}

// Test and addition sit in one update, so no other move can slip in between them. From a balance
// of 5, a move of -7 would give -2: the condition fails, no row changes and the answer is kFalha.
double Move(TSQLConnection& conexao, const TParams& chave, double quantidade) {
    TParams params = chave;
    params.CreateParam(ftFloat, QStringLiteral("QUANTIDADE")).SetAsFloat(quantidade);
    const int linhas =
        conexao.Execute(QStringLiteral("update PEC_SALDO_CANAL set QUANTIDADE = QUANTIDADE + :QUANTIDADE") +
                            kChaveSaldo + QStringLiteral(" and QUANTIDADE + :QUANTIDADE >= 0"),
                        &params);
    if (linhas == 0) {
        // No updated row means either a refused result or a missing row. A missing row counts as
        // 0, so only a positive quantity may create it.
        if (LeSaldo(conexao, chave).has_value() || quantidade < 0) {
            return kFalha;
        }
        conexao.Execute(
            QStringLiteral("insert into PEC_SALDO_CANAL (EMPRESA, REVENDA, ITEM_ESTOQUE, OPCAO, CAMPO, "
                           "QUANTIDADE) values (:EMPRESA, :REVENDA, :ITEM, :OPCAO, :CAMPO, :QUANTIDADE)"),
            &params);
    }
    // Read back from the table, as the update reports only a row count.
    return LeSaldo(conexao, chave).value_or(0);
}

// Runs the body in a transaction of its own when asked and none is open on the connection.
template <typename Body>
auto EmTransacao(TSQLConnection& conexao, bool propria, Body body) {
    // With a transaction already open, the commit or rollback is left to whoever opened it.
    if (!propria || conexao.InTransaction()) {
        return body();
    }
    conexao.StartTransaction();
    try {
        // A refused move returns normally, so its own transaction is committed without having
        // changed anything.
        auto resultado = body();
        conexao.Commit();
        return resultado;
    } catch (...) {
        conexao.Rollback();
        throw;
    }
}

}  // namespace

bool Inicializa(const QString& versaoBD, int sessionId) {
    if (Trim(versaoBD) != QLatin1String(KV_VERSAO_BD)) {
        return false;
    }
    QMutexLocker lock(&mutex);
    // Creates the entry if needed and leaves a connection stored earlier untouched.
    sessoes[sessionId].Iniciada = true;
    return true;
}

void Atualiza(void*, TSQLConnection* conexao, int sessionId) {
    QMutexLocker lock(&mutex);
    sessoes[sessionId].Conexao = conexao;
}

void Finaliza(int sessionId) {
    QMutexLocker lock(&mutex);
    sessoes.erase(sessionId);
}

// The lock covers the lookup only; the returned reference is used after it is released, so the
// connection must outlive the work done on it.
TSQLConnection& ConexaoDaSessao(int sessionId) {
    QMutexLocker lock(&mutex);
    const auto found = sessoes.find(sessionId);
    if (found == sessoes.end() || !found->second.Iniciada || found->second.Conexao == nullptr) {
        throw Exception(
            QStringLiteral("KVPecas01: sessão %1 não inicializada ou sem conexão.").arg(sessionId));
    }
    return *found->second.Conexao;
}

double MovimentaItem(TSQLConnection& conexao, int empresa, int revenda, int item, const QString& campo,
                     const QString& opcao, double quantidade, bool usaTransacao) {
    const QString coluna = UpperCase(Trim(campo));
    const QString canal = UpperCase(Trim(opcao));
    if (!ColunaConhecida(coluna, canal)) {
        return kFalha;
    }
    const TParams chave = ChaveSaldo(empresa, revenda, item, coluna, canal);
    // A plain read needs no transaction and creates no row.
    if (quantidade == 0) {
        return LeSaldo(conexao, chave).value_or(0);
    }
    return EmTransacao(conexao, usaTransacao, [&] { return Move(conexao, chave, quantidade); });
}

bool LancaEncerramentoItem(TSQLConnection& conexao, int empresa, int revenda, int item, TDateTime data,
                           bool encerramento) {
    TParams params;
    params.CreateParam(ftInteger, QStringLiteral("EMPRESA")).SetAsInteger(empresa);
    params.CreateParam(ftInteger, QStringLiteral("REVENDA")).SetAsInteger(revenda);
    params.CreateParam(ftInteger, QStringLiteral("ITEM")).SetAsInteger(item);
    auto cursor =
        conexao.OpenCursor(QStringLiteral("select QTD_CONTABIL, VAL_ESTOQUE from PEC_ITEM_REVENDA where "
                                          "EMPRESA = :EMPRESA and REVENDA = :REVENDA and ITEM_ESTOQUE = "
                                          ":ITEM"),
                           &params);
    if (!cursor->Next()) {
        return false;
    }
    const QVariant quantidade = cursor->Value(0);
    const QVariant valor = cursor->Value(1);
    // Both values are copied out above because the cursor is released before the writing starts.
    cursor.reset();
    params.CreateParam(ftString, QStringLiteral("ANO_MES"))
        .SetAsString(FormatDateTime(QStringLiteral("yyyymm"), data));
    // Delete and insert belong together: if the insert fails in a transaction started here, the
    // rollback brings the month's earlier row back.
    return EmTransacao(conexao, true, [&] {
        conexao.Execute(
            QStringLiteral("delete from PEC_ENCERRAMENTO_ITEM where EMPRESA = :EMPRESA and REVENDA = "
                           ":REVENDA and ITEM_ESTOQUE = :ITEM and ANO_MES = :ANO_MES"),
            &params);
        TParams linha = params;
        // Assigned as variants, without a conversion to double that would turn a null figure into
        // 0.
        linha.CreateParam(ftFloat, QStringLiteral("QTD")).Value = quantidade;
        linha.CreateParam(ftFloat, QStringLiteral("VALOR")).Value = valor;
        linha.CreateParam(ftString, QStringLiteral("ENCERRADO"))
            .SetAsString(encerramento ? QStringLiteral("S") : QStringLiteral("N"));
        conexao.Execute(
            QStringLiteral("insert into PEC_ENCERRAMENTO_ITEM (EMPRESA, REVENDA, ITEM_ESTOQUE, ANO_MES, "
                           "QTD_CONTABIL, VAL_ESTOQUE, ENCERRADO, DTA_LANCAMENTO) values (:EMPRESA, "
                           ":REVENDA, :ITEM, :ANO_MES, :QTD, :VALOR, :ENCERRADO, SYSDATE)"),
            &linha);
        return true;
    });
}

}  // namespace KV
