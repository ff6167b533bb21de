// The code's one loop, and executeScript, the interpreter's one catcher of script errors.
// Each generic instruction calls the type rules of operators.cpp and then rewrites itself for
// the kinds it met; a specialised instruction guards its kinds and otherwise runs the generic
// form.
#include <atomic>
#include <cmath>
#include <cstring>
#include <string>
#include <type_traits>

#include "interp/automation.h"
#include "interp/code.h"
#include "interp/formula_calls.h"
#include "interp/hook_call.h"
#include "interp/interpreter.h"
#include "value/text_budget.h"

// The fast forms are inlined into the loop whatever the compiler's size heuristics say.
#define ZENTREL_HOT [[gnu::always_inline]] inline

namespace {

// Off only in tests, which compare the specialised forms with the type rules: no instruction
// then takes a form for the kinds it meets.
std::atomic<bool> specialisedForms{true};

inline bool specialising() { return specialisedForms.load(std::memory_order_relaxed); }

// An instruction's blame in the script its positions are in, read from the code's packed
// table only if an error is raised there.
struct Where {
    ScriptContext* context;
    int32_t instruction;
    Site first() const { return {context, 0, instruction}; }
    Site second() const { return {context, 1, instruction}; }
    Site third() const { return {context, 2, instruction}; }
};

inline void markWritten(const Instr& in) { in.a->written = 1; }

// A new value: Null, quality 0, no attributes; what a call hands its result in.
void renew(CalcValue& value) {
    value.type = NullValue;
    setStatus(value, 0);
    value.level = 0;
    value.recordId = 0;
    value.fieldTag = 0;
    value.recordAux = 0;
    value.realValue = 0;
    value.textValue.clear();
    if (value.hostTexts != 0) {
        value.attrText1.clear();
        value.attrText2.clear();
        value.attrText3.clear();
        value.attrText4.clear();
        value.hostTexts = 0;
    }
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
    if constexpr (kMode != ModeLite) in.a->written = 1;
}

ZENTREL_HOT void setQuality(CalcValue& result, int16_t a, int16_t b) {
    setLevelAndItsStatus(result, a > b ? a : b);
}

// A lite result's status is never read: only its level goes into the next result's quality.
template <int kMode>
ZENTREL_HOT void setQuality(CalcValue& result, int16_t a, int16_t b) {
    if constexpr (kMode == ModeLite) {
        result.level = a > b ? a : b;
    } else {
        setQuality(result, a, b);
    }
}

// The right operand's level, which a constant's need not be loaded: every literal has the
// lowest level.
template <bool kConstant>
ZENTREL_HOT int16_t rightLevelOf(const CalcValue& right) {
    return kConstant ? kLevelNoLevel : right.level;
}

// A result in place with a constant right operand keeps its own level, unless the host gave
// one below the lowest.
template <int kMode, bool kConstant>
ZENTREL_HOT void setQualityFrom(CalcValue& result, int16_t leftLevel, int16_t rightLevel) {
    if constexpr (kConstant && kMode == ModeInPlace) {
        if (leftLevel < kLevelNoLevel) [[unlikely]] result.level = kLevelNoLevel;
        result.levelStatus = 1;
    } else {
        setQuality<kMode>(result, leftLevel, rightLevel);
    }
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

// The form of + - * / for the kinds met; the constant forms only for a divisor they need not
// test for: neither 0 nor an Integer -1.
Op formMet(const Instr& in, ValueType leftType, ValueType rightType, const CalcValue& right) {
    const int index = operatorIndex(in.sub);
    const bool plainDivisor =
        index != 3 || (numberOf(right) != 0.0 && !(rightType == Integer && right.intValue == -1));
    return formFor(index, leftType, rightType, in.mask, in.right == RightConstant && plainDivisor);
}

// ---- accumulations: a lite fast form and the next instruction, S = S + t or S - t in place,
// in one dispatch

// True when next adds in's lite result to its own left operand in place, or subtracts it.
bool accumulates(const Instr& in, const Instr& next) {
    const auto sign = static_cast<TokenKind>(next.sub);
    return in.mask == ModeLite && next.op >= Op::Add && next.op <= Op::FastLast &&
           next.mask == ModeInPlace && next.c == in.a && (sign == Plus || sign == Minus);
}

// The accumulation for a lite fast form and the accumulator's kind; the lite form itself when
// there is none.
Op accumulationOf(Op lite, ValueType accumulator) {
    const FastFormParts parts =
        fastFormParts(static_cast<int>(lite) - static_cast<int>(Op::FastFirst));
    if (accumulator == Real && parts.kind != KindNum) {
        const int accumulated = parts.kind == KindInt ? AccIntReal : parts.kind - KindRR + AccRR;
        return accumulatedForm(accumulated, parts.operatorIndex, parts.constantRight);
    }
    if (accumulator == Integer && parts.kind == KindInt) {
        return accumulatedForm(AccIntInt, parts.operatorIndex, parts.constantRight);
    }
    return lite;
}

bool isLiteFastForm(Op op) {
    return op >= Op::FastFirst && op <= Op::FastLast &&
           fastFormParts(static_cast<int>(op) - static_cast<int>(Op::FastFirst)).mode == ModeLite;
}

// After in took a form: a lite fast form followed by its accumulation becomes the pair's form
// for the accumulator's kind now, or back its own form; an accumulation makes its lite fast form
// before it, if that has one, the pair's form. first: in is the code's first instruction.
void formAccumulation(Instr& in, bool first) {
    if (in.mask == ModeLite) {
        Instr& next = (&in)[1];  // in is never the last instruction: End is
        if (isLiteFastForm(in.op) && accumulates(in, next)) {
            in.op = accumulationOf(in.op, next.b->type);
        }
        return;
    }
    if (in.mask != ModeInPlace || first) return;
    Instr& before = (&in)[-1];
    if (before.op >= Op::FusedFirst && before.op <= Op::FusedLast) before.op = liteFormOf(before.op);
    if (isLiteFastForm(before.op) && accumulates(before, in)) {
        before.op = accumulationOf(before.op, in.b->type);
    }
}

// A generic + - * / that meets two numbers becomes the fast form for them before it has done
// anything, to be run again as that form: true then. Not for a divisor of zero, which the fast
// forms send back here.
bool quickenArithmetic(Instr& in, const Where& where) {
    if (!specialising()) return false;
    const CalcValue& left = *in.b;
    const CalcValue& right = *in.c;
    if (!isNumber(left.type) || !isNumber(right.type)) return false;
    if (operatorIndex(in.sub) == 3 && numberOf(right) == 0.0) return false;
    in.op = formMet(in, left.type, right.type, right);
    formAccumulation(in, where.instruction == 0);
    return true;
}

// + - * / by the type tables, then specialised for the kinds met.
void arithmetic(Instr& in, const Where& where) {
    CalcValue& result = *in.a;
    CalcValue& left = *in.b;
    CalcValue& right = *in.c;
    const ValueType leftType = left.type, rightType = right.type;
    if (&result != &left) copyValue(result, left);
    // A text is converted in place: a copy of it, unless it is a temporary made for this alone.
    if (right.type == Character && in.right != RightTemporary) {
        CalcValue copy;
        copyValue(copy, right);
        applyOperator(static_cast<TokenKind>(in.sub), result, copy, where.first(), where.second());
    } else {
        applyOperator(static_cast<TokenKind>(in.sub), result, right, where.first(), where.second());
    }
    markWritten(in);
    if (!specialising()) return;
    in.op = formMet(in, leftType, rightType, right);
    formAccumulation(in, where.instruction == 0);
}

// The fast forms; false when the guard fails and the generic form must run.
// kConstant: the right operand is a constant, whose kind never changes; a constant divisor is
// never 0 (nor an Integer -1), which take the forms that test them.

// The number of two Integers; false for other kinds or a divisor of 0.
template <int kOperator, bool kConstant>
ZENTREL_HOT bool integerResult(const CalcValue& left, const CalcValue& right, int32_t& number) {
    if (left.type != Integer || (!kConstant && right.type != Integer)) [[unlikely]] return false;
    if (kOperator == 3 && !kConstant && right.intValue == 0) [[unlikely]] return false;
    number = kOperator == 3 && kConstant ? left.intValue / right.intValue
                                         : wrapInt<kOperator>(left.intValue, right.intValue);
    return true;
}

template <int kOperator, int kMode, bool kConstant>
ZENTREL_HOT bool integerArithmetic(const Instr& in) {
    const CalcValue& left = *in.b;
    const CalcValue& right = *in.c;
    int32_t number = 0;
    if (!integerResult<kOperator, kConstant>(left, right, number)) return false;
    CalcValue& result = *in.a;
    const int16_t leftLevel = left.level, rightLevel = rightLevelOf<kConstant>(right);
    takeLeft<kMode>(result, left);
    if constexpr (kMode != ModeInPlace) result.type = Integer;  // in place it is one already
    result.intValue = number;
    setQualityFrom<kMode, kConstant>(result, leftLevel, rightLevel);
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

// The number of the kinds; false for others or a divisor of 0.
template <int kOperator, bool kConstant, class Kinds>
ZENTREL_HOT bool realResult(const CalcValue& left, const CalcValue& right, double& number) {
    if (!Kinds::template match<kConstant>(left, right)) [[unlikely]] return false;
    const double y = Kinds::rightNumber(right);
    if (kOperator == 3 && !kConstant && y == 0.0) [[unlikely]] return false;
    number = realOp<kOperator>(Kinds::leftNumber(left), y);
    return true;
}

template <int kOperator, int kMode, bool kConstant, class Kinds>
ZENTREL_HOT bool realArithmetic(const Instr& in) {
    const CalcValue& left = *in.b;
    const CalcValue& right = *in.c;
    double number = 0;
    if (!realResult<kOperator, kConstant, Kinds>(left, right, number)) return false;
    CalcValue& result = *in.a;
    const ValueType type = Kinds::resultType(left, right);
    const int16_t leftLevel = left.level, rightLevel = rightLevelOf<kConstant>(right);
    takeLeft<kMode>(result, left);
    // In place, an exact pair's left operand is the Real result already.
    if constexpr (kMode != ModeInPlace || Kinds::kLeftKind != Real) result.type = type;
    result.realValue = number;
    setQualityFrom<kMode, kConstant>(result, leftLevel, rightLevel);
    markWrittenIn<kMode>(in);
    return true;
}

// The operand kinds of a real fast form's FastKind.
template <int kKind>
using KindsOf = std::conditional_t<
    kKind == KindRR, RealKinds<Real, Real>,
    std::conditional_t<kKind == KindIR, RealKinds<Integer, Real>,
                       std::conditional_t<kKind == KindRI, RealKinds<Real, Integer>,
                                          RealKinds<NullValue, NullValue>>>>;

// Fast form number kIndex from Op::FastFirst.
template <int kIndex>
ZENTREL_HOT bool fastArithmetic(const Instr& in) {
    constexpr FastFormParts kParts = fastFormParts(kIndex);
    constexpr int kOperator = kParts.operatorIndex;
    constexpr int kKind = kParts.kind;
    constexpr int kMode = kParts.mode;
    constexpr bool kConstant = kParts.constantRight;
    if constexpr (kKind == KindInt) {
        return integerArithmetic<kOperator, kMode, kConstant>(in);
    } else {
        return realArithmetic<kOperator, kMode, kConstant, KindsOf<kKind>>(in);
    }
}

// Accumulation number kIndex from Op::FusedFirst;
// false, with nothing written, when a guard fails: the lite form must then run by itself.
// The accumulator is written only once the lite form's operands are read: it may be one.
template <int kIndex>
ZENTREL_HOT bool accumulation(const Instr* ip) {
    constexpr AccumulationParts kParts = accumulationParts(kIndex);
    constexpr int kOperator = kParts.operatorIndex;
    constexpr bool kConstant = kParts.constantRight;
    constexpr int kAccumulated = kParts.accumulated;
    constexpr int kKind = fastKindOf(kAccumulated);
    const Instr& lite = ip[0];
    const Instr& sum = ip[1];
    const CalcValue& left = *lite.b;
    const CalcValue& right = *lite.c;
    CalcValue& accumulator = *sum.b;
    if (accumulator.type != (kAccumulated == AccIntInt ? Integer : Real)) [[unlikely]] {
        return false;
    }
    const bool subtract = static_cast<TokenKind>(sum.sub) == Minus;
    const int16_t leftLevel = left.level, rightLevel = rightLevelOf<kConstant>(right);
    const int16_t termLevel = leftLevel > rightLevel ? leftLevel : rightLevel;
    if constexpr (kKind == KindInt) {
        int32_t term = 0;
        if (!integerResult<kOperator, kConstant>(left, right, term)) return false;
        if constexpr (kAccumulated == AccIntInt) {
            const int32_t total = accumulator.intValue;
            accumulator.intValue = subtract ? wrapInt<1>(total, term) : wrapInt<0>(total, term);
        } else {
            const double total = accumulator.realValue;
            const auto number = static_cast<double>(term);
            accumulator.realValue = subtract ? total - number : total + number;
        }
    } else {
        double term = 0;
        if (!realResult<kOperator, kConstant, KindsOf<kKind>>(left, right, term)) return false;
        const double total = accumulator.realValue;
        accumulator.realValue = subtract ? total - term : total + term;
    }
    setQuality(accumulator, accumulator.level, termLevel);
    accumulator.written = 1;
    return true;
}

// The lite form's number from Op::FastFirst, for its handler's fallback.
constexpr int liteIndexOf(int accumulationIndex) {
    return static_cast<int>(liteFormOf(static_cast<Op>(static_cast<int>(Op::FusedFirst) +
                                                       accumulationIndex))) -
           static_cast<int>(Op::FastFirst);
}

// Two numbers; false, for the general rules, with other kinds.
ZENTREL_HOT bool powerOfNumbers(const Instr& in) {
    CalcValue& result = *in.a;
    const CalcValue& left = *in.b;
    const CalcValue& right = *in.c;
    if (!isNumber(left.type) || !isNumber(right.type)) [[unlikely]] return false;
    const double number = std::pow(numberOf(left), numberOf(right));
    const int16_t leftLevel = left.level, rightLevel = right.level;
    takeLeft(in, result, left);
    result.type = Real;
    result.realValue = number;
    setQuality(result, leftLevel, rightLevel);
    markWritten(in);
    return true;
}

void power(const Instr& in, const Where& where) {
    CalcValue& result = *in.a;
    if (&result != in.b) copyValue(result, *in.b);
    applyOperator(Power, result, *in.c, where.first(), where.second());  // converts no text
    markWritten(in);
}

void concatenate(const Instr& in, const Where& where) {
    CalcValue& result = *in.a;
    CalcValue& right = *in.c;
    if (&result == in.b && result.type == Character && right.type == Character) {
        checkTextGrowth(result.textValue.size() + right.textValue.size(),
                        result.textValue.capacity());
        result.textValue += right.textValue;  // appended in place: no copy of the text so far
    } else {
        if (&result != in.b) copyValue(result, *in.b);
        // The right operand is made a text in place: a copy of it, unless it is one already or
        // a temporary made for this alone.
        if (right.type == Character || in.right == RightTemporary) {
            applyOperator(Concatenate, result, right, where.first(), where.second());
        } else {
            CalcValue copy;
            copyValue(copy, right);
            applyOperator(Concatenate, result, copy, where.first(), where.second());
        }
    }
    markWritten(in);
}

// By the general rules; the instruction becomes the form for numbers when it meets one.
void negate(Instr& in, const Where& where) {
    CalcValue& result = *in.a;
    if (specialising()) in.op = isNumber(in.b->type) ? Op::NegateNum : Op::Negate;
    if (&result != in.b) copyValue(result, *in.b);
    negateValue(result, where.first());
    markWritten(in);
}

// A number, with the operand's attributes as the mode says; false, for the general rules,
// with other kinds. Integers wrap, as negateValue's do.
ZENTREL_HOT bool negateNumber(const Instr& in) {
    CalcValue& result = *in.a;
    const CalcValue& value = *in.b;
    if (!isNumber(value.type)) [[unlikely]] return false;
    if (&result != &value) {
        if (in.mask == ModeLite) {
            takeLeft<ModeLite>(result, value);
            result.level = value.level;
        } else {
            copyAttributes(result, value);
        }
        result.type = value.type;
    }
    if (value.type == Integer) {
        result.intValue = static_cast<int32_t>(0u - static_cast<uint32_t>(value.intValue));
    } else {
        result.realValue = -value.realValue;
    }
    markWritten(in);
    return true;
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
    case Qstatus: setConstantInteger(result, statusOf(result)); break;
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
void setQualityOf(const Instr& in, const Where& where) {
    const CalcValue& value = *in.b;
    if (value.type != Integer) raiseTypeMismatch("CHARACTER or INT", value, where.first());
    CalcValue& stored = *in.a;
    const auto code = static_cast<int16_t>(value.intValue);
    if (static_cast<TokenKind>(in.sub) == Qstatus) {
        setStatus(stored, code);
        stored.level = levelFromStatus(code);
    } else {
        setLevelAndItsStatus(stored, code);
    }
    stored.written = 1;
}

// X.TIMESTAMP = e: a text is read as a date; a blank one leaves the time as it was, the entry
// still counting as written.
void setTime(const Instr& in, const Where& where) {
    const CalcValue& value = *in.b;
    if (value.type == Character) {
        CalcValue date;
        copyValue(date, value);
        textToTimestamp(date, where.first());
        if (date.type != NullValue) in.a->timestamp = date.realValue;
    } else if (value.type == TimestampValue) {
        in.a->timestamp = value.realValue;
    } else {
        raiseTypeMismatch("TIMESTAMP", value, where.first());
    }
    in.a->written = 1;
}

Truth comparePrimitive(uint8_t test, CalcValue& a, CalcValue& b, const Where& where) {
    const Truth truth = (test & TestLessEqual) != 0
                            ? compareLessEqual(a, b, where.first(), where.second())
                            : compareEqual(a, b, where.first(), where.second());
    return (test & TestNegated) != 0 ? negation(truth) : truth;
}

// The primitives convert a text operand in place when the other is no text: they get copies
// of such texts. Two texts compare as they are.
Truth compareGeneric(uint8_t test, CalcValue& a, CalcValue& b, const Where& where) {
    if ((a.type == Character) == (b.type == Character)) return comparePrimitive(test, a, b, where);
    CalcValue copy;
    if (a.type == Character) {
        copyValue(copy, a);
        return comparePrimitive(test, copy, b, where);
    }
    copyValue(copy, b);
    return comparePrimitive(test, a, copy, where);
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

// The form of comparison for the kinds of its operands.
Op compareFormFor(const Instr& in, ValueType a, ValueType b) {
    if (a == Integer && b == Integer) {
        return static_cast<Op>(static_cast<int>(Op::CompareInt) + (in.sub & 3));
    }
    if (a == Real && b == Real) {
        return static_cast<Op>(static_cast<int>(Op::CompareReal) + (in.sub & 3));
    }
    return isNumber(a) && isNumber(b) ? Op::CompareNum : Op::Compare;
}

// A generic comparison of two numbers becomes the form for them before it compares, to be run
// again as that form: true then.
bool quickenCompare(Instr& in) {
    if (!specialising()) return false;
    in.op = compareFormFor(in, in.a->type, in.b->type);
    return in.op != Op::Compare;
}

Truth compare(Instr& in, const Where& where) {
    CalcValue& a = *in.a;
    CalcValue& b = *in.b;
    const ValueType typeA = a.type, typeB = b.type;
    const Truth truth = compareGeneric(in.sub, a, b, where);
    if (specialising()) in.op = compareFormFor(in, typeA, typeB);
    return truth;
}

// Two Integers or two Reals (kType) by the test kTest (a CompareTest), Reals in double
// precision as compareNumbers compares them; false, for the generic form, with other kinds.
template <ValueType kType, int kTest>
ZENTREL_HOT bool compareOfKind(const Instr& in, Truth& truth) {
    const CalcValue& a = *in.a;
    const CalcValue& b = *in.b;
    if (a.type != kType || b.type != kType) [[unlikely]] return false;
    bool holds = false;
    if constexpr (kType == Integer) {
        holds = (kTest & TestLessEqual) != 0 ? a.intValue <= b.intValue : a.intValue == b.intValue;
    } else {
        holds = (kTest & TestLessEqual) != 0 ? a.realValue <= b.realValue
                                             : a.realValue == b.realValue;
    }
    truth = holds != ((kTest & TestNegated) != 0) ? True : False;
    return true;
}

// A case value against the selector, which keeps any conversion for the later case values.
// The high bound of a CASE a TO b, which the compiler puts in the slot after the low one.
CalcValue* highBound(const Instr& in) {
    return static_cast<TokenKind>(in.sub) == To ? in.b + 1 : nullptr;
}

// The case test of x (and y for TO) against the selector.
bool caseTest(const Instr& in, CalcValue& x, CalcValue* y, const Where& where) {
    CalcValue& selector = *in.a;
    const Site at = where.first(), low = where.second();
    switch (static_cast<TokenKind>(in.sub)) {
    case Equal: return compareEqual(selector, x, at, low) == True;
    case Not_Equal: return compareEqual(selector, x, at, low) != True;
    case Less_Equal: return compareLessEqual(selector, x, at, low) == True;
    case Less: return compareLessEqual(x, selector, low, at) != True;
    case Greater_Equal: return compareLessEqual(x, selector, low, at) == True;
    case Greater: return compareLessEqual(selector, x, at, low) != True;
    default:
        return compareLessEqual(x, selector, low, at) == True &&
               compareLessEqual(selector, *y, at, where.third()) == True;
    }
}

// The case values are compared as copies, which a conversion may change; texts against a text
// selector are compared as they are, as nothing converts them.
bool caseGeneric(const Instr& in, const Where& where) {
    CalcValue* high = highBound(in);
    if (in.a->type == Character && in.b->type == Character &&
        (high == nullptr || high->type == Character)) {
        return caseTest(in, *in.b, high, where);
    }
    CalcValue x;
    copyValue(x, *in.b);
    if (high == nullptr) return caseTest(in, x, nullptr, where);
    CalcValue y;
    copyValue(y, *high);
    return caseTest(in, x, &y, where);
}

// A case test of selector v against case value low (and high for TO) of one kind, by that
// kind's order: Kind::same(a, b) and Kind::lessEqual(a, b).
template <class Kind, typename T>
ZENTREL_HOT bool caseTestOf(uint8_t sub, const T& v, const T& low, const T& high) {
    switch (static_cast<TokenKind>(sub)) {
    case Equal: return Kind::same(v, low);
    case Not_Equal: return !Kind::same(v, low);
    case Less_Equal: return Kind::lessEqual(v, low);
    case Less: return !Kind::lessEqual(low, v);
    case Greater_Equal: return Kind::lessEqual(low, v);
    case Greater: return !Kind::lessEqual(v, low);
    default: return Kind::lessEqual(low, v) && Kind::lessEqual(v, high);
    }
}

struct IntegerOrder {
    static bool same(int32_t a, int32_t b) { return a == b; }
    static bool lessEqual(int32_t a, int32_t b) { return a <= b; }
};

// As compareTexts orders texts.
struct TextOrder {
    static bool same(const std::string& a, const std::string& b) {
        return std::strcmp(a.c_str(), b.c_str()) == 0;
    }
    static bool lessEqual(const std::string& a, const std::string& b) {
        return std::strcmp(a.c_str(), b.c_str()) <= 0;
    }
};

// Integers, or texts (kType), for a selector and case values of that kind; false, for the
// generic form, with other kinds.
template <ValueType kType>
ZENTREL_HOT bool caseOfKind(const Instr& in, bool& matches) {
    const CalcValue& selector = *in.a;
    const CalcValue& x = *in.b;
    const CalcValue* high = highBound(in);
    const CalcValue& y = high != nullptr ? *high : x;
    if (selector.type != kType || x.type != kType || y.type != kType) [[unlikely]] return false;
    if constexpr (kType == Integer) {
        matches = caseTestOf<IntegerOrder>(in.sub, selector.intValue, x.intValue, y.intValue);
    } else {
        matches = caseTestOf<TextOrder>(in.sub, selector.textValue, x.textValue, y.textValue);
    }
    return true;
}

// The form of case test for the kinds of the selector and the case values.
Op caseFormFor(const Instr& in) {
    auto all = [&in](ValueType type) {
        const CalcValue* high = highBound(in);
        return in.a->type == type && in.b->type == type && (high == nullptr || high->type == type);
    };
    if (all(Integer)) return in.sub == Equal ? Op::CaseIntEq : Op::CaseInt;
    return all(Character) ? Op::CaseText : Op::Case;
}

// A generic case test of Integers becomes their form before it tests, to be run again as that
// form: true then.
bool quickenCase(Instr& in) {
    if (!specialising()) return false;
    in.op = caseFormFor(in);
    return in.op != Op::Case;
}

bool caseMatches(Instr& in, const Where& where) {
    const Op form = caseFormFor(in);
    const bool matches = caseGeneric(in, where);
    if (specialising()) in.op = form;
    return matches;
}

// The clause of the first range the Integer is in, in the order of the case tests.
ZENTREL_HOT Instr* caseClause(const CaseTable& table, int32_t number) {
    for (int32_t i = 0; i < table.count; ++i) {
        const CaseRange& range = table.ranges[i];
        if (range.low <= number && number <= range.high) return range.body;
    }
    return table.otherwise;
}

// The bounds are fixed before the first pass; false when the loop makes no pass. The loop's
// stepping instruction, just before the exit, holds the end bound and the step (the slot after
// it) and learns its direction.
bool forPrepare(const Instr& in) {
    Instr& loop = in.jump[-1];
    const CalcValue& start = *in.b;
    const CalcValue& end = *loop.b;
    const CalcValue& step = loop.b[1];
    if (start.type != Integer || end.type != Integer || step.type != Integer) return false;
    CalcValue& counter = *in.a;
    counter.type = Integer;
    counter.intValue = start.intValue;
    setStatus(counter, kStatusNoStatus);
    counter.level = kLevelNoLevel;
    const int32_t by = step.intValue;
    loop.op = by > 0 ? Op::ForUp : Op::ForDown;
    return !(by == 0 || (by > 0 && start.intValue > end.intValue) ||
             (by < 0 && start.intValue < end.intValue));
}

// Steps the variable's stored integer, which the body may have changed; false, with the
// variable as it was, where the next step would leave the 32-bit range or pass the end.
template <int kDirection>
ZENTREL_HOT bool forNext(const Instr& in) {
    int32_t& counter = in.a->intValue;
    const int32_t end = in.b->intValue;
    const int32_t by = in.b[1].intValue;
    int32_t next = 0;
    if (__builtin_add_overflow(counter, by, &next)) return false;
    counter = next;
    if constexpr (kDirection > 0) return next <= end;
    if constexpr (kDirection < 0) return next >= end;
    return by > 0 ? next <= end : next >= end;
}

[[gnu::noinline]] void hook(CompiledScript& script, const Instr& in) {
    const HookCall call(script, script.hooks[in.target]);
    if (in.a != nullptr) renew(*in.a);
    switch (static_cast<TokenKind>(in.sub)) {
    case Function_Call: case Named_Call: return runFormulaCall(call, in.a);
    case Property_Tok:
        if (in.a != nullptr) return readProperty(call, *in.a);
        return callMethod(call);
    case Index: return readElement(call, *in.a);
    default:  // Assign: a property or element write
        if (call.node()->kind == Property_Tok) return writeProperty(call);
        return writeElement(call);
    }
}

[[noreturn]] void raise(const Instr& in, const Where& where) {
    const char* described = in.b->textValue.c_str();
    const auto code = static_cast<Errors>(in.sub);
    if (in.mask == 0) raiseAt(code, where.first(), described, "");
    raiseAt(code, where.first(), in.mask == 1 ? "parameter" : "expression", described);
}

}  // namespace

// The fast forms' handlers are alike but for their number: X(n) for n from 0 to 119.
#define ZENTREL_TEN(X, tens) \
    X(tens##0) X(tens##1) X(tens##2) X(tens##3) X(tens##4) X(tens##5) X(tens##6) X(tens##7) \
    X(tens##8) X(tens##9)
#define ZENTREL_FAST_FORMS(X)                                                              \
    ZENTREL_TEN(X, ) ZENTREL_TEN(X, 1) ZENTREL_TEN(X, 2) ZENTREL_TEN(X, 3) ZENTREL_TEN(X, 4) \
    ZENTREL_TEN(X, 5) ZENTREL_TEN(X, 6) ZENTREL_TEN(X, 7) ZENTREL_TEN(X, 8) ZENTREL_TEN(X, 9) \
    ZENTREL_TEN(X, 10) ZENTREL_TEN(X, 11)
static_assert(static_cast<int>(Op::FastLast) - static_cast<int>(Op::FastFirst) + 1 == 120,
              "ZENTREL_FAST_FORMS lists every fast form");
#define ZENTREL_FUSED_FORMS(X) \
    ZENTREL_TEN(X, ) ZENTREL_TEN(X, 1) ZENTREL_TEN(X, 2) ZENTREL_TEN(X, 3)
static_assert(static_cast<int>(Op::FusedLast) - static_cast<int>(Op::FusedFirst) + 1 == 40,
              "ZENTREL_FUSED_FORMS lists every accumulation");
#define ZENTREL_FUSED_ADDRESS(n) &&Fused##n,
// An accumulation whose guard fails runs its lite form, and the accumulating instruction then
// runs as itself.
#define ZENTREL_FUSED_HANDLER(n)                                                 \
    Fused##n : if (accumulation<n>(ip)) {                                        \
        ip += 2;                                                                 \
        DISPATCH();                                                              \
    }                                                                            \
    if (!fastArithmetic<liteIndexOf(n)>(*ip)) arithmetic(*ip, BLAME);            \
    NEXT();
#define ZENTREL_FAST_ADDRESS(n) &&Fast##n,
#define ZENTREL_FAST_HANDLER(n)                                 \
    Fast##n : if (!fastArithmetic<n>(*ip)) arithmetic(*ip, BLAME); \
    NEXT();
// The comparison forms of two Integers or two Reals, one per test.
#define ZENTREL_COMPARE_HANDLER(label, kind, test)                              \
    label : if (!compareOfKind<kind, test>(*ip, last)) last = compare(*ip, BLAME); \
    JUMP_IF((ip->mask >> last) & 1u);

// Threaded dispatch: each handler jumps straight to the next instruction's handler, through a
// table in the order of Op (computed goto, which GCC and Clang both have).
namespace {

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpedantic"
void run(CompiledScript& script, Instr* from) {
    static void* const kHandlers[] = {
        &&End, &&Move, &&Store, &&Fresh, &&Select, &&Raise, &&Add, &&Sub, &&Mul, &&Div,
        ZENTREL_FAST_FORMS(ZENTREL_FAST_ADDRESS) ZENTREL_FUSED_FORMS(ZENTREL_FUSED_ADDRESS)
        &&Pow, &&Concat,
        &&Negate, &&NegateNum, &&QualityRead, &&ToInteger, &&SetQuality, &&SetTime, &&Jump, &&Compare,
        &&CompareInt0, &&CompareInt1, &&CompareInt2, &&CompareInt3, &&CompareReal0, &&CompareReal1, &&CompareReal2, &&CompareReal3, &&CompareNum, &&IsNull, &&JumpTruth, &&TruthSet, &&TruthJump, &&Case,
        &&CaseInt, &&CaseIntEq, &&CaseText, &&CaseSwitch, &&ForPrep, &&ForLoop, &&ForUp, &&ForDown, &&Hook};
    static_assert(sizeof kHandlers / sizeof kHandlers[0] == static_cast<size_t>(Op::Hook) + 1,
                  "one handler per instruction, in the order of Op");
    Instr* const code = script.code;
    ScriptContext* const context = script.context;
    Instr* ip = from;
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
            ip = ip->jump;            \
            DISPATCH();               \
        }                             \
        NEXT();                       \
    } while (0)
#define BLAME (Where{context, static_cast<int32_t>(ip - code)})
    DISPATCH();
End:
    return;
Move:
    if (ip->a != ip->b) copyValue(*ip->a, *ip->b);
    NEXT();
Store:
    // The flag before the copy: set after it, two Stores in a row ran at half the speed.
    ip->a->written = 1;
    if (ip->a != ip->b) copyValue(*ip->a, *ip->b);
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
    if (quickenArithmetic(*ip, BLAME)) DISPATCH();
    arithmetic(*ip, BLAME);
    NEXT();
    ZENTREL_FAST_FORMS(ZENTREL_FAST_HANDLER)
    ZENTREL_FUSED_FORMS(ZENTREL_FUSED_HANDLER)
Pow:
    if (!specialising() || !powerOfNumbers(*ip)) power(*ip, BLAME);
    NEXT();
Concat:
    concatenate(*ip, BLAME);
    NEXT();
Negate:
    negate(*ip, BLAME);
    NEXT();
NegateNum:
    if (!negateNumber(*ip)) negate(*ip, BLAME);
    NEXT();
QualityRead:
    qualityRead(*ip);
    NEXT();
ToInteger:
    if (ip->a != ip->b) copyValue(*ip->a, *ip->b);
    toInteger(*ip->a, BLAME.first());
    NEXT();
SetQuality:
    setQualityOf(*ip, BLAME);
    NEXT();
SetTime:
    setTime(*ip, BLAME);
    NEXT();
Jump:
    ip = ip->jump;
    DISPATCH();
Compare:
    if (quickenCompare(*ip)) DISPATCH();
    last = compare(*ip, BLAME);
    JUMP_IF((ip->mask >> last) & 1u);
    ZENTREL_COMPARE_HANDLER(CompareInt0, Integer, 0)
    ZENTREL_COMPARE_HANDLER(CompareInt1, Integer, 1)
    ZENTREL_COMPARE_HANDLER(CompareInt2, Integer, 2)
    ZENTREL_COMPARE_HANDLER(CompareInt3, Integer, 3)
    ZENTREL_COMPARE_HANDLER(CompareReal0, Real, 0)
    ZENTREL_COMPARE_HANDLER(CompareReal1, Real, 1)
    ZENTREL_COMPARE_HANDLER(CompareReal2, Real, 2)
    ZENTREL_COMPARE_HANDLER(CompareReal3, Real, 3)
CompareNum:
    if (isNumber(ip->a->type) && isNumber(ip->b->type)) {
        last = compareNumbers(ip->sub, *ip->a, *ip->b);
    } else {
        last = compare(*ip, BLAME);
    }
    JUMP_IF((ip->mask >> last) & 1u);
IsNull:
    last = ip->a->type == NullValue ? True : False;
    JUMP_IF((ip->mask >> last) & 1u);
JumpTruth:
    JUMP_IF((ip->mask >> last) & 1u);
TruthSet:
    ip->a->intValue = ip->sub;
    NEXT();
TruthJump:
    JUMP_IF((ip->mask >> ip->a->intValue) & 1u);
Case:
    if (quickenCase(*ip)) DISPATCH();
    JUMP_IF(caseMatches(*ip, BLAME) != (ip->mask != 0));
CaseInt: {
    bool matches = false;
    if (!caseOfKind<Integer>(*ip, matches)) matches = caseMatches(*ip, BLAME);
    JUMP_IF(matches != (ip->mask != 0));
}
CaseText: {
    bool matches = false;
    if (!caseOfKind<Character>(*ip, matches)) matches = caseMatches(*ip, BLAME);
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
CaseSwitch:
    if (ip->a->type == Integer) [[likely]] {
        ip = caseClause(script.caseTables[ip->target], ip->a->intValue);
        DISPATCH();
    }
    NEXT();
ForPrep:
    JUMP_IF(!forPrepare(*ip));
ForLoop:
    JUMP_IF(forNext<0>(*ip));
ForUp:
    JUMP_IF(forNext<1>(*ip));
ForDown:
    JUMP_IF(forNext<-1>(*ip));
Hook:
    hook(script, *ip);
    NEXT();
#undef ZENTREL_COMPARE_HANDLER
#undef ZENTREL_FAST_HANDLER
#undef ZENTREL_FUSED_HANDLER
#undef ZENTREL_FUSED_ADDRESS
#undef ZENTREL_FUSED_FORMS
#undef ZENTREL_FAST_ADDRESS
#undef ZENTREL_FAST_FORMS
#undef ZENTREL_TEN
#undef BLAME
#undef JUMP_IF
#undef NEXT
#undef DISPATCH
}
#pragma GCC diagnostic pop

}  // namespace

void runCompiledScript(CompiledScript& script) { run(script, script.code); }

void runFragment(CompiledScript& script, const Fragment& fragment) {
    if (fragment.code != nullptr) run(script, fragment.code);
}

void clearTemporaries(CompiledScript& script) {
    for (size_t i = 0; i < script.temps.size(); ++i) {
        CalcValue& temp = script.temps[i];
        if (temp.object != nullptr) setObject(temp, nullptr);
    }
}

void setSpecialisedForms(bool on) { specialisedForms.store(on, std::memory_order_relaxed); }

size_t textsHeldByRun(const void* run) {
    const auto& context = *static_cast<const ScriptContext*>(run);
    size_t held = 0;
    auto add = [&held](const CalcValue& value) {
        held += value.textValue.capacity() + value.attrText1.capacity() +
                value.attrText2.capacity() + value.attrText3.capacity() +
                value.attrText4.capacity();
    };
    for (const ParameterEntry* entry = context.parameters; entry != nullptr; entry = entry->next) {
        add(entry->value);
    }
    if (const CompiledScript* code = context.compiled) {
        code->temps.forEach(add);
        code->constants.forEach(add);
    }
    return held;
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
