// Every operator over every pair of operand kinds, in both of the forms an instruction takes.
// A statement run once with the specialised forms off applies the type rules alone; the same
// statement run with them on, on a later pass of a loop, meets its operands with whatever form
// the earlier passes left: the fast form for their own kinds, a fast form for Integers or Reals
// whose guard fails, or the generic form again after a guard failed. What each run stores must
// agree to the bit, with its quality and timestamp; an error must read the same, at the same
// line and the same place in the statement.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "host/run_test_helpers.h"
#include "interp/interpreter.h"

namespace {

using testing_support::FakeCalculation;
using testing_support::FakeParameter;
using testing_support::ScriptRun;

struct Kind {
    const char* name;
    VARTYPE type;
    double number;
    const char* text;     // the text of a VT_BSTR
    const char* literal;  // written into the script in place of the input
};

// Zero divisors of each number kind, an Integer whose negation and division by -1 wrap, a Real
// and a Real4 that differ in double precision and agree in single, texts that read as numbers
// and texts that do not.
const Kind kKinds[] = {
    {"Integer 7", VT_I4, 7, nullptr, nullptr},
    {"Integer -1", VT_I4, -1, nullptr, nullptr},
    {"Integer -2147483648", VT_I4, -2147483648.0, nullptr, nullptr},
    {"Integer 0", VT_I4, 0, nullptr, nullptr},
    {"Real 2.5", VT_R8, 2.5, nullptr, nullptr},
    {"Real 0.1", VT_R8, 0.1, nullptr, nullptr},
    {"Real 0.0", VT_R8, 0.0, nullptr, nullptr},
    {"Real -0.0", VT_R8, -0.0, nullptr, nullptr},
    {"Real4 0.1", VT_R4, 0.1, nullptr, nullptr},
    {"Real4 2.5", VT_R4, 2.5, nullptr, nullptr},
    {"Real4 0.0", VT_R4, 0.0, nullptr, nullptr},
    {"text 2.5", VT_BSTR, 0, "2.5", nullptr},
    {"text 10", VT_BSTR, 0, "10", nullptr},
    {"text abc", VT_BSTR, 0, "abc", nullptr},
    {"blank text", VT_BSTR, 0, "", nullptr},
    {"Timestamp", VT_DATE, 45000.25, nullptr, nullptr},
    {"Null input", VT_EMPTY, 0, nullptr, nullptr},
    {"NULL literal", VT_EMPTY, 0, nullptr, "NULL"},
};
constexpr size_t kKindCount = std::size(kKinds);

struct Quality {
    SHORT level;
    SHORT status;
};

// Levels in every order, and statuses that do not all follow from their level: a result
// whose level or status came from the wrong operand, or whose status was copied instead of
// following the level, shows. A host may give a level below the lowest a literal has.
const Quality kQualities[] = {{0, -1}, {1, -4}, {2, -6}, {-1, -2}, {0, 0}, {1, -5}, {-3, 0}};
constexpr size_t kQualityCount = std::size(kQualities);

void setValue(FakeParameter& parameter, VARTYPE type, double number, const char* text,
              Quality quality, DATE timestamp) {
    VARIANT& value = parameter.held.value;
    VariantClear(&value);
    value.vt = type;
    if (type == VT_I4) value.lVal = static_cast<LONG>(number);
    if (type == VT_R8) value.dblVal = number;
    if (type == VT_R4) value.fltVal = static_cast<float>(number);
    if (type == VT_DATE) value.date = number;
    if (type == VT_BSTR) value.bstrVal = bstrFromAnsi(text);
    parameter.held.level = quality.level;
    parameter.held.status = quality.status;
    parameter.held.timestamp = timestamp;
}

// X and Y are the kinds under test, each with a quality and timestamp of its own, also when
// they are of one kind. The W inputs are the Integers and Reals of the other passes; WL, of no
// level, leaves the level of what it is combined with. WR1 & WR2 reads as a number, as a
// warm pass needs in WL - (A & B). P picks the inputs of a kept script.
void setInputs(FakeCalculation& host, size_t left, size_t right, int plan) {
    const Kind& x = kKinds[left];
    const Kind& y = kKinds[right];
    setValue(host.parameter("X"), x.type, x.number, x.text, kQualities[left % kQualityCount],
             46000.5 + static_cast<double>(left));
    setValue(host.parameter("Y"), y.type, y.number, y.text,
             kQualities[(right + 3) % kQualityCount], 47000.25 + static_cast<double>(right));
    setValue(host.parameter("WI1"), VT_I4, 3, nullptr, {1, -3}, 44000.5);
    setValue(host.parameter("WI2"), VT_I4, 2, nullptr, {0, 0}, 44001.5);
    setValue(host.parameter("WR1"), VT_R8, 1.5, nullptr, {2, -6}, 44002.5);
    setValue(host.parameter("WR2"), VT_R8, 4.0, nullptr, {-1, -2}, 44003.5);
    setValue(host.parameter("WL"), VT_I4, 1, nullptr, {-1, -2}, 44004.5);
    setValue(host.parameter("P"), VT_I4, plan, nullptr, {0, -1}, 0);
}

// A kept script keeps its code, rewritten instructions included: a comment makes every script
// here new to the process unless it is meant to be run again.
std::string newScriptMark() {
    static int count = 0;
    return "' script " + std::to_string(++count) + "\n";
}

// The operand of a pass: X (or Y) for a pass of the kinds under test, I for Integers, R for
// Reals.
std::string passOperand(char pass, bool left, size_t kind) {
    if (pass == 'I') return left ? "WI1" : "WI2";
    if (pass == 'R') return left ? "WR1" : "WR2";
    if (kKinds[kind].literal != nullptr) return kKinds[kind].literal;
    return left ? "X" : "Y";
}

// A = (or B =) the operand of each pass in turn.
std::string passAssignment(const std::string& passes, bool left, size_t kind) {
    std::string value = passOperand(passes.back(), left, kind);
    for (size_t k = passes.size() - 1; k-- > 0;) {
        value = "IF K = " + std::to_string(k + 1) + " THEN " + passOperand(passes[k], left, kind) +
                " ELSE " + value;
    }
    return std::string(left ? "A" : "B") + " = " + value + "\n";
}

// The passes of the loops, in order; the last is of the kinds under test and is the one
// compared. XX meets the fast form of the kinds' own; IIX and RRX the Integer and number
// forms; XIX and XRIX forms left by the kinds under test, then taken away and given back.
const char* const kSchedules[] = {"XX", "IIX", "RRX", "XIX", "XRIX"};

struct Statement {
    std::string body;                  // over A and B, on line 4 onwards
    std::vector<std::string> outputs;  // what it stores
};

// The error message with where it was raised, counted from the start of the statement; else
// what each output stored.
std::string outcome(ScriptRun& run, size_t bodyStart, const Statement& statement) {
    if (!run.message().empty()) {
        return run.message() + ", at +" + std::to_string(run.host().position -
                                                         static_cast<LONG>(bodyStart));
    }
    std::string out;
    for (const std::string& name : statement.outputs) out += name + " " + run.outcome(name) + "\n";
    return out;
}

std::string describe(size_t left, size_t right, bool unary) {
    return unary ? std::string(kKinds[left].name)
                 : std::string(kKinds[left].name) + " with " + kKinds[right].name;
}

void expectSameForBoth(const Statement& statement, size_t left, size_t right, bool unary) {
    auto setup = [left, right](int plan) {
        return [left, right, plan](FakeCalculation& host) { setInputs(host, left, right, plan); };
    };
    auto run = [&](const std::string& head, const std::string& tail,
                   const std::vector<int>& plans) {
        const std::string script = head + statement.body + tail;
        std::string last;
        for (int plan : plans) {
            ScriptRun done(script, setup(plan));
            last = outcome(done, head.size(), statement);
        }
        return last;
    };
    const std::string a = passOperand('X', true, left);
    const std::string b = passOperand('X', false, right);
    // The type rules alone: run with no specialised form, every instruction generic.
    setSpecialisedForms(false);
    const std::string once = run(newScriptMark() + "A = " + a + "\nB = " + b + "\n", "\n", {0});
    setSpecialisedForms(true);
    for (const char* schedule : kSchedules) {
        const std::string passes = schedule;
        const std::string head = "FOR K = 1 TO " + std::to_string(passes.size()) + " " +
                                 newScriptMark() + passAssignment(passes, true, left) +
                                 passAssignment(passes, false, right);
        EXPECT_EQ(once, run(head, "\nNEXT\n", {0}))
            << "passes " << schedule << ", " << describe(left, right, unary) << "\n"
            << head << statement.body;
    }
    // One script run again: its second run, on the kinds under test, starts with the code the
    // first left, after the kinds under test (plan 0), Integers (1) or Reals (2).
    for (int plan : {0, 1, 2}) {
        const std::string head = newScriptMark() +
                                 "A = IF P = 1 THEN WI1 ELSE IF P = 2 THEN WR1 ELSE " + a +
                                 "\nB = IF P = 1 THEN WI2 ELSE IF P = 2 THEN WR2 ELSE " + b + "\n";
        EXPECT_EQ(once, run(head, "\n", {plan, 0}))
            << "kept after plan " << plan << ", " << describe(left, right, unary) << "\n"
            << head << statement.body;
    }
}

void expectSameForAllPairs(const Statement& statement) {
    for (size_t left = 0; left < kKindCount; ++left) {
        for (size_t right = 0; right < kKindCount; ++right) {
            expectSameForBoth(statement, left, right, false);
        }
    }
}

void expectSameForAllKinds(const Statement& statement) {
    for (size_t kind = 0; kind < kKindCount; ++kind) expectSameForBoth(statement, kind, 0, true);
}

std::string withOperator(const std::string& text, const std::string& op) {
    std::string out;
    for (char c : text) {
        if (c == '@') out += op; else out += c;
    }
    return out;
}

// An Unknown takes neither the IF nor the ELSEIF NOT: each outcome stores a number of its own.
Statement threeWay(const std::string& condition) {
    return {"IF " + condition + " THEN\nR = 1\nELSEIF NOT (" + condition +
                ") THEN\nR = 0\nELSE\nR = 2\nENDIF",
            {"R"}};
}

// Into a new output, into each operand in place, as the right operand of another operator,
// as the left one of a chain that goes on in place, added to or subtracted from an
// accumulator in place (which is also one of its operands), and read for its quality and time.
const char* const kArithmeticForms[] = {
    "R = A @ B",          "A = A @ B",          "B = A @ B",
    "R = WL - (A @ B)",   "R = A @ B - WL",     "A = A + (WI1 @ B)",
    "B = B - (A @ B)",    "R = (A @ B).LEVEL",  "R = (A @ B).STATUS",
    "R = (A @ B).TIMESTAMP",
};

TEST(OperandKinds, ArithmeticAgreesInEveryForm) {
    for (const char* op : {"+", "-", "*", "/"}) {
        for (const char* form : kArithmeticForms) {
            expectSameForAllPairs({withOperator(form, op), {"A", "B", "R"}});
        }
    }
}

// A constant right operand needs no guard of its kind; a constant divisor of 0 or -1 keeps
// the forms that test for it.
TEST(OperandKinds, ConstantRightOperandsAgreeInEveryForm) {
    for (const char* op : {"+", "-", "*", "/"}) {
        for (const char* constant : {"0", "-1", "3", "0.0", "-0.0", "2.5", "\"4\""}) {
            const std::string right = std::string(op) + " " + constant;
            for (const char* form : {"R = A @", "A = A @", "R = WL - (A @)", "R = A @ - WL",
                                     "A = A - (A @)"}) {
                expectSameForAllKinds({withOperator(form, right), {"A", "R"}});
            }
        }
    }
}

TEST(OperandKinds, PowerConcatenationAndNegationAgreeInEveryForm) {
    for (const char* op : {"^", "&"}) {
        for (const char* form : kArithmeticForms) {
            expectSameForAllPairs({withOperator(form, op), {"A", "B", "R"}});
        }
    }
    for (const char* form : {"R = -A", "A = -A", "R = WL * -A"}) {
        expectSameForAllKinds({form, {"A", "R"}});
    }
    // Negation of what a fast form computed, and a negated operand of one, also where the
    // negation is only the left operand of a right operand.
    for (const char* form : {"R = -(A * B)", "R = -A - B", "R = A + -B", "R = WL - (-A * B)"}) {
        expectSameForAllPairs({form, {"R"}});
    }
}

TEST(OperandKinds, ComparisonsAgreeInEveryForm) {
    for (const char* op : {"=", "<>", "<", "<=", ">", ">="}) {
        expectSameForAllPairs(threeWay(withOperator("A @ B", op)));
        // A computed operand: what the arithmetic left is what the comparison reads.
        expectSameForAllPairs(threeWay(withOperator("A - B @ B", op)));
    }
}

TEST(OperandKinds, LogicIsThreeValuedInEveryForm) {
    static const char* const conditions[] = {
        "(A = B) AND (A <= B)",
        "(A <> B) OR (A > B)",
        "NOT (A < B) AND (B >= A)",
        "(A = B) OR (B IS NULL)",
        "(A IS NULL) AND NOT (A <> B)",
        "(A < B) OR (1 = 1)",
        "(A < B) AND (1 = 2)",
        "(A >= B) OR (A <= B) AND (B = B)",
        "NOT ((A < B) OR (B < A))",
        "A / B IS NULL",
        "NOT (A - B IS NULL) AND (A * B > B)",
    };
    for (const char* condition : conditions) expectSameForAllPairs(threeWay(condition));
    expectSameForAllKinds(threeWay("A IS NULL"));
    // An Unknown ends a WHILE and does not end an UNTIL: the count of passes tells them apart.
    static const char* const loops[] = {
        "N = 0\nDO\nN = N + 1\nLOOP UNTIL (A < B) OR N >= 3",
        "N = 0\nDO UNTIL (A = B) OR (N > 2)\nN = N + 1\nLOOP",
        "N = 0\nDO WHILE NOT (A <= B) AND N < 3\nN = N + 1\nLOOP",
        "N = 0\nDO\nN = N + 1\nLOOP WHILE (A <> B) AND (N < 3)",
    };
    for (const char* loop : loops) expectSameForAllPairs({loop, {"N"}});
}

TEST(OperandKinds, CasesAgreeInEveryForm) {
    static const char* const tests[] = {"B",      "IS = B", "<> B",    "< B",    "<= B",
                                        "IS > B", ">= B",   "B TO 8",  "-3 TO B", "B TO B",
                                        "-2 TO 2.5", "\"1\" TO \"9\""};
    for (const char* test : tests) {
        expectSameForAllPairs(
            {withOperator("SELECT CASE A\nCASE @\nR = 1\nCASE ELSE\nR = 0\nENDSELECT", test),
             {"R"}});
    }
    // A selector converted by one case value for the next, a computed selector, and bounds
    // of two kinds.
    expectSameForAllPairs({"SELECT CASE A\nCASE B, 7\nR = 1\nCASE 10\nR = 2\nCASE < B\nR = 3\n"
                           "CASE B TO 20\nR = 4\nCASE ELSE\nR = 9\nENDSELECT",
                           {"R"}});
    expectSameForAllPairs({"SELECT CASE A + B\nCASE 10\nR = 1\nCASE > B\nR = 2\nCASE ELSE\n"
                           "R = 0\nENDSELECT",
                           {"R"}});
    expectSameForAllPairs(
        {"SELECT CASE 2\nCASE A TO B\nR = 1\nCASE ELSE\nR = 0\nENDSELECT", {"R"}});
}

TEST(OperandKinds, QualityReadsAgreeInEveryForm) {
    for (const char* form : {"R = A.STATUS", "R = A.LEVEL", "R = A.TIMESTAMP"}) {
        expectSameForAllKinds({form, {"R"}});
    }
    for (const char* form : {"R = A.LEVEL + B.STATUS", "R = B * A.LEVEL",
                             "R = A.TIMESTAMP - B.TIMESTAMP", "R = A.STATUS - B"}) {
        expectSameForAllPairs({form, {"R"}});
    }
}

}  // namespace
