// Peak resident memory of a fresh process that parses the shared compile workload (100,000
// lines "X<k mod 1000> = A + B * 2 - C / 4", 2,489,000 bytes) once, as a run does (buildScript:
// scan, parse, bind and compile, a statement at a time for a text this long; the table and the
// code kept until the peak is read) or
// with Lua 5.4's load (luaL_loadbufferx of the text, in a state with no libraries). Both modes
// are this one program, which makes the text the same way, so what differs between their peaks
// is the parse.
//
//   zentrel_bench_rss zentrel | lua | none
//
// prints "peak_rss_kib P before_parse_kib B": the whole process's peak (getrusage ru_maxrss)
// after the parse, and before it, with the text made. "none" makes the text only. Run each
// mode in a process of its own: the peak never goes down.
#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "base/errors.h"
#include "binding/binder.h"
#include "frontend/lexer.h"
#include "frontend/script_context.h"
#include "interp/code.h"
#include "interp/interpreter.h"
#include "lua_compile.h"
#include "script_text.h"

namespace {

constexpr size_t kSharedScriptBytes = 2489000;

long peakKib() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;  // KiB on Linux
}

int report(long before) {
    std::printf("peak_rss_kib %ld before_parse_kib %ld\n", peakKib(), before);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const char* mode = argc == 2 ? argv[1] : "";
    if (std::strcmp(mode, "zentrel") != 0 && std::strcmp(mode, "lua") != 0 &&
        std::strcmp(mode, "none") != 0) {
        std::fprintf(stderr, "usage: zentrel_bench_rss zentrel | lua | none\n");
        return 2;
    }
    if (std::strcmp(mode, "zentrel") == 0) ensureFrontEndInitialised();
    const std::string text = assignmentScript(100000, 1000);
    if (text.size() != kSharedScriptBytes) {
        std::fprintf(stderr, "zentrel_bench_rss: generated %zu bytes\n", text.size());
        return 1;
    }
    const long before = peakKib();
    if (std::strcmp(mode, "zentrel") == 0) {
        ScriptContext context;
        initContext(context);
        context.text = text.c_str();
        context.simpleCalc = 1;
        const Errors result = buildScript(context);  // as a run does
        if (result != Success) {
            std::fprintf(stderr, "zentrel_bench_rss: buildScript failed with code %d\n",
                         static_cast<int>(result));
            return 1;
        }
        if (context.compiled == nullptr) {  // as the script's first run compiles it
            context.compiled = compileScript(context);
            context.releaseCompiled = releaseCompiledScript;
        }
        const int status = report(before);  // before the table and the code go
        releaseContext(context);
        return status;
    }
    if (std::strcmp(mode, "lua") == 0) {
        LuaCompiler* compiler = luaCompilerOpen();
        char message[256];
        if (compiler == nullptr ||
            luaCompilerCompile(compiler, text.data(), text.size(), message, sizeof message) != 0) {
            std::fprintf(stderr, "zentrel_bench_rss: Lua's load failed\n");
            return 1;
        }
        const int status = report(before);
        luaCompilerClose(compiler);
        return status;
    }
    return report(before);
}
