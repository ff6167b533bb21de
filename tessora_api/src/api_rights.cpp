// Rights and messages: a field's write level (the definition's, or none), a record's
// permissions (the record's own, else its definition's, else the server's), and the message
// texts of status codes.
#include <cstdio>
#include <cstring>

#include "call.h"
#include "fields.h"
#include "registry.h"
#include "status.h"
#include "tessora_api.h"
#include "tessora_api_testing.h"

using namespace tessora;

namespace {

// Matches the text[78] parameter of ERRMESS: at most 77 characters and the closing NUL.
constexpr int32_t kMessageBuffer = 78;

// Searches the levels from most to least specific and stops at the first that has an entry for the
// code. That entry is used whole: allowed and mask come from the same level and are not merged
// with the others. The result points into the server's data, so it has to be read while the Call
// still holds the lock.
const Permission* permissionOf(const Server& server, const Record& record, int32_t code) {
    const Record* definition = server.find(record.definition);
    for (const Permissions* level :
         {&record.permissions, definition ? &definition->permissions : nullptr,
          &server.permissions}) {
        // The definition's level is null when the record's definition cannot be found; the search
        // then goes on to the server's own permissions.
        if (level == nullptr) continue;
        const auto found = level->find(code);
        if (found != level->end()) return &found->second;
    }
    return nullptr;
}

std::string messageOf(int32_t code) {
    if (const char* known = status::text(code)) return known;
    // 40 bytes are enough: 17 characters of fixed text, up to 11 for a number such as -2147483648,
    // and the NUL make 29.
    char text[40];
    std::snprintf(text, sizeof text, "Historian status %d", code);
    return text;
}

}  // namespace

extern "C" {

void GETWRITELEVEL(int32_t rec, int32_t tag, int32_t* level, ERRSTAT* st) {
    Call call("GETWRITELEVEL", {num(rec), num(tag)});
    if (!call.require(level, "level") || !call.require(st, "status block")) {
        return status::set(st, status::kRefused);
    }
    if (const Fault fault = call.fault()) {
        // A no-value fault still answers status 0, so the marker in the output is what tells the
        // caller that nothing was found.
        if (fault.is(TESSORA_FAULT_NO_VALUE)) *level = TESSORA_NO_VALUE;
        return status::set(st, fault.is(TESSORA_FAULT_STATUS) ? fault.value : 0);
    }
    Server* server = call.server();
    if (server == nullptr) return status::set(st, status::kNoServer);
    FieldRef ref;
    const int16_t code = resolve(*server, rec, tag, ref, Occurrences::AnyOrWhole);
    if (code != status::kOk) return status::set(st, code);
    // The field may have no placement, or a placement that sets no level. Both give the same
    // status and leave the caller's level unwritten.
    if (ref.placement == nullptr || !ref.placement->writeLevel) {
        return status::set(st, status::kNoWriteLevel);
    }
    *level = *ref.placement->writeLevel;
    status::set(st, status::kOk);
}

void GETRECPERMIS(int32_t rec, int32_t code, int32_t* allowed, int32_t* mask, ERRSTAT* st) {
    Call call("GETRECPERMIS", {num(rec), num(code)});
    const bool given = call.require(allowed, "allowed") && call.require(mask, "mask") &&
                       call.require(st, "status block");
    if (!given) return status::set(st, status::kRefused);
    if (const Fault fault = call.fault()) {
        if (fault.is(TESSORA_FAULT_NO_VALUE)) *allowed = *mask = TESSORA_NO_VALUE;
        return status::set(st, fault.is(TESSORA_FAULT_STATUS) ? fault.value : 0);
    }
    const Server* server = call.server();
    if (server == nullptr) return status::set(st, status::kNoServer);
    const Record* record = server->find(rec);
    if (record == nullptr) return status::set(st, status::kNoRecord);
    const Permission* permission = permissionOf(*server, *record, code);
    // None of the levels names this code. That is reported as a status of its own, with allowed
    // and mask left unwritten, so it cannot be mistaken for a refusal.
    if (permission == nullptr) return status::set(st, status::kNoPermission);
    *allowed = permission->allowed ? 1 : 0;
    *mask = permission->mask;
    status::set(st, status::kOk);
}

void ERRMESS(const ERRSTAT* st, char text[78], int16_t* length) {
    // The log arguments are built before require runs, so a null status block has to be handled
    // here as well.
    Call call("ERRMESS", {st == nullptr ? "null" : num(st->err)});
    if (!call.require(st, "status block") || !call.require(text, "text") ||
        !call.require(length, "length")) {
        return;
    }
    // Passing true lets length faults apply, because this call reports a length.
    const Fault fault = call.fault(true);
    // There is no status output to carry the fault's code, so the call just returns with text and
    // length unwritten.
    if (fault.is(TESSORA_FAULT_STATUS)) return;
    if (fault.is(TESSORA_FAULT_NO_VALUE)) {
        text[0] = '\0';
        *length = 0;
        return;
    }
    const std::string message = messageOf(st->err);
    // Cuts the message to fit with its NUL: one of 77 characters is copied whole, one of 100 is
    // cut to 77 and the NUL goes into text[77].
    const size_t used = message.size() < kMessageBuffer - 1 ? message.size() : kMessageBuffer - 1;
    std::memcpy(text, message.data(), used);
    // The reported length leaves out this NUL. A length fault changes only the reported number,
    // while the text stays as copied.
    text[used] = '\0';
    *length = static_cast<int16_t>(fault.is(TESSORA_FAULT_LENGTH) ? fault.value
                                                                  : static_cast<int32_t>(used));
}

}  // extern "C"
