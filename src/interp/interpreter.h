// Evaluation of expressions and execution of statements over a bound syntax tree.
#ifndef INTERP_INTERPRETER_H
#define INTERP_INTERPRETER_H

#include "frontend/syntax_node.h"
#include "interp/calc_value.h"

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
// The Truth of a condition; no condition at all is True.
Truth evalCondition(const SyntaxNode* node);

void executeStatements(const SyntaxNode* node);
// Runs the context's statement list: Success, or the code of the first error raised.
Errors executeScript(ScriptContext& context);

#endif
