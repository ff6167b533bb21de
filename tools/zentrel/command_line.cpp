/*
 * Turns the argument list into a CommandLine that names one action and carries its options, and
 * builds the help texts. The CLI11 options are bound to fields of that CommandLine, so parsing
 * fills it directly; rules that span several options are checked afterwards. One table of
 * catalogue commands feeds both the parser and the help. Nothing is printed here: a bad command
 * line comes back as Action::UsageError with its message.
 */
#include "command_line.h"

#include <algorithm>

#include <CLI/CLI.hpp>

namespace zentrel_tool {
namespace {

// Opens the help text and also follows a usage error. It ends with a line feed, and helpText goes
// straight on with one more aligned usage line.
constexpr std::string_view kSynopsis =
    "usage: zentrel check [--time-shift-calls] [--json] FILE\n"
    "       zentrel run [--json] [--save OUT.json] [--param NAME=VALUE]... FILE\n"
    "       zentrel run FILE --series INPUTS.csv [--output OUT.csv] [--stop-on-error]\n"
    "       zentrel catalogue [--historian FILE [--save]] [--node NODE] [--json] COMMAND ...\n";

// The catalogue's commands: name, the names of their arguments, and what they do.
struct CatalogueCommand {
    const char* name;
    // The names appear only in the help; the parser uses just their number.
    std::vector<const char*> arguments;
    const char* summary;
};

// A row added here gets both a subcommand and a help line. Options beyond the plain arguments are
// attached by comparing the name in addCatalogueCommands, so renaming a command here means
// renaming it there too.
const std::vector<CatalogueCommand>& catalogueCommands() {
    static const std::vector<CatalogueCommand> commands = {
        {"tags", {"DEFINITION"}, "the tags of a definition"},
        {"fields", {"RECORD"}, "the fields of a record's definition (--upper: the other half)"},
        {"formats", {"DEFINITION"}, "value formats, units and plant areas of a definition"},
        {"repositories", {}, "the history repositories"},
        {"definitions", {}, "the definitions tags are created under, with their branches"},
        {"units", {"TAG"}, "value field, units and history field of a tag or 'RECORD FIELD'"},
        {"validate", {"RECORD", "FIELD"}, "validate a reference (--access KIND: and a right)"},
        {"create-tag", {"DEFINITION", "NAME"}, "create a tag"},
        {"delete-tag", {"NAME"}, "delete a tag"},
        {"create-calc", {"DEFINITION", "NAME", "SCRIPT"}, "create a calculation tag"},
        {"read-calc", {"NAME"}, "read a calculation tag back"},
        {"update-calc", {"NAME", "SCRIPT"}, "update a calculation tag"},
    };
    return commands;
}

// Several commands bind these options to the same fields. They can't collide, because one command
// line may name only one catalogue command. The graph limits are optionals, so a limit of 0 stays
// distinct from one not given.
void addTagSettings(CLI::App& command, CatalogueOptions& options) {
    command.add_option("--description", options.description, "description");
    command.add_option("--format", options.valueFormat, "value format name");
    command.add_option("--units", options.units, "engineering units");
    command.add_option("--plant-area", options.plantArea, "plant area");
    command.add_option("--graph-min", options.graphMinimum, "graph minimum");
    command.add_option("--graph-max", options.graphMaximum, "graph maximum");
}

void addCatalogueCommands(CLI::App& catalogue, CatalogueOptions& options) {
    for (const CatalogueCommand& entry : catalogueCommands()) {
        CLI::App* command = catalogue.add_subcommand(entry.name, entry.summary);
        // Each argument is required and taken in order into the one list.
        if (!entry.arguments.empty()) {
            // The number is exact: create-calc lists three names, so two arguments fail in the
            // parse. The order in options.arguments is that of the command line, which makes the
            // table's order the meaning of each position.
            command->add_option("arguments", options.arguments)
                ->expected(static_cast<int>(entry.arguments.size()))
                ->required();
        }
        const std::string name = entry.name;
        // An option registered on one subcommand is unknown to the others, so --upper given to
        // another command is a usage error.
        if (name == "fields") command->add_flag("--upper", options.upperFields);
        if (name == "validate") {
            command->add_option("--access", options.access, "access kind, 1 to 6");
            command->add_option("--field-name", options.fieldName, "a second field to decode");
        }
        if (name == "create-tag") {
            addTagSettings(*command, options);
            command->add_option("--repository", options.repository, "history repository");
        }
        if (name == "create-calc" || name == "update-calc") {
            addTagSettings(*command, options);
            command->add_option("--stepped", options.stepped, "stepped setting");
        }
    }
    // Exactly one command must follow. parseCommandLine relies on this when it takes the name from
    // the parsed subcommands.
    catalogue.require_subcommand(1, 1);
}

// The series options that make no sense alone or together.
std::string seriesUsageError(const RunOptions& options) {
    // Without --series these two options would have nothing to act on, so they are refused instead
    // of being silently ignored. An empty result means the options fit together.
    if (options.series.empty()) {
        if (!options.output.empty()) return "--output needs --series";
        if (options.stopOnError) return "--stop-on-error needs --series";
        return "";
    }
    if (options.json) return "--json does not go with --series (the output is CSV)";
    if (options.series == "-" && options.file == "-") {
        return "only one of FILE and --series can be standard input";
    }
    return "";
}

// Starts from a fresh CommandLine, so options already filled in by a failed parse don't travel
// along with the error.
CommandLine usageError(std::string message) {
    CommandLine line;
    line.action = Action::UsageError;
    line.error = std::move(message);
    return line;
}

}  // namespace

// The options and flags below hold references into line, so line has to stay in place until the
// parse is done. The actions are then tried in a fixed order, and the first that applies is
// returned.
CommandLine parseCommandLine(const std::vector<std::string_view>& arguments) {
    CommandLine line;
    CLI::App app("zentrel", "zentrel");
    app.set_help_flag("-h,--help");
    // CLI11 reads "/name" as an option on Windows: a path that starts with "/" is a FILE.
    app.allow_windows_style_options(false);
    bool version = false;
    app.add_flag("--version", version);
    CLI::App* check = app.add_subcommand("check");
    check->add_flag("--time-shift-calls", line.check.timeShiftCalls);
    check->add_flag("--json", line.check.json);
    check->add_option("FILE", line.check.file)->required();
    CLI::App* run = app.add_subcommand("run");
    run->add_flag("--json", line.run.json);
    run->add_option("--save", line.run.save);
    // A vector option would otherwise keep taking the arguments after it: in "run --param A=1
    // calc.txt" it would swallow calc.txt and leave FILE missing. This way each --param takes one
    // value, and repeating it adds to the list.
    run->add_option("--param", line.run.params)->allow_extra_args(false);
    run->add_option("--series", line.run.series);
    run->add_option("--output", line.run.output);
    run->add_flag("--stop-on-error", line.run.stopOnError);
    run->add_option("FILE", line.run.file)->required();
    CLI::App* catalogue = app.add_subcommand("catalogue");
    CatalogueOptions& options = line.catalogue;
    // These belong to catalogue itself, not to its commands, so they go before the command's name,
    // as the synopsis shows.
    catalogue->add_option("--historian", options.historian);
    catalogue->add_flag("--save", options.save);
    catalogue->add_option("--node", options.node);
    catalogue->add_flag("--json", options.json);
    addCatalogueCommands(*catalogue, options);

    // CLI11 takes the arguments last to first.
    std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());
    try {
        // CLI11 reports a help request by throwing, and its help exceptions derive from
        // ParseError. Their handlers must therefore come first, or --help would end as a usage
        // error.
        app.parse(reversed);
    } catch (const CLI::CallForHelp&) {
        line.action = Action::Help;
        return line;
    } catch (const CLI::CallForAllHelp&) {
        line.action = Action::Help;
        return line;
    } catch (const CLI::ParseError& error) {
        return usageError(error.what());
    }
    // Tested before the subcommands, so --version wins when a complete command is given as well.
    if (version) {
        line.action = Action::Version;
    } else if (check->parsed()) {
        line.action = Action::Check;
    } else if (run->parsed()) {
        if (const std::string error = seriesUsageError(line.run); !error.empty()) {
            return usageError(error);
        }
        line.action = Action::Run;
    } else if (catalogue->parsed()) {
        // Saving writes back to the document named by --historian; without one there is no file to
        // write to.
        if (options.save && options.historian.empty()) {
            return usageError("--save needs --historian FILE");
        }
        // The parse let exactly one subcommand through, so the loop sets the name once.
        for (const CLI::App* command : catalogue->get_subcommands()) {
            options.command = command->get_name();
        }
        line.action = Action::Catalogue;
    } else {
        // Reached when no subcommand was given. The app itself doesn't require one, because
        // --version has to parse on its own.
        return usageError("missing command");
    }
    return line;
}

