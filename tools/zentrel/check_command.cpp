/*
 * Checks one script and reports either its parameters or its error. The script is cut at its first
 * NUL once, and that same text goes both to the check and to the diagnostic, so a reported
 * position falls on the right character. An unreadable source ends with kExitUsage, a script error
 * with kExitScriptError, whether the report is JSON or plain.
 */
#include "check_command.h"

#include <cstdio>

#include "calc_check.h"
#include "diagnostic.h"
#include "report.h"
#include "source_file.h"

namespace zentrel_tool {
namespace {

void print(std::FILE* stream, const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stream);
}

// The library reads the script up to its first NUL; positions and lines count in that text.
std::string scriptText(const std::string& bytes) { return bytes.substr(0, bytes.find('\0')); }

int reportPlain(const CheckOutcome& outcome, const CheckOptions& options,
                const std::string& script) {
    if (outcome.hasError()) {
        print(stderr, formatDiagnostic(displayName(options.file), script, outcome.message,
                                       outcome.position));
        return kExitScriptError;
    }
    print(stdout, formatParameterTable(outcome.parameters));
    return kExitClean;
}

}  // namespace

int runCheck(const CheckOptions& options) {
    const SourceText source = readSource(options.file);
    if (!source.ok) {
        print(stderr, "zentrel: cannot read " + displayName(options.file) + ": " + source.error +
                          "\n");
        return kExitUsage;
    }
    const std::string script = scriptText(source.bytes);
    const CheckOutcome outcome = checkScript(script, options.timeShiftCalls);
    // Neither filed nor in error leaves nothing to report. The test stands before the JSON branch,
    // so with --json too this case gives a message on stderr and no JSON.
    if (!outcome.filed && !outcome.hasError()) {
        print(stderr, "zentrel: the library did not accept the script\n");
        return kExitUsage;
    }
    if (options.json) {
        print(stdout, formatJsonReport(outcome));
        return outcome.hasError() ? kExitScriptError : kExitClean;
    }
    return reportPlain(outcome, options, script);
}

}  // namespace zentrel_tool
