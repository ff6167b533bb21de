// Deep and long input: nesting is bounded with a clean error, long flat input is not.
#include <gtest/gtest.h>

#include <string>

#include "support/parse_helpers.h"

namespace {

using testing_support::ParsedScript;

std::string repeat(const std::string& piece, int count) {
    std::string text;
    text.reserve(piece.size() * static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) text += piece;
    return text;
}

TEST(Limits, AThousandLevelsOfEveryKindOfNestingParse) {
    const std::string brackets = "x = " + repeat("(", 1000) + "1" + repeat(")", 1000);
    const std::string operands = "x = " + repeat("1 + (", 1000) + "1" + repeat(")", 1000);
    const std::string signs = "x = " + repeat("- ", 1000) + "1";
    const std::string nots = "x = (" + repeat("NOT ", 1000) + "y)";
    const std::string blocks = repeat("IF a THEN\n", 1000) + "x = 1\n" + repeat("ENDIF\n", 1000);
    const std::string loops = repeat("FOR i = 1 TO 2\n", 1000) + "x = 1\n" + repeat("NEXT\n", 1000);
    const std::string chain = "IF a THEN\nx = 1\n" + repeat("ELSEIF a THEN\nx = 1\n", 1000) + "ENDIF";
    for (const std::string& script : {brackets, operands, signs, nots, blocks, loops, chain}) {
        ParsedScript parsed(script);
        EXPECT_EQ(parsed.result(), Success) << parsed.message() << " in " << script.substr(0, 40);
    }
}

TEST(Limits, DeeperNestingIsMemoryFullAtTheTokenWhereTheLimitIsHit) {
    const std::string brackets = "x = " + repeat("(", 100000) + "1" + repeat(")", 100000);
    const std::string blocks = "a = 1\n" + repeat("DO WHILE a\n", 50000) + "x = 1\n" + repeat("LOOP\n", 50000);
    for (const std::string& script : {brackets, blocks}) {
        ParsedScript parsed(script);
        EXPECT_EQ(parsed.result(), MemoryFull);
        EXPECT_EQ(parsed.message().rfind("Memory Full at line ", 0), 0u) << parsed.message();
    }
    ParsedScript brackets2("x = " + repeat("(", 100000) + "1");
    EXPECT_EQ(brackets2.message(), "Memory Full at line 1");
}

TEST(Limits, LongMemberChainsEndInMemoryFullNotACrash) {
    ParsedScript parsed("x = a" + repeat(".b", 200000));
    EXPECT_EQ(parsed.result(), MemoryFull);
}

TEST(Limits, ALongFlatSumBindsWithoutDeepRecursion) {
    ParsedScript parsed("X = 1" + repeat(" + y", 200000) + "\nZ = X");
    ASSERT_EQ(parsed.result(), Success) << parsed.message();
    EXPECT_EQ(parsed.usages(), "y:Input X:Output Z:Output");
}

TEST(Limits, LongStatementAndArgumentListsBind) {
    std::string script;
    for (int i = 0; i < 100000; ++i) script += "v" + std::to_string(i % 5000) + " = w\n";
    script += "obj.Method(" + repeat("a, ", 50000) + "a)\n";
    ParsedScript parsed(script);
    ASSERT_EQ(parsed.result(), Success) << parsed.message();
    int entries = 0;
    for (const ParameterEntry* e = parsed.context().parameters; e != nullptr; e = e->next) ++entries;
    EXPECT_EQ(entries, 5003);
}

}  // namespace
