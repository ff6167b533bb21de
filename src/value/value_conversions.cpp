// Conversions of a value to and from text, and to an integer. Texts are in the thread's ANSI
// code page; numbers are written and read the same way whatever locale the host has set.
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "base/c_numbers.h"
#include "com/bstr_text.h"
#include "value/calc_value.h"
#include "platform/ole_auto.h"
#include "tessora_api.h"

namespace {

constexpr int32_t kFieldTextSize = 600;

std::string integerText(const CalcValue& value) {
    if (value.recordId == 0) return std::to_string(value.intValue);
    // The field's own display format, through the historian client.
    char buffer[kFieldTextSize];
    int16_t length = 0;
    ERRSTAT status{};
    I2ASCIIDB(value.recordId, value.fieldTag, value.intValue, buffer, kFieldTextSize, &length,
              &status);
    if (status.err != 0) return std::string();
    int32_t used = length < 0 ? 0 : (length >= kFieldTextSize ? kFieldTextSize - 1 : length);
    while (used > 0 && buffer[used - 1] == ' ') --used;
    return std::string(buffer, static_cast<size_t>(used));
}

// "%g" as the C locale writes it.
std::string realText(double number) {
    char buffer[64];
    const auto written =
        std::to_chars(buffer, buffer + sizeof buffer, number, std::chars_format::general, 6);
    return std::string(buffer, written.ptr);
}

std::string timestampText(double date) {
    BstrHolder text;
    if (VarBstrFromDate(date, LOCALE_USER_DEFAULT, 0, text.out()) != S_OK) {
        return "Invalid DateTime";
    }
    return ansiFromBstr(text.get());
}

bool isScanSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The text as "%le%c" reads it: one number that ends the text, blanks before it allowed.
bool scanReal(const std::string& text, double& number) {
    const char* start = text.c_str();
    while (isScanSpace(*start)) ++start;
    if (*start == '\0') return false;
    char* end = nullptr;
    number = strtodC(start, &end);
    return end != start && *end == '\0';
}

bool scanInteger(const std::string& text, int32_t& number) {
    int8_t error = 0;
    ASCII2LONG(text.data(), static_cast<int32_t>(text.size()), 10, &number, &error);
    return error == 0;
}

}  // namespace

bool isBlank(const std::string& text) {
    for (char c : text) {
        if (c != ' ') return false;
    }
    return true;
}

void toText(CalcValue& value) {
    switch (value.type) {
    case Integer: value.textValue = integerText(value); break;
    // A real from a field is written like any other real: the client has no real formats.
    case Real: case Real4: value.textValue = realText(value.realValue); break;
    case Character: break;
    case TimestampValue: value.textValue = timestampText(value.realValue); break;
    default: value.textValue.clear(); break;
    }
    value.type = Character;
}

Errors textToReal(CalcValue& value) {
    if (isBlank(value.textValue)) {
        makeNull(value);
        return Success;
    }
    double number = 0;
    if (!scanReal(value.textValue, number)) return InvalidRealValue;
    value.type = Real;
    value.realValue = number;
    return Success;
}

Errors textToTimestamp(CalcValue& value) {
    if (isBlank(value.textValue)) {
        makeNull(value);
        return Success;
    }
    BstrHolder wide(bstrFromAnsi(value.textValue.data(), value.textValue.size()));
    DATE date = 0;
    if (wide.get() == nullptr ||
        VarDateFromStr(wide.get(), LOCALE_USER_DEFAULT, 0, &date) != S_OK) {
        return InvalidTimestampValue;
    }
    value.type = TimestampValue;
    value.realValue = date;
    return Success;
}

Errors textToInteger(CalcValue& value, const CalcValue& other) {
    int32_t number = 0;
    bool read = false;
    if (value.recordId != 0) {
        // The text came from a field: read it with the format of the other operand's field.
        value.recordId = 0;
        ERRSTAT status{};
        ASCIIDB2I(other.recordId, other.fieldTag, value.textValue.data(),
                  static_cast<int32_t>(value.textValue.size()), &number, &status);
        read = status.err == 0;
    } else {
        read = scanInteger(value.textValue, number);
    }
    if (!read || number == INT32_MIN) return InvalidIntegerValue;
    value.type = Integer;
    value.intValue = number;
    return Success;
}

Errors toInteger(CalcValue& value) {
    switch (value.type) {
    case Integer: case NullValue: return Success;
    case Real: case Real4: {
        const double truncated = std::trunc(value.realValue);
        const bool fits = truncated >= -2147483648.0 && truncated <= 2147483647.0;
        value.intValue = fits ? static_cast<int32_t>(truncated) : INT32_MIN;
        value.recordId = 0;
        value.type = Integer;
        return Success;
    }
    case Character: {
        int32_t number = 0;
        if (!scanInteger(value.textValue, number) || number == INT32_MIN) {
            return InvalidIntegerValue;
        }
        value.type = Integer;
        value.intValue = number;
        return Success;
    }
    default: return ExpectingTypeExpression;
    }
}
