/*
 * Checks that a CRITICAL_SECTION can be entered again by its owner and keeps other threads out
 * until each Enter has its Leave. The fixture initialises the section before each test and deletes
 * it afterwards, so threads must be joined before a test ends.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/sync.h"

namespace {

class CriticalSectionTest : public testing::Test {
protected:
    void SetUp() override { InitializeCriticalSection(&section_); }
    void TearDown() override { DeleteCriticalSection(&section_); }

    CRITICAL_SECTION section_{};
};

TEST_F(CriticalSectionTest, OwnerReentersAndHoldsUntilTheLastLeave) {
    EnterCriticalSection(&section_);
    EnterCriticalSection(&section_);  // would deadlock with a non-recursive lock
    LeaveCriticalSection(&section_);

    // Atomic because the test reads it while the other thread may be writing, outside the section.
    std::atomic<bool> entered{false};
    std::thread other([&] {
        EnterCriticalSection(&section_);
        entered = true;
        LeaveCriticalSection(&section_);
    });
    // A lock released by the first Leave would let the other thread in during this pause.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(entered);
    LeaveCriticalSection(&section_);
    other.join();
    EXPECT_TRUE(entered);
}

TEST_F(CriticalSectionTest, SerialisesConcurrentNestedUpdates) {
    constexpr int kThreads = 4;
    constexpr int kIncrements = 20000;
    long counter = 0;  // deliberately not atomic: the section alone must protect it
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < kIncrements; ++i) {
                EnterCriticalSection(&section_);
                EnterCriticalSection(&section_);
                ++counter;
                LeaveCriticalSection(&section_);
                // This increment comes after the inner Leave, so it is protected only if the outer
                // Enter still holds. Lost updates would leave the total below 2 * 4 * 20000 =
                // 160000.
                ++counter;
                LeaveCriticalSection(&section_);
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(counter, 2L * kThreads * kIncrements);
}

}  // namespace
