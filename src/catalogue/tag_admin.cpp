// Creating a tag of any definition that has a map record, and deleting a record.
#include <string>

#include "catalogue/admin_frame.h"
#include "catalogue/catalogue.h"
#include "catalogue/tag_writes.h"
#include "com/export_guard.h"
#include "zentrel/zentrel.h"

namespace {

constexpr int16_t kNameTooLong = -10;

// The map entries a new tag's fields are found through, in the order RDBVALS reads them.
enum MapEntry { kValue, kDescription, kUnits, kPlantArea, kGraphMaximum, kGraphMinimum, kEntries };
constexpr int32_t kMapTags[kEntries] = {0x59060000, 0x59020000, 0x59030000,
                                        0x59260000, 0x59040000, 0x59050000};
constexpr int32_t kRepositoryEntry = 0x590B0000;

// The repeat areas of a definition that link its fields to one another.
constexpr int32_t kFieldOrder = 0x101D0000;
constexpr int32_t kFieldRecord = 0x10160000;
constexpr int32_t kRepositoryLink = 0x10240000;
constexpr int32_t kRepositoryIdLink = 0x102F0000;
constexpr int16_t kRepositoryOn = 2;
constexpr int16_t kRepositoryNamed = 1;

struct NewTag {
    std::string definition, name, description, valueFormat, repository, units, plantArea;
    double graphMinimum = 0.0, graphMaximum = 0.0;
};

// A short of a definition's repeat area at an occurrence. A negative occurrence (a "no value"
// read before it) would clobber the field number in the tag: it reads nothing.
bool readOccurrence(int32_t definition, int32_t tag, int32_t occurrence, int16_t& value,
                    ERRSTAT& status) {
    if (occurrence < 0) return false;
    DB2SHRT(definition, tag | occurrence, &value, &status);
    return status.err == 0;
}

// The tag of the field a definition's field-record entry at an occurrence describes.
bool linkedFieldTag(int32_t definition, int32_t occurrence, int32_t& tag, ERRSTAT& status) {
    if (occurrence < 0) return false;
    int32_t fieldRecord = 0;
    DB2REID(definition, kFieldRecord | occurrence, &fieldRecord, &status);
    return status.err == 0 && fieldTagFrom(fieldRecord, tag, status);
}

// The map's repository entry names a field of the definition, which is set to 2; the field
// the definition links to it is set to 1, and the field linked to that one receives the
// repository's record id.
void assignRepository(const std::string& repository, int32_t map, int32_t record,
                      int32_t definition) {
    ERRSTAT status{};
    int32_t repositoryId = 0, entryField = 0;
    int16_t number = 0;
    if (!decodeName(repository, repositoryId, status) || repositoryId <= 0) return;
    DB2REID(map, kRepositoryEntry, &entryField, &status);
    if (status.err != 0) return;
    DB2SHRT(entryField, kFieldNumberTag, &number, &status);
    if (status.err != 0) return;
    SHRT2DB(record, fieldTagOf(number), kRepositoryOn, &status);

    int16_t a = 0, b = 0, t = 0;
    if (!readOccurrence(definition, kFieldOrder, number & 0x3FF, a, status) ||
        !readOccurrence(definition, kRepositoryLink, a, b, status) ||
        !readOccurrence(definition, kFieldOrder, b & 0x3FF, t, status))
        return;
    int16_t d = 0, e = 0;
    readOccurrence(definition, kRepositoryIdLink, t, d, status);
    int32_t tag = 0;
    if (readOccurrence(definition, kFieldOrder, d & 0x3FF, e, status) &&
        linkedFieldTag(definition, e, tag, status))
        REID2DB(record, tag, repositoryId, &status);
    if (linkedFieldTag(definition, t, tag, status)) SHRT2DB(record, tag, kRepositoryNamed, &status);
}

// The tag under which a map entry's field is written in the new record. A failed lookup skips
// the field and leaves its code for the next write to overwrite.
bool targetOf(int32_t entry, int32_t& tag, ERRSTAT& status) {
    return entry > 0 && fieldTagFrom(entry, tag, status);
}

void writeValueFormat(const NewTag& tag, int32_t record, int32_t definition, int32_t entry,
                      ERRSTAT& status) {
    if (entry <= 0) return;
    const int32_t formatField = fieldSelectRecord(definition, entry, kSelectTagBase);
    int32_t target = 0, format = 0;
    if (formatField <= 0 || !fieldTagFrom(formatField, target, status)) return;
    if (decodeName(tag.valueFormat, format, status)) writeRecordId(record, target, format, status);
}

void writeFields(const NewTag& tag, int32_t record, int32_t definition, int32_t map,
                 const int32_t (&entries)[kEntries], ERRSTAT& status) {
    int32_t target = 0;
    writeValueFormat(tag, record, definition, entries[kValue], status);
    if (!tag.description.empty() && targetOf(entries[kDescription], target, status))
        writeTextValue(record, target, tag.description, status);
    if (!tag.repository.empty()) assignRepository(tag.repository, map, record, definition);
    if (targetOf(entries[kGraphMinimum], target, status))
        writeGraphLimit(record, target, tag.graphMinimum, status);
    if (targetOf(entries[kGraphMaximum], target, status))
        writeGraphLimit(record, target, tag.graphMaximum, status);
    if (targetOf(entries[kPlantArea], target, status))
        writeAscii(record, target, tag.plantArea, status);
    if (targetOf(entries[kUnits], target, status)) writeAscii(record, target, tag.units, status);
}

// Each step that fails goes on to the final status test, which reads the code of the last
// call made with the export's block.
void createTag(CatalogueCall& call, const NewTag& tag) {
    ERRSTAT& status = call.status;
    int32_t definition = 0, record = 0;
    if (!chooseAdminServer(call) || !decodeName(tag.definition, definition, status)) return;
    switch (createRecord(definition, tag.name, record, status)) {
    case Creation::NoFreeId: return call.answer("No free record ID.");
    case Creation::Failed: return;
    case Creation::Created: break;
    }
    // Usable from here on, before any field is written: nothing later undoes the record.
    MAKUSABL(record, &status);
    const int32_t map = findMapRecord(definition);
    int32_t entries[kEntries];
    if (map <= 0 || !readMapEntries(map, kMapTags, entries, status)) return;
    writeFields(tag, record, definition, map, entries, status);
}

}  // namespace

