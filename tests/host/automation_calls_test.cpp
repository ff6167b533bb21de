// Automation objects through the run entry, against the host kit's objects: what each member
// and element access passes the object, what the script gets back, the errors and their
// texts, and after each run, success or failure, no reference taken left outstanding.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "host/run_test_helpers.h"
#include "hostkit/automation_host.h"
#include "support/on_windows.h"

namespace {

using hostkit::Census;
using hostkit::FailingObject;
using hostkit::HostValue;
using hostkit::PropertyObject;
using hostkit::ValueList;
using hostkit::Variant;
using testing_support::FakeCalculation;
using testing_support::ScriptRun;

void holdObject(FakeCalculation& host, const char* name, IDispatch* object) {
    VARIANT& held = host.parameter(name).held.value;
    VariantClear(&held);
    held.vt = VT_DISPATCH;
    held.pdispVal = object;
    object->AddRef();
}

// The objects a script sees: OBJ, LIST of 10, a host value, no object and a text, and FAIL.
struct Objects {
    Census census;
    PropertyObject* object = new PropertyObject(census);
    HostValue* element = new HostValue(census, Variant::r8(2.5), 1, -3, 100);
    ValueList* list = nullptr;
    FailingObject* failing = new FailingObject(census);

    Objects() {
        object->value = Variant::i4(7);
        list = new ValueList(census, {Variant::i4(10), Variant::object(element),
                                      Variant::object(nullptr), Variant::text("t")});
    }
    ~Objects() {
        for (IDispatch* held : {static_cast<IDispatch*>(object), static_cast<IDispatch*>(list),
                                static_cast<IDispatch*>(failing)}) {
            held->Release();
        }
        element->Release();
        EXPECT_EQ(census.alive(), 0);
    }
    void hand(FakeCalculation& host) {
        holdObject(host, "OBJ", object);
        holdObject(host, "LIST", list);
        holdObject(host, "FAIL", failing);
        testing_support::setInteger(host.parameter("A"), 4);
    }
    // Once the run is over, each object is held by the test and its host parameter only, and
    // the element by the list and the test.
    void expectNothingOutstanding(const std::string& script) const {
        EXPECT_EQ(object->references(), 2u) << script;
        EXPECT_EQ(list->references(), 2u) << script;
        EXPECT_EQ(failing->references(), 2u) << script;
        EXPECT_EQ(element->references(), 2u) << script;
    }
};

struct ReadCase {
    const char* script;
    const char* stored;   // X's value
    const char* quality;  // X's
};

TEST(AutomationCalls, ReadMembersAndElements) {
    const ReadCase cases[] = {
        {"X = OBJ.Value\n", "I4:7", "level -1 status -2"},
        {"X = OBJ.value + 1\n", "I4:8", "level -1 status -2"},
        {"X = OBJ.Sum(1, 3, )\n", "R8:4", "level -1 status -2"},
        {"X = OBJ.Sum(A, A * 2)\n", "R8:12", "level -1 status -2"},
        {"X = LIST[1]\n", "I4:10", "level -1 status -2"},
        {"X = LIST[2]\n", "R8:2.5", "level 1 status -3"},  // the host value's own quality
        {"X = LIST[2.9]\n", "R8:2.5", "level 1 status -3"},
        {"X = LIST[A - 3] * 2\n", "I4:20", "level -1 status -2"},
        {"X = LIST[4]\n", "BSTR:t", "level -1 status -2"},
    };
    for (const ReadCase& c : cases) {
        Objects objects;
        {
            ScriptRun run(c.script, [&](FakeCalculation& host) { objects.hand(host); });
            EXPECT_EQ(run.message(), "") << c.script;
            EXPECT_EQ(run.stored("X"), c.stored) << c.script;
            EXPECT_EQ(run.quality("X"), c.quality) << c.script;
            objects.expectNothingOutstanding(c.script);
        }
    }
}

TEST(AutomationCalls, PassArgumentsLastToFirstWithTheMissingOnesMarked) {
    Objects objects;
    ScriptRun run("X = OBJ.Sum(1, 3, )\nOBJ.Reset()\n",
                  [&](FakeCalculation& host) { objects.hand(host); });
    ASSERT_EQ(run.message(), "");
    const auto& calls = objects.object->invocations;
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].argumentText(), "ERROR:0x80020004, I4:3, I4:1");
    EXPECT_EQ(calls[0].flags, DISPATCH_METHOD | DISPATCH_PROPERTYGET);
    EXPECT_EQ(calls[0].locale, 0x800u);
    EXPECT_TRUE(calls[0].gaveResult);
    EXPECT_FALSE(calls[1].gaveResult);  // a method called as a statement
    EXPECT_EQ(objects.object->resets, 1);
    objects.expectNothingOutstanding("Sum and Reset");
}

