// Expression and statement parsing: tree shapes by binding power, and the exact syntax
// errors with their lines.
#include <gtest/gtest.h>

#include <string>

#include "support/parse_helpers.h"

namespace {

using testing_support::ParsedScript;
using testing_support::ParseOptions;

// Parses short scripts and compares either the rendered tree or the exact error. The shape tests
// go through firstStatement and run without a host, while the error tests use the default options
// and check the code, the message and that no tree is left. Each of the two fixtures is filled
// twice, once with expressions and once with statements. Trees are written with the node kind
// first and its children after it, and an underscore marks an empty child that has a filled one
// after it.
struct ShapeCase {
    const char* script;
    const char* tree;  // of the first statement
};

// Statements hang in a chain of Comma nodes, with the statement on the left and the rest of the
// chain on the right, so the root's left child is the first statement. A shape case therefore says
// nothing about later statements, and the parse result is what shows that those were accepted.
std::string firstStatement(ParsedScript& parsed) {
    const SyntaxNode* root = parsed.context().root;
    return root == nullptr ? "<no tree>" : testing_support::renderNode(root->left);
}

class ParserShapes : public ::testing::TestWithParam<ShapeCase> {};

// Without a host, so that calls are parsed and left unresolved: no library is asked.
TEST_P(ParserShapes, BuildTheTree) {
    ParseOptions options;
    options.withHost = false;
    ParsedScript parsed(GetParam().script, options);
    // A failed parse has no root, so going on would only add a "<no tree>" mismatch to the message
    // printed here.
    ASSERT_EQ(parsed.result(), Success) << parsed.message();
    EXPECT_EQ(firstStatement(parsed), GetParam().tree) << GetParam().script;
}

// Powers group to the left, so 2 ^ 3 ^ 2 is (2 ^ 3) ^ 2 = 64 and not 512, and a sign binds tighter
// than a power, so -2 ^ 2 squares -2. NOT is looser than = but tighter than AND. The logical cases
// stand in parentheses because an assignment does not take them bare: x = y AND z is one of the
// error cases below. Parentheses round one value and a leading plus leave no node, and 1:00 is
// 1/24 of a day, shown as 0.0416667.
INSTANTIATE_TEST_SUITE_P(
    Expressions, ParserShapes,
    ::testing::Values(
        ShapeCase{"r = x - y - z", "(Assign r (Minus (Minus x y) z))"},
        ShapeCase{"r = 2 ^ 3 ^ 2", "(Assign r (Power (Power 2 3) 2))"},
        ShapeCase{"r = -2 ^ 2", "(Assign r (Power (Negate 2) 2))"},
        ShapeCase{"r = +x * y", "(Assign r (Multiply x y))"},
        ShapeCase{"r = x + y * z", "(Assign r (Plus x (Multiply y z)))"},
        ShapeCase{"r = x & y + z", "(Assign r (Concatenate x (Plus y z)))"},
        ShapeCase{"r = (NOT x = y)", "(Assign r (Not (Equal x y)))"},
        ShapeCase{"r = (NOT x AND y)", "(Assign r (And (Not x) y))"},
        ShapeCase{"r = (x OR y AND z)", "(Assign r (Or x (And y z)))"},
        ShapeCase{"r = (x = y AND z)", "(Assign r (And (Equal x y) z))"},
        ShapeCase{"r = (x = (NOT y))", "(Assign r (Equal x (Not y)))"},
        ShapeCase{"r = (x IS NULL)", "(Assign r (Is_Null x))"},
        ShapeCase{"r = (x, y, z)", "(Assign r (Exp_List x (Exp_List y (Exp_List z))))"},
        ShapeCase{"r = (x)", "(Assign r x)"},
        ShapeCase{"r = \"ab\" \"cd\"", "(Assign r \"abcd\")"},
        ShapeCase{"r = REC:FIELD + {REC 1}:{FIELD}", "(Assign r (Plus (Colon REC FIELD) (Colon REC 1 FIELD)))"},
        ShapeCase{"r = IF x THEN 1 ELSE 2", "(Assign r (If_Exp x 1 2))"},
        ShapeCase{"r = IF x THEN 1", "(Assign r (If_Exp x 1))"},
        ShapeCase{"f()", "(Function_Call f)"},
        ShapeCase{"f(,)", "(Function_Call f (Exp_List _ (Exp_List)))"},
        ShapeCase{"f(a := 1, b := x)", "(Named_Call f (Exp_List (Colon_Equal a 1) (Exp_List (Colon_Equal b x))))"},
        ShapeCase{"obj.Method(1)", "(Property_Tok obj (Exp_List 1) Method)"},
        ShapeCase{"r = x.y.z", "(Assign r (Property_Tok (Property_Tok x _ y) _ z))"},
        ShapeCase{"r = x.y[1]", "(Assign r (Index (Property_Tok x _ y) 1))"},
        ShapeCase{"r = x.\"a b\"", "(Assign r (Property_Tok x _ \"a b\"))"},
        ShapeCase{"r = x.status + x.Level + x.TIMESTAMP", "(Assign r (Plus (Plus (Qstatus x _ status) (Qlevel x _ Level)) (Timestamp x _ TIMESTAMP)))"},
        ShapeCase{"r = TimeShift(X, 1:00)", "(Assign r (Function_Call TimeShift (Exp_List X (Exp_List 0.0416667))))"},
        ShapeCase{"r = a[i + 1]", "(Assign r (Index a (Plus i 1)))"}));

// Later branches sit in the last child of the branch before them, so ELSEIF is an If inside an If,
// and CASE 3 TO 5 hangs below CASE 1, 2. Several values of one CASE are chained in the same way,
// each as its own Equal. FOR keeps its start and end in the Assign node and its step beside it. In
// the last case a NEXT without a FOR ends the parse with success, and the text after it is never
// read.
INSTANTIATE_TEST_SUITE_P(
    Statements, ParserShapes,
    ::testing::Values(
        ShapeCase{"x = 1", "(Assign x 1)"},
        ShapeCase{"IF x THEN y = 1\nENDIF", "(If x (Comma (Assign y 1)))"},
        ShapeCase{"IF a THEN\ny = 1\nELSEIF b THEN\ny = 2\nELSE\ny = 3\nEND IF",
                  "(If a (Comma (Assign y 1)) (If b (Comma (Assign y 2)) (Comma (Assign y 3))))"},
        ShapeCase{"FOR i = 1 TO 10 STEP 2\ns = s + i\nNEXT i",
                  "(For (Assign i 1 10) 2 (Comma (Assign s (Plus s i))))"},
        ShapeCase{"DO WHILE x\ny = 1\nLOOP", "(While x (Comma (Assign y 1)))"},
        ShapeCase{"DO\ny = 1\nLOOP UNTIL x", "(Until _ (Comma (Assign y 1)) x)"},
        ShapeCase{"SELECT CASE x\nCASE 1, 2\ny = 1\nCASE 3 TO 5\ny = 2\nCASE IS > 7\ny = 3\n"
                  "CASE < 0\ny = 4\nCASE ELSE\ny = 5\nEND SELECT",
                  "(Select x (Case (Equal 1 _ (Equal 2)) (Comma (Assign y 1)) (Case (To 3 5) "
                  "(Comma (Assign y 2)) (Case (Greater 7) (Comma (Assign y 3)) (Case (Less 0) "
                  "(Comma (Assign y 4)) (Else _ (Comma (Assign y 5))))))))"},
        ShapeCase{"IF x THEN\ny = 1\nENDIF y = 2", "(If x (Comma (Assign y 1)))"},
        ShapeCase{"x = 1\nNEXT\nthis is not parsed", "(Assign x 1)"}));

TEST(Parser, TimeShiftCallsMakeTimeShiftedReferences) {
    ParseOptions options;
    // With the option on, the call becomes a TimeShift node holding the tag and the offset, in any
    // letter case. With it off, the expression table shows the same call as an ordinary
    // Function_Call with an argument list. The offset -1:00 is -1/24, shown as -0.0416667.
    options.timeShiftCalls = true;
    ParsedScript parsed("r = TimeShift(REC:FIELD, -1:00) + timeshift(X, 0.5)", options);
    ASSERT_EQ(parsed.result(), Success) << parsed.message();
    EXPECT_EQ(firstStatement(parsed),
              "(Assign r (Plus (TimeShift (Colon REC FIELD) -0.0416667) (TimeShift X 0.5)))");
}

TEST(Parser, ABlockClosedBeforeAStatementOnItsLineGoesOn) {
    ParsedScript parsed("IF x THEN\ny = 1\nENDIF y = 2\nz = 3");
    ASSERT_EQ(parsed.result(), Success) << parsed.message();
    // Checks the whole tree, since firstStatement would hide the point: y = 2 follows ENDIF
    // without a new line and still becomes a statement of its own beside the If, not a part of its
    // body.
    EXPECT_EQ(parsed.tree(), "(Comma (If x (Comma (Assign y 1))) (Comma (Assign y 2) (Comma (Assign z 3))))");
}

struct ErrorCase {
    const char* script;
    Errors code;
    const char* message;
    // Has a default so that rows about ordinary calls can leave it out. The TimeShift rows set it,
    // because the checks on tag and offset belong to that form of the call.
    bool timeShiftCalls = false;
};

class ParserErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(ParserErrors, RaiseTheExactMessage) {
    ParseOptions options;
    options.timeShiftCalls = GetParam().timeShiftCalls;
    ParsedScript parsed(GetParam().script, options);
    EXPECT_EQ(parsed.result(), GetParam().code) << GetParam().script;
    EXPECT_EQ(parsed.message(), GetParam().message) << GetParam().script;
    // Holds for every row, including those whose first lines were valid: no partly built tree can
    // be reached through the context after an error.
    EXPECT_EQ(parsed.context().root, nullptr);
}

// An empty argument counts as a positional one, so f(x := 1, ) is refused as mixed. A time offset
// has to be a real constant, which 1:00 and 0.5 are and the integer 1 is not. What follows an
// operand decides the message: after IF x a comma ends the condition and THEN is missed, while a
// constant there is reported as a missing operator.
INSTANTIATE_TEST_SUITE_P(
    Expressions, ParserErrors,
    ::testing::Values(
        ErrorCase{"r = x + NOT y", Expecting, "Expecting expression, found reserved word \"NOT\" at line 1"},
        ErrorCase{"r = (x = NOT y)", Expecting, "Expecting expression, found reserved word \"NOT\" at line 1"},
        ErrorCase{"r = x 5", Expecting, "Expecting operator, found integer constant \"5\" at line 1"},
        ErrorCase{"r = x \"s\"", Expecting, "Expecting operator, found character constant \"s\" at line 1"},
        ErrorCase{"r = 1.5 NOT", Expecting, "Expecting operator, found reserved word \"NOT\" at line 1"},
        ErrorCase{"r = (x IS NOT NULL)", Expecting, "Expecting reserved word \"NULL\", found reserved word \"NOT\" at line 1"},
        ErrorCase{"f(x, y := 1)", MixedParameters, "A formula call cannot mix positional and named parameters at line 1"},
        ErrorCase{"f(x := 1, y)", MixedParameters, "A formula call cannot mix positional and named parameters at line 1"},
        ErrorCase{"f(x := 1, )", MixedParameters, "A formula call cannot mix positional and named parameters at line 1"},
        ErrorCase{"r = REC:5", Expecting, "Expecting tag name, found integer constant \"5\" at line 1"},
        ErrorCase{"r = (1, 2", Expecting, "Expecting \")\", found \"end of file\" at line 1"},
        ErrorCase{"r = a[1", Expecting, "Expecting \"]\", found \"end of file\" at line 1"},
        ErrorCase{"r = IF x, 1", Expecting, "Expecting reserved word \"THEN\", found \",\" at line 1"},
        ErrorCase{"r = IF x 1", Expecting, "Expecting operator, found integer constant \"1\" at line 1"},
        ErrorCase{"r = TimeShift(X, 1)", Expecting, "Expecting time offset, found integer constant \"1\" at line 1", true},
        ErrorCase{"r = TimeShift(1, 1:00)", Expecting, "Expecting tag name, found integer constant \"1\" at line 1", true},
        ErrorCase{"r = TimeShift(X)", Expecting, "Expecting \",\", found \")\" at line 1", true},
        ErrorCase{"x = 1 = 2", Expecting, "Expecting parameter, found \"=\" at line 1"},
        ErrorCase{"1 = x", Expecting, "Expecting parameter, found integer constant \"1\" at line 1"},
        ErrorCase{"r = EXECUTE", Expecting, "Expecting expression, found reserved word \"EXECUTE\" at line 1"}));

INSTANTIATE_TEST_SUITE_P(
    Statements, ParserErrors,
    ::testing::Values(
        ErrorCase{"", Expecting, "Expecting statement, found \"end of file\" at line 1"},
        ErrorCase{"\n\n", Expecting, "Expecting statement, found \"end of file\" at line 3"},
        ErrorCase{"IF x THEN y = 1 ENDIF", Expecting, "Expecting end of statement, found reserved word \"ENDIF\" at line 1"},
        ErrorCase{"x", Expecting, "Expecting statement, found expression at line 1"},
        ErrorCase{"x = y AND z", Expecting, "Expecting statement, found expression at line 1"},
        ErrorCase{"x = y < z", Expecting, "Expecting statement, found expression at line 1"},
        ErrorCase{"FOR i TO 10\nNEXT", Expecting, "Expecting \"=\", found integer constant \"10\" at line 1"},
        ErrorCase{"FOR a:b = 1 TO 2\nx = 1\nNEXT", LoopVariableExpected, "Parameter name expected as for loop variable at line 1"},
        ErrorCase{"FOR i = 1 TO 2\nx = 1\n", Expecting, "Expecting reserved word \"NEXT\", found \"end of file\" at line 3"},
        ErrorCase{"DO\nx = 1\nLOOP\n", Expecting, "Expecting WHILE or UNTIL after LOOP, found \"new line\" at line 3"},
        ErrorCase{"DO WHILE x\ny = 1\n", Expecting, "Expecting reserved word \"LOOP\", found \"end of file\" at line 3"},
        ErrorCase{"IF x THEN\nENDIF", Expecting, "Expecting expression, found reserved word \"ENDIF\" at line 2"},
        ErrorCase{"IF x THEN\ny = 1\n", Expecting, "Expecting reserved word \"ENDIF\", found \"end of file\" at line 3"},
        ErrorCase{"IF x THEN\ny = 1\nEND SELECT", Expecting, "Expecting reserved word \"IF\", found reserved word \"SELECT\" at line 3"},
        ErrorCase{"SELECT x\n", Expecting, "Expecting reserved word \"CASE\", found name \"x\" at line 1"},
        ErrorCase{"SELECT CASE x\nCASE ELSE\ny = 1\nCASE 2\ny = 2\nENDSELECT", Expecting,
                  "Expecting reserved word \"ENDSELECT\", found reserved word \"CASE\" at line 4"},
        ErrorCase{"SELECT CASE x\nCASE IS 1\ny = 1\nENDSELECT", Expecting,
                  "Expecting =, <>, <, >, <= or >=, found integer constant \"1\" at line 2"},
        ErrorCase{"SELECT CASE x\nCASE 1\nENDSELECT", Expecting, "Expecting expression, found reserved word \"ENDSELECT\" at line 3"},
        ErrorCase{"x = 1 +\n", Expecting, "Expecting expression, found \"new line\" at line 1"}));

}  // namespace
