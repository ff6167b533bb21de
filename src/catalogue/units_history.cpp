// The units and history exports: a tag's value field, engineering units and history field,
// found through its definition's map record. They fill the caller's 8-bit buffers and answer
// a numeric code, never a message.
#include <algorithm>
#include <cstring>

#include "catalogue/catalogue.h"
#include "catalogue/units_history.h"
#include "com/export_guard.h"
#include "platform/afx_module.h"
#include "zentrel/zentrel.h"

namespace {

constexpr int32_t kDone = 0;
constexpr int32_t kNoServer = 1;
constexpr int32_t kTagNotDecoded = 2;
constexpr int32_t kNoMapRecord = 3;
constexpr int32_t kMapUnreadable = 4;
constexpr int32_t kNoValueField = 6;

constexpr int32_t kMapValueField = 0x59060000;
constexpr int32_t kMapUnitsField = 0x59030000;
constexpr int32_t kMapHistoryField = 0x59070000;

// The name calls take no buffer size: they are given one well past the longest name the
// client library writes, and what reaches the caller is cut to the documented bound.
constexpr size_t kNameReadSize = 256;
constexpr size_t kLongestName = ZENTREL_CATALOGUE_NAME_SIZE - 1;

int32_t textLength(const char* text) {
    return static_cast<int32_t>(std::min<size_t>(std::strlen(text), INT32_MAX));
}

int32_t tagOfFieldNumber(int32_t number) {
    return static_cast<int32_t>(static_cast<uint32_t>(number) << 16);
}

// Copies what a name call reported into `out`, never more than `longest` bytes and the NUL,
// nor more than the call could have written.
void copyReportedName(char* out, size_t longest, const char* name, int16_t reported) {
    if (out == nullptr) return;
    size_t length = reported > 0 ? static_cast<size_t>(reported) : 0;
    length = std::min({length, longest, kNameReadSize - 1});
    std::memcpy(out, name, length);
    out[length] = '\0';
}

// A record's name by the call the server's name format takes; an empty text when it fails.
void readRecordName(int32_t record, char* out, size_t longest) {
    char name[kNameReadSize] = {};
    int16_t length = 0;
    int32_t id = record;
    if (usesLongNames())
        GETNAMDB_LNAME(&id, name, &length);
    else
        GETNAMDB(&id, name, &length);
    copyReportedName(out, longest, name, length);
}

// A field's name: the long-name call whatever the server's version.
void readFieldName(int32_t record, int32_t tag, char* out) {
    char name[kNameReadSize] = {};
    int16_t length = 0;
    GETFTDB_LNAME(record, tag, name, &length);
    copyReportedName(out, kLongestName, name, length);
}

struct MapFields {
    int32_t value = 0;
    int32_t units = 0;
    int32_t history = 0;
};

bool readMapFields(int32_t map, MapFields& fields) {
    const int32_t tags[3] = {kMapValueField, kMapUnitsField, kMapHistoryField};
    const int32_t lengths[3] = {TESSORA_LENGTH_INT32, TESSORA_LENGTH_INT32,
                                TESSORA_LENGTH_INT32};
    int32_t values[3] = {};
    int32_t errorIndex = 0;
    ERRSTAT status{};
    RDBVALS(map, 3, tags, lengths, values, &errorIndex, &status);
    if (status.err != 0) return false;
    fields.value = values[0];
    fields.units = values[1];
    fields.history = values[2];
    return true;
}

// The units of `record`, from the field the map's units field record numbers; the buffer
// keeps its 64 blanks when there is none or its number cannot be read.
void readUnits(int32_t record, int32_t unitsFieldRecord, char* units) {
    if (unitsFieldRecord == 0 || units == nullptr) return;
    int32_t number = 0;
    ERRSTAT status{};
    DB2LONG(unitsFieldRecord, kFieldNumberTag, &number, &status);
    if (status.err != 0) return;
    readUnitsText(record, tagOfFieldNumber(number), units);
}

void blankUnits(char* units) {
    if (units != nullptr) std::memset(units, ' ', kUnitsWidth);
}

int32_t fieldUnitHist(const char* node, const char* tag, char* field, char* units,
                      char* historyField) {
    blankUnits(units);
    if (selectNode(node) == 1) return kNoServer;
    int32_t record = 0;
    ERRSTAT status{};
    DECODNAM(tag, textLength(tag), &record, &status);
    if (status.err != 0) return kTagNotDecoded;
    int32_t map = findMapRecord(DEFINID(record));
    if (map == 0) return kNoMapRecord;
    MapFields fields;
    if (!readMapFields(map, fields)) return kMapUnreadable;
    readUnits(record, fields.units, units);
    if (fields.value == 0) return kNoValueField;
    readRecordName(fields.value, field, kLongestName);
    if (historyField != nullptr && fields.history != 0)
        readRecordName(fields.history, historyField, kLongestName);
    return kDone;
}

// The second chance of a text that is no record name: a record-and-field reference, whose
// field is the one asked about. The reference's text is overwritten with the record's name,
// which never runs past the text the caller gave.
int32_t referenceUnitHist(char* tag, char* field, char* units, char* historyField) {
    const size_t given = std::strlen(tag);
    int32_t record = 0;
    int32_t fieldTag = 0;
    ERRSTAT status{};
    DECODRAF(tag, textLength(tag), &record, &fieldTag, &status);
    if (status.err != 0) return kTagNotDecoded;
    readFieldName(record, fieldTag, field);
    readRecordName(record, tag, std::min(given, kLongestName));
    int32_t map = findMapByValueField(DEFINID(record), fieldTag);
    if (map == 0) return kDone;
    MapFields fields;
    if (!readMapFields(map, fields)) return kMapUnreadable;
    readUnits(record, fields.units, units);
    if (historyField != nullptr && fields.history != 0)
        readRecordName(fields.history, historyField, kLongestName);
    return kDone;
}

// Runs an export's work under the module state; only running out of memory can throw, and
// it answers as a server that could not be used.
template <class Work>
int32_t unitsCall(const char* tag, Work&& work) noexcept {
    try {
        AFX_MANAGE_STATE(AfxGetStaticModuleState());
        if (tag == nullptr) return kTagNotDecoded;
        return work();
    } catch (...) {
        return kNoServer;
    }
}

}  // namespace

