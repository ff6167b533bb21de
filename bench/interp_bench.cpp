// Whole runs of the interpreter through execute_zentrel_exx, as a calculation engine makes
// them, on the workloads of the comparison programs in ../shared/bench-anchors: the same
// scripts, the same counts and the same checksums, so the figures set side by side mean the
// same work. The workloads beyond the anchors' (if_body to nested_select, round_robin) have
// their Lua programs in anchors_extra/. Every timed run's result is checked against a C++
// reference of the workload; a figure of a run that went wrong would be worse than none.
//
// Besides Google Benchmark's own flags:
//   --zentrel_checksums          runs each workload once at the anchors' counts and prints
//                                "workload result" lines in the anchors' formats
//   --zentrel_run=NAME[:COUNT]   runs one workload once (COUNT passes, or runs for small_run
//                                and round_robin) and prints its result, time and heap
//                                allocations; for profilers, which need one short run and
//                                nothing around it
//   --zentrel_script=NAME[:COUNT] prints the script of a loop workload (COUNT passes), or the
//                                text of round_robin's run COUNT, e.g. for `zentrel check`
//   --zentrel_file=PATH[:RUNS]   runs the script in the file RUNS times (default 1) on one host
//                                and prints the fastest run's time and the error, if any: any
//                                shape beside the workloads'
#include <benchmark/benchmark.h>

#include <chrono>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "alloc_count.h"
#include "bench_calls.h"
#include "bench_host.h"
#include "zentrel/zentrel.h"

