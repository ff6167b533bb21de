#include "catalogue/tag_writes.h"

#include <cmath>
#include <limits>

namespace {

constexpr int32_t kFirstFreeId = 2000;
constexpr int16_t kIdTaken = -6;

// The next free id after `id`; false when there is none.
bool nextFreeId(int32_t& id) {
    NXTFREE(0, &id);
    return id > 0;
}

}  // namespace

int32_t textLength(const std::string& text) {
    constexpr size_t kLongest = std::numeric_limits<int16_t>::max();
    return static_cast<int32_t>(text.size() < kLongest ? text.size() : kLongest);
}

int32_t fieldTagOf(int16_t number) {
    // Through unsigned: a number read as "no value" (negative) still makes a tag, which the
    // server then refuses, instead of a shift of a negative number.
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint16_t>(number)) << 16);
}

bool fieldTagFrom(int32_t fieldRecord, int32_t& tag, ERRSTAT& status) {
    int16_t number = 0;
    DB2SHRT(fieldRecord, kFieldNumberTag, &number, &status);
    if (status.err != 0) return false;
    tag = fieldTagOf(number);
    return true;
}

Creation createRecord(int32_t definition, const std::string& name, int32_t& id,
                      ERRSTAT& status) {
    id = kFirstFreeId;
    if (!nextFreeId(id)) return Creation::NoFreeId;
    for (;;) {
        CREATEREC(id, definition, name.c_str(), textLength(name), &status);
        if (status.err != kIdTaken) return status.err == 0 ? Creation::Created : Creation::Failed;
        // A search that offers the id just refused again would offer it for ever.
        const int32_t taken = id;
        if (!nextFreeId(id) || id == taken) return Creation::NoFreeId;
    }
}

bool decodeName(const std::string& name, int32_t& id, ERRSTAT& status) {
    DECODNAM(name.c_str(), textLength(name), &id, &status);
    return status.err == 0;
}

void writeTextValue(int32_t record, int32_t tag, const std::string& text, ERRSTAT& status) {
    const int32_t length = textLength(text);
    int32_t failedIndex = 0;
    WDBVALS(record, 1, &tag, &length, text.data(), &failedIndex, &status);
}

void writeRecordId(int32_t record, int32_t tag, int32_t id, ERRSTAT& status) {
    const int32_t length = TESSORA_LENGTH_INT32;
    int32_t failedIndex = 0;
    WDBVALS(record, 1, &tag, &length, &id, &failedIndex, &status);
}

void writeAscii(int32_t record, int32_t tag, const std::string& text, ERRSTAT& status) {
    WDBASCII(record, tag, text.c_str(), textLength(text), 0, &status);
}

void writeGraphLimit(int32_t record, int32_t tag, double value, ERRSTAT& status) {
    DUBL2DB(record, tag, value, &status);
    if (status.err == 0) return;
    const double whole = std::trunc(value);
    // NaN fails both comparisons.
    if (!(whole >= std::numeric_limits<int32_t>::min() &&
          whole <= std::numeric_limits<int32_t>::max()))
        return;
    LONG2DB(record, tag, static_cast<int32_t>(whole), &status);
}
