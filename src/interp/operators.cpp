// The operators and their type tables. Every two-operand operator evaluates its left operand
// straight into the result and its right operand into one temporary.
#include <cmath>
#include <cstring>
#include <vector>

#include "binding/parameter_table.h"
#include "interp/branch_code.h"
#include "interp/code_cache.h"
#include "interp/interpreter.h"
#include "interp/numeric_code.h"

namespace {

enum class Kind { Int, Real, Real4, Char, Time, Obj, Null };

Kind kindOf(const CalcValue& value) {
    switch (value.type) {
    case Integer: return Kind::Int;
    case Real: return Kind::Real;
    case Real4: return Kind::Real4;
    case Character: return Kind::Char;
    case TimestampValue: return Kind::Time;
    case NullValue: return Kind::Null;
    default: return Kind::Obj;
    }
}

bool isNumeric(Kind kind) { return kind == Kind::Int || kind == Kind::Real || kind == Kind::Real4; }

double numberOf(const CalcValue& value) {
    return value.type == Integer ? static_cast<double>(value.intValue) : value.realValue;
}

void setReal(CalcValue& value, ValueType type, double number) {
    value.type = type;
    value.realValue = number;
}

// Two's-complement arithmetic: Int results wrap instead of overflowing.
int32_t wrapInt(TokenKind op, int32_t a, int32_t b) {
    const auto ua = static_cast<uint32_t>(a);
    const auto ub = static_cast<uint32_t>(b);
    switch (op) {
    case Plus: return static_cast<int32_t>(ua + ub);
    case Minus: return static_cast<int32_t>(ua - ub);
    case Multiply: return static_cast<int32_t>(ua * ub);
    default:  // Divide; the divisor is not 0
        if (a == INT32_MIN && b == -1) return INT32_MIN;
        return a / b;
    }
}

double realOp(TokenKind op, double a, double b) {
    switch (op) {
    case Plus: return a + b;
    case Minus: return a - b;
    case Multiply: return a * b;
    default: return a / b;
    }
}

bool isZeroDivisor(const CalcValue& value) {
    if (value.type == Integer) return value.intValue == 0;
    return (value.type == Real || value.type == Real4) && value.realValue == 0.0;
}

// Both operands numeric: Int with Int stays Int, Real4 with Real4 stays Real4, else Real.
void numericOp(TokenKind op, CalcValue& left, const CalcValue& right) {
    if (op == Divide && isZeroDivisor(right)) {
        makeNull(left);
        return;
    }
    if (left.type == Integer && right.type == Integer) {
        left.intValue = wrapInt(op, left.intValue, right.intValue);
        return;
    }
    const ValueType type = left.type == Real4 && right.type == Real4 ? Real4 : Real;
    setReal(left, type, realOp(op, numberOf(left), numberOf(right)));
}

// The text operand becomes a Real; a blank one makes the whole result Null (false).
bool textOperandToReal(CalcValue& text, CalcValue& result, const SyntaxNode* node) {
    textToReal(text, node);
    if (text.type == NullValue) {
        makeNull(result);
        return false;
    }
    return true;
}

void timeOp(TokenKind op, CalcValue& left, const CalcValue& right, const SyntaxNode* rightNode) {
    const Kind r = kindOf(right);
    if (r == Kind::Null) return makeNull(left);
    if (isNumeric(r)) {
        left.realValue += op == Plus ? numberOf(right) : -numberOf(right);
        return;
    }
    if (op == Minus && r == Kind::Time) return setReal(left, Real, left.realValue - right.realValue);
    raiseTypeMismatch(op == Plus ? "REAL or INT" : "TIMESTAMP, REAL or INT", right, rightNode);
}

void textLeftOp(TokenKind op, CalcValue& left, CalcValue& right, const SyntaxNode* node) {
    const Kind r = kindOf(right);
    if (op == Plus && r == Kind::Char) {
        left.textValue += right.textValue;
        return;
    }
    if (!isNumeric(r)) raiseTypeMismatch(op == Plus ? "CHARACTER" : "INTEGER or REAL", right, node->right);
    if (!textOperandToReal(left, left, node->left)) return;
    numericOp(op, left, right);
}

void numericLeftOp(TokenKind op, CalcValue& left, CalcValue& right, const SyntaxNode* node) {
    const Kind r = kindOf(right);
    if (r == Kind::Null) return makeNull(left);
    if (r == Kind::Time || r == Kind::Obj) raiseTypeMismatch("REAL or INT", right, node->right);
    if (r == Kind::Char) {
        if (!textOperandToReal(right, left, node->right)) return;
        numericOp(op, left, right);
        return;
    }
    numericOp(op, left, right);
}

// + - * / once both operands are evaluated: the left one in result, the right one in right.
void applyArithmetic(const SyntaxNode* node, CalcValue& left, CalcValue& right) {
    const TokenKind op = node->kind;
    combineQuality(left, right);
    // The common cases first, before the type tables.
    if (left.type == Integer && right.type == Integer && (op != Divide || right.intValue != 0)) {
        left.intValue = wrapInt(op, left.intValue, right.intValue);
        return;
    }
    if (op == Divide && isZeroDivisor(right)) return makeNull(left);
    switch (kindOf(left)) {
    case Kind::Null: return makeNull(left);
    case Kind::Obj:
        raiseTypeMismatch(op == Plus || op == Minus ? "INT, REAL or TIMESTAMP" : "INT or REAL",
                          left, node->left);
    case Kind::Time:
        if (op == Multiply || op == Divide) raiseTypeMismatch("INT or REAL", left, node->left);
        return timeOp(op, left, right, node->right);
    case Kind::Char: return textLeftOp(op, left, right, node);
    default: return numericLeftOp(op, left, right, node);
    }
}

void applyPower(const SyntaxNode* node, CalcValue& left, const CalcValue& right) {
    combineQuality(left, right);
    const Kind l = kindOf(left);
    const Kind r = kindOf(right);
    if (l == Kind::Null) return makeNull(left);
    if (!isNumeric(l)) raiseTypeMismatch("INT or REAL", left, node->left);
    if (r == Kind::Null) return makeNull(left);
    if (!isNumeric(r)) raiseTypeMismatch("REAL or INT", right, node->right);
    setReal(left, Real, std::pow(numberOf(left), numberOf(right)));
}

void applyConcatenate(const SyntaxNode* node, CalcValue& left, CalcValue& right) {
    (void)node;
    toText(right);
    left.textValue += right.textValue;
}

bool isTwoOperand(TokenKind kind) {
    switch (kind) {
    case Plus: case Minus: case Multiply: case Divide: case Power: case Concatenate: return true;
    default: return false;
    }
}

void applyOperator(const SyntaxNode* node, CalcValue& result, CalcValue& right) {
    switch (node->kind) {
    case Power: return applyPower(node, result, right);
    case Concatenate: return applyConcatenate(node, result, right);
    default: return applyArithmetic(node, result, right);
    }
}

bool isReference(const SyntaxNode* node) {
    return node->kind == Name || node->kind == Colon || node->kind == TimeShift;
}

// The left operand is in result already; the right one is evaluated here. A parameter on
// the right is read where it is stored instead of being copied: the operators change their
// right operand only to convert a text, and texts still go through a copy.
void applyTwoOperand(const SyntaxNode* node, CalcValue& result) {
    if (node->kind == Concatenate) {
        toText(result);
    } else if (isReference(node->right) && node->right->parameter->value.type != Character) {
        return applyOperator(node, result, node->right->parameter->value);
    }
    CalcValue right;
    evaluate(node->right, right);
    applyOperator(node, result, right);
}

void negate(const SyntaxNode* node, CalcValue& result) {
    evaluate(node->left, result);
    switch (kindOf(result)) {
    case Kind::Int:
        result.intValue = static_cast<int32_t>(0u - static_cast<uint32_t>(result.intValue));
        return;
    case Kind::Real: case Kind::Real4: result.realValue = -result.realValue; return;
    case Kind::Null: return;
    default: raiseTypeMismatch("INT or REAL", result, node->left);
    }
}

// The numeric short path: a tree of + - * / ^ and signs over numeric constants and numeric
// parameters is computed in place, without a temporary per operand. It gives exactly what the
// tables give: each operation's type rule, the worst level of all operands (the level merge is
// associative) with its status, and the leftmost operand's other fields. Anything else (a
// text, a date, an object, a Null, a zero divisor, a deep tree) falls back to the tables.
using Number = NumericOperand;

constexpr int kShortPathDepth = 64;

bool numericLeaf(const SyntaxNode* node, Number& out, int16_t& level) {
    switch (node->kind) {
    case Int_Const: out = Number{Integer, node->value.integer, 0}; break;
    case Real_Const: out = Number{Real, 0, *node->value.real}; break;
    case Name: case Colon: case TimeShift: {
        const CalcValue& value = node->parameter->value;
        if (value.type == Integer) {
            out = Number{Integer, value.intValue, 0};
        } else if (value.type == Real || value.type == Real4) {
            out = Number{value.type, 0, value.realValue};
        } else {
            return false;
        }
        if (value.level > level) level = value.level;
        return true;
    }
    default: return false;
    }
    if (kLevelNoLevel > level) level = kLevelNoLevel;  // the quality of a constant
    return true;
}

bool numericTree(const SyntaxNode* node, Number& out, int16_t& level, int depth) {
    if (depth > kShortPathDepth) return false;
    const TokenKind op = node->kind;
    if (op == Negate) {
        if (!numericTree(node->left, out, level, depth + 1)) return false;
        if (out.type == Integer) {
            out.integer = static_cast<int32_t>(0u - static_cast<uint32_t>(out.integer));
        } else {
            out.real = -out.real;
        }
        return true;
    }
    if (op != Plus && op != Minus && op != Multiply && op != Divide && op != Power) {
        return numericLeaf(node, out, level);
    }
    Number left{}, right{};
    if (!numericTree(node->left, left, level, depth + 1) ||
        !numericTree(node->right, right, level, depth + 1)) {
        return false;
    }
    if (op == Power) {
        out = Number{Real, 0, std::pow(left.value(), right.value())};
        return true;
    }
    if (op == Divide && right.value() == 0.0) return false;
    if (left.type == Integer && right.type == Integer) {
        out = Number{Integer, wrapInt(op, left.integer, right.integer), 0};
        return true;
    }
    const ValueType type = left.type == Real4 && right.type == Real4 ? Real4 : Real;
    out = Number{type, 0, realOp(op, left.value(), right.value())};
    return true;
}

// The numeric short path from the top of a tree: through the node's compiled code where it
// has one, else by walking the tree.
bool numericTop(const SyntaxNode* node, Number& out, int16_t& level) {
    switch (node->kind) {
    case Plus: case Minus: case Multiply: case Divide: case Power: case Negate:
        switch (runNumericCode(node, out, level)) {
        case CodeRun::Ran: return true;
        case CodeRun::Declined: return false;
        case CodeRun::NotCompiled: break;
        }
        break;
    default: break;
    }
    return numericTree(node, out, level, 0);
}

bool evalNumericShortPath(const SyntaxNode* node, CalcValue& result) {
    Number number{};
    int16_t level = INT16_MIN;
    if (!numericTop(node, number, level)) return false;
    evaluate(leftmostOperand(node), result);
    setNumber(result, number, level);
    return true;
}

}  // namespace

