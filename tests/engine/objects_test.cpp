// A document's automation objects in the engine: what a script reads from and writes to them,
// their document form and its errors, and the references a run leaves: after every run, clean
// or failed, each object is held by its parameter alone, and none is left once the calculation
// goes.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "calculation_document.h"
#include "ole_date.h"

namespace {

using namespace engine;
using json = nlohmann::ordered_json;

// After the last test of the program, no object the engine made is left alive.
class NoObjectLeft : public testing::Environment {
public:
    // Runs after all tests, so it also catches an object that outlived the test that made it.
    void TearDown() override { EXPECT_EQ(objectCensus().alive(), 0); }
};
// The variable exists so that the registration runs during static initialization, before the tests
// start. Googletest takes ownership of the environment, so it is not deleted here.
const testing::Environment* const kAudit = testing::AddGlobalTestEnvironment(new NoObjectLeft);

// Installing this makes four objects: the list, a host value for each of its two entries with a
// timestamp, and the property object. "plain" stays a bare value.
const char* const kObjects = R"({
  "script": "X = 1",
  "parameters": {"AVG": {}},
  "objects": {
    "LAST3": {"kind": "values", "values": [
      {"value": 10, "timestamp": "2024-03-01T06:00:00"},
      {"value": 20.5, "status": -3, "timestamp": "2024-03-01T06:01:00"},
      "plain"]},
    "PUMP": {"kind": "properties",
             "properties": {"Speed": 1450, "Mode": {"type": "BSTR", "value": "AUTO"}}}
  }
})";

struct Releaser {
    void operator()(EngineCalculation* calculation) const { calculation->Release(); }
};
using Calculation = std::unique_ptr<EngineCalculation, Releaser>;

// The references an object has besides the probe's own.
ULONG referencesOf(const ParameterState& state) {
    // Release returns the count that remains after the probe's own reference is gone. The state
    // must hold a dispatch object, because the pointer is used unchecked.
    IDispatch* object = state.object.get().pdispVal;
    object->AddRef();
    return object->Release();
}

// One run of the document's objects with a script, its outcome and what the parameters held.
struct ObjectRun {
    // Does the reference checks itself, so a test that merely constructs an ObjectRun already
    // verifies that its script leaked nothing.
    explicit ObjectRun(const std::string& script) {
        json root = json::parse(kObjects);
        root["script"] = script;
        const CalculationDocument document = documentFromJson(root, ".");
        auto* calculation = new EngineCalculation(false);
        installDocument(document, *calculation);
        outcome = runCalculation(*calculation, document.script, {});
        for (const char* name : {"LAST3", "PUMP"}) {
            const ParameterState& state = calculation->find(name)->state();
            // Copied because the state goes with the calculation. The count is taken after this
            // copy and must still be 1, so the copied value may not hold a reference to the
            // object.
            held[name] = state.value;
            // A script can replace the object by a plain value, and then there is no dispatch
            // pointer to probe.
            if (state.object.vt() == VT_DISPATCH) {
                EXPECT_EQ(referencesOf(state), 1u) << name << ": " << script;
            }
        }
        calculation->Release();
        // The list, its two host values and the property object went with the calculation.
        EXPECT_EQ(objectCensus().alive(), alive) << script;
    }

    // Initialized before the constructor's body runs, so it is the number of live objects before
    // this run made its own.
    const int alive = objectCensus().alive();
    RunOutcome outcome;
    std::map<std::string, HostValue> held;
};

