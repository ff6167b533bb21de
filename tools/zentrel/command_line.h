// The tool's arguments: zentrel check ..., zentrel run ..., zentrel catalogue ..., --help, --version. Parsed
// with CLI11.
#ifndef ZENTREL_TOOL_COMMAND_LINE_H
#define ZENTREL_TOOL_COMMAND_LINE_H

#include <cstdint>
#include <optional>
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

// zentrel run [--json] [--save OUT] [--param NAME=VALUE]... FILE
//             [--series INPUTS.csv [--output OUT.csv] [--stop-on-error]]
struct RunOptions {
    // A calculation document (*.json) or a script; "-" is standard input, a document when it
    // opens as a JSON object does, a script otherwise.
    std::string file;
    bool json = false;
    std::string save;                 // where the document goes after the run; empty: nowhere
    std::vector<std::string> params;  // NAME=VALUE, in order; later ones win
    std::string series;               // input rows, one run each; empty: one run; "-": stdin
    std::string output;               // the series' output rows; empty or "-": stdout
    bool stopOnError = false;         // a series stops at its first failed row
};

// zentrel catalogue [--historian FILE] [--save] [--node NODE] [--json] COMMAND ARGUMENTS...
struct CatalogueOptions {
    std::string historian;  // a server document; empty: the shipped demo historian
    std::string node;       // empty: the document's own node name
    bool save = false;      // write changes back to the --historian document
    bool json = false;
    std::string command;    // tags, fields, formats, ...
    std::vector<std::string> arguments;  // the command's own, in order
    // The settings of the tags a command creates or updates; unset ones are left empty.
    std::string description, valueFormat, repository, units, plantArea, stepped;
    std::optional<double> graphMinimum, graphMaximum;
    std::string fieldName;          // validate: a second field to decode
    std::optional<int32_t> access;  // validate: the access kind to judge
    bool upperFields = false;       // fields: the other half of the field list
};

enum class Action { Check, Run, Catalogue, Help, Version, UsageError };

struct CommandLine {
    Action action = Action::UsageError;
    CheckOptions check;
    RunOptions run;
    CatalogueOptions catalogue;
    std::string error;  // what is wrong, for UsageError
};

// arguments excludes the program name.
CommandLine parseCommandLine(const std::vector<std::string_view>& arguments);

std::string helpText();
std::string versionText();
// The synopsis that follows a usage error.
std::string synopsisText();

}  // namespace zentrel_tool

#endif
