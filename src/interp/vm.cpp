// The code's one loop, and executeScript, the interpreter's one catcher of script errors.
// Each generic instruction calls the type rules of operators.cpp and then rewrites itself for
// the kinds it met; a specialised instruction guards its kinds and otherwise runs the generic
// form.
#include <cmath>

#include "interp/automation.h"
#include "interp/code.h"
#include "interp/formula_calls.h"
#include "interp/interpreter.h"

// The fast forms are inlined into the loop whatever the compiler's size heuristics say.
#define ZENTREL_HOT [[gnu::always_inline]] inline

namespace {

bool isNumber(ValueType type) { return type == Integer || type == Real || type == Real4; }

double numberOf(const CalcValue& value) {
    return value.type == Integer ? static_cast<double>(value.intValue) : value.realValue;
}

inline void markWritten(const Instr& in) { in.entry->written = 1; }

// A new value: Null, quality 0, no attributes; what a call hands its result in.
void renew(CalcValue& value) {
    value.type = NullValue;
    value.status = 0;
    value.level = 0;
    value.recordId = 0;
    value.fieldTag = 0;
    value.recordAux = 0;
    value.realValue = 0;
    value.textValue.clear();
    value.attrText1.clear();
    value.attrText2.clear();
    value.attrText3.clear();
    value.attrText4.clear();
    value.attrLong1 = 0;
    setObject(value, nullptr);
    value.timestamp = 0;
    value.attrLong2 = 0;
}

// The case tests read of the selector its kind, its payload (a text included) and its record
// reference, which reads a text case value with the format of the selector's field.
void selectorFrom(CalcValue& selector, const CalcValue& value) {
    selector.type = value.type;
    selector.realValue = value.realValue;  // the whole payload slot, whichever number it holds
    selector.recordId = value.recordId;
    selector.fieldTag = value.fieldTag;
    if (value.type == Character) selector.textValue = value.textValue;
}

// The result's attributes from the left operand, before a fast operation sets the rest, as the
// instruction's ResultMode says.
template <int kMode>
ZENTREL_HOT void takeLeft(CalcValue& result, const CalcValue& left) {
    if constexpr (kMode == ModeLite) {
        result.recordId = left.recordId;
        result.fieldTag = left.fieldTag;
    } else if constexpr (kMode == ModeFull) {
        copyAttributes(result, left);
    }
}

void takeLeft(const Instr& in, CalcValue& result, const CalcValue& left) {
    if (&result == &left) return;
    if (in.mask == ModeLite) return takeLeft<ModeLite>(result, left);
    takeLeft<ModeFull>(result, left);
}

// A lite result is a temporary: it marks nothing written.
template <int kMode>
ZENTREL_HOT void markWrittenIn(const Instr& in) {
    if constexpr (kMode != ModeLite) in.entry->written = 1;
}

ZENTREL_HOT void setQuality(CalcValue& result, int16_t a, int16_t b) {
    const int16_t level = a > b ? a : b;
    result.level = level;
    result.status = statusFromLevel(level);
}

// The operators of the fast forms by index: 0 +, 1 -, 2 *, 3 /.
// Two's-complement arithmetic: Int results wrap instead of overflowing.
template <int kOperator>
ZENTREL_HOT int32_t wrapInt(int32_t a, int32_t b) {
    const auto ua = static_cast<uint32_t>(a);
    const auto ub = static_cast<uint32_t>(b);
    if constexpr (kOperator == 0) return static_cast<int32_t>(ua + ub);
    if constexpr (kOperator == 1) return static_cast<int32_t>(ua - ub);
    if constexpr (kOperator == 2) return static_cast<int32_t>(ua * ub);
    if constexpr (kOperator == 3) return a == INT32_MIN && b == -1 ? INT32_MIN : a / b;
}

template <int kOperator>
ZENTREL_HOT double realOp(double a, double b) {
    if constexpr (kOperator == 0) return a + b;
    if constexpr (kOperator == 1) return a - b;
    if constexpr (kOperator == 2) return a * b;
    if constexpr (kOperator == 3) return a / b;
}

// The fast form of the operator (0 to 3: + - * /) for the kinds met, or the generic one.
Op formFor(int operatorIndex, ValueType left, ValueType right, uint8_t mode, bool constant) {
    int kind = KindNum;
    if (left == Integer && right == Integer) {
        kind = KindInt;
    } else if (left == Real && right == Real) {
        kind = KindRR;
    } else if (left == Integer && right == Real) {
        kind = KindIR;
    } else if (left == Real && right == Integer) {
        kind = KindRI;
    } else if (!isNumber(left) || !isNumber(right)) {
        return static_cast<Op>(static_cast<int>(Op::Add) + operatorIndex);
    }
    return fastForm(mode, kind, operatorIndex, constant);
}

int operatorIndex(uint8_t kind) {
    switch (static_cast<TokenKind>(kind)) {
    case Plus: return 0;
    case Minus: return 1;
    case Multiply: return 2;
    default: return 3;
    }
}

// + - * / by the type tables, then specialised for the kinds met.
void arithmetic(Instr& in, const Blame& blame) {
    CalcValue& result = *in.a;
    CalcValue& left = *in.b;
    CalcValue& right = *in.c;
    const ValueType leftType = left.type, rightType = right.type;
    if (&result != &left) copyValue(result, left);
    if (right.type == Character) {
        CalcValue copy;  // converted in place: the operand itself stays a text
        copyValue(copy, right);
        applyOperator(blame.first, result, copy);
    } else {
        applyOperator(blame.first, result, right);
    }
    markWritten(in);
    in.op = formFor(operatorIndex(in.sub), leftType, rightType, in.mask, in.constant != 0);
}

// The fast forms; false when the guard fails and the generic form must run.
// kConstant: the right operand is a constant, whose kind never changes.
template <int kOperator, int kMode, bool kConstant>
ZENTREL_HOT bool integerArithmetic(const Instr& in) {
    const CalcValue& left = *in.b;
    const CalcValue& right = *in.c;
    if (left.type != Integer || (!kConstant && right.type != Integer)) return false;
    if (kOperator == 3 && right.intValue == 0) return false;
    CalcValue& result = *in.a;
    const int32_t number = wrapInt<kOperator>(left.intValue, right.intValue);
    const int16_t leftLevel = left.level, rightLevel = right.level;
    takeLeft<kMode>(result, left);
    if constexpr (kMode != ModeInPlace) result.type = Integer;  // in place it is one already
    result.intValue = number;
    setQuality(result, leftLevel, rightLevel);
    markWrittenIn<kMode>(in);
    return true;
}

// The kinds a real fast form takes: exactly the given pair, or (NullValue for both) any pair of
// numbers but two Integers.
template <ValueType kLeft, ValueType kRight>
struct RealKinds {
    static constexpr bool kAny = kLeft == NullValue;
    static constexpr ValueType kLeftKind = kLeft;
    // kConstant: the right operand is a constant of the kind already met.
    template <bool kConstant>
    ZENTREL_HOT static bool match(const CalcValue& left, const CalcValue& right) {
        if constexpr (kAny) {
            return isNumber(left.type) && isNumber(right.type) &&
                   !(left.type == Integer && right.type == Integer);
        }
        return left.type == kLeft && (kConstant || right.type == kRight);
    }
    ZENTREL_HOT static double leftNumber(const CalcValue& value) { return as<kLeft>(value); }
    ZENTREL_HOT static double rightNumber(const CalcValue& value) { return as<kRight>(value); }
    template <ValueType kType>
    ZENTREL_HOT static double as(const CalcValue& value) {
        if constexpr (kAny) return numberOf(value);
        if constexpr (kType == Integer) return static_cast<double>(value.intValue);
        return value.realValue;
    }
    // Real4 with Real4 stays Real4; every other pair gives Real.
    ZENTREL_HOT static ValueType resultType(const CalcValue& left, const CalcValue& right) {
        if constexpr (kAny) return left.type == Real4 && right.type == Real4 ? Real4 : Real;
        return Real;
    }
};

template <int kOperator, int kMode, bool kConstant, class Kinds>
ZENTREL_HOT bool realArithmetic(const Instr& in) {
    const CalcValue& left = *in.b;
    const CalcValue& right = *in.c;
    if (!Kinds::template match<kConstant>(left, right)) return false;
    const double y = Kinds::rightNumber(right);
    if (kOperator == 3 && y == 0.0) return false;
    CalcValue& result = *in.a;
    const double number = realOp<kOperator>(Kinds::leftNumber(left), y);
    const ValueType type = Kinds::resultType(left, right);
    const int16_t leftLevel = left.level, rightLevel = right.level;
    takeLeft<kMode>(result, left);
    // In place, an exact pair's left operand is the Real result already.
    if constexpr (kMode != ModeInPlace || Kinds::kLeftKind != Real) result.type = type;
    result.realValue = number;
    setQuality(result, leftLevel, rightLevel);
    markWrittenIn<kMode>(in);
    return true;
}

// Fast form number kIndex from Op::FastFirst, decoded as fastForm() encodes it.
template <int kIndex>
ZENTREL_HOT bool fastArithmetic(const Instr& in) {
    constexpr int kOperator = kIndex % 4;
    constexpr int kKind = kIndex / 4 % kFastKinds;
    constexpr int kMode = kIndex / 4 / kFastKinds % 3;
    constexpr bool kConstant = kIndex / 4 / kFastKinds >= 3;
    if constexpr (kKind == KindInt) return integerArithmetic<kOperator, kMode, kConstant>(in);
    if constexpr (kKind == KindRR) {
        return realArithmetic<kOperator, kMode, kConstant, RealKinds<Real, Real>>(in);
    }
    if constexpr (kKind == KindIR) {
        return realArithmetic<kOperator, kMode, kConstant, RealKinds<Integer, Real>>(in);
    }
    if constexpr (kKind == KindRI) {
        return realArithmetic<kOperator, kMode, kConstant, RealKinds<Real, Integer>>(in);
    }
    if constexpr (kKind == KindNum) {
        return realArithmetic<kOperator, kMode, kConstant, RealKinds<NullValue, NullValue>>(in);
    }
}

void power(const Instr& in, const Blame& blame) {
    CalcValue& result = *in.a;
    CalcValue& left = *in.b;
    CalcValue& right = *in.c;
    if (isNumber(left.type) && isNumber(right.type)) {
        const double number = std::pow(numberOf(left), numberOf(right));
        const int16_t leftLevel = left.level, rightLevel = right.level;
        takeLeft(in, result, left);
        result.type = Real;
        result.realValue = number;
        setQuality(result, leftLevel, rightLevel);
    } else {
        if (&result != &left) copyValue(result, left);
        applyOperator(blame.first, result, right);  // Power converts no text
    }
    markWritten(in);
}

void concatenate(const Instr& in, const Blame& blame) {
    CalcValue& result = *in.a;
    const CalcValue& right = *in.c;
    if (&result == in.b && result.type == Character && right.type == Character) {
        result.textValue += right.textValue;  // appended in place: no copy of the text so far
    } else {
        if (&result != in.b) copyValue(result, *in.b);
        CalcValue copy;
        copyValue(copy, right);
        applyOperator(blame.first, result, copy);
    }
    markWritten(in);
}

void negate(const Instr& in, const Blame& blame) {
    CalcValue& result = *in.a;
    if (&result != in.b) copyValue(result, *in.b);
    negateValue(blame.first, result);
    markWritten(in);
}

void setConstantInteger(CalcValue& result, int32_t number) {
    result.type = Integer;
    result.intValue = number;
    markConstant(result);
    result.recordId = 0;
}

void qualityRead(const Instr& in) {
    CalcValue& result = *in.a;
    if (&result != in.b) copyValue(result, *in.b);
    switch (static_cast<TokenKind>(in.sub)) {
    case Qstatus: setConstantInteger(result, result.status); break;
    case Qlevel: setConstantInteger(result, result.level); break;
    default:
        result.type = TimestampValue;
        result.realValue = result.timestamp;
        markConstant(result);
        result.recordId = 0;
        break;
    }
    markWritten(in);
}

// X.STATUS = e or X.LEVEL = e: the value must be an Integer; the other quality follows.
void setQualityOf(const Instr& in, const Blame& blame) {
    const CalcValue& value = *in.b;
    if (value.type != Integer) raiseTypeMismatch("CHARACTER or INT", value, blame.first);
    CalcValue& stored = in.entry->value;
    const auto code = static_cast<int16_t>(value.intValue);
    if (static_cast<TokenKind>(in.sub) == Qstatus) {
        stored.status = code;
        stored.level = levelFromStatus(code);
    } else {
        stored.level = code;
        stored.status = statusFromLevel(code);
    }
    in.entry->written = 1;
}

// X.TIMESTAMP = e: a text is read as a date; a blank one leaves the time as it was, the entry
// still counting as written.
void setTime(const Instr& in, const Blame& blame) {
    const CalcValue& value = *in.b;
    if (value.type == Character) {
        CalcValue date;
        copyValue(date, value);
        textToTimestamp(date, blame.first);
        if (date.type != NullValue) in.entry->value.timestamp = date.realValue;
    } else if (value.type == TimestampValue) {
        in.entry->value.timestamp = value.realValue;
    } else {
        raiseTypeMismatch("TIMESTAMP", value, blame.first);
    }
    in.entry->written = 1;
}

Truth compareGeneric(uint8_t test, CalcValue& a, CalcValue& b, const Blame& blame) {
    // The primitives convert a text operand in place: they get copies of texts.
    CalcValue copyA, copyB;
    CalcValue* x = &a;
    CalcValue* y = &b;
    if (a.type == Character) {
        copyValue(copyA, a);
        x = &copyA;
    }
    if (b.type == Character) {
        copyValue(copyB, b);
        y = &copyB;
    }
    const Truth truth = (test & TestLessEqual) != 0
                            ? compareLessEqual(*x, *y, blame.first, blame.second)
                            : compareEqual(*x, *y, blame.first, blame.second);
    return (test & TestNegated) != 0 ? negation(truth) : truth;
}

inline Truth truthOf(bool holds, uint8_t test) {
    return (holds != ((test & TestNegated) != 0)) ? True : False;
}

// Both numbers: Int with Int as integers, any pair with an Int in double precision, a Real4
// with a real in single precision, two Reals in double precision.
ZENTREL_HOT Truth compareNumbers(uint8_t test, const CalcValue& a, const CalcValue& b) {
    const bool lessEqual = (test & TestLessEqual) != 0;
    bool holds = false;
    if (a.type == Integer && b.type == Integer) {
        holds = lessEqual ? a.intValue <= b.intValue : a.intValue == b.intValue;
    } else if (a.type == Integer || b.type == Integer || (a.type == Real && b.type == Real)) {
        const double x = numberOf(a), y = numberOf(b);
        holds = lessEqual ? x <= y : x == y;
    } else {
        const auto x = static_cast<float>(a.realValue), y = static_cast<float>(b.realValue);
        holds = lessEqual ? x <= y : x == y;
    }
    return truthOf(holds, test);
}

Truth compare(Instr& in, const Blame& blame) {
    CalcValue& a = *in.b;
    CalcValue& b = *in.c;
    const ValueType typeA = a.type, typeB = b.type;
    const Truth truth = compareGeneric(in.sub, a, b, blame);
    if (typeA == Integer && typeB == Integer) {
        in.op = static_cast<Op>(static_cast<int>(Op::CompareInt) + (in.sub & 3));
    } else if (isNumber(typeA) && isNumber(typeB)) {
        in.op = Op::CompareNum;
    } else {
        in.op = Op::Compare;
    }
    return truth;
}

// Two Integers by the test kTest (a CompareTest); the generic form for other kinds.
template <int kTest>
ZENTREL_HOT Truth integerCompare(Instr& in, const Blame& blame) {
    const CalcValue& a = *in.b;
    const CalcValue& b = *in.c;
    if (a.type != Integer || b.type != Integer) return compare(in, blame);
    const bool holds = (kTest & TestLessEqual) != 0 ? a.intValue <= b.intValue
                                                    : a.intValue == b.intValue;
    return holds != ((kTest & TestNegated) != 0) ? True : False;
}

// A case value against the selector, which keeps any conversion for the later case values.
bool caseGeneric(const Instr& in, const Blame& blame) {
    CalcValue& selector = *in.a;
    const SyntaxNode* selectorNode = blame.first;
    const SyntaxNode* test = blame.second;
    CalcValue x;
    copyValue(x, *in.b);
    switch (static_cast<TokenKind>(in.sub)) {
    case Equal: return compareEqual(selector, x, selectorNode, test->left) == True;
    case Not_Equal: return compareEqual(selector, x, selectorNode, test->left) != True;
    case Less_Equal: return compareLessEqual(selector, x, selectorNode, test->left) == True;
    case Less: return compareLessEqual(x, selector, test->left, selectorNode) != True;
    case Greater_Equal: return compareLessEqual(x, selector, test->left, selectorNode) == True;
    case Greater: return compareLessEqual(selector, x, selectorNode, test->left) != True;
    default: {
        CalcValue y;
        copyValue(y, *in.c);
        return compareLessEqual(x, selector, test->left, selectorNode) == True &&
               compareLessEqual(selector, y, selectorNode, test->right) == True;
    }
    }
}

ZENTREL_HOT bool caseIntegers(const Instr& in, bool& matches) {
    const CalcValue& selector = *in.a;
    const CalcValue& x = *in.b;
    if (selector.type != Integer || x.type != Integer) return false;
    const int32_t v = selector.intValue, low = x.intValue;
    switch (static_cast<TokenKind>(in.sub)) {
    case Equal: matches = v == low; return true;
    case Not_Equal: matches = v != low; return true;
    case Less_Equal: matches = v <= low; return true;
    case Less: matches = !(low <= v); return true;
    case Greater_Equal: matches = low <= v; return true;
    case Greater: matches = !(v <= low); return true;
    default:
        if (in.c->type != Integer) return false;
        matches = low <= v && v <= in.c->intValue;
        return true;
    }
}

bool caseMatches(Instr& in, const Blame& blame) {
    const bool integers = in.a->type == Integer && in.b->type == Integer &&
                          (in.c == nullptr || in.c->type == Integer);
    const bool matches = caseGeneric(in, blame);
    in.op = !integers ? Op::Case : (in.sub == Equal ? Op::CaseIntEq : Op::CaseInt);
    return matches;
}

// The bounds are fixed before the first pass; false when the loop makes no pass. The loop's
// stepping instruction, just before the exit, learns the step's direction.
bool forPrepare(const Instr& in, Instr* code) {
    const CalcValue& start = *in.b;
    const CalcValue& end = *in.c;
    const CalcValue& step = *in.a;
    if (start.type != Integer || end.type != Integer || step.type != Integer) return false;
    CalcValue& counter = in.entry->value;
    counter.type = Integer;
    counter.intValue = start.intValue;
    counter.status = kStatusNoStatus;
    counter.level = kLevelNoLevel;
    const int32_t by = step.intValue;
    code[in.target - 1].op = by > 0 ? Op::ForUp : Op::ForDown;
    return !(by == 0 || (by > 0 && start.intValue > end.intValue) ||
             (by < 0 && start.intValue < end.intValue));
}

// Steps the variable's stored integer, which the body may have changed; false, with the
// variable as it was, where the next step would leave the 32-bit range or pass the end.
template <int kDirection>
ZENTREL_HOT bool forNext(const Instr& in) {
    int32_t& counter = in.entry->value.intValue;
    const int32_t by = in.a->intValue;
    int32_t next = 0;
    if (__builtin_add_overflow(counter, by, &next)) return false;
    counter = next;
    if constexpr (kDirection > 0) return next <= in.c->intValue;
    if constexpr (kDirection < 0) return next >= in.c->intValue;
    return by > 0 ? next <= in.c->intValue : next >= in.c->intValue;
}

void hook(const Instr& in, const Blame& blame) {
    const SyntaxNode* node = blame.first;
    if (in.a != nullptr) renew(*in.a);
    switch (static_cast<TokenKind>(in.sub)) {
    case Function_Call: case Named_Call: return runFormulaCall(node, in.a);
    case Property_Tok:
        if (in.a != nullptr) return readProperty(node, *in.a);
        return callMethod(node);
    case Index: return readElement(node, *in.a);
    default:  // Assign: a property or element write
        if (node->kind == Property_Tok) return writeProperty(node, blame.second);
        return writeElement(node, blame.second);
    }
}

[[noreturn]] void raise(const Instr& in, const Blame& blame) {
    const SyntaxNode* node = blame.first;
    const char* described = describeToken(*node->context, node->kind, &node->value);
    const auto code = static_cast<Errors>(in.sub);
    if (in.mask == 0) raiseNodeError(code, node, described, "");
    raiseNodeError(code, node, in.mask == 1 ? "parameter" : "expression", described);
}

}  // namespace

