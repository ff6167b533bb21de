// A calculation record's script, stored as a line count and lines of 80 bytes, and its texts,
// read 80 bytes at a time.
#ifndef CATALOGUE_CALC_RECORD_H
#define CATALOGUE_CALC_RECORD_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "tessora_api.h"

constexpr size_t kLineWidth = 80;
// Read back, a script is cut to this many characters.
constexpr size_t kLongestScript = 32767;

// The lines a script takes: 0 for an empty one. The count is a 16-bit field: a script of more
// than 32767 lines is stored as its first 32767.
int16_t lineCount(const std::string& script);

// The line count, then each line, the last filled up with zero bytes. Stops at the first write
// that fails, with its code in `status`.
bool writeScript(int32_t record, const std::string& script, ERRSTAT& status);
// The lines the count names, joined, cut to kLongestScript characters, without trailing
// blanks. Stops at the first read that fails, with its code in `status`.
bool readScript(int32_t record, std::string& script, ERRSTAT& status);

// A text field read into 80 bytes, cut at the length the client library gives (kept within the
// buffer), without trailing blanks.
bool readText(int32_t record, int32_t tag, std::string& text, ERRSTAT& status);

#endif
