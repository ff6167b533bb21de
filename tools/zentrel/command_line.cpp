#include "command_line.h"

namespace zentrel_tool {
namespace {

constexpr std::string_view kSynopsis = "usage: zentrel check [--time-shift-calls] [--json] FILE\n";

CommandLine usageError(std::string message) {
    CommandLine line;
    line.action = Action::UsageError;
    line.error = std::move(message);
    return line;
}

bool isHelp(std::string_view argument) { return argument == "-h" || argument == "--help"; }

// Options and FILE in any order; after "--" everything is FILE.
CommandLine parseCheck(const std::vector<std::string_view>& arguments) {
    CommandLine line;
    line.action = Action::Check;
    bool haveFile = false;
    bool optionsEnded = false;
    for (size_t i = 1; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        const bool isOption = !optionsEnded && argument.size() > 1 && argument[0] == '-';
        if (isOption && argument == "--") {
            optionsEnded = true;
        } else if (isOption && isHelp(argument)) {
            line.action = Action::Help;
            return line;
        } else if (isOption && argument == "--json") {
            line.check.json = true;
        } else if (isOption && argument == "--time-shift-calls") {
            line.check.timeShiftCalls = true;
        } else if (isOption) {
            return usageError("unknown option '" + std::string(argument) + "'");
        } else if (haveFile) {
            return usageError("more than one FILE given");
        } else {
            line.check.file = argument;
            haveFile = true;
        }
    }
    if (!haveFile) return usageError("missing FILE");
    return line;
}

}  // namespace

CommandLine parseCommandLine(const std::vector<std::string_view>& arguments) {
    if (arguments.empty()) return usageError("missing command");
    const std::string_view first = arguments[0];
    if (isHelp(first)) {
        CommandLine line;
        line.action = Action::Help;
        return line;
    }
    if (first == "--version") {
        CommandLine line;
        line.action = Action::Version;
        return line;
    }
    if (first == "check") return parseCheck(arguments);
    if (!first.empty() && first[0] == '-') {
        return usageError("unknown option '" + std::string(first) + "'");
    }
    return usageError("unknown command '" + std::string(first) + "'");
}

std::string helpText() {
    return std::string(kSynopsis) +
           "       zentrel --help | --version\n"
           "\n"
           "Parses and binds a calculation script and lists the parameters it uses.\n"
           "FILE '-' reads the script from standard input.\n"
           "\n"
           "Options:\n"
           "  --time-shift-calls  read TimeShift(tag, offset) as a time-shifted reference\n"
           "  --json              print one JSON object: result code, error, parameters\n"
           "  -h, --help          print this help\n"
           "  --version           print the version\n"
           "\n"
           "Exit status:\n"
           "  0  the script parses\n"
           "  1  the script has an error\n"
           "  2  usage or file error\n";
}

std::string versionText() { return "zentrel " ZENTREL_VERSION "\n"; }

std::string synopsisText() { return std::string(kSynopsis); }

}  // namespace zentrel_tool
