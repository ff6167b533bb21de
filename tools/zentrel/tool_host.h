// The tool's host calculation: the library reports a script error to it, and simple
// calculations need nothing else from a host.
#ifndef ZENTREL_TOOL_TOOL_HOST_H
#define ZENTREL_TOOL_TOOL_HOST_H

#include "hostkit/host_base.h"

namespace zentrel_tool {

// The tool's calculation keeps the error message and position the library puts, as any
// reporting host does.
using ToolCalculation = hostkit::ReportingCalculation;

}  // namespace zentrel_tool

#endif
