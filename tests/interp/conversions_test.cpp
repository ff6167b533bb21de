// Value conversions to and from text and to integers, and the quality maps.
#include <gtest/gtest.h>

#include <locale.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "base/c_numbers.h"
#include "interp/interpreter.h"
#include "value/calc_value.h"
#include "support/field_conversions.h"
#include "support/parse_helpers.h"

namespace {

// A site to blame, in a context that has a text for the line suffix.
class Blame {
public:
    Blame() : parsed_("x = 1") {}
    // The site holds a pointer into parsed_, so the Blame must outlive each use of the site. The
    // position is that of the root's left child, so the script must keep a root that has one.
    Site site() { return {&parsed_.context(), parsed_.context().root->left->position}; }
    const std::string& message() const { return parsed_.message(); }

private:
    testing_support::ParsedScript parsed_;
};

// The caller owns the returned value; the tests put it straight into a unique_ptr.
CalcValue* text(const char* content) {
    auto* value = new CalcValue;
    value->type = Character;
    value->textValue = content;
    return value;
}

// In rows with valid false, type and number are not read. The number counts only where the type is
// Real.
struct RealCase {
    const char* text;
    bool valid;
    ValueType type;
    double number;
};

class TextToReal : public ::testing::TestWithParam<RealCase> {};

TEST_P(TextToReal, ReadsOneNumberThatEndsTheText) {
    Blame blame;
    std::unique_ptr<CalcValue> value(text(GetParam().text));
    // A refusal must both throw and leave the message in the context, with the text quoted exactly
    // as given, trailing blank included.
    if (!GetParam().valid) {
        EXPECT_THROW(textToReal(*value, blame.site()), ScriptError);
        EXPECT_EQ(blame.message(), std::string("Invalid REAL value: \"") + GetParam().text + "\" at line 1");
        return;
    }
    textToReal(*value, blame.site());
    EXPECT_EQ(value->type, GetParam().type);
    if (value->type == Real) {
        EXPECT_EQ(value->realValue, GetParam().number);
    }
}

// Blanks and tabs may come before a number, but nothing may follow it, not even a blank. A text
// that is empty or all spaces becomes Null, while a lone tab is an error. A comma is no decimal
// point.
INSTANTIATE_TEST_SUITE_P(
    Texts, TextToReal,
    ::testing::Values(RealCase{"12.5", true, Real, 12.5}, RealCase{" 12.5", true, Real, 12.5},
                      RealCase{"\t-1e3", true, Real, -1000}, RealCase{"", true, NullValue, 0},
                      RealCase{"   ", true, NullValue, 0}, RealCase{"12.5 ", false, Real, 0},
                      RealCase{"12,5", false, Real, 0}, RealCase{"abc", false, Real, 0},
                      RealCase{"\t", false, Real, 0}));

// One double carries the input for all types; Integer rows are cast back to int32_t in the test.
struct TextCase {
    ValueType type;
    double number;
    const char* text;
};

class ToText : public ::testing::TestWithParam<TextCase> {};

TEST_P(ToText, WritesTheType) {
    CalcValue value;
    value.type = GetParam().type;
    if (value.type == Integer) {
        value.intValue = static_cast<int32_t>(GetParam().number);
    } else {
        value.realValue = GetParam().number;
    }
    value.level = 1;
    toText(value);
    EXPECT_EQ(value.type, Character);
    EXPECT_EQ(value.textValue, GetParam().text);
    EXPECT_EQ(value.level, 1) << "quality stays";
}

// Reals keep six significant digits. A timestamp counts days from 30 December 1899: 36526 is 1
// January 2000 and .75 of a day is 18 hours, hence 6:00:00 PM. By the same count -700000 falls
// before the year 1 and has no date to write.
INSTANTIATE_TEST_SUITE_P(
    Types, ToText,
    ::testing::Values(TextCase{Real, 3.14159265, "3.14159"}, TextCase{Real, 1e20, "1e+20"},
                      TextCase{Real4, 0.5, "0.5"}, TextCase{Integer, -7, "-7"},
                      TextCase{TimestampValue, 36526.75, "1/1/2000 6:00:00 PM"},
                      TextCase{TimestampValue, -700000, "Invalid DateTime"},
                      TextCase{NullValue, 0, ""}));

TEST(ToText, AnIntegerFromAFieldIsWrittenByTheClient) {
    testing_support::FieldFormat format(
        [](int32_t, int32_t, int32_t number) {
            const std::string text = "  " + std::to_string(number) + " m3  ";
            // The length counts the two trailing blanks, 9 characters for 42, so their absence
            // from the result shows that they are trimmed after this callback returns.
            return testing_support::FieldText{text, static_cast<int16_t>(text.size())};
        },
        nullptr);
    CalcValue value;
    value.type = Integer;
    value.intValue = 42;
    value.recordId = 7;
    value.fieldTag = 0x10000;
    toText(value);
    EXPECT_EQ(value.textValue, "  42 m3") << "the client's text, less its trailing blanks";
    EXPECT_EQ(value.recordId, 7) << "the record reference stays";
    const auto calls = testing_support::fieldTextCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].recordId, 7);
    EXPECT_EQ(calls[0].fieldTag, 0x10000);
    EXPECT_EQ(calls[0].value, 42);

    CalcValue plain;
    plain.type = Integer;
    plain.intValue = 42;
    toText(plain);
    EXPECT_EQ(plain.textValue, "42");
    EXPECT_EQ(testing_support::fieldTextCalls().size(), 1u) << "no record, no client call";
}

