// An open-addressing hash index over the parameter table. The hash folds a name the way
// compareNames compares it (blanks dropped, a to z upper-cased, a flag for a trailing blank),
// so names that compare equal land on the same hash; candidates are confirmed with
// compareNames itself. Only the first entry of each name is indexed, which keeps the answer
// that of a walk in table order.
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

#include "binding/parameter_index.h"

namespace {

using parameter_index::nameHash;
using parameter_index::probe;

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
    // No slots when the index's first growth ran out of memory.
    if (!index->slots.empty()) {
        std::memset(static_cast<void*>(index->slots.data()), 0,
                    index->slots.size() * sizeof(ParameterIndex::Slot));
    }
    index->used = 0;
    return index;
}
