// Compiled conditions and case selections: comparisons and SELECT CASE statements whose
// operands are all numeric operands (constants, parameters, numeric expressions) read them
// where they stand, with the tables' precision rules, instead of evaluating them into values.
// Where an operand holds no number at the time, they decline with nothing done, and the tree
// way runs instead.
#ifndef INTERP_BRANCH_CODE_H
#define INTERP_BRANCH_CODE_H

#include "interp/interpreter.h"

// = <> < <= > >= over two numeric operands; null for any other comparison.
struct ComparisonCode;
ComparisonCode* compileComparison(const SyntaxNode* node);
// False when an operand holds no number now.
bool compareWithCode(const ComparisonCode& code, Truth& truth);

// A numeric selector against a numeric case value of the test (= <> < <= > >= or To, with y
// the upper bound of the range).
bool isCaseTest(TokenKind kind);
bool numbersMatch(TokenKind test, const NumericOperand& v, const NumericOperand& x,
                  const NumericOperand& y);

// SELECT CASE with a numeric selector and numeric case values, flattened into entries: one per
// case value in the order they are tried, and one for CASE ELSE.
struct SelectCode;
SelectCode* compileSelect(const SyntaxNode* node);
int32_t entryCount(const SelectCode& code);
const SyntaxNode* entryBody(const SelectCode& code, int32_t entry);
// The entry whose body runs, entryCount when none matches, or -1 when an operand holds no
// number now.
int32_t selectEntry(const SelectCode& code);

#endif
