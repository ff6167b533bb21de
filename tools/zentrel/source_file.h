// Reading a script: its bytes, unchanged.
#ifndef ZENTREL_TOOL_SOURCE_FILE_H
#define ZENTREL_TOOL_SOURCE_FILE_H

#include <string>

namespace zentrel_tool {

struct SourceText {
    bool ok = false;
    std::string bytes;
    std::string error;  // why it could not be read, when not ok
};

// path "-" reads standard input.
SourceText readSource(const std::string& path);

// How messages name the source: the path, or "<stdin>".
std::string displayName(const std::string& path);

}  // namespace zentrel_tool

#endif
