/*
 * Runs parameterised SQL for the parts code on the program's one connection and keeps groups of
 * statements atomic. Executa and Valor turn a list of names and values into TParams first.
 * TBlocoAplicacao owns a transaction when none is open, and otherwise sets a savepoint inside the
 * caller's, so that undoing it leaves the caller's earlier work alone.
 */
#include "modules/parts/uComandosPeca.h"

#include "core/uAplicacao.h"
#include "core/udmConexao.h"
#include "modules/general/udmGeral.h"
#include "platform/data/Params.h"
#include "platform/sql/SQLConnection.h"

namespace Pecas {

namespace {

const QString kSavepoint = QStringLiteral("PECA_APLICACAO");

bool SqlServer() {
    return Aplicacao && Aplicacao->BancoDados == QStringLiteral("SQLSERVER");
}

TParams Parametros(TValores valores) {
    TParams params;
    for (const auto& [nome, valor] : valores) {
        TParam& param = params.CreateParam(ftUnknown, QString::fromLatin1(nome));
        // The type must be exactly TData: a value merely convertible to it is bound unchanged.
        if (valor.canConvert<TData>() && valor.userType() == qMetaTypeId<TData>()) {
            param.SetAsDateTime(valor.value<TData>().Valor);
        } else {
            param.Value = valor;
        }
    }
    return params;
}

}  // namespace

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
    // No row gives an invalid QVariant, which converts to 0 or an empty text.
    return cursor->Next() ? cursor->Value(0) : QVariant();
}

TBlocoAplicacao::TBlocoAplicacao() : propria_(!Conexao().InTransaction()) {
    if (propria_) {
        Conexao().StartTransaction();
    } else {
        Conexao().ExecuteDirect(
            (SqlServer() ? QStringLiteral("SAVE TRANSACTION ") : QStringLiteral("SAVEPOINT ")) + kSavepoint);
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

// Clearing aberto_ first keeps the destructor from undoing the block again. SQL Server has no
// statement to release a savepoint, so nothing is sent there.
void TBlocoAplicacao::Confirma() {
    aberto_ = false;
    if (propria_) {
        Conexao().Commit();
    } else if (!SqlServer()) {
        Conexao().ExecuteDirect(QStringLiteral("RELEASE SAVEPOINT ") + kSavepoint);
    }
}

void TBlocoAplicacao::Desfaz() {
    aberto_ = false;
    if (propria_) {
        Conexao().Rollback();
    } else {
        if (SqlServer()) {
            Conexao().ExecuteDirect(QStringLiteral("ROLLBACK TRANSACTION ") + kSavepoint);
            return;
        }
        Conexao().ExecuteDirect(QStringLiteral("ROLLBACK TO SAVEPOINT ") + kSavepoint);
        // Rolling back to a savepoint leaves it defined, hence the separate release.
        Conexao().ExecuteDirect(QStringLiteral("RELEASE SAVEPOINT ") + kSavepoint);
    }
}

qint64 ProximoNumero(int empresa, int revenda, const QString& tabela, const QString& campo) {
    if (Conexao().InTransaction()) {
        return dmGeral->BuscaProximoNumeroTran(&Conexao(), empresa, revenda, tabela, campo, 1);
    }
    return dmGeral->BuscaProximoNumero(empresa, revenda, tabela, campo, 1);
}

}  // namespace Pecas
