/*
 * Builds named parameters and runs statements with them on the connection of dmConexao. The
 * TValoresSQL methods return the object itself, so a caller chains them and passes Params to one
 * of the reading functions or to ExecutaSQL. TTransacaoSQL groups such statements into one unit of
 * work, which has to be closed with Confirma before the object goes out of scope, or it is undone.
 */
#include "modules/general/session/uValoresSQL.h"

#include <QRegularExpression>

#include "core/context/uAplicacao.h"
#include "core/connection/udmConexao.h"
#include "platform/sql/SQLConnection.h"
#include "platform/text/TextUtils.h"

TValoresSQL& TValoresSQL::Texto(const QString& nome, const QString& valor) {
    Params.CreateParam(ftString, nome).SetAsString(valor);
    return *this;
}

TValoresSQL& TValoresSQL::Inteiro(const QString& nome, qint64 valor) {
    Params.CreateParam(ftLargeint, nome).SetAsInteger(valor);
    return *this;
}

TValoresSQL& TValoresSQL::Numero(const QString& nome, double valor) {
    Params.CreateParam(ftFloat, nome).SetAsFloat(valor);
    return *this;
}

TValoresSQL& TValoresSQL::Data(const QString& nome, TDateTime valor) {
    Params.CreateParam(ftDateTime, nome).SetAsDateTime(valor);
    return *this;
}

TValoresSQL& TValoresSQL::Nulo(const QString& nome, TFieldType tipo) {
    Params.CreateParam(tipo, nome);
    return *this;
}

// Blanks around the number are dropped: " 42 " binds 42, while "", "4a" and "12,5" bind a null of
// the same large-integer type.
TValoresSQL& TValoresSQL::InteiroDoTexto(const QString& nome, const QString& texto) {
    bool ok = false;
    const qint64 valor = texto.trimmed().toLongLong(&ok);
    return ok ? Inteiro(nome, valor) : Nulo(nome, ftLargeint);
}

// Reads the context at the moment of the call; a later change of company does not reach values
// already bound.
TValoresSQL& TValoresSQL::Sessao() {
    return Inteiro(QStringLiteral("EMPRESA"), Aplicacao->Empresa)
        .Inteiro(QStringLiteral("REVENDA"), Aplicacao->Revenda);
}

// Callers can tell the two empty cases apart with isValid: no row gives an invalid value, a null
// column gives a valid empty text.
QVariant PrimeiroValorSQL(const QString& sql, const TParams& params) {
    auto cursor = dmConexao->SQLConnection->OpenCursor(sql, &params);
    if (!cursor->Next()) {
        return {};
    }
    const QVariant valor = cursor->Value(0);
    // A null value of a row that exists still says that the row is there.
    return valor.isNull() ? QVariant(QString()) : valor;
}

QVariantList PrimeiraLinhaSQL(const QString& sql, const TParams& params) {
    auto cursor = dmConexao->SQLConnection->OpenCursor(sql, &params);
    QVariantList linha;
    if (cursor->Next()) {
        for (int i = 0; i < cursor->ColumnCount(); ++i) {
            linha.append(cursor->Value(i));
        }
    }
    return linha;
}

QList<QVariantList> LinhasSQL(const QString& sql, const TParams& params) {
    auto cursor = dmConexao->SQLConnection->OpenCursor(sql, &params);
    QList<QVariantList> linhas;
    while (cursor->Next()) {
        QVariantList linha;
        for (int i = 0; i < cursor->ColumnCount(); ++i) {
            linha.append(cursor->Value(i));
        }
        linhas.append(linha);
    }
    return linhas;
}

int ExecutaSQL(const QString& sql, const TParams& params) {
    return dmConexao->SQLConnection->Execute(sql, &params);
}

namespace {

TSQLConnection& Conexao() {
    return *dmConexao->SQLConnection;
}

bool SqlServer() {
    return Aplicacao->BancoDados == QLatin1String("SQLSERVER");
}

}  // namespace

// Whether a transaction is already open is read before starting one, since afterwards the answer
// would be yes in both cases. The savepoint's name goes into the statement as text, so it must be
// a plain identifier.
TTransacaoSQL::TTransacaoSQL(const QString& savepoint)
    : savepoint_(savepoint), propria_(!Conexao().InTransaction()) {
    if (propria_) {
        Conexao().StartTransaction();
    } else {
        Conexao().ExecuteDirect((SqlServer() ? QStringLiteral("SAVE TRANSACTION ") : QStringLiteral("SAVEPOINT ")) +
                                savepoint_);
    }
}

TTransacaoSQL::~TTransacaoSQL() {
    if (aberta_) {
        try {
            Desfaz();
        } catch (...) {
            // Already failing: the caller's exception is the one to report.
        }
    }
}

// aberta_ is cleared first, so the destructor leaves the unit alone afterwards. SQL Server has no
// statement to release a savepoint; there it simply lasts until the caller's transaction ends.
void TTransacaoSQL::Confirma() {
    aberta_ = false;
    if (propria_) {
        Conexao().Commit();
    } else if (!SqlServer()) {
        Conexao().ExecuteDirect(QStringLiteral("RELEASE SAVEPOINT ") + savepoint_);
    }
}

// In a caller's transaction only the work since the savepoint is undone, and the transaction
// itself stays open for the caller to finish.
void TTransacaoSQL::Desfaz() {
    aberta_ = false;
    if (propria_) {
        Conexao().Rollback();
    } else if (SqlServer()) {
        Conexao().ExecuteDirect(QStringLiteral("ROLLBACK TRANSACTION ") + savepoint_);
    } else {
        Conexao().ExecuteDirect(QStringLiteral("ROLLBACK TO SAVEPOINT ") + savepoint_);
        Conexao().ExecuteDirect(QStringLiteral("RELEASE SAVEPOINT ") + savepoint_);
    }
}

QString ComValores(const QString& sql, const TParams& params) {
    static const QRegularExpression nome(QStringLiteral(":(\\w+)"));
    QString texto;
    qsizetype inicio = 0;
    for (const QRegularExpressionMatch& m : nome.globalMatch(sql)) {
        texto += sql.mid(inicio, m.capturedStart() - inicio);
        const TParam* param = params.FindParam(m.captured(1));
        // A name without a parameter stays as it was, so the :MI of a time format in the statement
        // survives. With A as the text x and B as 12.5, ":A, :B, :C" becomes "'x', 12.50, :C".
        if (param == nullptr) {
            texto += m.captured();
        } else if (param->DataType == ftString) {
            texto += QuotedStr(param->AsString());
        } else if (param->DataType == ftFloat) {
            texto += QString::number(param->AsFloat(), 'f', 2);
        } else {
            texto += QString::number(param->AsInteger());
        }
        inicio = m.capturedEnd();
    }
    return texto + sql.mid(inicio);
}
