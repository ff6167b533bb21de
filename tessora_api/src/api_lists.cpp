// Records and lists: a record's definition, the record-list walk in batches from a cursor, the
// first record of a definition, and the search for a free id.
//
// The list walk serves two kinds. Kind 2 lists the records of a definition, in id order,
// optionally those whose field filter[5] holds filter[8] (record ids compared by their low 20
// bits). Kind 7 lists the records that record field filter[5] of the given record (or
// definition) may hold: the records of the definition that field refers to. The cursor is the
// last id handed out; 0 starts.
#include <vector>

#include "call.h"
#include "fields.h"
#include "registry.h"
#include "schema.h"
#include "status.h"
#include "tessora_api.h"
#include "tessora_api_testing.h"

using namespace tessora;

namespace {

constexpr int32_t kDefinedRecords = 2;
constexpr int32_t kCandidates = 7;
constexpr int32_t kFilterWords = 9;
constexpr int32_t kFilterField = 5;
constexpr int32_t kFilterValue = 8;
// Two record ids match under this mask when their low 20 bits agree: 0x300005 and 0x000005 both
// give 0x00005.
constexpr int32_t kIdMask = 0xFFFFF;

// The nine words of the callers' filters: 0, 0, 0, 0, conditions, tag, 1, 0, value; kind 2
// compares a value (one condition), kind 7 names a field only (none, value 0).
bool filterKept(Call& call, int32_t kind, const int32_t* filter) {
    // Kind 2 may go without a filter, which then means no condition. Kind 7 needs the tag word,
    // and `listed` reads it without a null check, so a missing filter has to be refused here.
    if (filter == nullptr) return call.expect(kind == kDefinedRecords, "kind 7 without its filter");
    const int32_t conditions = kind == kDefinedRecords ? 1 : 0;
    bool kept = true;
    // The loop checks each word except those that carry the caller's own data. For kind 2 these
    // are the tag and the value; for kind 7 only the tag, so word 8 must then be 0.
    for (int32_t word = 0; word < kFilterWords; ++word) {
        if (word == kFilterField || (word == kFilterValue && kind == kDefinedRecords)) continue;
        const int32_t wanted = word == 4 ? conditions : word == 6 ? 1 : 0;
        kept = kept && filter[word] == wanted;
    }
    return call.expect(kept, kind == kDefinedRecords ? "filter is not 0,0,0,0,1,tag,1,0,value"
                                                     : "filter is not 0,0,0,0,0,tag,1,0,0");
}

// Holds a list call to the one shape its kind allows: kind 2 wants `a` = 0 and batches of 10, kind
// 7 wants `a` = 1 and batches of 1000. The checks are chained by &&, so the first broken rule ends
// them.
bool listArgumentsKept(Call& call, int32_t kind, int32_t a, int32_t b, int32_t c,
                       const int32_t* filter, int32_t batch, int32_t d, int32_t e, int32_t f) {
    if (!call.expect(kind == kDefinedRecords || kind == kCandidates,
                     "list kind is neither 2 nor 7")) {
        return false;
    }
    const bool defined = kind == kDefinedRecords;
    return call.expectEqual(a, defined ? 0 : 1, "third argument") &&
           call.expectEqual(b, 1, "fourth argument") && call.expectEqual(c, 0, "fifth argument") &&
           call.expectEqual(d, 0, "tenth argument") &&
           call.expectEqual(e, 0, "eleventh argument") &&
           call.expectEqual(f, 0, "twelfth argument") &&
           call.expectEqual(batch, defined ? 10 : 1000, "batch size") &&
           filterKept(call, kind, filter);
}

// A record that cannot answer the condition, because the field does not resolve on it or does not
// read as an integer, is left out of the list instead of failing the call.
bool matchesFilter(Server& server, const Record& record, const int32_t* filter) {
    if (filter == nullptr) return true;
    FieldRef ref;
    int32_t value = 0;
    if (resolve(server, record.id, filter[kFilterField], ref) != status::kOk) return false;
    if (readInteger(server, ref, value) != status::kOk) return false;
    if (ref.kind() == Kind::Record) return (value & kIdMask) == (filter[kFilterValue] & kIdMask);
    return value == filter[kFilterValue];
}

// The definition whose records a kind-7 list gives, or 0.
int32_t referredDefinition(Server& server, int32_t rec, int32_t tag) {
    const Record* record = server.find(rec);
    if (record == nullptr) return 0;
    const int32_t definition = record->role == Role::Definition ? rec : record->definition;
    const Record* owner = server.find(definition);
    // positionOf counts from 1 and gives 0 for a field the definition does not have. That 0 has to
    // be turned away here, since the next step subtracts 1 to index the layout.
    if (owner == nullptr || owner->positionOf(numberOf(tag), server) == 0) return 0;
    const Placement& placement =
        owner->layout[static_cast<size_t>(owner->positionOf(numberOf(tag), server) - 1)];
    const Record* field = server.find(placement.field);
    return field->shape.kind == Kind::Record ? field->shape.refers : 0;
}

// Collects the whole list on each call, whatever the cursor says; recordList then cuts one batch
// out of it. Nothing is kept between calls, so a record added or removed between two batches shows
// up in the later one if its id lies past the cursor.
std::vector<int32_t> listed(Server& server, int32_t kind, int32_t rec, const int32_t* filter) {
    std::vector<int32_t> ids;
    const Record* definition = server.find(rec);
    const int32_t owner =
        kind == kDefinedRecords
            ? (definition != nullptr && definition->role == Role::Definition ? rec : 0)
            : referredDefinition(server, rec, filter[kFilterField]);
    // Owner 0 must not reach the comparison below, where it would pick up records whose own
    // definition is 0.
    if (owner == 0) return ids;
    for (const auto& [key, record] : server.records()) {
        if (record.definition != owner) continue;
        if (kind == kCandidates || matchesFilter(server, record, filter)) ids.push_back(record.id);
    }
    return ids;
}

void recordList(const char* operation, bool longCall, int32_t kind, int32_t rec, int32_t a,
                int32_t b, int32_t c, const int32_t* filter, int32_t batch, int32_t* cursor,
                int32_t* ids, int32_t d, int32_t e, int32_t f, int32_t* count) {
    Call call(operation,
              {num(kind), num(rec), num(a), num(b), num(c), list(filter, filter ? kFilterWords : 0),
               num(batch), cursor == nullptr ? "null" : num(*cursor), num(d), num(e), num(f)});
    const bool outs = call.require(cursor, "cursor") && call.require(ids, "id buffer") &&
                      call.require(count, "count");
    if (!outs || !listArgumentsKept(call, kind, a, b, c, filter, batch, d, e, f)) {
        if (count != nullptr) *count = 0;
        return;
    }
    const Fault fault = call.fault(true);
    // A status fault leaves even the count unchanged, so this return has to come before the count
    // is set to 0.
    if (fault.is(TESSORA_FAULT_STATUS)) return;
    *count = 0;
    Server* server = call.server();
    if (fault.is(TESSORA_FAULT_NO_VALUE) || server == nullptr ||
        (longCall && !server->longNames())) {
        return;
    }
    int32_t taken = 0;
    for (int32_t id : listed(*server, kind, rec, filter)) {
        // Ids up to the cursor were handed out by earlier calls. The comparison is unsigned, so an
        // id with its top bit set counts as a large one and not as negative.
        if (static_cast<uint32_t>(id) <= static_cast<uint32_t>(*cursor) || taken == batch) continue;
        ids[taken++] = id;
    }
    // The next call goes on after this id. With 25 matching records and a batch of 10, the calls
    // give 10, 10, 5 and then 0; an empty batch leaves the cursor where it was.
    if (taken > 0) *cursor = ids[taken - 1];
    *count = fault.is(TESSORA_FAULT_LENGTH) ? fault.value : taken;
}

int32_t firstFreeId(Server& server, int32_t from) {
    int64_t start = from < schema::kFirstDocumentId ? schema::kFirstDocumentId : from;
    // An offered id is not a record yet, so a caller that hands it back would be given the same
    // one again. Starting one further moves on: if 5000 was the last offer, a call with 5000
    // searches from 5001.
    if (from == server.lastOffered && from != 0) start = int64_t{from} + 1;
    // The 64-bit counter lets the loop end even when maxRecordId is the largest 32-bit value,
    // where an int32_t would overflow on the last step.
    for (int64_t id = start; id <= server.maxRecordId; ++id) {
        if (server.find(static_cast<int32_t>(id)) == nullptr) return static_cast<int32_t>(id);
    }
    return 0;
}

}  // namespace

