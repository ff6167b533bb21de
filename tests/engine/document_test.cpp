// Calculation documents in the engine: every attribute a parameter carries is read from a
// document and written back unchanged, so a saved document runs as the one it came from.
#include <string>
#include <tuple>

#include <gtest/gtest.h>

#include "calculation_document.h"

namespace {

using namespace engine;
using json = nlohmann::ordered_json;

// Ties references to the members, so that comparing two results compares the states member by
// member. An attribute missing from this list would not be checked by the round trip. The result
// must not outlive s.
auto fields(const ParameterState& s) {
    return std::tie(s.name, s.value, s.status, s.level, s.timestamp, s.recordId, s.fieldTag,
                    s.recordAux, s.hostIntegerA, s.hostIntegerB, s.hostTexts, s.direction,
                    s.defaultValue, s.writtenByFormula);
}

// IN gives its numeric attributes different values, so that two of them mixed up can show. The
// other parameters cover a date, a value without a type and a type without a value.
const char* const kEveryAttribute = R"({
  "script": "OUT = IN",
  "options": {"naming_mode": true, "suppress_tag_set_value": true},
  "parameters": {
    "IN": {"value": 7, "type": "I2", "status": -4, "level": 1, "timestamp": "2024-03-01T06:30:00.125",
           "record_id": 12, "field_tag": -3, "record_aux": 99, "host_integer_a": 5,
           "host_integer_b": -7, "host_text_1": "one", "host_text_2": "two", "host_text_3": "three",
           "host_text_4": "four", "direction": "input", "default": 1.5, "written_by_formula": true},
    "WHEN": {"value": 45352.5, "type": "DATE", "direction": "output"},
    "FLAG": {"value": false},
    "NOTHING": {"type": "NULL"}
  }
})";

TEST(Document, ReadsEveryAttributeAndWritesItBackUnchanged) {
    const CalculationDocument document = documentFromJson(json::parse(kEveryAttribute), ".");
    ASSERT_EQ(document.parameters.size(), 4u);
    // The ordered JSON type keeps the keys as written, so index 0 is IN and index 2 is FLAG. These
    // direct checks are needed beside the round trip, which would also pass if reader and writer
    // both ignored an attribute.
    const ParameterState& in = document.parameters[0];
    EXPECT_EQ(in.value.type, ValueType::I2);
    EXPECT_EQ(in.value.integer, 7);
    EXPECT_EQ(in.status, -4);
    EXPECT_EQ(in.recordAux, 99);
    EXPECT_EQ(in.hostTexts[3], "four");
    EXPECT_EQ(in.direction, kDirectionInput);
    // The default is a bare 1.5 with no type beside it, so R8 follows from the JSON number, as
    // Bool does for FLAG below.
    EXPECT_EQ(in.defaultValue.type, ValueType::R8);
    EXPECT_EQ(in.writtenByFormula, 1);
    EXPECT_EQ(document.parameters[2].value.type, ValueType::Bool);
    EXPECT_TRUE(document.run.namingMode);
    // The document does not mention this option, so it must stay off.
    EXPECT_FALSE(document.run.timeShiftCalls);

    const CalculationDocument again =
        documentFromJson(documentToJson(document, document.parameters, "."), ".");
    EXPECT_EQ(again.script, document.script);
    EXPECT_TRUE(again.run.namingMode && again.run.suppressTagSetValue && !again.strict);
    ASSERT_EQ(again.parameters.size(), document.parameters.size());
    for (size_t i = 0; i < again.parameters.size(); ++i) {
        SCOPED_TRACE(document.parameters[i].name);
        EXPECT_TRUE(fields(again.parameters[i]) == fields(document.parameters[i]));
    }
}

}  // namespace
