#include "binding/formula_binding.h"

// Formulas are not resolved yet: a call is bound as if the context had no host, so its
// arguments stay unbound and its links keep the Exp_List kind.
void bindFormulaCall(ScriptContext& /*context*/, SyntaxNode* /*call*/) {}
