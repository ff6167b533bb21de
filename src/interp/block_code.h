// Compiled loop bodies. After a loop's first pass its body becomes a list of steps, one per
// statement, each bound to what it needs: an assignment of a numeric expression to its target
// and the expression's code, an IF to its condition's code and its two compiled branches, a
// SELECT CASE to its selection code and compiled clause bodies. The passes that follow run the
// steps instead of walking the statements.
//
// A step does exactly what its statement does. Where its code declines (an operand holds no
// number at the time), the step has done nothing yet and runs its statement the tree way;
// every other statement (nested loops, calls, texts, quality assignments) always does.
#ifndef INTERP_BLOCK_CODE_H
#define INTERP_BLOCK_CODE_H

#include "interp/interpreter.h"

struct BlockCode;

// Runs a pass of the loop node's body: the tree way on the loop's first pass in this run,
// through the body's steps on every pass after it. Returns the steps once there are steps,
// for the caller to run the following passes with runBlock.
const BlockCode* runLoopBody(const SyntaxNode* loop, const SyntaxNode* body);
void runBlock(const BlockCode& block);
// A pass of a FOR body, which settles once its passes stop changing the types and quality of
// what it touches; settled belongs to the loop's run and starts false. (FOR only: between its
// passes nothing but the variable's value changes.)
void runSettlingPass(const BlockCode& block, bool& settled);

#endif