extern "C" {

int32_t DEFINID(int32_t rec) {
    Call call("DEFINID", {num(rec)});
    // The result is the only out, so a no-value fault, a missing server and an unknown record all
    // read as 0.
    if (const Fault fault = call.fault()) return fault.is(TESSORA_FAULT_STATUS) ? fault.value : 0;
    const Server* server = call.server();
    const Record* record = server == nullptr ? nullptr : server->find(rec);
    return record == nullptr ? 0 : record->definition;
}

int32_t RECTYPEOK(int32_t rec, int32_t type) {
    Call call("RECTYPEOK", {num(rec), num(type)});
    if (!call.expectEqual(type, -4, "type")) return 0;
    if (const Fault fault = call.fault()) return fault.is(TESSORA_FAULT_STATUS) ? fault.value : 0;
    const Server* server = call.server();
    const Record* record = server == nullptr ? nullptr : server->find(rec);
    return record != nullptr && record->role == Role::Definition ? 1 : 0;
}

void GETRECORDLIST(int32_t kind, int32_t rec, int32_t a, int32_t b, int32_t c,
                   const int32_t* filter, int32_t batch, int32_t* cursor, int32_t* ids, int32_t d,
                   int32_t e, int32_t f, int32_t* count) {
    recordList("GETRECORDLIST", false, kind, rec, a, b, c, filter, batch, cursor, ids, d, e, f,
               count);
}

void GETRECORDLIST_LNAME(int32_t kind, int32_t rec, int32_t a, int32_t b, int32_t c,
                         const int32_t* filter, int32_t batch, int32_t* cursor, int32_t* ids,
                         int32_t d, int32_t e, int32_t f, int32_t* count) {
    recordList("GETRECORDLIST_LNAME", true, kind, rec, a, b, c, filter, batch, cursor, ids, d, e, f,
               count);
}

void NXTDFREC(int32_t zero, int32_t rec, int32_t* next) {
    Call call("NXTDFREC", {num(zero), num(rec)});
    if (!call.require(next, "next") || !call.expectEqual(zero, 0, "first argument")) {
        if (next != nullptr) *next = 0;
        return;
    }
    if (const Fault fault = call.fault()) {
        *next = fault.is(TESSORA_FAULT_STATUS) ? fault.value : 0;
        return;
    }
    *next = 0;
    const Server* server = call.server();
    if (server == nullptr) return;
    for (const auto& [key, record] : server->records()) {
        if (record.definition == rec) {
            *next = record.id;
            return;
        }
    }
}

// `id` is both in and out: it says where the search starts and receives the free id, or 0 when
// none is left up to maxRecordId.
void NXTFREE(int32_t zero, int32_t* id) {
    Call call("NXTFREE", {num(zero), id == nullptr ? "null" : num(*id)});
    if (!call.require(id, "id") || !call.expectEqual(zero, 0, "first argument")) {
        if (id != nullptr) *id = 0;
        return;
    }
    // A faulted answer returns before lastOffered is set, so an injected id does not shift where
    // the next real search starts.
    if (const Fault fault = call.fault()) {
        *id = fault.is(TESSORA_FAULT_STATUS) ? fault.value : 0;
        return;
    }
    Server* server = call.server();
    if (server == nullptr) {
        *id = 0;
        return;
    }
    *id = firstFreeId(*server, *id);
    server->lastOffered = *id;
}

}  // extern "C"
