#include "interp/block_code.h"

#include "binding/parameter_table.h"
#include "interp/branch_code.h"
#include "interp/numeric_code.h"

struct BodyStep;
using BodyStepFn = void (*)(const BodyStep&);

struct BodyStep {
    BodyStepFn run;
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

struct BlockCode {
    int32_t count;
    BodyStep* steps;
};

void runBlock(const BlockCode& block) {
    const BodyStep* step = block.steps;
    for (const BodyStep* end = step + block.count; step != end; ++step) step->run(*step);
}

namespace {

void treeStep(const BodyStep& step) { executeStatements(step.statement); }

void assignStep(const BodyStep& step) {
    if (!assignWithCode(*step.expression, step.target->value)) return treeStep(step);
    step.target->written = 1;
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

template <typename T>
T* poolArray(int32_t count, ScriptContext& context) {
    return static_cast<T*>(
        poolAlloc(static_cast<int32_t>(static_cast<size_t>(count) * sizeof(T)), context));
}

const BlockCode* compileBlock(const SyntaxNode* list, ScriptContext& context);

// X = X + k and X = X - k with an Int constant k: a counter. While X holds an Int this is
// what the expression's code gives (X's own attributes, the worse of its level and a
// constant's), without the code.
void countStep(const BodyStep& step) {
    CalcValue& counter = step.target->value;
    if (counter.type != Integer) return assignStep(step);
    counter.intValue = static_cast<int32_t>(static_cast<uint32_t>(counter.intValue) +
                                            static_cast<uint32_t>(step.delta));
    if (counter.level < kLevelNoLevel) counter.level = kLevelNoLevel;
    counter.status = statusFromLevel(counter.level);
    step.target->written = 1;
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

void compileAssign(const SyntaxNode* node, BodyStep& step) {
    const SyntaxNode* target = node->left;
    if (target == nullptr || (target->kind != Name && target->kind != Colon)) return;
    step.expression = compileNumeric(node->right);
    if (step.expression == nullptr) return;
    step.target = target->parameter;
    step.run = counterDelta(target, node->right, step.delta) ? countStep : assignStep;
}

void compileSelectStep(const SyntaxNode* node, BodyStep& step, ScriptContext& context) {
    step.select = compileSelect(node);
    if (step.select == nullptr) return;
    const int32_t count = entryCount(*step.select);
    step.bodies = poolArray<const BlockCode*>(count, context);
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
    auto* branches = poolArray<IfBranch>(count, context);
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
    case Assign: compileAssign(node, step); break;
    case If: compileIf(node, step, context); break;
    case Select: compileSelectStep(node, step, context); break;
    default: break;
    }
    return step;
}

const BlockCode* compileBlock(const SyntaxNode* list, ScriptContext& context) {
    int32_t count = 0;
    for (const SyntaxNode* node = list; node != nullptr;
         node = node->kind == Comma ? node->right : nullptr) {
        ++count;
    }
    auto* block = poolArray<BlockCode>(1, context);
    block->count = count;
    block->steps = poolArray<BodyStep>(count, context);
    int32_t i = 0;
    for (const SyntaxNode* node = list; node != nullptr;
         node = node->kind == Comma ? node->right : nullptr) {
        block->steps[i++] = compileStep(node->kind == Comma ? node->left : node, context);
    }
    return block;
}

}  // namespace

namespace {

char firstPassMark;

}  // namespace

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
