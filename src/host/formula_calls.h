// Formula calls of scripts: resolving a formula in the host's libraries and matching a
// call's arguments against its parameters while the script is bound.
#ifndef HOST_FORMULA_CALLS_H
#define HOST_FORMULA_CALLS_H

#include "frontend/syntax_node.h"
#include "interp/calc_value.h"

// Binds a Function_Call (callee not a member) or Named_Call node.
void bindFormulaCall(ScriptContext& context, SyntaxNode* call);
// Runs a call; the return value goes into result when one is given (null for a statement).
void runFormulaCall(const SyntaxNode* call, CalcValue* result);

#endif
