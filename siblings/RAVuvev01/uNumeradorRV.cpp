#include "siblings/RAVuvev01/uNumeradorRV.h"

#include <optional>

#include "platform/data/Params.h"
#include "platform/sql/FirstRow.h"
#include "platform/sql/SQLConnection.h"

namespace RV {
namespace {

constexpr int kTentativas = 8;

TParams ChaveContador(int empresa, int revenda, const QString& tabela, const QString& campo) {
    TParams params;
    params.CreateParam(ftInteger, QStringLiteral("EMPRESA")).SetAsInteger(empresa);
    params.CreateParam(ftInteger, QStringLiteral("REVENDA")).SetAsInteger(revenda);
    params.CreateParam(ftString, QStringLiteral("NUMERADOR")).SetAsString(campo);
    params.CreateParam(ftString, QStringLiteral("TABELA")).SetAsString(tabela);
    return params;
}

const QString kCondicao = QStringLiteral(
    " where EMPRESA = :EMPRESA and REVENDA = :REVENDA and NUMERADOR = :NUMERADOR and TABELA = :TABELA");

// Moves the counter and reads its new value back in one statement; the update takes the row's write
// lock first, so the value is this drawer's alone. Empty when the counter has no row (Firebird
// answers a singleton change that matched nothing with a row of nulls).
std::optional<qint64> AvancaLinha(TSQLConnection& conexao, const TParams& params) {
    static const QString comando =
        QStringLiteral("update GER_NUMERADOR set PROXIMO_NUMERO = NVL(PROXIMO_NUMERO, 1) + :INCREMENTO") +
        kCondicao + QStringLiteral(" returning PROXIMO_NUMERO");
    auto cursor = conexao.OpenCursor(comando, &params);
    if (!cursor->Next() || cursor->Value(0).isNull()) {
        return std::nullopt;
    }
    return cursor->Value(0).toLongLong();
}

// The counter's first row, made with the first draw. False when another connection made it first.
bool CriaLinha(TSQLConnection& conexao, TParams& params, int incremento) {
    params.CreateParam(ftInteger, QStringLiteral("PROXIMO")).SetAsInteger(1 + incremento);
    return InsertFirstRow(conexao,
                          QStringLiteral("insert into GER_NUMERADOR (EMPRESA, REVENDA, NUMERADOR, TABELA, "
                                         "PROXIMO_NUMERO) values (:EMPRESA, :REVENDA, :NUMERADOR, :TABELA, "
                                         ":PROXIMO)"),
                          &params);
}

qint64 Avanca(TSQLConnection& conexao, int empresa, int revenda, const QString& tabela, const QString& campo,
              int incremento) {
    TParams params = ChaveContador(empresa, revenda, tabela, campo);
    params.CreateParam(ftInteger, QStringLiteral("INCREMENTO")).SetAsInteger(incremento);
    std::optional<qint64> proximo = AvancaLinha(conexao, params);
    if (!proximo) {
        if (CriaLinha(conexao, params, incremento))
            return 1;
        // Two first draws at once: the other's row stands, and this draw takes the next number from it.
        // A transaction begun before that row was made does not see it; it goes back and draws again.
        proximo = AvancaLinha(conexao, params);
        if (!proximo) {
            conexao.RaiseConflict(
                QStringLiteral("O numerador %1.%2 foi criado por outra estação durante esta transação "
                               "(tabela GER_NUMERADOR)")
                    .arg(tabela, campo));
        }
    }
    return *proximo - incremento;
}

}  // namespace

qint64 ProximoNumero(TSQLConnection& conexao, int empresa, int revenda, const QString& tabela,
                     const QString& campo, int incremento) {
    if (incremento < 1) {
        throw Exception(QStringLiteral("Incremento inválido para o numerador %1.%2: %3")
                            .arg(tabela, campo)
                            .arg(incremento));
    }
    if (conexao.InTransaction()) {
        return Avanca(conexao, empresa, revenda, tabela, campo, incremento);
    }
    // Two workstations drawing at once: the second is refused once the first commits, and draws again.
    for (int tentativa = 1;; ++tentativa) {
        conexao.StartTransaction();
        try {
            const qint64 numero = Avanca(conexao, empresa, revenda, tabela, campo, incremento);
            conexao.Commit();
            return numero;
        } catch (const ESQLError& erro) {
            conexao.Rollback();
            if (!erro.Busy() || conexao.Embedded() || tentativa == kTentativas) {
                throw;
            }
        } catch (...) {
            conexao.Rollback();
            throw;
        }
    }
}

}  // namespace RV
