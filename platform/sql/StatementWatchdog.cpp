/*
 * Start and Stop, on the caller's thread, post the state of the running statement under one mutex,
 * and Watch, on a thread of its own, sleeps until that state changes or the deadline passes.
 */
#include "platform/sql/StatementWatchdog.h"

TStatementWatchdog::TStatementWatchdog(std::function<void()> cancel)
    : cancel_(std::move(cancel)), thread_([this] { Watch(); }) {}

TStatementWatchdog::~TStatementWatchdog() {
    {
        const std::lock_guard lock(mutex_);
        closing_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void TStatementWatchdog::Start(std::chrono::milliseconds bound) {
    {
        const std::lock_guard lock(mutex_);
        deadline_ = std::chrono::steady_clock::now() + bound;
        // Tells Watch of a new statement even when Stop and Start both ran before it woke;
        // otherwise the old deadline would cancel the new statement.
        ++generation_;
        running_ = true;
        cancelled_ = false;
    }
    changed_.notify_all();
}

bool TStatementWatchdog::Stop() {
    bool cancelled = false;
    {
        const std::lock_guard lock(mutex_);
        running_ = false;
        cancelled = cancelled_;
    }
    changed_.notify_all();
    return cancelled;
}

void TStatementWatchdog::Watch() {
    std::unique_lock lock(mutex_);
    for (;;) {
        // A cancelled statement is not watched again, so the cancel goes out once per Start.
        changed_.wait(lock, [this] { return closing_ || (running_ && !cancelled_); });
        if (closing_)
            return;
        const unsigned generation = generation_;
        const auto deadline = deadline_;
        const bool ended = changed_.wait_until(
            lock, deadline, [&] { return closing_ || !running_ || generation_ != generation; });
        if (!ended) {
            // Still the same statement, under the lock: Stop cannot return before the cancel is sent.
            cancelled_ = true;
            // The mutex is held here, so the callback must not call Start or Stop.
            cancel_();
        }
    }
}
