/*
 * Lays out rows in two passes: the first finds each column's widest cell, the second pads the
 * cells to those widths and joins the lines.
 */
#include "text_table.h"

#include <algorithm>
#include <string_view>

namespace zentrel_tool {
namespace {

// Terminal cells, taking every UTF-8 character as one.
size_t displayWidth(std::string_view text) {
    return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        // Skips UTF-8 continuation bytes (10xxxxxx), so a two-byte é counts once.
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

std::string joinRow(const TableRow& row, const std::vector<size_t>& widths) {
    std::string line;
    for (size_t column = 0; column < row.size(); ++column) {
        line += row[column];
        if (column + 1 == row.size()) break;
        // In a column 6 wide, a cell of 2 gets 6 - 2 + 2 = 6 blanks; the last cell gets none.
        line.append(widths[column] - displayWidth(row[column]) + 2, ' ');
    }
    return line + "\n";
}

}  // namespace

std::string formatTable(const std::vector<TableRow>& rows) {
    if (rows.empty()) return "";
    std::vector<size_t> widths(rows.front().size());
    for (const TableRow& row : rows) {
        for (size_t column = 0; column < widths.size(); ++column) {
            widths[column] = std::max(widths[column], displayWidth(row[column]));
        }
    }
    std::string table;
    for (const TableRow& row : rows) table += joinRow(row, widths);
    return table;
}

}  // namespace zentrel_tool
