// The record-list walk, and the lookups through a definition's map record and field records.
#include <cstring>
#include <vector>

#include "catalogue/catalogue.h"
#include "com/export_guard.h"

namespace {

constexpr int32_t kMapDefaultFlag = 0x59210000;
constexpr int32_t kFieldPosition = 0x101D0000;
constexpr int32_t kDefaultWidth = 80;
constexpr int32_t kMapBatch = 10;
constexpr int32_t kFieldInfoOffset = 20;

// The first map of the batch flagged as its definition's default, or 0.
int32_t flaggedDefault(const int32_t* ids, int32_t count) {
    // Each id gets a fresh status, so a map whose flag cannot be read is passed over and the next
    // one is still tried.
    for (int32_t i = 0; i < count; ++i) {
        ERRSTAT status{};
        int16_t flag = 0;
        DB2SHRT(ids[i], kMapDefaultFlag, &flag, &status);
        if (status.err == 0 && flag != 0) return ids[i];
    }
    return 0;
}

}  // namespace

// Hands the list to the callback in batches until the callback returns false or a batch comes back
// short. The callback must accept a count of 0, and the ids it gets are overwritten by the next
// batch.
void walkRecordList(int32_t kind, int32_t record, int32_t a, const int32_t* filter,
                    int32_t batchSize,
                    const std::function<bool(const int32_t* ids, int32_t count)>& batch) {
    const bool longNames = usesLongNames();
    std::vector<int32_t> ids(static_cast<size_t>(batchSize));
    // Kept outside the loop and passed by address, so each request carries on from where the one
    // before left it.
    int32_t cursor = 0;
    for (;;) {
        int32_t count = 0;
        (longNames ? GETRECORDLIST_LNAME : GETRECORDLIST)(kind, record, a, 1, 0, filter,
                                                          batchSize, &cursor, ids.data(), 0, 0,
                                                          0, &count);
        // A count the buffer cannot hold is the server's fault: the buffer is all there is.
        if (count < 0) count = 0;
        if (count > batchSize) count = batchSize;
        // With a batch size of 10, 23 records arrive as 10, 10 and 3; 20 records arrive as 10, 10
        // and a final empty batch.
        if (!batch(ids.data(), count) || count != batchSize) return;
    }
}

int32_t mapDefinitionRecord() {
    ERRSTAT status{};
    int32_t id = 0;
    DECODNAM("AtMapDef", 8, &id, &status);
    return status.err != 0 || id <= 0 ? 0 : id;
}

void walkMapsOf(int32_t definition,
                const std::function<bool(const int32_t* ids, int32_t count)>& batch) {
    const int32_t maps = mapDefinitionRecord();
    if (maps == 0) return;
    // The mask keeps the low 20 bits of the definition's id: 0x212345 is matched as 0x12345.
    const int32_t filter[9] = {0, 0, 0, 0, 1, kMapDefinitionField, 1, 0, definition & 0xFFFFF};
    walkRecordList(2, maps, 0, filter, kMapBatch, batch);
}

// A batch of one is taken without reading its flag; a larger one must hold a flagged map.
// Returning false stops the walk at the first find, and 0 means none was found.
int32_t findMapRecord(int32_t definition) {
    int32_t found = 0;
    walkMapsOf(definition, [&](const int32_t* ids, int32_t count) {
        found = count == 1 ? ids[0] : flaggedDefault(ids, count);
        return found == 0;
    });
    return found;
}

// Goes from the field record's number to that field's position in the record, then to the record
// id stored at that position under tagBase. Any failed read gives 0.
int32_t fieldSelectRecord(int32_t record, int32_t fieldRecord, int32_t tagBase) {
    ERRSTAT status{};
    int16_t number = 0;
    DB2SHRT(fieldRecord, kFieldNumberTag, &number, &status);
    if (status.err != 0) return 0;
    int16_t position = 0;
    // Only the low ten bits are merged, so the number cannot alter the base tag: 0x25 gives
    // 0x101D0025.
    DB2SHRT(record, kFieldPosition | (number & 0x3FF), &position, &status);
    if (status.err != 0) return 0;
    int32_t selected = 0;
    DB2REID(record, tagBase | static_cast<int32_t>(position), &selected, &status);
    return status.err != 0 ? 0 : selected;
}

int32_t fieldWidth(int32_t record, int32_t tag) {
    ERRSTAT status{};
    int32_t outs[7] = {};
    FLDINFO(record, tag, &outs[0], &outs[1], &outs[2], &outs[3], &outs[4], &outs[5], &outs[6],
            &status);
    return status.err != 0 ? kDefaultWidth : (outs[1] & 0xFFFF);
}

ZENTREL_EXPORT void lookup_record_and_field(const char* text, int32_t* record, int32_t* fieldTag,
                                            int32_t* fieldInfo) {
    runGuarded([&] {
        // Results gather in locals, so null text or a failed decode still overwrites the caller's
        // outputs.
        int32_t recordId = 0, tag = 0, info = 0;
        if (text != nullptr) {
            ERRSTAT status{};
            DECODRAF(text, static_cast<int32_t>(std::strlen(text)), &recordId, &tag, &status);
            if (status.err != 0) {
                recordId = 0;
            } else {
                uint8_t block[120] = {};
                int32_t out = 0;
                FIELDDEFNINFO(recordId, tag, -1, block, &out, &status);
                // When this lookup fails, info stays 0 but the decoded record and tag are still
                // returned.
                if (status.err == 0) std::memcpy(&info, block + kFieldInfoOffset, sizeof info);
            }
        }
        if (record != nullptr) *record = recordId;
        if (fieldTag != nullptr) *fieldTag = tag;
        if (fieldInfo != nullptr) *fieldInfo = info;
    });
}
