// One pass of a script through the library's simple-calculation exports.
#ifndef ZENTREL_TOOL_CALC_CHECK_H
#define ZENTREL_TOOL_CALC_CHECK_H

#include <cstdint>
#include <string>
#include <vector>

#include "zentrel/zentrel.h"

namespace zentrel_tool {

struct Parameter {
    std::string name;    // the library's key: a name, "{rec}:{fld}" or "{rec}:{fld},offset"
    std::string record;  // empty for a plain name
    std::string field;
    int32_t usage = 0;
    double offset = 0;   // days
};

struct CheckOutcome {
    bool filed = false;   // the library handed out a handle
    std::string message;  // the library's error text; empty when the script is fine
    int32_t position = 0;
    std::vector<Parameter> parameters;

    bool hasError() const { return !message.empty(); }
};

// script is read up to its first NUL, as the library reads it. The library resolves formula
// calls through host, and reports an error into it; without one, through a host of the tool's
// that knows no formulas.
CheckOutcome checkScript(const std::string& script, bool timeShiftCalls,
                         ICalculation* host = nullptr);

}  // namespace zentrel_tool

#endif
