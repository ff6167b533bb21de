#include "script_text.h"

#include <algorithm>
#include <cstdio>

std::string assignmentScript(int32_t lines, int32_t targets) {
    std::string text;
    text.reserve(static_cast<size_t>(lines) * 26);
    char line[64];
    for (int32_t k = 0; k < lines; ++k) {
        const int length =
            std::snprintf(line, sizeof line, "X%d = A + B * 2 - C / 4\n", k % targets);
        text.append(line, static_cast<size_t>(length));
    }
    return text;
}

std::string distinctNamesScript(int32_t lines, int32_t names) {
    std::string text;
    text.reserve(static_cast<size_t>(lines) * 32);
    char line[80];
    for (int32_t k = 0; k < lines; ++k) {
        const int32_t n = k % names;
        // Names of one width whatever their number: the texts differ only in how many distinct
        // names they hold, so their times per line compare directly.
        const int length =
            std::snprintf(line, sizeof line, "X%05d = A%05d + B * 2 - C / 4\n", n, n);
        text.append(line, static_cast<size_t>(length));
    }
    return text;
}

int64_t countLines(const std::string& text) {
    return static_cast<int64_t>(std::count(text.begin(), text.end(), '\n'));
}
