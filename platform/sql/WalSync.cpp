/*
 * Lets a group of commits share one sync on a thread of its own. Request numbers a commit, Work
 * syncs the file up to the highest number given so far, and Durable compares a number with what
 * has been synced. The counters are shared under one mutex, and one condition variable wakes both
 * the worker and the waiters. A failed sync is final: the worker ends and later calls to Durable
 * raise.
 */
#include "platform/sql/WalSync.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/sql/SQLConnection.h"

TWalSync::TWalSync(const QString& walPath, int commitsPerSync)
    : path_(walPath), commitsPerSync_(std::max(1, commitsPerSync)) {
    fd_ = ::open(QFile::encodeName(walPath).constData(), O_RDWR | O_CLOEXEC);
    if (fd_ < 0)
        throw ESQLError(QStringLiteral("Cannot open \"%1\" to sync it: %2")
                            .arg(walPath, QString::fromLocal8Bit(std::strerror(errno))));
    // Started last: a failed open throws with no thread left to join.
    thread_ = std::thread(&TWalSync::Work, this);
}

TWalSync::~TWalSync() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
    ::close(fd_);
}

qint64 TWalSync::Request() {
    qint64 mark = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        mark = ++requested_;
    }
    changed_.notify_all();
    return mark;
}

bool TWalSync::Durable(qint64 mark, bool wait) {
    // Comes before the lock below, as Hasten takes the same mutex.
    if (wait)
        Hasten(mark);
    std::unique_lock<std::mutex> lock(mutex_);
    if (wait)
        changed_.wait(lock, [&] { return synced_ >= mark || error_ != 0; });
    if (error_ != 0)
        RaiseFailure();
    return synced_ >= mark;
}

void TWalSync::Hasten(qint64 mark) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (synced_ >= mark || error_ != 0)
            return;
        wanted_ = std::max(wanted_, mark);
    }
    changed_.notify_all();
}

// With commitsPerSync_ 4 and synced_ 3, request 7 starts a sync; a wanted_ of 4 starts it sooner.
void TWalSync::Work() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        // What was asked for before stopping is still synced: the owner waits for it.
        changed_.wait(lock, [&] {
            return stopping_ ||
                   (requested_ > synced_ && (wanted_ > synced_ || requested_ - synced_ >= commitsPerSync_));
        });
        if (requested_ == synced_ || error_ != 0)
            return;
        // One sync covers every request made before it starts.
        const qint64 target = requested_;
        // Unlocked for the slow call, so that Request can go on; what it adds waits for the next
        // sync.
        lock.unlock();
        int rc = 0;
        do
            rc = ::fdatasync(fd_);
        while (rc != 0 && errno == EINTR);
        const int error = rc == 0 ? 0 : errno;
        lock.lock();
        if (error != 0)
            error_ = error;
        else
            synced_ = target;
        changed_.notify_all();
    }
}

void TWalSync::RaiseFailure() const {
    // The engine's own code for a failed sync: the database cannot be trusted to take a write.
    throw ESQLError(QStringLiteral("disk I/O error: the sync of \"%1\" failed: %2")
                        .arg(path_, QString::fromLocal8Bit(std::strerror(error_))),
                    SQLITE_IOERR_FSYNC);
}