const SyntaxNode* leftmostOperand(const SyntaxNode* node) {
    while (node->kind == Plus || node->kind == Minus || node->kind == Multiply ||
           node->kind == Divide || node->kind == Power || node->kind == Negate) {
        node = node->left;
    }
    return node;
}

void setNumber(CalcValue& result, const NumericOperand& number, int16_t level) {
    result.type = number.type;
    if (number.type == Integer) {
        result.intValue = number.integer;
    } else {
        result.realValue = number.real;
    }
    result.level = level;
    result.status = statusFromLevel(level);
}

// A left-deep chain (a + b + c ...) is taken iteratively along its left spine, so a long flat
// expression needs no stack depth; the order of evaluation is that of the recursive rule.
void evalArithmetic(const SyntaxNode* node, CalcValue& result) {
    if (node->kind == Negate) return negate(node, result);
    if (node->kind != Concatenate && evalNumericShortPath(node, result)) return;
    constexpr size_t kInline = 32;
    const SyntaxNode* inlineSpine[kInline];
    std::vector<const SyntaxNode*> longSpine;
    size_t depth = 0;
    const SyntaxNode* bottom = node;
    for (; isTwoOperand(bottom->kind); bottom = bottom->left) {
        if (depth < kInline) {
            inlineSpine[depth] = bottom;
        } else {
            if (longSpine.empty()) longSpine.assign(inlineSpine, inlineSpine + kInline);
            longSpine.push_back(bottom);
        }
        ++depth;
    }
    evaluate(bottom, result);
    while (depth > 0) {
        --depth;
        applyTwoOperand(depth < kInline && longSpine.empty() ? inlineSpine[depth] : longSpine[depth],
                        result);
    }
}

