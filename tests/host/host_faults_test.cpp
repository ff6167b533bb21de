// Every call a run makes on formulas and objects, made to fail in turn: for each call of a
// clean run, and each way a host can fail it (an error, an answer of nothing, an exception),
// the run ends with a script error or copes, and leaves no reference, instance or object
// behind.
#include <gtest/gtest.h>

#include <initializer_list>
#include <regex>
#include <string>

#include "host/run_test_helpers.h"
#include "hostkit/automation_host.h"
#include "hostkit/fault_plan.h"
#include "support/on_windows.h"
#include "support/scaled_formula.h"

namespace {

using hostkit::FaultPlan;
using testing_support::FakeCalculation;
using testing_support::ScriptRun;

const char* const kScript =
    "X = Scaled(A, 2, T) + OBJ.Value\n"
    "Y = Scaled(X := A, K := OBJ.Sum(1, 2))\n"
    "OBJ.Value = X\n"
    "LIST[2] = Y\n"
    "Z = LIST[2] + LIST[1]\n"
    "OBJ.Reset()\n";

struct Outcome {
    std::string message;
    int objectsLeft;
    int instancesLeft;
};

Outcome runWith(FaultPlan& plan) {
    hostkit::FormulaLibraries formulas;
    formulas.add(0, testing_support::scaledFormula());
    hostkit::Census census;
    auto* object = new hostkit::PropertyObject(census);
    object->value = hostkit::Variant::i4(5);
    auto* element = new hostkit::HostValue(census, hostkit::Variant::r8(1.5));
    auto* list = new hostkit::ValueList(
        census, {hostkit::Variant::i4(1), hostkit::Variant::object(element)});
    element->Release();
    Outcome outcome;
    {
        const hostkit::FaultPlanInUse faults(plan);
        ScriptRun run(kScript, [&](FakeCalculation& host) {
            host.libraries = &formulas;
            testing_support::setInteger(host.parameter("A"), 4);
            for (auto [name, held] : {std::pair{"OBJ", static_cast<IDispatch*>(object)},
                                      std::pair{"LIST", static_cast<IDispatch*>(list)}}) {
                VARIANT& value = host.parameter(name).held.value;
                value.vt = VT_DISPATCH;
                value.pdispVal = held;
                held->AddRef();
            }
        });
        outcome.message = run.message();
    }
    object->Release();
    list->Release();
    outcome.objectsLeft = census.alive();
    outcome.instancesLeft = formulas.liveInstances();
    return outcome;
}

// Makes every call of the clean run fail in turn, each way.
void failEveryCall(std::initializer_list<FaultPlan::Way> ways) {
    FaultPlan counting;
    const Outcome clean = runWith(counting);
    ASSERT_EQ(clean.message, "");
    ASSERT_EQ(clean.objectsLeft, 0);
    ASSERT_EQ(clean.instancesLeft, 0);
    const long calls = counting.calls;
    ASSERT_GT(calls, 50);
    // A script error's report: one of the library's texts, and the line.
    const std::regex reported(".* at line [0-9]+");
    for (FaultPlan::Way way : ways) {
        for (long n = 1; n <= calls; ++n) {
            FaultPlan plan;
            plan.failAt = n;
            plan.way = way;
            const Outcome outcome = runWith(plan);
            const std::string where = "call " + std::to_string(n) + " way " +
                                      std::to_string(static_cast<int>(way));
            EXPECT_TRUE(outcome.message.empty() || std::regex_match(outcome.message, reported))
                << where << ": " << outcome.message;
            EXPECT_EQ(outcome.objectsLeft, 0) << where;
            EXPECT_EQ(outcome.instancesLeft, 0) << where;
        }
    }
}

TEST(HostFaults, EveryCallOfFormulasAndObjectsMayFail) {
    failEveryCall({FaultPlan::Way::Fail, FaultPlan::Way::GiveNothing});
}

TEST(HostFaults, EveryCallOfFormulasAndObjectsMayThrow) {
    SKIP_ON_WINDOWS(ZENTREL_NO_CROSS_MODULE_EXCEPTIONS);
    failEveryCall({FaultPlan::Way::Throw});
}

}  // namespace
