// The result code behind a library error message. parse_simple_calc2 hands the host only the
// text, so the code is recovered by matching the text against the library's message formats.
#ifndef ZENTREL_TOOL_ERROR_CODES_H
#define ZENTREL_TOOL_ERROR_CODES_H

#include <cstdint>
#include <optional>
#include <string_view>

namespace zentrel_tool {

// The code whose format the message fits, preferring the format with the most fixed text when
// several fit; nullopt when none does.
std::optional<int32_t> errorCodeOfMessage(std::string_view message);

}  // namespace zentrel_tool

#endif
