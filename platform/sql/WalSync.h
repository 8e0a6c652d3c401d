#pragma once
// Syncs an embedded database's WAL file on a thread of its own, so that a commit can return before
// it is on disk and the connection go on with its next transaction meanwhile. Each commit asks for
// a sync; a commit is durable once a sync asked for after it has ended. A sync is made for a group
// of commits, or as soon as someone waits for one: its cost for the system grows less than the
// count of commits it covers.

#include <QString>
#include <condition_variable>
#include <mutex>
#include <thread>

class TWalSync {
public:
    // A sync starts once commitsPerSync requests wait for it. Raises ESQLError when the file cannot
    // be opened.
    TWalSync(const QString& walPath, int commitsPerSync);
    // Waits for the syncs asked for.
    ~TWalSync();
    TWalSync(const TWalSync&) = delete;
    TWalSync& operator=(const TWalSync&) = delete;

    // Asks for a sync of everything written to the file so far; gives the mark Durable takes.
    qint64 Request();
    // Whether everything written before the mark was asked for is on disk; with wait, starts its
    // sync and waits for it. Raises ESQLError once a sync has failed: nothing written since can be
    // trusted to be there.
    bool Durable(qint64 mark, bool wait);
    // Starts the sync of the mark, if it is not on disk yet, without waiting for it: what the
    // caller does meanwhile overlaps the wait it is to make.
    void Hasten(qint64 mark);

private:
    void Work();
    [[noreturn]] void RaiseFailure() const;

    QString path_;
    int fd_ = -1;
    int commitsPerSync_ = 1;
    std::mutex mutex_;
    std::condition_variable changed_;
    qint64 requested_ = 0;
    qint64 synced_ = 0;
    qint64 wanted_ = 0;  // the highest mark waited for or hastened
    int error_ = 0;
    bool stopping_ = false;
    std::thread thread_;
};
