// Value conversions to and from text and to integers, and the quality maps.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "interp/interpreter.h"
#include "value/calc_value.h"
#include "support/parse_helpers.h"

namespace {

// A node to blame, with a context that has a text for the line suffix.
class Blame {
public:
    Blame() : parsed_("x = 1") {}
    const SyntaxNode* node() { return parsed_.context().root->left; }
    const std::string& message() const { return parsed_.message(); }

private:
    testing_support::ParsedScript parsed_;
};

CalcValue* text(const char* content) {
    auto* value = new CalcValue;
    value->type = Character;
    value->textValue = content;
    return value;
}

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
    if (!GetParam().valid) {
        EXPECT_THROW(textToReal(*value, blame.node()), ScriptError);
        EXPECT_EQ(blame.message(), std::string("Invalid REAL value: \"") + GetParam().text + "\" at line 1");
        return;
    }
    textToReal(*value, blame.node());
    EXPECT_EQ(value->type, GetParam().type);
    if (value->type == Real) {
        EXPECT_EQ(value->realValue, GetParam().number);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, TextToReal,
    ::testing::Values(RealCase{"12.5", true, Real, 12.5}, RealCase{" 12.5", true, Real, 12.5},
                      RealCase{"\t-1e3", true, Real, -1000}, RealCase{"", true, NullValue, 0},
                      RealCase{"   ", true, NullValue, 0}, RealCase{"12.5 ", false, Real, 0},
                      RealCase{"12,5", false, Real, 0}, RealCase{"abc", false, Real, 0},
                      RealCase{"\t", false, Real, 0}));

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

INSTANTIATE_TEST_SUITE_P(
    Types, ToText,
    ::testing::Values(TextCase{Real, 3.14159265, "3.14159"}, TextCase{Real, 1e20, "1e+20"},
                      TextCase{Real4, 0.5, "0.5"}, TextCase{Integer, -7, "-7"},
                      TextCase{TimestampValue, 36526.75, "1/1/2000 6:00:00 PM"},
                      TextCase{TimestampValue, -700000, "Invalid DateTime"},
                      TextCase{NullValue, 0, ""}));

TEST(ToText, AnIntegerFromAFieldIsWrittenByTheClient) {
    CalcValue value;
    value.type = Integer;
    value.intValue = 42;
    value.recordId = 7;
    value.fieldTag = 0x10000;
    toText(value);
    EXPECT_EQ(value.textValue, "42");
    EXPECT_EQ(value.recordId, 7) << "the record reference stays";
}

TEST(Integers, ConvertByTypeAndRefuseWhatIsNoInteger) {
    Blame blame;
    CalcValue real;
    real.type = Real;
    real.realValue = -2.7;
    real.recordId = 3;
    toInteger(real, blame.node());
    EXPECT_EQ(real.type, Integer);
    EXPECT_EQ(real.intValue, -2);
    EXPECT_EQ(real.recordId, 0);

    CalcValue huge;
    huge.type = Real;
    huge.realValue = 1e12;
    toInteger(huge, blame.node());
    EXPECT_EQ(huge.intValue, INT32_MIN);

    std::unique_ptr<CalcValue> number(text(" 15 "));
    toInteger(*number, blame.node());
    EXPECT_EQ(number->intValue, 15);

    std::unique_ptr<CalcValue> minimum(text("-2147483648"));
    EXPECT_THROW(toInteger(*minimum, blame.node()), ScriptError);
    EXPECT_EQ(blame.message(), "Invalid INTEGER value: \"-2147483648\" at line 1");

    CalcValue date;
    date.type = TimestampValue;
    EXPECT_THROW(toInteger(date, blame.node()), ScriptError);
    EXPECT_EQ(blame.message(), "Expecting \"INT\" expression, found \"TIMESTAMP\" at line 1");
}

TEST(Quality, MapsAndCombines) {
    EXPECT_EQ(levelFromStatus(kStatusNoField), kLevelBad);
    EXPECT_EQ(levelFromStatus(kStatusClampedLo), kLevelSuspect);
    EXPECT_EQ(levelFromStatus(kStatusNoStatus), kLevelNoLevel);
    EXPECT_EQ(levelFromStatus(kStatusInitial), kLevelGood);
    EXPECT_EQ(statusFromLevel(kLevelBad), kStatusBad);
    EXPECT_EQ(statusFromLevel(5), kStatusBad);
    EXPECT_EQ(statusFromLevel(kLevelNoLevel), kStatusNoStatus);

    CalcValue constant;
    markConstant(constant);
    CalcValue good;
    good.level = kLevelGood;
    combineQuality(constant, good);
    EXPECT_EQ(constant.level, kLevelGood);
    EXPECT_EQ(constant.status, kStatusGood);

    CalcValue suspect;
    suspect.level = kLevelSuspect;
    CalcValue bad;
    bad.level = kLevelBad;
    combineQuality(suspect, bad);
    EXPECT_EQ(suspect.level, kLevelBad);
    EXPECT_EQ(suspect.status, kStatusBad);
}

}  // namespace
