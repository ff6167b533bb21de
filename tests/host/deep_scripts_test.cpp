// The host runs the library on threads with a 1 MB stack. Every script that parses and binds
// must also compile and run there: the deepest nesting of each kind the parser accepts, and
// flat chains of any length. Sanitizer builds use far larger frames, so they get the stack
// they need (stated below); the release and default builds get the host's 1 MB.
#include <gtest/gtest.h>
#include <pthread.h>

#include <functional>
#include <string>

#include "host/run_test_helpers.h"
#include "support/readme_limits.h"

namespace {

using testing_support::FakeCalculation;
using testing_support::ScriptRun;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The sanitizers' frames, measured: the code's loop takes some 53 KB a frame under
// AddressSanitizer, and the deepest calls nest about 570 of them (each call's argument runs in
// a loop of its own): 64 MB.
constexpr size_t kStackBytes = 64u << 20;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr size_t kStackBytes = 64u << 20;
#else
constexpr size_t kStackBytes = 1u << 20;
#endif
#else
constexpr size_t kStackBytes = 1u << 20;  // the host's thread stack
#endif

// Runs the body on a new thread with kStackBytes of stack and waits for it.
void onHostThread(const std::function<void()>& body) {
    pthread_attr_t attributes;
    ASSERT_EQ(pthread_attr_init(&attributes), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attributes, kStackBytes), 0);
    pthread_t thread;
    auto start = [](void* argument) -> void* {
        (*static_cast<const std::function<void()>*>(argument))();
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attributes, start, const_cast<std::function<void()>*>(&body)), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
}

std::string repeat(const std::string& piece, int count) {
    std::string text;
    text.reserve(piece.size() * static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) text += piece;
    return text;
}

struct Shape {
    const char* name;
    std::string (*script)(int depth);
    const char* stored;  // what X holds after the run
};

// The library the calls' F is found in: it gives back what it is given.
hostkit::FormulaLibraries& identityFormula() {
    static hostkit::FormulaLibraries* const libraries = [] {
        auto* made = new hostkit::FormulaLibraries;
        made->add(0, {"F", "ReturnValue = X\n", {{"X", kDirectionInput}}});
        return made;
    }();
    return *libraries;
}

void withFormulas(FakeCalculation& host) { host.libraries = &identityFormula(); }

// The deepest nesting of the shape that parses: the parser answers Memory Full past it.
int deepestAccepted(const Shape& shape) {
    int low = 1, high = 20000;  // low parses, high does not
    while (high - low > 1) {
        const int middle = (low + high) / 2;
        bool parses = false;
        onHostThread([&] { parses = ScriptRun(shape.script(middle), withFormulas).message().empty(); });
        (parses ? low : high) = middle;
    }
    return low;
}

const Shape kNestings[] = {
    {"brackets", [](int n) { return "X = " + repeat("(", n) + "1" + repeat(")", n); }, "I4:1"},
    {"right operands", [](int n) { return "X = " + repeat("1 + (", n) + "1" + repeat(")", n); },
     nullptr},
    {"signs", [](int n) { return "X = " + repeat("- ", n) + "1"; }, nullptr},
    {"powers", [](int n) { return "X = 1" + repeat(" ^ 1", n); }, "R8:1"},
    {"nots", [](int n) { return "A = 1\nIF " + repeat("NOT ", n) + "A = 1 THEN\nX = 1\nENDIF"; },
     nullptr},
    {"conditions", [](int n) {
         return "A = 1\nIF " + repeat("(A = 1 AND ", n) + "A = 1" + repeat(")", n) +
                " THEN\nX = 1\nENDIF";
     }, "I4:1"},
    {"IF blocks", [](int n) {
         return "A = 1\n" + repeat("IF A = 1 THEN\n", n) + "X = 1\n" + repeat("ENDIF\n", n);
     }, "I4:1"},
    {"SELECT blocks", [](int n) {
         return "A = 1\n" + repeat("SELECT CASE A\nCASE 1\n", n) + "X = 1\n" +
                repeat("END SELECT\n", n);
     }, "I4:1"},
    {"FOR loops", [](int n) {
         return "X = 0\n" + repeat("FOR I = 1 TO 1\n", n) + "X = X + 1\n" + repeat("NEXT\n", n);
     }, "I4:1"},
    {"DO loops", [](int n) {
         return "A = 1\n" + repeat("DO WHILE A = 1\n", n) + "A = 2\nX = 1\n" + repeat("LOOP\n", n);
     }, "I4:1"},
    {"IF expressions", [](int n) {
         return "A = 1\nX = " + repeat("IF A = 1 THEN ", n) + "1" + repeat(" ELSE 2", n);
     }, "I4:1"},
    {"IF expressions in ELSE", [](int n) {
         return "A = 2\nX = " + repeat("IF A = 1 THEN 2 ELSE ", n) + "1";
     }, "I4:1"},
    // The parser takes an ELSEIF as a nested IF, so its chains are bounded like nesting.
    {"ELSEIF chains", [](int n) {
         return "A = 2\nIF A = 1 THEN\nX = 0\n" + repeat("ELSEIF A = 1 THEN\nX = 0\n", n) +
                "ELSE\nX = 1\nENDIF";
     }, "I4:1"},
    {"calls", [](int n) { return "X = 1\nY = " + repeat("F(", n) + "1" + repeat(")", n); },
     "I4:1"},
};

