// The script context's shared helpers: the pool, error formatting and reporting, line
// numbers, token descriptions and name comparison.
#include <gtest/gtest.h>

#include <string>

#include "binding/parameter_table.h"
#include "frontend/script_context.h"
#include "support/parse_helpers.h"
#include "support/recording_host.h"

namespace {

TEST(Pool, RoundsUpAndGivesLargeRequestsABlockOfTheirOwn) {
    ScriptContext context;
    initContext(context);
    // A request of 3 bytes is rounded up to 8, taken from a first block of 2048.
    poolAlloc(3, context);
    EXPECT_EQ(context.poolTotal, 2048);
    EXPECT_EQ(context.poolRemaining, 2048 - 8);
    void* aligned = poolAlloc(8, context);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(aligned) % 8, 0u);
    EXPECT_EQ(context.poolRemaining, 2048 - 16);
    // 5000 is already a multiple of 8, so its own block adds exactly that much to the total. The
    // new block becomes the current one and is full at once, which is why even a single byte needs
    // another block afterwards.
    poolAlloc(5000, context);
    EXPECT_EQ(context.poolTotal, 2048 + 5000);
    EXPECT_EQ(context.poolRemaining, 0);
    poolAlloc(1, context);  // the rest of the first block was abandoned
    EXPECT_EQ(context.poolTotal, 2048 + 5000 + 2048);
    poolRelease(context);
    EXPECT_EQ(context.poolBlocks, nullptr);
    EXPECT_EQ(context.poolTotal, 0);
}

TEST(LineOfPosition, CountsLineFeedsBeforeThePosition) {
    const char* text = "a\nb\nc\nd";
    EXPECT_EQ(lineOfPosition(-1, text), 1);
    EXPECT_EQ(lineOfPosition(0, text), 1);
    EXPECT_EQ(lineOfPosition(5, text), 3);  // the third line break itself
    EXPECT_EQ(lineOfPosition(6, text), 4);  // just after it
    EXPECT_EQ(lineOfPosition(100, text), 4);  // stops at the end of the text
}

struct Raised {
    Errors code;
    std::string message;
    LONG position;
};

// Raises one error against a fresh context and host and returns what was thrown together with what
// the host was told. If nothing were thrown, the result would keep the code Success.
Raised raise(const char* text, int32_t position, Errors code, const char* a1, const char* a2) {
    auto* host = new testing_support::RecordingCalculation;
    ScriptContext context;
    initContext(context);
    context.text = text;
    context.host = host;
    Raised raised{Success, "", 0};
    try {
        raiseScriptError(code, context, position, a1, a2);
    } catch (const ScriptError& error) {
        // The host's message and position are copied here, while the host still exists; it is
        // released below.
        raised = Raised{error.code, host->message, host->position};
    }
    releaseContext(context);
    host->Release();
    return raised;
}

TEST(RaiseScriptError, FormatsReportsAndThrows) {
    const Raised atStart = raise("x\ny", 0, Expecting, "A", "B");
    EXPECT_EQ(atStart.code, Expecting);
    EXPECT_EQ(atStart.message, "Expecting A, found B at line 1");
    EXPECT_EQ(atStart.position, 0);

    // The line is added only when there is both a position and a text: -1 leaves it out here, and
    // a null text does so in the next check.
    EXPECT_EQ(raise("x\ny", -1, MemoryFull, "", "").message, "Memory Full");
    EXPECT_EQ(raise(nullptr, 3, MemoryFull, "", "").message, "Memory Full");
    const Raised secondLine = raise("x\ny", 2, FormulaNotFound, "F", "ignored");
    EXPECT_EQ(secondLine.message, "Formula \"F\" not found in any library at line 2");
    EXPECT_EQ(secondLine.position, 2);
}

