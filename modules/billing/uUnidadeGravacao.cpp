/*
 * Opens the unit in the constructor and ends it once: Confirma keeps the writes, and the
 * destructor undoes them through Desfaz if Confirma was not called. propria_ records whether the
 * unit began the transaction and so may commit or roll it back; otherwise it works on its
 * savepoint and leaves the caller's transaction open.
 */
#include "modules/billing/uUnidadeGravacao.h"

#include <QDebug>

#include "core/context/uAplicacao.h"
#include "platform/sql/SQLConnection.h"

namespace {

bool SqlServer() {
    return Aplicacao && Aplicacao->BancoDados == QLatin1String("SQLSERVER");
}

}  // namespace

TUnidadeGravacao::TUnidadeGravacao(TSQLConnection& conexao, const QString& savepoint)
    : conexao_(conexao), savepoint_(savepoint) {
    if (!conexao_.InTransaction()) {
        conexao_.StartTransaction();
        propria_ = true;
    } else {
        conexao_.ExecuteDirect((SqlServer() ? QStringLiteral("SAVE TRANSACTION ") : QStringLiteral("SAVEPOINT ")) +
                               savepoint_);
    }
}

TUnidadeGravacao::~TUnidadeGravacao() {
    if (!aberta_) {
        return;
    }
    // An exception must not leave a destructor: it would end the program.
    try {
        Desfaz();
    } catch (const std::exception& e) {
        // The failure that brought us here is the one the caller sees.
        qWarning() << "rollback:" << e.what();
    }
}

void TUnidadeGravacao::Confirma() {
    aberta_ = false;
    if (propria_) {
        conexao_.Commit();
    } else if (conexao_.Embedded()) {
        conexao_.ExecuteDirect(QStringLiteral("RELEASE SAVEPOINT ") + savepoint_);
    }
}

void TUnidadeGravacao::Desfaz() {
    aberta_ = false;
    if (propria_) {
        conexao_.Rollback();
        return;
    }
    conexao_.ExecuteDirect(
        (SqlServer() ? QStringLiteral("ROLLBACK TRANSACTION ") : QStringLiteral("ROLLBACK TO SAVEPOINT ")) +
        savepoint_);
    // Rolling back to a savepoint leaves it in place, so it is released as well.
    if (conexao_.Embedded()) {
        conexao_.ExecuteDirect(QStringLiteral("RELEASE SAVEPOINT ") + savepoint_);
    }
}
