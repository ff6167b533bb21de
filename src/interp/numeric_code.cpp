#include "interp/numeric_code.h"

#include <cmath>
#include <iterator>
#include <utility>

#include "binding/parameter_table.h"

namespace {

// The four arithmetic operators in the order of each group of instructions below.
enum Arith : uint8_t { AddOp, SubOp, MulOp, DivOp };

// r[d] is the destination, and the left operand where there is one; the right operand is
// r[d + 1] (reg), the instruction's constant (K) or a parameter (P: of the computing type;
// Q: an Int parameter read as a real).
enum Op : uint8_t {
    LoadInt, LoadReal, LoadIntAsReal, ConstInt, ConstReal, IntToReal, IntToRealNext,
    NegInt, NegReal, PowerR,
    AddI, SubI, MulI, DivI,
    AddIK, SubIK, MulIK, DivIK,
    AddIP, SubIP, MulIP, DivIP,
    AddR, SubR, MulR, DivR,
    AddRK, SubRK, MulRK, DivRK,
    AddRP, SubRP, MulRP, DivRP,
    AddRQ, SubRQ, MulRQ, DivRQ,
    Done,
};

struct Instruction {
    Op op;
    uint8_t d;
    int32_t integer;
    union {
        const CalcValue* parameter;
        double real;
    };
};

constexpr int kMaxDepth = 64;  // the tree walk's own bound
constexpr int kRegisters = kMaxDepth + 2;
constexpr auto kUnspecialised = static_cast<ValueType>(-1);

struct NumericCode {
    int32_t parameterCount;
    const CalcValue** parameters;  // each distinct parameter once, in tree order
    ValueType* types;              // what each held when the instructions were made
    bool hasConstant;              // a constant's quality takes part in the level
    ValueType resultType;
    int32_t capacity;
    Instruction* instructions;
    const SyntaxNode* root;
};

bool isReference(TokenKind kind) { return kind == Name || kind == Colon || kind == TimeShift; }

bool isLeaf(const SyntaxNode* node) {
    return node->kind == Int_Const || node->kind == Real_Const || isReference(node->kind);
}

Arith arithOf(TokenKind kind) {
    switch (kind) {
    case Plus: return AddOp;
    case Minus: return SubOp;
    case Multiply: return MulOp;
    default: return DivOp;
    }
}

// The instruction of a group for one operator.
Op forOperator(Op group, Arith arith) {
    return static_cast<Op>(static_cast<int>(group) + static_cast<int>(arith));
}

bool isReal(ValueType type) { return type != Integer; }

// Int with Int stays Int, Real4 with Real4 stays Real4, anything else is Real.
ValueType resultOf(ValueType left, ValueType right) {
    if (left == Integer && right == Integer) return Integer;
    return left == Real4 && right == Real4 ? Real4 : Real;
}

// ---- the shape: which trees compile, their parameters and their size --------------------

struct Shape {
    int32_t nodes = 0;
    bool hasConstant = false;
    const CalcValue* parameters[kRegisters * 2];
    int32_t parameterCount = 0;
};

bool measure(const SyntaxNode* node, Shape& shape, int depth) {
    if (depth > kMaxDepth) return false;
    ++shape.nodes;
    switch (node->kind) {
    case Int_Const: case Real_Const: shape.hasConstant = true; return true;
    case Name: case Colon: case TimeShift: {
        const CalcValue* value = &node->parameter->value;
        for (int32_t i = 0; i < shape.parameterCount; ++i) {
            if (shape.parameters[i] == value) return true;
        }
        if (shape.parameterCount == static_cast<int32_t>(std::size(shape.parameters))) return false;
        shape.parameters[shape.parameterCount++] = value;
        return true;
    }
    case Negate: return measure(node->left, shape, depth + 1);
    case Plus: case Minus: case Multiply: case Divide: case Power:
        return measure(node->left, shape, depth + 1) && measure(node->right, shape, depth + 1);
    default: return false;
    }
}

// ---- specialisation: typed instructions for the parameters' present types ---------------

struct Emitter {
    Instruction* next;

