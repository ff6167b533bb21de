// Creating records, making them usable or unusable, and deleting them. A new record is
// unusable and holds no values; only an unusable record can be deleted. Schema records
// (definitions, fields, select lists) come from the document and stay.
#include <string>

#include "call.h"
#include "fields.h"
#include "registry.h"
#include "schema.h"
#include "status.h"
#include "tessora_api.h"
#include "tessora_api_testing.h"

using namespace tessora;

namespace {

// The checks run in a fixed order and the first that fails decides the answer: id range with both
// ends allowed, id already in use, the definition's existence and role, then the name. An id that
// is taken and also comes with a bad definition therefore answers kIdTaken.
int16_t checkNewRecord(Server& server, int32_t id, int32_t definition, std::string_view name) {
    if (id < schema::kFirstDocumentId || id > server.maxRecordId) return status::kIdOutOfRange;
    if (server.find(id) != nullptr) return status::kIdTaken;
    const Record* owner = server.find(definition);
    if (owner == nullptr || owner->role != Role::Definition) return status::kNotADefinition;
    // A built-in definition passes the role test above but still cannot own new records.
    if (owner->builtIn) return status::kSchemaRecord;
    return checkName(server, name, nullptr);
}

// The schema test comes first, so a usable schema record answers kSchemaRecord and not
// kRecordUsable.
int16_t deletable(const Record& record) {
    if (record.isSchema()) return status::kSchemaRecord;
    return record.usable ? status::kRecordUsable : status::kOk;
}

// MAKUSABL, MAKUNUSA and DELETREC: a change of one record.
void change(const char* operation, int32_t rec, ERRSTAT* st, int16_t (*apply)(Server&, Record&)) {
    Call call(operation, {num(rec)});
    // Without a status block there is nowhere to put an answer, so the call ends once the misuse
    // is recorded.
    if (!call.require(st, "status block")) return;
    if (const Fault fault = call.fault()) {
        // A status fault supplies its own code and other kinds answer 0; either way apply is not
        // run and the record stays as it was.
        return status::set(st, fault.is(TESSORA_FAULT_STATUS) ? fault.value : 0);
    }
    Server* server = call.server();
    if (server == nullptr) return status::set(st, status::kNoServer);
    Record* record = server->find(rec);
    status::set(st, record == nullptr ? status::kNoRecord : apply(*server, *record));
}

int16_t makeUsable(Server&, Record& record) {
    if (record.isSchema()) return status::kSchemaRecord;
    record.usable = true;
    return status::kOk;
}

int16_t makeUnusable(Server&, Record& record) {
    if (record.isSchema()) return status::kSchemaRecord;
    record.usable = false;
    return status::kOk;
}

// DELETREC gets here through change, which has already found the record. The id is read before the
// removal and the reference is not used after it.
int16_t erase(Server& server, Record& record) {
    const int16_t code = deletable(record);
    if (code == status::kOk) server.erase(record.id);
    return code;
}

}  // namespace

extern "C" {

void CREATEREC(int32_t id, int32_t definition, const char* name, int32_t length, ERRSTAT* st) {
    Call call("CREATEREC", {num(id), num(definition), text(name, length), num(length)});
    // The name pointer is tested only when the length is positive, so a null name with length 0
    // does not count as misuse.
    const bool given = call.require(st, "status block") &&
                       call.expect(length >= 0, "negative name length") &&
                       (length == 0 || call.require(name, "name"));
    if (!given) return status::set(st, status::kRefused);
    if (const Fault fault = call.fault()) {
        return status::set(st, fault.is(TESSORA_FAULT_STATUS) ? fault.value : 0);
    }
    Server* server = call.server();
    if (server == nullptr) return status::set(st, status::kNoServer);
    // Trailing spaces are cut before the name is checked, so a padded "Pump  " is both checked and
    // stored as "Pump".
    std::string_view wanted = untilNul(name, length);
    while (!wanted.empty() && wanted.back() == ' ') wanted.remove_suffix(1);
    const int16_t code = checkNewRecord(*server, id, definition, wanted);
    if (code == status::kOk) {
        Record record;
        record.id = id;
        // The record needs its own copy, since wanted is only a view of characters held elsewhere.
        record.name = std::string(wanted);
        record.definition = definition;
        record.usable = false;
        server->add(std::move(record));
    }
    status::set(st, code);
}

void MAKUSABL(int32_t rec, ERRSTAT* st) { change("MAKUSABL", rec, st, makeUsable); }

void MAKUNUSA(int32_t rec, ERRSTAT* st) { change("MAKUNUSA", rec, st, makeUnusable); }

void DELETREC(int32_t rec, ERRSTAT* st) { change("DELETREC", rec, st, erase); }

}  // extern "C"
