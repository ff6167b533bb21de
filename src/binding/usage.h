// Usage classification of parameter entries while the tree is bound.
#ifndef BINDING_USAGE_H
#define BINDING_USAGE_H

#include <vector>

#include "binding/parameter_table.h"
#include "frontend/script_context.h"

void markRead(ParameterEntry& entry);
void markWritten(ParameterEntry& entry);
// Every entry created after mark (null: the whole table) that is Output becomes
// PartialOutput.
void demoteNewEntries(ScriptContext& context, ParameterEntry* mark);
// The entries that are Unclassified now, in table order.
std::vector<ParameterEntry*> unclassifiedEntries(const ScriptContext& context);

#endif