int32_t findMapByValueField(int32_t definition, int32_t fieldTag) {
    const int32_t fieldNumber = fieldTag >> 16;
    int32_t found = 0;
    walkMapsOf(definition, [&](const int32_t* ids, int32_t count) {
        for (int32_t i = 0; i < count && found == 0; ++i) {
            int32_t valueField = 0;
            int32_t number = 0;
            ERRSTAT readStatus{};
            DB2REID(ids[i], kMapValueField, &valueField, &readStatus);
            if (readStatus.err != 0) continue;
            DB2LONG(valueField, kFieldNumberTag, &number, &readStatus);
            if (readStatus.err == 0 && number == fieldNumber) found = ids[i];
        }
        return found == 0;
    });
    return found;
}

void readUnitsText(int32_t record, int32_t tag, char* units) {
    int16_t reported = 0;
    ERRSTAT status{};
    RDBASCII(record, tag, units, static_cast<int32_t>(kUnitsWidth), &reported, &status);
    size_t length = status.err == 0 && reported > 0 ? static_cast<size_t>(reported) : 0;
    length = std::min(length, kUnitsWidth);
    std::memset(units + length, ' ', kUnitsWidth - length);
    units[kUnitsWidth] = '\0';
}

ZENTREL_EXPORT int32_t TessoraFieldUnitHist(const char* node, int32_t /*reserved*/,
                                            const char* tag, char* field, char* units,
                                            char* historyField) {
    return unitsCall(tag, [&] { return fieldUnitHist(node, tag, field, units, historyField); });
}

ZENTREL_EXPORT int32_t TessoraFieldAndUnits(const char* node, int32_t /*reserved*/,
                                            const char* tag, char* field, char* units) {
    return unitsCall(tag, [&] { return fieldUnitHist(node, tag, field, units, nullptr); });
}

ZENTREL_EXPORT int32_t TessoraFieldUnitHist2(const char* node, int32_t /*reserved*/, char* tag,
                                             char* field, char* units, char* historyField) {
    return unitsCall(tag, [&] {
        int32_t code = fieldUnitHist(node, tag, field, units, historyField);
        if (code != kTagNotDecoded) return code;
        return referenceUnitHist(tag, field, units, historyField);
    });
}
