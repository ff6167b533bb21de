// Comparing what the tool printed with a golden text, and reading golden files.
#ifndef TESTS_CLI_GOLDEN_TEXT_H
#define TESTS_CLI_GOLDEN_TEXT_H

#include <filesystem>
#include <string>

// The file's bytes; on Windows with CR LF read as LF, as the tool's text-mode output is.
std::string readGolden(const std::filesystem::path& path);

// Empty when the two are the same; otherwise the first line that differs, both ways, with its
// number, and then the whole of what was printed.
std::string goldenDifference(const std::string& expected, const std::string& printed);

#endif
