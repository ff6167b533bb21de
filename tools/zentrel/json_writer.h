// The tool's JSON: nlohmann-json documents, printed the one way the tool prints them.
#ifndef ZENTREL_TOOL_JSON_WRITER_H
#define ZENTREL_TOOL_JSON_WRITER_H

#include <string>

#include <nlohmann/json.hpp>

namespace zentrel_tool {

// Keys print in the order they were set.
using Json = nlohmann::ordered_json;

// The document on one line, and a line feed. Texts come from the host's code page and need not
// be UTF-8: bytes that are not well-formed UTF-8 print as U+FFFD, so the output stays JSON.
std::string jsonLine(const Json& document);

// A double as a JSON number: an integral one as an integer ("0", not "0.0"), any other as the
// shortest text that reads back as the same double; NaN and infinities, which JSON cannot
// express, as null.
Json jsonNumber(double value);

}  // namespace zentrel_tool

#endif
