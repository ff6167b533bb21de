// Hosts call from several threads: reads, writes, record creation, the call log and the hooks
// go on together without a torn value.
#include <atomic>
#include <thread>

#include "stand_in_support.h"

namespace stand_in {
namespace {

class Threads : public StandInTest {};

TEST_F(Threads, ShareOneServerSafely) {
    load(kPlant);
    constexpr int kThreads = 6, kRounds = 300;
    // The threads count their mismatches here, and the test checks the sum after joining them.
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &wrong] {
            for (int i = 0; i < kRounds; ++i) {
                ERRSTAT st{};
                LONG2DB(kTank1, kCount, t * 1000 + i, &st);
                int32_t count = -1;
                DB2LONG(kTank1, kCount, &count, &st);
                // Another thread may have written in between, so the value need not be this
                // thread's own. It must still be some t * 1000 + i: 5299 leaves 299, below the 300
                // rounds.
                if (st.err != 0 || count < 0 || count % 1000 >= kRounds) ++wrong;
                if (i % 50 == 0) {
                    const std::string name = "T" + std::to_string(t) + "_" + std::to_string(i);
                    // Thread 1 in round 50 creates 2350; as i stays below kRounds, no two threads
                    // share an id.
                    CREATEREC(2000 + t * kRounds + i, kTankDef, name.c_str(),
                              static_cast<int32_t>(name.size()), &st);
                    if (st.err != 0) ++wrong;
                    TessoraStandInCallLog(nullptr, 0);
                }
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(wrong.load(), 0);
    // The plant's two tanks and six new records from each of six threads make 38.
    EXPECT_EQ(walk(2, kTankDef, nullptr).ids.size(), 2u + kThreads * (kRounds / 50));
    EXPECT_EQ(TessoraStandInCallCount("LONG2DB"), kThreads * kRounds);
}

}  // namespace
}  // namespace stand_in
