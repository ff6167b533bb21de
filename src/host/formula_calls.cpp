#include "host/formula_calls.h"

// Formulas are not resolved yet: a call is bound and run as if the context had no host, so
// its arguments stay unbound, its links keep the Exp_List kind and running it does nothing.
void bindFormulaCall(ScriptContext& /*context*/, SyntaxNode* /*call*/) {}

void runFormulaCall(const SyntaxNode* /*call*/, CalcValue* /*result*/) {}
