// The stand-in's value conversions between field texts and integers. Fields have no formats
// of their own here yet, so every field reads and writes plain decimal integers.
#include <cstdio>
#include <cstring>

#include "tessora_api.h"

namespace {

bool isBlank(char c) { return c == ' '; }

// A decimal integer, blanks allowed around it; false when there is none or it overflows.
bool parseDecimal(const char* text, int32_t length, int32_t* value) {
    int32_t i = 0;
    while (i < length && isBlank(text[i])) ++i;
    bool negative = false;
    if (i < length && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    const int32_t firstDigit = i;
    int64_t number = 0;
    while (i < length && text[i] >= '0' && text[i] <= '9') {
        number = number * 10 + (text[i++] - '0');
        if (number > int64_t{INT32_MAX} + 1) return false;
    }
    if (i == firstDigit) return false;
    while (i < length && isBlank(text[i])) ++i;
    if (i != length) return false;
    if (negative) number = -number;
    if (number > INT32_MAX) return false;
    *value = static_cast<int32_t>(number);
    return true;
}

void setStatus(ERRSTAT* st, int16_t code) {
    if (st != nullptr) *st = ERRSTAT{code, 0, {0, 0}};
}

constexpr int16_t kBadValue = -3;
constexpr int16_t kBufferTooSmall = -4;

}  // namespace

extern "C" {

void ASCII2LONG(const char* text, int32_t length, int32_t base, int32_t* value, int8_t* error) {
    int32_t number = TESSORA_NO_VALUE;
    const bool ok = text != nullptr && base == 10 && parseDecimal(text, length, &number);
    if (value != nullptr) *value = ok ? number : TESSORA_NO_VALUE;
    if (error != nullptr) *error = ok ? 0 : 1;
}

void ASCIIDB2I(int32_t /*rec*/, int32_t /*tag*/, const char* text, int32_t length, int32_t* value,
               ERRSTAT* st) {
    int32_t number = TESSORA_NO_VALUE;
    const bool ok = text != nullptr && parseDecimal(text, length, &number);
    if (value != nullptr) *value = ok ? number : TESSORA_NO_VALUE;
    setStatus(st, ok ? 0 : kBadValue);
}

void I2ASCIIDB(int32_t /*rec*/, int32_t /*tag*/, int32_t value, char* text, int32_t size,
               int16_t* length, ERRSTAT* st) {
    char digits[16];
    const int written = std::snprintf(digits, sizeof digits, "%d", value);
    if (text == nullptr || written > size) {
        if (length != nullptr) *length = 0;
        setStatus(st, kBufferTooSmall);
        return;
    }
    std::memcpy(text, digits, static_cast<size_t>(written));
    if (length != nullptr) *length = static_cast<int16_t>(written);
    setStatus(st, 0);
}

}  // extern "C"