    Instruction& emit(Op op, int d) {
        Instruction& instruction = *next++;
        instruction.op = op;
        instruction.d = static_cast<uint8_t>(d);
        instruction.integer = 0;
        instruction.real = 0;
        return instruction;
    }
};

ValueType leafType(const SyntaxNode* node) {
    switch (node->kind) {
    case Int_Const: return Integer;
    case Real_Const: return Real;
    default: return node->parameter->value.type;
    }
}

void emitLeaf(Emitter& out, const SyntaxNode* node, int d) {
    switch (node->kind) {
    case Int_Const: out.emit(ConstInt, d).integer = node->value.integer; return;
    case Real_Const: out.emit(ConstReal, d).real = *node->value.real; return;
    default: {
        const CalcValue& value = node->parameter->value;
        out.emit(value.type == Integer ? LoadInt : LoadReal, d).parameter = &value;
        return;
    }
    }
}

// The right operand is a leaf: one instruction with the leaf in it.
void emitLeafOperand(Emitter& out, Arith arith, bool real, const SyntaxNode* leaf, int d) {
    const ValueType type = leafType(leaf);
    if (leaf->kind == Int_Const || leaf->kind == Real_Const) {
        Instruction& op = out.emit(forOperator(real ? AddRK : AddIK, arith), d);
        if (!real) {
            op.integer = leaf->value.integer;
        } else {
            op.real = leaf->kind == Int_Const ? leaf->value.integer : *leaf->value.real;
        }
        return;
    }
    Op base = AddIP;
    if (real) base = type == Integer ? AddRQ : AddRP;
    out.emit(forOperator(base, arith), d).parameter = &leaf->parameter->value;
}

ValueType emitTree(Emitter& out, const SyntaxNode* node, int d);

ValueType emitArithmetic(Emitter& out, const SyntaxNode* node, int d) {
    const SyntaxNode* left = node->left;
    const SyntaxNode* right = node->right;
    // a + b and a * b give the same in either order, and nothing here has an effect: a leaf
    // goes on the right, where it fits in the instruction.
    if ((node->kind == Plus || node->kind == Multiply) && isLeaf(left) && !isLeaf(right)) {
        std::swap(left, right);
    }
    const Arith arith = arithOf(node->kind);
    const ValueType leftType = emitTree(out, left, d);
    if (isLeaf(right)) {
        const ValueType type = resultOf(leftType, leafType(right));
        if (isReal(type) && !isReal(leftType)) out.emit(IntToReal, d);
        emitLeafOperand(out, arith, isReal(type), right, d);
        return type;
    }
    const ValueType rightType = emitTree(out, right, d + 1);
    const ValueType type = resultOf(leftType, rightType);
    if (isReal(type)) {
        if (!isReal(leftType)) out.emit(IntToReal, d);
        if (!isReal(rightType)) out.emit(IntToRealNext, d);
    }
    out.emit(forOperator(isReal(type) ? AddR : AddI, arith), d);
    return type;
}

ValueType emitTree(Emitter& out, const SyntaxNode* node, int d) {
    switch (node->kind) {
    case Negate: {
        const ValueType type = emitTree(out, node->left, d);
        out.emit(isReal(type) ? NegReal : NegInt, d);
        return type;
    }
    case Power: {
        if (!isReal(emitTree(out, node->left, d))) out.emit(IntToReal, d);
        if (!isReal(emitTree(out, node->right, d + 1))) out.emit(IntToRealNext, d);
        out.emit(PowerR, d);
        return Real;
    }
    case Plus: case Minus: case Multiply: case Divide: return emitArithmetic(out, node, d);
    default: emitLeaf(out, node, d); return leafType(node);
    }
}

bool isNumber(ValueType type) { return type == Integer || type == Real || type == Real4; }

// False when a parameter holds no number: there is nothing to specialise for.
bool specialise(NumericCode& code) {
    for (int32_t i = 0; i < code.parameterCount; ++i) {
        code.types[i] = code.parameters[i]->type;
        if (!isNumber(code.types[i])) {
            code.types[i] = kUnspecialised;
            return false;
        }
    }
    Emitter out{code.instructions};
    code.resultType = emitTree(out, code.root, 0);
    out.emit(Done, 0);
    return true;
}

NumericCode* compile(const SyntaxNode* node) {
    Shape shape;
    if (!measure(node, shape, 0)) return nullptr;
    ScriptContext& context = *node->context;
    auto* code = static_cast<NumericCode*>(poolAlloc(sizeof(NumericCode), context));
    code->root = node;
    code->hasConstant = shape.hasConstant;
    code->resultType = kUnspecialised;
    code->parameterCount = shape.parameterCount;
    const auto count = static_cast<size_t>(shape.parameterCount);
    code->parameters = static_cast<const CalcValue**>(
        poolAlloc(static_cast<int32_t>(count * sizeof(CalcValue*)), context));
    code->types = static_cast<ValueType*>(
        poolAlloc(static_cast<int32_t>(count * sizeof(ValueType)), context));
    for (size_t i = 0; i < count; ++i) {
        code->parameters[i] = shape.parameters[i];
        code->types[i] = kUnspecialised;
    }
    // At most an operation and two conversions per node, and the end.
    code->capacity = shape.nodes * 3 + 1;
    code->instructions = static_cast<Instruction*>(poolAlloc(
        static_cast<int32_t>(static_cast<size_t>(code->capacity) * sizeof(Instruction)), context));
    return code;
}

// ---- execution ---------------------------------------------------------------------------

union Register {
    int32_t integer;
    double real;
};

int32_t wrap(uint32_t value) { return static_cast<int32_t>(value); }
uint32_t bits(int32_t value) { return static_cast<uint32_t>(value); }

// False for a zero divisor.
bool divideInt(Register& left, int32_t right) {
    if (right == 0) return false;
    left.integer = left.integer == INT32_MIN && right == -1 ? INT32_MIN : left.integer / right;
    return true;
}

bool divideReal(Register& left, double right) {
    if (right == 0.0) return false;
    left.real /= right;
    return true;
}

bool execute(const Instruction* p, Register* r) {
    for (;; ++p) {
        Register& x = r[p->d];
        const Register& y = r[p->d + 1];
        switch (p->op) {
        case LoadInt: x.integer = p->parameter->intValue; break;
        case LoadReal: x.real = p->parameter->realValue; break;
        case LoadIntAsReal: x.real = p->parameter->intValue; break;
        case ConstInt: x.integer = p->integer; break;
        case ConstReal: x.real = p->real; break;
        case IntToReal: x.real = x.integer; break;
        case IntToRealNext: r[p->d + 1].real = y.integer; break;
        case NegInt: x.integer = wrap(0u - bits(x.integer)); break;
        case NegReal: x.real = -x.real; break;
        case PowerR: x.real = std::pow(x.real, y.real); break;
        case AddI: x.integer = wrap(bits(x.integer) + bits(y.integer)); break;
        case SubI: x.integer = wrap(bits(x.integer) - bits(y.integer)); break;
        case MulI: x.integer = wrap(bits(x.integer) * bits(y.integer)); break;
        case DivI: if (!divideInt(x, y.integer)) return false; break;
        case AddIK: x.integer = wrap(bits(x.integer) + bits(p->integer)); break;
        case SubIK: x.integer = wrap(bits(x.integer) - bits(p->integer)); break;
        case MulIK: x.integer = wrap(bits(x.integer) * bits(p->integer)); break;
        case DivIK: if (!divideInt(x, p->integer)) return false; break;
        case AddIP: x.integer = wrap(bits(x.integer) + bits(p->parameter->intValue)); break;
        case SubIP: x.integer = wrap(bits(x.integer) - bits(p->parameter->intValue)); break;
        case MulIP: x.integer = wrap(bits(x.integer) * bits(p->parameter->intValue)); break;
        case DivIP: if (!divideInt(x, p->parameter->intValue)) return false; break;
        case AddR: x.real += y.real; break;
        case SubR: x.real -= y.real; break;
        case MulR: x.real *= y.real; break;
        case DivR: if (!divideReal(x, y.real)) return false; break;
        case AddRK: x.real += p->real; break;
        case SubRK: x.real -= p->real; break;
        case MulRK: x.real *= p->real; break;
        case DivRK: if (!divideReal(x, p->real)) return false; break;
        case AddRP: x.real += p->parameter->realValue; break;
        case SubRP: x.real -= p->parameter->realValue; break;
        case MulRP: x.real *= p->parameter->realValue; break;
        case DivRP: if (!divideReal(x, p->parameter->realValue)) return false; break;
        case AddRQ: x.real += p->parameter->intValue; break;
        case SubRQ: x.real -= p->parameter->intValue; break;
        case MulRQ: x.real *= p->parameter->intValue; break;
        case DivRQ: if (!divideReal(x, p->parameter->intValue)) return false; break;
        case Done: return true;
        }
    }
}

CodeRun run(NumericCode& code, NumericOperand& out, int16_t& level) {
    int16_t worst = code.hasConstant ? kLevelNoLevel : INT16_MIN;
    bool same = true;
    for (int32_t i = 0; i < code.parameterCount; ++i) {
        const CalcValue& value = *code.parameters[i];
        same = same && value.type == code.types[i];
        if (value.level > worst) worst = value.level;
    }
    if (!same && !specialise(code)) return CodeRun::Declined;
    Register registers[kRegisters];
    if (!execute(code.instructions, registers)) return CodeRun::Declined;
    if (code.resultType == Integer) {
        out = NumericOperand{Integer, registers[0].integer, 0};
    } else {
        out = NumericOperand{code.resultType, 0, registers[0].real};
    }
    if (worst > level) level = worst;
    return CodeRun::Ran;
}

// The states of a node's cache besides a code of its own.
char firstRunMark;
char noCodeMark;

}  // namespace

CodeRun runNumericCode(const SyntaxNode* node, NumericOperand& out, int16_t& level) {
    // The tree is read-only while it runs except for this cache, which only this unit reads.
    void*& slot = const_cast<SyntaxNode*>(node)->value.compiled;
    if (slot == nullptr) {
        slot = &firstRunMark;  // code pays off only for what runs again
        return CodeRun::NotCompiled;
    }
    if (slot == &noCodeMark) return CodeRun::NotCompiled;
    if (slot == &firstRunMark) {
        NumericCode* code = compile(node);
        slot = code != nullptr ? static_cast<void*>(code) : &noCodeMark;
        if (code == nullptr) return CodeRun::NotCompiled;
    }
    return run(*static_cast<NumericCode*>(slot), out, level);
}