namespace {

using bench::BenchCalculation;
using bench::BenchParameter;

// The anchors' counts.
constexpr int32_t kLoopPasses = 10000000;
constexpr int32_t kBranchyPasses = 5000000;
constexpr int32_t kStringPasses = 1000000;
constexpr int32_t kSmallRuns = 100000;
// The anchors reset the text once its length passes 100: after every 51st append of "ab".
// The language has no length function, so a counter of the same period stands in.
constexpr int32_t kResetPeriod = 51;

[[noreturn]] void abortRun(const char* what, const std::string& detail) {
    std::fprintf(stderr, "zentrel_bench_interp: %s: %s\n", what, detail.c_str());
    std::abort();
}

void runChecked(BenchCalculation& host, const std::string& script) {
    execute_zentrel_exx(&host, 0, script.c_str(), 0, 0);
    if (!host.message.empty()) abortRun("the script failed", host.message);
}

std::string format(const char* pattern, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* pattern, ...) {
    char text[256];
    va_list arguments;
    va_start(arguments, pattern);
    std::vsnprintf(text, sizeof text, pattern, arguments);
    va_end(arguments);
    return text;
}

int32_t storedInteger(BenchCalculation& host, const char* name) {
    const VARIANT& value = host.parameter(name).value;
    if (value.vt != VT_I4) abortRun("not an Int", name);
    return value.lVal;
}

double storedReal(const BenchParameter& parameter) {
    if (parameter.value.vt != VT_R8) abortRun("not a Real", parameter.name);
    return parameter.value.dblVal;
}

double storedReal(BenchCalculation& host, const char* name) { return storedReal(host.parameter(name)); }

// ---- the workloads ----------------------------------------------------------------------

struct Workload {
    const char* name;
    int32_t passes;  // the anchors' count (for the extra workloads, their Lua programs')
    std::string (*script)(int32_t passes);
    // What the run stored, and what it must be, in the anchors' format.
    std::string (*result)(BenchCalculation& host);
    std::string (*expected)(int32_t passes);
    // Runs in each repetition, when not as many as --benchmark_min_time asks for (which this
    // then overrides): two for the extra workloads, one that parses and one that takes the
    // script kept, to keep a whole comparison run short.
    int64_t iterations = 0;
};

std::string loopIntScript(int32_t passes) {
    return "S = 0\nFOR I = 1 TO " + std::to_string(passes) + "\n    S = S + I * 2 - I / 3\nNEXT\n";
}

std::string loopIntResult(BenchCalculation& host) { return format("%d", storedInteger(host, "S")); }

std::string loopIntExpected(int32_t passes) {
    uint32_t s = 0;  // Int arithmetic wraps at 32 bits; unsigned gives that without overflow
    for (int32_t i = 1; i <= passes; ++i) {
        s = s + static_cast<uint32_t>(i) * 2u - static_cast<uint32_t>(i / 3);
    }
    return format("%d", static_cast<int32_t>(s));
}

std::string loopRealScript(int32_t passes) {
    return "R = 0.0\nFOR I = 1 TO " + std::to_string(passes) + "\n    R = R + I * 0.5\nNEXT\n";
}

std::string loopRealResult(BenchCalculation& host) { return format("%.17g", storedReal(host, "R")); }

std::string loopRealExpected(int32_t passes) {
    double r = 0.0;
    for (int32_t i = 1; i <= passes; ++i) r = r + i * 0.5;
    return format("%.17g", r);
}

// MOD written with Int division, which truncates: the language has no MOD operator.
std::string branchyScript(int32_t passes) {
    return "A = 0\nB = 0\nC = 0\nD = 0\nE = 0\nF = 0\nG = 0\nH = 0\n"
           "FOR I = 1 TO " + std::to_string(passes) + "\n"
           "    M = I - (I / 7) * 7\n"
           "    IF M = 0 THEN\n        A = A + 1\n"
           "    ELSEIF M < 3 THEN\n        B = B + 1\n"
           "    ELSEIF M = 5 THEN\n        C = C + 1\n"
           "    ELSE\n        D = D + 1\n"
           "    ENDIF\n"
           "    K = I - (I / 6) * 6\n"
           "    SELECT CASE K\n"
           "    CASE 0\n        E = E + 1\n"
           "    CASE 1, 2\n        F = F + 1\n"
           "    CASE 3 TO 4\n        G = G + 1\n"
           "    CASE ELSE\n        H = H + 1\n"
           "    ENDSELECT\n"
           "NEXT\n";
}

std::string branchyResult(BenchCalculation& host) {
    return format("%d %d %d %d %d %d %d %d", storedInteger(host, "A"), storedInteger(host, "B"),
                  storedInteger(host, "C"), storedInteger(host, "D"), storedInteger(host, "E"),
                  storedInteger(host, "F"), storedInteger(host, "G"), storedInteger(host, "H"));
}

std::string branchyExpected(int32_t passes) {
    int32_t hits[8] = {};
    for (int32_t i = 1; i <= passes; ++i) {
        const int32_t m = i - (i / 7) * 7;
        ++hits[m == 0 ? 0 : m < 3 ? 1 : m == 5 ? 2 : 3];
        const int32_t k = i - (i / 6) * 6;
        ++hits[k == 0 ? 4 : k <= 2 ? 5 : k <= 4 ? 6 : 7];
    }
    return format("%d %d %d %d %d %d %d %d", hits[0], hits[1], hits[2], hits[3], hits[4],
                  hits[5], hits[6], hits[7]);
}

std::string stringsScript(int32_t passes) {
    return "S = \"\"\nR = 0\nL = 0\nFOR I = 1 TO " + std::to_string(passes) + "\n"
           "    S = S & \"ab\"\n"
           "    L = L + 1\n"
           "    IF L > " + std::to_string(kResetPeriod - 1) + " THEN\n"
           "        S = \"\"\n        L = 0\n        R = R + 1\n"
           "    ENDIF\n"
           "NEXT\n";
}

// The length comes from the stored BSTR: the script cannot measure it.
std::string stringsResult(BenchCalculation& host) {
    const VARIANT& text = host.parameter("S").value;
    if (text.vt != VT_BSTR) abortRun("not a text", "S");
    return format("%d %u", storedInteger(host, "R"), SysStringLen(text.bstrVal));
}

std::string stringsExpected(int32_t passes) {
    return format("%d %d", passes / kResetPeriod, passes % kResetPeriod * 2);
}

const Workload kLoopInt{"loop_int", kLoopPasses, loopIntScript, loopIntResult, loopIntExpected};
const Workload kLoopReal{"loop_real", kLoopPasses, loopRealScript, loopRealResult,
                         loopRealExpected};
const Workload kBranchy{"branchy", kBranchyPasses, branchyScript, branchyResult, branchyExpected};
const Workload kStrings{"strings", kStringPasses, stringsScript, stringsResult, stringsExpected};

// ---- workloads beyond the anchors' (their Lua programs are in anchors_extra/) -------------

// Counts for runs of about a tenth of a second.
constexpr int32_t kIfBodyPasses = 5000000;
constexpr int32_t kDoLoopPasses = 5000000;
constexpr int32_t kKindChangePasses = 1500000;
constexpr int32_t kTextComparePasses = 500000;
constexpr int32_t kNestedSelectPasses = 3000000;
constexpr int64_t kExtraIterations = 2;
constexpr double kRoundRobinMinTime = 0.2;

// loop_int's body inside a multi-line IF that always holds, with a Real sum beside it.
std::string ifBodyScript(int32_t passes) {
    return "S = 0\nR = 0.0\nFOR I = 1 TO " + std::to_string(passes) + "\n"
           "    IF I > 0 THEN\n"
           "        S = S + I * 2 - I / 3\n"
           "        R = R + I * 0.5\n"
           "    ENDIF\n"
           "NEXT\n";
}

std::string ifBodyResult(BenchCalculation& host) {
    return format("%d %.17g", storedInteger(host, "S"), storedReal(host, "R"));
}

std::string ifBodyExpected(int32_t passes) {
    uint32_t s = 0;
    double r = 0.0;
    for (int32_t i = 1; i <= passes; ++i) {
        s = s + static_cast<uint32_t>(i) * 2u - static_cast<uint32_t>(i / 3);
        r = r + i * 0.5;
    }
    return format("%d %.17g", static_cast<int32_t>(s), r);
}

// loop_int's work with the counter kept by hand, tested before each pass.
std::string doWhileScript(int32_t passes) {
    return "S = 0\nI = 1\nDO WHILE I <= " + std::to_string(passes) + "\n"
           "    S = S + I * 2 - I / 3\n    I = I + 1\nLOOP\n";
}

std::string doUntilScript(int32_t passes) {
    return "S = 0\nI = 1\nDO UNTIL I > " + std::to_string(passes) + "\n"
           "    S = S + I * 2 - I / 3\n    I = I + 1\nLOOP\n";
}

int64_t endOfFirstThird(int32_t passes) { return passes / 3; }
int64_t endOfSecondThird(int32_t passes) { return 2 * static_cast<int64_t>(passes) / 3; }

// V holds an Int for the first third of the passes, a Real for the second and a text that
// reads as a number for the last; the sum reads it in every phase. (The language has no
// length function, so the text is measured by what it reads as.)

std::string kindChangeScript(int32_t passes) {
    return "R = 0.0\nFOR I = 1 TO " + std::to_string(passes) + "\n"
           "    IF I <= " + std::to_string(endOfFirstThird(passes)) + " THEN\n        V = I\n"
           "    ELSEIF I <= " + std::to_string(endOfSecondThird(passes)) + " THEN\n"
           "        V = I * 0.5\n"
           "    ELSE\n        V = \"\" & I\n"
           "    ENDIF\n"
           "    R = R + V\n"
           "NEXT\n";
}

// The same, the value picked by an IF expression.
std::string kindChangeIfExpScript(int32_t passes) {
    return "R = 0.0\nFOR I = 1 TO " + std::to_string(passes) + "\n"
           "    V = IF I <= " + std::to_string(endOfFirstThird(passes)) + " THEN I ELSE IF I <= " +
           std::to_string(endOfSecondThird(passes)) + " THEN I * 0.5 ELSE \"\" & I\n"
           "    R = R + V\n"
           "NEXT\n";
}

std::string realSumResult(BenchCalculation& host) { return format("%.17g", storedReal(host, "R")); }

std::string kindChangeExpected(int32_t passes) {
    const int64_t first = endOfFirstThird(passes), second = endOfSecondThird(passes);
    double r = 0.0;
    for (int32_t i = 1; i <= passes; ++i) {
        // The text of the last third reads back as the number it was made from.
        r = r + (i > first && i <= second ? i * 0.5 : i);
    }
    return format("%.17g", r);
}

// A digit as a text compared with a text and with a number, and a text made of digits added
// to a Real.
std::string textCompareScript(int32_t passes) {
    return "C = 0\nE = 0\nS = 0.0\nFOR I = 1 TO " + std::to_string(passes) + "\n"
           "    D = I - (I / 10) * 10\n"
           "    T = \"\" & D\n"
           "    IF T = \"7\" THEN\n        C = C + 1\n"
           "    ELSEIF T = 3 THEN\n        E = E + 1\n"
           "    ENDIF\n"
           "    S = S + (\"1\" & D)\n"
           "NEXT\n";
}

std::string textCompareResult(BenchCalculation& host) {
    return format("%d %d %.17g", storedInteger(host, "C"), storedInteger(host, "E"),
                  storedReal(host, "S"));
}

std::string textCompareExpected(int32_t passes) {
    int32_t c = 0, e = 0;
    double s = 0.0;
    for (int32_t i = 1; i <= passes; ++i) {
        const int32_t d = i % 10;
        c += d == 7;
        e += d == 3;
        s = s + (10 + d);
    }
    return format("%d %d %.17g", c, e, s);
}

// A SELECT CASE inside two of the cases of another, on remainders by 5, 3 and 4.
std::string nestedSelectScript(int32_t passes) {
    return "H0 = 0\nH1 = 0\nH2 = 0\nH3 = 0\nH4 = 0\nH5 = 0\n"
           "FOR I = 1 TO " + std::to_string(passes) + "\n"
           "    A = I - (I / 5) * 5\n"
           "    SELECT CASE A\n"
           "    CASE 0\n"
           "        B = I - (I / 3) * 3\n"
           "        SELECT CASE B\n"
           "        CASE 0\n            H0 = H0 + 1\n"
           "        CASE 1\n            H1 = H1 + 1\n"
           "        CASE ELSE\n            H2 = H2 + 1\n"
           "        END SELECT\n"
           "    CASE 1, 2\n"
           "        B = I - (I / 4) * 4\n"
           "        SELECT CASE B\n"
           "        CASE 0 TO 1\n            H3 = H3 + 1\n"
           "        CASE ELSE\n            H4 = H4 + 1\n"
           "        END SELECT\n"
           "    CASE ELSE\n        H5 = H5 + 1\n"
           "    END SELECT\n"
           "NEXT\n";
}

std::string nestedSelectResult(BenchCalculation& host) {
    return format("%d %d %d %d %d %d", storedInteger(host, "H0"), storedInteger(host, "H1"),
                  storedInteger(host, "H2"), storedInteger(host, "H3"), storedInteger(host, "H4"),
                  storedInteger(host, "H5"));
}

std::string nestedSelectExpected(int32_t passes) {
    int32_t hits[6] = {};
    for (int32_t i = 1; i <= passes; ++i) {
        const int32_t a = i % 5;
        if (a == 0) {
            ++hits[i % 3 == 0 ? 0 : i % 3 == 1 ? 1 : 2];
        } else if (a <= 2) {
            ++hits[i % 4 <= 1 ? 3 : 4];
        } else {
            ++hits[5];
        }
    }
    return format("%d %d %d %d %d %d", hits[0], hits[1], hits[2], hits[3], hits[4], hits[5]);
}

const Workload kIfBody{"if_body", kIfBodyPasses, ifBodyScript, ifBodyResult, ifBodyExpected,
                       kExtraIterations};
const Workload kDoWhile{"do_while", kDoLoopPasses, doWhileScript, loopIntResult, loopIntExpected,
                        kExtraIterations};
const Workload kDoUntil{"do_until", kDoLoopPasses, doUntilScript, loopIntResult, loopIntExpected,
                        kExtraIterations};
const Workload kKindChange{"kind_change", kKindChangePasses, kindChangeScript, realSumResult,
                           kindChangeExpected, kExtraIterations};
const Workload kKindChangeIfExp{"kind_change_ifexp", kKindChangePasses, kindChangeIfExpScript,
                                realSumResult, kindChangeExpected, kExtraIterations};
const Workload kTextCompare{"text_compare", kTextComparePasses, textCompareScript,
                            textCompareResult, textCompareExpected, kExtraIterations};
const Workload kNestedSelect{"nested_select", kNestedSelectPasses, nestedSelectScript,
                             nestedSelectResult, nestedSelectExpected, kExtraIterations};

const Workload* const kLoops[] = {
    &kLoopInt, &kLoopReal,   &kBranchy,         &kStrings,     &kIfBody,      &kDoWhile,
    &kDoUntil, &kKindChange, &kKindChangeIfExp, &kTextCompare, &kNestedSelect};

// small_run: the anchors' five-line calculation, written with the multi-line IF.
const std::string& smallRunScript() {
    static const std::string text =
        "OUT1 = (A + B) * C\nIF D > 0 THEN\n    OUT2 = OUT1 / D\nELSE\n    OUT2 = 0.0\nENDIF\n";
    return text;
}

// round_robin: small_run's script with a distinct constant added to OUT1 in each of 1,000
// texts, run in turn: the library keeps 8 scripts per thread, so every run parses and binds.
constexpr int32_t kRoundRobinScripts = 1000;

const std::vector<std::string>& roundRobinScripts() {
    static const std::vector<std::string> texts = [] {
        std::vector<std::string> made;
        for (int32_t k = 0; k < kRoundRobinScripts; ++k) {
            made.push_back("OUT1 = (A + B) * C + " + std::to_string(k) +
                           "\nIF D > 0 THEN\n    OUT2 = OUT1 / D\nELSE\n    OUT2 = 0.0\nENDIF\n");
        }
        return made;
    }();
    return texts;
}

// The script of run number i (from 1) and the constant it adds.
int32_t roundRobinConstant(int32_t i) { return (i - 1) % kRoundRobinScripts; }

struct SmallRunHost {
    BenchCalculation* host = new BenchCalculation;
    BenchParameter* a = &host->parameter("A");
    BenchParameter* b = &host->parameter("B");
    BenchParameter* c = &host->parameter("C");
    BenchParameter* d = &host->parameter("D");
    BenchParameter* out1 = &host->parameter("OUT1");
    BenchParameter* out2 = &host->parameter("OUT2");

