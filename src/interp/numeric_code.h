// Compiled numeric expressions: a tree of + - * / ^ and signs over numeric constants and
// parameters, once it runs a second time, becomes a tree of closures specialised for the
// types its parameters hold, with parameter and constant operands folded into the operation
// that reads them. Loops run the closures instead of walking the tree; while the types stay
// the same, a run checks them and makes a few direct calls.
//
// The code computes exactly what the tree walk of the numeric short path computes (each
// operation's type rule, Int wrap-around, the worst level of all operands), and declines
// exactly where it declines: a parameter that holds no number, or a zero divisor.
#ifndef INTERP_NUMERIC_CODE_H
#define INTERP_NUMERIC_CODE_H

#include "interp/interpreter.h"

enum class CodeRun {
    Ran,         // out and level hold the result
    Declined,    // the expression has no numeric value now (the tree walk declines as well)
    NotCompiled  // no code for this node (yet): walk the tree
};

// Runs the node's code, compiling it on the node's second run. level is raised to the worst
// level of the operands, as the tree walk raises it.
CodeRun runNumericCode(const SyntaxNode* node, NumericOperand& out, int16_t& level);

struct NumericCode;
// The code of an operator tree (+ - * / or ^ at the top) made at once, for assignments; null
// when the tree is not one the numeric short path takes.
NumericCode* compileNumeric(const SyntaxNode* node);
// target = the code's expression when its leftmost operand is a parameter, with the same
// fields as assignNumeric gives; false, with nothing changed, when it declines or the
// leftmost operand is a constant.
bool assignWithCode(NumericCode& code, CalcValue& target);

// assignWithCode without the type guard, with the level it found: for a run in which the
// operands are known to hold the types and levels they held when the code last ran. False,
// with nothing changed, on a zero divisor.
bool recomputeWithCode(const NumericCode& code, CalcValue& target, int16_t level);
// The payload alone, for a target that is the expression's leftmost operand and already holds
// the type and quality the code gives it.
bool recomputePayload(const NumericCode& code, CalcValue& target);
// The leftmost operand when it is a parameter, else null.
const CalcValue* codeLeftmost(const NumericCode& code);
// The parameters the code reads.
int32_t codeParameterCount(const NumericCode& code);
const CalcValue* codeParameter(const NumericCode& code, int32_t index);

// A numeric operand read where it stands: a constant, a parameter, or an expression's code.
// Reading it has no effect, so it may be read again, or evaluated after all, at will.
struct NumberSource {
    enum class Kind : uint8_t { Constant, Parameter, Code } kind;
    NumericOperand constant;
    const CalcValue* parameter;
    NumericCode* code;
};
// False when the node is not an operand the numeric short path takes (a text, a call, a deep
// tree); the code of an expression is made at once.
bool makeNumberSource(const SyntaxNode* node, NumberSource& out);
bool runCode(NumericCode& code, NumericOperand& out);
// False when the operand has no number now.
inline bool readNumber(const NumberSource& source, NumericOperand& out) {
    switch (source.kind) {
    case NumberSource::Kind::Constant: out = source.constant; return true;
    case NumberSource::Kind::Parameter: return numericValue(*source.parameter, out);
    default: return runCode(*source.code, out);
    }
}

#endif
