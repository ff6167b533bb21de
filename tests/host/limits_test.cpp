// The limits the README states, each checked through the run entry: formulas calling formulas,
// the longest text, a run's texts, a long script, and that no lock is held while the host is
// called.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>

#include "host/run_test_helpers.h"
#include "hostkit/formula_host.h"
#include "support/readme_limits.h"

namespace {

using testing_support::FakeCalculation;
using testing_support::readmeLimit;
using testing_support::ScriptRun;

// Formulas F1 to Fn, each calling the next; the last gives back what it is given.
hostkit::FormulaLibraries chainOf(int64_t n) {
    hostkit::FormulaLibraries libraries;
    for (int64_t i = 1; i <= n; ++i) {
        const std::string script = i < n ? "ReturnValue = F" + std::to_string(i + 1) + "(X)\n"
                                         : "ReturnValue = X\n";
        libraries.add(0, {"F" + std::to_string(i), script, {{"X", kDirectionInput}}});
    }
    return libraries;
}

TEST(Limits, FormulasCallFormulasAsDeepAsStated) {
    const int64_t deepest = readmeLimit("formulas calling formulas");
    ASSERT_GT(deepest, 0);
    hostkit::FormulaLibraries fits = chainOf(deepest);
    ScriptRun run("X = F1(7)\n", [&](FakeCalculation& host) { host.libraries = &fits; });
    EXPECT_EQ(run.message(), "");
    EXPECT_EQ(run.stored("X"), "I4:7");
    hostkit::FormulaLibraries deeper = chainOf(deepest + 1);
    ScriptRun refused("X = F1(7)\n", [&](FakeCalculation& host) { host.libraries = &deeper; });
    const std::string last = "F" + std::to_string(deepest + 1);
    const std::string refusal = "Recursive call to formula \"" + last + "\"";
    EXPECT_NE(refused.message().find(refusal), std::string::npos) << refused.message();
    EXPECT_EQ(fits.liveInstances(), 0);
    EXPECT_EQ(deeper.liveInstances(), 0);
}

// A text of 2^doublings bytes in T, then the rest of the script.
std::string doubled(int doublings, const std::string& rest) {
    return "T = \"x\"\nFOR I = 1 TO " + std::to_string(doublings) + "\nT = T & T\nNEXT\n" + rest;
}

TEST(Limits, TheLongestTextIsAsStated) {
    const int64_t longest = readmeLimit("longest text");
    ASSERT_EQ(longest, int64_t{1} << 24);
    // A type error after it shows the run got there, without storing 16 MiB into the host.
    const ScriptRun fits(doubled(24, "X = \"a\" - 1\n"));
    EXPECT_EQ(fits.message(), "Invalid REAL value: \"a\" at line 5");
    const ScriptRun longer(doubled(24, "T = T & \"x\"\n"));
    EXPECT_EQ(longer.message(), "Memory Full at line 1");
}

TEST(Limits, ATextDoubledWithoutEndEndsInMemoryFull) {
    const ScriptRun run("T = \"ab\"\nDO WHILE 1 = 1\nT = T & T\nLOOP\n");
    EXPECT_EQ(run.message(), "Memory Full at line 1");
}

// Copies of a 16 MiB text in parameters of their own, beyond what the run may hold.
TEST(Limits, ARunsTextsStayUnderTheCeiling) {
    const int64_t ceiling = readmeLimit("texts a run holds");
    ASSERT_EQ(ceiling, int64_t{1} << 28);
    std::string copies;
    for (int64_t i = 1; i <= ceiling / (int64_t{1} << 24); ++i) {
        copies += "A" + std::to_string(i) + " = T\n";
    }
    const ScriptRun run(doubled(24, copies));
    EXPECT_EQ(run.message(), "Memory Full at line 1");
}

TEST(Limits, AScriptAsLongAsStatedRuns) {
    const int64_t length = readmeLimit("a long script");
    ASSERT_GT(length, 0);
    const std::string line = "X = X + 1\n";
    std::string script = "X = 0\n";
    int64_t lines = 0;
    while (static_cast<int64_t>(script.size() + line.size()) <= length) {
        script += line;
        ++lines;
    }
    ScriptRun run(script);
    EXPECT_EQ(run.message(), "");
    EXPECT_EQ(run.stored("X"), "I4:" + std::to_string(lines));
}

// While the host answers a call of a run, another thread files and frees a simple calculation,
// which takes the library's one lock: it finishes, so the run holds no lock then.
class LockProbingHost : public FakeCalculation {
public:
    bool probed = false;
    bool finished = false;

    HRESULT STDMETHODCALLTYPE GetParameterByName(BSTR name, ICalcParameter** result) override {
        probe();
        return FakeCalculation::GetParameterByName(name, result);
    }
    // A simple calculation's parse asks for no parameter; it clears the error first.
    HRESULT STDMETHODCALLTYPE put_ErrorMessage(BSTR text) override {
        probe();
        return FakeCalculation::put_ErrorMessage(text);
    }

private:
    void probe() {
        if (probed) return;
        probed = true;
        auto other = std::async(std::launch::async, [] {
            int32_t handle = 0;
            parse_simple_calc3(nullptr, "Y = 1\n", &handle, 0);
            free_simple_calc(handle);
        });
        finished = other.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    }
};

TEST(Limits, NoLockIsHeldWhileTheHostIsCalled) {
    for (const bool simple : {false, true}) {
        auto* host = new LockProbingHost;
        if (simple) {
            int32_t handle = 0;
            parse_simple_calc3(host, "X = A + 1\n", &handle, 0);
            free_simple_calc(handle);
        } else {
            execute_zentrel_exx(host, 0, "X = A + 1\n", 0, 0);
        }
        EXPECT_TRUE(host->probed) << simple;
        EXPECT_TRUE(host->finished) << simple;
        host->Release();
    }
}

}  // namespace
