// Deep and long input: nesting is bounded with a clean error, long flat input is not.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "support/parse_helpers.h"

namespace {

using testing_support::ParsedScript;

// Builds very long scripts by repeating one piece, parses them through ParsedScript and checks
// which ones succeed and which end in MemoryFull. A thousand nested levels must parse and tens of
// thousands must not, while long flat sums, statement lists and argument lists must still bind.
// For a failed parse, lineOf and lineAt turn the reported offset into a line and column, to show
// that it falls on a nesting level and agrees with the message. The count given to repeat must not
// be negative, because it is cast to an unsigned size.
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
    // One ENDIF closes the whole chain, yet it nests as deeply as the blocks do, because each
    // ELSEIF becomes an If node inside the one before it.
    const std::string chain = "IF a THEN\nx = 1\n" + repeat("ELSEIF a THEN\nx = 1\n", 1000) + "ENDIF";
    for (const std::string& script : {brackets, operands, signs, nots, blocks, loops, chain}) {
        ParsedScript parsed(script);
        EXPECT_EQ(parsed.result(), Success) << parsed.message() << " in " << script.substr(0, 40);
    }
}

int lineOf(const std::string& text, int32_t position) {
    int line = 1;
    for (int32_t i = 0; i < position; ++i) line += text[static_cast<size_t>(i)] == '\n';
    return line;
}

// The line that holds the position, and the position's column in it.
std::pair<std::string, size_t> lineAt(const std::string& text, size_t position) {
    // Searches from the character before the position, so that a new line at the position ends its
    // line and does not start it. Position 0 is kept apart because 0 - 1 would wrap round. In
    // "ab\ncd", position 4 finds the new line at 2, so the line starts at 3 and the column is 1.
    const size_t start = text.rfind('\n', position == 0 ? 0 : position - 1);
    const size_t first = start == std::string::npos || position == 0 ? 0 : start + 1;
    // On the last line this is npos, and the large length it gives makes substr stop at the end of
    // the text.
    const size_t end = text.find('\n', position);
    return {text.substr(first, end - first), position - first};
}

TEST(Limits, DeeperNestingIsMemoryFullAtTheTokenWhereTheLimitIsHit) {
    struct Case {
        std::string script;
        const char* level;  // the text of one nesting level, where the position must fall
    };
    const Case cases[] = {
        {"x = " + repeat("(", 100000) + "1" + repeat(")", 100000), "("},
        {"x = " + repeat("(", 100000) + "1", "("},
        {"x = " + repeat("- ", 100000) + "1", "- "},
        {"a = 1\n" + repeat("DO WHILE a\n", 50000) + "x = 1\n" + repeat("LOOP\n", 50000), "DO WHILE a"},
    };
    for (const Case& c : cases) {
        ParsedScript parsed(c.script);
        EXPECT_EQ(parsed.result(), MemoryFull);
        const int32_t position = parsed.position();
        ASSERT_GT(position, 1000) << "a thousand levels parse";
        ASSERT_LT(static_cast<size_t>(position), c.script.size());
        EXPECT_NE(c.script[static_cast<size_t>(position)], ' ') << "a token starts there";
        // Inside one copy of the level's text.
        const auto [line, column] = lineAt(c.script, static_cast<size_t>(position));
        // Finds the last copy of the level that starts at or before the column. If the position is
        // on the a of "DO WHILE a", the column is 9 and the copy starts at 0, so 9 < 10 holds.
        const size_t levelStart = line.rfind(c.level, column);
        ASSERT_NE(levelStart, std::string::npos) << "at " << position << ": " << line.substr(0, 40);
        EXPECT_LT(column, levelStart + std::string(c.level).size()) << line.substr(0, 40);
        EXPECT_EQ(parsed.message(), "Memory Full at line " + std::to_string(lineOf(c.script, position)));
    }
}

TEST(Limits, LongMemberChainsEndInMemoryFullNotACrash) {
    ParsedScript parsed("x = a" + repeat(".b", 200000));
    EXPECT_EQ(parsed.result(), MemoryFull);
}

TEST(Limits, ALongFlatSumBindsWithoutDeepRecursion) {
    // Sums group to the left, so this tree is 200000 nodes deep although the script nests nothing.
    // X is written before it is read and stays an output, and y is listed once.
    ParsedScript parsed("X = 1" + repeat(" + y", 200000) + "\nZ = X");
    ASSERT_EQ(parsed.result(), Success) << parsed.message();
    EXPECT_EQ(parsed.usages(), "y:Input X:Output Z:Output");
}

TEST(Limits, LongStatementAndArgumentListsBind) {
    std::string script;
    // Each of the 5000 names is assigned 20 times, and the repeats must not add entries.
    for (int i = 0; i < 100000; ++i) script += "v" + std::to_string(i % 5000) + " = w\n";
    script += "obj.Method(" + repeat("a, ", 50000) + "a)\n";
    ParsedScript parsed(script);
    ASSERT_EQ(parsed.result(), Success) << parsed.message();
    int entries = 0;
    for (const ParameterEntry* e = parsed.context().parameters; e != nullptr; e = e->next) ++entries;
    // The 5000 v names and w, obj and a. Method is a member name and is not counted.
    EXPECT_EQ(entries, 5003);
}

}  // namespace
