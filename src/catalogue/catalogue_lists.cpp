// The catalogue lists a configuration tool fills its pick lists from: the tags of a
// definition, the fields of a record's definition, value formats with units and plant areas,
// the history repositories, and the definitions tags are created under. The walks keep status
// blocks of their own: a failure inside one ends that list quietly with what it read.
#include <cstring>
#include <string>
#include <vector>

#include "catalogue/catalogue.h"
#include "com/export_guard.h"
#include "platform/ole_auto.h"

namespace {

using Names = std::vector<std::string>;

constexpr const char* kNodeAndRecordRequired = "Node Name and Record Name Required.";
constexpr int32_t kRecordName = 0x10020000;
constexpr int32_t kFieldCount = 0x100B0000;
constexpr int32_t kFieldRecords = 0x10160000;
constexpr int32_t kFieldSplit = 0x10130000;
constexpr int32_t kSelectCount = 0x10060000;
constexpr int32_t kSelectTexts = 0x10080000;
constexpr int32_t kBranchCount = 0x68300000;
constexpr int32_t kBranchNames = 0x68310000;
constexpr int32_t kBranchDefinitions = 0x68330000;
constexpr int32_t kMapDefaultFlag = 0x59210000;
constexpr int32_t kListBatch = 10;
constexpr int32_t kFormatBatch = 1000;
constexpr int32_t kLengthInt32 = -1;
constexpr int32_t kLengthInt16 = -3;

int32_t decodedName(const char* name, int32_t length, ERRSTAT& status) {
    int32_t id = 0;
    DECODNAM(name, length, &id, &status);
    return id;
}

int32_t decodedName(const std::string& name, ERRSTAT& status) {
    return decodedName(name.c_str(), static_cast<int32_t>(name.size()), status);
}

// A fixed record of the server, or 0 when it has none.
int32_t fixedRecord(const char* name) {
    ERRSTAT status{};
    const int32_t id = decodedName(name, static_cast<int32_t>(std::strlen(name)), status);
    return status.err != 0 || id <= 0 ? 0 : id;
}

// Reads one field of each record (one (record, tag) pair each) with one length code; false
// when the client library refuses. `read` gets the count it reports, clamped to the pairs.
bool readEach(const int32_t* records, int32_t count, int32_t tag, int32_t length, void* values,
              int32_t* read = nullptr) {
    std::vector<int32_t> pairs(static_cast<size_t>(count) * 2);
    for (int32_t i = 0; i < count; ++i) {
        pairs[static_cast<size_t>(i) * 2] = records[i];
        pairs[static_cast<size_t>(i) * 2 + 1] = tag;
    }
    const std::vector<int32_t> lengths(static_cast<size_t>(count), length);
    int16_t reported = 0;
    ERRSTAT status{};
    MRDBVALS(count, pairs.data(), lengths.data(), values, &reported, &status);
    if (read != nullptr) *read = reported < 0 ? 0 : (reported > count ? count : reported);
    return status.err == 0;
}

// Appends the names of the records, in order; none when they cannot be read.
void appendNames(const int32_t* records, int32_t count, Names& names, bool anyWhiteSpace = false,
                 bool byReadCount = false) {
    if (count <= 0) return;
    std::vector<char> slots(static_cast<size_t>(count) * kNameSlot);
    int32_t read = 0;
    if (!readEach(records, count, kRecordName, kNameSlot, slots.data(), &read)) return;
    const int32_t listed = byReadCount ? read : count;
    for (int32_t i = 0; i < listed; ++i) {
        names.push_back(nameFromSlot(slots.data() + static_cast<size_t>(i) * kNameSlot,
                                     anyWhiteSpace));
    }
}

void listDefinedRecords(int32_t definition, Names& names) {
    if (definition <= 0) return;
    walkRecordList(2, definition, 0, nullptr, kListBatch, [&](const int32_t* ids, int32_t count) {
        appendNames(ids, count, names);
        return true;
    });
}

// The texts of `count` slots of width + 2 bytes of a repeat-area text field, in order; none
// when they cannot be read.
void appendSlotTexts(int32_t record, int32_t tag, int32_t count, int32_t width, Names& texts) {
    const int32_t slot = width + 2;
    std::vector<char> buffer(static_cast<size_t>(count) * static_cast<size_t>(slot));
    int32_t read = 0;
    ERRSTAT status{};
    RDBOCCS(record, tag, 1, count, slot, buffer.data(), &read, &status);
    if (status.err != 0) return;
    for (int32_t i = 0; i < count; ++i) {
        texts.push_back(textFromSlot(buffer.data() + static_cast<size_t>(i) * slot,
                                     static_cast<size_t>(width)));
    }
}

// A 16-bit field; false when it cannot be read.
bool shortField(int32_t record, int32_t tag, int16_t& value) {
    ERRSTAT status{};
    DB2SHRT(record, tag, &value, &status);
    return status.err == 0;
}

// The field records of a definition whose split value is on the side the selector asks for.
// A definition whose field count cannot be read leaves its code in `status`.
std::vector<int32_t> selectedFieldRecords(int32_t definition, int32_t selector,
                                          ERRSTAT& status) {
    int16_t fields = 0;
    const int32_t countTag = kFieldCount;
    const int32_t countLength = kLengthInt16;
    int32_t errorIndex = 0;
    RDBVALS(definition, 1, &countTag, &countLength, &fields, &errorIndex, &status);
    if (status.err != 0 || fields <= 0) return {};
    const size_t n = static_cast<size_t>(fields);
    std::vector<int32_t> records(n);
    std::vector<int16_t> splits(n);
    const int32_t tags[2] = {kFieldRecords, kFieldSplit};
    const int32_t lengths[2] = {kLengthInt32, kLengthInt16};
    void* buffers[2] = {records.data(), splits.data()};
    int32_t read = 0;
    ERRSTAT own{};
    MRDBOCCS(definition, 2, tags, lengths, 1, fields, buffers, &read, &errorIndex, &own);
    if (own.err != 0) return {};
    const bool upper = (selector & 0xFFFF) != 0;
    std::vector<int32_t> kept;
    for (size_t j = 0; j < n; ++j) {
        if (upper == (splits[j] > 0)) kept.push_back(records[j]);
    }
    return kept;
}

void listFieldNames(int32_t record, int32_t selector, ERRSTAT& status, Names& names) {
    const int32_t definition = RECTYPEOK(record, -4) == 0 ? DEFINID(record) : record;
    const std::vector<int32_t> kept = selectedFieldRecords(definition, selector, status);
    appendNames(kept.data(), static_cast<int32_t>(kept.size()), names, true, true);
}

void listFormatNames(int32_t definition, int32_t fieldRecord, Names& names) {
    if (fieldRecord <= 0) return;
    const int32_t select = fieldSelectRecord(definition, fieldRecord, kSelectTagBase);
    if (select <= 0) return;
    int32_t formats = 0;
    NXTDFREC(0, definition, &formats);
    if (formats <= 0) return;
    int16_t number = 0;
    if (!shortField(select, kFieldNumberTag, number)) number = 0;
    const int32_t filter[9] = {0, 0, 0, 0, 0, static_cast<int32_t>(number) << 16, 1, 0, 0};
    walkRecordList(7, formats, 1, filter, kFormatBatch, [&](const int32_t* ids, int32_t count) {
        appendNames(ids, count, names);
        return true;
    });
}

void listSelectTexts(int32_t definition, int32_t fieldRecord, Names& texts) {
    if (fieldRecord <= 0) return;
    const int32_t select = fieldSelectRecord(definition, fieldRecord, kSelectTagBase);
    if (select <= 0) return;
    int16_t count = 0;
    if (!shortField(select, kSelectCount, count) || count <= 0) return;
    appendSlotTexts(select, kSelectTexts, count, fieldWidth(select, kSelectTexts | 1), texts);
}

void listBranches(Names& definitions, Names& branches) {
    const int32_t table = fixedRecord("QX_TagsBranch");
    if (table == 0) return;
    int16_t count = 0;
    if (!shortField(table, kBranchCount, count) || count <= 0) return;
    appendSlotTexts(table, kBranchNames, count, fieldWidth(table, kBranchNames | 1), branches);
    // As many ids as the table has branches, however many that is.
    std::vector<int32_t> ids(static_cast<size_t>(count));
    int32_t read = 0;
    ERRSTAT status{};
    RDBOCCS(table, kBranchDefinitions, 1, count, kLengthInt32, ids.data(), &read, &status);
    if (status.err == 0) appendNames(ids.data(), count, definitions);
}

void listMappedDefinitions(Names& definitions) {
    const int32_t maps = mapDefinitionRecord();
    if (maps == 0) return;
    const int32_t filter[9] = {0, 0, 0, 0, 1, kMapDefaultFlag, 1, 0, 1};
    walkRecordList(2, maps, 0, filter, kListBatch, [&](const int32_t* ids, int32_t count) {
        if (count <= 0) return true;
        std::vector<int32_t> mapped(static_cast<size_t>(count));
        if (readEach(ids, count, kMapDefinitionField, kLengthInt32, mapped.data())) {
            appendNames(mapped.data(), count, definitions);
        }
        return true;
    });
}

// The lists whose third argument names a record: required with the node, and decoded once
// the server is chosen; a name that does not decode ends the call with the client's message.
template <class Work>
VARIANT recordCall(VARIANT* node, VARIANT* record, const Work& work) {
    return catalogueCall(node, [&](CatalogueCall& call) {
        const std::string name = textArgument(record);
        if (!call.require({&call.node, &name}, kNodeAndRecordRequired)) return;
        if (!call.chooseServer()) return;
        const int32_t id = decodedName(name, call.status);
        if (call.status.err == 0) work(call, id);
    });
}

void setEmpty(VARIANT* out) {
    if (out != nullptr) VariantInit(out);
}

void setFalse(VARIANT* out) {
    if (out != nullptr) *out = booleanValue(0);
}

void setTrue(VARIANT* out) {
    if (out != nullptr) *out = booleanValue(-1);
}

// The value format, units, plant-area, graph-maximum and graph-minimum fields of a map.
constexpr int32_t kFormatMapFields[5] = {0x59060000, 0x59030000, 0x59260000, 0x59040000,
                                         0x59050000};

}  // namespace

