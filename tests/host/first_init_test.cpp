// Runs in a process of its own: several threads make the library's first calls together,
// and the one-time initialisation still runs exactly once.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "tessora_api_testing.h"
#include "zentrel/zentrel.h"

TEST(FirstCalls, InitialiseTheFrontEndOnceAcrossThreads) {
    // Once any parse has run in the process the initialisation is over and the threads would have
    // nothing to race for. The test below also parses, so this one has to run first.
    ASSERT_EQ(TessoraStandInGetCounters().inisetc, 0) << "must be the first parse of the process";
    constexpr int kThreads = 8;
    std::atomic<int> ready{0};
    // Sized before the threads start, so each writes its own element without a lock; -1 remains if
    // a thread never gets that far.
    std::vector<int32_t> usages(kThreads, -1);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            ++ready;
            // Each thread spins until all eight have counted themselves in, so that their first
            // calls fall as close together as possible.
            while (ready.load() < kThreads) {
            }
            int32_t handle = 0;
            parse_simple_calc2(nullptr, "IF a THEN\nb = 1\nENDIF", &handle);
            char name[ZENTREL_NAME_BUFFER_SIZE];
            int32_t length = 0, usage = 0;
            next_parameter(handle, name, &length, &usage);  // "a": IF must be a reserved word
            usages[static_cast<size_t>(t)] = usage;
            free_simple_calc(handle);
        });
    }
    // The usages are plain integers and may be read only after the joins.
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(TessoraStandInGetCounters().inisetc, 1);
    for (int32_t usage : usages) EXPECT_EQ(usage, ZENTREL_USAGE_INPUT);
}

TEST(FirstCalls, ParsesOnManyThreadsShareNothing) {
    constexpr int kThreads = 6;
    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 200; ++i) {
                int32_t handle = 0;
                parse_simple_calc2(nullptr, "y = x + 1\nz = y", &handle);
                char name[ZENTREL_NAME_BUFFER_SIZE];
                int32_t length = 0, usage = 0;
                next_parameter(handle, name, &length, &usage);
                // Only x is read before it is assigned; y is set on the first line, so x must come
                // first, as an input.
                if (std::string(name) != "x" || usage != ZENTREL_USAGE_INPUT) ++wrong;
                free_simple_calc(handle);
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(wrong.load(), 0);
}
