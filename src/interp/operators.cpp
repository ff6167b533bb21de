// The operators and their type tables: the one home of the type rules. The code's generic
// instructions call these; its kind-specialised instructions repeat only their fast cases.
#include <cmath>
#include <cstring>

#include "interp/interpreter.h"
#include "value/text_budget.h"

namespace {

// Applies the arithmetic, power, concatenation, sign and comparison operators to CalcValue
// operands, choosing the rule by the kind of the left operand and then of the right. applyOperator
// takes the left operand in result and leaves the outcome there, while the comparisons return a
// Truth. Texts are converted in place, so an operand may come back with another type, and a caller
// that still needs the original must pass a copy. Operands that do not fit are raised as type
// mismatches at the Site of the one to blame, whereas Null mostly flows through as a Null result
// or Unknown.
enum class Kind { Int, Real, Real4, Char, Time, Obj, Null };

// A type without a case of its own counts as Obj, so a newly added value type is treated as an
// object until it gets a case here.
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

// The number is stored as the double it is, also for Real4: nothing is rounded to single precision
// here, and compareSingles narrows only when comparing.
void setReal(CalcValue& value, ValueType type, double number) {
    value.type = type;
    value.realValue = number;
}

// Two's-complement arithmetic: Int results wrap instead of overflowing.
int32_t wrapInt(TokenKind op, int32_t a, int32_t b) {
    // Signed overflow is undefined in C++, unsigned arithmetic wraps: 2147483647 + 1 becomes
    // 0x80000000, which reads back as -2147483648.
    const auto ua = static_cast<uint32_t>(a);
    const auto ub = static_cast<uint32_t>(b);
    switch (op) {
    case Plus: return static_cast<int32_t>(ua + ub);
    case Minus: return static_cast<int32_t>(ua - ub);
    case Multiply: return static_cast<int32_t>(ua * ub);
    default:  // Divide; the divisor is not 0
        // The true quotient, 2147483648, does not fit an int32_t, and the division itself would be
        // undefined; the wrapped value is INT32_MIN again. Other quotients truncate toward zero,
        // so 7 / 2 is 3.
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
    // applyArithmetic has tested the divisor already, but a text divisor is a number only after
    // its conversion: 5 / "0" passes the first test and becomes Null here. wrapInt relies on this
    // test as well.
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
bool textOperandToReal(CalcValue& text, CalcValue& result, Site site) {
    textToReal(text, site);
    if (text.type == NullValue) {
        makeNull(result);
        return false;
    }
    return true;
}

// Expects only Plus or Minus, as applyArithmetic has refused the other operators. A number shifts
// the time in the unit of realValue and the type stays as it was; a time minus a time gives their
// distance as a Real. Adding two times ends in the mismatch.
void timeOp(TokenKind op, CalcValue& left, const CalcValue& right, Site rightSite) {
    const Kind r = kindOf(right);
    if (r == Kind::Null) return makeNull(left);
    if (isNumeric(r)) {
        left.realValue += op == Plus ? numberOf(right) : -numberOf(right);
        return;
    }
    if (op == Minus && r == Kind::Time) return setReal(left, Real, left.realValue - right.realValue);
    raiseTypeMismatch(op == Plus ? "REAL or INT" : "TIMESTAMP, REAL or INT", right, rightSite);
}

// Plus joins two texts but calculates when the right operand is a number: "2" + "3" is "23", while
// "2" + 3 is the Real 5. The other operators refuse a text on the right, even one that holds
// digits.
void textLeftOp(TokenKind op, CalcValue& left, CalcValue& right, Site leftSite, Site rightSite) {
    const Kind r = kindOf(right);
    if (op == Plus && r == Kind::Char) {
        checkTextGrowth(left.textValue.size() + right.textValue.size(), left.textValue.capacity());
        left.textValue += right.textValue;
        return;
    }
    if (!isNumeric(r)) {
        raiseTypeMismatch(op == Plus ? "CHARACTER" : "INTEGER or REAL", right, rightSite);
    }
    if (!textOperandToReal(left, left, leftSite)) return;
    numericOp(op, left, right);
}

void numericLeftOp(TokenKind op, CalcValue& left, CalcValue& right, Site rightSite) {
    const Kind r = kindOf(right);
    if (r == Kind::Null) return makeNull(left);
    if (r == Kind::Time || r == Kind::Obj) raiseTypeMismatch("REAL or INT", right, rightSite);
    if (r == Kind::Char) {
        // The converted right operand is a Real, so the result is one too even for an Int on the
        // left: 5 / "2" gives 2.5, where 5 / 2 gives 2.
        if (!textOperandToReal(right, left, rightSite)) return;
        numericOp(op, left, right);
        return;
    }
    numericOp(op, left, right);
}

// + - * / once both operands are evaluated: the left one in result, the right one in right.
void applyArithmetic(TokenKind op, CalcValue& left, CalcValue& right, Site leftSite,
                     Site rightSite) {
    // Comes before all the returns below, so the qualities are combined even when the result turns
    // out Null.
    combineQuality(left, right);
    // Tested ahead of the left operand's kind, so a zero divisor wins over a type mismatch: a
    // timestamp / 0 is Null, while a timestamp / 2 raises. A text on the left is not converted
    // either in that case.
    if (op == Divide && isZeroDivisor(right)) return makeNull(left);
    switch (kindOf(left)) {
    case Kind::Null: return makeNull(left);
    case Kind::Obj:
        // Relies on raiseTypeMismatch not returning; otherwise control would run on into the Time
        // case.
        raiseTypeMismatch(op == Plus || op == Minus ? "INT, REAL or TIMESTAMP" : "INT or REAL",
                          left, leftSite);
    case Kind::Time:
        if (op == Multiply || op == Divide) raiseTypeMismatch("INT or REAL", left, leftSite);
        return timeOp(op, left, right, rightSite);
    case Kind::Char: return textLeftOp(op, left, right, leftSite, rightSite);
    default: return numericLeftOp(op, left, right, rightSite);
    }
}

// The result is a Real even for two Ints: 2 ^ 3 gives 8.0. Texts are refused, not converted as in
// arithmetic. The order of the tests decides mixed cases: Null ^ text is Null, but text ^ Null
// raises, since the left operand is judged first.
void applyPower(CalcValue& left, const CalcValue& right, Site leftSite, Site rightSite) {
    combineQuality(left, right);
    const Kind l = kindOf(left);
    const Kind r = kindOf(right);
    if (l == Kind::Null) return makeNull(left);
    if (!isNumeric(l)) raiseTypeMismatch("INT or REAL", left, leftSite);
    if (r == Kind::Null) return makeNull(left);
    if (!isNumeric(r)) raiseTypeMismatch("REAL or INT", right, rightSite);
    setReal(left, Real, std::pow(numberOf(left), numberOf(right)));
}

void applyConcatenate(CalcValue& left, CalcValue& right) {
    toText(left);
    toText(right);
    // Sizes are taken after both conversions, since only then do the texts have their final
    // lengths, and before the append changes the capacity.
    checkTextGrowth(left.textValue.size() + right.textValue.size(), left.textValue.capacity());
    left.textValue += right.textValue;
}

}  // namespace

// Any operator but Power and Concatenate goes to the arithmetic rules, where realOp and wrapInt
// take whatever is not Plus, Minus or Multiply as a division.
void applyOperator(TokenKind op, CalcValue& result, CalcValue& right, Site left, Site rightSite) {
    switch (op) {
    case Power: return applyPower(result, right, left, rightSite);
    case Concatenate: return applyConcatenate(result, right);
    default: return applyArithmetic(op, result, right, left, rightSite);
    }
}

void negateValue(CalcValue& value, Site operand) {
    switch (kindOf(value)) {
    case Kind::Int:
        // Unsigned, so that negating INT32_MIN wraps to itself instead of overflowing.
        value.intValue = static_cast<int32_t>(0u - static_cast<uint32_t>(value.intValue));
        return;
    case Kind::Real: case Kind::Real4: value.realValue = -value.realValue; return;
    case Kind::Null: return;
    default: raiseTypeMismatch("INT or REAL", value, operand);
    }
}

namespace {

// Two tests are enough: a > b is the negation of a <= b, and a >= b is b <= a with the operands
// and their sites exchanged.
enum class Test { Equal, LessEqual };

Truth truthOf(bool holds) { return holds ? True : False; }

// With a NaN on either side neither test holds, and the answer is False, not Unknown.
Truth compareNumbers(Test test, double a, double b) {
    return truthOf(test == Test::Equal ? a == b : a <= b);
}

// Narrowing both sides lets a Real4 match a Real of the same decimal value: 0.1 held in single
// precision is about 0.1000000015, unequal to the double 0.1 until both are floats.
Truth compareSingles(Test test, double a, double b) {
    return compareNumbers(test, static_cast<float>(a), static_cast<float>(b));
}

Truth compareInts(Test test, int32_t a, int32_t b) {
    return truthOf(test == Test::Equal ? a == b : a <= b);
}

Truth compareTexts(Test test, const std::string& a, const std::string& b) {
    // Orders by unsigned bytes, so "Z" comes before "a", and stops at the first zero byte in
    // either text.
    const int order = std::strcmp(a.c_str(), b.c_str());
    return truthOf(test == Test::Equal ? order == 0 : order <= 0);
}

// A Character operand read as a Real for the comparison; false when it was blank.
bool textAsReal(CalcValue& text, Site site) {
    textToReal(text, site);
    return text.type != NullValue;
}

bool textAsTimestamp(CalcValue& text, Site site) {
    textToTimestamp(text, site);
    return text.type != NullValue;
}

Truth compareNumericLeft(Test test, CalcValue& l, CalcValue& r, Site rn) {
    const Kind lk = kindOf(l);
    switch (kindOf(r)) {
    case Kind::Int:
        if (lk == Kind::Int) return compareInts(test, l.intValue, r.intValue);
        return compareNumbers(test, l.realValue, r.intValue);
    case Kind::Real:
        if (lk == Kind::Real4) return compareSingles(test, l.realValue, r.realValue);
        return compareNumbers(test, numberOf(l), r.realValue);
    case Kind::Real4:
        // An Int is compared in double precision even with a Real4, since a float cannot hold
        // every Int: 16777217 would become 16777216 and equal its neighbour.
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

// The left text takes the kind of the right operand, mirroring the text cases of
// compareNumericLeft and compareTimeLeft, and blame for a failed conversion falls on the left
// site. A Null or an object on the right gives Unknown without raising.
Truth compareTextLeft(Test test, CalcValue& l, CalcValue& r, Site ln) {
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

Truth compareTimeLeft(Test test, CalcValue& l, CalcValue& r, Site rn) {
    switch (kindOf(r)) {
    case Kind::Char:
        if (!textAsTimestamp(r, rn)) return Unknown;
        return compareNumbers(test, l.realValue, r.realValue);
    case Kind::Time: return compareNumbers(test, l.realValue, r.realValue);
    case Kind::Null: return Unknown;
    default: raiseTypeMismatch("TIMESTAMP", r, rn);
    }
}

Truth compare(Test test, CalcValue& l, CalcValue& r, Site ln, Site rn) {
    switch (kindOf(l)) {
    case Kind::Int: case Kind::Real: case Kind::Real4: return compareNumericLeft(test, l, r, rn);
    case Kind::Char: return compareTextLeft(test, l, r, ln);
    case Kind::Time: return compareTimeLeft(test, l, r, rn);
    // A Null or an object on the left is Unknown whatever the right operand is, so Null compared
    // with Null is not True.
    default: return Unknown;
    }
}

}  // namespace

Truth compareEqual(CalcValue& left, CalcValue& right, Site leftSite, Site rightSite) {
    return compare(Test::Equal, left, right, leftSite, rightSite);
}

Truth compareLessEqual(CalcValue& left, CalcValue& right, Site leftSite, Site rightSite) {
    return compare(Test::LessEqual, left, right, leftSite, rightSite);
}

// Unknown stays Unknown, so a negated test on a Null does not turn True.
Truth negation(Truth truth) {
    if (truth == Unknown) return Unknown;
    return truth == True ? False : True;
}
