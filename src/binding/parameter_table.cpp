#include "binding/parameter_table.h"

#include "binding/binding_transcript.h"

#include <new>

#include "com/calc_interfaces.h"
#include "frontend/script_context.h"
#include "platform/ole_auto.h"

namespace {

// Entries enough for an ordinary script; a recycled context holds no more.
constexpr int32_t kSpareEntries = 32;

// Drops the entry's host parameter and value, as before its first run.
void resetEntry(ParameterEntry& entry) {
    if (entry.hostParameter != nullptr) entry.hostParameter->Release();
    entry.hostParameter = nullptr;
    entry.value.~CalcValue();  // its texts and its object reference go with it
    new (&entry.value) CalcValue();
}

int32_t countEntries(const ParameterEntry* entry) {
    int32_t count = 0;
    for (; entry != nullptr; entry = entry->next) ++count;
    return count;
}

// Empties the table, keeping its entries as the context's spares while there is room.
void retireParameters(ScriptContext& context) {
    int32_t spares = countEntries(context.spareEntries);
    ParameterEntry* entry = context.parameters;
    while (entry != nullptr) {
        ParameterEntry* next = entry->next;
        if (spares == kSpareEntries) {
            entry->next = nullptr;
            releaseParameters(entry);
        } else {
            resetEntry(*entry);
            SysFreeString(entry->hostName);
            entry->hostName = nullptr;
            entry->next = context.spareEntries;
            context.spareEntries = entry;
            ++spares;
        }
        entry = next;
    }
    context.parameters = nullptr;
    context.parameterCursor = nullptr;
    context.lastParameter = nullptr;
}

}  // namespace

void releaseParameters(ParameterEntry* first) {
    // Iterative: tables can be long, and each entry is released in order of creation.
    while (first != nullptr) {
        ParameterEntry* next = first->next;
        if (first->hostParameter != nullptr) first->hostParameter->Release();
        SysFreeString(first->hostName);
        delete first;
        first = next;
    }
}

void resetParameters(ParameterEntry* first) {
    for (ParameterEntry* entry = first; entry != nullptr; entry = entry->next) resetEntry(*entry);
}

ParameterEntry* newParameterEntry(ScriptContext& context, const char* name, const char* record,
                                  const char* field, double offset, int32_t position) {
    ParameterEntry* entry = context.spareEntries;
    if (entry == nullptr) {
        return new ParameterEntry{name,    record,         field,  Unclassified, {}, nullptr,
                                  nullptr, offset, position, nullptr};
    }
    // A spare is as resetEntry left it: no host parameter, name or value.
    context.spareEntries = entry->next;
    entry->name = name;
    entry->recordName = record;
    entry->fieldName = field;
    entry->usage = Unclassified;
    entry->next = nullptr;
    entry->timeOffset = offset;
    entry->position = position;
    return entry;
}

void releaseContext(ScriptContext& context) {
    // The code points into the table: it goes first.
    if (context.compiled != nullptr) context.releaseCompiled(context.compiled);
    context.compiled = nullptr;
    clearParameters(context);
    releaseTranscript(context);
    releaseParameters(context.spareEntries);
    context.spareEntries = nullptr;
    poolRelease(context);
    context.root = nullptr;
}

void clearParameters(ScriptContext& context) {
    releaseParameters(context.parameters);
    context.parameters = nullptr;
    context.parameterCursor = nullptr;
    context.lastParameter = nullptr;
    releaseParameterIndex(context.index);
    context.index = nullptr;
}

void recycleContext(ScriptContext& context) {
    if (context.compiled != nullptr) context.releaseCompiled(context.compiled);
    context.compiled = nullptr;
    retireParameters(context);
    releaseTranscript(context);
    ParameterIndex* index = emptiedParameterIndex(context.index);
    poolRewind(context);
    void* poolSpare = context.poolSpare;
    ParameterEntry* spareEntries = context.spareEntries;
    initContext(context);
    context.index = index;
    context.poolSpare = poolSpare;
    context.spareEntries = spareEntries;
}
