#pragma once
// Bounds how long a statement of a server connection may wait: a thread of the connection's own
// watches the statement running and, once it has run past the bound, calls the given cancel (which
// makes the statement fail). Qt's Firebird driver waits for another connection's row lock without
// a limit; this is the limit.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

class TStatementWatchdog {
public:
    explicit TStatementWatchdog(std::function<void()> cancel);
    ~TStatementWatchdog();
    TStatementWatchdog(const TStatementWatchdog&) = delete;
    TStatementWatchdog& operator=(const TStatementWatchdog&) = delete;

    // A statement begins; it may run for the bound.
    void Start(std::chrono::milliseconds bound);
    // The statement ended; true when it ran past its bound and was cancelled. The cancel is never
    // sent once Stop has returned.
    bool Stop();

private:
    void Watch();

    std::function<void()> cancel_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::chrono::steady_clock::time_point deadline_;
    unsigned generation_ = 0;
    bool running_ = false;
    bool cancelled_ = false;
    bool closing_ = false;
    std::thread thread_;
};
