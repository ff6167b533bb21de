// Rows of text in aligned columns, as the tool prints its tables.
#ifndef ZENTREL_TOOL_TEXT_TABLE_H
#define ZENTREL_TOOL_TEXT_TABLE_H

#include <string>
#include <vector>

namespace zentrel_tool {

using TableRow = std::vector<std::string>;

// Columns two blanks apart, each as wide as its widest cell; every row has as many cells as
// the first. Each line ends with a line feed and carries no trailing blanks.
std::string formatTable(const std::vector<TableRow>& rows);

}  // namespace zentrel_tool

#endif
