/*
 * Compiles arithmetic trees over numbers into linked closures and runs those instead of walking
 * the tree. compile checks a tree and reserves room, but the closures are built later, when ready
 * first sees the parameters' types; ready rebuilds them whenever a type has changed and gathers
 * the worst level, then compute calls the entry closure. Closures point at the parameters' values,
 * so each run reads the current numbers. The recompute functions skip ready, so they need closures
 * already built for the types the parameters still hold. A zero divisor makes a run give false,
 * and no target is written then.
 */
#include "interp/numeric_code.h"

#include <cmath>
#include <utility>

#include "binding/parameter_table.h"
#include "interp/code_cache.h"

namespace {
struct Closure;
}

// An expression's closures and what they were made for.
struct NumericCode {
    int32_t parameterCount;
    // Each distinct parameter once, in tree order, with the type it held when the closures
    // were made.
    struct Operand {
        // Identifies the parameter as well: two nodes with the same address count as one operand.
        const CalcValue* value;
        ValueType type;
    }* parameters;
    bool hasConstant;              // a constant's quality takes part in the level
    // Also tells which member of the entry's fn union is set: integer for Integer, real for Real
    // and Real4.
    ValueType resultType;
    // Null until specialise first succeeds, which ready treats like a changed type.
    const Closure* entry;
    Closure* closures;             // room for two per node: operations and conversions
    // Each respecialisation builds from this tree again, so the tree must live as long as the
    // code.
    const SyntaxNode* root;
    const CalcValue* leftmost;     // the leftmost operand when it is a parameter, else null
};

