#include "interp/block_code.h"

#include "binding/parameter_table.h"
#include "interp/branch_code.h"
#include "interp/numeric_code.h"

struct BodyStep;
using BodyStepFn = void (*)(const BodyStep&);
using CodeStepFn = bool (*)(const BodyStep&);

// What an assignment step did on the pass that settled its loop (see settlingPass).
struct SettledStep {
    int16_t level;  // the level it gave its target
    bool counted;   // a counter that held an Int
    bool alone;     // the only step that writes its target, which is its leftmost operand
};

struct BodyStep {
    BodyStepFn run;
    // Assignments: the step again on a settled pass (false on a zero divisor, nothing
    // changed), and what it did on the pass that settled.
    CodeStepFn again;
    SettledStep* settled;
    const SyntaxNode* statement;  // for the tree way
    NumericCode* expression;      // assignment: the code of its expression
    ParameterEntry* target;
    int32_t delta;                // a counter's step
    const struct IfBranch* branches;  // IF and its ELSEIFs, count of them
    int32_t count;
    const BlockCode* no;          // what runs when no condition is True
    SelectCode* select;           // SELECT CASE, with the compiled body of each entry
    const BlockCode** bodies;
};

struct IfBranch {
    const SyntaxNode* condition;
    const ComparisonCode* code;  // null when the condition has no code
    const BlockCode* body;
};

// The type and quality of a parameter a settling body reads or writes, at a pass's start.
struct WatchedValue {
    const CalcValue* value;
    ValueType type;
    int16_t level;
    int16_t status;
};

struct BlockCode {
    int32_t count;
    BodyStep* steps;
    // A body of assignments alone can settle: then the parameters it touches, watched.
    bool settles;
    int32_t watchedCount;
    WatchedValue* watched;
};

void runBlock(const BlockCode& block) {
    const BodyStep* step = block.steps;
    for (const BodyStep* end = step + block.count; step != end; ++step) step->run(*step);
}

