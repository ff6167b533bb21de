// Formula calls through the run entry, against formulas of the host kit's libraries: what a
// call passes in, what it reads back, the errors it raises, and that every instance a run
// takes is dropped again, on success and on every error path.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "host/run_test_helpers.h"

namespace {

using hostkit::Formula;
using hostkit::FormulaLibraries;
using testing_support::FakeCalculation;
using testing_support::ScriptRun;

// Scaled: ReturnValue = X * K, TWICE = X * 2; K defaults to 3.
Formula scaled() {
    return {"Scaled",
            "ReturnValue = X * K\nTWICE = X * 2\n",
            {{"X", kDirectionInput},
             {"K", kDirectionInput, 3, true},
             {"TWICE", kDirectionOutput}}};
}

FormulaLibraries& libraries() {
    static FormulaLibraries* const made = [] {
        auto* kept = new FormulaLibraries;
        kept->add(0, scaled());
        kept->add(0, {"Same", "ReturnValue = X\n", {{"X", kDirectionInput}}});
        kept->add(0, {"Bump", "N = N + 1\nReturnValue = 0\n", {{"N", kDirectionInputOutput}}});
        kept->add(0, {"Nothing", "ReturnValue = 1\n", {{"OUT", kDirectionOutput}}});
        kept->add(0, {"Self", "ReturnValue = Self()\n", {}});
        kept->add(0, {"Broken", "ReturnValue = \"a\" * 2\n", {}});
        kept->add(0, {"TagSetValue", "ReturnValue = 1\nDONE = 1\n", {{"DONE", kDirectionOutput}}});
        kept->add(0, {"Twice", "ReturnValue = 1\n", {}});
        kept->add(1, {"TWICE", "ReturnValue = 2\n", {}});
        kept->add(0, {"Outer", "ReturnValue = Same(X) + 1\n", {{"X", kDirectionInput}}});
        return kept;
    }();
    return *made;
}

void withLibraries(FakeCalculation& host) {
    host.libraries = &libraries();
    testing_support::setInteger(host.parameter("A"), 4);
}

struct CallCase {
    const char* script;
    const char* name;      // the parameter to look at
    const char* expected;  // what the run stored there, or its error message
};

TEST(FormulaCalls, PassInputsReadOutputsAndReturnTheValue) {
    const CallCase cases[] = {
        {"Y = Scaled(A, 2, T)\n", "Y", "I4:8"},
        {"Y = Scaled(A, 2, T)\n", "T", "I4:8"},
        {"Y = Scaled(X := A)\n", "Y", "R8:12"},         // K at its default
        {"Y = Scaled(K := 5, X := A) + 1\n", "Y", "I4:21"},
        {"N = 1\nY = Bump(N)\n", "N", "I4:2"},           // in and out
        {"Y = Outer(A)\n", "Y", "I4:5"},                 // a formula calling a formula
        {"Y = Same(Same(Same(A)))\n", "Y", "I4:4"},
        {"Nothing(T)\nY = 1\n", "T", "not stored"},      // an output not written stays
        // Left out: K is not passed in, so the formula finds it empty and the product Null;
        // an output left out is not read back.
        {"Y = Scaled(A, , T)\n", "Y", "EMPTY"},
        {"Y = Scaled(A, , T)\n", "T", "I4:8"},
        {"Y = Scaled(A, 2, )\n", "Y", "I4:8"},
        {"TagSetValue(D)\nY = 1\n", "D", "I4:1"},         // only suppressed when asked
    };
    for (const CallCase& c : cases) {
        ScriptRun run(c.script, withLibraries);
        EXPECT_EQ(run.message(), "") << c.script;
        EXPECT_EQ(run.stored(c.name), c.expected) << c.script;
        EXPECT_EQ(libraries().liveInstances(), 0) << c.script;
    }
}

TEST(FormulaCalls, RaiseTheirErrorsAndDropTheirInstances) {
    const CallCase cases[] = {
        {"Y = Missing(1)\n", "", "Formula \"Missing\" not found in any library at line 1"},
        {"Y = twice()\n", "", "Formula \"twice\" found in multiple libraries at line 1"},
        // Found while the formula's own script is bound, then reported by the caller.
        {"Y = Self()\n", "",
         "Recursive call to formula \"Self\" at line 1, in formula \"Self\" at line 1"},
        {"Y = Same(1, 2)\n", "", "Too many parameters passed to function \"Same\" at line 1"},
        {"Y = Scaled(1)\n", "", "Too few parameters passed to function \"Scaled\" at line 1"},
        {"Y = Same((1) := 2)\n", "", "Parameter name expected as left hand side of \":=\" at line 1"},
        {"Y = Same(Q := 2)\n", "",
         "Invalid parameter: Q (Error getting parameter \"Q\") at line 1"},
        {"Y = 1\nZ = Broken()\n", "",
         "Invalid REAL value: \"a\" at line 1, in formula \"Broken\" at line 2"},
        {"Y = Scaled(A, 2, A + 1)\n", "", "Expecting parameter, found"},
    };
    for (const CallCase& c : cases) {
        ScriptRun run(c.script, withLibraries);
        EXPECT_EQ(run.message().substr(0, std::string(c.expected).size()), c.expected)
            << c.script;
        EXPECT_EQ(libraries().liveInstances(), 0) << c.script;
    }
}

TEST(FormulaCalls, TagSetValueIsSuppressedOnlyForPositionalCalls) {
    for (const char* script : {"tagsetvalue(D)\nY = 1\n", "TAGSETVALUE(D)\nY = 1\n"}) {
        auto* host = new FakeCalculation;
        host->libraries = &libraries();
        execute_zentrel_exx(host, 0, script, 0, 1);
        EXPECT_EQ(host->message, "") << script;
        EXPECT_FALSE(host->has("D") && host->parameter("D").stores > 0) << script;
        host->Release();
    }
    auto* host = new FakeCalculation;
    host->libraries = &libraries();
    execute_zentrel_exx(host, 0, "TagSetValue(DONE := D)\n", 0, 1);
    EXPECT_EQ(host->message, "");
    EXPECT_EQ(host->parameter("D").stores, 1);
    host->Release();
    EXPECT_EQ(libraries().liveInstances(), 0);
}

// The return value carries the formula's quality: the worst input level, which presets it.
TEST(FormulaCalls, TheWorstInputLevelPresetsTheResultsQuality) {
    ScriptRun run("Y = Scaled(A, B, T)\n", [](FakeCalculation& host) {
        withLibraries(host);
        host.parameter("A").held.level = 0;
        host.parameter("A").held.status = -1;
        testing_support::setInteger(host.parameter("B"), 2);
        host.parameter("B").held.level = 1;
        host.parameter("B").held.status = -3;
    });
    EXPECT_EQ(run.message(), "");
    EXPECT_EQ(run.quality("Y"), "level 1 status -3");
    EXPECT_EQ(run.quality("T"), "level 0 status -1");
    // What the formula returns keeps the time and quality it gave the return value.
    ScriptRun same("Y = Same(A)\n", [](FakeCalculation& host) {
        withLibraries(host);
        host.parameter("A").held.level = 0;
        host.parameter("A").held.status = -1;
        host.parameter("A").held.timestamp = 45000.5;
    });
    EXPECT_EQ(same.message(), "");
    EXPECT_EQ(same.stored("Y"), "I4:4");
    EXPECT_EQ(same.quality("Y"), "level 0 status -1");
    EXPECT_EQ(same.host().parameter("Y").held.timestamp, 45000.5);
}

}  // namespace