namespace {

enum class Test { Equal, LessEqual };

Truth truthOf(bool holds) { return holds ? True : False; }

Truth compareNumbers(Test test, double a, double b) {
    return truthOf(test == Test::Equal ? a == b : a <= b);
}

Truth compareSingles(Test test, double a, double b) {
    return compareNumbers(test, static_cast<float>(a), static_cast<float>(b));
}

Truth compareInts(Test test, int32_t a, int32_t b) {
    return truthOf(test == Test::Equal ? a == b : a <= b);
}

Truth compareTexts(Test test, const std::string& a, const std::string& b) {
    const int order = std::strcmp(a.c_str(), b.c_str());
    return truthOf(test == Test::Equal ? order == 0 : order <= 0);
}

// A Character operand read as a Real for the comparison; false when it was blank.
bool textAsReal(CalcValue& text, const SyntaxNode* node) {
    textToReal(text, node);
    return text.type != NullValue;
}

bool textAsTimestamp(CalcValue& text, const SyntaxNode* node) {
    textToTimestamp(text, node);
    return text.type != NullValue;
}

Truth compareNumericLeft(Test test, CalcValue& l, CalcValue& r, const SyntaxNode* rn) {
    const Kind lk = kindOf(l);
    switch (kindOf(r)) {
    case Kind::Int:
        if (lk == Kind::Int) return compareInts(test, l.intValue, r.intValue);
        return compareNumbers(test, l.realValue, r.intValue);
    case Kind::Real:
        if (lk == Kind::Real4) return compareSingles(test, l.realValue, r.realValue);
        return compareNumbers(test, numberOf(l), r.realValue);
    case Kind::Real4:
        if (lk == Kind::Int) return compareNumbers(test, l.intValue, r.realValue);
        return compareSingles(test, l.realValue, r.realValue);
    case Kind::Char:
        if (lk == Kind::Int) {
            textToInteger(r, l, rn);
            return compareInts(test, l.intValue, r.intValue);
        }
        if (!textAsReal(r, rn)) return Unknown;
        if (lk == Kind::Real4) return compareSingles(test, l.realValue, r.realValue);
        return compareNumbers(test, l.realValue, r.realValue);
    case Kind::Null: return Unknown;
    default: raiseTypeMismatch(lk == Kind::Int ? "INT" : "REAL", r, rn);
    }
}

Truth compareTextLeft(Test test, CalcValue& l, CalcValue& r, const SyntaxNode* ln) {
    switch (kindOf(r)) {
    case Kind::Int:
        textToInteger(l, r, ln);
        return compareInts(test, l.intValue, r.intValue);
    case Kind::Real:
        if (!textAsReal(l, ln)) return Unknown;
        return compareNumbers(test, l.realValue, r.realValue);
    case Kind::Real4:
        if (!textAsReal(l, ln)) return Unknown;
        return compareSingles(test, l.realValue, r.realValue);
    case Kind::Char: return compareTexts(test, l.textValue, r.textValue);
    case Kind::Time:
        if (!textAsTimestamp(l, ln)) return Unknown;
        return compareNumbers(test, l.realValue, r.realValue);
    default: return Unknown;
    }
}

Truth compareTimeLeft(Test test, CalcValue& l, CalcValue& r, const SyntaxNode* rn) {
    switch (kindOf(r)) {
    case Kind::Char:
        if (!textAsTimestamp(r, rn)) return Unknown;
        return compareNumbers(test, l.realValue, r.realValue);
    case Kind::Time: return compareNumbers(test, l.realValue, r.realValue);
    case Kind::Null: return Unknown;
    default: raiseTypeMismatch("TIMESTAMP", r, rn);
    }
}

Truth compare(Test test, CalcValue& l, CalcValue& r, const SyntaxNode* ln, const SyntaxNode* rn) {
    switch (kindOf(l)) {
    case Kind::Int: case Kind::Real: case Kind::Real4: return compareNumericLeft(test, l, r, rn);
    case Kind::Char: return compareTextLeft(test, l, r, ln);
    case Kind::Time: return compareTimeLeft(test, l, r, rn);
    default: return Unknown;
    }
}

Truth negation(Truth truth) {
    if (truth == Unknown) return Unknown;
    return truth == True ? False : True;
}

Truth compareNumbers(Test test, const Number& a, const Number& b) {
    if (a.type == Integer && b.type == Integer) return compareInts(test, a.integer, b.integer);
    if (a.type == Integer || b.type == Integer) return compareNumbers(test, a.value(), b.value());
    if (a.type == Real4 || b.type == Real4) return compareSingles(test, a.real, b.real);
    return compareNumbers(test, a.real, b.real);
}

// Evaluates the two operands in the primitive's argument order (swapped: right first) and
// applies it. Numeric operands are compared where they stand (evaluating them has no effect
// to keep in order), unless the comparison's code found they hold no number.
Truth comparison(Test test, const SyntaxNode* node, bool swapped, bool numeric) {
    const SyntaxNode* first = swapped ? node->right : node->left;
    const SyntaxNode* second = swapped ? node->left : node->right;
    Number x{}, y{};
    int16_t level = 0;
    if (numeric && numericTop(first, x, level) && numericTop(second, y, level)) {
        return compareNumbers(test, x, y);
    }
    CalcValue a;
    evaluate(first, a);
    CalcValue b;
    evaluate(second, b);
    return compare(test, a, b, first, second);
}

Truth evalComparison(const SyntaxNode* node) {
    const ComparisonCode* code = code_cache::cached(node, compileComparison);
    Truth truth = Unknown;
    if (code != nullptr && compareWithCode(*code, truth)) return truth;
    const bool numeric = code == nullptr;
    switch (node->kind) {
    case Equal: return comparison(Test::Equal, node, false, numeric);
    case Not_Equal: return negation(comparison(Test::Equal, node, false, numeric));
    case Less_Equal: return comparison(Test::LessEqual, node, false, numeric);
    case Greater_Equal: return comparison(Test::LessEqual, node, true, numeric);
    case Less: return negation(comparison(Test::LessEqual, node, true, numeric));
    default: return negation(comparison(Test::LessEqual, node, false, numeric));
    }
}

}  // namespace

