// The value conversions between field texts and integers. A field whose definition gives it a
// select list converts between an index and its select text (0 and the empty text being "none
// selected"); every other field, and every call with no server chosen, reads and writes plain
// decimal integers.
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

#include "call.h"
#include "fields.h"
#include "registry.h"
#include "status.h"
#include "tessora_api.h"
#include "tessora_api_testing.h"

using namespace tessora;

namespace {

// I2ASCIIDB accepts exactly this size, and a larger buffer is refused as well.
constexpr int32_t kTextBuffer = 600;

// Atomic because the hooks are read before a Call exists, and so outside the registry's lock.
std::atomic<TessoraStandInWriteHook> writeHook{nullptr};
std::atomic<TessoraStandInReadHook> readHook{nullptr};

bool isBlank(char c) { return c == ' '; }

// A decimal integer, blanks allowed around it; false when there is none or it overflows.
bool parseDecimal(const char* text, int32_t length, int32_t* value) {
    int32_t i = 0;
    while (i < length && isBlank(text[i])) ++i;
    bool negative = false;
    // Takes one sign at most: in "+-5" the minus is left where a digit must be, and the parse
    // fails.
    if (i < length && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    const int32_t firstDigit = i;
    int64_t number = 0;
    while (i < length && text[i] >= '0' && text[i] <= '9') {
        number = number * 10 + (text[i++] - '0');
        // The limit is one above INT32_MAX so that "-2147483648" can pass; the same digits without
        // the minus are turned down after the sign is applied. Stopping here also keeps a long run
        // of digits from overflowing the 64-bit number.
        if (number > int64_t{INT32_MAX} + 1) return false;
    }
    // Catches an empty text, blanks alone and a sign with no digits.
    if (i == firstDigit) return false;
    while (i < length && isBlank(text[i])) ++i;
    // Anything left after the trailing blanks fails the parse: "12 3" stops at the 3.
    if (i != length) return false;
    if (negative) number = -number;
    if (number > INT32_MAX) return false;
    *value = static_cast<int32_t>(number);
    return true;
}

// The field when the chosen server has it with a select list on an integer field.
bool selectField(Call& call, int32_t rec, int32_t tag, FieldRef& ref, Server*& server) {
    server = call.server();
    // A missing server or an unknown field is not an error here; the callers then fall back to
    // plain decimal.
    if (server == nullptr || resolve(*server, rec, tag, ref) != status::kOk) return false;
    return (ref.kind() == Kind::Int16 || ref.kind() == Kind::Int32) &&
           selectOf(*server, ref) != nullptr;
}

std::string integerText(Call& call, int32_t rec, int32_t tag, int32_t value) {
    FieldRef ref;
    Server* server = nullptr;
    // server and ref are filled in whenever selectField returns true, so they can be used without
    // another test.
    if (selectField(call, rec, tag, ref, server)) return textOf(*server, ref, Value{value});
    return std::to_string(value);
}

// Writes to value only on success; on false the caller's variable keeps what it had.
bool textInteger(Call& call, int32_t rec, int32_t tag, const char* text, int32_t length,
                 int32_t* value) {
    FieldRef ref;
    Server* server = nullptr;
    if (!selectField(call, rec, tag, ref, server)) {
        return text != nullptr && parseDecimal(text, length, value);
    }
    Value converted;
    // A text the select list cannot convert fails at once and is not tried as a decimal number.
    if (convertText(*server, ref, untilNul(text, length), converted) != status::kOk) return false;
    *value = std::get<int32_t>(converted);
    return true;
}

}  // namespace

extern "C" {

void ASCII2LONG(const char* text, int32_t length, int32_t base, int32_t* value, int8_t* error) {
    // Qualified because the parameter named text hides the function.
    Call call("ASCII2LONG", {tessora::text(text, length), num(length), num(base)});
    const bool given = call.require(value, "value") && call.require(error, "error flag") &&
                       call.expect(length >= 0, "negative text length") &&
                       (length == 0 || call.require(text, "text"));
    if (!given || !call.expectEqual(base, 10, "base")) {
        // The flag may itself be the missing pointer, so it is tested again before the failure is
        // written.
        if (error != nullptr) *error = 1;
        return;
    }
    // A status fault sets only the error flag, a no-value fault writes the marker with the flag at
    // 0, and other kinds leave both outputs unwritten.
    if (const Fault fault = call.fault()) {
        if (fault.is(TESSORA_FAULT_STATUS)) *error = static_cast<int8_t>(fault.value);
        if (fault.is(TESSORA_FAULT_NO_VALUE)) {
            *value = TESSORA_NO_VALUE;
            *error = 0;
        }
        return;
    }
    int32_t number = TESSORA_NO_VALUE;
    // A null text got past the checks if its length is 0; it counts as a failed parse, giving the
    // no-value marker and error 1.
    const bool ok = text != nullptr && parseDecimal(text, length, &number);
    *value = ok ? number : TESSORA_NO_VALUE;
    *error = ok ? 0 : 1;
}

// Passing null removes a hook, since the conversions test for null before calling.
void TessoraStandInSetFieldConversionHooks(TessoraStandInWriteHook write,
                                           TessoraStandInReadHook read) {
    writeHook.store(write);
    readHook.store(read);
}

void ASCIIDB2I(int32_t rec, int32_t tag, const char* text, int32_t length, int32_t* value,
               ERRSTAT* st) {
    const TessoraStandInReadHook hook = readHook.load();
    // A nonzero result means the hook has handled the call, so it must have filled the outputs
    // itself. Such a call is neither logged nor counted and meets no fault rules. On 0 the normal
    // path runs. The hook gets the arguments before they are checked.
    if (hook != nullptr && hook(rec, tag, text, length, value, st) != 0) return;
    Call call("ASCIIDB2I", {num(rec), num(tag), tessora::text(text, length), num(length)});
    const bool given = call.require(value, "value") && call.require(st, "status block") &&
                       call.expect(length >= 0, "negative text length") &&
                       (length == 0 || call.require(text, "text"));
    if (!given) return status::set(st, status::kRefused);
    if (const Fault fault = call.fault()) {
        if (fault.is(TESSORA_FAULT_NO_VALUE)) *value = TESSORA_NO_VALUE;
        return status::set(st, fault.is(TESSORA_FAULT_STATUS) ? fault.value : 0);
    }
    int32_t number = TESSORA_NO_VALUE;
    const bool ok = textInteger(call, rec, tag, text, length, &number);
    *value = ok ? number : TESSORA_NO_VALUE;
    // One status covers all failures, so a malformed number in a plain integer field also answers
    // kNoSuchName.
    status::set(st, ok ? status::kOk : status::kNoSuchName);
}

void I2ASCIIDB(int32_t rec, int32_t tag, int32_t value, char* text, int32_t size, int16_t* length,
               ERRSTAT* st) {
    const TessoraStandInWriteHook hook = writeHook.load();
    if (hook != nullptr && hook(rec, tag, value, text, size, length, st) != 0) return;
    Call call("I2ASCIIDB", {num(rec), num(tag), num(value), num(size)});
    const bool given = call.require(text, "text") && call.require(length, "length") &&
                       call.require(st, "status block");
    if (!given || !call.expectEqual(size, kTextBuffer, "text size")) {
        return status::set(st, status::kRefused);
    }
    // Kept in a variable because a length fault does not end the call: the conversion runs as
    // usual and only the reported length changes.
    const Fault fault = call.fault(true);
    if (fault.is(TESSORA_FAULT_STATUS)) return status::set(st, fault.value);
    // Reported as success with length 0; the text buffer is not touched.
    if (fault.is(TESSORA_FAULT_NO_VALUE)) {
        *length = 0;
        return status::set(st, status::kOk);
    }
    const std::string written = integerText(call, rec, tag, value);
    // No room is needed for a NUL, so 600 characters still fit and 601 do not.
    if (static_cast<int32_t>(written.size()) > size) {
        *length = 0;
        return status::set(st, status::kBufferTooSmall);
    }
    // The text is copied without a closing NUL, so the caller has to rely on the length.
    std::memcpy(text, written.data(), written.size());
    *length = static_cast<int16_t>(
        fault.is(TESSORA_FAULT_LENGTH) ? fault.value : static_cast<int32_t>(written.size()));
    status::set(st, status::kOk);
}

}  // extern "C"