TEST(DocumentObjects, AScriptReadsTheListsHostValuesWithTheirQualityAndTime) {
    json root = json::parse(kObjects);
    root["script"] =
        "total = 0\nFOR i = 1 TO LAST3.Count - 1\n  total = total + LAST3[i]\nNEXT i\n"
        "AVG = total / 2\nTIME = LAST3[2].TIMESTAMP\nTEXT = LAST3[3]\n"
        "S = PUMP.speed * 2\nPUMP.Mode = \"MAN\"\nM = PUMP.Mode\n";
    const CalculationDocument document = documentFromJson(root, ".");
    const int made = objectCensus().made();
    // Being strict, this calculation needs the script's own names added before the run; AVG comes
    // from the document's parameters.
    const Calculation held(new EngineCalculation(true));
    EngineCalculation* calculation = held.get();
    for (const char* name : {"total", "i", "TIME", "TEXT", "S", "M"}) {
        ParameterState local;
        local.name = name;
        calculation->add(local);
    }
    installDocument(document, *calculation);
    const RunOutcome outcome = runCalculation(*calculation, document.script, {});
    ASSERT_FALSE(outcome.failed()) << outcome.message;
    const ParameterState& avg = calculation->find("AVG")->state();
    // The loop stops at Count - 1 = 2 and so leaves out the text element: 10 + 20.5 = 30.5, halved
    // 15.25.
    EXPECT_DOUBLE_EQ(avg.value.real, 15.25);
    EXPECT_EQ(avg.status, kStatusSuspect);  // the worse of the two elements
    // Script indexes start at 1, so LAST3[2] is the entry of 06:01.
    EXPECT_EQ(calculation->find("TIME")->state().value.real, *oleDateFromIso("2024-03-01T06:01:00"));
    EXPECT_EQ(calculation->find("TEXT")->state().value.text, "plain");
    // 1450 * 2, read through "speed" although the document spells it "Speed".
    EXPECT_EQ(calculation->find("S")->state().value.integer, 2900);
    EXPECT_EQ(calculation->find("M")->state().value.text, "MAN");
    EXPECT_EQ(calculation->find("LAST3")->state().value.type, ValueType::Object);
    // Reading elements does not count as a store to the parameter that holds the list.
    EXPECT_EQ(calculation->find("LAST3")->state().stores, 0);
    // The list, two host values and the property object; reading elements in the loop must not
    // make further ones.
    EXPECT_EQ(objectCensus().made() - made, 4);
}

// The failing scripts stop at different points: past the third element, at an unknown property, at
// an argument the property does not take, and in an expression after an earlier statement had
// already read an element. COPY = LAST3 checks that assigning an object leaves no second reference
// behind.
TEST(DocumentObjects, EveryRunCleanOrFailedLeavesEachObjectWithItsParameterOnly) {
    const struct {
        const char* script;
        const char* message;  // the start of it; empty for a clean run
    } cases[] = {
        {"X = LAST3[1] + PUMP.Speed\nLAST3[3] = 5\n", ""},
        {"COPY = LAST3\n", ""},
        {"X = LAST3[4]\n", "Error getting array property \"<default>\":"},
        {"X = PUMP.Flow\n", "Property or method \"Flow\" not found"},
        {"X = PUMP.Speed(1)\n", "Error reading property \"Speed\":"},
        {"X = LAST3[1]\nY = PUMP + 1\n", "Expecting \"INT, REAL or TIMESTAMP\" expression"},
        {"Y = PUMP.Speed.Unit\n", "Object expected when reading property \"Unit\""},
    };
    for (const auto& c : cases) {
        const ObjectRun run(c.script);
        // Compares the start of the message only. An empty expected text matches everything, so
        // for clean runs the check of failed() below is the one that decides.
        EXPECT_EQ(run.outcome.message.substr(0, std::string(c.message).size()), c.message)
            << c.script << " gave " << run.outcome.message;
        EXPECT_EQ(run.outcome.failed(), c.message[0] != '\0') << c.script;
    }
}

TEST(DocumentObjects, AScriptThatAssignsTheObjectsParameterReplacesTheObject) {
    // The replaced object must be released by the assignment or with the calculation; ObjectRun's
    // census shows if it was not.
    const ObjectRun run("PUMP = 5\n");
    ASSERT_FALSE(run.outcome.failed()) << run.outcome.message;
    EXPECT_EQ(run.held.at("PUMP").type, ValueType::I4);
    EXPECT_EQ(run.held.at("LAST3").type, ValueType::Object);
}

