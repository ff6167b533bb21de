#include "binding/parameter_table.h"

#include <new>

#include "com/calc_interfaces.h"
#include "frontend/script_context.h"
#include "platform/ole_auto.h"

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

ICalcParameter* hostParameterOf(const ParameterEntry& entry) {
    if (entry.hostParameter != nullptr) entry.hostParameter->AddRef();
    return entry.hostParameter;
}

void resetParameters(ParameterEntry* first) {
    for (ParameterEntry* entry = first; entry != nullptr; entry = entry->next) {
        if (entry->hostParameter != nullptr) entry->hostParameter->Release();
        entry->hostParameter = nullptr;
        entry->value.~CalcValue();  // its texts and its object reference go with it
        new (&entry->value) CalcValue();
    }
}

void releaseContext(ScriptContext& context) {
    // The code points into the table: it goes first.
    if (context.compiled != nullptr) context.releaseCompiled(context.compiled);
    context.compiled = nullptr;
    releaseParameters(context.parameters);
    context.parameters = nullptr;
    context.parameterCursor = nullptr;
    context.lastParameter = nullptr;
    releaseParameterIndex(context.index);
    context.index = nullptr;
    poolRelease(context);
    context.root = nullptr;
}