namespace {

// The four arithmetic operators.
enum class Arith { Add, Sub, Mul, Div };

// Where a closure's operands come from: N another closure, K the closure's constant, P a
// parameter of the computing type, Q an Int parameter read as a real. The first letter is the
// left operand, the second the right one. A leaf operand is read by the closure itself.
enum class Operands { NN, NK, NP, NQ, PK, QK, PN, QN };

// A closure computes its node's number; a zero divisor sets failed and gives 0.
using IntFn = int32_t (*)(const Closure*, bool& failed);
using RealFn = double (*)(const Closure*, bool& failed);

// Leaves that a parent may still turn into their real-valued twin.
enum class LeafKind : uint8_t { None, IntConstant, IntParameter };

// One step of the computation. Which fields are filled depends on the function in fn: an NP
// operation uses left and b, a PK operation uses a and a constant.
struct Closure {
    // Nothing here records which member is set. The builder follows the type in Built, and a call
    // through the wrong member would use a wrong signature.
    union {
        IntFn integer;
        RealFn real;
    } fn;
    const Closure* left;
    const Closure* right;
    const CalcValue* a;  // the left or only parameter
    const CalcValue* b;  // the right parameter
    double realConstant;
    int32_t intConstant;
    // Stays None for operations and real leaves; asReal puts a conversion on top of an Int closure
    // marked None.
    LeafKind leaf;
};

// The root is at depth 0, so a chain of 65 nodes still compiles and one of 66 does not.
constexpr int kMaxDepth = 64;  // the tree walk's own bound
// Counts distinct parameters, not their uses; a tree with a 65th is not compiled.
constexpr int32_t kMaxParameters = 64;
constexpr auto kUnspecialised = static_cast<ValueType>(-1);

// The kinds whose node has a parameter to read; measure accepts no other kind with one.
bool isReference(TokenKind kind) { return kind == Name || kind == Colon || kind == TimeShift; }

bool isConstant(const SyntaxNode* node) {
    return node->kind == Int_Const || node->kind == Real_Const;
}

bool isLeaf(const SyntaxNode* node) { return isConstant(node) || isReference(node->kind); }

// Divide takes the default. Power must not come here, as it would become a division; build handles
// it separately.
Arith arithOf(TokenKind kind) {
    switch (kind) {
    case Plus: return Arith::Add;
    case Minus: return Arith::Sub;
    case Multiply: return Arith::Mul;
    default: return Arith::Div;
    }
}

// Real and Real4 both keep their number in realValue, so one set of real closures serves them.
bool isReal(ValueType type) { return type != Integer; }

// Int with Int stays Int, Real4 with Real4 stays Real4, anything else is Real.
ValueType resultOf(ValueType left, ValueType right) {
    if (left == Integer && right == Integer) return Integer;
    // With a Real4 parameter a, a + 1 is Real, not Real4, because the constant counts as Integer.
    return left == Real4 && right == Real4 ? Real4 : Real;
}

// ---- the shape: which trees compile, their parameters and their size --------------------

struct Shape {
    // Counts every use, so a * a + b has five nodes but two parameters; compile sizes the closure
    // array from it.
    int32_t nodes = 0;
    bool hasConstant = false;
    const CalcValue* parameters[kMaxParameters];
    int32_t parameterCount = 0;
};

// Decides whether the whole tree can be compiled before anything is allocated. The build functions
// check nothing again and rely on a tree that passed here.
bool measure(const SyntaxNode* node, Shape& shape, int depth) {
    if (depth > kMaxDepth) return false;
    ++shape.nodes;
    switch (node->kind) {
    case Int_Const: case Real_Const: shape.hasConstant = true; return true;
    case Name: case Colon: case TimeShift: {
        const CalcValue* value = &node->parameter->value;
        for (int32_t i = 0; i < shape.parameterCount; ++i) {
            // A parameter seen before adds no entry, so its type and level are checked once a run.
            if (shape.parameters[i] == value) return true;
        }
        if (shape.parameterCount == kMaxParameters) return false;
        shape.parameters[shape.parameterCount++] = value;
        return true;
    }
    case Negate: return measure(node->left, shape, depth + 1);
    case Plus: case Minus: case Multiply: case Divide: case Power:
        return measure(node->left, shape, depth + 1) && measure(node->right, shape, depth + 1);
    default: return false;
    }
}

// ---- the closures ------------------------------------------------------------------------

int32_t wrap(uint32_t value) { return static_cast<int32_t>(value); }
uint32_t bits(int32_t value) { return static_cast<uint32_t>(value); }

// Overflow wraps around: the sum is formed on unsigned values, where it is defined, so 2147483647
// + 1 gives -2147483648.
template <Arith A>
int32_t intArith(int32_t x, int32_t y, bool& failed) {
    if constexpr (A == Arith::Add) {
        return wrap(bits(x) + bits(y));
    } else if constexpr (A == Arith::Sub) {
        return wrap(bits(x) - bits(y));
    } else if constexpr (A == Arith::Mul) {
        return wrap(bits(x) * bits(y));
    } else {
        // The 0 only lets the enclosing closures finish; failed stays set and compute reports the
        // failure at the end.
        if (y == 0) {
            failed = true;
            return 0;
        }
        // INT32_MIN / -1 does not fit an int32_t and is undefined in C++, so the wrapped result is
        // given directly. Other quotients drop the fraction towards zero: -7 / 2 is -3.
        return x == INT32_MIN && y == -1 ? INT32_MIN : x / y;
    }
}

template <Arith A>
double realArith(double x, double y, bool& failed) {
    if constexpr (A == Arith::Add) {
        return x + y;
    } else if constexpr (A == Arith::Sub) {
        return x - y;
    } else if constexpr (A == Arith::Mul) {
        return x * y;
    } else {
        // Negative zero compares equal and fails too. A NaN divisor does not, and the quotient
        // becomes NaN.
        if (y == 0.0) {
            failed = true;
            return 0;
        }
        return x / y;
    }
}

// The operands of a closure by where they come from; reading them has no effect but on
// failed, so their order does not matter.
template <Operands S>
int32_t leftInt(const Closure* c, bool& failed) {
    if constexpr (S == Operands::PK || S == Operands::PN) {
        return c->a->intValue;
    } else {
        return c->left->fn.integer(c->left, failed);
    }
}

// Here S is NN, NK, NP, PK or PN, as intFn picks no Q form; the last branch is thus the constant
// of NK and PK.
template <Operands S>
int32_t rightInt(const Closure* c, bool& failed) {
    if constexpr (S == Operands::NN || S == Operands::PN) {
        return c->right->fn.integer(c->right, failed);
    } else if constexpr (S == Operands::NP) {
        return c->b->intValue;
    } else {
        return c->intConstant;
    }
}

template <Operands S>
double leftReal(const Closure* c, bool& failed) {
    if constexpr (S == Operands::PK || S == Operands::PN) {
        return c->a->realValue;
    } else if constexpr (S == Operands::QK || S == Operands::QN) {
        // The conversion to double is exact for every int32_t.
        return c->a->intValue;
    } else {
        return c->left->fn.real(c->left, failed);
    }
}

template <Operands S>
double rightReal(const Closure* c, bool& failed) {
    if constexpr (S == Operands::NN || S == Operands::PN || S == Operands::QN) {
        return c->right->fn.real(c->right, failed);
    } else if constexpr (S == Operands::NP) {
        return c->b->realValue;
    } else if constexpr (S == Operands::NQ) {
        return c->b->intValue;
    } else {
        return c->realConstant;
    }
}

// One instance exists for each operator and operand source, so a run tests neither; both were
// settled when the pointer was chosen.
template <Arith A, Operands S>
int32_t intOperation(const Closure* c, bool& failed) {
    // Both operands share failed, which closures set but do not clear, so a failure deep in either
    // subtree reaches compute.
    const int32_t x = leftInt<S>(c, failed);
    return intArith<A>(x, rightInt<S>(c, failed), failed);
}

template <Arith A, Operands S>
double realOperation(const Closure* c, bool& failed) {
    const double x = leftReal<S>(c, failed);
    return realArith<A>(x, rightReal<S>(c, failed), failed);
}

int32_t intConstant(const Closure* c, bool&) { return c->intConstant; }
int32_t intParameter(const Closure* c, bool&) { return c->a->intValue; }
// Subtracting from unsigned zero wraps as well: the negation of INT32_MIN is INT32_MIN.
int32_t intNegation(const Closure* c, bool& failed) {
    return wrap(0u - bits(c->left->fn.integer(c->left, failed)));
}
double realConstant(const Closure* c, bool&) { return c->realConstant; }
double realParameter(const Closure* c, bool&) { return c->a->realValue; }
double intParameterAsReal(const Closure* c, bool&) { return c->a->intValue; }
double intAsReal(const Closure* c, bool& failed) { return c->left->fn.integer(c->left, failed); }
double realNegation(const Closure* c, bool& failed) { return -c->left->fn.real(c->left, failed); }
// Only an operand can set failed here. A power without a real result, such as -8 to the 0.5, gives
// the NaN of std::pow and counts as a success.
double realPower(const Closure* c, bool& failed) {
    const double x = c->left->fn.real(c->left, failed);
    return std::pow(x, c->right->fn.real(c->right, failed));
}

// The operator is a run-time value while building, so this switch turns it into the matching
// template instance.
template <Operands S>
IntFn intOperationFor(Arith arith) {
    switch (arith) {
    case Arith::Add: return intOperation<Arith::Add, S>;
    case Arith::Sub: return intOperation<Arith::Sub, S>;
    case Arith::Mul: return intOperation<Arith::Mul, S>;
    default: return intOperation<Arith::Div, S>;
    }
}

template <Operands S>
RealFn realOperationFor(Arith arith) {
    switch (arith) {
    case Arith::Add: return realOperation<Arith::Add, S>;
    case Arith::Sub: return realOperation<Arith::Sub, S>;
    case Arith::Mul: return realOperation<Arith::Mul, S>;
    default: return realOperation<Arith::Div, S>;
    }
}

// NQ, QK and QN mean a real computation and are not asked for here; the default therefore stands
// for PK.
IntFn intFn(Arith arith, Operands operands) {
    switch (operands) {
    case Operands::NN: return intOperationFor<Operands::NN>(arith);
    case Operands::NK: return intOperationFor<Operands::NK>(arith);
    case Operands::NP: return intOperationFor<Operands::NP>(arith);
    case Operands::PN: return intOperationFor<Operands::PN>(arith);
    default: return intOperationFor<Operands::PK>(arith);
    }
}

RealFn realFn(Arith arith, Operands operands) {
    switch (operands) {
    case Operands::NN: return realOperationFor<Operands::NN>(arith);
    case Operands::NK: return realOperationFor<Operands::NK>(arith);
    case Operands::NP: return realOperationFor<Operands::NP>(arith);
    case Operands::NQ: return realOperationFor<Operands::NQ>(arith);
    case Operands::PK: return realOperationFor<Operands::PK>(arith);
    case Operands::PN: return realOperationFor<Operands::PN>(arith);
    case Operands::QN: return realOperationFor<Operands::QN>(arith);
    default: return realOperationFor<Operands::QK>(arith);
    }
}

// ---- specialisation: closures for the types the parameters hold now ---------------------

struct Built {
    Closure* closure;
    ValueType type;
};

// Hands out the array's closures in sequence without a bound check. Two per node suffice, since a
// node makes at most one closure of its own and one conversion.
struct Builder {
    Closure* next;

