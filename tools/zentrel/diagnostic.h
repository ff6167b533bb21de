// Where in the script an error lies, and how it is shown to a person.
#ifndef ZENTREL_TOOL_DIAGNOSTIC_H
#define ZENTREL_TOOL_DIAGNOSTIC_H

#include <cstdint>
#include <string>
#include <string_view>

namespace zentrel_tool {

struct SourceLocation {
    int32_t line = 1;         // counted as the library counts it for "at line N"
    int32_t column = 1;       // 1-based, in bytes
    std::string_view text;    // the whole line, without its line break
};

// A position past the end of the script is taken as its end.
SourceLocation locate(std::string_view script, int32_t position);

// The line under the source line that puts a caret below the given column.
std::string caretLine(const SourceLocation& location);

// "NAME:LINE:COLUMN: error: MESSAGE", the source line and the caret; for a negative position
// only "NAME: error: MESSAGE". Every line ends with a line feed.
std::string formatDiagnostic(std::string_view displayName, std::string_view script,
                             std::string_view message, int32_t position);

}  // namespace zentrel_tool

#endif
