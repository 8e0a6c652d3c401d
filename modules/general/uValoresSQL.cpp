/*
 * Builds named SQL parameters by chained calls and runs statements with them on the program's
 * connection. Each builder adds typed parameters to Params and returns the same object, so a whole
 * list can be written as one expression. The query helpers open a cursor and copy its values out
 * before it goes away.
 */
#include "modules/general/uValoresSQL.h"

#include "core/uAplicacao.h"
#include "core/udmConexao.h"
#include "platform/sql/SQLConnection.h"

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
    // The parameter gets a type but no value, so it stands for a null of that type.
    Params.CreateParam(tipo, nome);
    return *this;
}

// Text that is not a whole 64-bit number becomes a typed null: " 42 " binds 42, while "4,2" and ""
// bind null.
TValoresSQL& TValoresSQL::InteiroDoTexto(const QString& nome, const QString& texto) {
    bool ok = false;
    const qint64 valor = texto.trimmed().toLongLong(&ok);
    return ok ? Inteiro(nome, valor) : Nulo(nome, ftLargeint);
}

TValoresSQL& TValoresSQL::Sessao() {
    // The statement must name these two parameters EMPRESA and REVENDA.
    return Inteiro(QStringLiteral("EMPRESA"), Aplicacao->Empresa)
        .Inteiro(QStringLiteral("REVENDA"), Aplicacao->Revenda);
}

QVariant PrimeiroValorSQL(const QString& sql, const TParams& params) {
    auto cursor = dmConexao->SQLConnection->OpenCursor(sql, &params);
    if (!cursor->Next()) {
        // An invalid QVariant tells the caller that no row was found.
        return {};
    }
    const QVariant valor = cursor->Value(0);
    // A null value of a row that exists still says that the row is there.
    return valor.isNull() ? QVariant(QString()) : valor;
}

// An empty list means no row; column values are passed on as the cursor gives them, nulls
// included.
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