    SmallRunHost() = default;
    ~SmallRunHost() { host->Release(); }
    SmallRunHost(const SmallRunHost&) = delete;
    SmallRunHost& operator=(const SmallRunHost&) = delete;

    // Run number i of the anchors: sets the inputs, runs the script and checks the outputs
    // against the same arithmetic done here.
    void run(int32_t i, double& sum1, double& sum2) { run(i, sum1, sum2, smallRunScript(), 0); }

    // The same with round_robin's script of that constant.
    void runRoundRobin(int32_t i, double& sum1, double& sum2) {
        const int32_t k = roundRobinConstant(i);
        run(i, sum1, sum2, roundRobinScripts()[static_cast<size_t>(k)], k);
    }

private:
    void run(int32_t i, double& sum1, double& sum2, const std::string& script, int32_t added) {
        const double x = i * 0.5, y = 1.25, z = (i % 3) + 0.5, w = (i % 4) - 1.0;
        a->setReal(x);
        b->setReal(y);
        c->setReal(z);
        d->setReal(w);
        runChecked(*host, script);
        const double expected1 = added == 0 ? (x + y) * z : (x + y) * z + added;
        const double expected2 = w > 0 ? expected1 / w : 0.0;
        const double got1 = storedReal(*out1);
        const double got2 = storedReal(*out2);
        if (got1 != expected1 || got2 != expected2) abortRun("wrong outputs", format("run %d", i));
        sum1 += got1;
        sum2 += got2;
    }
};

// formula_run: a five-line calculation that calls a formula of three lines; object_run: one
// that reads two properties of an automation object and an element of it. Both kept.
const std::string kFormulaRunScript =
    "T = (A + B) * C\nOUT1 = Scale(T, D)\nIF OUT1 > 0 THEN\n    OUT2 = OUT1 / 2\nENDIF\n";
const std::string kObjectRunScript =
    "OUT1 = (OBJ.Value + A) * OBJ.Scale\nIF D > 0 THEN\n    OUT2 = OUT1 / D + OBJ[2]\nELSE\n"
    "    OUT2 = 0.0\nENDIF\n";

struct CallsRunHost {
    bench::BenchFormula* formula = new bench::BenchFormula(
        "Scale", "ReturnValue = X * K\nReturnValue = ReturnValue + 1\nReturnValue = ReturnValue / 1\n",
        {{"X", kDirectionInput}, {"K", kDirectionInput}});
    bench::FormulaHost* host = new bench::FormulaHost(*formula);
    bench::BenchObject* object = new bench::BenchObject;
    BenchParameter* a = &host->parameter("A");
    BenchParameter* b = &host->parameter("B");
    BenchParameter* c = &host->parameter("C");
    BenchParameter* d = &host->parameter("D");
    BenchParameter* out1 = &host->parameter("OUT1");
    BenchParameter* out2 = &host->parameter("OUT2");
    double previous2 = 0;

