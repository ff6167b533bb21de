#include "interp/formula_calls.h"

// Formulas are not run yet: a call bound without its formula does nothing and leaves the
// result as it was given.
void runFormulaCall(const HookCall& /*call*/, CalcValue* /*result*/) {}