TEST(RaiseScriptError, WithoutHostStillThrowsTheCode) {
    ScriptContext context;
    initContext(context);
    context.text = "x";
    Errors thrown = Success;
    try {
        raiseScriptError(ArrayExpected, context, 0, "", "");
    } catch (const ScriptError& error) {
        thrown = error.code;
    }
    EXPECT_EQ(thrown, ArrayExpected);
    releaseContext(context);

    // And the parse entry, which catches it, returns it.
    testing_support::ParseOptions options;
    // The recording host exists but is not given to the context, so its count of messages must
    // stay at 0.
    options.withHost = false;
    // The script ends inside an open parenthesis. The valid first line must not leave a partial
    // tree, so the root is null.
    testing_support::ParsedScript parsed("a = 1\nb = (", options);
    EXPECT_EQ(parsed.result(), Expecting);
    EXPECT_EQ(parsed.context().root, nullptr);
    EXPECT_EQ(parsed.host().messagePuts, 0) << "there was no host to tell";
}

TEST(DescribeToken, RendersKindsAndValues) {
    ScriptContext context;
    initContext(context);
    TokenValue value;
    value.integer = 42;
    EXPECT_STREQ(describeToken(context, Int_Const, &value), "integer constant \"42\"");
    // Without a value the description is the kind alone, not the kind with empty quotes.
    EXPECT_STREQ(describeToken(context, Int_Const, nullptr), "integer constant");
    const double number = 0.25;
    value.real = &number;
    EXPECT_STREQ(describeToken(context, Real_Const, &value), "real constant \"0.25\"");
    value.text = "abc";
    EXPECT_STREQ(describeToken(context, Name, &value), "name \"abc\"");
    EXPECT_STREQ(describeToken(context, Char_Const, &value), "character constant \"abc\"");
    EXPECT_STREQ(describeToken(context, Multiply, nullptr), "\"*\"");
    EXPECT_STREQ(describeToken(context, Then, nullptr), "reserved word \"THEN\"");
    EXPECT_STREQ(describeToken(context, Eof, nullptr), "\"end of file\"");
    EXPECT_STREQ(describeToken(context, Right_Bracket, nullptr), "\")\"");
    // Comes after the last comparison, because a description may lie in the context's pool.
    poolRelease(context);
}

struct NamePair {
    const char* a;
    const char* b;
    bool same;
};

class CompareNames : public ::testing::TestWithParam<NamePair> {};

TEST_P(CompareNames, AgreesOnSameness) {
    const NamePair& pair = GetParam();
    EXPECT_EQ(compareNames(pair.a, pair.b) == 0, pair.same) << "'" << pair.a << "' '" << pair.b << "'";
    // The swapped call matters because blanks are treated differently by place, which could make
    // the answer depend on the order of the arguments.
    EXPECT_EQ(compareNames(pair.b, pair.a) == 0, pair.same) << "'" << pair.b << "' '" << pair.a << "'";
}

// Blanks before or between characters are skipped, so "AB" equals "A B" and " ab". A trailing
// blank counts: "AB" differs from "AB ", yet one trailing blank equals two. Case is ignored for
// ASCII letters only, so the bytes E9 and C9 stay different.
INSTANTIATE_TEST_SUITE_P(
    Table, CompareNames,
    ::testing::Values(NamePair{"AB", "A B", true}, NamePair{"AB", " ab", true},
                      NamePair{"AB", "AB ", false}, NamePair{"ab ", "AB ", true},
                      NamePair{"ab ", "AB  ", true}, NamePair{"", "", true},
                      NamePair{"", " ", false}, NamePair{"x", "y", false},
                      NamePair{"\xE9", "\xC9", false}, NamePair{"A_1", "a_1", true}));

TEST(CompareNames, OrdersBySignedCharacters) {
    EXPECT_LT(compareNames("A", "B"), 0);
    EXPECT_GT(compareNames("b", "A"), 0);
    // A name that is the beginning of another sorts before it.
    EXPECT_LT(compareNames("A", "AB"), 0);
    EXPECT_GT(compareNames("AB", "A"), 0);
    // As a signed byte it is 233 - 256 = -23, below the 65 of 'A'; an unsigned comparison would
    // reverse the order.
    EXPECT_LT(compareNames("\xE9", "A"), 0);  // 0xE9 is negative as a signed byte
}

}  // namespace