namespace {

// What a run asked the host and its formulas, in order, and what it stored.
struct RunRecord {
    std::vector<std::string> requests;
    std::vector<std::string> formulaCalls;
    std::string message;
    std::string stored;

    bool operator==(const RunRecord& other) const {
        return requests == other.requests && formulaCalls == other.formulaCalls &&
               message == other.message && stored == other.stored;
    }
};

RunRecord recordRun(const std::string& script, FormulaLibraries& formulas,
                    const std::vector<std::string>& outputs) {
    RunRecord record;
    formulas.calls = &record.formulaCalls;
    {
        ScriptRun run(script, [&](FakeCalculation& host) {
            host.libraries = &formulas;
            testing_support::setInteger(host.parameter("A"), 4);
            testing_support::setInteger(host.parameter("N"), 1);
        });
        record.requests = run.host().requests;
        record.message = run.message();
        for (const std::string& name : outputs) record.stored += name + "=" + run.stored(name) + " ";
    }
    formulas.calls = nullptr;
    EXPECT_EQ(formulas.liveInstances(), 0) << script;
    return record;
}

// On a thread of its own, whose store holds nothing: the script is parsed and bound afresh.
RunRecord recordFreshRun(const std::string& script, FormulaLibraries& formulas,
                         const std::vector<std::string>& outputs) {
    RunRecord record;
    std::thread([&] { record = recordRun(script, formulas, outputs); }).join();
    return record;
}

}  // namespace

