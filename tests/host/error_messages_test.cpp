// The script error codes: every code keeps its number and message format, and every code a
// script can provoke today is provoked through the run entry, with the exact message, line
// and position the host receives. Errors of the parse and binding phases are also checked
// against the code the front end's parse entry returns.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "base/errors.h"
#include "host/run_test_helpers.h"
#include "support/parse_helpers.h"

namespace {

using testing_support::ParsedScript;
using testing_support::ParseOptions;
using testing_support::ScriptRun;

// One row pairs a code's number with its enumerator and its text. Rows are found by index, so a
// row's place in the table must equal its number.
struct Format {
    int number;
    Errors code;
    const char* text;
};

// The numbers reach hosts unchanged, the texts are what hosts show.
const Format kFormats[] = {
    {0, InvalidCharacter, "Invalid character: %s"},
    {1, ClosingDoubleQuoteMissing, "Closing double quote missing for: %s"},
    {2, ClosingBraceMissing, "Closing \"}\" missing for: %s"},
    {3, NameTooLong, "Name too long: %s"},
    {4, ClosingQuoteMissing, "Closing quote missing for: %s"},
    {5, CharacterConstantTooLong, "Character constant too long: %s"},
    {6, NumberTooLong, "Number too long: %s"},
    {7, InvalidRealNumber, "Invalid real number: \"%s\""},
    {8, InvalidInteger, "Invalid integer: \"%s\""},
    {9, MinutesOutOfRange, "Number of minutes out of range: %s"},
    {10, SecondsOutOfRange, "Number of seconds out of range: %s"},
    {11, Expecting, "Expecting %s, found %s"},
    {12, InvalidValueExpression, "Invalid value expression: %s"},
    {13, ExpectingTypeExpression, "Expecting \"%s\" expression, found \"%s\""},
    {14, InvalidCondition, "Invalid condition: %s"},
    {15, InvalidFunction, "Invalid function: %s (%s)"},
    {16, InvalidParameter, "Invalid parameter: %s (%s)"},
    {17, InvalidRecordValue, "Invalid RECORD value: \"%s\""},
    {18, InvalidFieldValue, "Invalid FIELD value: \"%s\""},
    {19, InvalidTimestampValue, "Invalid TIMESTAMP value: \"%s\""},
    {20, InvalidRealValue, "Invalid REAL value: \"%s\""},
    {21, InvalidIntegerValue, "Invalid INTEGER value: \"%s\""},
    {22, InvalidIndirectColumn, "Invalid indirect column"},
    {23, FieldNotFound, "Field \"%s\" not found"},
    {24, MixedParameters, "A formula call cannot mix positional and named parameters"},
    {25, ParameterNameExpected, "Parameter name expected as left hand side of \":=\""},
    {26, LoopVariableExpected, "Parameter name expected as for loop variable"},
    {27, TooManyParameters, "Too many parameters passed to function \"%s\""},
    {28, TooFewParameters, "Too few parameters passed to function \"%s\""},
    {29, ErrorInFormula, "%s, in formula \"%s\""},
    {30, FormulaNotFound, "Formula \"%s\" not found in any library"},
    {31, FormulaInSeveralLibraries, "Formula \"%s\" found in multiple libraries"},
    {32, RecursiveFormulaCall, "Recursive call to formula \"%s\""},
    {33, ArrayValueError, "Error getting array value: %s"},
    {34, ArrayPropertyGetError, "Error getting array property \"%s\": %s"},
    {35, ArrayPropertySetError, "Error setting array property \"%s\": %s"},
    {36, TrappedException, "Trapped exception while executing %s"},
    {37, ArrayExpected, "Array Expected"},
    {38, ObjectExpected, "Object expected when %s property \"%s\""},
    {39, PropertyNotFound, "Property or method \"%s\" not found"},
    {40, PropertyReadError, "Error reading property \"%s\": %s"},
    {41, PropertyWriteError, "Error writing property \"%s\": %s"},
    {42, PropertyConversionError, "Error converting property \"%s\" value"},
    {43, PropertyNameExpected, "Name expected for object property"},
    {44, MemoryFull, "Memory Full"},
};

// The count is asserted before the loop because kErrorCount is the loop's bound and kFormats holds
// 45 rows: with a larger count the loop would read past the end of the table.
TEST(ErrorCodes, EveryCodeKeepsItsNumberAndMessageFormat) {
    ASSERT_EQ(kErrorCount, 45);
    for (int number = 0; number < kErrorCount; ++number) {
        const Format& format = kFormats[number];
        // A row out of place stops the test here, since each later comparison would set a code
        // against another code's text.
        ASSERT_EQ(format.number, number);
        EXPECT_EQ(static_cast<int>(format.code), number) << format.text;
        EXPECT_STREQ(errorMessageFormat(format.code), format.text) << number;
    }
    // Success is not zero: it is the number after the last error, 44, and so equals kErrorCount. A
    // result of 0 is InvalidCharacter, so results have to be compared with Success and not tested
    // for zero.
    EXPECT_EQ(static_cast<int>(Success), 45);
    EXPECT_STREQ(errorMessageFormat(Success), "") << "success has no message";
    // Numbers on both sides of the enumeration, -1 and 46, must give an empty string. A null
    // pointer would fail too, because EXPECT_STREQ tells null from "".
    EXPECT_STREQ(errorMessageFormat(static_cast<Errors>(-1)), "");
    EXPECT_STREQ(errorMessageFormat(static_cast<Errors>(46)), "");
}

// No script can provoke these today; their formats are checked above and nothing more.
struct Unprovoked {
    // Both ends belong to the range, so a single code is written with the same number twice, as in
    // {15, 15}.
    int first, last;
    const char* why;
};
// When a code in one of these ranges gets a row in kProvoked, it has to leave its range here,
// which may split the range in two; EachCodeIsProvokedOrSaysWhyNot fails for a code found in both
// tables.
const Unprovoked kUnprovoked[] = {
    {4, 5, "raised by no phase; the numbers and texts are kept"},
    {15, 15, "raised by no phase"},
    {17, 18, "raised by no phase"},
    {22, 23, "raised by no phase"},
    {25, 25, "named formula arguments are bound only when formulas are resolved, not built yet"},
    {27, 32, "formula resolution and calls, not built yet"},
    {33, 42, "automation objects (properties, methods, array elements), not built yet"},
};

// Parse marks an error that the parse entry already returns, binding errors included. Run marks a
// script that parses with Success and fails only when it is executed.
enum class Phase { Parse, Run };

// The position of the Memory Full that deep nesting gives: the depth at which the parser gives
// up is the implementer's, so only the line is fixed.
constexpr LONG kAnywhereOnTheLine = -1000;

// The script is a std::string and not a literal pointer because some rows build theirs by
// repetition, such as the 100000 opening parentheses of MemoryFull.
struct Provoked {
    // Also the last part of the test's name, so it must be unique in the table and hold only
    // characters GoogleTest accepts there; that is why Expecting has two labels for its two rows.
    const char* label;
    std::string script;
    Errors code;
    Phase phase;
    std::string message;  // as the host receives it
    // An offset from the start of the whole script, counted from 0, with each newline as one
    // character.
    LONG position;
    const char* refused = nullptr;  // a parameter the host will not give
};

// GoogleTest finds this overload through the namespace of Provoked and prints the label for a row.
// Without it the row would be shown as the raw bytes of the struct.
void PrintTo(const Provoked& row, std::ostream* out) { *out << row.label; }

const Provoked kProvoked[] = {
    {"InvalidCharacter", "A = 1\nB = @", InvalidCharacter, Phase::Parse,
     "Invalid character: '@' at line 2", 10},
    {"ClosingDoubleQuoteMissing", "A = 1\nB = \"abc\nC = 2", ClosingDoubleQuoteMissing, Phase::Parse,
     "Closing double quote missing for: abc at line 2", 10},
    {"ClosingBraceMissing", "A = 1\nB = {rec", ClosingBraceMissing, Phase::Parse,
     "Closing \"}\" missing for: rec at line 2", 10},
    {"NameTooLong", "B = {" + std::string(601, 'n') + "}", NameTooLong, Phase::Parse,
     "Name too long: " + std::string(601, 'n') + " at line 1", 4},
    {"NumberTooLong", "A = 1\nB = 1:123", NumberTooLong, Phase::Parse,
     "Number too long: 123 at line 2", 10},
    {"InvalidRealNumber", "A = 1\nB = 2.5E+", InvalidRealNumber, Phase::Parse,
     "Invalid real number: \"2.5E+\" at line 2", 10},
    {"InvalidInteger", "A = 1\nB = 2147483648", InvalidInteger, Phase::Parse,
     "Invalid integer: \"2147483648\" at line 2", 10},
    {"MinutesOutOfRange", "A = 1\nB = 1:60", MinutesOutOfRange, Phase::Parse,
     "Number of minutes out of range: 60 at line 2", 10},
    {"SecondsOutOfRange", "A = 1\nB = 0:00:60", SecondsOutOfRange, Phase::Parse,
     "Number of seconds out of range: 60 at line 2", 10},
    {"ExpectingInTheParser", "A = 1\nB = (1, 2", Expecting, Phase::Parse,
     "Expecting \")\", found \"end of file\" at line 2", 15},
    {"ExpectingInBinding", "A = 1\n1 = A", Expecting, Phase::Parse,
     "Expecting parameter, found integer constant \"1\" at line 2", 6},
    {"InvalidValueExpression", "A = 1\nB = (A = 1)", InvalidValueExpression, Phase::Run,
     "Invalid value expression: \"=\" at line 2", 13},
    {"ExpectingTypeExpression", "A = \"a\"\nB = A + NULL", ExpectingTypeExpression, Phase::Run,
     "Expecting \"CHARACTER\" expression, found \"NULL\" at line 2", 16},
    {"InvalidCondition", "A = 1\nIF A + 1 THEN\nB = 1\nENDIF", InvalidCondition, Phase::Run,
     "Invalid condition: \"+\" at line 2", 11},
    {"InvalidParameter", "A = 1\nB = REFUSED", InvalidParameter, Phase::Parse,
     "Invalid parameter: REFUSED (Error getting parameter \"REFUSED\") at line 2", 10, "REFUSED"},
    {"InvalidTimestampValue", "A = 1\nA.TIMESTAMP = \"not a date\"", InvalidTimestampValue,
     Phase::Run, "Invalid TIMESTAMP value: \"not a date\" at line 2", 20},
    {"InvalidRealValue", "A = 1\nB = \"x\" * 2", InvalidRealValue, Phase::Run,
     "Invalid REAL value: \"x\" at line 2", 10},
    {"InvalidIntegerValue", "A = 1\nB = IF \"abc\" = A THEN 1", InvalidIntegerValue, Phase::Run,
     "Invalid INTEGER value: \"abc\" at line 2", 13},
    {"MixedParameters", "A = 1\nf(x, y := 1)", MixedParameters, Phase::Parse,
     "A formula call cannot mix positional and named parameters at line 2", 11},
    {"LoopVariableExpected", "A = 1\nFOR 1 = 1 TO 2\nB = 1\nNEXT", LoopVariableExpected,
     Phase::Parse, "Parameter name expected as for loop variable at line 2", 10},
    {"PropertyNameExpected", "A = 1\nB = A.(1)", PropertyNameExpected, Phase::Parse,
     "Name expected for object property at line 2", 13},
    {"MemoryFull", "A = 1\nB = " + std::string(100000, '(') + "1", MemoryFull, Phase::Parse,
     "Memory Full at line 2", kAnywhereOnTheLine},
};

// The message with its line suffix, read as the code's format filled in.
bool followsFormat(const std::string& message, Errors code) {
    // The format is turned into a regular expression piece by piece: "Number too long: %s" becomes
    // "Number too long: (.*)", and the line suffix is added at the end.
    std::string pattern;
    const std::string format = errorMessageFormat(code);
    for (size_t i = 0; i < format.size(); ++i) {
        // At the last character compare sees only what is left of the format, so a lone final % is
        // not taken for a placeholder and nothing is read past the end.
        if (format.compare(i, 2, "%s") == 0) {
            pattern += "(.*)";
            // Steps over the s of "%s"; the loop's own increment steps over the percent sign.
            ++i;
        } else if (std::string("\\^$.|?*+()[]{}").find(format[i]) != std::string::npos) {
            // Characters with a meaning in regular expressions are escaped. Left bare, the
            // parentheses in "Invalid parameter: %s (%s)" would form a group and no longer match
            // the parentheses in the message.
            pattern += std::string("\\") + format[i];
        } else {
            pattern += format[i];
        }
    }
    // regex_match has to cover the whole message, so text before the format or after the line
    // number fails.
    return std::regex_match(message, std::regex(pattern + " at line [0-9]+"));
}

int lineOf(const std::string& text, LONG position) {
    int line = 1;
    for (LONG i = 0; i < position && i < static_cast<LONG>(text.size()); ++i) line += text[i] == '\n';
    return line;
}

class ProvokedErrors : public ::testing::TestWithParam<Provoked> {};

// Each script goes through two entries: first a full run against a fake host, then the parse entry
// alone. The second pass shows in which phase the error arises and that both entries report it
// alike.
TEST_P(ProvokedErrors, ReachTheHostWithTheExactMessageAndPosition) {
    const Provoked& row = GetParam();
    ScriptRun run(row.script, [&row](auto& host) {
        if (row.refused != nullptr) host.refused.insert(row.refused);
    });
    EXPECT_EQ(run.message(), row.message);
    EXPECT_EQ(run.host().messagePuts, 1) << "the first error ends the run";
    EXPECT_TRUE(followsFormat(run.message(), row.code)) << "not the format of code " << row.code;
    const LONG position = run.host().position;
    // The marker is negative so that it cannot be mistaken for a real offset. Such a row still has
    // its line checked, through the suffix below.
    if (row.position == kAnywhereOnTheLine) {
        EXPECT_GE(position, 0);
    } else {
        EXPECT_EQ(position, row.position);
    }
    // The line is worked out from the position the host received, not from the table, so message
    // and position must agree with each other.
    const std::string suffix = " at line " + std::to_string(lineOf(row.script, position));
    // Taking the smaller size keeps the unsigned subtraction from wrapping when the message is
    // shorter than the suffix; substr would then throw instead of the comparison failing.
    EXPECT_EQ(run.message().substr(run.message().size() - std::min(run.message().size(), suffix.size())),
              suffix) << "the line is the position's";
    // This covers assignments made before the error as well: in the InvalidRealValue row A = 1
    // stands on the line before the failing one, and A must still have no store.
    for (const auto& [name, parameter] : run.host().all()) {
        EXPECT_EQ(parameter->stores, 0) << name << ": nothing is stored after an error";
    }

    ParseOptions options;
    options.simpleCalc = false;
    // The parse entry needs the same refusal as the run's host, or the InvalidParameter row would
    // have nothing to fail on.
    if (row.refused != nullptr) options.refuse = row.refused;
    ParsedScript parsed(row.script, options);
    if (row.phase == Phase::Parse) {
        EXPECT_EQ(parsed.result(), row.code);
        EXPECT_EQ(parsed.message(), row.message);
        // Compared with the position of the run and not with the table, so the MemoryFull row,
        // which has no fixed position, must still give the same offset through both entries.
        EXPECT_EQ(parsed.position(), position);
    } else {
        EXPECT_EQ(parsed.result(), Success) << parsed.message();
    }
}

// The label is turned into a std::string because the name generator has to return one.
INSTANTIATE_TEST_SUITE_P(Codes, ProvokedErrors, ::testing::ValuesIn(kProvoked),
                         [](const auto& test) { return std::string(test.param.label); });

// Ties the two tables to the enumeration: a code added to it fails here until it gets a row in one
// of them.
TEST(ErrorCodes, EachCodeIsProvokedOrSaysWhyNot) {
    for (int number = 0; number < kErrorCount; ++number) {
        bool provoked = false;
        for (const Provoked& row : kProvoked) provoked = provoked || row.code == number;
        bool excused = false;
        for (const Unprovoked& range : kUnprovoked) {
            excused = excused || (range.first <= number && number <= range.last);
        }
        // Two booleans that differ mean exactly one table holds the code. Equal values are the two
        // mistakes the message tells apart: listed in both, or in neither.
        EXPECT_NE(provoked, excused) << "code " << number
                                     << (provoked ? " is provoked and also excused" : " has no row");
    }
}

}  // namespace
