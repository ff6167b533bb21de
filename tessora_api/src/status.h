// The status codes the stand-in answers, and their message texts.
#ifndef TESSORA_STATUS_H
#define TESSORA_STATUS_H

#include <cstdint>

#include "tessora_api.h"

namespace tessora::status {

constexpr int16_t kOk = 0;
constexpr int16_t kNoServer = -1;
constexpr int16_t kNoRecord = -2;
constexpr int16_t kNoSuchName = -3;  // also a text that is no value of a conversion
constexpr int16_t kBufferTooSmall = -4;
constexpr int16_t kNoSuchField = -5;
constexpr int16_t kIdTaken = -6;
constexpr int16_t kNotInDefinition = -7;
constexpr int16_t kOccurrence = -8;
constexpr int16_t kDoesNotFit = -9;
constexpr int16_t kNameTooLong = -10;
constexpr int16_t kBadName = -11;
constexpr int16_t kNameInUse = -12;
constexpr int16_t kNotAValue = -13;
constexpr int16_t kRecordUsable = -14;
constexpr int16_t kSchemaRecord = -15;
constexpr int16_t kNotADefinition = -16;
constexpr int16_t kRefused = -17;
constexpr int16_t kNodeNotFound = -18;
constexpr int16_t kBadCommand = -19;
constexpr int16_t kNoPermission = -20;
constexpr int16_t kIdOutOfRange = -21;
constexpr int16_t kWrongRecordKind = -22;
constexpr int16_t kNoWriteLevel = -1023;

// The message of a code this library answers, or null for any other code.
const char* text(int32_t code);

inline void set(ERRSTAT* st, int32_t code) {
    if (st != nullptr) *st = ERRSTAT{static_cast<int16_t>(code), 0, {0, 0}};
}

}  // namespace tessora::status

#endif
