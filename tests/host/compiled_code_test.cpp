// A statement's first pass runs the code's generic instructions; later passes run the forms
// they rewrote themselves into for the kinds they met. Both must store the same: the same value
// and type, the same quality, the same error. Random expressions over inputs of every numeric
// type (and some that are not numbers) are run once, and then three times in a loop, and what
// each stored is compared.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "host/run_test_helpers.h"

namespace {

using testing_support::FakeCalculation;
using testing_support::ScriptRun;

void setInputs(FakeCalculation& host) {
    struct Input {
        const char* name;
        VARTYPE type;
        double number;
        SHORT level;
        SHORT status;
    };
    // Levels and statuses of every kind, not always agreeing with each other, as a host may
    // give them.
    static const Input inputs[] = {
        {"A", VT_I4, 7, 0, -1},          {"B", VT_R8, -2.5, 1, -3},
        {"C", VT_R4, 0.75, 2, -6},       {"D", VT_I4, 0, -1, -2},
        {"E", VT_I4, 2147483647, 0, -1}, {"F", VT_R8, 0.0, 1, -4},
        {"G", VT_I4, -3, 2, 0},          {"H", VT_R4, 1.5, 0, -3},
        {"K", VT_I4, -2147483647 - 1, 1, -1},
        {"N", VT_EMPTY, 0, 0, -1},       {"S", VT_BSTR, 0, 0, -1},
    };
    DATE timestamp = 46000;
    for (const Input& input : inputs) {
        auto& parameter = host.parameter(input.name);
        parameter.held.timestamp = timestamp++;  // a copy from the wrong operand shows
        VARIANT& value = parameter.held.value;
        VariantClear(&value);
        value.vt = input.type;
        if (input.type == VT_I4) value.lVal = static_cast<LONG>(input.number);
        if (input.type == VT_R8) value.dblVal = input.number;
        if (input.type == VT_R4) value.fltVal = static_cast<float>(input.number);
        if (input.type == VT_BSTR) value.bstrVal = bstrFromAnsi("2.5");
        parameter.held.level = input.level;
        parameter.held.status = input.status;
    }
}

// Mostly numbers, now and then a Null or a text, so that the compiled code must decline.
class ExpressionMaker {
public:
    explicit ExpressionMaker(uint32_t seed) : random_(seed) {}

    std::string make(int depth) {
        if (depth == 0 || pick(4) == 0) return leaf();
        switch (pick(8)) {
        case 0: return "-" + make(depth - 1);
        case 1: return "(" + make(depth - 1) + ")";
        default: {
            static const char* const operators[] = {" + ", " - ", " * ", " / ", " ^ "};
            const char* op = operators[pick(9) % 5];
            return "(" + make(depth - 1) + op + make(depth - 1) + ")";
        }
        }
    }

private:
    std::string leaf() {
        static const char* const leaves[] = {"A", "B", "C", "D", "E", "F", "G", "H", "K", "A",
                                             "B", "C", "G", "H", "0", "1", "2", "3", "(-1)", "0.5",
                                             "0.0", "2147483647", "N", "S"};
        const int count = static_cast<int>(std::size(leaves));
        int index = pick(count);
        if (index >= count - 2 && pick(3) != 0) index = pick(count - 2);  // keep them rare
        return leaves[index];
    }

    int pick(int count) { return std::uniform_int_distribution<int>(0, count - 1)(random_); }

