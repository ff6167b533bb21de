// zentrel: the command-line face of the library. See helpText() for the commands.
#include <cstdio>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue_command.h"
#include "check_command.h"
#include "command_line.h"
#include "run_command.h"

namespace {

using namespace zentrel_tool;

// Hands the parsed options to the command's own function and returns its exit code. A usage error
// leaves the switch for the shared message below, where the synopsis brings its own line feeds.
int run(const std::vector<std::string_view>& arguments) {
    const CommandLine line = parseCommandLine(arguments);
    switch (line.action) {
    case Action::Check:
        return runCheck(line.check);
    case Action::Run:
        return runRun(line.run);
    case Action::Catalogue:
        return runCatalogue(line.catalogue);
    case Action::Help:
        std::fputs(helpText().c_str(), stdout);
        return kExitClean;
    case Action::Version:
        std::fputs(versionText().c_str(), stdout);
        return kExitClean;
    case Action::UsageError:
        break;
    }
    std::fprintf(stderr, "zentrel: %s\n%sTry 'zentrel --help' for more information.\n",
                 line.error.c_str(), synopsisText().c_str());
    return kExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        // Skips the program name, which parseCommandLine doesn't expect. The views point into
        // argv, which outlives the run.
        return run(std::vector<std::string_view>(argv + 1, argv + argc));
    } catch (const std::exception& error) {
        // An exception that no command handled ends as a one-line message and kExitUsage, not as
        // an abnormal termination.
        std::fprintf(stderr, "zentrel: %s\n", error.what());
        return kExitUsage;
    }
}