namespace {

// Statements that ran the tree way on this thread: a pass with none ran through its codes.
thread_local uint64_t treeSteps = 0;

void treeStep(const BodyStep& step) {
    ++treeSteps;
    executeStatements(step.statement);
}

void assignStep(const BodyStep& step) {
    if (!assignWithCode(*step.expression, step.target->value)) return treeStep(step);
    step.target->written = 1;
}

// A target that only its own step writes, updating itself (X = X + ...), keeps from pass to
// pass the type and quality that step gives it: the payload is all that changes.
bool assignAgain(const BodyStep& step) {
    if (step.settled->alone) return recomputePayload(*step.expression, step.target->value);
    return recomputeWithCode(*step.expression, step.target->value, step.settled->level);
}

// IF c1 THEN b1 ELSEIF c2 THEN b2 ... ELSE e: the conditions in order, until one is True.
void ifStep(const BodyStep& step) {
    for (int32_t i = 0; i < step.count; ++i) {
        const IfBranch& branch = step.branches[i];
        Truth truth = Unknown;
        if (branch.code == nullptr || !compareWithCode(*branch.code, truth)) {
            truth = evalCondition(branch.condition);
        }
        if (truth == True) return runBlock(*branch.body);
    }
    runBlock(*step.no);
}

void selectStep(const BodyStep& step) {
    const int32_t entry = selectEntry(*step.select);
    if (entry < 0) return treeStep(step);
    if (entry < entryCount(*step.select)) runBlock(*step.bodies[entry]);
}

const BlockCode* compileBlock(const SyntaxNode* list, ScriptContext& context);

// X = X + k and X = X - k with an Int constant k: a counter. While X holds an Int this is
// what the expression's code gives (X's own attributes, the worse of its level and a
// constant's), without the code.
void count(CalcValue& counter, int32_t delta, int16_t level) {
    counter.intValue = static_cast<int32_t>(static_cast<uint32_t>(counter.intValue) +
                                            static_cast<uint32_t>(delta));
    counter.level = level;
    counter.status = statusFromLevel(level);
}

void countStep(const BodyStep& step) {
    CalcValue& counter = step.target->value;
    if (counter.type != Integer) return assignStep(step);
    count(counter, step.delta, counter.level < kLevelNoLevel ? kLevelNoLevel : counter.level);
    step.target->written = 1;
}

bool countAgain(const BodyStep& step) {
    if (!step.settled->counted) return assignAgain(step);
    count(step.target->value, step.delta, step.settled->level);
    return true;
}

// The Int a counter's assignment adds, when it is one.
bool counterDelta(const SyntaxNode* target, const SyntaxNode* expression, int32_t& delta) {
    if (expression->kind != Plus && expression->kind != Minus) return false;
    const SyntaxNode* left = expression->left;
    const SyntaxNode* right = expression->right;
    if ((left->kind != Name && left->kind != Colon) || left->parameter != target->parameter ||
        right->kind != Int_Const) {
        return false;
    }
    const auto k = static_cast<uint32_t>(right->value.integer);
    delta = static_cast<int32_t>(expression->kind == Plus ? k : 0u - k);
    return true;
}

void compileAssign(const SyntaxNode* node, BodyStep& step, ScriptContext& context) {
    const SyntaxNode* target = node->left;
    if (target == nullptr || (target->kind != Name && target->kind != Colon)) return;
    step.expression = compileNumeric(node->right);
    if (step.expression == nullptr) return;
    step.target = target->parameter;
    step.settled = poolArray<SettledStep>(1, context);
    *step.settled = SettledStep{0, false, false};
    const bool counter = counterDelta(target, node->right, step.delta);
    step.run = counter ? countStep : assignStep;
    step.again = counter ? countAgain : assignAgain;
}

void compileSelectStep(const SyntaxNode* node, BodyStep& step, ScriptContext& context) {
    step.select = compileSelect(node);
    if (step.select == nullptr) return;
    const int32_t count = entryCount(*step.select);
    step.bodies = poolArray<const BlockCode*>(static_cast<size_t>(count), context);
    for (int32_t i = 0; i < count; ++i) {
        step.bodies[i] = compileBlock(entryBody(*step.select, i), context);
    }
    step.run = selectStep;
}

// An ELSEIF is an IF alone in the ELSE part: the chain becomes one step.
void compileIf(const SyntaxNode* node, BodyStep& step, ScriptContext& context) {
    int32_t count = 0;
    const SyntaxNode* last = node;
    for (const SyntaxNode* link = node; link != nullptr && link->kind == If; link = link->third) {
        ++count;
        last = link;
    }
    auto* branches = poolArray<IfBranch>(static_cast<size_t>(count), context);
    const SyntaxNode* link = node;
    for (int32_t i = 0; i < count; ++i, link = link->third) {
        const SyntaxNode* condition = link->left;
        branches[i] = IfBranch{condition, condition != nullptr ? compileComparison(condition) : nullptr,
                               compileBlock(link->right, context)};
    }
    step.branches = branches;
    step.count = count;
    step.no = compileBlock(last->third, context);
    step.run = ifStep;
}

BodyStep compileStep(const SyntaxNode* node, ScriptContext& context) {
    BodyStep step{};
    step.run = treeStep;
    step.statement = node;
    switch (node->kind) {
    case Assign: compileAssign(node, step, context); break;
    case If: compileIf(node, step, context); break;
    case Select: compileSelectStep(node, step, context); break;
    default: break;
    }
    return step;
}

// Larger bodies are not watched: comparing their parameters would cost what settling saves.
constexpr int32_t kMostWatched = 64;

// False when the value is new and there is no room left for it.
bool watch(const CalcValue* value, WatchedValue* watched, int32_t& count) {
    for (int32_t i = 0; i < count; ++i) {
        if (watched[i].value == value) return true;
    }
    if (count == kMostWatched) return false;
    watched[count++] = WatchedValue{value, NullValue, 0, 0};
    return true;
}

void watchParameters(BlockCode& block, ScriptContext& context) {
    block.settles = false;
    for (int32_t i = 0; i < block.count; ++i) {
        if (block.steps[i].again == nullptr) return;
    }
    WatchedValue watched[kMostWatched];
    int32_t count = 0;
    for (int32_t i = 0; i < block.count; ++i) {
        const BodyStep& step = block.steps[i];
        if (!watch(&step.target->value, watched, count)) return;
        for (int32_t p = 0; p < codeParameterCount(*step.expression); ++p) {
            if (!watch(codeParameter(*step.expression, p), watched, count)) return;
        }
    }
    block.watched = poolArray<WatchedValue>(static_cast<size_t>(count), context);
    for (int32_t i = 0; i < count; ++i) block.watched[i] = watched[i];
    block.watchedCount = count;
    block.settles = true;
}

const BlockCode* compileBlock(const SyntaxNode* list, ScriptContext& context) {
    int32_t count = 0;
    for (const SyntaxNode* node = list; node != nullptr;
         node = node->kind == Comma ? node->right : nullptr) {
        ++count;
    }
    auto* block = poolArray<BlockCode>(1, context);
    block->count = count;
    block->steps = poolArray<BodyStep>(static_cast<size_t>(count), context);
    int32_t i = 0;
    for (const SyntaxNode* node = list; node != nullptr;
         node = node->kind == Comma ? node->right : nullptr) {
        block->steps[i++] = compileStep(node->kind == Comma ? node->left : node, context);
    }
    watchParameters(*block, context);
    return block;
}

}  // namespace