    // Clearing matters because the array is used again at each respecialisation: an old leaf mark
    // would mislead asReal.
    Closure* make() {
        Closure* c = next++;
        *c = Closure{};
        return c;
    }
};

// Reads the type the parameter holds now, so a build must run right after specialise recorded the
// types, before a parameter can change.
ValueType leafType(const SyntaxNode* node) {
    switch (node->kind) {
    case Int_Const: return Integer;
    case Real_Const: return Real;
    default: return node->parameter->value.type;
    }
}

double constantAsReal(const SyntaxNode* node) {
    return node->kind == Int_Const ? node->value.integer : *node->value.real;
}

// Used for a leaf that its parent does not read itself, such as the left operand in a + b or the
// operand of a negation.
Built buildLeaf(Builder& out, const SyntaxNode* node) {
    Closure* c = out.make();
    const ValueType type = leafType(node);
    switch (node->kind) {
    case Int_Const:
        c->fn.integer = intConstant;
        c->intConstant = node->value.integer;
        // Filled beside the integer so that asReal can turn this leaf into a real one by changing
        // fn alone.
        c->realConstant = node->value.integer;
        c->leaf = LeafKind::IntConstant;
        break;
    case Real_Const:
        c->fn.real = realConstant;
        c->realConstant = *node->value.real;
        break;
    default:
        // The address is kept, not the number, so a new value of the same type needs no rebuild.
        c->a = &node->parameter->value;
        if (type == Integer) {
            c->fn.integer = intParameter;
            c->leaf = LeafKind::IntParameter;
        } else {
            c->fn.real = realParameter;
        }
        break;
    }
    return Built{c, type};
}

// The operand as a real-valued closure: Int leaves turn into their twins, anything else Int
// gets a conversion on top.
Closure* asReal(Builder& out, Built built) {
    if (isReal(built.type)) return built.closure;
    Closure* c = built.closure;
    // Changing the leaf in place is sound because it was just built and has a single parent.
    switch (c->leaf) {
    case LeafKind::IntConstant: c->fn.real = realConstant; return c;
    case LeafKind::IntParameter: c->fn.real = intParameterAsReal; return c;
    default: break;
    }
    Closure* conversion = out.make();
    conversion->fn.real = intAsReal;
    conversion->left = c;
    return conversion;
}

Built build(Builder& out, const SyntaxNode* node);

// A parameter on the left and a constant on the right: one closure for both.
Built buildParameterByConstant(Builder& out, Arith arith, const SyntaxNode* left,
                               const SyntaxNode* right) {
    Closure* c = out.make();
    c->a = &left->parameter->value;
    const ValueType type = resultOf(leafType(left), leafType(right));
    if (!isReal(type)) {
        c->fn.integer = intFn(arith, Operands::PK);
        // An Integer result means both sides are Integer, so the constant is an Int_Const and its
        // integer member is the valid one.
        c->intConstant = right->value.integer;
    } else {
        // With an Int parameter a = 3, a - 0.5 takes QK: a is read as 3.0 and the result is 2.5.
        c->fn.real = realFn(arith, leafType(left) == Integer ? Operands::QK : Operands::PK);
        c->realConstant = constantAsReal(right);
    }
    return Built{c, type};
}

// A parameter on the left of a subtree (a - b * c): the closure reads the parameter itself.
Built buildParameterByTree(Builder& out, Arith arith, const SyntaxNode* left,
                           const SyntaxNode* right) {
    const Built r = build(out, right);
    Closure* c = out.make();
    c->a = &left->parameter->value;
    const ValueType leftType = leafType(left);
    const ValueType type = resultOf(leftType, r.type);
    if (!isReal(type)) {
        c->right = r.closure;
        c->fn.integer = intFn(arith, Operands::PN);
    } else {
        // A conversion may be made after c; c stays valid because the array does not move.
        c->right = asReal(out, r);
        c->fn.real = realFn(arith, leftType == Integer ? Operands::QN : Operands::PN);
    }
    return Built{c, type};
}

// Picks the form with the fewest closures: parameter by constant, parameter by subtree, or a left
// closure with a right operand that is read directly when it is a leaf.
Built buildArithmetic(Builder& out, const SyntaxNode* node) {
    const SyntaxNode* left = node->left;
    const SyntaxNode* right = node->right;
    // a + b and a * b give the same in either order, and nothing here has an effect: a leaf
    // goes on the right, where the closure reads it itself.
    if ((node->kind == Plus || node->kind == Multiply) && isLeaf(left) && !isLeaf(right)) {
        // 2 * (a - b) is built as (a - b) * 2, with the constant inside the closure. Only the
        // local pointers are swapped, so the tree and its leftmost operand stay as they are.
        std::swap(left, right);
    }
    const Arith arith = arithOf(node->kind);
    if (isReference(left->kind) && isConstant(right)) {
        return buildParameterByConstant(out, arith, left, right);
    }
    // Just Minus and Divide arrive here: for Plus and Multiply the swap has already moved the
    // parameter to the right.
    if (isReference(left->kind) && !isLeaf(right)) {
        return buildParameterByTree(out, arith, left, right);
    }
    // The left side is now a subtree, a constant, or a parameter whose right neighbour is a
    // parameter as well.
    const Built l = build(out, left);
    Closure* c = out.make();
    ValueType type = Integer;
    Operands operands = Operands::NN;
    if (isLeaf(right)) {
        const ValueType rightType = leafType(right);
        type = resultOf(l.type, rightType);
        if (isConstant(right)) {
            operands = Operands::NK;
            // The 0 for a Real_Const is never read, since such a constant makes the operation
            // real.
            c->intConstant = right->kind == Int_Const ? right->value.integer : 0;
            c->realConstant = constantAsReal(right);
        } else {
            // An Int parameter in a real operation must be read through intValue, which NQ does;
            // NP would read realValue.
            operands = isReal(type) && rightType == Integer ? Operands::NQ : Operands::NP;
            c->b = &right->parameter->value;
        }
    } else {
        const Built r = build(out, right);
        type = resultOf(l.type, r.type);
        c->right = isReal(type) ? asReal(out, r) : r.closure;
    }
    if (isReal(type)) {
        // Only now is the result type known, so an Int left side is converted here when the right
        // side made the operation real.
        c->left = asReal(out, l);
        c->fn.real = realFn(arith, operands);
    } else {
        c->left = l.closure;
        c->fn.integer = intFn(arith, operands);
    }
    return Built{c, type};
}

// Builds operands before the closure that uses them and returns the result's type with it, from
// which the parent chooses its own form.
Built build(Builder& out, const SyntaxNode* node) {
    switch (node->kind) {
    case Negate: {
        const Built operand = build(out, node->left);
        Closure* c = out.make();
        c->left = operand.closure;
        if (isReal(operand.type)) {
            c->fn.real = realNegation;
        } else {
            c->fn.integer = intNegation;
        }
        // The operand's type is kept, so a negated Real4 is still Real4.
        return Built{c, operand.type};
    }
    case Power: {
        Closure* base = asReal(out, build(out, node->left));
        Closure* exponent = asReal(out, build(out, node->right));
        Closure* c = out.make();
        c->fn.real = realPower;
        c->left = base;
        c->right = exponent;
        // A power is Real even for two Ints: 2 to the 3 gives 8.0.
        return Built{c, Real};
    }
    case Plus: case Minus: case Multiply: case Divide: return buildArithmetic(out, node);
    // Whatever is left is a leaf, because measure refused the other kinds.
    default: return buildLeaf(out, node);
    }
}

bool isNumber(ValueType type) { return type == Integer || type == Real || type == Real4; }

// False when a parameter holds no number: there is nothing to specialise for.
bool specialise(NumericCode& code) {
    for (int32_t i = 0; i < code.parameterCount; ++i) {
        NumericCode::Operand& operand = code.parameters[i];
        operand.type = operand.value->type;
        if (!isNumber(operand.type)) {
            // Storing the actual type would let the next check find no change and run old closures
            // on a value that is no number. With this mark the parameter is looked at again on
            // each run.
            operand.type = kUnspecialised;
            return false;
        }
    }
    // Starts at the front of the array again, so repeated type changes overwrite the old closures
    // and take no more memory.
    Builder out{code.closures};
    const Built root = build(out, code.root);
    code.entry = root.closure;
    code.resultType = root.type;
    return true;
}

// Returns null for a tree that measure refuses. Otherwise it prepares everything but the closures,
// which depend on types that may differ by the first run.
NumericCode* compile(const SyntaxNode* node) {
    Shape shape;
    if (!measure(node, shape, 0)) return nullptr;
    ScriptContext& context = *node->context;
    auto* code = poolArray<NumericCode>(1, context);
    code->root = node;
    code->hasConstant = shape.hasConstant;
    code->resultType = kUnspecialised;
    code->entry = nullptr;
    const SyntaxNode* leftmost = leftmostOperand(node);
    // Stays null when the expression starts with a constant, as in 1 + a; assignWithCode then
    // declines, having no parameter to copy attributes from.
    code->leftmost = isReference(leftmost->kind) ? &leftmost->parameter->value : nullptr;
    code->parameterCount = shape.parameterCount;
    const auto count = static_cast<size_t>(shape.parameterCount);
    code->parameters = poolArray<NumericCode::Operand>(count, context);
    for (size_t i = 0; i < count; ++i) {
        code->parameters[i] = NumericCode::Operand{shape.parameters[i], kUnspecialised};
    }
    // (i + j) * 2.5 with Int parameters has five nodes and room for ten closures, and uses four:
    // i, the sum, the product and the conversion of the sum.
    code->closures = poolArray<Closure>(static_cast<size_t>(shape.nodes) * 2, context);
    return code;
}

// ---- running -----------------------------------------------------------------------------

// Checks the parameters' types, respecialising when they changed, and finds the worst level.
[[gnu::always_inline]] inline void check(const NumericCode::Operand& operand, bool& changed,
                                         int16_t& level) {
    const CalcValue& value = *operand.value;
    // Collects with no early exit, as the levels of the remaining parameters are needed even after
    // a change is found.
    changed |= value.type != operand.type;
    level = value.level > level ? value.level : level;
}

[[gnu::always_inline]] inline bool ready(NumericCode& code, int16_t& worst) {
    // Without a constant the start must lie below any level, so that the parameters alone decide;
    // such a tree has at least one parameter.
    int16_t level = code.hasConstant ? kLevelNoLevel : INT16_MIN;
    bool changed = code.entry == nullptr;
    const NumericCode::Operand* operands = code.parameters;
    // Most expressions read one or two parameters.
    switch (code.parameterCount) {
    // Falls through on purpose, so that two parameters check operand 1 and then operand 0.
    case 2: check(operands[1], changed, level); [[fallthrough]];
    case 1: check(operands[0], changed, level); [[fallthrough]];
    case 0: break;
    default:
        for (int32_t i = 0; i < code.parameterCount; ++i) check(operands[i], changed, level);
        break;
    }
    worst = level;
    // A changed type is no failure by itself: false comes back only when a parameter holds no
    // number.
    return !changed || specialise(code);
}

// Needs closures built for the present types. It fills out even when a divisor was zero, so out
// counts only when true is returned.
[[gnu::always_inline]] inline bool compute(const NumericCode& code, NumericOperand& out) {
    bool failed = false;
    const Closure* entry = code.entry;
    if (code.resultType == Integer) {
        out = NumericOperand{Integer, entry->fn.integer(entry, failed), 0};
    } else {
        out = NumericOperand{code.resultType, 0, entry->fn.real(entry, failed)};
    }
    return !failed;
}

}  // namespace

