// The statement executor, and executeScript, the interpreter's one catcher of script errors.
#include "binding/parameter_table.h"
#include "interp/automation.h"
#include "interp/formula_calls.h"
#include "interp/block_code.h"
#include "interp/branch_code.h"
#include "interp/interpreter.h"

namespace {

bool isParameterTarget(const SyntaxNode* node) {
    return node->kind == Name || node->kind == Colon;
}

// X.STATUS = e or X.LEVEL = e: the value must be an Integer; the other quality follows.
void assignQuality(const SyntaxNode* target, const SyntaxNode* expression) {
    // The return comes before the expression is evaluated, so for such a target the right side has
    // no effect and raises no error.
    if (!isParameterTarget(target->left)) return;
    CalcValue value;
    evaluate(expression, value);
    // The type is checked before the entry is touched, so a mismatch leaves both qualities and the
    // written mark as they were.
    if (value.type != Integer) raiseTypeMismatch("CHARACTER or INT", value, expression);
    CalcValue& stored = target->left->parameter->value;
    const auto code = static_cast<int16_t>(value.intValue);
    if (target->kind == Qstatus) {
        stored.status = code;
        stored.level = levelFromStatus(code);
    } else {
        stored.level = code;
        stored.status = statusFromLevel(code);
    }
    target->left->parameter->written = 1;
}

void assignTimestamp(const SyntaxNode* target, const SyntaxNode* expression) {
    if (!isParameterTarget(target->left)) return;
    ParameterEntry* entry = target->left->parameter;
    double date = 0;
    // A blank text leaves the time as it was; the entry still counts as written.
    if (evaluateTimestamp(expression, date)) entry->value.timestamp = date;
    entry->written = 1;
}

// The kind of the target decides how the right side is evaluated and stored; a statement without a
// target does nothing.
void assign(const SyntaxNode* node) {
    const SyntaxNode* target = node->left;
    const SyntaxNode* expression = node->right;
    if (target == nullptr) return;
    switch (target->kind) {
    case Name: case Colon: {
        CalcValue& stored = target->parameter->value;
        // The two short ways are tried first and work on the stored value directly. The general
        // way evaluates into a separate value, so in X = X + 1 the right side still reads the old
        // X, and an error during evaluation leaves X unchanged.
        if (!assignNumeric(stored, expression) && !assignAppend(stored, expression)) {
            CalcValue value;
            evaluate(expression, value);
            copyValue(stored, value);
        }
        // Reached only when the store succeeded, since an error is thrown past it.
        target->parameter->written = 1;
        return;
    }
    case Property_Tok: return writeProperty(target, expression);
    case Index: return writeElement(target, expression);
    case Qstatus: case Qlevel: return assignQuality(target, expression);
    case Timestamp: return assignTimestamp(target, expression);
    default:
        raiseNodeError(Expecting, target, "parameter",
                       describeToken(*target->context, target->kind, &target->value));
    }
}

// The bounds are fixed before the first pass; the test and the step read the variable's
// stored integer each time. The loop ends where the next step would leave the 32-bit range:
// the variable then keeps the last value the body ran with.
void runFor(const SyntaxNode* node) {
    // The header holds the variable on its left, the start on its right and the end as its third;
    // the loop node itself holds the optional step on its right and the body as its third.
    const SyntaxNode* header = node->left;
    CalcValue start, end, step;
    evaluateInteger(header->right, start);
    evaluateInteger(header->third, end);
    if (node->right != nullptr) {
        evaluateInteger(node->right, step);
    } else {
        step.type = Integer;
        step.intValue = 1;
    }
    // A bound or step that did not become an Integer skips the whole loop, and the variable is not
    // touched.
    if (start.type != Integer || end.type != Integer || step.type != Integer) return;
    ParameterEntry* variable = header->left->parameter;
    if (variable == nullptr) return;
    CalcValue& counter = variable->value;
    // The start is stored before the range is tested, so a loop without passes still changes its
    // variable: from 5 to 3 by 1 leaves it at 5.
    counter.type = Integer;
    counter.intValue = start.intValue;
    counter.status = kStatusNoStatus;
    counter.level = kLevelNoLevel;
    const int32_t by = step.intValue;
    // The direction of the step decides which side of the end is out of range: from 5 to 3 returns
    // here with step 1 but runs with step -1. A step of 0 never runs the body.
    if (by == 0 || (by > 0 && start.intValue > end.intValue) ||
        (by < 0 && start.intValue < end.intValue)) {
        return;
    }
    runForPasses(node, node->third, counter.intValue, by, end.intValue);
}

// DO WHILE / DO UNTIL, tested before or after the body; only True counts for WHILE, and
// only True ends UNTIL.
void runLoop(const SyntaxNode* node) {
    const bool untilLoop = node->kind == Until;
    auto goOn = [untilLoop](const SyntaxNode* condition) {
        // The comparison with untilLoop turns the test round for UNTIL. True gives go on for WHILE
        // and stop for UNTIL; any other outcome stops WHILE and lets UNTIL go on.
        return (evalCondition(condition) == True) != untilLoop;
    };
    // Null until runLoopBody hands back a block. That call carries out the pass itself; later
    // passes run the block directly, or go through runLoopBody again while it keeps returning
    // null.
    const BlockCode* body = nullptr;
    auto pass = [&] {
        if (body != nullptr) return runBlock(*body);
        body = runLoopBody(node, node->right);
    };
    // A condition on the left is tested first, so the body may not run at all; otherwise the
    // condition is the third child and the body runs at least once.
    if (node->left != nullptr) {
        while (goOn(node->left)) pass();
        return;
    }
    do {
        pass();
    } while (goOn(node->third));
}

// A numeric selector against a numeric case value, compared where they stand; false when the
// short way does not apply.
bool numericCaseMatches(const SyntaxNode* value, const CalcValue& selector, bool& matches) {
    // The upper bound y is fetched only for To and stays zero for the other kinds. On false,
    // matches has not been written and caseMatches takes the general way.
    NumericOperand v{}, x{}, y{};
    if (!isCaseTest(value->kind) || !numericValue(selector, v) ||
        !numericOperand(value->left, x) || (value->kind == To && !numericOperand(value->right, y))) {
        return false;
    }
    matches = numbersMatch(value->kind, v, x, y);
    return true;
}

bool caseMatches(const SyntaxNode* value, CalcValue& selector, const SyntaxNode* selectorNode) {
    bool matches = false;
    if (numericCaseMatches(value, selector, matches)) return matches;
    CalcValue x;
    evaluate(value->left, x);
    switch (value->kind) {
    case Equal: return compareEqual(selector, x, selectorNode, value->left) == True;
    // Tests written with != True match on every outcome other than True, not only on a plain
    // False.
    case Not_Equal: return compareEqual(selector, x, selectorNode, value->left) != True;
    case Less_Equal: return compareLessEqual(selector, x, selectorNode, value->left) == True;
    // Less and Greater are made from less-or-equal by negation. For selector 3 and value 5, Less
    // asks whether 5 <= 3, gets no, and so matches.
    case Less: return compareLessEqual(x, selector, value->left, selectorNode) != True;
    case Greater_Equal: return compareLessEqual(x, selector, value->left, selectorNode) == True;
    case Greater: return compareLessEqual(selector, x, selectorNode, value->left) != True;
    // Both ends belong to the range: 3 TO 5 matches 3 and 5. The upper bound is evaluated even
    // when the lower one already rules the selector out.
    case To: {
        CalcValue y;
        evaluate(value->right, y);
        return compareLessEqual(x, selector, value->left, selectorNode) == True &&
               compareLessEqual(selector, y, selectorNode, value->right) == True;
    }
    default:
        raiseNodeError(Expecting, selectorNode, "expression",
                       describeToken(*selectorNode->context, selectorNode->kind,
                                     &selectorNode->value));
    }
}

// The selector is evaluated once. Clauses, and the values within a clause, are chained through
// third and tried in order; the first match runs and ends the statement. An Else is taken as soon
// as it is reached, so it must come last. With no match and no Else nothing runs.
void runSelect(const SyntaxNode* node) {
    CalcValue selector;
    evaluate(node->left, selector);
    for (const SyntaxNode* clause = node->right; clause != nullptr; clause = clause->third) {
        if (clause->kind == Else) return executeStatements(clause->right);
        for (const SyntaxNode* value = clause->left; value != nullptr; value = value->third) {
            if (caseMatches(value, selector, node->left)) return executeStatements(clause->right);
        }
    }
}

void executeStatement(const SyntaxNode* node) {
    switch (node->kind) {
    case Assign: return assign(node);
    case If: {
        // Without an ELSE the branch is null, which executeStatements takes as an empty list.
        const SyntaxNode* branch = evalCondition(node->left) == True ? node->right : node->third;
        return executeStatements(branch);
    }
    case For: return runFor(node);
    case While: case Until: return runLoop(node);
    case Select: return runSelect(node);
    // The null result pointer marks a call made as a statement, with no place for a value.
    case Function_Call: case Named_Call: return runFormulaCall(node, nullptr);
    case Property_Tok: return callMethod(node);
    default: return;
    }
}

}  // namespace

// A Comma node holds one statement on its left and the rest on its right: Comma(a, Comma(b, c))
// runs a, b, c. Walking the right side in a loop keeps long scripts from deepening the stack.
void executeStatements(const SyntaxNode* node) {
    for (; node != nullptr; node = node->kind == Comma ? node->right : nullptr) {
        executeStatement(node->kind == Comma ? node->left : node);
    }
}

// The first script error abandons the remaining statements and becomes the return code. Nothing is
// rolled back here, so assignments made before it stay in the entries. Exceptions of other types
// pass through to the caller.
Errors executeScript(ScriptContext& context) {
    try {
        executeStatements(context.root);
    } catch (const ScriptError& error) {
        return error.code;
    }
    return Success;
}