bool assignNumeric(CalcValue& target, const SyntaxNode* expression) {
    const TokenKind op = expression->kind;
    if (op != Plus && op != Minus && op != Multiply && op != Divide && op != Power) return false;
    const SyntaxNode* leftmost = leftmostOperand(expression);
    if (leftmost->kind != Name && leftmost->kind != Colon && leftmost->kind != TimeShift) {
        return false;
    }
    Number number{};
    int16_t level = INT16_MIN;
    if (!numericTree(expression, number, level, 0)) return false;
    copyValue(target, leftmost->parameter->value);  // the number is taken before the target changes
    setNumber(target, number, level);
    return true;
}

bool assignAppend(CalcValue& target, const SyntaxNode* expression) {
    if (expression->kind != Concatenate) return false;
    const SyntaxNode* left = expression->left;
    const SyntaxNode* right = expression->right;
    if (!isReference(left) || &left->parameter->value != &target) return false;
    // Only operands that call nothing: no formula may change the target in between.
    const bool plain = isReference(right) || right->kind == Char_Const ||
                       right->kind == Int_Const || right->kind == Real_Const;
    if (!plain) return false;
    CalcValue tail;
    evaluate(right, tail);
    toText(tail);
    toText(target);
    target.textValue += tail.textValue;
    return true;
}

