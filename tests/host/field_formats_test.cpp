// Values that carry a record reference are written and read in their field's format, through
// the historian client: the reference comes with a loaded value, follows it through copies and
// through the left operand of arithmetic, and is dropped where the value stops being the
// field's.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "host/run_test_helpers.h"
#include "support/field_conversions.h"

namespace {

using testing_support::FieldFormat;
using testing_support::FieldRead;
using testing_support::FieldText;
using testing_support::ScriptRun;

constexpr LONG kRecord = 7;
constexpr LONG kField = 0x30001;  // field 3, occurrence 1

// IN is the Integer 5 of record 7, field 0x30001; N the Integer 12 of record 8, field 0x20000;
// TXT the text "12 kg" of record 3; PLAIN the Integer 5 with no record reference.
void setInputs(testing_support::FakeCalculation& host) {
    auto& in = host.parameter("IN");
    testing_support::setInteger(in, 5);
    in.held.recordId = kRecord;
    in.held.fieldTag = kField;
    auto& n = host.parameter("N");
    testing_support::setInteger(n, 12);
    n.held.recordId = 8;
    n.held.fieldTag = 0x20000;
    auto& txt = host.parameter("TXT");
    testing_support::setText(txt, "12 kg");
    txt.held.recordId = 3;
    testing_support::setInteger(host.parameter("PLAIN"), 5);
}

// The field's format: the number, a unit, and the blanks a fixed-width field pads with.
FieldText kilograms(int32_t, int32_t, int32_t value) {
    const std::string text = std::to_string(value) + " kg   ";
    return FieldText{text, static_cast<int16_t>(text.size())};
}

// Reads what kilograms wrote; anything else is a bad value.
FieldRead readKilograms(int32_t, int32_t, const std::string& text) {
    int number = 0;
    char unit[8] = {};
    if (std::sscanf(text.c_str(), "%d %7s", &number, unit) == 2 && std::string(unit) == "kg") {
        return FieldRead{number};
    }
    return FieldRead{0, -3};
}

std::string textCalls() {
    std::string out;
    for (const auto& call : testing_support::fieldTextCalls()) {
        char text[64];
        std::snprintf(text, sizeof text, "%s%d/%x/%d", out.empty() ? "" : " ", call.recordId,
                      static_cast<unsigned>(call.fieldTag), call.value);
        out += text;
    }
    return out;
}

std::string readCalls() {
    std::string out;
    for (const auto& call : testing_support::fieldReadCalls()) {
        char text[64];
        std::snprintf(text, sizeof text, "%s%d/%x/", out.empty() ? "" : " ", call.recordId,
                      static_cast<unsigned>(call.fieldTag));
        out += text + call.text;
    }
    return out;
}

struct TextCase {
    const char* script;  // sets OUT
    const char* stored;
    const char* calls;   // record/field/value of each I2ASCIIDB call
};

class FieldTexts : public ::testing::TestWithParam<TextCase> {};

TEST_P(FieldTexts, GoThroughTheFieldFormatOnlyWhileTheValueHoldsItsReference) {
    FieldFormat format(kilograms, readKilograms);
    ScriptRun run(GetParam().script, setInputs);
    ASSERT_EQ(run.message(), "") << GetParam().script;
    EXPECT_EQ(run.stored("OUT"), GetParam().stored) << GetParam().script;
    EXPECT_EQ(textCalls(), GetParam().calls) << GetParam().script;
}

INSTANTIATE_TEST_SUITE_P(
    Conversions, FieldTexts,
    ::testing::Values(
        // Trailing blanks go, the rest of the field's text stays.
        TextCase{"OUT = IN & \"|\"", "BSTR:5 kg|", "7/30001/5"},
        TextCase{"OUT = \"v=\" & IN", "BSTR:v=5 kg", "7/30001/5"},
        TextCase{"OUT = PLAIN & \"|\"", "BSTR:5|", ""},
        TextCase{"OUT = 5 & \"|\"", "BSTR:5|", ""},
        // A copy is the same value, reference included.
        TextCase{"A = IN\nB = A\nOUT = B & \"|\"", "BSTR:5 kg|", "7/30001/5"},
        // The result of arithmetic is built on its left operand.
        TextCase{"OUT = (IN + 1) & \"|\"", "BSTR:6 kg|", "7/30001/6"},
        TextCase{"OUT = (IN * 3 - 1) & \"|\"", "BSTR:14 kg|", "7/30001/14"},
        TextCase{"OUT = (1 + IN) & \"|\"", "BSTR:6|", ""},
        TextCase{"OUT = -IN & \"|\"", "BSTR:-5 kg|", "7/30001/-5"},
        TextCase{"OUT = (IF IN > 0 THEN IN ELSE 0) & \"|\"", "BSTR:5 kg|", "7/30001/5"},
        // The suffixes give numbers of no field.
        TextCase{"OUT = IN.LEVEL & \"|\"", "BSTR:0|", ""},
        TextCase{"OUT = IN.STATUS & \"|\"", "BSTR:-1|", ""},
        // The loop variable takes only the number of its start.
        TextCase{"FOR I = IN TO IN\nOUT = I & \"|\"\nNEXT", "BSTR:5|", ""},
        // Sums made again in a loop, and a counter, keep the reference as a single run does.
        TextCase{"FOR K = 1 TO 3\nT = IN + K\nNEXT\nOUT = T & \"|\"", "BSTR:8 kg|", "7/30001/8"},
        TextCase{"T = IN\nFOR K = 1 TO 3\nT = T + 1\nNEXT\nOUT = T & \"|\"", "BSTR:8 kg|", "7/30001/8"},
        // A text made from the field keeps the reference: appending it converts it again.
        TextCase{"S = IN & \"\"\nOUT = S & IN", "BSTR:5 kg5 kg", "7/30001/5 7/30001/5"}));

TEST(FieldTexts, AreAskedForInABufferOf600) {
    FieldFormat format(kilograms, readKilograms);
    ScriptRun run("OUT = IN & \"\"", setInputs);
    const auto calls = testing_support::fieldTextCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].size, 600);
}