// NotCompiled concerns the tree itself, while Declined concerns the present values: a parameter
// without a number or a zero divisor. In both cases level is left alone.
CodeRun runNumericCode(const SyntaxNode* node, NumericOperand& out, int16_t& level) {
    NumericCode* code = code_cache::cached(node, compile);
    if (code == nullptr) return CodeRun::NotCompiled;
    int16_t worst = 0;
    if (!ready(*code, worst) || !compute(*code, out)) return CodeRun::Declined;
    // The level is only raised, so a caller can gather the worst over several expressions in one
    // variable.
    if (worst > level) level = worst;
    return CodeRun::Ran;
}

// Gives false before the first write to target, so the caller can still evaluate the assignment
// another way with its operands intact.
bool assignWithCode(NumericCode& code, CalcValue& target) {
    int16_t worst = 0;
    NumericOperand number{};
    if (code.leftmost == nullptr || !ready(code, worst) || !compute(code, number)) return false;
    // After the number, as the target may be an operand; a numeric payload replaces the old
    // one, as a copy would.
    if (&target != code.leftmost) copyAttributes(target, *code.leftmost);
    setNumber(target, number, worst);
    return true;
}

// The caller vouches for unchanged parameter types and supplies the level, because neither is
// looked at here.
bool recomputeWithCode(const NumericCode& code, CalcValue& target, int16_t level) {
    NumericOperand number{};
    if (!compute(code, number)) return false;
    if (&target != code.leftmost) copyAttributes(target, *code.leftmost);
    setNumber(target, number, level);
    return true;
}