ZENTREL_EXPORT VARIANT TessoraTagList(VARIANT* node, VARIANT*, VARIANT* definition) {
    return recordCall(node, definition, [](CatalogueCall& call, int32_t id) {
        Names names;
        listDefinedRecords(id, names);
        stringsToVariant(names, &call.result);
    });
}

ZENTREL_EXPORT VARIANT TessoraRepositoryList(VARIANT* node, VARIANT*, VARIANT* record) {
    return recordCall(node, record, [](CatalogueCall& call, int32_t) {
        Names names;
        listDefinedRecords(fixedRecord("DiskHistoryDef"), names);
        stringsToVariant(names, &call.result);
    });
}

ZENTREL_EXPORT VARIANT TessoraFieldList2(VARIANT* node, VARIANT*, VARIANT* record,
                                         int32_t selector) {
    return recordCall(node, record, [selector](CatalogueCall& call, int32_t id) {
        Names names;
        listFieldNames(id, selector, call.status, names);
        stringsToVariant(names, &call.result);
    });
}

ZENTREL_EXPORT VARIANT TessoraFieldList(VARIANT* node, VARIANT* reserved, VARIANT* record) {
    return TessoraFieldList2(node, reserved, record, 0);
}

ZENTREL_EXPORT VARIANT TessoraFormatList(VARIANT* node, VARIANT*, VARIANT* definition,
                                         VARIANT* units, VARIANT* plantAreas,
                                         VARIANT* hasGraphMaximum, VARIANT* hasGraphMinimum) {
    setEmpty(units);
    setEmpty(plantAreas);
    setFalse(hasGraphMaximum);
    setFalse(hasGraphMinimum);
    return recordCall(node, definition, [&](CatalogueCall& call, int32_t id) {
        Names formats, unitTexts, areaTexts;
        const int32_t map = findMapRecord(id);
        if (map > 0) {
            int32_t fields[5] = {};
            const int32_t lengths[5] = {kLengthInt32, kLengthInt32, kLengthInt32, kLengthInt32,
                                        kLengthInt32};
            int32_t errorIndex = 0;
            RDBVALS(map, 5, kFormatMapFields, lengths, fields, &errorIndex, &call.status);
            if (call.status.err == 0) {
                listFormatNames(id, fields[0], formats);
                listSelectTexts(id, fields[1], unitTexts);
                listSelectTexts(id, fields[2], areaTexts);
                if (fields[4] > 0) setTrue(hasGraphMinimum);
                if (fields[3] > 0) setTrue(hasGraphMaximum);
            }
        }
        stringsToVariant(formats, &call.result);
        stringsToVariant(unitTexts, units);
        stringsToVariant(areaTexts, plantAreas);
    });
}

ZENTREL_EXPORT VARIANT TessoraTagDefinitions(VARIANT* node, VARIANT*, VARIANT* branches) {
    return catalogueCall(node, [&](CatalogueCall& call) {
        if (!call.require({&call.node}, nullptr)) return;
        if (!call.chooseServer()) return;
        Names definitions, branchNames;
        listBranches(definitions, branchNames);
        if (definitions.empty()) listMappedDefinitions(definitions);
        stringsToVariant(definitions, &call.result);
        stringsToVariant(branchNames, branches);
    });
}