TEST(FieldTexts, AClientErrorGivesTheEmptyText) {
    FieldFormat format([](int32_t, int32_t, int32_t) { return FieldText{"5 kg", 4, -4}; },
                       readKilograms);
    ScriptRun run("OUT = \"<\" & IN & \">\"", setInputs);
    ASSERT_EQ(run.message(), "");
    EXPECT_EQ(run.stored("OUT"), "BSTR:<>");
}

TEST(FieldTexts, ALengthOf600OrMoreIsCutTo599) {
    for (int16_t reported : {int16_t{600}, int16_t{2000}}) {
        FieldFormat format(
            [reported](int32_t, int32_t, int32_t) { return FieldText{std::string(600, 'x'), reported}; },
            readKilograms);
        ScriptRun run("OUT = IN & \"|\"", setInputs);
        ASSERT_EQ(run.message(), "");
        EXPECT_EQ(run.stored("OUT"), "BSTR:" + std::string(599, 'x') + "|") << reported;
    }
}

struct ReadCase {
    const char* script;  // sets OUT
    const char* stored;  // or the error message
    const char* calls;   // record/field/text of each ASCIIDB2I call
};

class FieldReads : public ::testing::TestWithParam<ReadCase> {};

TEST_P(FieldReads, ReadATextOfAFieldInTheFormatOfTheOtherOperand) {
    FieldFormat format(kilograms, readKilograms);
    ScriptRun run(GetParam().script, setInputs);
    const std::string got = run.message().empty() ? run.stored("OUT") : run.message();
    EXPECT_EQ(got, GetParam().stored) << GetParam().script;
    EXPECT_EQ(readCalls(), GetParam().calls) << GetParam().script;
}

INSTANTIATE_TEST_SUITE_P(
    Comparisons, FieldReads,
    ::testing::Values(
        ReadCase{"OUT = IF TXT = N THEN 1 ELSE 0", "I4:1", "8/20000/12 kg"},
        ReadCase{"OUT = IF N = TXT THEN 1 ELSE 0", "I4:1", "8/20000/12 kg"},
        ReadCase{"OUT = IF TXT <= IN THEN 1 ELSE 0", "I4:0", "7/30001/12 kg"},
        // The other operand's reference is used even when it has none.
        ReadCase{"OUT = IF TXT = 12 THEN 1 ELSE 0", "I4:1", "0/0/12 kg"},
        // A text without a reference is read as a plain decimal.
        ReadCase{"OUT = IF \"12\" = N THEN 1 ELSE 0", "I4:1", ""},
        ReadCase{"OUT = IF \"12 kg\" = N THEN 1 ELSE 0", "Invalid INTEGER value: \"12 kg\" at line 1", ""},
        // A text made from a field value carries its reference.
        ReadCase{"S = IN & \"\"\nOUT = IF S = N THEN 1 ELSE 0", "I4:0", "8/20000/5 kg"},
        ReadCase{"SELECT CASE TXT\nCASE 12\nOUT = 1\nCASE ELSE\nOUT = 0\nENDSELECT", "I4:1", "0/0/12 kg"},
        ReadCase{"OUT = 0\nFOR K = 1 TO 2\nIF TXT = N THEN\nOUT = OUT + 1\nENDIF\nNEXT", "I4:2",
                 "8/20000/12 kg 8/20000/12 kg"}));

TEST(FieldReads, AClientErrorIsAnInvalidInteger) {
    FieldFormat format(kilograms, [](int32_t, int32_t, const std::string&) { return FieldRead{12, -3}; });
    ScriptRun run("OUT = 1\nOUT = IF TXT = N THEN 1 ELSE 0", setInputs);
    EXPECT_EQ(run.message(), "Invalid INTEGER value: \"12 kg\" at line 2");
    EXPECT_EQ(run.host().position, 17);  // TXT, the text that was read
    EXPECT_EQ(run.stored("OUT"), "not stored");
}

TEST(FieldReads, TheLowestIntegerIsNoValue) {
    FieldFormat format(kilograms, [](int32_t, int32_t, const std::string&) {
        return FieldRead{-2147483647 - 1};
    });
    ScriptRun run("OUT = IF TXT = N THEN 1 ELSE 0", setInputs);
    EXPECT_EQ(run.message(), "Invalid INTEGER value: \"12 kg\" at line 1");
}

}  // namespace
