// Names: records and fields decoded from their names, and names written for ids. Field names
// are those of the field records, server-wide; "NAME(3)" names occurrence 3.
#include <charconv>
#include <cstring>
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

constexpr size_t kOccurrenceSuffix = 7;  // "(65535)"

// A null text is accepted only with length 0. The length is judged first, so a negative one is
// reported as such even when the pointer is null too.
bool textGiven(Call& call, const char* text, int32_t length) {
    return call.expect(length >= 0, "negative text length") &&
           (length == 0 || call.require(text, "text"));
}

// Drops spaces at the two ends only. The result is a view into the caller's bytes, not a copy, so
// it must not outlive them.
std::string_view withoutBlanks(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

// The tag a field name gives: the field's number, and the occurrence in parentheses if any.
int16_t tagOfFieldName(const Server& server, std::string_view name, int32_t& tag) {
    name = withoutBlanks(name);
    // Occurrence 0 stands for none named, so "NAME(0)" gives the same tag as "NAME".
    int32_t occurrence = 0;
    const size_t open = name.find('(');
    if (open != std::string_view::npos) {
        if (name.back() != ')') return status::kNoSuchField;
        // For "NAME(3)" `open` is 4, so the digits run from index 5 up to the closing parenthesis
        // at index 6.
        const char* first = name.data() + open + 1;
        const char* last = name.data() + name.size() - 1;
        const auto [end, error] = std::from_chars(first, last, occurrence);
        // The number must fill the parentheses exactly: "NAME()" and "NAME(3x)" are refused as
        // unknown fields and not read as occurrence 0 or 3.
        if (error != std::errc() || end != last || first == last) return status::kNoSuchField;
        name = name.substr(0, open);
    }
    const Record* field = server.fieldByName(name);
    if (field == nullptr) return status::kNoSuchField;
    // A number that parses can still lie outside the field's occurrences, and has to be stopped
    // before tagOf combines it with the field number. 0 skips the test because it names no
    // occurrence.
    if (occurrence != 0 && (occurrence < field->shape.first || occurrence > field->shape.last)) {
        return status::kOccurrence;
    }
    tag = tagOf(field->shape.number, occurrence);
    return status::kOk;
}

// Splits "RECORD FIELD" at the first blank, so the record name cannot contain one. `record` is set
// only on success, but `tag` is already written when resolve refuses the pair, so callers must
// ignore it unless the code is kOk.
int16_t decodeReference(Server& server, std::string_view text, int32_t& record, int32_t& tag) {
    const size_t blank = text.find(' ');
    const std::string_view recordName = text.substr(0, blank);
    const std::string_view fieldName =
        blank == std::string_view::npos ? std::string_view() : text.substr(blank + 1);
    const Record* found = server.findByName(recordName);
    if (found == nullptr) return status::kNoSuchName;
    int16_t code = tagOfFieldName(server, fieldName, tag);
    FieldRef ref;
    // Both names can exist and still not belong together; resolve settles whether this record has
    // that field.
    if (code == status::kOk) code = resolve(server, found->id, tag, ref, Occurrences::AnyOrWhole);
    if (code == status::kOk) record = found->id;
    return code;
}

// The name calls have no status block: a call that fails leaves the length as it was.
void writeName(const std::string& name, char* text, int16_t* length, const Fault& fault) {
    // The bytes go out without a closing NUL, so `length` is the only mark of where the name ends.
    // The name must already be cut to the limit of the call.
    std::memcpy(text, name.data(), name.size());
    *length = static_cast<int16_t>(name.size());
    // A length fault changes only the number reported; the bytes of the real name are already in
    // the buffer.
    if (fault.is(TESSORA_FAULT_LENGTH)) *length = static_cast<int16_t>(fault.value);
}

void recordName(const char* operation, int32_t* rec, char* text, int16_t* length, bool longCall) {
    Call call(operation, {rec == nullptr ? "null" : num(*rec)});
    if (!call.require(rec, "record") || !call.require(text, "text") ||
        !call.require(length, "length")) {
        return;
    }
    const Fault fault = call.fault(true);
    if (fault.is(TESSORA_FAULT_STATUS)) return;
    if (fault.is(TESSORA_FAULT_NO_VALUE)) {
        *length = 0;
        return;
    }
    const Server* server = call.server();
    // With no status block, a missing server, a server without long names and an unknown record
    // all look alike to the caller: text and length stay as they were.
    if (server == nullptr || (longCall && !server->longNames())) return;
    const Record* record = server->find(*rec);
    if (record == nullptr) return;
    const size_t limit =
        static_cast<size_t>(longCall ? schema::kLongNameLimit : schema::kOldNameLimit);
    writeName(server->visibleName(*record).substr(0, limit), text, length, fault);
}

}  // namespace

