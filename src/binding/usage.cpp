#include "binding/usage.h"

void markRead(ParameterEntry& entry) {
    if (entry.usage == Unclassified) {
        entry.usage = Input;
    } else if (entry.usage == PartialOutput) {
        entry.usage = InputOutput;
    }
}

void markWritten(ParameterEntry& entry) {
    if (entry.usage == Unclassified) {
        entry.usage = Output;
    } else if (entry.usage == Input) {
        entry.usage = InputOutput;
    }
}

void demoteNewEntries(ScriptContext& context, ParameterEntry* mark) {
    for (ParameterEntry* entry = mark != nullptr ? mark->next : context.parameters;
         entry != nullptr; entry = entry->next) {
        if (entry->usage == Output) entry->usage = PartialOutput;
    }
}

std::vector<ParameterEntry*> unclassifiedEntries(const ScriptContext& context) {
    std::vector<ParameterEntry*> pending;
    for (ParameterEntry* entry = context.parameters; entry != nullptr; entry = entry->next) {
        if (entry->usage == Unclassified) pending.push_back(entry);
    }
    return pending;
}