    CallsRunHost() {
        BenchParameter& held = host->parameter("OBJ");
        held.value.vt = VT_DISPATCH;
        held.value.pdispVal = object;
        object->AddRef();
        object->elements = {0.5, 1.25, 2.0};
    }
    ~CallsRunHost() {
        host->Release();
        object->Release();
        formula->Release();
    }
    CallsRunHost(const CallsRunHost&) = delete;
    CallsRunHost& operator=(const CallsRunHost&) = delete;

    void runFormula(int32_t i, double& sum1, double& sum2) {
        const double x = i * 0.5, y = 1.25, z = (i % 3) + 0.5, w = (i % 4) - 1.0;
        a->setReal(x);
        b->setReal(y);
        c->setReal(z);
        d->setReal(w);
        runChecked(*host, kFormulaRunScript);
        const double expected1 = (x + y) * z * w + 1;
        const double expected2 = expected1 > 0 ? expected1 / 2 : previous2;
        check(i, expected1, expected2, sum1, sum2);
    }
    void runObject(int32_t i, double& sum1, double& sum2) {
        const double x = i * 0.5, y = 1.25, z = (i % 3) + 0.5, w = (i % 4) - 1.0;
        object->value = x;
        object->scale = z;
        a->setReal(y);
        d->setReal(w);
        runChecked(*host, kObjectRunScript);
        const double expected1 = (x + y) * z;
        const double expected2 = w > 0 ? expected1 / w + 1.25 : 0.0;
        check(i, expected1, expected2, sum1, sum2);
    }

private:
    void check(int32_t i, double expected1, double expected2, double& sum1, double& sum2) {
        const double got1 = storedReal(*out1);
        const double got2 = storedReal(*out2);
        if (got1 != expected1 || got2 != expected2) abortRun("wrong outputs", format("run %d", i));
        previous2 = got2;
        sum1 += got1;
        sum2 += got2;
    }
};

// ---- benchmarks -------------------------------------------------------------------------

uint64_t heapBlocksOfRun(BenchCalculation& host, const std::string& script) {
    const AllocationCounts before = allocationCounts();
    runChecked(host, script);
    return allocationCounts().heap - before.heap;
}

void BM_Loop(benchmark::State& state, const Workload* workload) {
    BenchCalculation* host = new BenchCalculation;
    // The same script with one pass shows what a run costs in allocations whatever the count;
    // the second of two such runs, past any first-use set-up in the process.
    const std::string onePass = workload->script(1);
    heapBlocksOfRun(*host, onePass);
    const uint64_t fixedHeap = heapBlocksOfRun(*host, onePass);

    const std::string script = workload->script(workload->passes);
    const std::string expected = workload->expected(workload->passes);
    // The first run of the script parses it and compiles its code; the later ones take it kept.
    // Allocations are counted on those, like the one-pass figure, when there are any.
    uint64_t heap = 0, operatorNew = 0, countedRuns = 0;
    bool first = true;
    for (auto _ : state) {
        const AllocationCounts before = allocationCounts();
        runChecked(*host, script);
        const AllocationCounts after = allocationCounts();
        if (!first || state.max_iterations == 1) {
            heap += after.heap - before.heap;
            operatorNew += after.operatorNew - before.operatorNew;
            ++countedRuns;
        }
        first = false;
        const std::string got = workload->result(*host);
        if (got != expected) abortRun(workload->name, "stored " + got + ", expected " + expected);
    }
    host->Release();

    const auto runs = static_cast<double>(state.iterations());
    const double passes = runs * workload->passes;
    const auto counted = static_cast<double>(countedRuns);
    state.SetItemsProcessed(static_cast<int64_t>(passes));
    state.SetLabel("checksum " + expected);
    state.counters["time_per_pass"] =
        benchmark::Counter(passes, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["heap_per_pass"] = static_cast<double>(heap) / (counted * workload->passes);
    state.counters["new_per_pass"] =
        static_cast<double>(operatorNew) / (counted * workload->passes);
    state.counters["heap_per_run"] = static_cast<double>(heap) / counted;
    state.counters["heap_per_run_1pass"] = static_cast<double>(fixedHeap);
    // What each pass beyond the first adds: zero when the loop itself never allocates.
    state.counters["extra_heap_per_pass"] =
        (static_cast<double>(heap) / counted - static_cast<double>(fixedHeap)) /
        (workload->passes - 1);
}

// Whole runs, one per iteration, on a host of this thread's own, made by the host's member
// function run (a kept script, or the next of round_robin's texts); heap blocks per run.
using SmallRunMember = void (SmallRunHost::*)(int32_t, double&, double&);
void wholeRuns(benchmark::State& state, SmallRunMember run, bool perThread) {
    SmallRunHost small;
    double sum1 = 0, sum2 = 0;
    int32_t i = 0;
    uint64_t heap = 0;
    for (auto _ : state) {
        i = i % kSmallRuns + 1;
        const AllocationCounts before = allocationCounts();
        (small.*run)(i, sum1, sum2);
        heap += allocationCounts().heap - before.heap;
    }
    benchmark::DoNotOptimize(sum1 + sum2);
    state.SetItemsProcessed(state.iterations());
    const double perRun = static_cast<double>(heap) / static_cast<double>(state.iterations());
    state.counters["heap_per_run"] =
        perThread ? benchmark::Counter(perRun, benchmark::Counter::kAvgThreads)
                  : benchmark::Counter(perRun);
}

void BM_SmallRun(benchmark::State& state) { wholeRuns(state, &SmallRunHost::run, true); }

// Whole runs of a kept script that calls a formula or uses an object; heap blocks per run, and
// of those the library's: all but the host's own.
using CallsRunMember = void (CallsRunHost::*)(int32_t, double&, double&);
void callsRuns(benchmark::State& state, CallsRunMember run) {
    CallsRunHost calls;
    double sum1 = 0, sum2 = 0;
    int32_t i = 0;
    uint64_t heap = 0, host = 0;
    for (auto _ : state) {
        i = i % kSmallRuns + 1;
        const AllocationCounts before = allocationCounts();
        const uint64_t hostBefore = bench::hostBlocks;
        (calls.*run)(i, sum1, sum2);
        heap += allocationCounts().heap - before.heap;
        host += bench::hostBlocks - hostBefore;
    }
    benchmark::DoNotOptimize(sum1 + sum2);
    state.SetItemsProcessed(state.iterations());
    const auto runs = static_cast<double>(state.iterations());
    state.counters["heap_per_run"] = static_cast<double>(heap) / runs;
    state.counters["library_heap_per_run"] = static_cast<double>(heap - host) / runs;
}

void BM_FormulaRun(benchmark::State& state) { callsRuns(state, &CallsRunHost::runFormula); }
void BM_ObjectRun(benchmark::State& state) { callsRuns(state, &CallsRunHost::runObject); }

// Each run takes the next of round_robin's 1,000 texts: none is kept.
void BM_RoundRobin(benchmark::State& state) {
    wholeRuns(state, &SmallRunHost::runRoundRobin, false);
}

// ---- the modes outside Google Benchmark -------------------------------------------------

std::string smallRunChecksum(int32_t runs) {
    SmallRunHost small;
    double sum1 = 0, sum2 = 0;
    for (int32_t i = 1; i <= runs; ++i) small.run(i, sum1, sum2);
    return format("%.17g %.17g", sum1, sum2);
}

std::string callsChecksum(int32_t runs, CallsRunMember run) {
    CallsRunHost calls;
    double sum1 = 0, sum2 = 0;
    for (int32_t i = 1; i <= runs; ++i) (calls.*run)(i, sum1, sum2);
    return format("%.17g %.17g", sum1, sum2);
}

std::string roundRobinChecksum(int32_t runs) {
    SmallRunHost small;
    double sum1 = 0, sum2 = 0;
    for (int32_t i = 1; i <= runs; ++i) small.runRoundRobin(i, sum1, sum2);
    return format("%.17g %.17g", sum1, sum2);
}

std::string runWorkload(const Workload& workload, int32_t passes) {
    BenchCalculation* host = new BenchCalculation;
    runChecked(*host, workload.script(passes));
    std::string got = workload.result(*host);
    host->Release();
    const std::string expected = workload.expected(passes);
    if (got != expected) abortRun(workload.name, "stored " + got + ", expected " + expected);
    return got;
}

int printChecksums() {
    for (const Workload* workload : kLoops) {
        std::printf("%s %s\n", workload->name, runWorkload(*workload, workload->passes).c_str());
    }
    std::printf("small_run_load %s\n", smallRunChecksum(kSmallRuns).c_str());
    std::printf("round_robin %s\n", roundRobinChecksum(kSmallRuns).c_str());
    return 0;
}

int runOnce(const std::string& request) {
    const size_t colon = request.find(':');
    const std::string name = request.substr(0, colon);
    const int32_t count =
        colon == std::string::npos ? 0 : static_cast<int32_t>(std::atol(request.c_str() + colon + 1));
    const AllocationCounts before = allocationCounts();
    const auto start = std::chrono::steady_clock::now();
    std::string result;
    int32_t done = 0;
    if (name == "small_run") {
        done = count > 0 ? count : kSmallRuns;
        result = smallRunChecksum(done);
    } else if (name == "round_robin") {
        done = count > 0 ? count : kSmallRuns;
        result = roundRobinChecksum(done);
    } else if (name == "formula_run" || name == "object_run") {
        done = count > 0 ? count : kSmallRuns;
        result = callsChecksum(done, name == "formula_run" ? &CallsRunHost::runFormula
                                                           : &CallsRunHost::runObject);
    } else {
        const Workload* found = nullptr;
        for (const Workload* workload : kLoops) {
            if (name == workload->name) found = workload;
        }
        if (found == nullptr) {
            std::fprintf(stderr, "zentrel_bench_interp: no workload %s\n", name.c_str());
            return 2;
        }
        done = count > 0 ? count : found->passes;
        result = runWorkload(*found, done);
    }
    const auto elapsed = std::chrono::steady_clock::now() - start;
    const AllocationCounts after = allocationCounts();
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count();
    std::printf("%s count %d result %s\n", name.c_str(), done, result.c_str());
    std::printf("time %.1f ns per count, heap blocks %" PRIu64 " (operator new %" PRIu64 ")\n",
                static_cast<double>(ns) / done, after.heap - before.heap,
                after.operatorNew - before.operatorNew);
    return 0;
}

int runFile(const std::string& request) {
    const size_t colon = request.rfind(':');
    const std::string path = colon == std::string::npos ? request : request.substr(0, colon);
    const long runs = colon == std::string::npos ? 1 : std::atol(request.c_str() + colon + 1);
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        std::fprintf(stderr, "zentrel_bench_interp: cannot read %s\n", path.c_str());
        return 2;
    }
    std::string script;
    char buffer[4096];
    for (size_t got = 0; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;) {
        script.append(buffer, got);
    }
    std::fclose(file);
    BenchCalculation* host = new BenchCalculation;
    int64_t best = INT64_MAX;
    for (long i = 0; i < (runs > 0 ? runs : 1); ++i) {
        const auto start = std::chrono::steady_clock::now();
        execute_zentrel_exx(host, 0, script.c_str(), 0, 0);
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                            std::chrono::steady_clock::now() - start)
                            .count();
        if (ns < best) best = ns;
    }
    std::printf("%s: fastest of %ld runs %" PRId64 " ns%s%s\n", path.c_str(), runs > 0 ? runs : 1,
                best, host->message.empty() ? "" : ", error: ", host->message.c_str());
    host->Release();
    return 0;
}

