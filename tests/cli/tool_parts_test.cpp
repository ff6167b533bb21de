// The parts of the tool that no script reaches through the library: recovering a result code
// from any of the library's messages, JSON for numbers no offset takes, and diagnostics without
// a position.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "diagnostic.h"
#include "error_codes.h"
#include "base/errors.h"
#include "json_writer.h"

namespace {

using zentrel_tool::errorCodeOfMessage;

// The format with each "%s" replaced by the next argument, as the library's printf does.
std::string fill(std::string format, const std::vector<std::string>& arguments) {
    size_t next = 0;
    for (size_t at = format.find("%s"); at != std::string::npos; at = format.find("%s", at)) {
        const std::string& argument = arguments[next++ % arguments.size()];
        format.replace(at, 2, argument);
        at += argument.size();
    }
    return format;
}

TEST(ErrorCodeOfMessage, RecoversEveryCodeFromItsMessage) {
    // Arguments that look like other messages' fixed text must not pull the match away.
    const std::vector<std::vector<std::string>> argumentSets = {
        {"x", "y"},
        {"", ""},
        {"\"end of file\" at line 3", "found \"name\""},
        {"Expecting \"a\" expression, found \"b\"", "Memory Full"},
    };
    for (int32_t code = 0; code < kErrorCount; ++code) {
        for (const std::vector<std::string>& arguments : argumentSets) {
            const std::string message =
                fill(errorMessageFormat(static_cast<Errors>(code)), arguments);
            SCOPED_TRACE(message);
            EXPECT_EQ(errorCodeOfMessage(message), code);
            EXPECT_EQ(errorCodeOfMessage(message + " at line 12"), code);
        }
    }
}

TEST(ErrorCodeOfMessage, UnknownTextHasNoCode) {
    EXPECT_EQ(errorCodeOfMessage("something else entirely"), std::nullopt);
    EXPECT_EQ(errorCodeOfMessage(" at line 4"), std::nullopt);
}

TEST(JsonNumber, IntegersWithoutAFractionShortestRealsAndNullForTheRest) {
    struct Case {
        double value;
        std::string json;
    };
    const std::vector<Case> cases = {
        {0.0, "0"},
        {-3.0, "-3"},
        {-1.0 / 24, "-0.041666666666666664"},
        {1e-300, "1e-300"},
        {9007199254740991.0, "9007199254740991"},  // 2^53 - 1, the largest exact integer
        {1e20, "1e+20"},
        {std::numeric_limits<double>::infinity(), "null"},
        {-std::numeric_limits<double>::infinity(), "null"},
        {std::nan(""), "null"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(zentrel_tool::jsonNumber(c.value).dump(), c.json) << c.value;
    }
}

TEST(Diagnostic, NegativePositionHasNoLocation) {
    EXPECT_EQ(zentrel_tool::formatDiagnostic("s.calc", "a = 1\n", "Memory Full", -1),
              "s.calc: error: Memory Full\n");
}

TEST(Diagnostic, PositionPastTheEndIsTheEnd) {
    EXPECT_EQ(zentrel_tool::formatDiagnostic("s.calc", "a\nbc", "m", 99),
              "s.calc:2:3: error: m\nbc\n  ^\n");
}

}  // namespace