TEST(DocumentObjects, AreSavedAsTheDocumentGaveThemAndNotAsParameters) {
    const CalculationDocument document = documentFromJson(json::parse(kObjects), ".");
    const int alive = objectCensus().alive();
    auto* calculation = new EngineCalculation(false);
    installDocument(document, *calculation);
    std::vector<ParameterState> shown;
    // The parameters that hold the objects are among these, so documentToJson has to recognize
    // them and leave them out of "parameters".
    for (const EngineParameter* parameter : calculation->parameters()) {
        shown.push_back(parameter->state());
    }
    const json saved = documentToJson(document, shown, ".");
    // The copied states include their object members, so they are dropped before the census at the
    // end is compared.
    shown.clear();
    calculation->Release();
    EXPECT_FALSE(saved.at("parameters").contains("LAST3"));
    EXPECT_FALSE(saved.at("parameters").contains("PUMP"));
    const CalculationDocument again = documentFromJson(saved, ".");
    ASSERT_EQ(again.objects.size(), 2u);
    ASSERT_EQ(again.objects[0].elements.size(), 3u);
    const ListElement& second = again.objects[0].elements[1];
    EXPECT_FALSE(second.plain);
    EXPECT_EQ(second.value.real, 20.5);
    EXPECT_EQ(second.status, kStatusSuspect);
    // The document gives this element a status of -3 but no level; the suspect level follows from
    // the status.
    EXPECT_EQ(second.level, kLevelSuspect);
    EXPECT_EQ(second.timestamp, document.objects[0].elements[1].timestamp);
    EXPECT_TRUE(again.objects[0].elements[2].plain);
    EXPECT_EQ(again.objects[1].kind, DocumentObject::Kind::Properties);
    EXPECT_EQ(again.objects[1].properties, document.objects[1].properties);
    EXPECT_EQ(objectCensus().alive(), alive);
}

// Each message starts with the path to the faulty key. Indexes in these paths count from 0, so
// values[1] is the second element, unlike the indexes in a script. The cases "avg" and "l" show
// that names clash regardless of case, with the parameter AVG and with the object L.
TEST(DocumentObjects, ABrokenObjectIsRefusedWithItsPlace) {
    const struct {
        const char* objects;
        const char* error;
    } cases[] = {
        {R"({"L": {"values": []}})", "objects.L: expected a \"kind\""},
        {R"({"L": {"kind": "list", "values": []}})", "objects.L.kind: expected \"values\" or \"properties\""},
        {R"({"L": {"kind": "values"}})", "objects.L: expected \"values\""},
        {R"({"L": {"kind": "values", "values": [1, {"value": 2, "record_id": 3}]}})",
         "objects.L.values[1].record_id: unknown key"},
        {R"({"L": {"kind": "values", "values": [{"status": "bad"}]}})",
         "objects.L.values[0].status: expected an integer"},
        {R"({"L": {"kind": "values", "values": [], "size": 5}})", "objects.L.size: unknown key"},
        {R"({"P": {"kind": "properties", "properties": {"A": [1]}}})",
         "objects.P.properties.A: expected a number, a text, true, false or null"},
        {R"({"P": {"kind": "properties", "properties": {"A": {"value": 1, "status": -1}}}})",
         "objects.P.properties.A.status: unknown key"},
        {R"({"avg": {"kind": "values", "values": []}})", "objects.avg: a parameter has the same name"},
        {R"({"L": {"kind": "values", "values": []}, "l": {"kind": "values", "values": []}})",
         "objects.l: another object has the same name"},
        {R"([])", "objects: expected an object"},
    };
    for (const auto& c : cases) {
        // Parsed afresh for each case, which also keeps the parameter AVG that one of the cases
        // collides with.
        json root = json::parse(kObjects);
        root["objects"] = json::parse(c.objects);
        try {
            documentFromJson(root, ".");
            // Reached only if nothing was thrown. An exception of another type is not caught here
            // and fails the test through googletest.
            ADD_FAILURE() << c.objects << " was accepted";
        } catch (const DocumentError& error) {
            EXPECT_EQ(std::string(error.what()).substr(0, std::string(c.error).size()), c.error)
                << c.objects << " gave " << error.what();
        }
    }
}

}  // namespace
