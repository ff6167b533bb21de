// What the formula and object code works with while its hook runs: the script's context, the
// hook's nodes, and the values of the subexpressions it evaluates, each computed by its
// fragment of the code when asked for, in the order the code asks.
#ifndef INTERP_HOOK_CALL_H
#define INTERP_HOOK_CALL_H

#include "interp/code.h"

class HookCall {
public:
    HookCall(CompiledScript& script, const HookNodes& nodes) : script_(script), nodes_(nodes) {}

    ScriptContext& context() const { return *script_.context; }
    // The call, property or element.
    const SyntaxNode* node() const { return nodes_.node; }
    // The value a write assigns.
    const SyntaxNode* value() const { return nodes_.value; }
    // A formula call's formula name as a BSTR, or null.
    BSTR formulaText() const { return nodes_.formula; }
    // The expression's value into into, which the caller gave new; raises as the expression
    // does. The value is the caller's: the fragment's slot keeps no reference to its object.
    void evaluate(const SyntaxNode* expression, CalcValue& into) const;

private:
    CompiledScript& script_;
    const HookNodes& nodes_;
};

#endif