// Joins fixed text with one line per row of the catalogue table. The options of the single
// commands are written out by hand, so a new option needs its own words here.
std::string helpText() {
    std::string text = std::string(kSynopsis) +
                       "       zentrel --help | --version\n"
                       "\n"
                       "check parses and binds a calculation script and lists the parameters it\n"
                       "uses. FILE '-' reads the script from standard input.\n"
                       "  --time-shift-calls  read TimeShift(tag, offset) as a time-shifted reference\n"
                       "  --json              print one JSON object: result code, error, parameters\n"
                       "\n"
                       "run runs a calculation once through the library's run entry, as the\n"
                       "historian's calculation engine would, and prints every parameter after the\n"
                       "run. FILE is a calculation document (*.json, see docs/documents.md) or a\n"
                       "script whose parameters start empty. FILE '-' reads standard input: a\n"
                       "document when it opens as a JSON object, a script otherwise.\n"
                       "  --param NAME=VALUE  set a parameter first: an integer, a number, or a text\n"
                       "                      (in double quotes to keep a number as text)\n"
                       "  --json              print one JSON object: result, error, parameters\n"
                       "  --save OUT.json     write the document with the run's outputs stored\n"
                       "  --series IN.csv     run once per row of IN.csv ('-': standard input), each\n"
                       "                      row giving the inputs their values, quality and time\n"
                       "  --output OUT.csv    where the series' output rows go (default: stdout)\n"
                       "  --stop-on-error     stop the series at its first failed row\n"
                       "\n"
                       "catalogue calls the library's catalogue and tag-administration exports\n"
                       "against a historian: the shipped demo historian, or the server document\n"
                       "FILE (changed only with --save). Commands:\n";
    for (const CatalogueCommand& command : catalogueCommands()) {
        std::string usage = "  " + std::string(command.name);
        for (const char* argument : command.arguments) usage += " " + std::string(argument);
        // Pads the usage so that the summaries line up at column 38, with at least two spaces
        // between. "  create-calc DEFINITION NAME SCRIPT" has 36 characters and just fits; a
        // longer usage would push its own summary to the right.
        usage.resize(std::max<size_t>(usage.size() + 2, 38), ' ');
        text += usage + command.summary + "\n";
    }
    text +=
        "  create-tag, create-calc and update-calc take --description, --format, --units,\n"
        "  --plant-area, --graph-min and --graph-max; create-tag --repository; the calc\n"
        "  commands --stepped. SCRIPT is a file ('-': standard input).\n"
        "\n"
        "Options:\n"
        "  -h, --help          print this help\n"
        "  --version           print the version\n"
        "\n"
        "Exit status:\n"
        "  0  the script parses or ran; the catalogue command succeeded\n"
        "  1  the script has an error; a series row failed; the historian answered with a\n"
        "     message\n"
        "  2  usage, file, document or series CSV error\n"
        "  130  a series stopped by an interrupt (Ctrl-C)\n";
    return text;
}

// The pieces are joined as adjacent literals, so the build must define ZENTREL_VERSION as a quoted
// string.
std::string versionText() { return "zentrel " ZENTREL_VERSION "\n"; }

std::string synopsisText() { return std::string(kSynopsis); }

}  // namespace zentrel_tool
