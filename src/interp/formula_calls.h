// Formula calls of scripts while they run.
#ifndef INTERP_FORMULA_CALLS_H
#define INTERP_FORMULA_CALLS_H

#include "frontend/syntax_node.h"
#include "value/calc_value.h"

// Runs a call; the return value goes into result when one is given (null for a statement).
void runFormulaCall(const SyntaxNode* call, CalcValue* result);

#endif
