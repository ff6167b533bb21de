/*
 * Finds the fragment of a subexpression by node identity, runs it and copies its slot out; an
 * expression that has no fragment leaves into as it was.
 */
#include "interp/hook_call.h"

void HookCall::evaluate(const SyntaxNode* expression, CalcValue& into) const {
    const Fragment* fragments = script_.fragments + nodes_.firstFragment;
    for (uint32_t i = 0; i < nodes_.fragmentCount; ++i) {
        const Fragment& fragment = fragments[i];
        if (fragment.expression != expression) continue;
        runFragment(script_, fragment);
        copyValue(into, *fragment.value);
        if (fragment.temporary && fragment.value->object != nullptr) {
            setObject(*fragment.value, nullptr);
        }
        return;
    }
}
