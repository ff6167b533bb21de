// An open-addressing hash index over the parameter table. The hash folds a name the way
// compareNames compares it (blanks dropped, a to z upper-cased, a flag for a trailing blank),
// so names that compare equal land on the same hash; candidates are confirmed with
// compareNames itself. Only the first entry of each name is indexed, which keeps the answer
// that of a walk in table order.
#include <array>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

#include "binding/parameter_table.h"
#include "frontend/script_context.h"

struct ParameterIndex {
    // A short name is copied into its slot: confirming a candidate then reads only the slot,
    // not the entry and the pool text behind it, which are cache misses in a large table. The
    // copy stays true because an entry's name is not changed once it is indexed (the hash
    // taken at insertion relies on that already).
    static constexpr size_t kInlineName = 15;
    struct alignas(32) Slot {
        uint64_t hash;
        ParameterEntry* entry;  // null: empty
        char name[kInlineName];  // the entry's name when inlined
        bool inlined;
    };
    std::vector<Slot> slots;
    size_t used = 0;
};

namespace {

// A character as compareNames sees it: a to z upper-cased, the blank dropped (0).
constexpr std::array<uint8_t, 256> makeFold() {
    std::array<uint8_t, 256> fold{};
    for (size_t c = 0; c < fold.size(); ++c) fold[c] = static_cast<uint8_t>(c);
    for (size_t c = 'a'; c <= 'z'; ++c) fold[c] = static_cast<uint8_t>(c - 'a' + 'A');
    fold[' '] = 0;
    return fold;
}

constexpr std::array<uint8_t, 256> kFold = makeFold();

[[gnu::always_inline]] inline uint64_t nameHash(const char* name) {
    uint64_t hash = 1469598103934665603ull;
    unsigned char last = 0;
    for (; *name != '\0'; ++name) {
        last = static_cast<unsigned char>(*name);
        const uint8_t folded = kFold[last];
        if (folded != 0) hash = (hash ^ folded) * 1099511628211ull;
    }
    hash ^= last == ' ' ? 0x9E3779B97F4A7C15ull : 0;
    return hash | 1;  // never 0, so a stored hash never looks like an empty slot's
}

// Equal texts are the same name, so the byte compare settles the usual case; compareNames
// decides the rest exactly as it would alone.
bool identical(const char* a, const char* b) {
    while (*a == *b) {
        if (*a == '\0') return true;
        ++a;
        ++b;
    }
    return false;
}

bool sameName(const ParameterIndex::Slot& slot, const char* name) {
    const char* stored = slot.inlined ? slot.name : slot.entry->name;
    return identical(stored, name) || compareNames(stored, name) == 0;
}

// Inlined into the lookup, which binding calls for every name it meets.
[[gnu::always_inline]] inline ParameterIndex::Slot* probe(ParameterIndex& index, uint64_t hash,
                                                         const char* name) {
    const size_t mask = index.slots.size() - 1;
    for (size_t i = static_cast<size_t>(hash) & mask;; i = (i + 1) & mask) {
        ParameterIndex::Slot& slot = index.slots[i];
        if (slot.entry == nullptr) return &slot;
        if (slot.hash == hash && sameName(slot, name)) return &slot;
    }
}

ParameterIndex::Slot makeSlot(uint64_t hash, ParameterEntry* entry) {
    ParameterIndex::Slot slot{hash, entry, {}, false};
    const size_t length = std::strlen(entry->name);
    if (length < ParameterIndex::kInlineName) {
        std::memcpy(slot.name, entry->name, length + 1);
        slot.inlined = true;
    }
    return slot;
}

constexpr size_t kFirstSlots = 64;
const ParameterIndex::Slot kEmptySlot{0, nullptr, {}, false};

// Allocates before it touches the index, so a failed allocation leaves the index intact.
void grow(ParameterIndex& index) {
    std::vector<ParameterIndex::Slot> old(
        index.slots.empty() ? kFirstSlots : index.slots.size() * 2, kEmptySlot);
    old.swap(index.slots);
    for (const auto& slot : old) {
        if (slot.entry != nullptr) *probe(index, slot.hash, slot.entry->name) = slot;
    }
}

}  // namespace

ParameterEntry* findParameter(const ScriptContext& context, const char* name) {
    if (context.index == nullptr || context.index->slots.empty()) return nullptr;
    return probe(*context.index, nameHash(name), name)->entry;
}

ParameterLookup lookUpParameter(const ScriptContext& context, const char* name) {
    const uint64_t hash = nameHash(name);
    if (context.index == nullptr || context.index->slots.empty()) return {nullptr, hash, 0, 0};
    ParameterIndex& index = *context.index;
    const ParameterIndex::Slot* slot = probe(index, hash, name);
    return {slot->entry, hash, static_cast<size_t>(slot - index.slots.data()), index.slots.size()};
}

void appendParameter(ScriptContext& context, ParameterEntry* entry,
                     const ParameterLookup* missed) {
    // Into the table first: the table owns the entry even if indexing runs out of memory.
    entry->next = nullptr;
    if (context.lastParameter != nullptr) {
        context.lastParameter->next = entry;
    } else {
        context.parameters = entry;
    }
    context.lastParameter = entry;

    if (context.index == nullptr) context.index = new ParameterIndex;
    ParameterIndex& index = *context.index;
    if ((index.used + 1) * 2 > index.slots.size()) grow(index);
    const uint64_t hash = missed != nullptr ? missed->hash : nameHash(entry->name);
    // The slot the lookup ended on is still the one, unless the index has grown since.
    ParameterIndex::Slot* slot = missed != nullptr && missed->slots == index.slots.size()
                                     ? &index.slots[missed->slot]
                                     : probe(index, hash, entry->name);
    if (slot->entry == nullptr) {
        *slot = makeSlot(hash, entry);
        ++index.used;
    }
}

void releaseParameterIndex(ParameterIndex* index) { delete index; }

ParameterIndex* emptiedParameterIndex(ParameterIndex* index) {
    // Emptying a large index would cost more than making a small one when it is needed.
    if (index == nullptr || index->slots.size() > kFirstSlots) {
        delete index;
        return nullptr;
    }
    // An empty slot is all zero bits.
    static_assert(std::is_trivially_copyable_v<ParameterIndex::Slot>);
    std::memset(static_cast<void*>(index->slots.data()), 0,
                index->slots.size() * sizeof(ParameterIndex::Slot));
    index->used = 0;
    return index;
}
