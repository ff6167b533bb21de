// Writing values: each call converts its value to the field's kind (a text by the field's text
// form) and stores it, or answers why not; schema records are not written.
#include <cstdio>
#include <functional>
#include <string>

#include "call.h"
#include "fields.h"
#include "registry.h"
#include "status.h"
#include "tessora_api.h"
#include "tessora_api_testing.h"

using namespace tessora;

namespace {

using Store = std::function<int16_t(Server&, const FieldRef&)>;

// 17 significant digits are enough to tell any two doubles apart, so the log shows the exact value
// passed: 0.1 appears as 0.10000000000000001.
std::string real(double value) {
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

// The part all writes share once their arguments passed: fault, server, field, store.
void write(Call& call, int32_t rec, int32_t tag, ERRSTAT* st, const Store& store) {
    // The fault is asked for before the server and the field, so it answers even when no server is
    // chosen or the field does not exist, and nothing is stored.
    if (const Fault fault = call.fault()) {
        return status::set(st, fault.is(TESSORA_FAULT_STATUS) ? fault.value : 0);
    }
    Server* server = call.server();
    if (server == nullptr) return status::set(st, status::kNoServer);
    FieldRef ref;
    int16_t code = resolve(*server, rec, tag, ref);
    // The store step runs only on a field that resolved; its code then replaces the one from
    // resolve and becomes the call's answer.
    if (code == status::kOk) code = store(*server, ref);
    status::set(st, code);
}

// Shared by the 16-bit, 32-bit and REID2DB writes. They differ only in the operation name, which
// is what the log, the counts and the fault patterns see.
void writeInteger(const char* operation, int32_t rec, int32_t tag, int32_t value, ERRSTAT* st) {
    Call call(operation, {num(rec), num(tag), num(value)});
    if (!call.require(st, "status block")) return;
    write(call, rec, tag, st, [value](Server& server, const FieldRef& ref) {
        return storeInteger(server, ref, value);
    });
}

}  // namespace

extern "C" {

void WDBVALS(int32_t rec, int32_t count, const int32_t* tags, const int32_t* lengths,
             const void* values, int32_t* errorIndex, ERRSTAT* st) {
    // The log line is built before the arguments are checked, so the arrays are read here only
    // when there is exactly one item and both pointers are set. With a count of 3 the log shows
    // empty lists.
    const bool one = count == 1 && tags != nullptr && lengths != nullptr;
    // Only a positive length code means text of that many bytes; for the integer codes the log
    // shows "..." in place of the value.
    const bool textValue = one && values != nullptr && lengths[0] > 0;
    Call call("WDBVALS", {num(rec), num(count), list(tags, one ? 1 : 0), list(lengths, one ? 1 : 0),
                          textValue ? text(static_cast<const char*>(values), lengths[0]) : "..."});
    const bool given = call.require(tags, "tags") && call.require(lengths, "lengths") &&
                       call.require(values, "values") && call.require(errorIndex, "error index") &&
                       call.require(st, "status block");
    // The order protects lengths[0]: it is read only after the pointers proved non-null and the
    // count proved to be 1.
    if (!given || !call.expectEqual(count, 1, "value count") ||
        !call.expectLengthCode(lengths[0])) {
        return status::set(st, status::kRefused);
    }
    const auto* bytes = static_cast<const unsigned char*>(values);
    const int32_t length = lengths[0];
    // The lambda keeps only the pointer to the caller's bytes. That is enough because write runs
    // it before returning. The error index is then taken from the status left in st: 0 for
    // success, 1 for the single item.
    write(call, rec, tags[0], st, [length, bytes](Server& server, const FieldRef& ref) {
        return storeBytes(server, ref, length, bytes);
    });
    *errorIndex = st->err == status::kOk ? 0 : 1;
}

void WDBASCII(int32_t rec, int32_t tag, const char* value, int32_t length, int32_t zero,
              ERRSTAT* st) {
    Call call("WDBASCII", {num(rec), num(tag), text(value, length), num(length), num(zero)});
    // A null text is accepted with length 0, which lets a caller write an empty value without a
    // buffer.
    const bool given = call.require(st, "status block") &&
                       call.expect(length >= 0, "negative text length") &&
                       (length == 0 || call.require(value, "text"));
    // The fifth argument has no effect on the write, but anything other than 0 is recorded as
    // misuse and refused.
    if (!given || !call.expectEqual(zero, 0, "fifth argument")) {
        return status::set(st, status::kRefused);
    }
    // The view must not outlive this call; it is used up inside write.
    const std::string_view written = untilNul(value, length);
    write(call, rec, tag, st, [written](Server& server, const FieldRef& ref) {
        return storeText(server, ref, written);
    });
}

// The value widens to 32 bits without change, so the range of the target field is left to
// storeInteger.
void SHRT2DB(int32_t rec, int32_t tag, int16_t value, ERRSTAT* st) {
    writeInteger("SHRT2DB", rec, tag, value, st);
}

void LONG2DB(int32_t rec, int32_t tag, int32_t value, ERRSTAT* st) {
    writeInteger("LONG2DB", rec, tag, value, st);
}

void REID2DB(int32_t rec, int32_t tag, int32_t value, ERRSTAT* st) {
    writeInteger("REID2DB", rec, tag, value, st);
}

void DUBL2DB(int32_t rec, int32_t tag, double value, ERRSTAT* st) {
    // The value is logged through real, as num takes integers and would drop the fraction.
    Call call("DUBL2DB", {num(rec), num(tag), real(value)});
    if (!call.require(st, "status block")) return;
    write(call, rec, tag, st,
          [value](Server& server, const FieldRef& ref) { return storeDouble(server, ref, value); });
}

// Takes a fixed line of 80 characters, unlike WDBASCII: another length is refused even if the text
// itself is shorter, and the buffer may not be null.
void CHBF2DB(int32_t rec, int32_t tag, const char* buffer, int32_t length, ERRSTAT* st) {
    Call call("CHBF2DB", {num(rec), num(tag), text(buffer, length), num(length)});
    if (!call.require(st, "status block") || !call.require(buffer, "buffer") ||
        !call.expectEqual(length, 80, "length")) {
        return status::set(st, status::kRefused);
    }
    // The end of the text is looked for within the 80 characters, so a line that fills them all
    // needs no NUL.
    const std::string_view line = untilNul(buffer, length);
    write(call, rec, tag, st,
          [line](Server& server, const FieldRef& ref) { return storeText(server, ref, line); });
}

}  // extern "C"