TEST(AutomationCalls, AssignMembersAndElements) {
    {
        Objects objects;
        ScriptRun run("OBJ.Value = A * 2\nOBJ.Item(2) = 9\nOBJ.Child = LIST\n",
                      [&](FakeCalculation& host) { objects.hand(host); });
        ASSERT_EQ(run.message(), "");
        EXPECT_EQ(hostkit::describe(objects.object->value.get()), "I4:8");
        EXPECT_EQ(hostkit::describe(objects.object->items[1].get()), "I4:9");
        const auto& calls = objects.object->invocations;
        ASSERT_EQ(calls.size(), 3u);
        EXPECT_EQ(calls[0].flags, DISPATCH_PROPERTYPUT);
        EXPECT_EQ(calls[1].argumentText(), "I4:9, I4:2");  // the value, then the index
        EXPECT_EQ(calls[2].flags, DISPATCH_PROPERTYPUTREF);  // an object: by reference
        ASSERT_EQ(calls[2].namedIds.size(), 1u);
        EXPECT_EQ(calls[2].namedIds[0], DISPID_PROPERTYPUT);
        // The child holds the list now: one reference more.
        EXPECT_EQ(objects.list->references(), 3u);
        objects.object->child = Variant::object(nullptr);
        objects.expectNothingOutstanding("assignments");
    }
    {
        // An element that is a host value takes the value with its quality and time, and the
        // list is not asked to put anything.
        Objects objects;
        ScriptRun run("LIST[2] = A\nLIST[1] = 3\n", [&](FakeCalculation& host) {
            objects.hand(host);
            host.parameter("A").held.level = 0;
            host.parameter("A").held.status = -1;
            host.parameter("A").held.timestamp = 45000.5;
        });
        ASSERT_EQ(run.message(), "");
        EXPECT_EQ(hostkit::describe(objects.element->value.get()), "I4:4");
        EXPECT_EQ(objects.element->level, 0);
        EXPECT_EQ(objects.element->status, -1);
        EXPECT_EQ(objects.element->timestamp, 45000.5);
        EXPECT_EQ(objects.element->puts,
                  (std::vector<std::string>{"Value", "Level", "Status", "Timestamp"}));
        const auto& calls = objects.list->invocations;
        ASSERT_EQ(calls.size(), 3u);  // two reads of the element, one put of element 1
        EXPECT_EQ(calls[2].flags, DISPATCH_PROPERTYPUT);
        EXPECT_EQ(calls[2].argumentText(), "I4:3, I4:1");
        objects.expectNothingOutstanding("element writes");
    }
    {
        // An object put into an element goes by the default member's plain put, and an element
        // that is no object at all (a null VT_DISPATCH) is put into the same way.
        Objects objects;
        ScriptRun run("LIST[1] = OBJ\nLIST[3] = 2\n",
                      [&](FakeCalculation& host) { objects.hand(host); });
        ASSERT_EQ(run.message(), "");
        const auto& calls = objects.list->invocations;
        ASSERT_EQ(calls.size(), 4u);
        EXPECT_EQ(calls[1].flags, DISPATCH_PROPERTYPUT);
        EXPECT_EQ(calls[1].argumentText(), "DISPATCH, I4:1");
        EXPECT_EQ(calls[3].flags, DISPATCH_PROPERTYPUT);
        EXPECT_EQ(calls[3].argumentText(), "I4:2, I4:3");
        EXPECT_EQ(objects.object->references(), 3u);  // the list's element holds it now
        objects.list->elements[0] = Variant::i4(0);
        objects.expectNothingOutstanding("an object into an element");
    }
}

