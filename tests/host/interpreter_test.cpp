// The interpreter through the run entry: every operator's type cells that matter, conditions
// with three-valued logic, and the statements' edge cases.
#include <gtest/gtest.h>

#include "host/run_test_helpers.h"

namespace {

using testing_support::ScriptRun;

// One expression and the exact text that its evaluation must leave, type tag included, so that 3
// as an Integer (I4:3) and as a Real (R8:3) are different results.
struct ValueCase {
    const char* expression;
    const char* stored;  // OUT as stored, or the error message
};

class Operators : public ::testing::TestWithParam<ValueCase> {};

TEST_P(Operators, GiveTheTableResult) {
    ScriptRun run(std::string("S = \"1.5\"\nE = \"\"\nA = \"a\"\nOUT = ") + GetParam().expression);
    const std::string got = run.message().empty() ? run.stored("OUT") : run.message();
    EXPECT_EQ(got, GetParam().stored) << GetParam().expression;
}

// Integer division cuts toward zero (-7 / 2 is -3) and a zero divisor gives Null, not an error,
// also when the dividend is text. Integer results wrap at 32 bits: 2147483647 + 1 becomes
// -2147483648, and 65536 * 65536 becomes 0. Text that reads as a number counts as a Real in a sum,
// so "1.5" + 2 is R8:3.5, and empty text acts as Null. The power operator is stricter and takes no
// text, even a numeric one. The order of operands matters too: NULL - A is Null, while A + NULL is
// an error.
INSTANTIATE_TEST_SUITE_P(
    Arithmetic, Operators,
    ::testing::Values(
        ValueCase{"7 / 2", "I4:3"}, ValueCase{"-7 / 2", "I4:-3"}, ValueCase{"7 / 0", "EMPTY"},
        ValueCase{"7.5 / 0.0", "EMPTY"}, ValueCase{"7 / 2.0", "R8:3.5"},
        ValueCase{"S / 0", "EMPTY"}, ValueCase{"2 ^ 3", "R8:8"}, ValueCase{"NULL ^ A", "EMPTY"},
        ValueCase{"2147483647 + 1", "I4:-2147483648"},
        ValueCase{"-2147483647 - 1 - 1", "I4:2147483647"},
        ValueCase{"(-2147483647 - 1) / -1", "I4:-2147483648"},
        ValueCase{"-(-2147483647 - 1)", "I4:-2147483648"},
        ValueCase{"65536 * 65536", "I4:0"},
        ValueCase{"S + 2", "R8:3.5"}, ValueCase{"2 + S", "R8:3.5"}, ValueCase{"A + \"b\"", "BSTR:ab"},
        ValueCase{"A & 5", "BSTR:a5"}, ValueCase{"1.5 & NULL", "BSTR:1.5"},
        ValueCase{"E + 2", "EMPTY"}, ValueCase{"2 * E", "EMPTY"},
        ValueCase{"A + NULL", "Expecting \"CHARACTER\" expression, found \"NULL\" at line 4"},
        ValueCase{"A * 2", "Invalid REAL value: \"a\" at line 4"},
        ValueCase{"S - A", "Expecting \"INTEGER or REAL\" expression, found \"CHARACTER\" at line 4"},
        ValueCase{"2 ^ S", "Expecting \"REAL or INT\" expression, found \"CHARACTER\" at line 4"},
        ValueCase{"S ^ 2", "Expecting \"INT or REAL\" expression, found \"CHARACTER\" at line 4"},
        ValueCase{"-A", "Expecting \"INT or REAL\" expression, found \"CHARACTER\" at line 4"},
        ValueCase{"1 + NULL", "EMPTY"}, ValueCase{"NULL - A", "EMPTY"},
        ValueCase{"(1 = 1)", "Invalid value expression: \"=\" at line 4"}));

// OUT has no time yet, so its timestamp reads as 0 and the results show just what was added: 1:30
// is 90 of the 1440 minutes of a day, 0.0625. The difference of two timestamps is a Real in days.
// A timestamp may stand left of the plus sign with a number on its right, but not the other way
// round.
INSTANTIATE_TEST_SUITE_P(
    Timestamps, Operators,
    ::testing::Values(
        ValueCase{"(OUT.TIMESTAMP + 1) - OUT.TIMESTAMP", "R8:1"},
        ValueCase{"OUT.TIMESTAMP + 1:30", "DATE:0.0625"},
        ValueCase{"OUT.TIMESTAMP * 2", "Expecting \"INT or REAL\" expression, found \"TIMESTAMP\" at line 4"},
        ValueCase{"1 + OUT.TIMESTAMP", "Expecting \"REAL or INT\" expression, found \"TIMESTAMP\" at line 4"},
        ValueCase{"OUT.TIMESTAMP - A", "Expecting \"TIMESTAMP, REAL or INT\" expression, found \"CHARACTER\" at line 4"}));

// An IF expression whose condition is Unknown takes no branch, so without an ELSE it gives Null.
// The bare word NULL is refused as a condition, while a comparison with NULL is allowed and is
// Unknown.
INSTANTIATE_TEST_SUITE_P(
    Quality, Operators,
    ::testing::Values(ValueCase{"QSTATUS_NO_FIELD", "I4:-32768"}, ValueCase{"QLEVEL_BAD", "I4:2"},
                      ValueCase{"IF NULL = 1 THEN 1", "EMPTY"},
                      ValueCase{"IF NULL THEN 1", "Invalid condition: reserved word \"NULL\" at line 4"},
                      ValueCase{"IF 1 = 1 THEN 1 ELSE 2", "I4:1"},
                      ValueCase{"IF 1 = 2 THEN 1 ELSE 2", "I4:2"}));

struct ConditionCase {
    const char* condition;
    const char* truth;  // "True", "False" or "Unknown"
};

class Conditions : public ::testing::TestWithParam<ConditionCase> {};

TEST_P(Conditions, AreThreeValued) {
    const std::string c = GetParam().condition;
    ScriptRun run("S = \"10\"\nT = \"abc\"\nB = \"abc \"\nE = \"\"\nIF " + c + " THEN\nOUT = 1\nELSEIF NOT (" + c +
            ") THEN\nOUT = 0\nELSE\nOUT = 2\nENDIF");
    const std::string stored = run.message().empty() ? run.stored("OUT") : run.message();
    // Anything but the three known results passes through as it is, so a case can expect an error
    // message in place of a truth value.
    const std::string truth = stored == "I4:1" ? "True" : stored == "I4:0" ? "False" : stored == "I4:2" ? "Unknown" : stored;
    EXPECT_EQ(truth, GetParam().truth) << c;
}

// One decisive term settles a chain despite an Unknown: (5 = NULL) OR (1 = 1) is True and (5 =
// NULL) AND (1 = 2) is False. Text compared with a number is read as a number from either side;
// "abc" then fails, and empty text makes the comparison Unknown. Between two texts, case and
// trailing blanks count: "ABC" differs from "abc", and "abc" sorts before "abc ". Empty text is
// not NULL to IS NULL, although it acts like it in comparisons with numbers.
INSTANTIATE_TEST_SUITE_P(
    Logic, Conditions,
    ::testing::Values(
        ConditionCase{"5 = NULL", "Unknown"}, ConditionCase{"QSTATUS_INITIAL = QLEVEL_GOOD", "True"}, ConditionCase{"(5 = NULL) OR (1 = 1)", "True"},
        ConditionCase{"(5 = NULL) AND (1 = 2)", "False"}, ConditionCase{"(5 = NULL) AND (1 = 1)", "Unknown"},
        ConditionCase{"S = 10", "True"}, ConditionCase{"10 = S", "True"},
        ConditionCase{"T = 10", "Invalid INTEGER value: \"abc\" at line 5"},
        ConditionCase{"E = 1.5", "Unknown"}, ConditionCase{"\"ABC\" = T", "False"},
        ConditionCase{"B = T", "False"}, ConditionCase{"T < B", "True"},
        ConditionCase{"2 < 3", "True"}, ConditionCase{"3 <= 3", "True"}, ConditionCase{"3 > 3", "False"},
        ConditionCase{"3 >= 4", "False"}, ConditionCase{"2 <> 3", "True"},
        ConditionCase{"NULL IS NULL", "True"}, ConditionCase{"E IS NULL", "False"},
        ConditionCase{"NOT (NULL IS NULL)", "False"},
        ConditionCase{"1 = OUT.TIMESTAMP", "Expecting \"INT\" expression, found \"TIMESTAMP\" at line 5"},
        ConditionCase{"1 + 1", "Invalid condition: \"+\" at line 5"}));

// Every outcome of every term of three-term AND and OR chains, also mixed and under NOT,
// against Kleene's tables: a chain of comparisons runs apart from the moment one is Unknown.
TEST(Conditions, ChainsOfThreeTermsFollowThreeValuedLogic) {
    // The values serve as indexes into terms and names, so the three lists must keep the same
    // order.
    enum T { F, Tr, U };
    const char* const terms[] = {"1 = 2", "1 = 1", "5 = NULL"};
    const char* const names[] = {"False", "True", "Unknown"};
    // False decides an AND whatever the other term is, and Unknown matters only when no term is
    // False. The OR below mirrors this with True.
    auto both = [](T a, T b) { return a == F || b == F ? F : (a == U || b == U ? U : Tr); };
    auto either = [](T a, T b) { return a == Tr || b == Tr ? Tr : (a == U || b == U ? U : F); };
    auto negated = [](T a) { return a == U ? U : (a == Tr ? F : Tr); };
    for (int a = 0; a < 3; ++a) {
        for (int b = 0; b < 3; ++b) {
            for (int c = 0; c < 3; ++c) {
                const T x = T(a), y = T(b), z = T(c);
                const std::string ta = terms[a], tb = terms[b], tc = terms[c];
                // The expected values also fix precedence: in the third form AND binds tighter
                // than OR, and in the fourth NOT takes in the whole comparison after it, so NOT 1
                // = 2 is True.
                const std::pair<std::string, T> cases[] = {
                    {ta + " AND " + tb + " AND " + tc, both(both(x, y), z)},
                    {ta + " OR " + tb + " OR " + tc, either(either(x, y), z)},
                    {ta + " AND " + tb + " OR " + tc, either(both(x, y), z)},
                    {"NOT (" + ta + ") AND " + tb + " AND NOT " + tc,
                     both(both(negated(x), y), negated(z))},
                    {"NOT (" + ta + " OR " + tb + " OR " + tc + ")", negated(either(either(x, y), z))},
                };
                for (const auto& [condition, truth] : cases) {
                    // The same condition drives an IF, its negation, a WHILE and an UNTIL. The
                    // tests of N and M limit each loop to one turn, and the parentheses are needed
                    // for that: without them, in a chain of ORs, AND N < 1 would bind to the last
                    // term alone and a True first term would loop for ever. For an Unknown
                    // condition the WHILE test is Unknown AND True, so N stays 0. The UNTIL test
                    // is Unknown OR False, so the body runs once and sets M to 1, after which
                    // Unknown OR True ends the loop.
                    ScriptRun run("N = 0\nM = 0\nIF " + condition + " THEN\nOUT = 1\nELSEIF NOT (" + condition +
                                  ") THEN\nOUT = 0\nELSE\nOUT = 2\nENDIF\nDO WHILE (" + condition +
                                  ") AND N < 1\nN = 1\nLOOP\nDO UNTIL (" + condition +
                                  ") OR M > 0\nM = 1\nLOOP");
                    const std::string expected = truth == Tr ? "I4:1" : truth == F ? "I4:0" : "I4:2";
                    EXPECT_EQ(run.stored("OUT"), expected) << condition << ": " << names[truth];
                    // WHILE runs its body on True only, UNTIL on False and Unknown.
                    EXPECT_EQ(run.stored("N"), truth == Tr ? "I4:1" : "I4:0") << condition;
                    EXPECT_EQ(run.stored("M"), truth == Tr ? "I4:0" : "I4:1") << condition;
                }
            }
        }
    }
}

// 0.1 held in single precision is about 0.1000000015, so a comparison in double precision would
// find it unequal to the literal 0.1. The second term puts the single-precision value on the
// right. The terms add 1 and 10, so the digits of the result tell which comparison failed: 11
// means both held.
TEST(Conditions, RealFourComparesInSinglePrecision) {
    ScriptRun run("OUT = (IF R4 = 0.1 THEN 1 ELSE 0) + (IF 0 = Z4 THEN 10 ELSE 0)", [](auto& host) {
        auto& r4 = host.parameter("R4");
        r4.held.value.vt = VT_R4;
        r4.held.value.fltVal = 0.1f;
        auto& z4 = host.parameter("Z4");
        z4.held.value.vt = VT_R4;
        z4.held.value.fltVal = 0.0f;
    });
    EXPECT_EQ(run.stored("OUT"), "I4:11");
}

// A loop's result is both what its body did and where its counter ended, so each case checks the
// two apart.
struct StatementCase {
    const char* script;
    const char* out;    // OUT as stored
    const char* index;  // I as stored
};

class Statements : public ::testing::TestWithParam<StatementCase> {};

TEST_P(Statements, RunAsTheRulesSay) {
    ScriptRun run(GetParam().script);
    EXPECT_EQ(run.message(), "") << GetParam().script;
    EXPECT_EQ(run.stored("OUT"), GetParam().out) << GetParam().script;
    EXPECT_EQ(run.stored("I"), GetParam().index) << GetParam().script;
}

INSTANTIATE_TEST_SUITE_P(
    Loops, Statements,
    ::testing::Values(
        StatementCase{"OUT = 0\nFOR I = 1 TO 3\nOUT = OUT + I\nNEXT", "I4:6", "not stored"},
        StatementCase{"OUT = 0\nFOR I = 3 TO 1\nOUT = OUT + I\nNEXT\nI = I", "I4:0", "I4:3"},
        StatementCase{"OUT = 0\nFOR I = 3 TO 1 STEP -1\nOUT = OUT * 10 + I\nNEXT\nI = I", "I4:321", "I4:0"},
        StatementCase{"OUT = 0\nFOR I = 1 TO 5 STEP 0\nOUT = 1\nNEXT\nI = I", "I4:0", "I4:1"},
        StatementCase{"OUT = 0\nI = 7\nFOR I = NULL TO 3\nOUT = 1\nNEXT", "I4:0", "I4:7"},
        StatementCase{"OUT = 0\nFOR I = 1.7 TO 3.2\nOUT = OUT * 10 + I\nNEXT\nI = I", "I4:123", "I4:4"},
        StatementCase{"OUT = 0\nFOR I = 1 TO 5\nOUT = OUT + 1\nI = 10\nNEXT", "I4:1", "I4:11"},
        StatementCase{"OUT = 0\nFOR I = 2147483646 TO 2147483647\nOUT = OUT + 1\nNEXT\nI = I", "I4:2", "I4:2147483647"},
        StatementCase{"OUT = 0\nFOR I = -2147483647 TO -2147483647 - 1 STEP -1\nOUT = OUT + 1\nNEXT\nI = I", "I4:2", "I4:-2147483648"},
        StatementCase{"OUT = 0\nDO WHILE X > 0\nOUT = 1\nLOOP", "I4:0", "not stored"},
        StatementCase{"OUT = 0\nDO UNTIL OUT > 2 OR X > 0\nOUT = OUT + 1\nLOOP", "I4:3", "not stored"},
        StatementCase{"OUT = 0\nDO\nOUT = OUT + 1\nLOOP WHILE OUT < 0", "I4:1", "not stored"},
        StatementCase{"OUT = 0\nDO\nOUT = OUT + 1\nLOOP UNTIL OUT >= 4", "I4:4", "not stored"}));

// CASE 4 TO 6 takes 5, and a selector that fits no value goes to CASE ELSE. With a NULL selector
// CASE 5 does not match, but CASE <> 5 does, unlike 5 <> NULL in a condition being taken for
// granted. IS before a comparison is optional, and the text "7" matches the number 7.
INSTANTIATE_TEST_SUITE_P(
    Select, Statements,
    ::testing::Values(
        StatementCase{"SELECT CASE 5\nCASE 1, 2\nOUT = 1\nCASE 4 TO 6\nOUT = 2\nCASE ELSE\nOUT = 3\nENDSELECT", "I4:2", "not stored"},
        StatementCase{"SELECT CASE 9\nCASE 1, 2\nOUT = 1\nCASE 4 TO 6\nOUT = 2\nCASE ELSE\nOUT = 3\nENDSELECT", "I4:3", "not stored"},
        StatementCase{"SELECT CASE NULL\nCASE 5\nOUT = 1\nCASE <> 5\nOUT = 2\nENDSELECT", "I4:2", "not stored"},
        StatementCase{"SELECT CASE 8\nCASE IS > 7\nOUT = 1\nCASE ELSE\nOUT = 2\nENDSELECT", "I4:1", "not stored"},
        StatementCase{"SELECT CASE -1\nCASE < 0\nOUT = 1\nCASE ELSE\nOUT = 2\nENDSELECT", "I4:1", "not stored"},
        StatementCase{"SELECT CASE \"7\"\nCASE 7\nOUT = 1\nENDSELECT", "I4:1", "not stored"}));

// One script and its result with the quality added, since these rules decide level and status
// along with the value.
struct RuleCase {
    const char* script;
    const char* outcome;  // OUT as stored with its quality, or the error message
};

class Rules : public ::testing::TestWithParam<RuleCase> {};

// A is the Integer 3 of level 1 (suspect), status -4 (clamped high), time 45000.5.
TEST_P(Rules, GiveTheValueAndQualityTheyDefine) {
    // A's status -4 differs from -3, the one that level 1 brings by itself. A result that shows -4
    // therefore kept A's status, and one that shows -3 had it worked out anew from the level.
    ScriptRun run(GetParam().script, [](auto& host) {
        testing_support::setInteger(host.parameter("A"), 3);
        host.parameter("A").held.level = 1;
        host.parameter("A").held.status = -4;
        host.parameter("A").held.timestamp = 45000.5;
    });
    const std::string got =
        run.message().empty() ? run.stored("OUT") + " " + run.quality("OUT") : run.message();
    EXPECT_EQ(got, GetParam().outcome) << GetParam().script;
}

// The worse level wins, and the result takes that level's own status: -2 for level -1 (constants),
// -1 for level 0, -3 for level 1 and -6 for level 2. So NULL + A joins levels 0 and 1 into level 1
// with status -3, dropping A's -4, and 1 + NULL joins -1 and 0 into level 0 with status -1. A
// level of 65535 is -1 in 16 bits, hence status -2. In the timestamp text 6:00:00 PM is three
// quarters of a day, the .75 of 36526.75.
INSTANTIATE_TEST_SUITE_P(
    Quality, Rules,
    ::testing::Values(
        // Quality combines before the types are looked at; NULL has the quality of a new value.
        RuleCase{"OUT = NULL + A", "EMPTY level 1 status -3"},
        RuleCase{"OUT = 1 + NULL", "EMPTY level 0 status -1"},
        RuleCase{"OUT = A / 0", "EMPTY level 1 status -3"},
        // A minus sign combines nothing: the operand's quality, status included.
        RuleCase{"OUT = -A", "I4:-3 level 1 status -4"},
        // The suffixes of any expression are constants.
        RuleCase{"OUT = (A + 1).STATUS", "I4:-3 level -1 status -2"},
        RuleCase{"OUT = A.TIMESTAMP - 1", "DATE:44999.5 level -1 status -2"},
        RuleCase{"OUT = (1 + 1).TIMESTAMP", "DATE:0 level -1 status -2"},
        // The low 16 bits of a level, and the status of that level.
        RuleCase{"OUT = 1\nOUT.LEVEL = 65535", "I4:1 level -1 status -2"},
        RuleCase{"OUT = 1\nOUT.TIMESTAMP = \"1/1/2000 6:00:00 PM\"\nOUT = OUT.TIMESTAMP",
                 "DATE:36526.75 level -1 status -2"},
        RuleCase{"OUT = 1\nOUT.TIMESTAMP = 5",
                 "Expecting \"TIMESTAMP\" expression, found \"INTEGER\" at line 2"},
        // The suffix of a property is no tag's: nothing happens, the value is not evaluated.
        RuleCase{"A.B.STATUS = \"x\" * 2\nOUT = 1", "I4:1 level -1 status -2"},
        // An arithmetic result's status is its level's wherever it goes and however it is read,
        // until a status is given; a level given brings its own status.
        RuleCase{"B = A + 1\nOUT = B", "I4:4 level 1 status -3"},
        RuleCase{"B = A + 1\nOUT = -B", "I4:-4 level 1 status -3"},
        RuleCase{"B = A + 1\nOUT = B.STATUS", "I4:-3 level -1 status -2"},
        RuleCase{"OUT = 0\nFOR I = 1 TO 3\nOUT = OUT + A\nNEXT", "I4:9 level 1 status -3"},
        RuleCase{"OUT = A + 1\nOUT.STATUS = -4", "I4:4 level 1 status -4"},
        RuleCase{"B = A + 1\nB.STATUS = -4\nOUT = B * 1", "I4:4 level 1 status -3"},
        RuleCase{"B = A + 1\nB.STATUS = -4\nOUT = B", "I4:4 level 1 status -4"},
        RuleCase{"OUT = A\nOUT.LEVEL = 2", "I4:3 level 2 status -6"}));

// Numbers that are not ordered: every comparison primitive says False, so the tests built as
// NOT of one (>, <, <>) say True; compiled comparisons in loops must agree.
INSTANTIATE_TEST_SUITE_P(
    NotANumber, Rules,
    ::testing::Values(
        RuleCase{"N = (-1) ^ 0.5\nOUT = (IF N > 1 THEN 1 ELSE 0) & (IF N < 1 THEN 1 ELSE 0) & "
                 "(IF N = N THEN 1 ELSE 0) & (IF N <> N THEN 1 ELSE 0) & (IF N <= 1 THEN 1 ELSE 0) & "
                 "(IF N >= 1 THEN 1 ELSE 0)",
                 "BSTR:110100 level -1 status -2"},
        RuleCase{"OUT = 0\nN = (-1) ^ 0.5\nFOR I = 1 TO 3\nIF N > 1 THEN\nOUT = OUT + 1\nENDIF\n"
                 "IF N < 1 THEN\nOUT = OUT + 10\nENDIF\nIF N >= 1 THEN\nOUT = OUT + 100\nENDIF\nNEXT",
                 "I4:33 level -1 status -2"},
        RuleCase{"N = (-1) ^ 0.5\nOUT = 0\nFOR I = 1 TO 3\nSELECT CASE N\nCASE < 1\nOUT = OUT + 1\n"
                 "CASE 0 TO 9\nOUT = OUT + 10\nCASE ELSE\nOUT = OUT + 100\nENDSELECT\nNEXT",
                 "I4:3 level -1 status -2"},
        // A divisor that is not a number is not zero.
        RuleCase{"OUT = IF 1 / ((-1) ^ 0.5) IS NULL THEN 1 ELSE 0", "I4:0 level -1 status -2"}));

// As texts "07" and "7" differ, but CASE 8 has turned the selector into the number 7, so the later
// CASE "7" matches and OUT is 2. In the UNTIL loop X stays Null for two turns, and the third sets
// it to 1, which ends the loop with K at 3. Raising N to 10 in the body leaves the FOR loop at 3
// turns. A text start is read as an Integer, so "2" works, while a blank one is an error, not a
// Null that skips the loop.
INSTANTIATE_TEST_SUITE_P(
    Statements, Rules,
    ::testing::Values(
        // A text selector that met a number stays a number for the later case values.
        RuleCase{"SELECT CASE \"07\"\nCASE 8\nOUT = 1\nCASE \"7\"\nOUT = 2\nCASE ELSE\nOUT = 3\nENDSELECT",
                 "I4:2 level -1 status -2"},
        // Only True ends an UNTIL loop: it goes on while its condition is Unknown.
        RuleCase{"K = 0\nX = NULL\nDO UNTIL X > 0\nK = K + 1\nIF K = 3 THEN\nX = 1\nENDIF\nLOOP\nOUT = K",
                 "I4:3 level -1 status -2"},
        // The bounds are fixed when the loop starts.
        RuleCase{"N = 3\nK = 0\nFOR I = 1 TO N\nN = 10\nK = K + 1\nNEXT\nOUT = K", "I4:3 level -1 status -2"},
        RuleCase{"FOR I = \"2\" TO 3\nOUT = I\nNEXT", "I4:3 level -1 status -2"},
        RuleCase{"FOR I = \" \" TO 3\nOUT = I\nNEXT", "Invalid INTEGER value: \" \" at line 1"},
        RuleCase{"FOR I = A.TIMESTAMP TO 3\nOUT = 1\nNEXT",
                 "Expecting \"INT\" expression, found \"TIMESTAMP\" at line 1"}));

TEST(Quality, AssignmentsSetStatusAndLevelAndKeepTheValue) {
    // Giving a status also sets the level it belongs to, and giving a level sets its status.
    // QSTATUS_BAD leaves X at level 2 with status -6, and 65535 is -1 in 16 bits, which is level
    // 0.
    ScriptRun run("X.STATUS = QSTATUS_BAD\nY.STATUS = 65535\nZ.LEVEL = QLEVEL_SUSPECT\nOUT = A * 2",
            [](auto& host) {
                testing_support::setInteger(host.parameter("X"), 42);
                testing_support::setReal(host.parameter("A"), 1.5);
                host.parameter("A").held.level = 1;
                host.parameter("A").held.status = -3;
                host.parameter("A").held.timestamp = 46000.5;
            });
    ASSERT_EQ(run.message(), "");
    // Setting a status stores the parameter again, with the value it had before.
    EXPECT_EQ(run.stored("X"), "I4:42");
    EXPECT_EQ(run.quality("X"), "level 2 status -6");
    EXPECT_EQ(run.quality("Y"), "level 0 status -1");
    EXPECT_EQ(run.quality("Z"), "level 1 status -3");
    EXPECT_EQ(run.stored("OUT"), "R8:3");
    EXPECT_EQ(run.quality("OUT"), "level 1 status -3");
    // The constant 2 has no say in the time of the product: OUT carries A's.
    EXPECT_EQ(run.host().parameter("OUT").held.timestamp, 46000.5);
    EXPECT_EQ(run.stored("A"), "not stored");
}

// X is never set, so X = 1 is Unknown and no branch is taken. The Null that results has the
// quality of a new value, level 0 and status -1, not the -1 and -2 that the constant 1 would
// bring.
TEST(Quality, AnIfExpressionWithoutElseOnUnknownIsNullOfGoodQuality) {
    ScriptRun run("OUT = IF X = 1 THEN 1");
    EXPECT_EQ(run.stored("OUT"), "EMPTY");
    EXPECT_EQ(run.quality("OUT"), "level 0 status -1");
}

TEST(Quality, ClampedStatusCombinesToSuspectAndSuffixesReadAsConstants) {
    ScriptRun run("OUT = A + 1\nS = A.STATUS\nL = A.LEVEL", [](auto& host) {
        testing_support::setInteger(host.parameter("A"), 1);
        host.parameter("A").held.status = -4;
        host.parameter("A").held.level = 1;
    });
    EXPECT_EQ(run.quality("OUT"), "level 1 status -3");
    EXPECT_EQ(run.stored("S"), "I4:-4");
    EXPECT_EQ(run.quality("S"), "level -1 status -2");
    EXPECT_EQ(run.stored("L"), "I4:1");
    EXPECT_EQ(run.quality("L"), "level -1 status -2");
}

// A text given as a status ends the run with an error, while a timestamp of blanks is accepted and
// leaves both the time and the value as they were. X is stored all the same.
TEST(Quality, ACharacterForStatusIsRefusedAndABlankTimestampChangesNothing) {
    ScriptRun refused("X.STATUS = \"bad\"");
    EXPECT_EQ(refused.message(), "Expecting \"CHARACTER or INT\" expression, found \"CHARACTER\" at line 1");
    ScriptRun blank("X.TIMESTAMP = \"   \"", [](auto& host) {
        testing_support::setInteger(host.parameter("X"), 3);
        host.parameter("X").held.timestamp = 45000.25;
    });
    EXPECT_EQ(blank.message(), "");
    EXPECT_EQ(blank.stored("X"), "I4:3");
    EXPECT_EQ(blank.host().parameter("X").held.timestamp, 45000.25);
}

TEST(Assignments, AppendingToItselfKeepsTheValuesFields) {
    // S grows step by step from the Integer 1: S & S gives "11", then "112.5", then "112.5x". Its
    // status starts at -4 because any combining of qualities would turn that into -3. U is never
    // set, so it is the Null operand.
    ScriptRun run("S = S & S\nS = S & 2.5\nS = S & \"x\"\nT = T & U", [](auto& host) {
        testing_support::setInteger(host.parameter("S"), 1);
        host.parameter("S").held.level = 1;
        host.parameter("S").held.status = -4;
        host.parameter("S").held.timestamp = 45000.5;
        testing_support::setText(host.parameter("T"), "t");
    });
    ASSERT_EQ(run.message(), "");
    EXPECT_EQ(run.stored("S"), "BSTR:112.5x");
    EXPECT_EQ(run.quality("S"), "level 1 status -4") << "concatenation combines no quality";
    EXPECT_EQ(run.host().parameter("S").held.timestamp, 45000.5);
    EXPECT_EQ(run.stored("T"), "BSTR:t") << "a Null operand adds the empty text";
}

// A sum of this shape groups to the left, so a tree of it is as deep as it has terms. Code that
// made a nested call for each of the 200000 additions, in parsing or evaluating, could run out of
// stack; the test passes only if the whole chain is worked through and the exact count comes out.
TEST(Limits, ALongFlatSumEvaluatesWithoutDeepRecursion) {
    std::string script = "OUT = 0";
    for (int i = 0; i < 200000; ++i) script += " + 1";
    ScriptRun run(script);
    EXPECT_EQ(run.message(), "");
    EXPECT_EQ(run.stored("OUT"), "I4:200000");
}

}  // namespace
