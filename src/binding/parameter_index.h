// The hash index over the parameter table (parameter_index.cpp), inline for the lookup that
// binding makes for every name it meets.
#ifndef BINDING_PARAMETER_INDEX_H
#define BINDING_PARAMETER_INDEX_H

#include <array>
#include <cstdint>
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

namespace parameter_index {

// A character as compareNames sees it: a to z upper-cased, the blank dropped (0).
constexpr std::array<uint8_t, 256> makeFold() {
    std::array<uint8_t, 256> fold{};
    for (size_t c = 0; c < fold.size(); ++c) fold[c] = static_cast<uint8_t>(c);
    for (size_t c = 'a'; c <= 'z'; ++c) fold[c] = static_cast<uint8_t>(c - 'a' + 'A');
    fold[' '] = 0;
    return fold;
}

inline constexpr std::array<uint8_t, 256> kFold = makeFold();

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
inline bool identical(const char* a, const char* b) {
    while (*a == *b) {
        if (*a == '\0') return true;
        ++a;
        ++b;
    }
    return false;
}

inline bool sameName(const ParameterIndex::Slot& slot, const char* name) {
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

}  // namespace parameter_index

inline ParameterLookup lookUpParameter(const ScriptContext& context, const char* name) {
    const uint64_t hash = parameter_index::nameHash(name);
    if (context.index == nullptr || context.index->slots.empty()) return {nullptr, hash, 0, 0};
    ParameterIndex& index = *context.index;
    const ParameterIndex::Slot* slot = parameter_index::probe(index, hash, name);
    return {slot->entry, hash, static_cast<size_t>(slot - index.slots.data()), index.slots.size()};
}

#endif
