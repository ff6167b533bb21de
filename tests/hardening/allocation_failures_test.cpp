// Every allocation a run makes, made to fail in turn: for each allocation of a clean run (the
// library's, the platform layer's and the host's), on a script parsed afresh and on a kept
// one, the run either copes and stores what a clean run stores, or reports Memory Full and
// stores nothing (a host that fails may report what it likes); no reference, object or block
// is left behind, and the next run on the thread is clean.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <ostream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "hardening/failing_allocations.h"
#include "hostkit/automation_host.h"
#include "hostkit/formula_host.h"
#include "support/on_windows.h"
#include "support/scaled_formula.h"
#include "zentrel/zentrel.h"

namespace {

using failing_allocations::Plan;

struct Case {
    const char* name;
    const char* script;
};
void PrintTo(const Case& given, std::ostream* out) { *out << given.name; }

const Case kCases[] = {
    {"plain",
     "X = A * 2 + 1\nT = \"level \" & X\nIF X > 5 THEN\nY = T & \"!\"\nELSE\nY = 0\nENDIF\n"},
    {"loops",
     "S = 0\nFOR I = 1 TO 20\nS = S + I * A\nNEXT\nT = \"\"\nFOR I = 1 TO 6\nT = T & \"ab\"\n"
     "NEXT\nY = T & S\n"},
    {"formulas", "X = Scaled(A, 2, T) + 1\nY = Scaled(X := A, K := 3)\n"},
    {"objects",
     "X = OBJ.Value + A\nOBJ.Value = X\nLIST[2] = X * 2\nY = LIST[2] + LIST[1]\n"
     "S = OBJ.Sum(1, 2)\nT = OBJ.Name & LIST[3]\n"},
};

const char* const kNames[] = {"A", "X", "Y", "Z", "T", "S", "I", "OBJ", "LIST", "{REC}:{FLD}"};

// What the host's parameters hold: value, level and status of each.
using Snapshot = std::map<std::string, std::string>;

// A host with formulas and objects, made afresh for each run; its calculation is a kit
// instance whose parameters stand for the scripts' names.
class World {
public:
    World() {
        libraries_.add(0, testing_support::scaledFormula());
        auto state = std::make_shared<hostkit::FormulaState>();
        state->formula.name = "Main";
        for (const char* name : kNames) {
            state->formula.parameters.push_back({name, kDirectionInput});
        }
        calculation_ = new hostkit::FormulaInstance(state, &libraries_);
        object_ = new hostkit::PropertyObject(census_);
        object_->value = hostkit::Variant::i4(5);
        auto* element = new hostkit::HostValue(census_, hostkit::Variant::r8(1.5));
        // Longer than a short text's buffer, so that taking it allocates.
        auto* text = new hostkit::HostValue(
            census_, hostkit::Variant::text(" and a text longer than a short one"));
        list_ = new hostkit::ValueList(census_, {hostkit::Variant::i4(1),
                                                 hostkit::Variant::object(element),
                                                 hostkit::Variant::object(text)});
        element->Release();
        text->Release();
        set("A", hostkit::Variant::i4(4));
        set("OBJ", hostkit::Variant::object(object_));
        set("LIST", hostkit::Variant::object(list_));
    }
    ~World() { releaseAll(); }
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // The run's error message, empty for a clean run.
    std::string run(const char* script) {
        execute_zentrel_exx(calculation_, 0, script, 0, 0);
        return calculation_->message;
    }
    // A simple calculation of the script: its parameters as listed, A set and X read back, or
    // the error its parse reported; the handle freed. The plan is armed for the calls only.
    std::string simpleCalculation(const char* script, Plan* plan = nullptr) {
        auto exported = [plan](auto call) {
            const failing_allocations::Armed armed(plan);
            return call();
        };
        int32_t handle = 0;
        exported([&] { return (parse_simple_calc3(calculation_, script, &handle, 0), 0); });
        if (handle == 0 || !calculation_->message.empty()) {
            exported([&] { return (free_simple_calc(handle), 0); });
            return "handle " + std::to_string(handle) + ": " + calculation_->message;
        }
        std::string listed;
        char name[ZENTREL_NAME_BUFFER_SIZE], record[ZENTREL_RECORD_BUFFER_SIZE],
            field[ZENTREL_FIELD_BUFFER_SIZE];
        int32_t length = 0, usage = 0;
        double offset = 0;
        for (;;) {
            exported([&] {
                return (next_parameter3(handle, name, record, field, &length, &usage, &offset), 0);
            });
            if (length == 0) break;
            listed += std::string(name) + " " + std::to_string(usage) + ";";
        }
        VARIANT value;
        VariantInit(&value);
        value.vt = VT_I4;
        value.lVal = 7;
        const int32_t set = exported([&] { return set_param_value(handle, "A", value, 0, 0); });
        int16_t status = 0, level = 0;
        const int32_t got =
            exported([&] { return get_param_value(handle, "A", &value, &status, &level); });
        listed += " set " + std::to_string(set) + " get " + std::to_string(got) + " " +
                  std::to_string(value.vt) + ":" + std::to_string(value.lVal);
        VariantClear(&value);
        exported([&] { return (free_simple_calc(handle), 0); });
        return listed;
    }
    Snapshot snapshot() const {
        Snapshot held;
        for (const hostkit::Parameter* parameter : calculation_->parameters) {
            held[parameter->name] = render(*parameter);
        }
        return held;
    }
    // References left on the parameters beyond the calculation's own.
    int extraReferences() const {
        int extra = 0;
        for (const hostkit::Parameter* parameter : calculation_->parameters) {
            extra += static_cast<int>(parameter->references()) - 1;
        }
        return extra;
    }
    // Objects and formula instances still alive once the world is gone.
    static void expectNothingLeft(World* world, const std::string& where) {
        hostkit::Census& census = world->census_;
        hostkit::FormulaLibraries& libraries = world->libraries_;
        EXPECT_EQ(world->extraReferences(), 0) << where;
        EXPECT_EQ(world->calculation_->references(), 1u) << where;
        world->releaseAll();
        EXPECT_EQ(census.alive(), 0) << where;
        EXPECT_EQ(libraries.liveInstances(), 0) << where;
    }

private:
    void releaseAll() {
        if (calculation_ != nullptr) calculation_->Release();
        if (object_ != nullptr) object_->Release();
        if (list_ != nullptr) list_->Release();
        calculation_ = nullptr;
        object_ = nullptr;
        list_ = nullptr;
    }
    void set(const char* name, hostkit::Variant value) {
        for (hostkit::Parameter* parameter : calculation_->parameters) {
            if (parameter->name != name) continue;
            VariantClear(&parameter->value);
            VariantCopy(&parameter->value, const_cast<VARIANT*>(&value.get()));
        }
    }
    static std::string render(const hostkit::Parameter& parameter) {
        const VARIANT& v = parameter.value;
        std::string text = std::to_string(v.vt) + ":";
        char number[64];
        switch (v.vt) {
        case VT_I4: text += std::to_string(v.lVal); break;
        case VT_R8:
            std::snprintf(number, sizeof number, "%a", v.dblVal);
            text += number;
            break;
        case VT_BSTR: text += ansiFromBstr(v.bstrVal); break;
        default: break;
        }
        return text + " level " + std::to_string(parameter.level) + " status " +
               std::to_string(parameter.status);
    }

