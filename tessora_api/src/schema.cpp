/*
 * Builds the records by which a server describes its own record kinds, and computes the values
 * their fields show. Two constant tables hold the content: addTo turns field entries into records
 * with a shape, and definition entries into records with a layout of field ids. To read such a
 * value, derived splits the tag into field number and occurrence and lets the record's role pick
 * the source: layout, shape or texts. Answers are worked out at each call, so they follow changes
 * to the record, and an empty optional means the value does not come from here.
 */
#include "schema.h"

#include <algorithm>
#include <iterator>

namespace tessora::schema {
namespace {

struct SchemaField {
    int32_t id;
    const char* name;
    Shape shape;
};

constexpr int32_t kRepeat = kMaxFields;

// FIELD_POSITIONS has 0 and kPositionMask where the lists have 1 and a limit, because its
// occurrence is a field number under the mask and not a place counted from 1.
const SchemaField kFields[] = {
    {kNameFieldId, "NAME", {kName, Kind::Text, 0, 0, 0, 0}},
    {11, "FIELD_COUNT", {kFieldCount, Kind::Int16, 0, 0, 0, 0}},
    {12, "FIELD_RECORDS", {kFieldRecords, Kind::Record, 0, 1, kRepeat, kFieldDef}},
    {13, "FIELD_SPLITS", {kFieldSplits, Kind::Int16, 0, 1, kRepeat, 0}},
    {14, "FIELD_POSITIONS", {kFieldPositions, Kind::Int16, 0, 0, kPositionMask, 0}},
    {15, "FIELD_SELECTS", {kFieldSelects, Kind::Record, 0, 1, kRepeat, 0}},
    {16, "FIELD_LINKS", {kFieldLinks, Kind::Int16, 0, 1, kRepeat, 0}},
    {17, "FIELD_RECORD_LINKS", {kFieldRecordLinks, Kind::Int16, 0, 1, kRepeat, 0}},
    {18, "FIELD_NUMBER", {kFieldNumber, Kind::Int16, 0, 0, 0, 0}},
    {19, "SELECT_COUNT", {kSelectCount, Kind::Int16, 0, 0, 0, 0}},
    {20, "SELECT_TEXTS", {kSelectTexts, Kind::Text, 0, 1, kMaxSelectTexts, 0}},
};

struct SchemaDefinition {
    int32_t id;
    const char* name;
    std::vector<int32_t> fields;
};

// The order of the ids is the order of places that callers count from 1: on DefinitionDef,
// FIELD_RECORDS occurrence 3 answers 12 and FIELD_COUNT answers 8.
const SchemaDefinition kDefinitions[] = {
    {kDefinitionDef, "DefinitionDef", {10, 11, 12, 13, 14, 15, 16, 17}},
    {kFieldDef, "FieldDef", {10, 18}},
    {kSelectDef, "SelectDef", {10, 19, 20}},
};

Record schemaRecord(int32_t id, const char* name, int32_t definition, Role role) {
    Record record;
    record.id = id;
    record.name = name;
    record.definition = definition;
    record.role = role;
    record.builtIn = true;
    return record;
}

std::optional<Value> fromDefinition(const Server& server, const Record& definition, int32_t number,
                                    int32_t occurrence) {
    if (number == kFieldCount) return Value{static_cast<int32_t>(definition.layout.size())};
    // Finds a field's place from its masked number. For FIELD_RECORDS, 0x1016 & 0x3FF is 22, so
    // occurrence 22 on DefinitionDef answers 3. Of fields equal in the low ten bits the first one
    // answers, and 0 means not placed.
    if (number == kFieldPositions) {
        for (size_t i = 0; i < definition.layout.size(); ++i) {
            const Record* field = server.find(definition.layout[i].field);
            if (field != nullptr && (field->shape.number & kPositionMask) == occurrence) {
                return Value{static_cast<int32_t>(i + 1)};
            }
        }
        return Value{int32_t{0}};
    }
    // Zero has to be kept out here: it would pass the size test and then index the layout at -1.
    const bool placed =
        occurrence >= 1 && static_cast<size_t>(occurrence) <= definition.layout.size();
    if (!placed) return std::nullopt;
    const Placement& place = definition.layout[static_cast<size_t>(occurrence - 1)];
    // The layout holds links as record ids, while callers are shown field numbers; an id with no
    // record gives 0.
    auto numberOfField = [&](int32_t id) {
        const Record* field = server.find(id);
        return Value{field == nullptr ? 0 : field->shape.number};
    };
    switch (number) {
    case kFieldRecords: return Value{place.field};
    case kFieldSplits: return Value{place.split};
    // Select and format field share one answer, and the select wins when both are set.
    case kFieldSelects: return Value{place.select != 0 ? place.select : place.formatField};
    case kFieldLinks: return place.link == 0 ? Value{int32_t{0}} : numberOfField(place.link);
    case kFieldRecordLinks:
        return place.recordLink == 0 ? Value{int32_t{0}} : numberOfField(place.recordLink);
    default: return std::nullopt;
    }
}

std::optional<Value> fromSelect(const Record& select, int32_t number, int32_t occurrence) {
    if (number == kSelectCount) return Value{static_cast<int32_t>(select.texts.size())};
    const bool listed = occurrence >= 1 && static_cast<size_t>(occurrence) <= select.texts.size();
    if (number == kSelectTexts && listed) {
        return Value{select.texts[static_cast<size_t>(occurrence - 1)]};
    }
    return std::nullopt;
}

}  // namespace

void addTo(Server& server) {
    for (const SchemaField& field : kFields) {
        Record record = schemaRecord(field.id, field.name, kFieldDef, Role::Field);
        record.shape = field.shape;
        server.add(std::move(record));
    }
    for (const SchemaDefinition& definition : kDefinitions) {
        Record record =
            schemaRecord(definition.id, definition.name, kDefinitionDef, Role::Definition);
        for (int32_t field : definition.fields) {
            Placement placement;
            placement.field = field;
            record.layout.push_back(placement);
        }
        server.add(std::move(record));
    }
}

bool isSchemaNumber(int32_t number) {
    return std::any_of(std::begin(kFields), std::end(kFields),
                       [number](const SchemaField& field) { return field.shape.number == number; });
}

std::optional<Value> derived(const Server& server, const Record& record, int32_t tag) {
    const int32_t number = numberOf(tag);
    const int32_t occurrence = occurrenceOf(tag);
    switch (record.role) {
    case Role::Definition: return fromDefinition(server, record, number, occurrence);
    case Role::Field:
        if (number == kFieldNumber) return Value{record.shape.number};
        return std::nullopt;
    case Role::Select: return fromSelect(record, number, occurrence);
    case Role::Plain: return std::nullopt;
    }
    // Reached only by a role that has no case above, since each case returns.
    return std::nullopt;
}

}  // namespace tessora::schema