struct ErrorCase {
    const char* script;
    const char* message;
};

TEST(AutomationCalls, RaiseTheirErrorsAndReleaseWhatTheyTook) {
    const ErrorCase cases[] = {
        {"X = A.Value\n", "Object expected when reading property \"Value\" at line 1"},
        {"A.Value = OBJ\n", "Object expected when writing property \"Value\" at line 1"},
        {"X = A[1]\n", "Array Expected at line 1"},
        {"A[1] = 2\n", "Array Expected at line 1"},
        {"X = OBJ.Missing\n", "Property or method \"Missing\" not found at line 1"},
        {"X = LIST[3]\n", "Error getting array value: Not Calc Value at line 1"},
        {"X = LIST[9]\n",
         "Error getting array property \"<default>\": Unknown error from IDispatch:Invoke at "
         "line 1"},
        {"X = LIST[\"a\"]\n", "Invalid INTEGER value: \"a\" at line 1"},
        {"X = LIST[NULL]\n", "Expecting \"INT\" expression, found \"NULL\" at line 1"},
        {"LIST[NULL] = 1\n", "Expecting \"INT\" expression, found \"NULL\" at line 1"},
        {"X = OBJ.Enabled\n", "Error converting property \"Enabled\" value at line 1"},
        {"OBJ.Name = 1\n",
         "Error writing property \"Name\": DISP_E_MEMBERNOTFOUND: The requested member does not "
         "exist, or the call to Invoke tried to set the value of a read-only property. at line 1"},
        {"X = OBJ.Sum(1, \"a\")\n", "Error reading property \"Sum\": Data type mismatch at line 1"},
        {"X = OBJ.Sum(1)\n",
         "Error reading property \"Sum\": The number of arguments passed is different from the "
         "number of arguments accepted by the method or property. at line 1"},
        {"X = OBJ.Sum(, 1)\n", "Error reading property \"Sum\": A required parameter was omitted. at line 1"},
        {"X = OBJ.Value.Value\n", "Object expected when reading property \"Value\" at line 1"},
    };
    for (const ErrorCase& c : cases) {
        Objects objects;
        ScriptRun run(c.script, [&](FakeCalculation& host) { objects.hand(host); });
        EXPECT_EQ(run.message(), c.message) << c.script;
        objects.expectNothingOutstanding(c.script);
    }
    // OBJ.Enabled() as a statement asks for no result, so nothing is converted.
    Objects objects;
    ScriptRun run("OBJ.Enabled()\n", [&](FakeCalculation& host) { objects.hand(host); });
    EXPECT_EQ(run.message(), "");
}

struct FailureCase {
    FailingObject::Way way;
    HRESULT result;
    const char* script;
    const char* message;
};

void expectReports(std::initializer_list<FailureCase> cases) {
    for (const FailureCase& c : cases) {
        Objects objects;
        objects.failing->way = c.way;
        objects.failing->failure = c.result;
        FailingObject::resetDeferredFillIns();
        ScriptRun run(c.script, [&](FakeCalculation& host) { objects.hand(host); });
        EXPECT_EQ(run.message(), c.message) << c.script;
        const bool deferred = c.way == FailingObject::Way::Deferred ||
                              c.way == FailingObject::Way::DeferredNothing;
        EXPECT_EQ(FailingObject::deferredFillIns(), deferred ? 1 : 0) << c.script;
        objects.expectNothingOutstanding(c.script);
    }
}

