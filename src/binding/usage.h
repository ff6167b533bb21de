// Usage classification of parameter entries while the tree is bound.
//
// A conditional body demotes to PartialOutput what it alone writes: the entries that were
// Unclassified when it began and are Output after it. An entry becomes Output only when it is
// written while Unclassified, and while a body is bound only entries that were Unclassified
// when it began (or are new) can be Unclassified, so a log of those writes names every entry a
// body has to look at. Each body reads the part of the log written since it began instead of
// walking the table, and drops that part when it ends: nothing in it is Output any more, except
// what both parts of an IF wrote, which its ELSE part logs again. A write is then looked at by
// one body, and again only where both parts of an IF wrote the entry, so binding stays linear
// however many entries enclosing IFs hold pending and however deep the bodies nest.
#ifndef BINDING_USAGE_H
#define BINDING_USAGE_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "binding/parameter_table.h"
#include "com/bstr_text.h"
#include "frontend/syntax_node.h"
#include "platform/win_types.h"

struct BinderState {
    // The left spines waiting for their right children.
    std::vector<SyntaxNode*> spine;
    // Every entry that is Unclassified, among others: an IF with an ELSE part sets what its
    // THEN part wrote back to Unclassified while the ELSE part is bound. Entries that moved on
    // since stay listed until the next THEN part ends.
    std::vector<ParameterEntry*> pending;
    // Entries written from Unclassified to Output in the open bodies, oldest first.
    std::vector<ParameterEntry*> madeOutput;
    // What the THEN parts of the IFs being bound wrote, innermost last: one list for all, so
    // that binding an IF allocates nothing.
    std::vector<ParameterEntry*> held;
    int32_t openBodies = 0;
    NameRequests names;  // not cleared: what it holds is refilled for each request

    void clear() {
        spine.clear();
        pending.clear();
        madeOutput.clear();
        held.clear();
        openBodies = 0;
    }
};

void markRead(ParameterEntry& entry);
void markWritten(ScriptContext& context, ParameterEntry& entry);

// Starts a body; what it returns marks the body's start for the close below.
size_t openBody(ScriptContext& context);
// Ends a body that may run zero times or not at all.
void closeConditionalBody(ScriptContext& context, size_t start);
// Ends the THEN part of an IF that has an ELSE part. The entries it wrote of those
// Unclassified when it began are set Unclassified again for the ELSE part and held, from the
// index returned, until the ELSE part ends; the entries still Unclassified, pending from an
// enclosing IF and left alone here, become PartialOutput.
size_t closeThenPart(ScriptContext& context, size_t start);
// Ends the ELSE part. What both parts wrote is Output; what only the THEN part wrote is
// PartialOutput, or InputOutput when the ELSE part read it first; what only the ELSE part made
// and wrote is PartialOutput.
void closeElsePart(ScriptContext& context, size_t start, size_t writtenInThen);

#endif
