/*
 * Finds records by id or name and resolves a tag on a record to the field it addresses. resolve
 * goes from the record to its definition, from there to the placement and field record, and then
 * checks the occurrence. The FieldRef it fills points into the server's records and the
 * definition's layout, so it must not outlive an erase of those records or a change of that
 * layout. Name lookups walk the records in id order, and the lowest id wins.
 */
#include "model.h"

#include "registry.h"
#include "schema.h"
#include "status.h"

namespace tessora {

// Changes ASCII letters only; other bytes stay and the length is kept.
std::string fold(std::string_view text) {
    std::string folded(text);
    for (char& c : folded) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return folded;
}

bool isValidName(std::string_view name) {
    if (name.empty()) return false;
    for (char c : name) {
        // char may be signed; without the cast, bytes from 0x80 up would compare as negative and
        // be refused as control characters.
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7F) return false;
    }
    return true;
}

Value emptyValue(Kind kind) {
    switch (kind) {
    case Kind::Text: return std::string();
    case Kind::Double: return 0.0;
    default: return int32_t{0};
    }
}

int32_t Record::positionOf(int32_t number, const Server& server) const {
    for (size_t i = 0; i < layout.size(); ++i) {
        const Record* field = server.find(layout[i].field);
        // Layout entries whose field record is missing are skipped but still count, so later
        // positions do not shift.
        if (field != nullptr && field->shape.number == number) return static_cast<int32_t>(i + 1);
    }
    return 0;
}

Record* Server::find(int32_t id) {
    const auto found = records_.find(static_cast<uint32_t>(id));
    return found == records_.end() ? nullptr : &found->second;
}

const Record* Server::find(int32_t id) const {
    const auto found = records_.find(static_cast<uint32_t>(id));
    return found == records_.end() ? nullptr : &found->second;
}

Record* Server::findByName(std::string_view name) {
    return const_cast<Record*>(static_cast<const Server*>(this)->findByName(name));
}

// With long names, a name over the limit matches nothing. With old names it is cut to the limit
// first, so a 30-character name finds a record that shares its first 24.
const Record* Server::findByName(std::string_view name) const {
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    const size_t limit = static_cast<size_t>(nameLimit());
    if (name.empty() || (longNames() && name.size() > limit)) return nullptr;
    const std::string wanted = fold(name.substr(0, limit));
    for (const auto& [id, record] : records_) {
        if (fold(visibleName(record)) == wanted) return &record;
    }
    return nullptr;
}

const Record* Server::findExact(std::string_view name) const {
    const std::string wanted = fold(name);
    for (const auto& [id, record] : records_) {
        if (fold(record.name) == wanted) return &record;
    }
    return nullptr;
}

const Record* Server::fieldByName(std::string_view name) const {
    const std::string wanted = fold(name);
    for (const auto& [id, record] : records_) {
        if (record.role == Role::Field && fold(record.name) == wanted) return &record;
    }
    return nullptr;
}

// A record with the same id is replaced in place, so pointers to it stay valid but see the new
// contents.
Record& Server::add(Record record) {
    const auto id = static_cast<uint32_t>(record.id);
    return records_.insert_or_assign(id, std::move(record)).first->second;
}

void Server::erase(int32_t id) { records_.erase(static_cast<uint32_t>(id)); }

bool Server::longNames() const { return registry().takesLongNames(version); }

int32_t Server::nameLimit() const {
    return longNames() ? schema::kLongNameLimit : schema::kOldNameLimit;
}

std::string Server::visibleName(const Record& record) const {
    return record.name.substr(0, static_cast<size_t>(nameLimit()));
}

namespace {

const Record* placedField(const Server& server, const Record* definition, int32_t number,
                          const Placement*& placement) {
    placement = nullptr;
    const int32_t position = definition == nullptr ? 0 : definition->positionOf(number, server);
    if (position > 0) {
        placement = &definition->layout[static_cast<size_t>(position - 1)];
        return server.find(placement->field);
    }
    // Every record has a name, whether its definition places the field or not.
    return number == schema::kName ? server.find(schema::kNameFieldId) : nullptr;
}

}  // namespace

int16_t resolve(Server& server, int32_t id, int32_t tag, FieldRef& out, Occurrences occurrences) {
    Record* record = server.find(id);
    if (record == nullptr) return status::kNoRecord;
    const Record* definition = server.find(record->definition);
    const Placement* placement = nullptr;
    const Record* field = placedField(server, definition, numberOf(tag), placement);
    if (field == nullptr) return status::kNotInDefinition;
    // The tag 0x00050003 asks for field number 5, occurrence 3. Occurrence 0 lies outside a repeat
    // area of 1..4 and passes only with AnyOrWhole, where it means the whole area.
    const int32_t occurrence = occurrenceOf(tag);
    const bool inRange = occurrence >= field->shape.first && occurrence <= field->shape.last;
    const bool whole = occurrences == Occurrences::AnyOrWhole && occurrence == 0;
    if (!inRange && !whole) return status::kOccurrence;
    out = FieldRef{record, definition, field, placement, tag};
    return status::kOk;
}

}  // namespace tessora