extern "C" {

void DECODNAM(const char* name, int32_t length, int32_t* rec, ERRSTAT* st) {
    Call call("DECODNAM", {text(name, length), num(length)});
    if (!call.require(rec, "record out") || !call.require(st, "status block") ||
        !textGiven(call, name, length)) {
        return status::set(st, status::kRefused);
    }
    if (const Fault fault = call.fault()) {
        if (fault.is(TESSORA_FAULT_NO_VALUE)) *rec = 0;
        return status::set(st, fault.is(TESSORA_FAULT_STATUS) ? fault.value : 0);
    }
    Server* server = call.server();
    const Record* record = server == nullptr ? nullptr : server->findByName(untilNul(name, length));
    *rec = record == nullptr ? 0 : record->id;
    status::set(st, server == nullptr   ? status::kNoServer
                    : record == nullptr ? status::kNoSuchName
                                        : status::kOk);
}

void DECODFT(const char* name, int32_t length, int32_t* tag, ERRSTAT* st) {
    Call call("DECODFT", {text(name, length), num(length)});
    if (!call.require(tag, "tag out") || !call.require(st, "status block") ||
        !textGiven(call, name, length)) {
        return status::set(st, status::kRefused);
    }
    if (const Fault fault = call.fault()) {
        if (fault.is(TESSORA_FAULT_NO_VALUE)) *tag = 0;
        return status::set(st, fault.is(TESSORA_FAULT_STATUS) ? fault.value : 0);
    }
    const Server* server = call.server();
    if (server == nullptr) return status::set(st, status::kNoServer);
    // `found` stays 0 unless tagOfFieldName succeeds, so a failed decode clears the caller's tag
    // and does not leave an older one standing.
    int32_t found = 0;
    const int16_t code = tagOfFieldName(*server, untilNul(name, length), found);
    *tag = found;
    status::set(st, code);
}

void DECODRAF(const char* reference, int32_t length, int32_t* rec, int32_t* tag, ERRSTAT* st) {
    Call call("DECODRAF", {text(reference, length), num(length)});
    const bool outs = call.require(rec, "record out") && call.require(tag, "tag out") &&
                      call.require(st, "status block");
    if (!outs || !textGiven(call, reference, length)) return status::set(st, status::kRefused);
    if (const Fault fault = call.fault()) {
        if (fault.is(TESSORA_FAULT_NO_VALUE)) *rec = *tag = 0;
        return status::set(st, fault.is(TESSORA_FAULT_STATUS) ? fault.value : 0);
    }
    Server* server = call.server();
    if (server == nullptr) return status::set(st, status::kNoServer);
    // The results go to locals first because decodeReference can leave a tag behind on failure.
    // When the record exists but lacks the field, the caller gets 0 for both and not half a
    // reference.
    int32_t record = 0, field = 0;
    const int16_t code = decodeReference(*server, untilNul(reference, length), record, field);
    *rec = code == status::kOk ? record : 0;
    *tag = code == status::kOk ? field : 0;
    status::set(st, code);
}

void GETNAMDB(int32_t* rec, char* text, int16_t* length) {
    recordName("GETNAMDB", rec, text, length, false);
}

void GETNAMDB_LNAME(int32_t* rec, char* text, int16_t* length) {
    recordName("GETNAMDB_LNAME", rec, text, length, true);
}

void GETFTDB_LNAME(int32_t rec, int32_t tag, char* text, int16_t* length) {
    Call call("GETFTDB_LNAME", {num(rec), num(tag)});
    if (!call.require(text, "text") || !call.require(length, "length")) return;
    const Fault fault = call.fault(true);
    if (fault.is(TESSORA_FAULT_STATUS)) return;
    if (fault.is(TESSORA_FAULT_NO_VALUE)) {
        *length = 0;
        return;
    }
    Server* server = call.server();
    FieldRef ref;
    if (server == nullptr ||
        resolve(*server, rec, tag, ref, Occurrences::AnyOrWhole) != status::kOk) {
        return;
    }
    // The name is cut before the occurrence is added, so a long name loses its own last characters
    // and never the suffix.
    std::string name = ref.field->name.substr(0, schema::kFieldNameLimit);
    if (occurrenceOf(tag) != 0) name += "(" + std::to_string(occurrenceOf(tag)) + ")";
    // Raising the field name limit past 24 stops the build here: 24 and the 7 bytes of the longest
    // suffix make exactly 31.
    static_assert(schema::kFieldNameLimit + kOccurrenceSuffix <= 31, "field names fit 31 bytes");
    writeName(name, text, length, fault);
}

}  // extern "C"