TEST(AutomationCalls, ReportAnObjectsFailuresInItsOwnWords) {
    using Way = FailingObject::Way;
    expectReports({
        {Way::Exception, S_OK, "X = FAIL.M\n",
         "Error reading property \"M\": The host object failed at line 1"},
        {Way::Exception, S_OK, "FAIL.M = 1\n",
         "Error writing property \"M\": The host object failed at line 1"},
        {Way::Deferred, S_OK, "X = FAIL.M\n",
         "Error reading property \"M\": The host object failed later at line 1"},
        {Way::DeferredNothing, S_OK, "X = FAIL.M\n",
         "Error reading property \"M\": Deferred fill in failed at line 1"},
        {Way::Result, DISP_E_TYPEMISMATCH, "X = FAIL[1]\n",
         "Error getting array property \"<default>\": Parameter 1, data type mismatch at line 1"},
        {Way::Result, DISP_E_OVERFLOW, "FAIL[1] = 2\n",
         "Error getting array property \"<default>\": DISP_E_OVERFLOW: One of the arguments in "
         "rgvarg could not be coerced to the specified type. at line 1"},
    });
}

TEST(AutomationCalls, TrapAnObjectsExceptions) {
    SKIP_ON_WINDOWS(ZENTREL_NO_CROSS_MODULE_EXCEPTIONS);
    using Way = FailingObject::Way;
    expectReports({
        {Way::ThrowRuntimeError, S_OK, "X = FAIL.M\n",
         "Trapped exception while executing property get at line 1"},
        {Way::ThrowInt, S_OK, "FAIL.M = OBJ\n",
         "Trapped exception while executing property put at line 1"},
        {Way::ThrowInt, S_OK, "X = FAIL[2]\n",
         "Trapped exception while executing method call at line 1"},
        {Way::ThrowRuntimeError, S_OK, "FAIL.M(1, 2)\n",
         "Trapped exception while executing property get at line 1"},
    });
}

// An object's property in a formula's output position binds as a target, and receives
// nothing: only a parameter or a tag takes what a formula wrote.
TEST(AutomationCalls, AFormulaOutputToAPropertyReceivesNothing) {
    hostkit::FormulaLibraries formulas;
    formulas.add(0, {"Half", "ReturnValue = X\nH = X / 2\n",
                     {{"X", kDirectionInput}, {"H", kDirectionOutput}}});
    Objects objects;
    ScriptRun run("Y = Half(A, OBJ.Value)\n", [&](FakeCalculation& host) {
        objects.hand(host);
        host.libraries = &formulas;
    });
    EXPECT_EQ(run.message(), "");
    EXPECT_EQ(run.stored("Y"), "I4:4");
    EXPECT_EQ(hostkit::describe(objects.object->value.get()), "I4:7");
    EXPECT_TRUE(objects.object->invocations.empty());
    EXPECT_EQ(formulas.liveInstances(), 0);
    objects.expectNothingOutstanding("an output to a property");
}

// A kept script runs its objects' code again as the first run did, with the references of
// each run dropped at its end.
TEST(AutomationCalls, AKeptScriptUsesItsObjectsAsAFreshOneDoes) {
    Objects objects;
    const char* script = "X = OBJ.Sum(LIST[1], LIST[2])\nOBJ.Value = X\n";
    for (int i = 0; i < 3; ++i) {
        ScriptRun run(script, [&](FakeCalculation& host) { objects.hand(host); });
        EXPECT_EQ(run.message(), "");
        EXPECT_EQ(run.stored("X"), "R8:12.5");
        objects.expectNothingOutstanding(script);
    }
    EXPECT_EQ(objects.object->invocations.size(), 6u);
}

}  // namespace
