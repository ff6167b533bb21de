// The interpreter: the type rules of the operators, and the run of a bound script through its
// compiled code (code.h).
#ifndef INTERP_INTERPRETER_H
#define INTERP_INTERPRETER_H

#include "frontend/syntax_node.h"
#include "value/calc_value.h"

inline bool isNumber(ValueType type) { return type == Integer || type == Real || type == Real4; }
// A number's payload as a double: Integer widened, Real, Real4 (held widened) as they are.
inline double numberOf(const CalcValue& value) {
    return value.type == Integer ? static_cast<double>(value.intValue) : value.realValue;
}

// The value conversions that can fail, raising at the node to blame.
void textToReal(CalcValue& value, const SyntaxNode* node);
void textToTimestamp(CalcValue& value, const SyntaxNode* node);
void textToInteger(CalcValue& value, const CalcValue& other, const SyntaxNode* node);
void toInteger(CalcValue& value, const SyntaxNode* node);
[[noreturn]] void raiseTypeMismatch(const char* expected, const CalcValue& value,
                                    const SyntaxNode* node);

// The general operations, with the type tables: result holds the left operand (the operand of
// a negation) and receives the result; a text right operand is converted in place. They raise
// at the operator node's links.
void applyOperator(const SyntaxNode* node, CalcValue& result, CalcValue& right);
void negateValue(const SyntaxNode* node, CalcValue& value);
// The comparison primitives; they may convert a Character operand in place.
Truth compareEqual(CalcValue& left, CalcValue& right, const SyntaxNode* leftNode,
                   const SyntaxNode* rightNode);
Truth compareLessEqual(CalcValue& left, CalcValue& right, const SyntaxNode* leftNode,
                       const SyntaxNode* rightNode);
// NOT of a Truth: Unknown stays Unknown.
Truth negation(Truth truth);

// Runs the context's statement list, compiling it on its first run: Success, or the code of
// the first error raised.
Errors executeScript(ScriptContext& context);

#endif
