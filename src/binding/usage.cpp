#include "binding/usage.h"

#include "frontend/script_context.h"

void markRead(ParameterEntry& entry) {
    if (entry.usage == Unclassified) {
        entry.usage = Input;
    } else if (entry.usage == PartialOutput) {
        entry.usage = InputOutput;
    }
}

namespace {

// Outside every body nothing reads the log.
void logMadeOutput(BinderState& state, ParameterEntry& entry) {
    if (state.openBodies > 0) state.madeOutput.push_back(&entry);
}

void closeBody(BinderState& state, size_t start) {
    --state.openBodies;
    state.madeOutput.resize(start);
}

}  // namespace

void markWritten(ScriptContext& context, ParameterEntry& entry) {
    if (entry.usage == Unclassified) {
        entry.usage = Output;
        logMadeOutput(*context.binder, entry);
    } else if (entry.usage == Input) {
        entry.usage = InputOutput;
    }
}

size_t openBody(ScriptContext& context) {
    BinderState& state = *context.binder;
    ++state.openBodies;
    return state.madeOutput.size();
}

void closeConditionalBody(ScriptContext& context, size_t start) {
    BinderState& state = *context.binder;
    for (size_t i = start; i < state.madeOutput.size(); ++i) {
        ParameterEntry& entry = *state.madeOutput[i];
        if (entry.usage == Output) entry.usage = PartialOutput;
    }
    closeBody(state, start);
}

size_t closeThenPart(ScriptContext& context, size_t start) {
    BinderState& state = *context.binder;
    // Whatever is Unclassified now was so when the THEN part began and was not touched: it
    // is pending from an enclosing IF (new entries are used as they are made).
    for (ParameterEntry* entry : state.pending) {
        if (entry->usage == Unclassified) entry->usage = PartialOutput;
    }
    state.pending.clear();
    const size_t written = state.held.size();
    for (size_t i = start; i < state.madeOutput.size(); ++i) {
        ParameterEntry* entry = state.madeOutput[i];
        if (entry->usage != Output) continue;
        entry->usage = Unclassified;
        state.pending.push_back(entry);
        state.held.push_back(entry);
    }
    closeBody(state, start);
    return written;
}

void closeElsePart(ScriptContext& context, size_t start, size_t writtenInThen) {
    BinderState& state = *context.binder;
    // The entries Unclassified when the ELSE part began are the THEN part's, so what else the
    // log holds as Output the ELSE part made. The THEN part's written here too are held back
    // as Unclassified while the rest is demoted; they stay in the held list, the others leave.
    size_t both = writtenInThen;
    for (size_t i = writtenInThen; i < state.held.size(); ++i) {
        ParameterEntry* entry = state.held[i];
        if (entry->usage == Output) {
            entry->usage = Unclassified;
            state.held[both++] = entry;
        } else if (entry->usage == Input) {
            entry->usage = InputOutput;
        } else if (entry->usage == Unclassified) {
            entry->usage = PartialOutput;
        }
    }
    closeConditionalBody(context, start);
    // Written on both paths here, but perhaps on some paths only of an enclosing body.
    for (size_t i = writtenInThen; i < both; ++i) {
        state.held[i]->usage = Output;
        logMadeOutput(state, *state.held[i]);
    }
    state.held.resize(writtenInThen);
}
