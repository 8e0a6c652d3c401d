#pragma once
// Syncs an embedded database's WAL file on a thread of its own, so that a commit can return before
// it is on disk and the connection go on with its next transaction meanwhile. Each commit asks for
// a sync; a commit is durable once a sync asked for after it has ended.

#include <QString>
#include <condition_variable>
#include <mutex>
#include <thread>

class TWalSync {
public:
    // Raises ESQLError when the file cannot be opened.
    explicit TWalSync(const QString& walPath);
    // Waits for the syncs asked for.
    ~TWalSync();
    TWalSync(const TWalSync&) = delete;
    TWalSync& operator=(const TWalSync&) = delete;

    // Asks for a sync of everything written to the file so far; gives the mark Durable takes.
    qint64 Request();
    // Whether everything written before the mark was asked for is on disk; with wait, waits for
    // it. Raises ESQLError once a sync has failed: nothing written since can be trusted to be there.
    bool Durable(qint64 mark, bool wait);

private:
    void Work();
    [[noreturn]] void RaiseFailure() const;

    QString path_;
    int fd_ = -1;
    std::mutex mutex_;
    std::condition_variable changed_;
    qint64 requested_ = 0;
    qint64 synced_ = 0;
    int error_ = 0;
    bool stopping_ = false;
    std::thread thread_;
};
