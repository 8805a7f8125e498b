#include "runs/runthreads.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>

namespace corvina {
namespace {

using namespace std::chrono_literals;

// A front end waits in short slices so that it can look at a stop signal in
// between; each slice must say truly whether the run is still going, and
// the wait must end when the run does, not at the end of a slice.
TEST(RunThreads, WaitForTellsWhetherTheRunHasEnded)
{
    RunThreads threads;
    EXPECT_TRUE(threads.waitFor(0ms)) << "nothing started: nothing to wait for";

    std::promise<void> release;
    std::shared_future<void> gate = release.get_future().share();
    ASSERT_TRUE(threads.start([gate] { gate.wait(); }));
    EXPECT_FALSE(threads.waitFor(20ms));
    EXPECT_TRUE(threads.isRunning());

    release.set_value();
    // Far longer than the run needs: a missed wake-up shows as this test
    // held to its time-out.
    EXPECT_TRUE(threads.waitFor(std::chrono::hours(1)));
    EXPECT_FALSE(threads.isRunning());
    threads.wait();
}

TEST(RunThreads, WaitForWaitsForEveryRunStarted)
{
    RunThreads threads;
    std::promise<void> first;
    std::promise<void> second;
    std::shared_future<void> firstGate = first.get_future().share();
    std::shared_future<void> secondGate = second.get_future().share();
    ASSERT_TRUE(threads.start([firstGate] { firstGate.wait(); }));
    ASSERT_TRUE(threads.start([secondGate] { secondGate.wait(); }));

    first.set_value();
    EXPECT_FALSE(threads.waitFor(50ms)) << "one run is still going";
    second.set_value();
    EXPECT_TRUE(threads.waitFor(10s));
}

} // namespace
} // namespace corvina
