// The interpreter's one value type: a typed payload with its quality status, quality level,
// timestamp and the attributes of the host parameter it came from.
#ifndef VALUE_CALC_VALUE_H
#define VALUE_CALC_VALUE_H

#include <cstdint>
#include <string>

#include "base/errors.h"

struct IDispatch;

enum ValueType : int32_t {
    Integer = 0,
    Real = 1,
    Real4 = 2,
    Character = 3,
    TimestampValue = 4,
    Object = 5,
    NullValue = 6,
};

// Quality status codes.
inline constexpr int16_t kStatusInitial = 0;
inline constexpr int16_t kStatusGood = -1;
inline constexpr int16_t kStatusNoStatus = -2;
inline constexpr int16_t kStatusSuspect = -3;
inline constexpr int16_t kStatusClampedHi = -4;
inline constexpr int16_t kStatusClampedLo = -5;
inline constexpr int16_t kStatusBad = -6;
inline constexpr int16_t kStatusNoField = -32768;
// Quality level codes, ordered by their signed number.
inline constexpr int16_t kLevelNoLevel = -1;
inline constexpr int16_t kLevelGood = 0;
inline constexpr int16_t kLevelSuspect = 1;
inline constexpr int16_t kLevelBad = 2;

void releaseObject(IDispatch* object);

// Owns its texts and one reference on its object; copy only through copyValue. What every
// operation reads or copies comes first, within the first 56 bytes; the texts follow.
struct CalcValue {
    ValueType type = NullValue;
    int16_t ownStatus = 0;  // the status unless levelStatus: read it through statusOf
    int16_t level = 0;
    int32_t recordId = 0;   // historian record of the source; 0: none
    int32_t fieldTag = 0;   // meaningful only with a recordId
    int32_t recordAux = 0;  // the host's third record integer, carried
    // Set when the script assigns a parameter entry's value, which is then stored after a clean
    // run; no copy carries it. The code sets it on every slot it writes, temporaries included,
    // to spare the test of which slot is an entry's.
    uint8_t written = 0;
    // Set when the status is the one the level maps to, as after arithmetic, which then need
    // not work it out on every operation: statusOf does when the status is read.
    uint8_t levelStatus = 0;
    // Clear only when the four host texts are empty, so that a copy need not look at them;
    // whatever fills them sets it (noteHostTexts).
    uint8_t hostTexts = 0;
    union {
        int32_t intValue;
        double realValue;   // Real, Real4 (widened) and Timestamp (OLE date)
    };
    int32_t attrLong1 = 0;  // host integer A, carried
    int32_t attrLong2 = 0;  // host integer B, carried
    double timestamp = 0;
    IDispatch* object = nullptr;
    std::string textValue;
    std::string attrText1;  // host texts 1 to 4, carried
    std::string attrText2;
    std::string attrText3;
    std::string attrText4;

    CalcValue() : realValue(0) {}
    // Inline: temporaries are made and dropped for every operand, and few hold an object.
    ~CalcValue() {
        if (object != nullptr) releaseObject(object);
    }
    CalcValue(const CalcValue&) = delete;
    CalcValue& operator=(const CalcValue&) = delete;
};

const char* typeName(int32_t type);
// The host texts; out of line, as few values have any.
[[gnu::noinline]] void copyHostTexts(CalcValue& target, const CalcValue& source);
// Sets hostTexts from the texts, after they were filled.
void noteHostTexts(CalcValue& value);
// Everything but the type and the payload: quality, timestamp and the host's attributes.
// Always inline: numeric assignments copy them on every pass, in the code's loop, which is too
// large for the compiler to inline anything there by itself.
[[gnu::always_inline]] inline void copyAttributes(CalcValue& target, const CalcValue& source) {
    target.level = source.level;
    target.ownStatus = source.ownStatus;
    target.levelStatus = source.levelStatus;
    target.recordId = source.recordId;
    target.fieldTag = source.fieldTag;
    target.recordAux = source.recordAux;
    target.timestamp = source.timestamp;
    target.attrLong2 = source.attrLong2;
    target.attrLong1 = source.attrLong1;
    if ((source.hostTexts | target.hostTexts) != 0) [[unlikely]] copyHostTexts(target, source);
}
// A text's or an object's copy, which owns what it holds; copyValue's out-of-line part.
void copyOwnedPayload(CalcValue& target, const CalcValue& source);
// Every field but the written flag. Always inline for a number, a date or Null: the code copies
// values on every pass (assignments, moves, the generic forms' operands).
[[gnu::always_inline]] inline void copyValue(CalcValue& target, const CalcValue& source) {
    if (source.type == Character || source.type == Object) [[unlikely]] {
        return copyOwnedPayload(target, source);
    }
    target.type = source.type;
    copyAttributes(target, source);
    target.realValue = source.realValue;  // the whole payload slot, whichever number it holds
}
// Null, with quality, timestamp and attributes left as they were.
void makeNull(CalcValue& value);
// The quality of every literal.
void markConstant(CalcValue& value);
// Takes a reference on object (may be null) and drops the one held before.
void setObject(CalcValue& value, IDispatch* object);

// Truth of comparisons and conditions: only True satisfies a condition.
enum Truth : int32_t { False = 0, True = 1, Unknown = 2 };

// Always inline: every arithmetic result takes its status from its level, and the code's loop
// is too large for the compiler to inline it there by itself. The statuses of levels -1, 0 and
// 1 are packed in one word, so the mapping is shifts and no load.
[[gnu::always_inline]] inline int16_t statusFromLevel(int16_t level) {
    constexpr uint64_t kPacked = static_cast<uint16_t>(kStatusNoStatus) |
                                 uint64_t{static_cast<uint16_t>(kStatusGood)} << 16 |
                                 uint64_t{static_cast<uint16_t>(kStatusSuspect)} << 32;
    const auto index = static_cast<uint32_t>(level - kLevelNoLevel);
    return index < 3 ? static_cast<int16_t>(kPacked >> (index * 16)) : kStatusBad;
}
int16_t levelFromStatus(int16_t status);
inline int16_t statusOf(const CalcValue& value) {
    return value.levelStatus != 0 ? statusFromLevel(value.level) : value.ownStatus;
}
inline void setStatus(CalcValue& value, int16_t status) {
    value.ownStatus = status;
    value.levelStatus = 0;
}
// The level, and the status it maps to.
inline void setLevelAndItsStatus(CalcValue& value, int16_t level) {
    value.level = level;
    value.levelStatus = 1;
}
// The quality merge of two-operand arithmetic: the worse level, and the status of that level.
void combineQuality(CalcValue& target, const CalcValue& other);

// True when every character is the blank (32); the empty text is blank.
bool isBlank(const std::string& text);

// Conversions in place. Those that can fail answer the code of the error (Success when done)
// and leave the value as it was, so that the caller can name its text or type in the message.
void toText(CalcValue& value);
// A blank text gives Null; InvalidRealValue otherwise when the text is no number.
Errors textToReal(CalcValue& value);
Errors textToTimestamp(CalcValue& value);
// For comparisons: a text from a field is read with the format of other's field.
Errors textToInteger(CalcValue& value, const CalcValue& other);
// ExpectingTypeExpression (expected "INT") for a date or an object.
Errors toInteger(CalcValue& value);

#endif
