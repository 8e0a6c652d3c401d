/*
 * Binds named values and runs statements on the program's connection, and groups writes in
 * TBlocoAplicacao. A block either owns a transaction or sits on a savepoint inside the caller's,
 * decided once at construction, and Confirma and Desfaz follow that decision. Nested blocks share
 * one depth counter, so they have to be closed in the reverse order of their opening, as local
 * variables are.
 */
#include "modules/parts/module/uComandosPeca.h"

#include "core/connection/udmConexao.h"
#include "core/context/uAplicacao.h"
#include "modules/general/session/udmGeral.h"
#include "platform/data/Params.h"
#include "platform/sql/SQLConnection.h"

namespace Pecas {

namespace {

const QString kSavepoint = QStringLiteral("PECA_APLICACAO");

// Blocks open inside another's savepoint. A server replaces a savepoint of the same name (the earlier
// one is gone, and releasing it fails), so each nested block's savepoint takes its depth in its name.
int savepointsAbertos = 0;

bool SqlServer() {
    // Without an application object the answer is false, which selects the SAVEPOINT syntax.
    return Aplicacao && Aplicacao->BancoDados == QStringLiteral("SQLSERVER");
}

}  // namespace

TParams Parametros(TValores valores) {
    TLista lista;
    for (const auto& [nome, valor] : valores) {
        lista.emplace_back(QString::fromLatin1(nome), valor);
    }
    return Parametros(lista);
}

TParams Parametros(const TLista& valores) {
    TParams params;
    for (const auto& [nome, valor] : valores) {
        TParam& param = params.CreateParam(ftUnknown, nome);
        // Tested by exact type, because a TData wrapped in a QVariant would otherwise be bound as
        // an opaque value and not as a date.
        if (valor.userType() == qMetaTypeId<TData>()) {
            param.SetAsDateTime(valor.value<TData>().Valor);
        } else {
            param.Value = valor;
        }
    }
    return params;
}

TSQLConnection& Conexao() {
    return *dmConexao->SQLConnection;
}

int Executa(const QString& sql, TValores valores) {
    const TParams params = Parametros(valores);
    return Conexao().Execute(sql, &params);
}

QVariant Valor(const QString& sql, TValores valores) {
    const TParams params = Parametros(valores);
    auto cursor = Conexao().OpenCursor(sql, &params);
    return cursor->Next() ? cursor->Value(0) : QVariant();
}

TBlocoAplicacao::TBlocoAplicacao() : TBlocoAplicacao(Conexao(), kSavepoint) {}

TBlocoAplicacao::TBlocoAplicacao(TSQLConnection& conexao, const QString& nome)
    : conexao_(conexao), nome_(nome), propria_(!conexao.InTransaction()) {
    if (propria_) {
        conexao_.StartTransaction();
    } else {
        // The first nested block becomes PECA_APLICACAO_1 and one opened inside it
        // PECA_APLICACAO_2.
        nome_ += QLatin1Char('_') + QString::number(++savepointsAbertos);
        conexao_.ExecuteDirect(
            (SqlServer() ? QStringLiteral("SAVE TRANSACTION ") : QStringLiteral("SAVEPOINT ")) + nome_);
    }
}

TBlocoAplicacao::~TBlocoAplicacao() {
    if (aberto_) {
        try {
            Desfaz();
        } catch (...) {
            // Already failing: the caller's exception is the one to report.
        }
    }
}

void TBlocoAplicacao::Confirma() {
    // Cleared before the database call, so the destructor does not undo a block that was already
    // confirmed.
    aberto_ = false;
    if (propria_) {
        conexao_.Commit();
        return;
    }
    --savepointsAbertos;
    // SQL Server has no statement to release a savepoint; there it ends with the outer
    // transaction.
    if (!SqlServer()) {
        conexao_.ExecuteDirect(QStringLiteral("RELEASE SAVEPOINT ") + nome_);
    }
}

void TBlocoAplicacao::Desfaz() {
    aberto_ = false;
    if (propria_) {
        conexao_.Rollback();
    } else {
        --savepointsAbertos;
        if (SqlServer()) {
            conexao_.ExecuteDirect(QStringLiteral("ROLLBACK TRANSACTION ") + nome_);
            return;
        }
        conexao_.ExecuteDirect(QStringLiteral("ROLLBACK TO SAVEPOINT ") + nome_);
        // Rolling back to a savepoint leaves the savepoint itself in place, so it is released as
        // well. The caller's transaction stays open.
        conexao_.ExecuteDirect(QStringLiteral("RELEASE SAVEPOINT ") + nome_);
    }
}

qint64 ProximoNumero(int empresa, int revenda, const QString& tabela, const QString& campo) {
    // Inside a transaction the number is drawn on that same connection, so it belongs to the
    // caller's unit of work.
    if (Conexao().InTransaction()) {
        return dmGeral->BuscaProximoNumeroTran(&Conexao(), empresa, revenda, tabela, campo, 1);
    }
    return dmGeral->BuscaProximoNumero(empresa, revenda, tabela, campo, 1);
}

}  // namespace Pecas