namespace {

char firstPassMark;

}  // namespace

namespace {

void takeSnapshot(const BlockCode& block) {
    for (int32_t i = 0; i < block.watchedCount; ++i) {
        WatchedValue& watched = block.watched[i];
        watched.type = watched.value->type;
        watched.level = watched.value->level;
        watched.status = watched.value->status;
    }
}

bool unchangedSinceSnapshot(const BlockCode& block) {
    for (int32_t i = 0; i < block.watchedCount; ++i) {
        const WatchedValue& watched = block.watched[i];
        if (watched.type != watched.value->type || watched.level != watched.value->level ||
            watched.status != watched.value->status) {
            return false;
        }
    }
    return true;
}

}  // namespace

namespace {

// A body of assignments settles when one pass, run through the codes alone, leaves every
// parameter it touches with the type and quality it had when the pass began. Every pass after
// it then meets, step by step, the same types and levels: the types decide each code's
// result type and the levels each result's level, and only a zero divisor (a value) could
// change them. So a settled pass skips the type guards and gives each target the level the
// settling pass gave it; a zero divisor ends the settled state, and that step and the rest of
// the pass run as they would have.
bool writesAlone(const BlockCode& block, const BodyStep& step) {
    for (int32_t i = 0; i < block.count; ++i) {
        if (&block.steps[i] != &step && block.steps[i].target == step.target) return false;
    }
    return true;
}

bool settlingPass(const BlockCode& block) {
    takeSnapshot(block);
    const uint64_t treeStepsBefore = treeSteps;
    for (const BodyStep* step = block.steps; step != block.steps + block.count; ++step) {
        step->run(*step);
        // A counter that held an Int counted; through the code, or the tree way, it holds none.
        const CalcValue& target = step->target->value;
        const bool counted = step->run == countStep && target.type == Integer;
        *step->settled = SettledStep{target.level, counted, false};
    }
    for (const BodyStep* step = block.steps; step != block.steps + block.count; ++step) {
        step->settled->alone = !step->settled->counted && writesAlone(block, *step) &&
                               codeLeftmost(*step->expression) == &step->target->value;
    }
    return treeSteps == treeStepsBefore && unchangedSinceSnapshot(block);
}

// False when a step met a zero divisor: the pass has then been finished the usual way.
bool settledPass(const BlockCode& block) {
    const BodyStep* step = block.steps;
    const BodyStep* end = step + block.count;
    while (step != end && step->again(*step)) ++step;
    if (step == end) return true;
    for (; step != end; ++step) step->run(*step);
    return false;
}

// Steps the FOR variable; false, with the variable as it was, when the loop is done.
bool nextPass(int32_t& counter, int32_t by, int32_t end) {
    int32_t next = 0;
    if (__builtin_add_overflow(counter, by, &next)) return false;
    counter = next;
    return by > 0 ? next <= end : next >= end;
}

}  // namespace

void runForPasses(const SyntaxNode* loop, const SyntaxNode* body, int32_t& counter, int32_t by,
                  int32_t end) {
    const BlockCode* block = runLoopBody(loop, body);
    bool settled = false;
    while (nextPass(counter, by, end)) {
        if (block == nullptr) {
            block = runLoopBody(loop, body);
        } else if (!block->settles) {
            runBlock(*block);
        } else if (settled && block->count == 1) {
            // One settled step, the common short loop: its passes without the pass around it.
            const BodyStep& step = block->steps[0];
            while (step.again(step)) {
                if (!nextPass(counter, by, end)) return;
            }
            step.run(step);  // a zero divisor: this pass the usual way
            settled = false;
        } else if (settled) {
            settled = settledPass(*block);
        } else {
            settled = settlingPass(*block);
        }
    }
}

const BlockCode* runLoopBody(const SyntaxNode* loop, const SyntaxNode* body) {
    // The loop node has no value of its own; the tree is otherwise read-only while it runs.
    void*& slot = const_cast<SyntaxNode*>(loop)->value.compiled;
    if (slot == nullptr) {
        slot = &firstPassMark;
        executeStatements(body);
        return nullptr;
    }
    if (slot == &firstPassMark) slot = const_cast<BlockCode*>(compileBlock(body, *loop->context));
    const auto* block = static_cast<const BlockCode*>(slot);
    runBlock(*block);
    return block;
}
