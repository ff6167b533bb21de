// Reading values: by tag list, by record-and-tag pairs, by occurrence range, as text, one
// integer at a time, and what a field is (FLDINFO, FIELDDEFNINFO). Values go into the caller's
// buffer back to back in the sizes their length codes give; nothing is written for an item
// that fails or after it.
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>

#include "call.h"
#include "fields.h"
#include "registry.h"
#include "schema.h"
#include "status.h"
#include "tessora_api.h"
#include "tessora_api_testing.h"

using namespace tessora;

namespace {

constexpr int32_t kMaxItems = 100000;

// The arrays a count describes: none is needed for a count of 0, which reads nothing.
using Arrays = std::initializer_list<std::pair<const void*, const char*>>;

bool arraysGiven(Call& call, int32_t count, Arrays arrays) {
    if (!call.expect(count >= 0 && count <= kMaxItems, "item count out of range")) return false;
    for (const auto& [array, name] : arrays) {
        if (count > 0 && !call.require(array, name)) return false;
    }
    return true;
}

// Every code is checked before the first value is read, because the sizes they stand for decide
// where each later value goes. Call it only after arraysGiven, which makes sure `lengths` can be
// indexed.
bool lengthCodesKept(Call& call, int32_t count, const int32_t* lengths) {
    for (int32_t i = 0; i < count; ++i) {
        if (!call.expectLengthCode(lengths[i])) return false;
    }
    return true;
}

int16_t readOne(Server& server, int32_t rec, int32_t tag, int32_t length,
                unsigned char* destination) {
    FieldRef ref;
    int16_t code = resolve(server, rec, tag, ref);
    if (code == status::kOk) code = readInto(server, ref, length, destination);
    return code;
}

// Writes the "no value" mark for one item under an injected fault. The field is looked up only to
// help choose the mark; when the server or the field is missing, noValueInto gets null and has the
// length code alone to go by, so an unknown item is no error here.
void noValueOne(Server* server, int32_t rec, int32_t tag, int32_t length,
                unsigned char* destination) {
    FieldRef ref;
    const bool known = server != nullptr && resolve(*server, rec, tag, ref) == status::kOk;
    noValueInto(known ? &ref : nullptr, length, destination);
}

// Occurrences first..last of one field into a buffer; an empty range (last = first - 1) reads
// nothing. The whole range is checked before anything is written.
int16_t readOccurrences(Server& server, int32_t rec, int32_t tag, int32_t first, int32_t last,
                        int32_t length, unsigned char* buffer, bool noValue) {
    // The empty range is answered before anything is looked up, so 1 to 0 gives kOk even for an
    // unknown record or field.
    if (last == first - 1) return status::kOk;
    FieldRef ref;
    // The range names the occurrences, so the tag itself must carry none. A range of 5 to 4 was
    // answered above as empty; 5 to 3 ends here as an error.
    if (occurrenceOf(tag) != 0 || last < first) return status::kOccurrence;
    // Resolving the two ends stands for checking the whole range, since a field's occurrences run
    // without gaps from its first to its last.
    int16_t code = resolve(server, rec, tagOf(numberOf(tag), first), ref);
    if (code == status::kOk) code = resolve(server, rec, tagOf(numberOf(tag), last), ref);
    if (code != status::kOk) return code;
    const size_t size = bytesOf(length);
    for (int32_t occurrence = first; occurrence <= last && code == status::kOk; ++occurrence) {
        // Slots are counted from `first`, not from 0: with `first` 3 and values of 4 bytes,
        // occurrence 5 goes to byte offset 8.
        unsigned char* slot = buffer + static_cast<size_t>(occurrence - first) * size;
        // The code is not tested because both ends of the range have passed. The call is still
        // needed to point `ref` at this occurrence; after the checks above it refers to `last`.
        resolve(server, rec, tagOf(numberOf(tag), occurrence), ref);
        if (noValue) {
            noValueInto(&ref, length, slot);
        } else
            code = readInto(server, ref, length, slot);
    }
    return code;
}

// The common body of DB2SHRT, DB2LONG and DB2REID. `noValue` is passed in because the type alone
// does not settle the mark: DB2LONG and DB2REID both read an int32_t, but one answers
// TESSORA_NO_VALUE and the other 0.
template <typename Integer>
void readNumber(const char* operation, int32_t rec, int32_t tag, Integer* value, ERRSTAT* st,
                Integer noValue) {
    Call call(operation, {num(rec), num(tag)});
    if (!call.require(value, "value") || !call.require(st, "status block")) {
        return status::set(st, status::kRefused);
    }
    if (const Fault fault = call.fault()) {
        if (fault.is(TESSORA_FAULT_NO_VALUE)) *value = noValue;
        return status::set(st, fault.is(TESSORA_FAULT_STATUS) ? fault.value : 0);
    }
    Server* server = call.server();
    if (server == nullptr) return status::set(st, status::kNoServer);
    FieldRef ref;
    int32_t number = 0;
    int16_t code = resolve(*server, rec, tag, ref);
    if (code == status::kOk) code = readInteger(*server, ref, number);
    // The number is read in 32 bits and only then held against the narrower type. A stored 40000
    // read through DB2SHRT gives kDoesNotFit and leaves `value` alone, where a bare cast would
    // hand back -25536.
    const bool fits = sizeof(Integer) > 2 || (number >= INT16_MIN && number <= INT16_MAX);
    if (code == status::kOk && !fits) code = status::kDoesNotFit;
    if (code == status::kOk) *value = static_cast<Integer>(number);
    status::set(st, code);
}

// Copies bytes because the block has no promised alignment. The type of `value` decides how many
// are written, so the int16_t casts at the calls matter: a plain int put at offset 42 would run
// over bytes 44 and 45, where the name begins.
template <typename Value>
void put(unsigned char* block, size_t offset, Value value) {
    std::memcpy(block + offset, &value, sizeof value);
}

// What FLDINFO and FIELDDEFNINFO tell of a field.
struct FieldFacts {
    int32_t kind, width, first, last, field, select, writeLevel, split, position, definition, info;
};

// The placement and the definition of a reference may be null, and each fact drawn from them has a
// substitute: 0, or -1 for the write level, because 0 counts as a level of its own.
FieldFacts factsOf(const Server& server, const FieldRef& ref) {
    const Placement* place = ref.placement;
    FieldFacts facts{};
    facts.kind = static_cast<int32_t>(ref.kind());
    facts.width = byteWidth(server, ref);
    facts.first = ref.shape().first;
    facts.last = ref.shape().last;
    facts.field = ref.field->id;
    // One value serves two cases: the select if the placement has one, otherwise its format field.
    // Flags 2 and 4 below tell which of them are present.
    facts.select = place == nullptr ? 0 : (place->select != 0 ? place->select : place->formatField);
    facts.writeLevel = place != nullptr && place->writeLevel ? *place->writeLevel : -1;
    facts.split = place == nullptr ? 0 : place->split;
    facts.position =
        ref.definition == nullptr ? 0 : ref.definition->positionOf(ref.shape().number, server);
    facts.definition = ref.definition == nullptr ? 0 : ref.definition->id;
    // Bit 1 marks a field with occurrences past 0, bit 2 a select, bit 4 a format field and bit 8
    // a write level. The last and writeLevel facts must be set before this point.
    const int32_t flags =
        (facts.last > 0 ? 1 : 0) | (place != nullptr && place->select != 0 ? 2 : 0) |
        (place != nullptr && place->formatField != 0 ? 4 : 0) | (facts.writeLevel >= 0 ? 8 : 0);
    // The kind goes in the top byte, the flags in the next and the low 16 bits of the width below.
    // A kind numbered 3 with flags 1 and 8 and width 4 gives 0x03090004.
    facts.info = facts.kind << 24 | flags << 16 | (facts.width & 0xFFFF);
    return facts;
}

void fillBlock(unsigned char* block, const FieldFacts& facts, const FieldRef& ref) {
    // Clearing first matters because bytes 32 to 39 and the tail are not written below. A name of
    // 60 bytes fills 44 to 103, and the zero left at 104 closes it.
    std::memset(block, 0, 120);
    put(block, 0, static_cast<int16_t>(ref.shape().number));
    put(block, 2, static_cast<int16_t>(occurrenceOf(ref.tag)));
    put(block, 4, static_cast<int16_t>(facts.kind));
    put(block, 6, static_cast<int16_t>(facts.first));
    put(block, 8, static_cast<int16_t>(facts.last));
    put(block, 10, static_cast<int16_t>(facts.position));
    put(block, 12, facts.field);
    put(block, 16, facts.definition);
    put(block, 20, facts.info);
    put(block, 24, facts.select);
    put(block, 28, facts.width);
    put(block, 40, static_cast<int16_t>(facts.writeLevel));
    put(block, 42, static_cast<int16_t>(facts.split));
    const std::string& name = ref.field->name;
    std::memcpy(block + 44, name.data(), name.size() < 60 ? name.size() : 60);
}

// Marks the info word, the write level and the split as "no value"; the rest of the block, the
// name included, is left at 0.
void noValueBlock(unsigned char* block) {
    std::memset(block, 0, 120);
    put(block, 20, TESSORA_NO_VALUE);
    put(block, 40, int16_t{INT16_MIN});
    put(block, 42, int16_t{INT16_MIN});
}

}  // namespace

