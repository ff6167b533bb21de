// The scanner, token by token: every lexical rule, and every lexical error with its text.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "binding/parameter_table.h"
#include "frontend/lexer.h"
#include "support/recording_host.h"

namespace {

// Runs script texts through the scanner and compares what comes out as plain strings. scanAll
// feeds one text to scanToken until Eof or a thrown ScriptError, and joins what describe makes of
// each token. The token table checks that string, and the error table checks the error code with
// the message the host received. Tests that need the raw context, for a null text, the bits of a
// real or the position after a token, call scanToken themselves. In both ways the front end is
// initialised first and initContext runs before the context's other fields are set.
std::string describe(const ScriptContext& context) {
    char number[64];
    switch (context.tokenKind) {
    case Name: return "Name(" + std::string(context.tokenValue.text) + ")";
    case Char_Const: return "Char(" + std::string(context.tokenValue.text) + ")";
    case Int_Const:
        std::snprintf(number, sizeof number, "Int(%d)", context.tokenValue.integer);
        return number;
    case Real_Const:
        // Nine significant digits, so the token table compares reals only that closely: 0:00:30 is
        // 30/86400 and prints as 0.000347222222. Equality to the last bit is left to
        // NumbersReadAsTheCLibraryReadsThem.
        std::snprintf(number, sizeof number, "Real(%.9g)", *context.tokenValue.real);
        return number;
    case New_Line: return "NL";
    case Eof: return "Eof";
    // Operators and reserved words carry no value and appear as their display text. A reserved IF
    // thus prints as IF, while the braced {IF} prints as Name(IF), and the table can tell them
    // apart.
    default: return tokenDisplayText(context.tokenKind);
    }
}

// After an error, tokens holds what was scanned before it, without a closing Eof, and message
// holds the host's text. After a full scan the error stays Success and the message stays empty.
struct Scan {
    std::string tokens;  // tokens up to Eof, blank-separated
    Errors error = Success;
    std::string message;
};

Scan scanAll(const char* text, bool keltrax = false) {
    ensureFrontEndInitialised();
    // Given up through Release at the end, so its message has to be copied into the result before
    // that.
    auto* host = new testing_support::RecordingCalculation;
    ScriptContext context;
    initContext(context);
    context.text = text;
    context.host = host;
    context.keltraxMode = keltrax ? 1 : 0;
    Scan scan;
    try {
        // The bound ends the loop if the scanner stops advancing. The result then lacks its Eof
        // and the comparison fails, where an open loop would hang the test run.
        for (int guard = 0; guard < 1000; ++guard) {
            scanToken(context);
            if (!scan.tokens.empty()) scan.tokens += ' ';
            scan.tokens += describe(context);
            // Eof is appended before the loop is left, which is why the expected strings end in
            // it, even for an empty text.
            if (context.tokenKind == Eof) break;
        }
    } catch (const ScriptError& error) {
        scan.error = error.code;
        scan.message = host->message;
    }
    // Placed after the try block so that a finished scan and a raised error both pass through it.
    releaseContext(context);
    host->Release();
    return scan;
}

struct TokenCase {
    const char* text;
    const char* tokens;
};

class LexerTokens : public ::testing::TestWithParam<TokenCase> {};

TEST_P(LexerTokens, ScanAsExpected) {
    const Scan scan = scanAll(GetParam().text);
    EXPECT_EQ(scan.error, Success) << scan.message;
    EXPECT_EQ(scan.tokens, GetParam().tokens) << "input: " << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    Rules, LexerTokens,
    ::testing::Values(
        TokenCase{"", "Eof"},
        TokenCase{" \t\r\f\n\n \n", "NL NL NL Eof"},
        TokenCase{"x = 1 _\n+ 2", "Name(x) = Int(1) + Int(2) Eof"},
        TokenCase{"x = 1 _\r\n+ 2", "Name(x) = Int(1) + Int(2) Eof"},
        TokenCase{"a '\nb", "Name(a) NL Name(b) Eof"},
        TokenCase{"a ' comment to the end", "Name(a) Eof"},
        TokenCase{"\"say \"\"hi\"\"\" \"\"", "Char(say \"hi\") Char() Eof"},
        TokenCase{"{a}}b} {IF} {x y:z.w}", "Name(a}b) Name(IF) Name(x y:z.w) Eof"},
        TokenCase{"if If IF iF", "IF IF IF IF Eof"},
        TokenCase{"qstatus_clamped_hi Qlevel_No_Level status", "QSTATUS_CLAMPED_HI QLEVEL_NO_LEVEL Name(status) Eof"},
        TokenCase{"a_1#$ b2", "Name(a_1#$) Name(b2) Eof"},
        TokenCase{"1.5e3 .5 5. 2E-2 7e+1", "Real(1500) Real(0.5) Real(5) Real(0.02) Real(70) Eof"},
        TokenCase{".x", ". Name(x) Eof"},
        TokenCase{"A.B", "Name(A) . Name(B) Eof"},
        TokenCase{"1:30 0:00:30 2: 123:VALUE", "Real(0.0625) Real(0.000347222222) Real(0.0833333333) Real(5.125) Name(VALUE) Eof"},
        TokenCase{"( ) [ ] , & * + - / ^ = : := < <= <> > >=", "( ) [ ] , & * + - / ^ = : := < <= <> > >= Eof"},
        TokenCase{"2147483647", "Int(2147483647) Eof"},
        TokenCase{"\"\xA0\"", "Char(\xA0) Eof"}));

// A name is cut at 600 characters without an error and the rest starts a new name, unlike a
// string, which is refused when it passes the same length.
TEST(Lexer, NameOf700LettersIsTwoNames) {
    const std::string name(700, 'a');
    const Scan scan = scanAll(name.c_str());
    EXPECT_EQ(scan.tokens, "Name(" + std::string(600, 'a') + ") Name(" + std::string(100, 'a') + ") Eof");
}

// The same dots are tokens of their own in the default mode, where A.B gives Name(A) . Name(B).
TEST(Lexer, DotsBelongToNamesInTheNamingMode) {
    EXPECT_EQ(scanAll("A.B.C = 1", true).tokens, "Name(A.B.C) = Int(1) Eof");
}

TEST(Lexer, StringOf600IsAcceptedAnd601IsTooLong) {
    const std::string ok = "\"" + std::string(600, 's') + "\"";
    EXPECT_EQ(scanAll(ok.c_str()).tokens, "Char(" + std::string(600, 's') + ") Eof");
    const std::string tooLong = "\"" + std::string(601, 's') + "\"";
    const Scan scan = scanAll(tooLong.c_str());
    EXPECT_EQ(scan.error, NameTooLong);
    // The text in the message has 601 characters: the one that broke the limit is included.
    EXPECT_EQ(scan.message, "Name too long: " + std::string(601, 's') + " at line 1");
}

TEST(Lexer, NullTextIsEndOfFileWithoutPosition) {
    ensureFrontEndInitialised();
    ScriptContext context;
    // No text is set after this, so the scan works on what initContext leaves. The second scan
    // shows that Eof can be asked for again and does not move on.
    initContext(context);
    scanToken(context);
    EXPECT_EQ(context.tokenKind, Eof);
    EXPECT_EQ(context.tokenStart, -1);
    scanToken(context);
    EXPECT_EQ(context.tokenKind, Eof);
}

struct ErrorCase {
    const char* text;
    Errors code;
    const char* message;
};

class LexerErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(LexerErrors, RaiseTheExactMessage) {
    const Scan scan = scanAll(GetParam().text);
    EXPECT_EQ(scan.error, GetParam().code) << "input: " << GetParam().text;
    EXPECT_EQ(scan.message, GetParam().message);
}

// Unprintable characters are reported by their signed value: 0xA0 is 160 - 256 = -96. The same
// byte is accepted inside quotes. An unclosed string is quoted up to its line end, so the text
// after the new line is missing from the message, and a bad exponent is shown with a capital E
// even when written small.
INSTANTIATE_TEST_SUITE_P(
    Errors, LexerErrors,
    ::testing::Values(
        ErrorCase{"x _ y", InvalidCharacter, "Invalid character: '_' at line 1"},
        ErrorCase{"a\n@", InvalidCharacter, "Invalid character: '@' at line 2"},
        ErrorCase{"\xA0", InvalidCharacter, "Invalid character: code=-96 at line 1"},
        ErrorCase{"\xE9", InvalidCharacter, "Invalid character: code=-23 at line 1"},
        ErrorCase{"\v", InvalidCharacter, "Invalid character: code=11 at line 1"},
        ErrorCase{"x = \"abc\ny\"", ClosingDoubleQuoteMissing, "Closing double quote missing for: abc at line 1"},
        ErrorCase{"x = \"abc", ClosingDoubleQuoteMissing, "Closing double quote missing for: abc at line 1"},
        ErrorCase{"{rec", ClosingBraceMissing, "Closing \"}\" missing for: rec at line 1"},
        ErrorCase{"1234567890123456789012345678901", NumberTooLong, "Number too long: 1234567890123456789012345678901 at line 1"},
        ErrorCase{"1:123", NumberTooLong, "Number too long: 123 at line 1"},
        ErrorCase{"1e", InvalidRealNumber, "Invalid real number: \"1E\" at line 1"},
        ErrorCase{"2.5E+", InvalidRealNumber, "Invalid real number: \"2.5E+\" at line 1"},
        ErrorCase{"2147483648", InvalidInteger, "Invalid integer: \"2147483648\" at line 1"},
        ErrorCase{"1:60", MinutesOutOfRange, "Number of minutes out of range: 60 at line 1"},
        ErrorCase{"1:00:75", SecondsOutOfRange, "Number of seconds out of range: 75 at line 1"}));

TEST(Lexer, NumberTooLongCountsTheDigitsAfterThePoint) {
    // 20 digits, a point, then digits until the text passes 30 characters.
    const Scan scan = scanAll("12345678901234567890.1234567890123");
    // The message text has 20 + 1 + 10 = 31 characters, so the point counts towards the limit of
    // 30 and the last three digits are never taken.
    EXPECT_EQ(scan.error, NumberTooLong);
    EXPECT_EQ(scan.message, "Number too long: 12345678901234567890.1234567890 at line 1");
}

// Every number, short or long, integer or real, is the double the C library reads from its
// text, to the last bit, and ends where the C library stops.
TEST(Lexer, NumbersReadAsTheCLibraryReadsThem) {
    // Chosen for rounding and for where a number ends: 9007199254740993 is 2^53 + 1, which a
    // double cannot hold, and in 0.5: the colon is left over, because a number with a point does
    // not begin a time.
    const char* const reals[] = {
        "0.0", "0.1", "0.3", "5.", "12.5", "3.14159", "0.05", "007.25", "123456789.012345",
        "999999999999999.", "0.000000000000001", "1.7976931348623157", "9007199254740993.0",
        "0.1000000000000000055511151231", "1.5e3", "2.5E-7", "0.5:",
    };
    for (const char* text : reals) {
        const std::string script = std::string(text) + " x";
        ensureFrontEndInitialised();
        ScriptContext context;
        initContext(context);
        context.text = script.c_str();
        scanToken(context);
        char* end = nullptr;
        const double expected = std::strtod(text, &end);
        // Has to stop the test here, since the next check reads the value through the pointer that
        // a real token carries.
        ASSERT_EQ(context.tokenKind, Real_Const) << text;
        // Compares the bytes, as == would also accept a zero of the other sign.
        EXPECT_EQ(std::memcmp(context.tokenValue.real, &expected, sizeof expected), 0)
            << text << ": " << *context.tokenValue.real;
        // The position is the offset just past the token, the same count strtod gives through end:
        // 2 for "5.".
        EXPECT_EQ(context.position, end - text) << text;
        releaseContext(context);
    }
    EXPECT_EQ(scanAll("0 7 00012 999999999 2147483647 1234567890 5..x").tokens,
              "Int(0) Int(7) Int(12) Int(999999999) Int(2147483647) Int(1234567890) Real(5) . "
              "Name(x) Eof");
    // Fifteen digits are within the length limit but above 2147483647, so this is an invalid
    // integer and not a number too long.
    const Scan tooLarge = scanAll("123456789012345");
    EXPECT_EQ(tooLarge.error, InvalidInteger);
    EXPECT_EQ(tooLarge.message, "Invalid integer: \"123456789012345\" at line 1");
}

TEST(Lexer, ReservedWordLookupFollowsTheDisplayTexts) {
    ensureFrontEndInitialised();
    int reserved = 0;
    for (int k = 0; k < kTokenKindCount; ++k) {
        const auto kind = static_cast<TokenKind>(k);
        if (!isReservedWordKind(kind)) continue;
        ++reserved;
        const std::string word = tokenDisplayText(kind);
        EXPECT_EQ(lookupReservedWord(word.c_str(), static_cast<int32_t>(word.size())), kind) << word;
        std::string lower = word;
        // The cast keeps the argument in the range tolower accepts where char is signed.
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_EQ(lookupReservedWord(lower.c_str(), static_cast<int32_t>(lower.size())), kind)
            << lower;
    }
    // Guards the loop above, which would pass without checking anything if no kind were taken for
    // a reserved word. Adding or removing a reserved word means changing this number.
    EXPECT_EQ(reserved, 42);
    EXPECT_EQ(lookupReservedWord("ENDIFX", 6), Name);
    EXPECT_EQ(lookupReservedWord("endig", 5), Name);  // a word's prefix and length, not the word
}

}  // namespace
