// Formula calls while a script is bound: resolving the formula in the host's libraries and
// matching the call's arguments against its parameters.
#ifndef BINDING_FORMULA_BINDING_H
#define BINDING_FORMULA_BINDING_H

#include "frontend/syntax_node.h"

// Binds a Function_Call (callee not a member) or Named_Call node.
void bindFormulaCall(ScriptContext& context, SyntaxNode* call);

#endif