extern "C" {

void RDBVALS(int32_t rec, int32_t count, const int32_t* tags, const int32_t* lengths, void* values,
             int32_t* errorIndex, ERRSTAT* st) {
    Call call("RDBVALS", {num(rec), num(count), list(tags, count), list(lengths, count)});
    const bool given =
        arraysGiven(call, count, {{tags, "tags"}, {lengths, "lengths"}, {values, "values"}}) &&
        call.require(errorIndex, "error index") && call.require(st, "status block");
    if (!given || !lengthCodesKept(call, count, lengths)) return status::set(st, status::kRefused);
    const Fault fault = call.fault();
    if (fault.is(TESSORA_FAULT_STATUS)) return status::set(st, fault.value);
    Server* server = call.server();
    const bool noValue = fault.is(TESSORA_FAULT_NO_VALUE);
    // A no-value fault goes on even without a server, since noValueOne can mark an item without
    // one.
    if (server == nullptr && !noValue) return status::set(st, status::kNoServer);
    auto* out = static_cast<unsigned char*>(values);
    *errorIndex = 0;
    // The step moves `out` by the size of the item just handled and only then raises `i`; the
    // other way round it would use the next item's size. Items of 4, 2 and 8 bytes land at offsets
    // 0, 4 and 6.
    for (int32_t i = 0; i < count; out += bytesOf(lengths[i]), ++i) {
        if (noValue) {
            noValueOne(server, rec, tags[i], lengths[i], out);
            continue;
        }
        const int16_t code = readOne(*server, rec, tags[i], lengths[i], out);
        // The error index counts from 1, as 0 means that no item failed: a failure at `i` = 2
        // reports 3. The values of the items before it stay in the buffer.
        if (code != status::kOk) {
            *errorIndex = i + 1;
            return status::set(st, code);
        }
    }
    status::set(st, status::kOk);
}

void MRDBVALS(int32_t count, const int32_t* pairs, const int32_t* lengths, void* values,
              int16_t* read, ERRSTAT* st) {
    // The pairs are logged as 2 * count numbers. The log entry is made before the arguments are
    // checked, so the product is formed only for a count in range, where it cannot overflow.
    Call call("MRDBVALS",
              {num(count), list(pairs, count > 0 && count <= kMaxItems ? 2 * count : -1),
               list(lengths, count)});
    const bool given =
        arraysGiven(call, count, {{pairs, "pairs"}, {lengths, "lengths"}, {values, "values"}}) &&
        call.require(read, "read count") && call.require(st, "status block");
    if (!given || !lengthCodesKept(call, count, lengths)) return status::set(st, status::kRefused);
    const Fault fault = call.fault(true);
    if (fault.is(TESSORA_FAULT_STATUS)) return status::set(st, fault.value);
    Server* server = call.server();
    const bool noValue = fault.is(TESSORA_FAULT_NO_VALUE);
    if (server == nullptr && !noValue) return status::set(st, status::kNoServer);
    auto* out = static_cast<unsigned char*>(values);
    int16_t code = status::kOk;
    int32_t done = 0;
    for (; done < count; out += bytesOf(lengths[done]), ++done) {
        const int32_t rec = pairs[2 * done], tag = pairs[2 * done + 1];
        if (noValue) {
            noValueOne(server, rec, tag, lengths[done], out);
        } else
            code = readOne(*server, rec, tag, lengths[done], out);
        // Leaving before the loop's step keeps the failed item out of `done`. A failure on the
        // third pair reports 2 values read, which also tells the caller where it stopped.
        if (code != status::kOk) break;
    }
    *read = static_cast<int16_t>(noValue ? 0 : fault.is(TESSORA_FAULT_LENGTH) ? fault.value : done);
    status::set(st, code);
}

void RDBOCCS(int32_t rec, int32_t tag, int32_t first, int32_t last, int32_t length, void* buffer,
             int32_t* read, ERRSTAT* st) {
    Call call("RDBOCCS", {num(rec), num(tag), num(first), num(last), num(length)});
    const bool given = call.require(buffer, "buffer") && call.require(read, "read count") &&
                       call.require(st, "status block");
    if (!given || !call.expectLengthCode(length)) return status::set(st, status::kRefused);
    const Fault fault = call.fault(true);
    if (fault.is(TESSORA_FAULT_STATUS)) return status::set(st, fault.value);
    Server* server = call.server();
    if (server == nullptr) return status::set(st, status::kNoServer);
    const bool noValue = fault.is(TESSORA_FAULT_NO_VALUE);
    // On success the count follows from the range alone: 3 to 5 reports 3 values, and the empty
    // range 3 to 2 reports 0. A failure reports 0 even when some slots were already filled.
    const int16_t code = readOccurrences(*server, rec, tag, first, last, length,
                                         static_cast<unsigned char*>(buffer), noValue);
    *read = code != status::kOk || noValue   ? 0
            : fault.is(TESSORA_FAULT_LENGTH) ? fault.value
                                             : last - first + 1;
    status::set(st, code);
}

void MRDBOCCS(int32_t rec, int32_t count, const int32_t* tags, const int32_t* lengths,
              int32_t first, int32_t last, void** buffers, int32_t* read, int32_t* errorIndex,
              ERRSTAT* st) {
    Call call("MRDBOCCS", {num(rec), num(count), list(tags, count), list(lengths, count),
                           num(first), num(last)});
    const bool given =
        arraysGiven(call, count, {{tags, "tags"}, {lengths, "lengths"}, {buffers, "buffers"}}) &&
        call.require(read, "read count") && call.require(errorIndex, "error index") &&
        call.require(st, "status block");
    if (!given || !lengthCodesKept(call, count, lengths)) return status::set(st, status::kRefused);
    // All the buffer pointers are checked before any reading, so a null one in the last place does
    // not leave the first buffers filled.
    for (int32_t i = 0; i < count; ++i) {
        if (!call.require(buffers[i], "buffer")) return status::set(st, status::kRefused);
    }
    const Fault fault = call.fault(true);
    if (fault.is(TESSORA_FAULT_STATUS)) return status::set(st, fault.value);
    Server* server = call.server();
    if (server == nullptr) return status::set(st, status::kNoServer);
    const bool noValue = fault.is(TESSORA_FAULT_NO_VALUE);
    *errorIndex = 0;
    for (int32_t i = 0; i < count; ++i) {
        auto* buffer = static_cast<unsigned char*>(buffers[i]);
        const int16_t code =
            readOccurrences(*server, rec, tags[i], first, last, lengths[i], buffer, noValue);
        // The error index names the tag, counted from 1, and not the occurrence. Buffers of
        // earlier tags keep their values although `read` is 0.
        if (code != status::kOk) {
            *errorIndex = i + 1;
            *read = 0;
            return status::set(st, code);
        }
    }
    *read = noValue ? 0 : fault.is(TESSORA_FAULT_LENGTH) ? fault.value : last - first + 1;
    status::set(st, status::kOk);
}

void RDBASCII(int32_t rec, int32_t tag, char* buffer, int32_t size, int16_t* length, ERRSTAT* st) {
    Call call("RDBASCII", {num(rec), num(tag), num(size)});
    const bool given = call.require(buffer, "buffer") && call.require(length, "length") &&
                       call.require(st, "status block");
    if (!given || !call.expect(size == 64 || size == 80, "buffer size is neither 64 nor 80")) {
        return status::set(st, status::kRefused);
    }
    const Fault fault = call.fault(true);
    if (fault.is(TESSORA_FAULT_STATUS)) return status::set(st, fault.value);
    if (fault.is(TESSORA_FAULT_NO_VALUE)) {
        *length = 0;
        return status::set(st, status::kOk);
    }
    Server* server = call.server();
    if (server == nullptr) return status::set(st, status::kNoServer);
    FieldRef ref;
    const int16_t code = resolve(*server, rec, tag, ref);
    if (code != status::kOk) return status::set(st, code);
    std::string text = textOf(*server, ref);
    // A text field reads as its whole width, blank-padded, as the line texts are joined by it.
    if (ref.kind() == Kind::Text) text.resize(static_cast<size_t>(textWidth(*server, ref)), ' ');
    // The cut comes after the padding: a text field 72 wide that holds "PUMP" fills all of a
    // 64-byte buffer, and 72 bytes of an 80-byte one. No NUL is added, so `length` marks the end.
    const size_t used =
        text.size() < static_cast<size_t>(size) ? text.size() : static_cast<size_t>(size);
    std::memcpy(buffer, text.data(), used);
    *length = static_cast<int16_t>(fault.is(TESSORA_FAULT_LENGTH) ? fault.value
                                                                  : static_cast<int32_t>(used));
    status::set(st, status::kOk);
}

void DB2SHRT(int32_t rec, int32_t tag, int16_t* value, ERRSTAT* st) {
    readNumber<int16_t>("DB2SHRT", rec, tag, value, st, INT16_MIN);
}

void DB2LONG(int32_t rec, int32_t tag, int32_t* value, ERRSTAT* st) {
    readNumber<int32_t>("DB2LONG", rec, tag, value, st, TESSORA_NO_VALUE);
}

void DB2REID(int32_t rec, int32_t tag, int32_t* value, ERRSTAT* st) {
    readNumber<int32_t>("DB2REID", rec, tag, value, st, 0);
}

void FLDINFO(int32_t rec, int32_t tag, int32_t* out1, int32_t* width, int32_t* out3, int32_t* out4,
             int32_t* out5, int32_t* out6, int32_t* out7, ERRSTAT* st) {
    Call call("FLDINFO", {num(rec), num(tag)});
    int32_t* outs[] = {out1, width, out3, out4, out5, out6, out7};
    for (int32_t* out : outs) {
        // The outs are checked before the status block, so a missing out is answered through `st`;
        // when `st` itself is missing there is nowhere to put a code, and the call just returns.
        if (!call.require(out, "out")) return status::set(st, status::kRefused);
    }
    if (!call.require(st, "status block")) return;
    if (const Fault fault = call.fault()) {
        if (fault.is(TESSORA_FAULT_NO_VALUE)) {
            for (int32_t* out : outs) *out = TESSORA_NO_VALUE;
        }
        return status::set(st, fault.is(TESSORA_FAULT_STATUS) ? fault.value : 0);
    }
    Server* server = call.server();
    if (server == nullptr) return status::set(st, status::kNoServer);
    FieldRef ref;
    const int16_t code = resolve(*server, rec, tag, ref, Occurrences::AnyOrWhole);
    if (code != status::kOk) return status::set(st, code);
    // The outs are written only after the field has resolved, so an ordinary failure leaves all
    // seven as they were.
    const FieldFacts facts = factsOf(*server, ref);
    *out1 = facts.kind;
    *width = facts.width;
    *out3 = facts.first;
    *out4 = facts.last;
    *out5 = facts.field;
    *out6 = facts.select;
    *out7 = facts.writeLevel;
    status::set(st, status::kOk);
}

void FIELDDEFNINFO(int32_t rec, int32_t tag, int32_t which, uint8_t block[120], int32_t* out,
                   ERRSTAT* st) {
    Call call("FIELDDEFNINFO", {num(rec), num(tag), num(which)});
    const bool given = call.require(block, "block") && call.require(out, "out") &&
                       call.require(st, "status block");
    if (!given || !call.expectEqual(which, -1, "third argument")) {
        return status::set(st, status::kRefused);
    }
    if (const Fault fault = call.fault()) {
        if (fault.is(TESSORA_FAULT_NO_VALUE)) {
            noValueBlock(block);
            *out = 0;
        }
        return status::set(st, fault.is(TESSORA_FAULT_STATUS) ? fault.value : 0);
    }
    Server* server = call.server();
    if (server == nullptr) return status::set(st, status::kNoServer);
    FieldRef ref;
    const int16_t code = resolve(*server, rec, tag, ref, Occurrences::AnyOrWhole);
    if (code != status::kOk) return status::set(st, code);
    const FieldFacts facts = factsOf(*server, ref);
    // The block and FLDINFO's outs are both filled from factsOf, so the two calls agree about a
    // field. `out` repeats the field id that the block holds at offset 12.
    fillBlock(block, facts, ref);
    *out = facts.field;
    status::set(st, status::kOk);
}

}  // extern "C"
