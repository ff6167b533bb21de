// Usage classification of parameter entries while the tree is bound.
#ifndef BINDING_USAGE_H
#define BINDING_USAGE_H

#include <vector>

#include "binding/parameter_table.h"
#include "frontend/syntax_node.h"

// What the binding pass keeps while it walks: the left spines waiting for their right
// children, and the entries an IF set back to Unclassified while its ELSE part is bound (the
// only entries that can be Unclassified once binding has marked them).
struct BinderState {
    std::vector<SyntaxNode*> spine;
    std::vector<ParameterEntry*> pending;
};

void markRead(ParameterEntry& entry);
void markWritten(ParameterEntry& entry);
// Every entry created after mark (null: the whole table) that is Output becomes
// PartialOutput.
void demoteNewEntries(ScriptContext& context, ParameterEntry* mark);
// An IF sets the entry back to Unclassified while its ELSE part is bound.
void setPending(ScriptContext& context, ParameterEntry& entry);
// The entries that are Unclassified now. Dropping those that no longer are keeps the list as
// short as the nesting of IFs makes it, so a long script does not walk its whole table for
// every conditional body.
std::vector<ParameterEntry*> unclassifiedEntries(ScriptContext& context);

#endif