// Writes the number alone. The type, level and attributes of target stay, so target must already
// have the type of the code's result.
bool recomputePayload(const NumericCode& code, CalcValue& target) {
    NumericOperand number{};
    if (!compute(code, number)) return false;
    if (number.type == Integer) {
        target.intValue = number.integer;
    } else {
        target.realValue = number.real;
    }
    return true;
}

const CalcValue* codeLeftmost(const NumericCode& code) { return code.leftmost; }

int32_t codeParameterCount(const NumericCode& code) { return code.parameterCount; }

// The index must be below codeParameterCount; it is not checked.
const CalcValue* codeParameter(const NumericCode& code, int32_t index) {
    return code.parameters[index].value;
}

NumericCode* compileNumeric(const SyntaxNode* node) {
    // Not a sign at the top: a negated value keeps its own status, where every operator
    // gives the status of the merged level.
    switch (node->kind) {
    case Plus: case Minus: case Multiply: case Divide: case Power: return compile(node);
    default: return nullptr;
    }
}

// For callers that want the number alone: types are checked and closures rebuilt if needed, but
// the level found is dropped.
bool runCode(NumericCode& code, NumericOperand& out) {
    int16_t worst = 0;
    return ready(code, worst) && compute(code, out);
}

// Sorts an expression into constant, parameter or code, so that a plain operand needs no closure.
// A parameter's type is not examined here.
bool makeNumberSource(const SyntaxNode* node, NumberSource& out) {
    out = NumberSource{};
    switch (node->kind) {
    case Int_Const:
        out.kind = NumberSource::Kind::Constant;
        out.constant = NumericOperand{Integer, node->value.integer, 0};
        return true;
    case Real_Const:
        out.kind = NumberSource::Kind::Constant;
        out.constant = NumericOperand{Real, 0, *node->value.real};
        return true;
    case Name: case Colon: case TimeShift:
        out.kind = NumberSource::Kind::Parameter;
        out.parameter = &node->parameter->value;
        return true;
    case Plus: case Minus: case Multiply: case Divide: case Power: case Negate:
        out.kind = NumberSource::Kind::Code;
        out.code = compile(node);
        // When compile refuses the tree, out is left with kind Code and a null code, so it must
        // not be used after false.
        return out.code != nullptr;
    default: return false;
    }
}
