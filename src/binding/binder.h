// The binding pass: walks the tree once in source order, makes the parameter table,
// classifies each entry's usage and rewrites member access, method calls and formula
// argument links.
#ifndef BINDING_BINDER_H
#define BINDING_BINDER_H

#include "binding/parameter_table.h"
#include "frontend/syntax_node.h"

struct ICalculation;
struct ICalcParameter;

// Scans, parses and binds the whole script: Success (45) or the code that stopped it. On
// success root holds the statement list; parameterCursor is reset in every case.
Errors parseScript(ScriptContext& context);
// Runs a pass of the front end under the one catcher of its errors, as parseScript does: the
// code of the error that stopped it (an exhausted heap reported as 44), or Success.
Errors catchingScriptErrors(ScriptContext& context, void (*pass)(ScriptContext&));

// Binds a whole statement list; raises on the first error.
void bindTree(ScriptContext& context, SyntaxNode* list);

// Thrown by binding while the host is not to be asked (a held report, while a long script is
// first parsed) when it meets what must ask it: a formula call.
struct HostNeeded {};

template <typename Lists>
class ScratchInUse;
struct BinderState;

// Binds a script's top-level statements one at a time, as a long script is parsed, with the
// state of one whole binding pass from construction to destruction. Names are copied into the
// context's pool, since the statements' trees do not last.
class StatementBinder {
public:
    explicit StatementBinder(ScriptContext& context);
    ~StatementBinder();
    StatementBinder(const StatementBinder&) = delete;
    StatementBinder& operator=(const StatementBinder&) = delete;
    // Raises on the first error.
    void bind(SyntaxNode* list);

private:
    ScriptContext& context_;
    ScratchInUse<BinderState>* state_;
};
// Frees the calling thread's working lists of binding, at the thread's or the module's end.
void releaseBinderLists();

// Takes each entry's host parameter again, in table order, as binding took them, for a table
// bound before; raises as binding would at the first refusal.
void attachHostParameters(ScriptContext& context);

// The kind of call named in error 36 when a host or formula object throws out of a call.
inline constexpr const char* kFormulaCall = "formula call";

// A call to the host, a formula or one of its parameters: an exception out of it is error 36
// at position, so that none leaves the library.
template <typename Call>
auto guardedCall(ScriptContext& context, int32_t position, Call call) {
    try {
        return call();
    } catch (...) {
        raiseScriptError(TrappedException, context, position, kFormulaCall, "");
    }
}

// A calculation refused the parameter of that name: error 16 at position, after releasing
// what it gave, if anything.
[[noreturn]] void refuseParameter(ScriptContext& context, ICalcParameter* parameter,
                                  const char* name, int32_t position);

// The parameter of that name of a calculation (the host's or a formula's), one reference
// taken, or null when it answers with none; a refusal is error 16 at position, an exception
// out of it error 36.
ICalcParameter* requestParameter(ScriptContext& context, ICalculation* from, const char* name,
                                 int32_t position);
// The same with the name already in a BSTR.
ICalcParameter* requestParameterIn(ScriptContext& context, ICalculation* from, BSTR text,
                                   const char* name, int32_t position);

// Takes the entry's host parameter, as binding does when it makes the entry; raises error 16
// when the host refuses it.
void attachHostParameter(ScriptContext& context, ParameterEntry& entry);

// The kind of the link of an argument that goes to the parameter given (released here), by
// its direction; Exp_List for none.
TokenKind directionOf(ScriptContext& context, ICalcParameter* parameter, int32_t position);

// Finds or creates the entry of a Name, Colon or TimeShift node and sets node->parameter.
ParameterEntry* entryFor(ScriptContext& context, SyntaxNode* node);

// The three below run only inside bindTree, from the formula-call binding.

// Binds one formula argument (null when left out) by the direction of the formula's parameter
// of that name and returns the kind for its list link (Input_Token, Output_Token,
// Input_Output_Token or Exp_List); errors are raised at position. listedIndex is the name's
// place in the formula's listed names, for a positional argument; -1 for a named one.
TokenKind bindArgument(ScriptContext& context, const char* parameterName, SyntaxNode* argument,
                       ICalculation* formula, int32_t position, int32_t listedIndex);

// The two ways an expression is bound, for the formula-call binding.
void bindExpression(ScriptContext& context, SyntaxNode* node);
void bindTarget(ScriptContext& context, SyntaxNode* node);

#endif
