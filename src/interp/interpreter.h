// Evaluation of expressions and execution of statements over a bound syntax tree.
#ifndef INTERP_INTERPRETER_H
#define INTERP_INTERPRETER_H

#include "frontend/syntax_node.h"
#include "value/calc_value.h"

// The value conversions that can fail, raising at the node to blame.
void textToReal(CalcValue& value, const SyntaxNode* node);
void textToTimestamp(CalcValue& value, const SyntaxNode* node);
void textToInteger(CalcValue& value, const CalcValue& other, const SyntaxNode* node);
void toInteger(CalcValue& value, const SyntaxNode* node);
[[noreturn]] void raiseTypeMismatch(const char* expected, const CalcValue& value,
                                    const SyntaxNode* node);

// Fills result, which the caller supplies new; raises at the node on any failure.
void evaluate(const SyntaxNode* node, CalcValue& result);
void evaluateInteger(const SyntaxNode* node, CalcValue& result);
// The date an expression gives (a text is parsed as one); false for a blank text.
bool evaluateTimestamp(const SyntaxNode* node, double& date);

// The operators: arithmetic, concatenation and negation into result.
void evalArithmetic(const SyntaxNode* node, CalcValue& result);
// The comparison primitives; they may convert a Character operand in place.
Truth compareEqual(CalcValue& left, CalcValue& right, const SyntaxNode* leftNode,
                   const SyntaxNode* rightNode);
Truth compareLessEqual(CalcValue& left, CalcValue& right, const SyntaxNode* leftNode,
                       const SyntaxNode* rightNode);
// A number read where it stands: a numeric constant or parameter, or + - * / ^ and signs over
// them; false for anything else (texts, dates, Null, a zero divisor), which goes the long way.
struct NumericOperand {
    ValueType type;  // Integer, Real or Real4
    int32_t integer;
    double real;
    double value() const { return type == Integer ? integer : real; }
};
bool numericOperand(const SyntaxNode* node, NumericOperand& out);
// The operand a numeric expression's other fields come from: down the left of its operators.
const SyntaxNode* leftmostOperand(const SyntaxNode* node);
// The number as the value's type and payload, with the level and the status of that level.
void setNumber(CalcValue& result, const NumericOperand& number, int16_t level);
// target = expression for a numeric operator expression whose leftmost operand is a
// parameter, without a temporary: the same fields as evaluating and copying. False when the
// short way does not apply and nothing was changed.
bool assignNumeric(CalcValue& target, const SyntaxNode* expression);
// target = target & x, with x a parameter or a constant, appended in place: the same fields as
// evaluating and copying, without copying the text. False when it does not apply.
bool assignAppend(CalcValue& target, const SyntaxNode* expression);
bool numericValue(const CalcValue& value, NumericOperand& out);
// The comparison primitives on two numbers, with the tables' precision rules: Int with Int as
// integers, any pair with an Int in double precision, a Real4 with a real in single precision.
Truth compareNumeric(bool lessEqual, const NumericOperand& a, const NumericOperand& b);

// The Truth of a condition; no condition at all is True.
Truth evalCondition(const SyntaxNode* node);

void executeStatements(const SyntaxNode* node);
// Runs the context's statement list: Success, or the code of the first error raised.
Errors executeScript(ScriptContext& context);

#endif