TEST(Integers, ConvertByTypeAndRefuseWhatIsNoInteger) {
    Blame blame;
    CalcValue real;
    real.type = Real;
    // The fraction is cut towards zero: -2.7 gives -2, where rounding down would give -3.
    real.realValue = -2.7;
    real.recordId = 3;
    toInteger(real, blame.site());
    EXPECT_EQ(real.type, Integer);
    EXPECT_EQ(real.intValue, -2);
    // Unlike toText, which keeps the record reference, toInteger clears it when it converts a
    // Real.
    EXPECT_EQ(real.recordId, 0);

    CalcValue null;
    null.level = 1;
    toInteger(null, blame.site());
    EXPECT_EQ(null.type, NullValue) << "a Null stays Null";

    CalcValue huge;
    huge.type = Real;
    // A Real outside the int32_t range does not throw: 1e12 is above 2147483647 and ends as
    // INT32_MIN.
    huge.realValue = 1e12;
    toInteger(huge, blame.site());
    EXPECT_EQ(huge.intValue, INT32_MIN);

    // Blanks are accepted on both sides here, whereas textToReal refuses a trailing one.
    std::unique_ptr<CalcValue> number(text(" 15 "));
    toInteger(*number, blame.site());
    EXPECT_EQ(number->intValue, 15);

    // The lowest int32_t is refused when it comes as text, although the type can hold it.
    std::unique_ptr<CalcValue> minimum(text("-2147483648"));
    EXPECT_THROW(toInteger(*minimum, blame.site()), ScriptError);
    EXPECT_EQ(blame.message(), "Invalid INTEGER value: \"-2147483648\" at line 1");

    // A type that cannot convert is reported by its type name, not by its value, so the date needs
    // no number.
    CalcValue date;
    date.type = TimestampValue;
    EXPECT_THROW(toInteger(date, blame.site()), ScriptError);
    EXPECT_EQ(blame.message(), "Expecting \"INT\" expression, found \"TIMESTAMP\" at line 1");
}

