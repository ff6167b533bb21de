// The limits the README states, read from its table, so that the tests check the numbers a
// host is told.
#ifndef TESTS_SUPPORT_README_LIMITS_H
#define TESTS_SUPPORT_README_LIMITS_H

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

namespace testing_support {

// The number in the row whose first cell, up to any code span, is `limit`; -1 when the table
// has no such row.
inline int64_t readmeLimit(const std::string& limit) {
    std::ifstream readme(ZENTREL_README);
    std::string line;
    while (std::getline(readme, line)) {
        if (line.rfind("| ", 0) != 0) continue;
        const size_t end = line.find(" |", 2);
        if (end == std::string::npos) continue;
        std::string cell = line.substr(2, end - 2);
        const size_t code = cell.find(" `");
        if (code != std::string::npos) cell.resize(code);
        if (cell != limit) continue;
        return std::strtoll(line.c_str() + end + 2, nullptr, 10);
    }
    return -1;
}

}  // namespace testing_support

#endif