    hostkit::FormulaLibraries libraries_;
    hostkit::Census census_;
    hostkit::FormulaInstance* calculation_ = nullptr;
    hostkit::PropertyObject* object_ = nullptr;
    hostkit::ValueList* list_ = nullptr;
};

struct Outcome {
    std::string message;
    Snapshot before, after;
};

// One run in a world of its own, with the plan armed for its export call only.
Outcome runArmed(const char* script, Plan& plan) {
    auto* world = new World;
    Outcome outcome;
    outcome.before = world->snapshot();
    {
        const failing_allocations::Armed armed(plan);
        outcome.message = world->run(script);
    }
    outcome.after = world->snapshot();
    World::expectNothingLeft(world, "allocation " + std::to_string(plan.failAt));
    delete world;
    return outcome;
}

Snapshot cleanRun(const char* script) {
    World world;
    EXPECT_EQ(world.run(script), "");
    return world.snapshot();
}

// Memory Full, in the script or in a formula it called; any script error.
const std::regex kMemoryFull(
    "Memory Full( at line [0-9]+)?(, in formula \"[A-Za-z]+\" at line [0-9]+)*");
const std::regex kScriptError(".* at line [0-9]+");

void expectSound(const Outcome& outcome, const Plan& plan, const Snapshot& clean,
                 const std::string& where) {
    // Past the count of this run (a thread's lists grown by an earlier one), nothing failed.
    if (plan.struckInHost) {
        // The host failed: a report of its failure, or one of the library's texts.
        EXPECT_TRUE(outcome.message.empty() || std::regex_match(outcome.message, kScriptError) ||
                    std::regex_match(outcome.message, kMemoryFull))
            << where << ": " << outcome.message;
        return;
    }
    if (outcome.message.empty() || !plan.struck) {
        EXPECT_EQ(outcome.message, "") << where;
        EXPECT_EQ(outcome.after, clean) << where << ": a clean run stored otherwise";
        return;
    }
    EXPECT_TRUE(std::regex_match(outcome.message, kMemoryFull)) << where << ": " << outcome.message;
    EXPECT_EQ(outcome.after, outcome.before) << where << ": a failed run stored";
}

int reportedParts() {
    return testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
}

// On a thread of its own, which keeps no script before it and frees what it kept at its end.
template <typename Work>
void onFreshThread(Work work) {
    std::thread thread(work);
    thread.join();
}

class AllocationFailures : public testing::TestWithParam<Case> {};

TEST_P(AllocationFailures, OfAFreshRunEndInMemoryFullOrACleanRun) {
    SKIP_ON_WINDOWS("operator new is replaced in the test program; the DLL has its own");
    const char* script = GetParam().script;
    Snapshot clean;
    Plan counting;
    onFreshThread([&] {
        clean = cleanRun(script);
        cleanRun(script);  // whatever a thread allocates once, before the blocks are counted
    });
    onFreshThread([&] { runArmed(script, counting); });
    ASSERT_GT(counting.count, 10);
    for (long n = 1; n <= counting.count; ++n) {
        const std::string where = std::string(GetParam().name) + " allocation " + std::to_string(n);
        const int64_t liveBefore = failing_allocations::liveBlocks();
        const int partsBefore = reportedParts();
        onFreshThread([&] {
            Plan plan;
            plan.failAt = n;
            const Outcome outcome = runArmed(script, plan);
            expectSound(outcome, plan, clean, where);
            EXPECT_EQ(cleanRun(script), clean) << where << ": the next run";
        });
        // A failure reported in the thread holds blocks of its own.
        if (reportedParts() == partsBefore) {
            EXPECT_EQ(failing_allocations::liveBlocks(), liveBefore) << where << ": blocks left";
        }
    }
}

TEST_P(AllocationFailures, OfAKeptRunEndInMemoryFullOrACleanRun) {
    SKIP_ON_WINDOWS("operator new is replaced in the test program; the DLL has its own");
    const char* script = GetParam().script;
    onFreshThread([&] {
        const Snapshot clean = cleanRun(script);
        Plan counting;
        runArmed(script, counting);
        ASSERT_GT(counting.count, 10);
        for (long n = 1; n <= counting.count; ++n) {
            const std::string where =
                std::string(GetParam().name) + " kept, allocation " + std::to_string(n);
            // Kept again by a clean run, whatever the last failure did to it.
            ASSERT_EQ(cleanRun(script), clean) << where << ": the run before";
            Plan plan;
            plan.failAt = n;
            const Outcome outcome = runArmed(script, plan);
            expectSound(outcome, plan, clean, where);
        }
    });
}

// A simple calculation, parsed, listed, set and read, each allocation failing in turn: the
// same listing as a clean one, or no handle and Memory Full; the calculation's references all
// given back by the free.
TEST(AllocationFailuresOfSimpleCalculations, EndInMemoryFullOrTheCleanListing) {
    SKIP_ON_WINDOWS("operator new is replaced in the test program; the DLL has its own");
    const char* script = "X = A * 2\nY = X & \"t\"\nZ = {REC}:{FLD} + 1\n";
    onFreshThread([&] {
        std::string clean;
        {
            World world;
            clean = world.simpleCalculation(script);
        }
        ASSERT_EQ(clean.find("handle"), std::string::npos) << clean;
        Plan counting;
        {
            World world;
            world.simpleCalculation(script, &counting);
        }
        ASSERT_GT(counting.count, 3);
        for (long n = 1; n <= counting.count; ++n) {
            const std::string where = "simple calculation, allocation " + std::to_string(n);
            auto* world = new World;
            Plan plan;
            plan.failAt = n;
            const std::string outcome = world->simpleCalculation(script, &plan);
            if (!plan.struck || outcome.find("handle") == std::string::npos) {
                EXPECT_TRUE(plan.struckInHost || outcome == clean) << where << ": " << outcome;
            } else if (!plan.struckInHost) {
                EXPECT_TRUE(std::regex_match(outcome.substr(outcome.find(": ") + 2), kMemoryFull))
                    << where << ": " << outcome;
            }
            World::expectNothingLeft(world, where);
            delete world;
        }
    });
}

INSTANTIATE_TEST_SUITE_P(Scripts, AllocationFailures, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& given) {
                             return std::string(given.param.name);
                         });

}  // namespace