ZENTREL_EXPORT VARIANT TessoraCreateTag(VARIANT* node, VARIANT* /*reserved*/, VARIANT* definition,
                                        VARIANT* name, VARIANT* description, VARIANT* valueFormat,
                                        VARIANT* repository, VARIANT* units, VARIANT* plantArea,
                                        double* graphMinimum, double* graphMaximum) {
    return catalogueCall(node, [&](CatalogueCall& call) {
        const NewTag tag{textArgument(definition), textArgument(name),
                         textArgument(description), textArgument(valueFormat),
                         textArgument(repository), textArgument(units),
                         textArgument(plantArea), numberArgument(graphMinimum),
                         numberArgument(graphMaximum)};
        if (!call.require({&call.node, &tag.definition, &tag.name},
                          "Node Name, Tag Name and Record Name Required."))
            return;
        createTag(call, tag);
        if (!call.settled && call.status.err == kNameTooLong) call.answer("Tag name too long");
    });
}

ZENTREL_EXPORT VARIANT TessoraDeleteTag(VARIANT* node, VARIANT* /*reserved*/, VARIANT* record) {
    return catalogueCall(node, [&](CatalogueCall& call) {
        const std::string name = textArgument(record);
        if (!call.require({&call.node, &name}, "Node name and record name required.")) return;
        int32_t id = 0;
        if (!chooseAdminServer(call) || !decodeName(name, id, call.status)) return;
        // Deleted whatever making it unusable answered: DELETREC's code is the result.
        MAKUNUSA(id, &call.status);
        DELETREC(id, &call.status);
    });
}
