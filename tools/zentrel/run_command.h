// zentrel run: one run of a calculation document or a script through the reference engine.
#ifndef ZENTREL_TOOL_RUN_COMMAND_H
#define ZENTREL_TOOL_RUN_COMMAND_H

#include <string>

#include "command_line.h"
#include "host_value.h"

namespace zentrel_tool {

// Prints the report and returns the exit code.
int runRun(const RunOptions& options);

// The value of --param NAME=VALUE: an integer as I4, a number as R8, a text in double quotes
// or anything else as BSTR. Numbers read with a decimal point whatever the locale.
engine::HostValue paramValue(const std::string& text);

}  // namespace zentrel_tool

#endif
