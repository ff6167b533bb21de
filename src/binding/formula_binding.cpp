#include "binding/formula_binding.h"

#include "binding/binder.h"

// Formulas are not resolved yet: a call is bound as if the context had no host, so its
// arguments stay unbound and its links keep the Exp_List kind.
void bindFormulaCall(ScriptContext& context, SyntaxNode* /*call*/) {
    // Finding a formula asks the host's libraries.
    if (context.heldReport != nullptr) throw HostNeeded{};
    context.callsFormulas = 1;
}
