/*
 * Splits a script into 80-byte pieces by position, whatever the text holds there, and joins them
 * again. The stored count governs reading: it is written before the lines and tells the reader how
 * many to fetch. Each client library call is followed by a status test, and a failed read leaves
 * the caller's string unchanged.
 */
#include "catalogue/calc_record.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

namespace {

constexpr int32_t kLineCountTag = 0x00340000;
// Line i (from 1) is the field at this tag plus i.
constexpr int32_t kLineTags = 0x00350000;
constexpr size_t kMostLines = std::numeric_limits<int16_t>::max();

// Appends what a read of `size` bytes gave: no more than the buffer holds, whatever length the
// client library reports, and nothing from a NUL on. The buffers start zeroed, so that a length
// past what the library copied reads nothing stale.
void appendRead(std::string& text, const char* buffer, int16_t length, size_t size) {
    const size_t reported = length > 0 ? static_cast<size_t>(length) : 0;
    // A reported 95 with a size of 80 keeps 80; a negative length has already become 0.
    const size_t kept = std::min(reported, size);
    const void* nul = std::memchr(buffer, '\0', kept);
    text.append(buffer, nul != nullptr ? static_cast<size_t>(static_cast<const char*>(nul) - buffer)
                                       : kept);
}

void dropTrailingBlanks(std::string& text) {
    const size_t end = text.find_last_not_of(' ');
    text.resize(end == std::string::npos ? 0 : end + 1);
}

bool readLine(int32_t record, int32_t line, std::string& script, ERRSTAT& status) {
    char buffer[kLineWidth] = {};
    int16_t length = 0;
    RDBASCII(record, kLineTags + line, buffer, static_cast<int32_t>(kLineWidth), &length, &status);
    if (status.err != 0) return false;
    appendRead(script, buffer, length, kLineWidth);
    return true;
}

}  // namespace

int16_t lineCount(const std::string& script) {
    if (script.empty()) return 0;
    // 80 characters give 79 / 80 + 1 = 1 line, 81 give 2. The empty test above keeps size() - 1
    // from wrapping, and the cap keeps the cast from overflowing.
    return static_cast<int16_t>(std::min((script.size() - 1) / kLineWidth + 1, kMostLines));
}

bool writeScript(int32_t record, const std::string& script, ERRSTAT& status) {
    const int16_t lines = lineCount(script);
    SHRT2DB(record, kLineCountTag, lines, &status);
    if (status.err != 0) return false;
    for (int32_t i = 1; i <= lines; ++i) {
        // Zeroed anew for each line, as copy adds no padding: the second line of 100 characters is
        // 20 and 60 zero bytes.
        char line[kLineWidth] = {};
        const size_t start = static_cast<size_t>(i - 1) * kLineWidth;
        script.copy(line, kLineWidth, start);
        CHBF2DB(record, kLineTags + i, line, static_cast<int32_t>(kLineWidth), &status);
        if (status.err != 0) return false;
    }
    return true;
}

bool readScript(int32_t record, std::string& script, ERRSTAT& status) {
    int16_t lines = 0;
    DB2SHRT(record, kLineCountTag, &lines, &status);
    if (status.err != 0) return false;
    std::string joined;
    // A count of zero or less reads no line and gives an empty script.
    for (int32_t i = 1; i <= lines; ++i) {
        if (!readLine(record, i, joined, status)) return false;
        if (joined.size() > kLongestScript) {
            joined.resize(kLongestScript);
            break;
        }
    }
    dropTrailingBlanks(joined);
    script = std::move(joined);
    return true;
}

bool readText(int32_t record, int32_t tag, std::string& text, ERRSTAT& status) {
    char buffer[kLineWidth] = {};
    int16_t length = 0;
    RDBASCII(record, tag, buffer, static_cast<int32_t>(kLineWidth), &length, &status);
    if (status.err != 0) return false;
    // Needed because appendRead adds to what the string holds.
    text.clear();
    appendRead(text, buffer, length, kLineWidth);
    dropTrailingBlanks(text);
    return true;
}