bool numericOperand(const SyntaxNode* node, NumericOperand& out) {
    int16_t level = 0;
    return numericTop(node, out, level);
}

bool numericValue(const CalcValue& value, NumericOperand& out) {
    if (value.type == Integer) {
        out = NumericOperand{Integer, value.intValue, 0};
        return true;
    }
    if (value.type != Real && value.type != Real4) return false;
    out = NumericOperand{value.type, 0, value.realValue};
    return true;
}

Truth compareNumeric(bool lessEqual, const NumericOperand& a, const NumericOperand& b) {
    return compareNumbers(lessEqual ? Test::LessEqual : Test::Equal, a, b);
}

Truth compareEqual(CalcValue& left, CalcValue& right, const SyntaxNode* leftNode,
                   const SyntaxNode* rightNode) {
    return compare(Test::Equal, left, right, leftNode, rightNode);
}

Truth compareLessEqual(CalcValue& left, CalcValue& right, const SyntaxNode* leftNode,
                       const SyntaxNode* rightNode) {
    return compare(Test::LessEqual, left, right, leftNode, rightNode);
}

Truth evalCondition(const SyntaxNode* node) {
    if (node == nullptr) return True;
    switch (node->kind) {
    case Equal: case Not_Equal: case Less_Equal: case Greater_Equal: case Less: case Greater:
        return evalComparison(node);
    case Is_Null: {
        CalcValue operand;
        evaluate(node->left, operand);
        return truthOf(operand.type == NullValue);
    }
    case Not: return negation(evalCondition(node->left));
    case And: {
        const Truth left = evalCondition(node->left);
        if (left == False) return False;
        const Truth right = evalCondition(node->right);
        if (right == False) return False;
        return left == True && right == True ? True : Unknown;
    }
    case Or: {
        const Truth left = evalCondition(node->left);
        if (left == True) return True;
        const Truth right = evalCondition(node->right);
        if (right == True) return True;
        return left == False && right == False ? False : Unknown;
    }
    default:
        raiseNodeError(InvalidCondition, node,
                       describeToken(*node->context, node->kind, &node->value), "");
    }
}
