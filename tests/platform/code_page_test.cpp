/*
 * Checks the conversion of narrow text to UTF-16 and back through MultiByteToWideChar and
 * WideCharToMultiByte, mainly for UTF-8. The two tables of cases run through decode and encode,
 * which first ask for the size and then convert, so each row tests both calls. The tests after
 * them cover terminated sources, tight targets, bad arguments and the choice of code page. Where
 * Windows or Wine answers otherwise than this layer, a test is skipped there or has a branch for
 * _WIN32.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "platform/code_page.h"
#include "support/ansi_text.h"
#include "support/on_windows.h"

namespace {

using OleString = std::basic_string<OLECHAR>;

// A null target of size 0 asks only for the number of units. The length is passed explicitly, so
// embedded zeros are converted and no terminator is added. A failing call returns 0 and shows up
// as an empty text.
OleString decode(const std::string& bytes, UINT codePage = CP_UTF8) {
    const int length = static_cast<int>(bytes.size());
    const int needed = MultiByteToWideChar(codePage, 0, bytes.data(), length, nullptr, 0);
    // The filler makes a unit that the second call counts but does not write visible in the
    // comparison.
    OleString text(static_cast<std::size_t>(needed), OLESTR('?'));
    const int written = MultiByteToWideChar(codePage, 0, bytes.data(), length, text.data(), needed);
    EXPECT_EQ(written, needed) << "the sizing call must predict the conversion";
    return text;
}

// The mirror of decode. Both default-character arguments stay null, as Windows requires for
// CP_UTF8.
std::string encode(const OleString& text, UINT codePage = CP_UTF8) {
    const int length = static_cast<int>(text.size());
    const int needed =
        WideCharToMultiByte(codePage, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(needed), '?');
    const int written = WideCharToMultiByte(codePage, 0, text.data(), length, bytes.data(),
                                            needed, nullptr, nullptr);
    EXPECT_EQ(written, needed) << "the sizing call must predict the conversion";
    return bytes;
}

// The name becomes part of the test's name, so it must be unique in its table and hold only
// letters and digits.
struct DecodeCase {
    const char* name;
    std::string bytes;
    OleString text;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const DecodeCase& entry, std::ostream* out) {
    *out << entry.name;
}

class Utf8Decoding : public testing::TestWithParam<DecodeCase> {};

TEST_P(Utf8Decoding, ConvertsAndSizes) {
    // One U+FFFD for each maximal subpart, as the Unicode standard recommends; Wine takes the
    // lead and the first continuation byte together even where that byte cannot follow the
    // lead (overlong forms, surrogates, past U+10FFFF). Windows documents only that invalid
    // input becomes U+FFFD.
    const std::string name = GetParam().name;
    // The rows are picked by name, so renaming one in the table must be matched here, or it will
    // run on Windows.
    if (name == "OverlongThreeBytes" || name == "OverlongFourBytes" ||
        name == "EncodedSurrogate" || name == "AboveMaximum") {
        SKIP_ON_WINDOWS("Wine counts the replacements of this ill-formed sequence otherwise");
    }
    EXPECT_EQ(decode(GetParam().bytes), GetParam().text);
}

// U+1F600 less 0x10000 is 0xF600: its upper ten bits, 0x3D, give D83D and its lower ten, 0x200,
// give DE00. A cut-off but valid start such as F0 9F 98 is one U+FFFD, while E0 80 AF gives three,
// since 80 cannot follow E0. The "A" stands in a literal of its own because the hex escape before
// it would swallow it.
INSTANTIATE_TEST_SUITE_P(
    CodePage, Utf8Decoding,
    testing::Values(
        DecodeCase{"Ascii", "abc", OLESTR("abc")},
        DecodeCase{"EmbeddedNul", std::string("a\0b", 3), OleString(OLESTR("a\0b"), 3)},
        DecodeCase{"TwoBytes", "\xC3\xA9", OLESTR("\u00E9")},
        DecodeCase{"ThreeBytes", "\xE2\x82\xAC", OLESTR("\u20AC")},
        DecodeCase{"LargestThreeBytes", "\xEF\xBF\xBF", OLESTR("\uFFFF")},
        DecodeCase{"FourBytesBecomeSurrogatePair", "\xF0\x9F\x98\x80", OLESTR("\xD83D\xDE00")},
        DecodeCase{"LargestCodePoint", "\xF4\x8F\xBF\xBF", OLESTR("\xDBFF\xDFFF")},
        DecodeCase{"LoneContinuation", "\x80", OLESTR("\uFFFD")},
        DecodeCase{"TruncatedBeforeAscii", "\xE2\x82" "A", OLESTR("\uFFFD") "A"},
        DecodeCase{"TruncatedAtEnd", "x\xF0\x9F\x98", OLESTR("x\uFFFD")},
        DecodeCase{"LeadAtEnd", "\xC2", OLESTR("\uFFFD")},
        DecodeCase{"OverlongTwoBytes", "\xC0\xAF", OLESTR("\uFFFD\uFFFD")},
        DecodeCase{"OverlongThreeBytes", "\xE0\x80\xAF", OLESTR("\uFFFD\uFFFD\uFFFD")},
        DecodeCase{"OverlongFourBytes", "\xF0\x8F\xBF\xBF", OLESTR("\uFFFD\uFFFD\uFFFD\uFFFD")},
        DecodeCase{"EncodedSurrogate", "\xED\xA0\x80", OLESTR("\uFFFD\uFFFD\uFFFD")},
        DecodeCase{"AboveMaximum", "\xF4\x90\x80\x80", OLESTR("\uFFFD\uFFFD\uFFFD\uFFFD")},
        DecodeCase{"InvalidLeads", "\xF5\xFE\xFF", OLESTR("\uFFFD\uFFFD\uFFFD")},
        DecodeCase{"LeadInterruptedByLead", "\xE2\xC3\xA9", OLESTR("\uFFFD\u00E9")}),
    [](const testing::TestParamInfo<DecodeCase>& entry) { return entry.param.name; });

struct EncodeCase {
    const char* name;
    OleString text;
    std::string bytes;
};

void PrintTo(const EncodeCase& entry, std::ostream* out) {
    *out << entry.name;
}

class Utf8Encoding : public testing::TestWithParam<EncodeCase> {};

// No row is skipped here, so the same bytes are expected on Windows too.
TEST_P(Utf8Encoding, ConvertsAndSizes) {
    EXPECT_EQ(encode(GetParam().text), GetParam().bytes);
}

// U+07FF and U+0800 lie on either side of the step from two bytes to three. Each surrogate without
// its partner becomes EF BF BD, the UTF-8 form of U+FFFD, so a reversed pair gives it twice.
INSTANTIATE_TEST_SUITE_P(
    CodePage, Utf8Encoding,
    testing::Values(
        EncodeCase{"Ascii", OLESTR("abc"), "abc"},
        EncodeCase{"LargestTwoBytes", OLESTR("\u07FF"), "\xDF\xBF"},
        EncodeCase{"SmallestThreeBytes", OLESTR("\u0800"), "\xE0\xA0\x80"},
        EncodeCase{"SurrogatePair", OLESTR("\xD83D\xDE00"), "\xF0\x9F\x98\x80"},
        EncodeCase{"LargestCodePoint", OLESTR("\xDBFF\xDFFF"), "\xF4\x8F\xBF\xBF"},
        EncodeCase{"LoneHighAtEnd", OLESTR("a\xD800"), "a\xEF\xBF\xBD"},
        EncodeCase{"LoneHighBeforeAscii", OLESTR("\xD800") "A", "\xEF\xBF\xBD" "A"},
        EncodeCase{"LoneLow", OLESTR("\xDC00"), "\xEF\xBF\xBD"},
        EncodeCase{"ReversedPair", OLESTR("\xDC00\xD800"), "\xEF\xBF\xBD\xEF\xBF\xBD"},
        EncodeCase{"EmbeddedNul", OleString(OLESTR("a\0b"), 3), std::string("a\0b", 3)}),
    [](const testing::TestParamInfo<EncodeCase>& entry) { return entry.param.name; });

// With a length of -1 the source runs up to its zero, which is converted and counted as well: "h",
// the euro sign and the zero are 3 units, or 1 + 3 + 1 = 5 bytes.
TEST(CodePage, TerminatedSourceConvertsAndCountsTheTerminator) {
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "h\xE2\x82\xAC", -1, nullptr, 0), 3);
    // Filled with question marks, so that the final zero is known to come from the call.
    OLECHAR wide[3] = {OLESTR('?'), OLESTR('?'), OLESTR('?')};
    ASSERT_EQ(MultiByteToWideChar(CP_UTF8, 0, "h\xE2\x82\xAC", -1, wide, 3), 3);
    EXPECT_EQ(OleString(wide, 3), OleString(OLESTR("h\u20AC\0"), 3));

    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, OLESTR("h\u20AC"), -1, nullptr, 0, nullptr, nullptr),
              5);
    char narrow[5] = {'?', '?', '?', '?', '?'};
    ASSERT_EQ(WideCharToMultiByte(CP_UTF8, 0, OLESTR("h\u20AC"), -1, narrow, 5, nullptr, nullptr),
              5);
    EXPECT_EQ(std::string(narrow, 5), std::string("h\xE2\x82\xAC\0", 5));
}

TEST(CodePage, TooSmallTargetFails) {
    OLECHAR wide[4] = {};
    // Two letters and a surrogate pair fill the four units exactly; with an explicit length no
    // room for a zero is needed.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "ab\xF0\x9F\x98\x80", 6, wide, 4), 4);
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "abc", -1, wide, 3), 0);  // no room for the NUL

    char narrow[4] = {};
    // The euro sign takes three bytes, so a target of two fails as a whole with 0.
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, OLESTR("\u20AC"), 1, narrow, 2, nullptr, nullptr), 0);
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, OLESTR("\u20AC"), 1, narrow, 3, nullptr, nullptr), 3);
}

// The surrogate pair needs two units, so three do not hold "ab" plus U+1F600.
TEST(CodePage, ATargetWithoutRoomForASurrogatePairFails) {
    SKIP_ON_WINDOWS("Wine converts the part that fits, splitting the pair, where Windows "
                    "documents failure (ERROR_INSUFFICIENT_BUFFER)");
    OLECHAR wide[4] = {};
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "ab\xF0\x9F\x98\x80", 6, wide, 3), 0);
}

TEST(CodePage, ASourceLengthBelowMinusOneFails) {
    SKIP_ON_WINDOWS("Wine takes any negative source length as -1; Windows documents -1 alone");
    OLECHAR wide[4] = {};
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "abc", -2, wide, 4), 0);
}

// Each call breaks a single rule: an empty source length, a null source, a negative target size,
// or a null target with a size. Only a null target of size 0 is a request for the size.
TEST(CodePage, InvalidArgumentsFail) {
    OLECHAR wide[4] = {};
    char narrow[4] = {};
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "abc", 0, wide, 4), 0);
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, nullptr, 3, wide, 4), 0);
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "abc", 3, wide, -1), 0);
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "abc", 3, nullptr, 4), 0);
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, OLESTR("abc"), 0, narrow, 4, nullptr, nullptr), 0);
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, nullptr, 3, narrow, 4, nullptr, nullptr), 0);
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, OLESTR("abc"), 3, nullptr, 4, nullptr, nullptr), 0);
}

// The ANSI code page is UTF-8 in our layer; under Wine it is 1252, the English (United
// States) user's, which the narrow texts of the other tests are written in (support/ansi_text.h).
TEST(CodePage, AnsiPageIsTheOneTheTestsExpect) {
#ifdef _WIN32
    EXPECT_EQ(GetACP(), 1252u);
#endif
    // Both names must lead to the same page, in both directions.
    for (UINT codePage : {CP_ACP, CP_THREAD_ACP}) {
        SCOPED_TRACE(codePage);
        EXPECT_EQ(decode(ANSI_E_ACUTE, codePage), OLESTR("\u00E9"));
        EXPECT_EQ(encode(OLESTR("\u00E9"), codePage), ANSI_E_ACUTE);
    }
    // The explicit UTF-8 page must give these bytes whatever the ANSI page is.
    EXPECT_EQ(decode("\xC3\xA9", CP_UTF8), OLESTR("\u00E9"));
    EXPECT_EQ(encode(OLESTR("\u00E9"), CP_UTF8), "\xC3\xA9");
}

TEST(CodePage, OtherPagesAreUnsupported) {
    SKIP_ON_WINDOWS("a limit of our layer: Windows converts every installed code page");
    OLECHAR wide[4] = {};
    char narrow[4] = {};
    // The other arguments are valid and the target has room, so a 0 can only come from the code
    // page. Even 1252 is refused by number.
    for (UINT codePage : {1u, 437u, 1252u, 65000u}) {
        SCOPED_TRACE(codePage);
        EXPECT_EQ(MultiByteToWideChar(codePage, 0, "abc", 3, wide, 4), 0);
        EXPECT_EQ(WideCharToMultiByte(codePage, 0, OLESTR("abc"), 3, narrow, 4, nullptr, nullptr),
                  0);
    }
}

// A lone surrogate has no ANSI character: UTF-8, our layer's page, writes U+FFFD for it and has
// no use for a default character; 1252 takes the default one.
TEST(CodePage, UnconvertibleUnitsAnswerAsTheAnsiPageDoes) {
    char narrow[8] = {};
    BOOL usedDefault = FALSE;
#ifdef _WIN32
    ASSERT_EQ(WideCharToMultiByte(CP_ACP, 0, OLESTR("\xD800z"), 2, narrow, 8, "?", &usedDefault),
              2);
    // The flag started as FALSE, so the call itself must have set it.
    EXPECT_EQ(usedDefault, TRUE);
    EXPECT_EQ(std::string(narrow, 2), "?z");
#else
    // Set beforehand, so that the FALSE expected below proves that the call writes the flag even
    // when no default character is used.
    usedDefault = TRUE;
    // Two units go in, the lone surrogate and "z"; three bytes for U+FFFD and one for the letter
    // come out.
    ASSERT_EQ(WideCharToMultiByte(CP_ACP, 0, OLESTR("\xD800z"), 2, narrow, 8, "?", &usedDefault),
              4);
    EXPECT_EQ(usedDefault, FALSE);
    EXPECT_EQ(std::string(narrow, 4), "\xEF\xBF\xBDz");
#endif
}

}  // namespace