    std::mt19937 random_;
};

// The statement after T = -1, once and in a three-pass loop; errors name different lines, so
// the texts are compared up to the line.
void expectSameLoopedOutcome(const std::string& statement) {
    ScriptRun once("T = -1\n" + statement + "\n", setInputs);
    ScriptRun again("T = -1\nFOR I = 1 TO 3\n" + statement + "\nNEXT\n", setInputs);
    auto text = [](ScriptRun& run) {
        const std::string out = run.outcome("T");
        return out.substr(0, out.find(" at line"));
    };
    ASSERT_EQ(text(once), text(again)) << statement;
}

// The statement is line 2 of both scripts, so errors name the same line.
void expectSameOutcome(const std::string& statement, const char* stored) {
    ScriptRun once("X = 0\n" + statement + "\n", setInputs);
    ScriptRun again("FOR I = 1 TO 3\n" + statement + "\nNEXT\n", setInputs);
    ASSERT_EQ(once.outcome(stored), again.outcome(stored)) << statement;
}

TEST(CompiledCode, ArithmeticGivesWhatTheTreeGives) {
    ExpressionMaker maker(20261222);
    for (int i = 0; i < 1500; ++i) {
        const std::string expression = maker.make(4);
        // Led by a parameter, a constant or a sign: the assignment's three ways; and inside
        // a statement that has no code of its own, where only the expression has.
        expectSameOutcome("T = " + expression, "T");
        expectSameOutcome("T = A + " + expression, "T");
        expectSameOutcome("T = IF 1 = 1 THEN " + expression, "T");
    }
}

TEST(CompiledCode, ComparisonsGiveWhatTheTreeGives) {
    ExpressionMaker maker(7);
    static const char* const tests[] = {" = ", " <> ", " < ", " <= ", " > ", " >= "};
    for (int i = 0; i < 1000; ++i) {
        const std::string left = maker.make(3);
        const std::string right = maker.make(3);
        const std::string condition = left + tests[i % 6] + right;
        expectSameOutcome("T = IF " + condition + " THEN 1 ELSE IF NOT (" + condition +
                              ") THEN 0 ELSE 2",
                          "T");
    }
}

TEST(CompiledCode, SelectsTheClauseTheTreeSelects) {
    ExpressionMaker maker(99);
    // Int constants most of the time, and selectors that often hit them, so that the bounds
    // of every test are tried.
    static const char* const values[] = {"0", "1", "2.5", "A", "7", "B - 1", "1", "C",
                                         "7", "-3", "0", "N", "S", "6", "3", "1"};
    static const char* const forms[] = {"%s", "IS < %s", "IS >= %s", "IS <> %s", "%s TO %s",
                                        "IS > %s", "IS <= %s", "IS = %s"};
    static const char* const selectors[] = {"1", "A - 6", "G + 3", "D", "A", "G + 10", "-G"};
    auto value = [&](int i) { return std::string(values[i % 16]); };
    for (int i = 0; i < 1200; ++i) {
        std::string clauses;
        for (int c = 0; c < 3; ++c) {
            const int form = (i / 16 + c * 3) % 8;
            std::string test = forms[form];
            std::string filled = test.substr(0, test.find("%s")) + value(i + c * 7);
            if (form == 4) filled += " TO " + value(i * 3 + c);
            else filled += test.substr(test.find("%s") + 2);
            clauses += " CASE " + filled + "\nT = " + std::to_string(c) + "\n";
        }
        const std::string selector = i % 3 == 0 ? maker.make(2) : selectors[i % 7];
        const std::string statement = "SELECT CASE " + selector + "\n" + clauses +
                                      (i % 2 == 0 ? " CASE ELSE\nT = 9\n" : "") + "ENDSELECT";
        expectSameLoopedOutcome(statement);
    }
}

TEST(CompiledCode, BranchesAsTheTreeDoes) {
    ExpressionMaker maker(2027);
    static const char* const tests[] = {" = ", " <> ", " < ", " <= ", " > ", " >= "};
    for (int i = 0; i < 600; ++i) {
        std::string statement = "IF ";
        const int conditions = 1 + i % 3;
        for (int c = 0; c < conditions; ++c) {
            if (c > 0) statement += "ELSEIF ";
            statement += maker.make(1 + c % 2) + tests[(i + c) % 6] + maker.make(1) + " THEN\nT = " +
                         std::to_string(c) + "\n";
        }
        statement += (i % 2 == 0 ? "ELSE\nT = 9\n" : "") + std::string("ENDIF");
        expectSameLoopedOutcome(statement);
    }
}

// X = X + k changes X: three passes of a loop against the statement written out three times.
TEST(CompiledCode, CountersCountAsTheTreeDoes) {
    static const char* const counters[] = {"A", "E", "K", "G", "B", "H", "N", "S"};
    static const char* const steps[] = {" + 1", " - 1", " + 2147483647", " - 0", " + 0.5"};
    for (const char* counter : counters) {
        for (const char* step : steps) {
            const std::string statement = std::string(counter) + " = " + counter + step;
            ScriptRun unrolled(statement + "\n" + statement + "\n" + statement + "\n", setInputs);
            ScriptRun looped("FOR I = 1 TO 3\n" + statement + "\nNEXT\n", setInputs);
            auto text = [counter](ScriptRun& run) {
                const std::string out = run.outcome(counter);
                return out.substr(0, out.find(" at line"));
            };
            EXPECT_EQ(text(unrolled), text(looped)) << statement;
        }
    }
}

// X = X + a * b and X = X - a / b, the product or quotient added in place, looped against the
// term computed into an output of its own and then added: an input written by nothing else is
// stored as the other way stores it, with its quality, also where it is one of the term's
// operands or no number.
TEST(CompiledCode, AccumulationsAccumulateAsWrittenOut) {
    static const char* const counters[] = {"A", "B", "C", "E", "K", "N", "S"};
    static const char* const terms[][2] = {{"+", "I * 2"}, {"-", "I / 3"},  {"+", "I * 0.5"},
                                           {"-", "B * I"}, {"+", "G * H"},  {"-", "A / D"},
                                           {"+", "C * 2"}, {"-", "S * A"},  {"+", "A * B"},
                                           {"-", "I * G"}};
    for (const char* counter : counters) {
        for (const auto& term : terms) {
            const std::string name = counter;
            const std::string looped = name + " = " + name + " " + term[0] + " " + term[1];
            const std::string apart =
                std::string("T = ") + term[1] + "\n" + name + " = " + name + " " + term[0] + " T";
            ScriptRun once("FOR I = 1 TO 3\n" + apart + "\nNEXT\n", setInputs);
            ScriptRun fused("FOR I = 1 TO 3\n" + looped + "\nNEXT\n", setInputs);
            auto text = [&name](ScriptRun& run) {
                const std::string out = run.outcome(name);
                return out.substr(0, out.find(" at line"));
            };
            EXPECT_EQ(text(once), text(fused)) << looped;
        }
    }
}

// A SELECT of Integer literals jumps by its case table; with a Real literal added it has none
// and runs its case tests. Both choose the same clause for every selector: in ranges that
// overlap, are empty or reach the ends of the Integers, and of kinds the table leaves to the
// tests.
TEST(CompiledCode, CaseTablesChooseTheClauseTheTestsChoose) {
    static const char* const selects[] = {
        "CASE 0\nR = 1\nCASE 1, 2\nR = 2\nCASE 3 TO 4\nR = 3\nCASE ELSE\nR = 4\n",
        "CASE 5 TO 1\nR = 1\nCASE 2 TO 6, -1\nR = 2\nCASE 4 TO 9\nR = 3\n",
        "CASE IS < -2147483647\nR = 1\nCASE > 2147483646\nR = 2\nCASE <= 0\nR = 3\n"
        "CASE >= 9\nR = 4\nCASE ELSE\nR = 5\n",
        "CASE <> 3\nR = 1\nCASE ELSE\nR = 2\n",
        "CASE IS > 2147483647\nR = 1\nCASE IS < -2147483647\nR = 2\nCASE 2147483647\nR = 3\n"
        "CASE ELSE\nR = 4\n",
    };
    static const char* const selectors[] = {
        "-2147483647 - 1", "-2147483647", "-5", "-1", "0", "1", "2", "3", "4", "5",
        "9", "2147483646", "2147483647", "2.0", "3.5", "\"2\"", "NULL", "TRUE"};
    for (const char* select : selects) {
        for (const char* selector : selectors) {
            const std::string head = std::string("R = 0\nX = ") + selector + "\nSELECT CASE X\n";
            ScriptRun table(head + select + "END SELECT\n");
            ScriptRun tests(head + "CASE 0.5\nR = 9\n" + select + "END SELECT\n");
            EXPECT_EQ(table.outcome("R"), tests.outcome("R")) << selector << "\n" << select;
            // What a case test converts is a copy: the selector is stored as it was given.
            ScriptRun given(std::string("X = ") + selector + "\n");
            EXPECT_EQ(table.stored("X"), given.stored("X")) << selector << "\n" << select;
            EXPECT_EQ(tests.stored("X"), given.stored("X")) << selector << "\n" << select;
        }
    }
}

// Case values that are all text literals are tested against the selector where it is, not a
// copy: no test converts it. With a NULL case value put first (which matches nothing), the
// tests read a copy; both choose the same clause and raise the same errors, for selectors of
// every kind.
TEST(CompiledCode, TextCasesReadTheSelectorAsACopyWould) {
    static const char* const selects[] = {
        "CASE \"b\"\nR = 1\nCASE \"2\", \"3\"\nR = 2\nCASE ELSE\nR = 3\n",
        "CASE IS < \"c\"\nR = 1\nCASE \"1\" TO \"5\"\nR = 2\nCASE >= \"x\"\nR = 3\n",
        "CASE \"2.5\"\nR = 1\nCASE \"x\"\nR = 2\nCASE ELSE\nR = 3\n",
    };
    static const char* const selectors[] = {"2", "2.5", "\"b\"", "\"2\"", "\"z\"", "NULL",
                                            "A", "B", "S", "A.TIMESTAMP", "C"};
    for (const char* select : selects) {
        for (const char* selector : selectors) {
            const std::string head = std::string("R = 0\nX = ") + selector + "\nSELECT CASE X\n";
            ScriptRun direct(head + select + "END SELECT\n", setInputs);
            ScriptRun copied(head + "CASE NULL, " + std::string(select).substr(5) + "END SELECT\n",
                             setInputs);
            EXPECT_EQ(direct.outcome("R"), copied.outcome("R")) << selector << "\n" << select;
            EXPECT_EQ(direct.outcome("X"), copied.outcome("X")) << selector << "\n" << select;
        }
    }
}

// Loop bodies run their instructions in the forms the first passes left them in: random bodies
// over the inputs, the loop variable and each other (so types and levels change within a pass
// and zero divisors come and go), looped and written out pass by pass (each statement then
// runs once, generic), must store the same.
TEST(CompiledCode, LoopBodiesRunAsWrittenOut) {
    class BodyMaker {
    public:
        explicit BodyMaker(uint32_t seed) : random_(seed) {}
        std::string statement() {
            static const char* const targets[] = {"V", "W", "X", "Y", "Z"};
            return std::string(targets[pick(5)]) + " = " + expression(2) + "\n";
        }

    private:
        std::string expression(int depth) {
            static const char* const leaves[] = {"A", "B", "C", "G", "H", "I", "V", "W", "X",
                                                 "Y", "Z", "2", "0.5", "(I - 4)", "1", "N"};
            if (depth == 0 || pick(3) == 0) return leaves[pick(16)];
            static const char* const operators[] = {" + ", " - ", " * ", " / "};
            return "(" + expression(depth - 1) + operators[pick(4)] + expression(depth - 1) + ")";
        }
        int pick(int count) { return std::uniform_int_distribution<int>(0, count - 1)(random_); }
        std::mt19937 random_;
    };
    // The targets start as numbers of their own, so that most bodies run on numbers.
    auto expectAsWrittenOut = [](const std::string& body,
                                 const std::string& start = "V = 1\nW = 1\nX = 1\nY = 2.5\nZ = G\n") {
        constexpr int kPasses = 9;
        std::string unrolled = start;
        for (int pass = 1; pass <= kPasses; ++pass) {
            unrolled += "I = " + std::to_string(pass) + "\n" + body;
        }
        ScriptRun written(unrolled, setInputs);
        ScriptRun looped(start + "FOR I = 1 TO " + std::to_string(kPasses) + "\n" + body + "NEXT\n",
                         setInputs);
        for (const char* name : {"V", "W", "X", "Y", "Z"}) {
            const std::string a = written.outcome(name);
            const std::string b = looped.outcome(name);
            ASSERT_EQ(a.substr(0, a.find(" at line")), b.substr(0, b.find(" at line")))
                << name << " after\n" << body;
        }
    };
    // A type and a level handed down a chain one link per pass: they still change after the
    // first passes, so the forms the first passes chose meet other kinds later.
    expectAsWrittenOut("V = W * 1\nW = X * 1\nX = Y * 1\nY = Z * 1\nZ = C * 0.5\n");
    expectAsWrittenOut("V = W + 1\nW = X + 1\nX = Y + 1\nY = Z + 1\nZ = Z + 1\nZ = B\n");
    // A timestamp handed down a chain of one type and one level: fast forms still copy it.
    expectAsWrittenOut("V = W * 1\nW = X * 1\nX = Y * 1\nY = Z * 1\nZ = D * 1\n",
                       "V = 1\nW = 1\nX = 1\nY = 1\nZ = 1\n");
    // One statement alone, in place; a zero divisor comes at I = 4.
    expectAsWrittenOut("Y = Y + I * 0.5\n");
    expectAsWrittenOut("W = W + 12 / (I - 4)\n");
    // Counters that keep the level of what they started from.
    expectAsWrittenOut("Z = Z + 1\nX = G + 0\nX = X - 2\nY = X * 2\n");
    BodyMaker maker(4242);
    for (int i = 0; i < 400; ++i) {
        std::string body;
        for (int s = 0; s < 1 + i % 4; ++s) body += maker.statement();
        if (i % 4 == 0) body += "X = X + 1\n";  // a counter among the rest
        expectAsWrittenOut(body);
    }
}

// A wide body: many targets written in place, each from operands of its own.
TEST(CompiledCode, WideLoopBodiesRunAsWrittenOut) {
    std::string body;
    for (int i = 0; i < 40; ++i) {
        const std::string n = std::to_string(i);
        body += "P" + n + " = P" + n + " + Q" + n + " * R" + n + " + I\n";
    }
    std::string start;
    for (int i = 0; i < 40; ++i) {
        const std::string n = std::to_string(i);
        start += "P" + n + " = 0\nQ" + n + " = 1\nR" + n + " = 2\n";
    }
    std::string unrolled = start;
    for (int pass = 1; pass <= 5; ++pass) unrolled += "I = " + std::to_string(pass) + "\n" + body;
    ScriptRun written(unrolled, setInputs);
    ScriptRun looped(start + "FOR I = 1 TO 5\n" + body + "NEXT\n", setInputs);
    for (const char* name : {"P0", "P39"}) EXPECT_EQ(written.outcome(name), looped.outcome(name));
    EXPECT_EQ(looped.stored("P39"), "I4:25");
}

// The code follows the parameters' types from one pass to the next.
TEST(CompiledCode, FollowsTypeChanges) {
    ScriptRun run(
        "A = 1\n"
        "FOR I = 1 TO 5\n"
        "    IF I = 3 THEN\n        A = NULL\n    ENDIF\n"
        "    IF I = 4 THEN\n        A = 2.5\n    ENDIF\n"
        "    IF I = 5 THEN\n        A = \"4\"\n    ENDIF\n"
        "    T = A * 2 + I\n"
        "    U = I + A * 2\n"
        "    IF I = 2 THEN\n        T2 = T\n    ENDIF\n"
        "    IF I = 3 THEN\n        T3 = U\n    ENDIF\n"
        "    IF I = 4 THEN\n        T4 = T\n    ENDIF\n"
        "NEXT\n");
    ASSERT_EQ(run.message(), "");
    EXPECT_EQ(run.stored("T2"), "I4:4");
    EXPECT_EQ(run.stored("T3"), "EMPTY");
    EXPECT_EQ(run.stored("T4"), "R8:9");
    EXPECT_EQ(run.stored("T"), "R8:13");  // the text "4" read as a Real by the tables
}

}  // namespace