// A kept script asks the host and the formulas what a fresh run asks, in the same order, and
// stores the same; the formulas it calls are found again at its every run.
TEST(FormulaCalls, AKeptRunAsksWhatAFreshRunAsks) {
    FormulaLibraries formulas;
    formulas.add(0, scaled());
    formulas.add(0, {"Bump", "N = N + 1\nReturnValue = 0\n", {{"N", kDirectionInputOutput}}});
    const std::vector<std::string> outputs{"Y", "T", "N", "Z"};
    const std::string scripts[] = {
        "Y = Scaled(A, 2, T)\nZ = Bump(N) + Scaled(X := A, K := N)\n",
        "Y = Scaled(A, 2, T) + Scaled(A, , )\n",
        "Y = Missing(A)\n",  // the error of a run that binds, every time
    };
    for (const std::string& script : scripts) {
        const RunRecord fresh = recordFreshRun(script, formulas, outputs);
        EXPECT_FALSE(fresh.formulaCalls.empty()) << script;
        for (int run = 0; run < 3; ++run) {
            EXPECT_TRUE(recordRun(script, formulas, outputs) == fresh) << script << " run " << run;
        }
    }
}

// A formula whose parameters changed since the script was bound: the kept script is bound
// afresh and runs as a fresh one does. What its replay asked before it met the change, the
// host is asked again by the fresh binding.
TEST(FormulaCalls, AKeptScriptIsBoundAfreshWhenItsFormulasChange) {
    FormulaLibraries formulas;
    hostkit::FormulaState& changing = formulas.add(
        0, {"G", "ReturnValue = X\nY = X * 10\n", {{"X", kDirectionInput}, {"Y", kDirectionOutput}}});
    const std::string script = "R = G(A, B)\n";
    const std::vector<std::string> outputs{"R", "B"};
    const RunRecord first = recordRun(script, formulas, outputs);
    EXPECT_EQ(first.stored, "R=I4:4 B=I4:40 ");
    EXPECT_TRUE(recordRun(script, formulas, outputs) == first);
    struct Change {
        SHORT direction;
        const char* script;
        const char* stored;
    };
    // B, an input now, is Null at the host.
    for (const Change& change : {Change{kDirectionInput, "ReturnValue = X + Y\n", "R=EMPTY B=not stored "},
                                 Change{kDirectionOutput, "ReturnValue = X\nY = X * 10\n", "R=I4:4 B=I4:40 "}}) {
        changing.formula.parameters[1].direction = change.direction;
        changing.formula.script = change.script;
        const RunRecord kept = recordRun(script, formulas, outputs);
        EXPECT_EQ(kept.message, "");
        EXPECT_EQ(kept.stored, change.stored);
        const RunRecord fresh = recordFreshRun(script, formulas, outputs);
        EXPECT_EQ(kept.stored, fresh.stored);
        ASSERT_GT(kept.formulaCalls.size(), fresh.formulaCalls.size());
        EXPECT_TRUE(std::equal(fresh.formulaCalls.rbegin(), fresh.formulaCalls.rend(),
                               kept.formulaCalls.rbegin()));
        EXPECT_TRUE(recordRun(script, formulas, outputs) == fresh);  // kept again, as bound now
    }
}
