// How zentrel run shows the parameters after a run: a table for a person, or one JSON object.
#ifndef ZENTREL_TOOL_RUN_REPORT_H
#define ZENTREL_TOOL_RUN_REPORT_H

#include <string>
#include <vector>

#include "diagnostic.h"
#include "engine_parameter.h"

namespace zentrel_tool {

struct RunReport {
    std::string message;  // the library's error text; empty after a clean run
    int32_t position = 0;
    SourceLocation location;  // of position, in the script
    std::vector<engine::ParameterState> parameters;
};

// A value as the table shows it: texts in double quotes, dates in ISO 8601, Empty and Null
// by name.
std::string displayValue(const engine::HostValue& value);

// NAME TYPE VALUE STATUS LEVEL TIMESTAMP WRITTEN, one line per parameter.
std::string formatRunTable(const std::vector<engine::ParameterState>& parameters);

// {"result", "error", "parameters"} and a line feed.
std::string formatRunJson(const RunReport& report);

}  // namespace zentrel_tool

#endif
