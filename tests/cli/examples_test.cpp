// Every calculation document in examples/ runs and prints what is written beside it. The
// examples are found by their names, so a new one needs no registration:
//   NAME.json with NAME.series.csv   zentrel run NAME.json --series NAME.series.csv --output OUT,
//                                    and OUT must equal NAME.expected.csv;
//   NAME.json alone                  zentrel run NAME.json, whose standard output must equal
//                                    NAME.expected.txt.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "golden_text.h"
#include "tool_runner.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> exampleNames() {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(EXAMPLES_DIR)) {
        if (entry.path().extension() == ".json") names.push_back(entry.path().stem().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

fs::path beside(const std::string& name, const char* suffix) {
    return fs::path(EXAMPLES_DIR) / (name + suffix);
}

class Example : public testing::TestWithParam<std::string> {};

TEST_P(Example, PrintsItsExpectedOutput) {
    const std::string& name = GetParam();
    const fs::path document = beside(name, ".json");
    const fs::path series = beside(name, ".series.csv");
    if (fs::exists(series)) {
#ifndef ZENTREL_SERIES
        GTEST_SKIP() << "the Windows tool runs no series: the CSV library has no build for it";
#endif
        const fs::path expected = beside(name, ".expected.csv");
        ASSERT_TRUE(fs::exists(expected)) << expected << " is missing";
        const ScratchDirectory scratch;
        const std::string output = (scratch.path() / "output.csv").string();
        const ToolRun run = runTool({"run", document.string(), "--series", series.string(),
                                     "--output", output});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const std::string difference = goldenDifference(readToolText(expected), readToolText(output));
        EXPECT_TRUE(difference.empty()) << output << " against " << expected << ": " << difference;
        return;
    }
    const fs::path expected = beside(name, ".expected.txt");
    ASSERT_TRUE(fs::exists(expected)) << expected << " is missing";
    const ToolRun run = runTool({"run", document.string()});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const std::string difference = goldenDifference(readToolText(expected), run.out);
    EXPECT_TRUE(difference.empty()) << "standard output against " << expected << ": "
                                    << difference;
}

// A test name holds letters, digits and underscores only.
std::string testName(const testing::TestParamInfo<std::string>& example) {
    std::string name = example.param;
    for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Examples, Example, testing::ValuesIn(exampleNames()), testName);

}  // namespace
