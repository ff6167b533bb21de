// The tool's arguments: zentrel check [--time-shift-calls] [--json] FILE, --help, --version.
#ifndef ZENTREL_TOOL_COMMAND_LINE_H
#define ZENTREL_TOOL_COMMAND_LINE_H

#include <string>
#include <string_view>
#include <vector>

namespace zentrel_tool {

// The process exit codes.
enum ExitCode : int { kExitClean = 0, kExitScriptError = 1, kExitUsage = 2 };

struct CheckOptions {
    std::string file;  // "-" is standard input
    bool timeShiftCalls = false;
    bool json = false;
};

enum class Action { Check, Help, Version, UsageError };

struct CommandLine {
    Action action = Action::UsageError;
    CheckOptions check;
    std::string error;  // what is wrong, for UsageError
};

// arguments excludes the program name.
CommandLine parseCommandLine(const std::vector<std::string_view>& arguments);

std::string helpText();
std::string versionText();
// The one-line synopsis that follows a usage error.
std::string synopsisText();

}  // namespace zentrel_tool

#endif
