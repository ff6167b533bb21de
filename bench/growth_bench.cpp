// How the front end's time (scan, parse and bind, through parseScript) grows with the size of
// a script, on generated scripts of several shapes, each at n, 2n and 4n: linear work gives a
// ratio of about 2 and 4, quadratic work about 4 and 16. Each shape is measured again built a
// statement at a time, as a long script is (buildScriptStatementwise: parse, bind and compile
// each statement in turn; "<shape>+statementwise"). run_interp_bench.sh prints the ratios.
// Figures only; a shape the front end refuses is reported as an error of its benchmark.
//
// The sizes keep every run short and the nesting shapes under the parser's limit of 4,000
// levels (an IF block takes two).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "base/errors.h"
#include "binding/binder.h"
#include "frontend/lexer.h"
#include "frontend/script_context.h"
#include "interp/interpreter.h"
#include "script_text.h"

namespace {

// X = A + A + ... + A, n operands.
std::string flatSum(int32_t n) {
    std::string text = "X = A";
    for (int32_t k = 1; k < n; ++k) text += " + A";
    return text + "\n";
}

// IF A = 1 AND A = 1 AND ... THEN X = 1, n comparisons.
std::string flatAnd(int32_t n) {
    std::string text = "IF A = 1";
    for (int32_t k = 1; k < n; ++k) text += " AND A = 1";
    return text + " THEN\n    X = 1\nENDIF\n";
}

// X = ((...(A)...)), n pairs.
std::string deepParentheses(int32_t n) {
    return "X = " + std::string(static_cast<size_t>(n), '(') + "A" +
           std::string(static_cast<size_t>(n), ')') + "\n";
}

// n IF blocks, each inside the one before.
std::string deepIf(int32_t n) {
    std::string text;
    for (int32_t k = 0; k < n; ++k) text += "IF A > " + std::to_string(k) + " THEN\n";
    text += "X = 1\n";
    for (int32_t k = 0; k < n; ++k) text += "ENDIF\n";
    return text;
}

// n statements over 1,000 targets: the compile workload's lines.
std::string manyStatements(int32_t n) { return assignmentScript(n, 1000); }

// n statements, each with two names of its own.
std::string manyNames(int32_t n) { return distinctNamesScript(n, n); }

// A THEN block writing n distinct names beside an ELSE of n IF blocks, each writing a name of
// its own.
std::string thenNamesElseIfs(int32_t n) {
    std::string text = "IF C THEN\n";
    for (int32_t k = 0; k < n; ++k) text += "    X" + std::to_string(k) + " = 1\n";
    text += "ELSE\n";
    for (int32_t k = 0; k < n; ++k) {
        text += "    IF C THEN\n        Y" + std::to_string(k) + " = 1\n    ENDIF\n";
    }
    return text + "ENDIF\n";
}

struct Shape {
    const char* name;
    std::string (*script)(int32_t n);
    int32_t n;  // the smallest size; each shape runs at n, 2n and 4n
};

const Shape kShapes[] = {
    {"flat_sum", flatSum, 50000},
    {"flat_and", flatAnd, 25000},
    {"deep_parentheses", deepParentheses, 900},
    {"deep_if", deepIf, 450},
    {"many_statements", manyStatements, 25000},
    {"many_names", manyNames, 25000},
    {"then_names_else_ifs", thenNamesElseIfs, 2000},
};

// Success, or the code that stopped the front end.
Errors parseOnce(const std::string& text, bool statementwise) {
    ScriptContext context;
    initContext(context);
    context.text = text.c_str();
    context.simpleCalc = 1;
    const Errors result =
        statementwise ? buildScriptStatementwise(context) : parseScript(context);
    benchmark::DoNotOptimize(context.root);
    releaseContext(context);
    return result;
}

void BM_Growth(benchmark::State& state, const Shape* shape, int32_t n, bool statementwise) {
    const std::string text = shape->script(n);
    const Errors first = parseOnce(text, statementwise);
    if (first != Success) {
        state.SkipWithError(("parseScript failed with code " +
                             std::to_string(static_cast<int>(first))).c_str());
        for (auto _ : state) {
        }
        return;
    }
    for (auto _ : state) parseOnce(text, statementwise);
    state.counters["n"] = n;
    state.counters["bytes"] = static_cast<double>(text.size());
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

}  // namespace

int main(int argc, char** argv) {
    ensureFrontEndInitialised();
    for (const bool statementwise : {false, true}) {
        for (const Shape& shape : kShapes) {
            for (const int32_t factor : {1, 2, 4}) {
                const int32_t n = shape.n * factor;
                const std::string name = std::string("growth/") + shape.name +
                                         (statementwise ? "+statementwise/" : "/") +
                                         std::to_string(n);
                benchmark::RegisterBenchmark(name.c_str(), BM_Growth, &shape, n, statementwise)
                    ->Unit(benchmark::kMillisecond)
                    ->UseRealTime();
            }
        }
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
