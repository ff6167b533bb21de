// Formula calls of scripts while they run.
#ifndef INTERP_FORMULA_CALLS_H
#define INTERP_FORMULA_CALLS_H

#include "interp/hook_call.h"

// Runs a call; the return value goes into result when one is given (null for a statement).
void runFormulaCall(const HookCall& call, CalcValue* result);
// Frees the calling thread's lists of formula calls, at the thread's or the module's end.
void releaseFormulaCallLists();

#endif
