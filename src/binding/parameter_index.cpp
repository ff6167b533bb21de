// An open-addressing hash index over the parameter table. The hash folds a name the way
// compareNames compares it (blanks dropped, a to z upper-cased, a flag for a trailing blank),
// so names that compare equal land on the same hash; candidates are confirmed with
// compareNames itself. Only the first entry of each name is indexed, which keeps the answer
// that of a walk in table order.
#include <cstdint>
#include <vector>

#include "binding/parameter_table.h"
#include "frontend/script_context.h"

struct ParameterIndex {
    struct Slot {
        uint64_t hash;
        ParameterEntry* entry;  // null: empty
    };
    std::vector<Slot> slots;
    size_t used = 0;
};

namespace {

uint64_t nameHash(const char* name) {
    uint64_t hash = 1469598103934665603ull;
    bool trailingBlank = false;
    for (; *name != '\0'; ++name) {
        char c = *name;
        trailingBlank = c == ' ';
        if (trailingBlank) continue;
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    }
    hash ^= trailingBlank ? 0x9E3779B97F4A7C15ull : 0;
    return hash | 1;  // never 0, so a stored hash never looks like an empty slot's
}

ParameterIndex::Slot* probe(ParameterIndex& index, uint64_t hash, const char* name) {
    const size_t mask = index.slots.size() - 1;
    for (size_t i = static_cast<size_t>(hash) & mask;; i = (i + 1) & mask) {
        ParameterIndex::Slot& slot = index.slots[i];
        if (slot.entry == nullptr) return &slot;
        if (slot.hash == hash && compareNames(slot.entry->name, name) == 0) return &slot;
    }
}

// Allocates before it touches the index, so a failed allocation leaves the index intact.
void grow(ParameterIndex& index) {
    std::vector<ParameterIndex::Slot> old(index.slots.empty() ? 64 : index.slots.size() * 2,
                                          ParameterIndex::Slot{0, nullptr});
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

void appendParameter(ScriptContext& context, ParameterEntry* entry) {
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
    const uint64_t hash = nameHash(entry->name);
    ParameterIndex::Slot* slot = probe(index, hash, entry->name);
    if (slot->entry == nullptr) {
        *slot = ParameterIndex::Slot{hash, entry};
        ++index.used;
    }
}

void releaseParameterIndex(ParameterIndex* index) { delete index; }
