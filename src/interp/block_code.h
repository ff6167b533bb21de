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
// A FOR loop's passes, once its bounds allow one: runs the body, steps the variable (the
// stored integer, which the body may change) and stops past end or where the next step would
// leave the 32-bit range, the variable keeping its last value. A body of
// assignments settles once a pass stops changing the types and quality of what it touches;
// only FOR loops settle, as nothing but the variable's value changes between their passes.
void runForPasses(const SyntaxNode* loop, const SyntaxNode* body, int32_t& counter, int32_t by,
                  int32_t end);

#endif
