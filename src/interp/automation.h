// Automation objects in scripts: element reads and writes through an object's default
// member, property reads and writes, and method calls, each the code of a hook.
#ifndef INTERP_AUTOMATION_H
#define INTERP_AUTOMATION_H

#include "interp/hook_call.h"

void readElement(const HookCall& call, CalcValue& result);
void writeElement(const HookCall& call);
void readProperty(const HookCall& call, CalcValue& result);
void writeProperty(const HookCall& call);
// A method called as a statement: no result is asked for.
void callMethod(const HookCall& call);

#endif
