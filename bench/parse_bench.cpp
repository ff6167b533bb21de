// Parse throughput of the front end (scan, parse and bind) against Lua 5.4 compiling the same
// text to bytecode, in one run so both see the same machine load.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/errors.h"
#include "frontend/lexer.h"
#include "binding/binder.h"
#include "frontend/parser.h"
#include "frontend/script_context.h"
#include "interp/code.h"
#include "interp/interpreter.h"
#include "lua_compile.h"
#include "script_text.h"

namespace {

// The shared compile workload: 100,000 lines over 1,000 targets.
constexpr int32_t kLines = 100000;
constexpr int32_t kTargets = 1000;
// Its size in every language's run; figures compare across runs only on the same text.
constexpr size_t kSharedScriptBytes = 2489000;

// A figure from a script that failed to parse would measure the error path, so stop the run.
[[noreturn]] void abortRun(const char* what, const char* detail) {
    std::fprintf(stderr, "zentrel_bench_parse: %s: %s\n", what, detail);
    std::abort();
}

const std::string& sharedScript() {
    static const std::string text = [] {
        std::string generated = assignmentScript(kLines, kTargets);
        if (generated.size() != kSharedScriptBytes) abortRun("generated script", "wrong size");
        return generated;
    }();
    return text;
}

// Parsed and bound; or, when asked, built as a run builds it and compiled, as a script's first
// run does.
void parseOnce(const std::string& text, bool compile = false) {
    ScriptContext context;
    initContext(context);
    context.text = text.c_str();
    context.simpleCalc = 1;
    const Errors result = compile ? buildScript(context) : parseScript(context);
    benchmark::DoNotOptimize(context.root);
    if (compile && result == Success && context.compiled == nullptr) {
        context.compiled = compileScript(context);
        context.releaseCompiled = releaseCompiledScript;
        benchmark::DoNotOptimize(context.compiled);
    }
    releaseContext(context);
    if (result != Success) {
        char code[32];
        std::snprintf(code, sizeof code, "code %d", static_cast<int>(result));
        abortRun(compile ? "buildScript failed" : "parseScript failed", code);
    }
}

void reportThroughput(benchmark::State& state, const std::string& text) {
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
    state.counters["lines_per_second"] = benchmark::Counter(
        static_cast<double>(state.iterations() * countLines(text)), benchmark::Counter::kIsRate);
}

void BM_ZentrelParse(benchmark::State& state) {
    const std::string& text = sharedScript();
    for (auto _ : state) parseOnce(text);
    reportThroughput(state, text);
}

void BM_ZentrelParseCompile(benchmark::State& state) {
    const std::string& text = sharedScript();
    for (auto _ : state) parseOnce(text, true);
    reportThroughput(state, text);
}

void BM_LuaCompile(benchmark::State& state) {
    const std::string& text = sharedScript();
    char message[256];
    for (auto _ : state) {
        // A fresh state each time, made and closed outside the timing: only the compile counts,
        // and no collector work left over from earlier chunks leaks into it.
        state.PauseTiming();
        LuaCompiler* compiler = luaCompilerOpen();
        if (compiler == nullptr) abortRun("luaL_newstate failed", "out of memory");
        state.ResumeTiming();
        const int status =
            luaCompilerCompile(compiler, text.data(), text.size(), message, sizeof message);
        state.PauseTiming();
        luaCompilerClose(compiler);
        if (status != 0) abortRun("luaL_loadbufferx failed", message);
        state.ResumeTiming();
    }
    reportThroughput(state, text);
}

// Binding looks names up through a hash index, so the cost per line should not grow with the
// number of distinct names.
void BM_ZentrelParseNames(benchmark::State& state) {
    const std::string text = distinctNamesScript(kLines, static_cast<int32_t>(state.range(0)));
    for (auto _ : state) parseOnce(text);
    reportThroughput(state, text);
}

// Applied to times and rates alike: on a shared machine other work only ever slows a run
// down, so the highest rate of the repetitions is the least disturbed one, beside the median.
double largest(const std::vector<double>& values) {
    return values.empty() ? 0.0 : *std::max_element(values.begin(), values.end());
}

}  // namespace

BENCHMARK(BM_ZentrelParse)->Unit(benchmark::kMillisecond)->ComputeStatistics("max", largest);
BENCHMARK(BM_ZentrelParseCompile)->Unit(benchmark::kMillisecond)->ComputeStatistics("max", largest);
BENCHMARK(BM_LuaCompile)->Unit(benchmark::kMillisecond)->ComputeStatistics("max", largest);
BENCHMARK(BM_ZentrelParseNames)
    ->Arg(10)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("max", largest);

int main(int argc, char** argv) {
    ensureFrontEndInitialised();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
