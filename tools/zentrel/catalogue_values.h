// What the catalogue exports answer, read out of their automation values for printing.
#ifndef ZENTREL_TOOL_CATALOGUE_VALUES_H
#define ZENTREL_TOOL_CATALOGUE_VALUES_H

#include <string>
#include <vector>

#include "platform/win_types.h"

namespace zentrel_tool {

struct Answer {
    enum Kind { Empty, Boolean, Text, List, Other } kind = Empty;
    bool flag = false;
    std::string text;               // a message, or a string out value
    std::vector<std::string> list;  // an array of strings
};

// Reads the value and clears it (an out value in place; an export's result).
Answer takeAnswer(VARIANT& value);
inline Answer takeAnswer(VARIANT&& value) { return takeAnswer(value); }
// A string value of the text, for passing in.
VARIANT textVariant(const std::string& text);

}  // namespace zentrel_tool

#endif