int printScript(const std::string& request) {
    const size_t colon = request.find(':');
    const std::string name = request.substr(0, colon);
    const int32_t count =
        colon == std::string::npos ? 0 : static_cast<int32_t>(std::atol(request.c_str() + colon + 1));
    if (name == "round_robin") {
        const int32_t run = count > 0 ? count : 1;
        std::fputs(roundRobinScripts()[static_cast<size_t>(roundRobinConstant(run))].c_str(), stdout);
        return 0;
    }
    for (const Workload* workload : kLoops) {
        if (name == workload->name) {
            std::fputs(workload->script(count > 0 ? count : workload->passes).c_str(), stdout);
            return 0;
        }
    }
    std::fprintf(stderr, "zentrel_bench_interp: no workload %s\n", name.c_str());
    return 2;
}

// Interposing works only if the shared libraries' calls reach this binary's definitions: a
// hidden symbol or a library bound to itself would leave every allocation figure at zero. The
// run below makes std::string blocks in libzentrel and BSTRs in the platform layer, both
// through operator new, whose blocks the interposed malloc must see too.
void checkCountingReachesTheLibraries() {
    BenchCalculation* host = new BenchCalculation;
    const AllocationCounts before = allocationCounts();
    runChecked(*host, "X = \"a text longer than any small-string buffer\"\n");
    const AllocationCounts after = allocationCounts();
    host->Release();
    const uint64_t operatorNew = after.operatorNew - before.operatorNew;
    if (operatorNew == 0) abortRun("allocation counting", "operator new of the library unseen");
    if (after.heap - before.heap < operatorNew) {
        abortRun("allocation counting", "malloc under operator new unseen");
    }
}

}  // namespace