TEST(DeepScripts, TheDeepestNestingOfEveryKindRunsOnTheHostsStack) {
    for (const Shape& shape : kNestings) {
        const int depth = deepestAccepted(shape);
        // The depth the README states; a flat chain has none and is only long.
        const int64_t stated = testing_support::readmeLimit(shape.name);
        if (stated >= 0) {
            EXPECT_EQ(depth, stated) << shape.name;
        } else {
            EXPECT_GT(depth, 500) << shape.name;
        }
        const std::string script = shape.script(depth);
        std::string message = "not run", stored;
        onHostThread([&] {
            ScriptRun run(script, withFormulas);
            message = run.message();
            stored = run.stored("X");
        });
        EXPECT_EQ(message, "") << shape.name << " at depth " << depth;
        if (shape.stored != nullptr) {
            EXPECT_EQ(stored, shape.stored) << shape.name;
        }
    }
}

// Formulas that call formulas run the library again, on the host's stack, for each: a chain
// longer than the library allows stops with an error, not with the stack.
TEST(DeepScripts, AChainOfFormulasCallingFormulasStopsBeforeTheStackDoes) {
    constexpr int kChain = 40;
    hostkit::FormulaLibraries libraries;
    for (int i = 0; i < kChain; ++i) {
        const std::string next = "F" + std::to_string(i + 1);
        libraries.add(0, {"F" + std::to_string(i),
                          i + 1 == kChain ? "ReturnValue = 1\n" : "ReturnValue = " + next + "()\n",
                          {}});
    }
    struct Case {
        int first;  // the chain starts at F<first>
        const char* stored;
    };
    for (const Case& c : {Case{kChain - 20, "I4:1"}, Case{0, "not stored"}}) {
        const std::string script = "Y = F" + std::to_string(c.first) + "()\n";
        std::string message = "not run", stored;
        onHostThread([&] {
            ScriptRun run(script, [&](FakeCalculation& host) { host.libraries = &libraries; });
            message = run.message();
            stored = run.stored("Y");
        });
        EXPECT_EQ(stored, c.stored) << script;
        if (c.first == 0) {
            EXPECT_EQ(message.rfind("Recursive call to formula \"F32\" at line 1, in formula \"F31\"", 0), 0u)
                << message;
        } else {
            EXPECT_EQ(message, "");
        }
        EXPECT_EQ(libraries.liveInstances(), 0);
    }
}

TEST(DeepScripts, FlatChainsOfEveryOperatorRunWithoutDeepRecursion) {
    const int terms = 200000;
    const char* operators[] = {" + A", " - A", " * A", " / A", " & A"};
    for (const char* op : operators) {
        const std::string script = "A = 1\nX = A" + repeat(op, terms);
        std::string message = "not run";
        onHostThread([&] { message = ScriptRun(script).message(); });
        EXPECT_EQ(message, "") << op;
    }
    const std::string sum = "A = 1\nFOR I = 1 TO 2\nX = A" + repeat(" + A", terms) + "\nNEXT";
    const std::string ands = "A = 1\nIF A = 1" + repeat(" AND A = 1", terms) + " THEN\nX = 1\nENDIF";
    const std::string ors = "A = 1\nIF A = 2" + repeat(" OR A = 2", terms) + " OR A = 1 THEN\nX = 1\nENDIF";
    const std::string loop = "A = 1\nX = 0\nDO WHILE A = 1" + repeat(" AND A = 1", terms) +
                             "\nX = X + 1\nIF X = 3 THEN\nA = 2\nENDIF\nLOOP";
    const std::string cases = "A = 2\nSELECT CASE A\n" + repeat("CASE 1\nX = 0\n", terms / 10) +
                              "CASE ELSE\nX = 1\nEND SELECT";
    const std::string expected[] = {"I4:200001", "I4:1", "I4:1", "I4:3", "I4:1"};
    const std::string* scripts[] = {&sum, &ands, &ors, &loop, &cases};
    for (int i = 0; i < 5; ++i) {
        std::string message = "not run", stored;
        onHostThread([&] {
            ScriptRun run(*scripts[i]);
            message = run.message();
            stored = run.stored("X");
        });
        EXPECT_EQ(message, "") << i;
        EXPECT_EQ(stored, expected[i]) << i;
    }
}

}  // namespace
