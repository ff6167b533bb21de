// Runs on several threads at once share nothing but the reserved-word table.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "host/run_test_helpers.h"
#include "hostkit/automation_host.h"

// Six threads each run one summing script 100 times with their own inputs and compare the stored
// text with a closed formula. Mismatches go into a shared atomic counter, which is asserted only
// after every thread has been joined.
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
                        // N differs between threads at the same pass, so a value leaking from
                        // another thread's run would usually change the sum.
                        testing_support::setInteger(host.parameter("N"), t + i);
                        testing_support::setInteger(host.parameter("IN"), 0);
                    });
                const int n = t + i;
                // With t = 2 and i = 3, N is 5 and the script must store "15 -1". N = 0 skips the
                // loop and leaves 0. The -1 is what IN.STATUS reads.
                if (run.stored("OUT") != "BSTR:" + std::to_string(n * (n + 1) / 2) + " -1") ++wrong;
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

// Calculations that call formulas and read objects, each thread with formulas and objects of
// its own (the host's, which share nothing), beside threads that parse simple calculations
// into handles: the library's kept scripts, handles and working lists stay each thread's.
TEST(ConcurrentRuns, FormulasObjectsAndHandlesOnManyThreadsAtOnce) {
    constexpr int kThreads = 4;
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    const char* script =
        "X = Twice(A) + OBJ.Value\nIF X > 0 THEN\n    Y = Twice(X := X)\nENDIF\nOBJ.Value = Y\n";
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&wrong, script, t] {
            hostkit::FormulaLibraries formulas;
            formulas.add(0, {"Twice", "ReturnValue = X * 2\n", {{"X", kDirectionInput}}});
            hostkit::Census census;
            auto* object = new hostkit::PropertyObject(census);
            for (int i = 0; i < 50; ++i) {
                // The script's last line overwrites the value, so it is set back to t before each
                // run.
                object->value = hostkit::Variant::i4(t);
                testing_support::ScriptRun run(script, [&](testing_support::FakeCalculation& host) {
                    host.libraries = &formulas;
                    testing_support::setInteger(host.parameter("A"), i);
                    VARIANT& held = host.parameter("OBJ").held.value;
                    held.vt = VT_DISPATCH;
                    held.pdispVal = object;
                    // The host's parameter holds a reference of its own, apart from the one
                    // released after the loop.
                    object->AddRef();
                });
                const int x = 2 * i + t;
                if (run.stored("X") != "I4:" + std::to_string(x)) ++wrong;
                // With t = 1 and i = 3, X is 6 + 1 = 7 and the object ends up holding 14. When x
                // is 0 the IF is skipped and Y is never assigned, so the object isn't checked.
                if (x > 0 && hostkit::describe(object->value.get()) != "I4:" + std::to_string(2 * x)) {
                    ++wrong;
                }
            }
            object->Release();
            // This count comes after the thread's own Release, as that reference would otherwise
            // keep the object alive.
            if (census.alive() != 0 || formulas.liveInstances() != 0) ++wrong;
        });
    }
    for (int t = 0; t < 2; ++t) {
        threads.emplace_back([&wrong] {
            for (int i = 0; i < 100; ++i) {
                auto* host = new testing_support::FakeCalculation;
                int32_t handle = 0;
                parse_simple_calc2(host, "OUT = IN * 2 + REC:FLD\n", &handle);
                // These scripts are only parsed, never run, so a nonzero handle is the whole
                // check.
                if (handle == 0) ++wrong;
                free_simple_calc(handle);
                host->Release();
            }
        });
    }
    // The workers hold references to the local counter, so they must end before it is read or goes
    // out of scope.
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(wrong.load(), 0);
}
