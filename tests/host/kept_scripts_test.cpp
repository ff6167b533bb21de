// The kept-script store: a run of a kept script must be indistinguishable, to the host, its
// formulas and its objects, from a run that parses afresh; only clean runs are kept; and a
// thread's store goes with the thread.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "frontend/script_context.h"
#include "host/kept_scripts.h"
#include "hostkit/automation_host.h"
#include "support/fake_host.h"
#include "zentrel/zentrel.h"

namespace {

using testing_support::FakeCalculation;

// Logs every parameter request and what the run left; refuses the names in `refused`.
class LoggingCalculation : public FakeCalculation {
public:
    std::string log;

    HRESULT STDMETHODCALLTYPE GetParameterByName(BSTR name, ICalcParameter** result) override {
        log += "get " + ansiFromBstr(name) + ";";
        return FakeCalculation::GetParameterByName(name, result);
    }

    std::string outcome(const std::set<std::string>& names) {
        std::string out = log + " message " + message + " at " + std::to_string(position);
        for (const std::string& name : names) {
            auto& p = parameter(name);
            const VARIANT& v = p.held.value;
            const double number = v.vt == VT_I4 ? v.lVal : v.vt == VT_R8 ? v.dblVal : 0;
            char text[160];
            std::snprintf(text, sizeof text,
                          " | %s vt %d %.17g level %d status %d time %g loads %d stores %d",
                          name.c_str(), v.vt, number, p.held.level, p.held.status,
                          p.held.timestamp, p.loads, p.stores);
            out += text;
        }
        return out;
    }
};

struct Inputs {
    double a;  // an Int, or a Real when it has a fraction
    double b;
    std::set<std::string> refused;
};

// The formulas the scripts call, the run's own (the libraries serve one thread): one with an
// input and an output, one with an input.
void addFormulas(hostkit::FormulaLibraries& formulas) {
    formulas.add(0, {"Twice", "ReturnValue = X * 2\nHALF = X / 2\n",
                     {{"X", kDirectionInput}, {"HALF", kDirectionOutput}}});
    formulas.add(0, {"Same", "ReturnValue = X\n", {{"X", kDirectionInput}}});
}

std::string runOnce(const std::string& script, const Inputs& inputs,
                    const std::set<std::string>& names) {
    auto* host = new LoggingCalculation;
    // Formulas, whose every call is logged, and an object whose Value starts at 5.
    hostkit::FormulaLibraries formulas;
    addFormulas(formulas);
    std::vector<std::string> formulaCalls;
    formulas.calls = &formulaCalls;
    host->libraries = &formulas;
    hostkit::Census census;
    auto* object = new hostkit::PropertyObject(census);
    object->value = hostkit::Variant::i4(5);
    VARIANT& held = host->parameter("OBJ").held.value;
    held.vt = VT_DISPATCH;
    held.pdispVal = object;
    object->AddRef();
    if (inputs.a == static_cast<LONG>(inputs.a)) {
        testing_support::setInteger(host->parameter("A"), static_cast<LONG>(inputs.a));
    } else {
        testing_support::setReal(host->parameter("A"), inputs.a);
    }
    testing_support::setReal(host->parameter("B"), inputs.b);
    host->parameter("B").held.status = -3;
    host->parameter("B").held.timestamp = 46000.5;
    host->refused = inputs.refused;
    execute_zentrel_exx(host, 0, script.c_str(), 0, 0);
    std::string out = host->outcome(names);
    host->Release();
    formulas.calls = nullptr;
    for (const std::string& call : formulaCalls) out += " | " + call;
    out += " | OBJ.Value " + hostkit::describe(object->value.get()) + " calls " +
           std::to_string(object->invocations.size());
    object->Release();
    EXPECT_EQ(census.alive(), 0);
    EXPECT_EQ(formulas.liveInstances(), 0);
    return out;
}

// A thread of its own has nothing kept: the script parses afresh there.
std::string runAfresh(const std::string& script, const Inputs& inputs,
                      const std::set<std::string>& names) {
    std::string out;
    std::thread([&] { out = runOnce(script, inputs, names); }).join();
    return out;
}

const std::set<std::string> kNames = {"A", "B", "T", "U", "K", "I"};

const char* const kScripts[] = {
    "T = A * 2 + B\nU = T / 0\n",
    "FOR I = 1 TO A\n    T = T + I * B\nNEXT\nU = IF T > 10 THEN 1 ELSE 2\n",
    "K = 0\nDO WHILE K < A\n    K = K + 1\n    SELECT CASE K\n    CASE 1 TO 3\n        T = K\n"
    "    CASE ELSE\n        U = B.STATUS\n    ENDSELECT\nLOOP\n",
    "B.STATUS = QSTATUS_GOOD\nT = B.TIMESTAMP\nU = A & \"x\"\n",
    "T = A / (A - A)\nU = \"1.5\" + A\n",
    "T = 0.5\nFOR I = 1 TO 3\n    T = T + A * I\n    IF A * I > 5 THEN\n        U = U + 1\n    ENDIF\nNEXT\n",
    "T = Twice(A, K) + Same(X := B)\nU = OBJ.Value * Same(Twice(A, I))\nOBJ.Value = T\n",
    "FOR I = 1 TO 2\n    T = T + Twice(I, K) + OBJ.Value\nNEXT\nOBJ.Value = Same(T)\n",
    "T = Twice(A, K)\nU = OBJ.Missing\n",  // an error after a formula call
};

TEST(KeptScripts, RunAsIfParsedAfresh) {
    const Inputs first{3, 2.5, {}};
    const Inputs second{7.5, -1.25, {}};  // code kept for an Int must follow a Real
    for (const char* script : kScripts) {
        runOnce(script, first, kNames);  // parses, runs and is kept
        EXPECT_EQ(runOnce(script, second, kNames), runAfresh(script, second, kNames)) << script;
        // And again, from what the second run kept.
        EXPECT_EQ(runOnce(script, first, kNames), runAfresh(script, first, kNames)) << script;
    }
}

// A long script is parsed, bound and compiled a statement at a time; a comment that makes a
// script long must change nothing the host sees: calls, errors, positions, stored values, and
// the runs of the script kept after.
TEST(KeptScripts, ALongScriptRunsAsTheSameScriptShort) {
    std::vector<std::string> scripts(std::begin(kScripts), std::end(kScripts));
    scripts.push_back("T = A\nU = B\nK = (A\nI = 1\n");           // a syntax error after names
    scripts.push_back("T = A\nU = B\n3 = T\n");                    // an error while binding
    scripts.push_back("T = \"abc\" & A\nU = \"abc\" & B & \"abcdefghijklmnopqrstuvwxyz\"\n");
    scripts.push_back("T = A\nU = T + Sum(B, 1)\nK = A.Size\n");  // hooks keep their trees
    const std::string comment = "' " + std::string(70000, 'x') + "\n";
    const Inputs inputs[] = {{3, 2.5, {}}, {7.5, -1.25, {"B"}}};
    for (const std::string& script : scripts) {
        for (const Inputs& given : inputs) {
            const std::string expected = runAfresh(script, given, kNames);
            const std::string padded = script + comment;
            EXPECT_EQ(runAfresh(padded, given, kNames), expected) << script;
            runOnce(padded, given, kNames);
            EXPECT_EQ(runOnce(padded, given, kNames), expected) << "kept: " << script;
        }
    }
}

TEST(KeptScripts, ReportARefusedParameterWhereBindingWould) {
    const std::string script = kScripts[1];
    runOnce(script, Inputs{3, 2.5, {}}, kNames);
    const Inputs refusing{3, 2.5, {"B"}};
    const std::string kept = runOnce(script, refusing, kNames);
    EXPECT_EQ(kept, runAfresh(script, refusing, kNames));
    EXPECT_NE(kept.find("Error getting parameter"), std::string::npos) << kept;
    // The refused run was not clean: the next one parses afresh and still runs.
    EXPECT_EQ(runOnce(script, Inputs{3, 2.5, {}}, kNames),
              runAfresh(script, Inputs{3, 2.5, {}}, kNames));
}

// A kept script whose next run fails is dropped; the script kept after it is found under its
// own text, and the dropped one under none.
TEST(KeptScripts, AfterAKeptScriptFailsTheNextKeptIsFoundUnderItsOwnText) {
    const std::string dropped = kScripts[1];
    const std::string next = kScripts[5];
    runOnce(dropped, Inputs{3, 2.5, {}}, kNames);
    runOnce(dropped, Inputs{3, 2.5, {"B"}}, kNames);
    runOnce(next, Inputs{3, 2.5, {}}, kNames);
    EXPECT_EQ(takeKeptScript(ScriptKey{dropped.c_str(), 0, 0}), nullptr);
    ScriptContext* kept = takeKeptScript(ScriptKey{next.c_str(), 0, 0});
    ASSERT_NE(kept, nullptr);
    releaseKeptScript(kept);
}

// More distinct scripts than a store holds, in turn, so that every run misses the store and
// parses into the context that an evicted or failed script left, recycled: each run must be
// that of a fresh thread, whatever the script before it left in the memory it reuses.
TEST(KeptScripts, RunInARecycledContextAsInAFreshOne) {
    std::vector<std::string> scripts(std::begin(kScripts), std::end(kScripts));
    scripts.push_back("T = (A\n");                                 // a syntax error
    scripts.push_back("T = A\nU = \"a\" * B\n");                  // an error while running
    scripts.push_back("T = A\nU = T + Sum(B, 1)\n");              // a formula call: not kept
    // More entries and pool than a recycled context keeps, with names too long to inline.
    std::string large;
    for (int k = 0; k < 60; ++k) {
        large += "Parameter_with_a_long_name_" + std::to_string(k) + " = A * " +
                 std::to_string(k) + " + \"text " + std::to_string(k) + "\"\n";
    }
    scripts.push_back(large + "T = B\n");
    const Inputs inputs[] = {{3, 2.5, {}}, {7.5, -1.25, {}}, {3, 2.5, {"B"}}};
    for (int round = 0; round < 3; ++round) {
        for (size_t k = 0; k < scripts.size(); ++k) {
            // A comment makes each run's text one the store has not seen.
            const std::string script = scripts[k] + "' run " + std::to_string(round) + "\n";
            const Inputs& given = inputs[(k + static_cast<size_t>(round)) % std::size(inputs)];
            EXPECT_EQ(runOnce(script, given, kNames), runAfresh(script, given, kNames)) << script;
        }
    }
}

// Whether a run leaves its script kept, looked up with the flags it ran with.
bool keptAfter(const char* script, int32_t keltraxMode = 0, uint8_t timeShiftCalls = 0,
               hostkit::FormulaLibraries* formulas = nullptr, bool withHost = true) {
    auto* host = new FakeCalculation;
    host->libraries = formulas;
    execute_zentrel_exx(withHost ? host : nullptr, keltraxMode, script, timeShiftCalls, 0);
    host->Release();
    ScriptContext* kept = takeKeptScript(ScriptKey{script, keltraxMode, timeShiftCalls});
    if (kept == nullptr) return false;
    releaseKeptScript(kept);
    return true;
}

TEST(KeptScripts, KeepOnlyCleanRuns) {
    hostkit::FormulaLibraries formulas;
    formulas.add(0, {"Sum", "ReturnValue = A + B\n", {{"A", kDirectionInput}, {"B", kDirectionInput}}});
    struct Case {
        const char* script;
        bool withFormulas;
        bool withHost;
        bool kept;
    };
    const Case cases[] = {
        {"X = 1\n", false, true, true},
        {"X = (1\n", false, true, false},         // a syntax error
        {"X = \"a\" * 2\n", false, true, false},  // an error while running
        {"X = Sum(1, 2)\n", false, true, false},  // a formula in no library
        {"X = Sum(1, 2)\n", true, true, true},    // kept with what binding asked its formula
        {"X = Sum(1, 2)\n", false, false, false},  // bound unresolved, without a host
        // An object's property, bound without the host; with no object it would be an error.
        {"IF 0 > 1 THEN\n    X = Y.Value\nENDIF\n", false, true, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(keptAfter(c.script, 0, 0, c.withFormulas ? &formulas : nullptr, c.withHost), c.kept)
            << c.script << " " << c.withFormulas << c.withHost;
    }
    EXPECT_EQ(formulas.liveInstances(), 0);
}

TEST(KeptScripts, KeyOnTheTextAndTheFlags) {
    const char* script = "R.V = 1\n";
    ASSERT_TRUE(keptAfter(script, 1, 0));
    execute_zentrel_exx(nullptr, 1, script, 0, 0);  // kept again, under naming mode 1
    EXPECT_EQ(takeKeptScript(ScriptKey{script, 0, 0}), nullptr);
    EXPECT_EQ(takeKeptScript(ScriptKey{script, 1, 1}), nullptr);
    const std::string copy = script;  // the same text elsewhere in memory
    ScriptContext* kept = takeKeptScript(ScriptKey{copy.c_str(), 1, 0});
    ASSERT_NE(kept, nullptr);
    releaseKeptScript(kept);
}

// Threads that each keep scripts, more than a store holds, and end: every store they made is
// freed as they end, through the module frame's thread detach, and nothing of theirs is left
// (LeakSanitizer checks the last under asan-ubsan).
TEST(KeptScripts, AThreadsStoreIsFreedWhenTheThreadEnds) {
    const int32_t before = liveKeptScriptStores();
    struct Case {
        int threads;
        int runs;  // of distinct scripts, each kept
    };
    const Case cases[] = {{1, 1}, {1, 12}, {4, 3}};
    for (const Case& c : cases) {
        std::vector<int32_t> seen(static_cast<size_t>(c.threads), 0);
        std::vector<std::thread> threads;
        for (int t = 0; t < c.threads; ++t) {
            threads.emplace_back([&, t] {
                for (int run = 0; run < c.runs; ++run) {
                    const std::string script = "T = A + " + std::to_string(run) + "\n";
                    runOnce(script, Inputs{1, 2, {}}, kNames);
                }
                seen[static_cast<size_t>(t)] = liveKeptScriptStores();
            });
        }
        for (std::thread& thread : threads) thread.join();
        for (int32_t live : seen) EXPECT_GT(live, before) << "the thread kept its scripts";
        EXPECT_EQ(liveKeptScriptStores(), before) << c.threads << " threads, " << c.runs << " runs";
    }
}

// A thread may go on after its store is freed: it keeps in a new one.
TEST(KeptScripts, AFreedStoreIsMadeAgainOnTheNextKeep) {
    std::thread([] {
        const char* script = "X = 1\n";
        ASSERT_TRUE(keptAfter(script));
        execute_zentrel_exx(nullptr, 0, script, 0, 0);
        const int32_t withStore = liveKeptScriptStores();
        releaseKeptScriptStore();
        EXPECT_EQ(liveKeptScriptStores(), withStore - 1);
        EXPECT_EQ(takeKeptScript(ScriptKey{script, 0, 0}), nullptr) << "went with the store";
        execute_zentrel_exx(nullptr, 0, script, 0, 0);
        EXPECT_EQ(liveKeptScriptStores(), withStore);
        ScriptContext* kept = takeKeptScript(ScriptKey{script, 0, 0});
        ASSERT_NE(kept, nullptr);
        releaseKeptScript(kept);
    }).join();
}

}  // namespace
