/*
 * Reads a whole stream into memory in blocks of 64 KiB, from a named file or standard input, and
 * reports failure through the result's ok and error instead of throwing.
 */
#include "source_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace zentrel_tool {
namespace {

SourceText readStream(std::FILE* stream) {
    SourceText source;
    char buffer[65536];
    for (;;) {
        const size_t count = std::fread(buffer, 1, sizeof buffer, stream);
        // Saved at once, before another library call can change it.
        const int readError = errno;
        if (std::ferror(stream) != 0) {
            source.error = std::strerror(readError);
            return source;
        }
        source.bytes.append(buffer, count);
        // Without an error, a short count means the end; an input of exactly 65536 bytes takes a
        // second read that returns 0.
        if (count < sizeof buffer) break;
    }
    source.ok = true;
    return source;
}

}  // namespace

SourceText readSource(const std::string& path) {
    if (path == "-") return readStream(stdin);
    std::FILE* stream = std::fopen(path.c_str(), "rb");
    if (stream == nullptr) {
        SourceText source;
        source.error = std::strerror(errno);
        return source;
    }
    SourceText source = readStream(stream);
    std::fclose(stream);
    return source;
}

std::string displayName(const std::string& path) { return path == "-" ? "<stdin>" : path; }

}  // namespace zentrel_tool
