#include "siblings/RAVuvev01/uNumeradorRV.h"

#include <optional>

#include "platform/data/Params.h"
#include "platform/sql/FirstRow.h"
#include "platform/sql/SQLConnection.h"

namespace RV {
namespace {

constexpr int kTentativas = 8;

// The counter's key and step, in a list made once per thread and refilled for each draw: a draw
// makes no parameters, and their names stay the texts the engine matched its placeholders with.
TParams& ChaveContador(int empresa, int revenda, const QString& tabela, const QString& campo,
                       int incremento) {
    thread_local TParams params{{ftInteger, QStringLiteral("EMPRESA")},
                                {ftInteger, QStringLiteral("REVENDA")},
                                {ftString, QStringLiteral("NUMERADOR")},
                                {ftString, QStringLiteral("TABELA")},
                                {ftInteger, QStringLiteral("INCREMENTO")}};
    params[0].SetAsInteger(empresa);
    params[1].SetAsInteger(revenda);
    params[2].SetAsString(campo);
    params[3].SetAsString(tabela);
    params[4].SetAsInteger(incremento);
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
    if (!cursor->Next()) {
        return std::nullopt;
    }
    const QVariant proximo = cursor->Value(0);
    if (proximo.isNull()) {
        return std::nullopt;
    }
    return proximo.toLongLong();
}

// The counter's first row, made with the first draw. False when another connection made it first.
bool CriaLinha(TSQLConnection& conexao, const TParams& chave, int incremento) {
    TParams params(chave);
    params.CreateParam(ftInteger, QStringLiteral("PROXIMO")).SetAsInteger(1 + incremento);
    return InsertFirstRow(conexao,
                          QStringLiteral("insert into GER_NUMERADOR (EMPRESA, REVENDA, NUMERADOR, TABELA, "
                                         "PROXIMO_NUMERO) values (:EMPRESA, :REVENDA, :NUMERADOR, :TABELA, "
                                         ":PROXIMO)"),
                          &params);
}

qint64 Avanca(TSQLConnection& conexao, int empresa, int revenda, const QString& tabela, const QString& campo,
              int incremento) {
    const TParams& params = ChaveContador(empresa, revenda, tabela, campo, incremento);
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
