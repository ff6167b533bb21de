// Comparing what the tool printed with a golden text (read with readToolText).
#ifndef TESTS_CLI_GOLDEN_TEXT_H
#define TESTS_CLI_GOLDEN_TEXT_H

#include <filesystem>
#include <string>

// Empty when the two are the same; otherwise the first line that differs, both ways, with its
// number, and then the whole of what was printed.
std::string goldenDifference(const std::string& expected, const std::string& printed);

#endif
