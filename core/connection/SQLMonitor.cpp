/*
 * Hooks a connection's trace callback and, while active, keeps the statement texts it receives in
 * TraceList, masked before they are stored, then calls OnLogTrace.
 */
#include "core/connection/SQLMonitor.h"

#include <QRegularExpression>

#include "platform/sql/SQLConnection.h"

QString MascaraSenhasSQL(const QString& sql) {
    static const QRegularExpression coluna(QStringLiteral("SENHA|PASSWORD|PASSWD|PWD"),
                                           QRegularExpression::CaseInsensitiveOption);
    if (!sql.contains(coluna)) {
        return sql;
    }
    // A quoted value runs to the quote that is not doubled.
    static const QRegularExpression literal(QStringLiteral("'(?:[^']|'')*'"));
    QString mascarado = sql;
    // A doubled quote stays inside its value: 'a''b' becomes one '******', not two.
    mascarado.replace(literal, QStringLiteral("'******'"));
    return mascarado;
}

TSQLMonitor::TSQLMonitor(QObject* owner) : QObject(owner) {}

TSQLMonitor::~TSQLMonitor() {
    SetSQLConnection(nullptr);
}

// The callback captures this monitor, so the old connection is released first; the destructor
// passes null here for the same reason, or the connection would call a destroyed object.
void TSQLMonitor::SetSQLConnection(TSQLConnection* connection) {
    if (connection_) {
        connection_->OnTrace = nullptr;
    }
    connection_ = connection;
    if (connection_) {
        connection_->OnTrace = [this](const QString& sql) { Trace(sql); };
    }
}

void TSQLMonitor::SetActive(bool value) {
    active_ = value;
}

void TSQLMonitor::Trace(const QString& sql) {
    if (!active_) {
        return;
    }
    TraceList.append(MascaraSenhasSQL(sql));
    if (OnLogTrace) {
        OnLogTrace();
    }
}
