// The evaluator: one recursive operation over expression nodes.
#include "binding/parameter_table.h"
#include "interp/automation.h"
#include "interp/formula_calls.h"
#include "interp/interpreter.h"

namespace {

// The number comes in by value, so a caller may pass a field of result itself, as the Qstatus and
// Qlevel cases of evaluate do: it is read before markConstant touches the same object.
void setConstantInteger(CalcValue& result, int32_t number) {
    result.type = Integer;
    result.intValue = number;
    markConstant(result);
    result.recordId = 0;
}

// The Integer each quality keyword stands for; false for other kinds.
bool qualityKeyword(TokenKind kind, int32_t& code) {
    // On false, code is left as the caller set it, so it may be used only after true.
    switch (kind) {
    case Qstatus_Iinitial: code = kStatusInitial; return true;
    case Qstatus_Good: code = kStatusGood; return true;
    case Qstatus_No_Status: code = kStatusNoStatus; return true;
    case Qstatus_Suspect: code = kStatusSuspect; return true;
    case Qstatus_Clamped_Hi: code = kStatusClampedHi; return true;
    case Qstatus_Clamped_Lo: code = kStatusClampedLo; return true;
    case Qstatus_Bad: code = kStatusBad; return true;
    case Qstatus_No_Field: code = kStatusNoField; return true;
    case Qlevel_Good: code = kLevelGood; return true;
    case Qlevel_No_Level: code = kLevelNoLevel; return true;
    case Qlevel_Suspect: code = kLevelSuspect; return true;
    case Qlevel_Bad: code = kLevelBad; return true;
    default: return false;
    }
}

// IF c THEN a [ELSE b]: only the chosen branch is evaluated.
void evaluateIf(const SyntaxNode* node, CalcValue& result) {
    // Anything but True takes the ELSE side, an undecided condition included.
    if (evalCondition(node->left) == True) return evaluate(node->right, result);
    if (node->third != nullptr) return evaluate(node->third, result);
    // The quality is set after makeNull so that it stands over whatever makeNull leaves: a missing
    // ELSE gives a null of good quality.
    makeNull(result);
    result.level = kLevelGood;
    result.status = kStatusGood;
}

[[noreturn]] void noValue(const SyntaxNode* node) {
    raiseNodeError(InvalidValueExpression, node,
                   describeToken(*node->context, node->kind, &node->value), "");
}

}  // namespace

// Operands are evaluated into the caller's result and then overwritten there, so result doubles as
// scratch space and holds nothing dependable if an error is thrown half way.
void evaluate(const SyntaxNode* node, CalcValue& result) {
    switch (node->kind) {
    case Int_Const: return setConstantInteger(result, node->value.integer);
    case Real_Const:
        result.type = Real;
        result.realValue = *node->value.real;
        markConstant(result);
        result.recordId = 0;
        result.timestamp = 0;
        return;
    case Char_Const:
        result.type = Character;
        // The length comes from the node, so the text needs no terminator and may be empty.
        result.textValue.assign(node->value.text, static_cast<size_t>(node->length));
        markConstant(result);
        result.recordId = 0;
        return;
    case Null: return makeNull(result);
    // The parameter pointer is followed unchecked: these nodes must be bound to an entry before
    // evaluation.
    case Name: case Colon: case TimeShift: return copyValue(result, node->parameter->value);
    case Qstatus:
        // The operand's value is only a means to its quality: an operand of 7 whose status is s
        // ends as the Integer s, and the 7 is lost.
        evaluate(node->left, result);
        return setConstantInteger(result, result.status);
    case Qlevel:
        evaluate(node->left, result);
        return setConstantInteger(result, result.level);
    case Timestamp:
        evaluate(node->left, result);
        result.type = TimestampValue;
        // The date travels in realValue, where evaluateTimestamp picks it up again. It is taken
        // before markConstant runs on result.
        result.realValue = result.timestamp;
        markConstant(result);
        result.recordId = 0;
        return;
    case If_Exp: return evaluateIf(node, result);
    case Plus: case Minus: case Multiply: case Divide: case Power: case Negate: case Concatenate:
        return evalArithmetic(node, result);
    case Index: return readElement(node, result);
    case Function_Call: case Named_Call: return runFormulaCall(node, &result);
    case Property_Tok: return readProperty(node, result);
    default: {
        int32_t code = 0;
        // noValue throws, so the line after it runs only with a code that qualityKeyword has
        // filled in.
        if (!qualityKeyword(node->kind, code)) noValue(node);
        return setConstantInteger(result, code);
    }
    }
}

// The conversion happens in place, and the outcome need not be an Integer: runFor checks the type
// before it uses the number.
void evaluateInteger(const SyntaxNode* node, CalcValue& result) {
    evaluate(node, result);
    toInteger(result, node);
}

// Gives false, with date untouched, only for a blank text. A null that did not come from a text is
// a type mismatch, not a blank.
bool evaluateTimestamp(const SyntaxNode* node, double& date) {
    CalcValue value;
    evaluate(node, value);
    if (value.type == Character) {
        textToTimestamp(value, node);
        if (value.type == NullValue) return false;  // a blank text names no date
    } else if (value.type != TimestampValue) {
        raiseTypeMismatch("TIMESTAMP", value, node);
    }
    date = value.realValue;
    return true;
}
