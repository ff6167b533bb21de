// The two ways the tool prints what the library found.
#ifndef ZENTREL_TOOL_REPORT_H
#define ZENTREL_TOOL_REPORT_H

#include <cstdint>
#include <string>

#include "calc_check.h"

namespace zentrel_tool {

// "Unclassified" ... "PartialOutput" for 0 to 4; the number itself for anything else.
std::string usageName(int32_t usage);

// A header line and one line per parameter, in columns.
std::string formatParameterTable(const std::vector<Parameter>& parameters);

// One JSON object with the result code, the error and the parameters, and a line feed.
std::string formatJsonReport(const CheckOutcome& outcome);

}  // namespace zentrel_tool

#endif
