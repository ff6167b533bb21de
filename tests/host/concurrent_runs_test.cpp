// Runs on several threads at once share nothing but the reserved-word table.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "host/run_test_helpers.h"

TEST(ConcurrentRuns, ScriptsRunOnManyThreadsAtOnce) {
    constexpr int kThreads = 6;
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&wrong, t] {
            for (int i = 0; i < 100; ++i) {
                testing_support::ScriptRun run(
                    "S = 0\nFOR I = 1 TO N\nS = S + I\nNEXT\nOUT = S & \" \" & IN.STATUS",
                    [t, i](auto& host) {
                        testing_support::setInteger(host.parameter("N"), t + i);
                        testing_support::setInteger(host.parameter("IN"), 0);
                    });
                const int n = t + i;
                if (run.stored("OUT") != "BSTR:" + std::to_string(n * (n + 1) / 2) + " -1") ++wrong;
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(wrong.load(), 0);
}