int main(int argc, char** argv) {
    checkCountingReachesTheLibraries();
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--zentrel_checksums") == 0) return printChecksums();
        if (std::strncmp(argv[i], "--zentrel_run=", 14) == 0) return runOnce(argv[i] + 14);
        if (std::strncmp(argv[i], "--zentrel_script=", 17) == 0) return printScript(argv[i] + 17);
        if (std::strncmp(argv[i], "--zentrel_file=", 15) == 0) return runFile(argv[i] + 15);
        rest.push_back(argv[i]);
    }
    int restCount = static_cast<int>(rest.size());

    for (const Workload* workload : kLoops) {
        auto* registered = benchmark::RegisterBenchmark(workload->name, BM_Loop, workload)
                               ->Unit(benchmark::kMillisecond)
                               ->UseRealTime();
        if (workload->iterations > 0) registered->Iterations(workload->iterations);
    }
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    auto* smallRun = benchmark::RegisterBenchmark("small_run", BM_SmallRun)
                         ->Unit(benchmark::kMicrosecond)
                         ->UseRealTime()
                         ->Threads(1);
    // Eight threads, the scaling target's count, where the machine has them; and all cores.
    if (cores > 8) smallRun->Threads(8);
    if (cores > 1) smallRun->Threads(cores);
    benchmark::RegisterBenchmark("formula_run", BM_FormulaRun)
        ->Unit(benchmark::kMicrosecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("object_run", BM_ObjectRun)
        ->Unit(benchmark::kMicrosecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("round_robin", BM_RoundRobin)
        ->Unit(benchmark::kMicrosecond)
        ->UseRealTime()
        ->MinTime(kRoundRobinMinTime);

    benchmark::Initialize(&restCount, rest.data());
    if (benchmark::ReportUnrecognizedArguments(restCount, rest.data())) return 1;
    benchmark::AddCustomContext("hardware_concurrency", std::to_string(cores));
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
