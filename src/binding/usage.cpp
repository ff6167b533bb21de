#include "binding/usage.h"

#include <algorithm>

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

void setPending(ScriptContext& context, ParameterEntry& entry) {
    entry.usage = Unclassified;
    context.binder->pending.push_back(&entry);
}

std::vector<ParameterEntry*> unclassifiedEntries(ScriptContext& context) {
    std::vector<ParameterEntry*>& pending = context.binder->pending;
    std::erase_if(pending, [](const ParameterEntry* entry) { return entry->usage != Unclassified; });
    // An entry set pending again by a nested IF is listed once: the IF rules act on each
    // entry once, and a second sight of it would read its own change as the entry's state.
    std::sort(pending.begin(), pending.end());
    pending.erase(std::unique(pending.begin(), pending.end()), pending.end());
    return pending;
}