// Threaded dispatch: each handler jumps straight to the next instruction's handler, through a
// table in the order of Op (computed goto, which GCC and Clang both have).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpedantic"
void runCompiledScript(CompiledScript& script) {
    static void* const kHandlers[] = {
        &&End, &&Move, &&Store, &&Fresh, &&Select, &&Raise, &&Add, &&Sub, &&Mul, &&Div, &&Fast0,
        &&Fast1, &&Fast2, &&Fast3, &&Fast4, &&Fast5, &&Fast6, &&Fast7, &&Fast8, &&Fast9, &&Fast10,
        &&Fast11, &&Fast12, &&Fast13, &&Fast14, &&Fast15, &&Fast16, &&Fast17, &&Fast18, &&Fast19,
        &&Fast20, &&Fast21, &&Fast22, &&Fast23, &&Fast24, &&Fast25, &&Fast26, &&Fast27, &&Fast28,
        &&Fast29, &&Fast30, &&Fast31, &&Fast32, &&Fast33, &&Fast34, &&Fast35, &&Fast36, &&Fast37,
        &&Fast38, &&Fast39, &&Fast40, &&Fast41, &&Fast42, &&Fast43, &&Fast44, &&Fast45, &&Fast46,
        &&Fast47, &&Fast48, &&Fast49, &&Fast50, &&Fast51, &&Fast52, &&Fast53, &&Fast54, &&Fast55,
        &&Fast56, &&Fast57, &&Fast58, &&Fast59, &&Fast60, &&Fast61, &&Fast62, &&Fast63, &&Fast64,
        &&Fast65, &&Fast66, &&Fast67, &&Fast68, &&Fast69, &&Fast70, &&Fast71, &&Fast72, &&Fast73,
        &&Fast74, &&Fast75, &&Fast76, &&Fast77, &&Fast78, &&Fast79, &&Fast80, &&Fast81, &&Fast82,
        &&Fast83, &&Fast84, &&Fast85, &&Fast86, &&Fast87, &&Fast88, &&Fast89, &&Fast90, &&Fast91,
        &&Fast92, &&Fast93, &&Fast94, &&Fast95, &&Fast96, &&Fast97, &&Fast98, &&Fast99, &&Fast100,
        &&Fast101, &&Fast102, &&Fast103, &&Fast104, &&Fast105, &&Fast106, &&Fast107, &&Fast108,
        &&Fast109, &&Fast110, &&Fast111, &&Fast112, &&Fast113, &&Fast114, &&Fast115, &&Fast116,
        &&Fast117, &&Fast118, &&Fast119, &&Pow, &&Concat,
        &&Negate, &&QualityRead, &&ToInteger, &&SetQuality, &&SetTime, &&Jump, &&Compare,
        &&CompareInt0, &&CompareInt1, &&CompareInt2, &&CompareInt3, &&CompareNum, &&IsNull, &&JumpTruth, &&TruthSet, &&TruthJump, &&Case,
        &&CaseInt, &&CaseIntEq, &&ForPrep, &&ForLoop, &&ForUp, &&ForDown, &&Hook};
    static_assert(sizeof kHandlers / sizeof kHandlers[0] == static_cast<size_t>(Op::Hook) + 1,
                  "one handler per instruction, in the order of Op");
    Instr* const code = script.code;
    const Blame* const blame = script.blame;
    Instr* ip = code;
    Truth last = True;
#define DISPATCH() goto* kHandlers[static_cast<uint8_t>(ip->op)]
#define NEXT()     \
    do {           \
        ++ip;      \
        DISPATCH(); \
    } while (0)
#define JUMP_IF(condition)            \
    do {                              \
        if (condition) {              \
            ip = code + ip->target;   \
            DISPATCH();               \
        }                             \
        NEXT();                       \
    } while (0)
#define BLAME blame[ip - code]
    DISPATCH();
End:
    return;
Move:
    if (ip->a != ip->b) copyValue(*ip->a, *ip->b);
    NEXT();
Store:
    if (ip->a != ip->b) copyValue(*ip->a, *ip->b);
    ip->entry->written = 1;
    NEXT();
Fresh:
    renew(*ip->a);
    NEXT();
Select:
    selectorFrom(*ip->a, *ip->b);
    NEXT();
Raise:
    raise(*ip, BLAME);
Add:
Sub:
Mul:
Div:
    arithmetic(*ip, BLAME);
    NEXT();
Fast0:
    if (!fastArithmetic<0>(*ip)) arithmetic(*ip, BLAME);
    NEXT();
Fast1:
    if (!fastArithmetic<1>(*ip)) arithmetic(*ip, BLAME);
    NEXT();
Fast2:
    if (!fastArithmetic<2>(*ip)) arithmetic(*ip, BLAME);
    NEXT();
Fast3:
    if (!fastArithmetic<3>(*ip)) arithmetic(*ip, BLAME);
    NEXT();
Fast4:
    if (!fastArithmetic<4>(*ip)) arithmetic(*ip, BLAME);
    NEXT();
Fast5:
    if (!fastArithmetic<5>(*ip)) arithmetic(*ip, BLAME);
    NEXT();
Fast6:
    if (!fastArithmetic<6>(*ip)) arithmetic(*ip, BLAME);
    NEXT();
Fast7:
    if (!fastArithmetic<7>(*ip)) arithmetic(*ip, BLAME);
    NEXT();
Fast8:
    if (!fastArithmetic<8>(*ip)) arithmetic(*ip, BLAME);
    NEXT();
Fast9:
    if (!fastArithmetic<9>(*ip)) arithmetic(*ip, BLAME);
    NEXT();
Fast10:
    if (!fastArithmetic<10>(*ip)) arithmetic(*ip, BLAME);
    NEXT();
Fast11:
    if (!fastArithmetic<11>(*ip)) arithmetic(*ip, BLAME);
    NEXT();
Fast12:
    if (!fastArithmetic<12>(*ip)) arithmetic(*ip, BLAME);
    NEXT();
Fast13:
    if (!fastArithmetic<13>(*ip)) arithmetic(*ip, BLAME);
    NEXT();
Fast14:
    if (!fastArithmetic<14>(*ip)) arithmetic(*ip, BLAME);
    NEXT();
Fast15:
    if (!fastArithmetic<15>(*ip)) arithmetic(*ip, BLAME);
    NEXT();
Fast16:
    if (!fastArithmetic<16>(*ip)) arithmetic(*ip, BLAME);
    NEXT();
Fast17:
    if (!fastArithmetic<17>(*ip)) arithmetic(*ip, BLAME);
    NEXT();
Fast18:
    if (!fastArithmetic<18>(*ip)) arithmetic(*ip, BLAME);
    NEXT();
Fast19:
    if (!fastArithmetic<19>(*ip)) arithmetic(*ip, BLAME);
    NEXT();
Fast20:
    if (!fastArithmetic<20>(*ip)) arithmetic(*ip, BLAME);
    NEXT();
Fast21:
    if (!fastArithmetic<21>(*ip)) arithmetic(*ip, BLAME);
    NEXT();
Fast22:
    if (!fastArithmetic<22>(*ip)) arithmetic(*ip, BLAME);
    NEXT();
Fast23:
    if (!fastArithmetic<23>(*ip)) arithmetic(*ip, BLAME);
    NEXT();
Fast24:
    if (!fastArithmetic<24>(*ip)) arithmetic(*ip, BLAME);
    NEXT();
Fast25:
    if (!fastArithmetic<25>(*ip)) arithmetic(*ip, BLAME);
    NEXT();
Fast26:
    if (!fastArithmetic<26>(*ip)) arithmetic(*ip, BLAME);
    NEXT();
Fast27:
    if (!fastArithmetic<27>(*ip)) arithmetic(*ip, BLAME);
    NEXT();
Fast28:
    if (!fastArithmetic<28>(*ip)) arithmetic(*ip, BLAME);
    NEXT();
Fast29:
    if (!fastArithmetic<29>(*ip)) arithmetic(*ip, BLAME);
    NEXT();
Fast30:
    if (!fastArithmetic<30>(*ip)) arithmetic(*ip, BLAME);
    NEXT();
Fast31:
    if (!fastArithmetic<31>(*ip)) arithmetic(*ip, BLAME);
    NEXT();
Fast32:
    if (!fastArithmetic<32>(*ip)) arithmetic(*ip, BLAME);
    NEXT();
Fast33:
    if (!fastArithmetic<33>(*ip)) arithmetic(*ip, BLAME);
    NEXT();
Fast34:
    if (!fastArithmetic<34>(*ip)) arithmetic(*ip, BLAME);
    NEXT();
Fast35:
    if (!fastArithmetic<35>(*ip)) arithmetic(*ip, BLAME);
    NEXT();
Fast36:
    if (!fastArithmetic<36>(*ip)) arithmetic(*ip, BLAME);
    NEXT();
Fast37:
    if (!fastArithmetic<37>(*ip)) arithmetic(*ip, BLAME);
    NEXT();
Fast38:
    if (!fastArithmetic<38>(*ip)) arithmetic(*ip, BLAME);
    NEXT();
Fast39:
    if (!fastArithmetic<39>(*ip)) arithmetic(*ip, BLAME);
    NEXT();
Fast40:
    if (!fastArithmetic<40>(*ip)) arithmetic(*ip, BLAME);
    NEXT();
Fast41:
    if (!fastArithmetic<41>(*ip)) arithmetic(*ip, BLAME);
    NEXT();
Fast42:
    if (!fastArithmetic<42>(*ip)) arithmetic(*ip, BLAME);
    NEXT();
Fast43:
    if (!fastArithmetic<43>(*ip)) arithmetic(*ip, BLAME);
    NEXT();
Fast44:
    if (!fastArithmetic<44>(*ip)) arithmetic(*ip, BLAME);
    NEXT();
Fast45:
    if (!fastArithmetic<45>(*ip)) arithmetic(*ip, BLAME);
    NEXT();
Fast46:
    if (!fastArithmetic<46>(*ip)) arithmetic(*ip, BLAME);
    NEXT();
Fast47:
    if (!fastArithmetic<47>(*ip)) arithmetic(*ip, BLAME);
    NEXT();
Fast48:
    if (!fastArithmetic<48>(*ip)) arithmetic(*ip, BLAME);
    NEXT();
Fast49:
    if (!fastArithmetic<49>(*ip)) arithmetic(*ip, BLAME);
    NEXT();
Fast50:
    if (!fastArithmetic<50>(*ip)) arithmetic(*ip, BLAME);
    NEXT();
Fast51:
    if (!fastArithmetic<51>(*ip)) arithmetic(*ip, BLAME);
    NEXT();
Fast52:
    if (!fastArithmetic<52>(*ip)) arithmetic(*ip, BLAME);
    NEXT();
Fast53:
    if (!fastArithmetic<53>(*ip)) arithmetic(*ip, BLAME);
    NEXT();
Fast54:
    if (!fastArithmetic<54>(*ip)) arithmetic(*ip, BLAME);
    NEXT();
Fast55:
    if (!fastArithmetic<55>(*ip)) arithmetic(*ip, BLAME);
    NEXT();
Fast56:
    if (!fastArithmetic<56>(*ip)) arithmetic(*ip, BLAME);
    NEXT();
Fast57:
    if (!fastArithmetic<57>(*ip)) arithmetic(*ip, BLAME);
    NEXT();
Fast58:
    if (!fastArithmetic<58>(*ip)) arithmetic(*ip, BLAME);
    NEXT();
Fast59:
    if (!fastArithmetic<59>(*ip)) arithmetic(*ip, BLAME);
    NEXT();
Fast60:
    if (!fastArithmetic<60>(*ip)) arithmetic(*ip, BLAME);
    NEXT();
Fast61:
    if (!fastArithmetic<61>(*ip)) arithmetic(*ip, BLAME);
    NEXT();
Fast62:
    if (!fastArithmetic<62>(*ip)) arithmetic(*ip, BLAME);
    NEXT();
Fast63:
    if (!fastArithmetic<63>(*ip)) arithmetic(*ip, BLAME);
    NEXT();
Fast64:
    if (!fastArithmetic<64>(*ip)) arithmetic(*ip, BLAME);
    NEXT();
Fast65:
    if (!fastArithmetic<65>(*ip)) arithmetic(*ip, BLAME);
    NEXT();
Fast66:
    if (!fastArithmetic<66>(*ip)) arithmetic(*ip, BLAME);
    NEXT();
Fast67:
    if (!fastArithmetic<67>(*ip)) arithmetic(*ip, BLAME);
    NEXT();
Fast68:
    if (!fastArithmetic<68>(*ip)) arithmetic(*ip, BLAME);
    NEXT();
Fast69:
    if (!fastArithmetic<69>(*ip)) arithmetic(*ip, BLAME);
    NEXT();
Fast70:
    if (!fastArithmetic<70>(*ip)) arithmetic(*ip, BLAME);
    NEXT();
Fast71:
    if (!fastArithmetic<71>(*ip)) arithmetic(*ip, BLAME);
    NEXT();
Fast72:
    if (!fastArithmetic<72>(*ip)) arithmetic(*ip, BLAME);
    NEXT();
Fast73:
    if (!fastArithmetic<73>(*ip)) arithmetic(*ip, BLAME);
    NEXT();
Fast74:
    if (!fastArithmetic<74>(*ip)) arithmetic(*ip, BLAME);
    NEXT();
Fast75:
    if (!fastArithmetic<75>(*ip)) arithmetic(*ip, BLAME);
    NEXT();
Fast76:
    if (!fastArithmetic<76>(*ip)) arithmetic(*ip, BLAME);
    NEXT();
Fast77:
    if (!fastArithmetic<77>(*ip)) arithmetic(*ip, BLAME);
    NEXT();
Fast78:
    if (!fastArithmetic<78>(*ip)) arithmetic(*ip, BLAME);
    NEXT();
Fast79:
    if (!fastArithmetic<79>(*ip)) arithmetic(*ip, BLAME);
    NEXT();
Fast80:
    if (!fastArithmetic<80>(*ip)) arithmetic(*ip, BLAME);
    NEXT();
Fast81:
    if (!fastArithmetic<81>(*ip)) arithmetic(*ip, BLAME);
    NEXT();
Fast82:
    if (!fastArithmetic<82>(*ip)) arithmetic(*ip, BLAME);
    NEXT();
Fast83:
    if (!fastArithmetic<83>(*ip)) arithmetic(*ip, BLAME);
    NEXT();
Fast84:
    if (!fastArithmetic<84>(*ip)) arithmetic(*ip, BLAME);
    NEXT();
Fast85:
    if (!fastArithmetic<85>(*ip)) arithmetic(*ip, BLAME);
    NEXT();
Fast86:
    if (!fastArithmetic<86>(*ip)) arithmetic(*ip, BLAME);
    NEXT();
Fast87:
    if (!fastArithmetic<87>(*ip)) arithmetic(*ip, BLAME);
    NEXT();
Fast88:
    if (!fastArithmetic<88>(*ip)) arithmetic(*ip, BLAME);
    NEXT();
Fast89:
    if (!fastArithmetic<89>(*ip)) arithmetic(*ip, BLAME);
    NEXT();
Fast90:
    if (!fastArithmetic<90>(*ip)) arithmetic(*ip, BLAME);
    NEXT();
Fast91:
    if (!fastArithmetic<91>(*ip)) arithmetic(*ip, BLAME);
    NEXT();
Fast92:
    if (!fastArithmetic<92>(*ip)) arithmetic(*ip, BLAME);
    NEXT();
Fast93:
    if (!fastArithmetic<93>(*ip)) arithmetic(*ip, BLAME);
    NEXT();
Fast94:
    if (!fastArithmetic<94>(*ip)) arithmetic(*ip, BLAME);
    NEXT();
Fast95:
    if (!fastArithmetic<95>(*ip)) arithmetic(*ip, BLAME);
    NEXT();
Fast96:
    if (!fastArithmetic<96>(*ip)) arithmetic(*ip, BLAME);
    NEXT();
Fast97:
    if (!fastArithmetic<97>(*ip)) arithmetic(*ip, BLAME);
    NEXT();
Fast98:
    if (!fastArithmetic<98>(*ip)) arithmetic(*ip, BLAME);
    NEXT();
Fast99:
    if (!fastArithmetic<99>(*ip)) arithmetic(*ip, BLAME);
    NEXT();
Fast100:
    if (!fastArithmetic<100>(*ip)) arithmetic(*ip, BLAME);
    NEXT();
Fast101:
    if (!fastArithmetic<101>(*ip)) arithmetic(*ip, BLAME);
    NEXT();
Fast102:
    if (!fastArithmetic<102>(*ip)) arithmetic(*ip, BLAME);
    NEXT();
Fast103:
    if (!fastArithmetic<103>(*ip)) arithmetic(*ip, BLAME);
    NEXT();
Fast104:
    if (!fastArithmetic<104>(*ip)) arithmetic(*ip, BLAME);
    NEXT();
Fast105:
    if (!fastArithmetic<105>(*ip)) arithmetic(*ip, BLAME);
    NEXT();
Fast106:
    if (!fastArithmetic<106>(*ip)) arithmetic(*ip, BLAME);
    NEXT();
Fast107:
    if (!fastArithmetic<107>(*ip)) arithmetic(*ip, BLAME);
    NEXT();
Fast108:
    if (!fastArithmetic<108>(*ip)) arithmetic(*ip, BLAME);
    NEXT();
Fast109:
    if (!fastArithmetic<109>(*ip)) arithmetic(*ip, BLAME);
    NEXT();
Fast110:
    if (!fastArithmetic<110>(*ip)) arithmetic(*ip, BLAME);
    NEXT();
Fast111:
    if (!fastArithmetic<111>(*ip)) arithmetic(*ip, BLAME);
    NEXT();
Fast112:
    if (!fastArithmetic<112>(*ip)) arithmetic(*ip, BLAME);
    NEXT();
Fast113:
    if (!fastArithmetic<113>(*ip)) arithmetic(*ip, BLAME);
    NEXT();
Fast114:
    if (!fastArithmetic<114>(*ip)) arithmetic(*ip, BLAME);
    NEXT();
Fast115:
    if (!fastArithmetic<115>(*ip)) arithmetic(*ip, BLAME);
    NEXT();
Fast116:
    if (!fastArithmetic<116>(*ip)) arithmetic(*ip, BLAME);
    NEXT();
Fast117:
    if (!fastArithmetic<117>(*ip)) arithmetic(*ip, BLAME);
    NEXT();
Fast118:
    if (!fastArithmetic<118>(*ip)) arithmetic(*ip, BLAME);
    NEXT();
Fast119:
    if (!fastArithmetic<119>(*ip)) arithmetic(*ip, BLAME);
    NEXT();
Pow:
    power(*ip, BLAME);
    NEXT();
Concat:
    concatenate(*ip, BLAME);
    NEXT();
Negate:
    negate(*ip, BLAME);
    NEXT();
QualityRead:
    qualityRead(*ip);
    NEXT();
ToInteger:
    if (ip->a != ip->b) copyValue(*ip->a, *ip->b);
    toInteger(*ip->a, BLAME.first);
    NEXT();
SetQuality:
    setQualityOf(*ip, BLAME);
    NEXT();
SetTime:
    setTime(*ip, BLAME);
    NEXT();
Jump:
    ip = code + ip->target;
    DISPATCH();
Compare:
    last = compare(*ip, BLAME);
    JUMP_IF((ip->mask >> last) & 1u);
CompareInt0:
    last = integerCompare<0>(*ip, BLAME);
    JUMP_IF((ip->mask >> last) & 1u);
CompareInt1:
    last = integerCompare<1>(*ip, BLAME);
    JUMP_IF((ip->mask >> last) & 1u);
CompareInt2:
    last = integerCompare<2>(*ip, BLAME);
    JUMP_IF((ip->mask >> last) & 1u);
CompareInt3:
    last = integerCompare<3>(*ip, BLAME);
    JUMP_IF((ip->mask >> last) & 1u);
CompareNum:
    if (isNumber(ip->b->type) && isNumber(ip->c->type)) {
        last = compareNumbers(ip->sub, *ip->b, *ip->c);
    } else {
        last = compare(*ip, BLAME);
    }
    JUMP_IF((ip->mask >> last) & 1u);
IsNull:
    last = ip->b->type == NullValue ? True : False;
    JUMP_IF((ip->mask >> last) & 1u);
JumpTruth:
    JUMP_IF((ip->mask >> last) & 1u);
TruthSet:
    ip->a->intValue = ip->sub;
    NEXT();
TruthJump:
    JUMP_IF((ip->mask >> ip->a->intValue) & 1u);
Case:
    JUMP_IF(caseMatches(*ip, BLAME) != (ip->mask != 0));
CaseInt: {
    bool matches = false;
    if (!caseIntegers(*ip, matches)) matches = caseMatches(*ip, BLAME);
    JUMP_IF(matches != (ip->mask != 0));
}
CaseIntEq: {
    bool matches = false;
    if (ip->a->type == Integer && ip->b->type == Integer) {
        matches = ip->a->intValue == ip->b->intValue;
    } else {
        matches = caseMatches(*ip, BLAME);
    }
    JUMP_IF(matches != (ip->mask != 0));
}
ForPrep:
    JUMP_IF(!forPrepare(*ip, code));
ForLoop:
    JUMP_IF(forNext<0>(*ip));
ForUp:
    JUMP_IF(forNext<1>(*ip));
ForDown:
    JUMP_IF(forNext<-1>(*ip));
Hook:
    hook(*ip, BLAME);
    NEXT();
#undef BLAME
#undef JUMP_IF
#undef NEXT
#undef DISPATCH
}
#pragma GCC diagnostic pop

void clearTemporaries(CompiledScript& script) {
    for (size_t i = 0; i < script.temps.size(); ++i) {
        CalcValue& temp = script.temps[i];
        if (temp.object != nullptr) setObject(temp, nullptr);
    }
}

Errors executeScript(ScriptContext& context) {
    try {
        if (context.compiled == nullptr) {
            context.compiled = compileScript(context);
            context.releaseCompiled = releaseCompiledScript;
        }
        runCompiledScript(*context.compiled);
    } catch (const ScriptError& error) {
        if (context.compiled != nullptr) clearTemporaries(*context.compiled);
        return error.code;
    }
    clearTemporaries(*context.compiled);
    return Success;
}
