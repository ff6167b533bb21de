#include "binding/usage.h"

#include "frontend/script_context.h"

void markRead(ParameterEntry& entry) {
    if (entry.usage == Unclassified) {
        entry.usage = Input;
    } else if (entry.usage == PartialOutput) {
        entry.usage = InputOutput;
    }
}

void markWritten(ScriptContext& context, ParameterEntry& entry) {
    if (entry.usage == Unclassified) {
        entry.usage = Output;
        // Outside every body nothing reads the log.
        BinderState& state = *context.binder;
        if (state.openBodies > 0) state.madeOutput.push_back(&entry);
    } else if (entry.usage == Input) {
        entry.usage = InputOutput;
    }
}

size_t openBody(ScriptContext& context) {
    BinderState& state = *context.binder;
    ++state.openBodies;
    return state.madeOutput.size();
}

namespace {

void closeBody(BinderState& state) {
    if (--state.openBodies == 0) state.madeOutput.clear();
}

}  // namespace

void closeConditionalBody(ScriptContext& context, size_t start) {
    BinderState& state = *context.binder;
    for (size_t i = start; i < state.madeOutput.size(); ++i) {
        ParameterEntry& entry = *state.madeOutput[i];
        if (entry.usage == Output) entry.usage = PartialOutput;
    }
    closeBody(state);
}

std::vector<ParameterEntry*> closeThenPart(ScriptContext& context, size_t start) {
    BinderState& state = *context.binder;
    // Whatever is Unclassified now was so when the THEN part began and was not touched: it
    // is pending from an enclosing IF (new entries are used as they are made).
    for (ParameterEntry* entry : state.pending) {
        if (entry->usage == Unclassified) entry->usage = PartialOutput;
    }
    state.pending.clear();
    std::vector<ParameterEntry*> written;
    for (size_t i = start; i < state.madeOutput.size(); ++i) {
        ParameterEntry* entry = state.madeOutput[i];
        // An entry listed twice is Unclassified by its second sight, and taken once.
        if (entry->usage != Output) continue;
        entry->usage = Unclassified;
        state.pending.push_back(entry);
        written.push_back(entry);
    }
    closeBody(state);
    return written;
}

void demoteNewEntries(ScriptContext& context, ParameterEntry* mark) {
    for (ParameterEntry* entry = mark != nullptr ? mark->next : context.parameters;
         entry != nullptr; entry = entry->next) {
        if (entry->usage == Output) entry->usage = PartialOutput;
    }
}
