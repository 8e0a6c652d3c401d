// The bound on a statement's wait: the cancel comes once a statement runs past it, never for one
// that ended in time, and never after Stop returned.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/sql/StatementWatchdog.h"

namespace {

using namespace std::chrono_literals;

TEST(StatementWatchdogTest, CancelsOnlyTheStatementThatRunsPastItsBound) {
    std::atomic<int> cancels{0};
    TStatementWatchdog watchdog([&] { ++cancels; });

    watchdog.Start(2s);
    std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(watchdog.Stop());
    EXPECT_EQ(cancels, 0);

    // The statement waits on the server until the cancel makes it fail.
    watchdog.Start(50ms);
    while (cancels == 0)
        std::this_thread::sleep_for(5ms);
    EXPECT_TRUE(watchdog.Stop());
    EXPECT_EQ(cancels, 1);

    // The next statement has its own bound, and a stopped one is never cancelled late.
    watchdog.Start(80ms);
    EXPECT_FALSE(watchdog.Stop());
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(cancels, 1);
}

}  // namespace
