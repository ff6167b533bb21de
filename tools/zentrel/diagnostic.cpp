#include "diagnostic.h"

#include <algorithm>

namespace zentrel_tool {

SourceLocation locate(std::string_view script, int32_t position) {
    const size_t at = std::min(static_cast<size_t>(std::max(position, 0)), script.size());
    const std::string_view before = script.substr(0, at);
    const size_t lastBreak = before.rfind('\n');
    const size_t start = lastBreak == std::string_view::npos ? 0 : lastBreak + 1;
    size_t end = script.find('\n', start);
    if (end == std::string_view::npos) end = script.size();
    std::string_view text = script.substr(start, end - start);
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);

    SourceLocation location;
    location.line = 1 + static_cast<int32_t>(std::count(before.begin(), before.end(), '\n'));
    location.column = static_cast<int32_t>(at - start) + 1;
    location.text = text;
    return location;
}

std::string caretLine(const SourceLocation& location) {
    const size_t width = static_cast<size_t>(location.column - 1);
    const std::string_view prefix = location.text.substr(0, std::min(width, location.text.size()));
    std::string caret;
    for (const char c : prefix) {
        // A tab keeps the caret in step with the terminal's tab stops; a multi-byte character
        // takes one cell, so only its first byte gets a space.
        if (c == '\t') {
            caret += '\t';
        } else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
            caret += ' ';
        }
    }
    // Past the end of the line (the error is at its break): one cell per byte beyond it.
    caret.append(width - prefix.size(), ' ');
    caret += '^';
    return caret;
}

std::string formatDiagnostic(std::string_view displayName, std::string_view script,
                             std::string_view message, int32_t position) {
    std::string out(displayName);
    if (position < 0) {
        out.append(": error: ").append(message).append("\n");
        return out;
    }
    const SourceLocation location = locate(script, position);
    out.append(":").append(std::to_string(location.line));
    out.append(":").append(std::to_string(location.column));
    out.append(": error: ").append(message).append("\n");
    out.append(location.text).append("\n");
    out.append(caretLine(location)).append("\n");
    return out;
}

}  // namespace zentrel_tool
