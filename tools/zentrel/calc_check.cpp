/*
 * Parses one script through the library with the caller's host or a temporary one, and copies the
 * results into a CheckOutcome. A nonzero handle lets listParameters walk the parameters, after
 * which the handle is freed. The temporary host is released last, on return.
 */
#include "calc_check.h"

#include <memory>

#include "tool_host.h"
#include "zentrel/zentrel.h"

namespace zentrel_tool {
namespace {

// Gives up the tool's reference through Release instead of delete, because the library can hold a
// reference of its own.
struct Releaser {
    void operator()(ToolCalculation* host) const { host->Release(); }
};

std::vector<Parameter> listParameters(int32_t handle) {
    std::vector<Parameter> parameters;
    std::vector<char> name(ZENTREL_NAME_BUFFER_SIZE);
    std::vector<char> record(ZENTREL_RECORD_BUFFER_SIZE);
    std::vector<char> field(ZENTREL_FIELD_BUFFER_SIZE);
    for (;;) {
        int32_t length = 0;
        int32_t usage = 0;
        double offset = 0;
        next_parameter3(handle, name.data(), record.data(), field.data(), &length, &usage,
                        &offset);
        // Each call fetches the next parameter into the same buffers; a length of zero or less
        // ends the walk.
        if (length <= 0) return parameters;
        parameters.push_back({std::string(name.data(), static_cast<size_t>(length)),
                              record.data(), field.data(), usage, offset});
    }
}

}  // namespace

CheckOutcome checkScript(const std::string& script, bool timeShiftCalls, ICalculation* host) {
    std::unique_ptr<ToolCalculation, Releaser> ownHost;
    if (host == nullptr) {
        ownHost.reset(new ToolCalculation);
        host = ownHost.get();
    }
    int32_t handle = 0;
    if (timeShiftCalls) {
        parse_simple_calc3(host, script.c_str(), &handle, 1);
    } else {
        parse_simple_calc2(host, script.c_str(), &handle);
    }
    CheckOutcome outcome;
    outcome.filed = handle != 0;
    // With a caller's host, message and position keep their defaults, and the error stays in that
    // host.
    if (ownHost) {
        outcome.message = ownHost->message;
        outcome.position = ownHost->position;
    }
    if (handle != 0) {
        outcome.parameters = listParameters(handle);
        // The library holds a reference to the host until the handle is freed.
        free_simple_calc(handle);
    }
    return outcome;
}

}  // namespace zentrel_tool
