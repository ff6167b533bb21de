// The pieces of JSON the tool prints, written by hand.
#ifndef ZENTREL_TOOL_JSON_WRITER_H
#define ZENTREL_TOOL_JSON_WRITER_H

#include <string>
#include <string_view>

namespace zentrel_tool {

// Appends text as a JSON string literal. Bytes that are not well-formed UTF-8 become U+FFFD,
// so that the output stays valid JSON whatever bytes a script held.
void appendJsonString(std::string& out, std::string_view text);
// Appends the shortest text that reads back as the same double; null for NaN and infinities,
// which JSON cannot express.
void appendJsonNumber(std::string& out, double value);

}  // namespace zentrel_tool

#endif
