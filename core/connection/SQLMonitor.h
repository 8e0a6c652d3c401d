#pragma once
// The SQL trace of a connection: while active it collects the text of every statement the
// connection runs, with the values of password columns masked, and tells its owner after each.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>

class TSQLConnection;

// The statement with every quoted value masked when it names a password column.
QString MascaraSenhasSQL(const QString& sql);

class TSQLMonitor : public QObject {
    Q_OBJECT
public:
    explicit TSQLMonitor(QObject* owner = nullptr);
    ~TSQLMonitor() override;

    TSQLConnection* SQLConnection() const { return connection_.data(); }
    // Attaching takes over the connection's trace; detaching (null) gives it back.
    void SetSQLConnection(TSQLConnection* connection);
    bool Active() const { return active_; }
    void SetActive(bool value);

    QStringList TraceList;
    std::function<void()> OnLogTrace;

private:
    void Trace(const QString& sql);

    QPointer<TSQLConnection> connection_;
    bool active_ = false;
};
