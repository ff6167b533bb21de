/*
 * Splits two texts into lines and walks both in step to the first line where they part, then
 * reports that line from each side ahead of the full printed text.
 */
#include "golden_text.h"

#include <sstream>
#include <vector>

namespace {

// An empty text gives no lines, so the call to back() needs its check that the text is not empty.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    // A last line without its line feed differs from one with it.
    if (!text.empty() && text.back() != '\n') lines.back() += "  (no line feed at the end)";
    return lines;
}

}  // namespace

std::string goldenDifference(const std::string& expected, const std::string& printed) {
    if (expected == printed) return {};
    const std::vector<std::string> want = linesOf(expected);
    const std::vector<std::string> got = linesOf(printed);
    size_t line = 0;
    while (line < want.size() && line < got.size() && want[line] == got[line]) ++line;
    std::string report = "first difference at line " + std::to_string(line + 1) + ":\n";
    report += "  expected: " + (line < want.size() ? want[line] : "(nothing more)") + "\n";
    report += "  printed:  " + (line < got.size() ? got[line] : "(nothing more)") + "\n";
    return report + "printed in full:\n" + printed;
}
