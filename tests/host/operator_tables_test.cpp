// Every cell of the arithmetic type tables: each left type against each right type, with the
// result type or the exact type error.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "host/run_test_helpers.h"

namespace {

using testing_support::ScriptRun;

// Runs one small script for each ordered pair of operand types and compares what came out with a
// hand-written 7 by 7 table. The operand names double as the row and column index, so their order
// here must match the order of the cells in each table. A pair becomes script text, a run on a
// fresh fake host yields a stored value or a message, and a helper shortens that to a letter or an
// "e:" string. The arithmetic operators share one parameterized test, while equality has its own
// because a condition has to be turned into a number before it can be stored.
constexpr std::array<const char*, 7> kOperands = {"I", "R", "F", "C", "T", "O", "N"};

// A COM object that serves only as the operand of type Object; its reference count lets the
// arithmetic test detect a run that kept or lost a reference.
class Dispatch : public hostkit::ComObject<IDispatch> {};

// Inputs of every type: Int 2, Real 0.5, Real4 0.25, Char "1.5", Time, Object, Null.
void setInputs(testing_support::FakeCalculation& host, Dispatch* object) {
    testing_support::setInteger(host.parameter("I"), 2);
    testing_support::setReal(host.parameter("R"), 0.5);
    VARIANT& f = host.parameter("F").held.value;
    f.vt = VT_R4;
    f.fltVal = 0.25f;
    testing_support::setText(host.parameter("C"), "1.5");
    VARIANT& t = host.parameter("T").held.value;
    t.vt = VT_DATE;
    t.date = 45000;
    VARIANT& o = host.parameter("O").held.value;
    o.vt = VT_DISPATCH;
    o.pdispVal = object;
    // The parameter's VARIANT holds a reference of its own, apart from the one the test holds.
    // Without this call, releasing the host would use up the test's reference.
    object->AddRef();
    // Asked for but given no value, so it reaches the script as Null.
    host.parameter("N");
}

// What OUT = expression stored, or "e:<expected>/<found>" for a type error, or the message of
// any other error.
std::string runOutcome(const std::string& expression, Dispatch* object) {
    // The constructor fills the inputs and then runs the script, so the outcome is ready on the
    // next line. The host is released when this function returns.
    ScriptRun run("OUT = " + expression, [object](auto& host) { setInputs(host, object); });
    const std::string& message = run.message();
    if (message.empty()) return run.stored("OUT");
    const std::string head = "Expecting \"";
    // Only a message that starts with this head is a type error; others, such as an invalid value,
    // are returned whole, line number included.
    if (message.rfind(head, 0) != 0) return message;
    const size_t expectedEnd = message.find('"', head.size());
    const size_t foundStart = message.find("found \"") + 7;
    return "e:" + message.substr(head.size(), expectedEnd - head.size()) + "/" +
           message.substr(foundStart, message.find('"', foundStart) - foundStart);
}

// The result's type as one letter, or the error.
std::string outcome(const std::string& left, const char* op, const std::string& right,
                    Dispatch* object) {
    const std::string stored = runOutcome(left + " " + op + " " + right, object);
    // A Null result is stored as an empty VARIANT, which renders without a colon or value.
    if (stored == "EMPTY") return "N";
    // Only the type prefix counts, not the value: 2 + 2 is stored as I4:4 and gives I. An object
    // has no rendering of its own and appears as its VARIANT type number, 9.
    static const std::pair<const char*, const char*> prefixes[] = {
        {"I4:", "I"}, {"R8:", "R"}, {"R4:", "F"}, {"BSTR:", "C"}, {"DATE:", "T"}, {"VT:9", "O"}};
    for (const auto& [prefix, letter] : prefixes) {
        if (stored.rfind(prefix, 0) == 0) return letter;
    }
    // Errors match no prefix and pass through unchanged, ready to compare with the error cells.
    return stored;
}

// The Truth of a condition as T, F or U, or the error.
std::string truthOutcome(const std::string& condition, Dispatch* object) {
    const std::string stored = runOutcome(
        "IF " + condition + " THEN 1 ELSE IF NOT (" + condition + ") THEN 0 ELSE 2", object);
    if (stored == "I4:1") return "T";
    if (stored == "I4:0") return "F";
    if (stored == "I4:2") return "U";
    return stored;
}

struct OperatorTable {
    const char* op;
    std::array<std::array<const char*, 7>, 7> cells;  // [left][right]
};

class ArithmeticTables : public ::testing::TestWithParam<OperatorTable> {};

TEST_P(ArithmeticTables, EveryCell) {
    // One object serves all 49 runs of an operator, so a reference leaked in any of them still
    // shows in the count at the end.
    auto* object = new Dispatch;
    for (size_t l = 0; l < kOperands.size(); ++l) {
        for (size_t r = 0; r < kOperands.size(); ++r) {
            // A mismatch is reported without stopping the loops, so one failure does not hide
            // later cells and the release below is still reached.
            EXPECT_EQ(outcome(kOperands[l], GetParam().op, kOperands[r], object),
                      GetParam().cells[l][r])
                << kOperands[l] << " " << GetParam().op << " " << kOperands[r];
        }
    }
    EXPECT_EQ(object->references(), 1u) << "every run released the object";
    object->Release();
}

// These strings have the form runOutcome builds: expected types, slash, found type. The differing
// wordings and orders of the expected types are deliberate, since cells are compared exactly.
constexpr const char* RI_T = "e:REAL or INT/TIMESTAMP";
constexpr const char* RI_O = "e:REAL or INT/UNKNOWN";
constexpr const char* RI_C = "e:REAL or INT/CHARACTER";
constexpr const char* IRT_O = "e:INT, REAL or TIMESTAMP/UNKNOWN";
constexpr const char* IR_C = "e:INTEGER or REAL/CHARACTER";
constexpr const char* IR_T = "e:INTEGER or REAL/TIMESTAMP";
constexpr const char* IR_O = "e:INTEGER or REAL/UNKNOWN";
constexpr const char* IR_N = "e:INTEGER or REAL/NULL";
constexpr const char* IoR_C = "e:INT or REAL/CHARACTER";
constexpr const char* IoR_T = "e:INT or REAL/TIMESTAMP";
constexpr const char* IoR_O = "e:INT or REAL/UNKNOWN";

// The left operand is judged first: a Null on the left gives Null even against an Object, while an
// Object on the left is an error even against Null, except under &. Text beside a number is
// converted, so 2 + "1.5" is a Real, but two texts under + stay text. Real4 survives only when
// both sides are Real4, and a Timestamp minus a Timestamp is a Real.
INSTANTIATE_TEST_SUITE_P(
    Operators, ArithmeticTables,
    ::testing::Values(
        OperatorTable{"+",
                      {{{"I", "R", "R", "R", RI_T, RI_O, "N"},
                        {"R", "R", "R", "R", RI_T, RI_O, "N"},
                        {"R", "R", "F", "R", RI_T, RI_O, "N"},
                        {"R", "R", "R", "C", "e:CHARACTER/TIMESTAMP", "e:CHARACTER/UNKNOWN", "e:CHARACTER/NULL"},
                        {"T", "T", "T", RI_C, RI_T, RI_O, "N"},
                        {IRT_O, IRT_O, IRT_O, IRT_O, IRT_O, IRT_O, IRT_O},
                        {"N", "N", "N", "N", "N", "N", "N"}}}},
        OperatorTable{"-",
                      {{{"I", "R", "R", "R", RI_T, RI_O, "N"},
                        {"R", "R", "R", "R", RI_T, RI_O, "N"},
                        {"R", "R", "F", "R", RI_T, RI_O, "N"},
                        {"R", "R", "R", IR_C, IR_T, IR_O, IR_N},
                        {"T", "T", "T", "e:TIMESTAMP, REAL or INT/CHARACTER", "R",
                         "e:TIMESTAMP, REAL or INT/UNKNOWN", "N"},
                        {IRT_O, IRT_O, IRT_O, IRT_O, IRT_O, IRT_O, IRT_O},
                        {"N", "N", "N", "N", "N", "N", "N"}}}},
        OperatorTable{"*",
                      {{{"I", "R", "R", "R", RI_T, RI_O, "N"},
                        {"R", "R", "R", "R", RI_T, RI_O, "N"},
                        {"R", "R", "F", "R", RI_T, RI_O, "N"},
                        {"R", "R", "R", IR_C, IR_T, IR_O, IR_N},
                        {IoR_T, IoR_T, IoR_T, IoR_T, IoR_T, IoR_T, IoR_T},
                        {IoR_O, IoR_O, IoR_O, IoR_O, IoR_O, IoR_O, IoR_O},
                        {"N", "N", "N", "N", "N", "N", "N"}}}},
        OperatorTable{"/",
                      {{{"I", "R", "R", "R", RI_T, RI_O, "N"},
                        {"R", "R", "R", "R", RI_T, RI_O, "N"},
                        {"R", "R", "F", "R", RI_T, RI_O, "N"},
                        {"R", "R", "R", IR_C, IR_T, IR_O, IR_N},
                        {IoR_T, IoR_T, IoR_T, IoR_T, IoR_T, IoR_T, IoR_T},
                        {IoR_O, IoR_O, IoR_O, IoR_O, IoR_O, IoR_O, IoR_O},
                        {"N", "N", "N", "N", "N", "N", "N"}}}},
        OperatorTable{"^",
                      {{{"R", "R", "R", RI_C, RI_T, RI_O, "N"},
                        {"R", "R", "R", RI_C, RI_T, RI_O, "N"},
                        {"R", "R", "R", RI_C, RI_T, RI_O, "N"},
                        {IoR_C, IoR_C, IoR_C, IoR_C, IoR_C, IoR_C, IoR_C},
                        {IoR_T, IoR_T, IoR_T, IoR_T, IoR_T, IoR_T, IoR_T},
                        {IoR_O, IoR_O, IoR_O, IoR_O, IoR_O, IoR_O, IoR_O},
                        {"N", "N", "N", "N", "N", "N", "N"}}}},
        OperatorTable{"&",
                      {{{"C", "C", "C", "C", "C", "C", "C"},
                        {"C", "C", "C", "C", "C", "C", "C"},
                        {"C", "C", "C", "C", "C", "C", "C"},
                        {"C", "C", "C", "C", "C", "C", "C"},
                        {"C", "C", "C", "C", "C", "C", "C"},
                        {"C", "C", "C", "C", "C", "C", "C"},
                        {"C", "C", "C", "C", "C", "C", "C"}}}}));

// The equality table: Truth or the type error, each left type against each right type.
TEST(ComparisonTable, EveryCellOfEquality) {
    const std::array<std::array<const char*, 7>, 7> cells = {{
        {"T", "F", "F", "Invalid INTEGER value: \"1.5\" at line 1", "e:INT/TIMESTAMP", "e:INT/UNKNOWN", "U"},
        {"F", "T", "F", "F", "e:REAL/TIMESTAMP", "e:REAL/UNKNOWN", "U"},
        {"F", "F", "T", "F", "e:REAL/TIMESTAMP", "e:REAL/UNKNOWN", "U"},
        // "1.5" reads as a time of day (1:05), so it compares with a date.
        {"Invalid INTEGER value: \"1.5\" at line 1", "F", "F", "T", "F", "U", "U"},
        {"e:TIMESTAMP/INTEGER", "e:TIMESTAMP/REAL", "e:TIMESTAMP/REAL*4", "F", "T",
         "e:TIMESTAMP/UNKNOWN", "U"},
        {"U", "U", "U", "U", "U", "U", "U"},
        {"U", "U", "U", "U", "U", "U", "U"},
    }};
    auto* object = new Dispatch;
    for (size_t l = 0; l < kOperands.size(); ++l) {
        for (size_t r = 0; r < kOperands.size(); ++r) {
            // Used both as the condition to run and as the label of a failing cell.
            const std::string test = std::string(kOperands[l]) + " = " + kOperands[r];
            EXPECT_EQ(truthOutcome(test, object), cells[l][r]) << test;
        }
    }
    object->Release();
}

}  // namespace
