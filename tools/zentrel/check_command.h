// zentrel check: read, parse and bind a script, then report.
#ifndef ZENTREL_TOOL_CHECK_COMMAND_H
#define ZENTREL_TOOL_CHECK_COMMAND_H

#include "command_line.h"

namespace zentrel_tool {

// Prints the report and returns the exit code.
int runCheck(const CheckOptions& options);

}  // namespace zentrel_tool

#endif