TEST(Quality, MapsAndCombines) {
    // Several statuses share a level, so the map cannot be undone: a clamped status becomes
    // suspect and comes back as kStatusSuspect. Unlisted numbers such as 1 and -7 count as bad.
    const std::pair<int16_t, int16_t> levelsOfStatuses[] = {
        {kStatusInitial, kLevelGood},     {kStatusGood, kLevelGood},
        {kStatusNoStatus, kLevelNoLevel}, {kStatusSuspect, kLevelSuspect},
        {kStatusClampedHi, kLevelSuspect}, {kStatusClampedLo, kLevelSuspect},
        {kStatusBad, kLevelBad},          {kStatusNoField, kLevelBad},
        {1, kLevelBad},                   {-7, kLevelBad}};
    for (const auto& [status, level] : levelsOfStatuses) {
        EXPECT_EQ(levelFromStatus(status), level) << "status " << status;
    }
    // Only the four named levels have a status of their own; other numbers, down to the lowest
    // int16_t, give bad.
    const std::pair<int16_t, int16_t> statusesOfLevels[] = {
        {kLevelNoLevel, kStatusNoStatus}, {kLevelGood, kStatusGood}, {kLevelSuspect, kStatusSuspect},
        {kLevelBad, kStatusBad},          {5, kStatusBad},           {-2, kStatusBad},
        {-32768, kStatusBad}};
    for (const auto& [level, status] : statusesOfLevels) {
        EXPECT_EQ(statusFromLevel(level), status) << "level " << level;
    }

    CalcValue constant;
    markConstant(constant);
    CalcValue good;
    good.level = kLevelGood;
    // The result goes into the first argument. A constant takes on the level of the value it
    // meets.
    combineQuality(constant, good);
    EXPECT_EQ(constant.level, kLevelGood);
    EXPECT_EQ(statusOf(constant), kStatusGood);

    // Of two levels the worse one wins, here bad over suspect.
    CalcValue suspect;
    suspect.level = kLevelSuspect;
    CalcValue bad;
    bad.level = kLevelBad;
    combineQuality(suspect, bad);
    EXPECT_EQ(suspect.level, kLevelBad);
    EXPECT_EQ(statusOf(suspect), kStatusBad);
}

}  // namespace

// Reading a number takes a short path for plain decimals: it must give the very double, and
// stop at the very character, that the C library's reading does.
TEST(CNumbers, PlainDecimalsReadAsTheCLibraryReadsThem) {
#ifdef _WIN32
    // The reference reading names the "C" locale itself, so the process locale cannot change what
    // counts as the decimal point.
    const _locale_t c = _create_locale(LC_ALL, "C");
    // These aliases carry the POSIX names, so that the loop and the clean-up below serve both
    // platforms.
    const auto strtod_l = _strtod_l;
    const auto freelocale = _free_locale;
#else
    const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
#endif
    // The fixed texts sit at the edges: 9007199254740993 is 2^53 + 1, which no double holds, "1e"
    // must stop after the 1, and "." or "-" hold no number, so the end stays at the start.
    std::vector<std::string> texts = {
        "0", "0.0", "-0.0", "+2.5", "5.", ".5", "-.5", "007.250", "0.1", "0.3", "1.7976931348623157",
        "123456789012345", "1234567890123456", "0.0000000000000000000001", "0.00000000000000000000001",
        "9007199254740993", "2.5e3", "2.5E-3", "1e", "0x1A", "inf", "nan", " 4", ".", "-", "+",
        "12abc", "3.14.15", "1,5", "999999999999999.5"};
    // The fixed seed makes the same texts on every run, so a failure can be repeated.
    std::mt19937_64 random(7);
    for (int i = 0; i < 2000; ++i) {  // digits before and after the point, up to 17 in all
        // Each count is 0 to 8, and both may be 0, which leaves a bare "." or "-.".
        const int whole = static_cast<int>(random() % 9), decimals = static_cast<int>(random() % 9);
        std::string text = random() % 2 ? "-" : "";
        for (int k = 0; k < whole; ++k) text += static_cast<char>('0' + random() % 10);
        text += '.';
        for (int k = 0; k < decimals; ++k) text += static_cast<char>('0' + random() % 10);
        texts.push_back(text);
    }
    for (const std::string& text : texts) {
        char* expectedEnd = nullptr;
        char* end = nullptr;
        const double expected = strtod_l(text.c_str(), &expectedEnd, c);
        const double got = strtodC(text.c_str(), &end);
        // Comparing bytes tells -0.0 from 0.0 and lets a NaN match itself, neither of which ==
        // would do.
        EXPECT_EQ(std::memcmp(&got, &expected, sizeof got), 0) << text << ": " << got;
        EXPECT_EQ(end - text.c_str(), expectedEnd - text.c_str()) << text;
    }
    freelocale(c);
}
