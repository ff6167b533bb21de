// What the compiler makes of a few scripts, read as listings: where results land, which
// operands need a temporary, how conditions jump. A change in the code a shape compiles to
// shows here first.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/run_test_helpers.h"
#include "interp/code.h"
#include "interp/interpreter.h"
#include "support/parse_helpers.h"

namespace {

using testing_support::ParsedScript;
using testing_support::ScriptRun;

std::string listing(const std::string& script) {
    ParsedScript parsed(script);
    if (parsed.result() != Success) return "parse error: " + parsed.message();
    ScriptContext& context = parsed.context();
    CompiledScript* code = compileScript(context);
    std::string text = disassemble(context, *code);
    releaseCompiledScript(code);
    return text;
}

TEST(Compiler, AnAccumulationWritesItsTargetInPlace) {
    EXPECT_EQ(listing("FOR I = 1 TO 10\nS = S + I * 2 - I / 3\nNEXT"),
              "  0 ToInteger   t0 1 -\n"
              "  1 ToInteger   t1 10 -\n"
              "  2 Move        t2 1 -\n"
              "  3 ForPrep     I t0 - -> 9\n"
              "  4 Mul         t3 I 2 lite\n"
              "  5 Add         S S t3 in place\n"
              "  6 Div         t3 I 3 lite\n"
              "  7 Sub         S S t3 in place\n"
              "  8 ForLoop     I t1 - -> 4\n"
              "  9 End         - - -\n");
}

// After a run, the instructions are the forms the kinds they met asked for.
TEST(Compiler, InstructionsBecomeTheFormsOfTheKindsTheyMet) {
    ParsedScript parsed("R = 0.0\nFOR I = 1 TO 3\nR = R + I * 0.5\nK = I - (I / 2) * 2\nNEXT");
    ASSERT_EQ(parsed.result(), Success);
    ScriptContext& context = parsed.context();
    ASSERT_EQ(executeScript(context), Success);
    const std::string code = disassemble(context, *context.compiled);
    // The product and the sum it goes into are one accumulation, which has left the sum as it
    // was made: it never ran by itself.
    EXPECT_NE(code.find("MulIRLiteK+AccReal t3 I 0.5 lite"), std::string::npos) << code;
    EXPECT_NE(code.find("Add         R R t3 in place"), std::string::npos) << code;
    EXPECT_NE(code.find("DivIntLiteK t3 I 2 lite"), std::string::npos) << code;
    EXPECT_NE(code.find("SubInt      K I t3"), std::string::npos) << code;
    EXPECT_NE(code.find("ForUp"), std::string::npos) << code;
}

// An accumulation is made for the accumulator's kind when its lite form or its sum takes a
// form: an Integer sum that met a Real becomes the Real one on the next pass, and the pair
// follows it.
TEST(Compiler, AnAccumulationFollowsItsAccumulatorsKind) {
    ParsedScript parsed("S = 0\nT = 0\nFOR I = 1 TO 4\nS = S + I * 0.5\nT = T - I * 2\nNEXT");
    ASSERT_EQ(parsed.result(), Success);
    ScriptContext& context = parsed.context();
    ASSERT_EQ(executeScript(context), Success);
    const std::string code = disassemble(context, *context.compiled);
    EXPECT_NE(code.find("MulIRLiteK+AccReal t3 I 0.5 lite"), std::string::npos) << code;
    EXPECT_NE(code.find("AddRRIn     S S t3 in place"), std::string::npos) << code;
    EXPECT_NE(code.find("MulIntLiteK+AccInt t3 I 2 lite"), std::string::npos) << code;
    const ParameterEntry* s = findParameter(context, "S");
    const ParameterEntry* t = findParameter(context, "T");
    ASSERT_TRUE(s != nullptr && t != nullptr);
    EXPECT_EQ(s->value.type, Real);
    EXPECT_EQ(s->value.realValue, 5.0);
    EXPECT_EQ(t->value.intValue, -20);
}

TEST(Compiler, AnOperandThatReadsTheTargetSendsTheChainThroughATemporary) {
    EXPECT_EQ(listing("X = A + X"),
              "  0 Add         t0 A X\n"
              "  1 Store       X t0 -\n"
              "  2 End         - - -\n");
    EXPECT_EQ(listing("X = X"), "  0 Store       X X -\n  1 End         - - -\n");
}

TEST(Compiler, ConditionsJumpOnTheirOutcomes) {
    // Masks: 1 False, 2 True, 4 Unknown. A chain of comparisons is made twice: in the first
    // making each term jumps on True to the next and on False to ELSE, and an Unknown jumps to
    // the rest of the chain in the second making (5), whose end can only be Unknown or False.
    // B < 2 is NOT (2 <= B).
    EXPECT_EQ(listing("IF A = 1 AND B < 2 THEN\nX = 1\nELSE\nX = 2\nENDIF"),
              "  0 Compare     A 1 - -> 3 mask 2\n"
              "  1 JumpTruth   - - - -> 8 mask 1\n"
              "  2 JumpTruth   - - - -> 5 mask 4\n"
              "  3 Compare     2 B - -> 6 mask 2\n"
              "  4 JumpTruth   - - - -> 8 mask 5\n"
              "  5 Compare     2 B - -> 8 mask 7\n"
              "  6 Store       X 1 -\n"
              "  7 Jump        - - - -> 9\n"
              "  8 Store       X 2 -\n"
              "  9 End         - - -\n");
    // A chain with a chain for a term keeps its running truth in t0: an Unknown term falls
    // into the TruthSet that remembers it, and the chain's end sends a remembered Unknown on.
    EXPECT_EQ(listing("IF (A = 1 OR B = 2) AND C < 3 THEN\nX = 1\nENDIF"),
              "  0 TruthSet    t0 - -\n"
              "  1 Compare     A 1 - -> 9 mask 2\n"
              "  2 JumpTruth   - - - -> 4 mask 1\n"
              "  3 JumpTruth   - - - -> 7 mask 4\n"
              "  4 Compare     B 2 - -> 9 mask 2\n"
              "  5 JumpTruth   - - - -> 14 mask 1\n"
              "  6 JumpTruth   - - - -> 8 mask 4\n"
              "  7 Compare     B 2 - -> 9 mask 2\n"
              "  8 TruthSet    t0 - -\n"
              "  9 Compare     3 C - -> 12 mask 2\n"
              " 10 JumpTruth   - - - -> 14 mask 1\n"
              " 11 TruthSet    t0 - -\n"
              " 12 TruthJump   t0 - - -> 14 mask 4\n"
              " 13 Store       X 1 -\n"
              " 14 End         - - -\n");
}

TEST(Compiler, JumpsToJumpsGoStraightOnButALoopKeepsItsExit) {
    // The inner SELECT's ends lead to the outer one's end, from its case tests and from its
    // case table alike; the FOR ends where its stepping instruction is, though a jump follows
    // it.
    const std::string code = listing(
        "SELECT CASE A\nCASE 1\nSELECT CASE B\nCASE 1\nX = 1\nEND SELECT\n"
        "CASE 2\nFOR I = 3 TO 1 STEP -1\nX = X + I\nNEXT\nCASE ELSE\nX = 3\nEND SELECT");
    EXPECT_EQ(code,
              "  0 CaseSwitch  A - - 1..1 -> 3, 2..2 -> 10, else -> 17\n"
              "  1 Select      t0 A -\n"
              "  2 Case        t0 1 - -> 9 mask 1\n"
              "  3 CaseSwitch  B - - 1..1 -> 6, else -> 18\n"
              "  4 Select      t1 B -\n"
              "  5 Case        t1 1 - -> 18 mask 1\n"
              "  6 Store       X 1 -\n"
              "  7 Jump        - - - -> 18\n"
              "  8 Jump        - - - -> 18\n"
              "  9 Case        t0 2 - -> 17 mask 1\n"
              " 10 ToInteger   t1 3 -\n"
              " 11 ToInteger   t2 1 -\n"
              " 12 ToInteger   t3 -1 -\n"
              " 13 ForPrep     I t1 - -> 16\n"
              " 14 Add         X X I in place\n"
              " 15 ForLoop     I t2 - -> 14\n"
              " 16 Jump        - - - -> 18\n"
              " 17 Store       X 3 -\n"
              " 18 End         - - -\n");
    // Run, the loop steps down from 3 and the value bound for it stays a constant's.
    ScriptRun run("A = 2\nX = 0\n" + std::string("SELECT CASE A\nCASE 1\nX = 1\nCASE 2\n") +
                  "FOR I = 3 TO 1 STEP -1\nX = X + I\nNEXT\nCASE ELSE\nX = 3\nEND SELECT");
    EXPECT_EQ(run.stored("X"), "I4:6");
}

// A script built a statement at a time, its trees dropped as it goes, compiles to the code the
// whole tree compiles to, binds to the same table, with the same names, and asks the host for
// the same parameters in the same order.
struct BuildCase {
    const char* script;
    bool keltrax;
    bool timeShiftCalls;
    bool host;  // bound for a run: the host is asked for each entry's parameter
};

std::string entryNames(const ScriptContext& context) {
    std::string names;
    for (const ParameterEntry* entry = context.parameters; entry != nullptr; entry = entry->next) {
        names += std::string(entry->name) + "|" + (entry->recordName ? entry->recordName : "-") +
                 "|" + (entry->fieldName ? entry->fieldName : "-") + " ";
    }
    return names;
}

TEST(Compiler, AScriptBuiltAStatementAtATimeHasTheCodeOfTheWholeTree) {
    const BuildCase cases[] = {
        {"X = 1\nY = X + \"abc\"\nZ = \"abc\" & Y & \"abcdefghijklmnopqrstuvwxyz\"\nX = 2.5 * -3",
         false, false, false},
        {"S = 0\nFOR I = 1 TO 10\nS = S + I * 2 - I / 3\nNEXT\nT = IF S > 3 THEN S ELSE 0", false,
         false, true},
        {"IF A > 1 AND B < 2 OR C = 3 THEN\nX = 1\nELSEIF A IS NULL THEN\nX = 2\nELSE\nY = 3\nENDIF",
         false, false, true},
        {"SELECT CASE A\nCASE 1, 2\nX = 1\nCASE 3 TO 4\nX = \"t\"\nCASE ELSE\nY = 0\nENDSELECT",
         false, false, false},
        {"K = 0\nDO WHILE K < 3\nK = K + 1\nLOOP\nDO\nK = K - 1\nLOOP UNTIL K = 0", false, false,
         false},
        {"{REC}:{FLD} = A.STATUS\nB.LEVEL = QLEVEL_GOOD\nC = B.TIMESTAMP\nD = NOT E", false, false,
         true},
        {"X = Sum(A, 1)\nY = A.Member\nZ = X + Y\nA.Member = 3", false, false, false},
        {"P.Q = R.S + 1\nT.U = P.Q", true, false, true},
        {"r = TimeShift(X, 1:00) + TimeShift(R:F, -0.5)\nq = TimeShift(X, 1:00) + X", false, true,
         true},
        {"X = 1 +\nY = 2", false, false, true},
        {"X = A\nY = B\nZ = (C\n", false, false, true},
        {"", false, false, true},
        {"IF A > 1 THEN\nT = B\n", false, false, true},
        {"X = A\nNEXT\nY = B", false, false, true},
    };
    for (const BuildCase& given : cases) {
        testing_support::ParseOptions options;
        options.keltrax = given.keltrax;
        options.timeShiftCalls = given.timeShiftCalls;
        options.simpleCalc = !given.host;
        ParsedScript whole(given.script, options);
        options.statementwise = true;
        ParsedScript split(given.script, options);
        ASSERT_EQ(whole.result(), split.result()) << given.script;
        EXPECT_EQ(whole.message(), split.message()) << given.script;
        EXPECT_EQ(whole.usages(), split.usages()) << given.script;
        EXPECT_EQ(entryNames(whole.context()), entryNames(split.context())) << given.script;
        EXPECT_EQ(whole.host().parameterRequests, split.host().parameterRequests) << given.script;
        if (whole.result() != Success) continue;
        EXPECT_EQ(split.context().root, nullptr) << "no tree is kept";
        CompiledScript* code = compileScript(whole.context());
        EXPECT_EQ(disassemble(whole.context(), *code),
                  disassemble(split.context(), *split.context().compiled))
            << given.script;
        releaseCompiledScript(code);
    }
}

// The code's blame is packed: every instruction's positions come back as they went in, across
// groups, with positions far apart, in either order, and none (0).
TEST(Compiler, PackedBlameGivesBackEveryPosition) {
    std::vector<Blame> written;
    for (int32_t i = 0; i < 200; ++i) {
        const int32_t base = i % 7 == 0 ? 2000000000 - i : i * 37;
        written.push_back({base, i % 3 == 0 ? 0 : base - i * 11, i % 5 == 0 ? base + 1 : 0});
    }
    written.push_back({INT32_MAX, 1, INT32_MAX - 1});
    written.push_back({0, 0, 0});
    BlameWriter writer;
    for (const Blame& blame : written) writer.add(blame);
    const BlameTable table = writer.table();
    ASSERT_EQ(table.count, written.size());
    for (size_t i = 0; i < written.size(); ++i) {
        const Blame got = table.at(i);
        EXPECT_EQ(got.first, written[i].first) << i;
        EXPECT_EQ(got.second, written[i].second) << i;
        EXPECT_EQ(got.third, written[i].third) << i;
    }
    EXPECT_LT(writer.bytes.size(), written.size() * 8);
}

}  // namespace
