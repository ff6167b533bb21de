// The value conversions as the operators use them: a failure is raised at the node to blame,
// with the value's text or type in the message.
#include "interp/interpreter.h"

namespace {

void raiseIfFailed(Errors code, const CalcValue& value, const SyntaxNode* node,
                   const char* expected) {
    if (code == Success) return;
    if (code == ExpectingTypeExpression) raiseTypeMismatch(expected, value, node);
    raiseNodeError(code, node, value.textValue.c_str(), "");
}

}  // namespace

void raiseTypeMismatch(const char* expected, const CalcValue& value, const SyntaxNode* node) {
    raiseNodeError(ExpectingTypeExpression, node, expected, typeName(value.type));
}

void textToReal(CalcValue& value, const SyntaxNode* node) {
    raiseIfFailed(textToReal(value), value, node, "");
}

void textToTimestamp(CalcValue& value, const SyntaxNode* node) {
    raiseIfFailed(textToTimestamp(value), value, node, "");
}

void textToInteger(CalcValue& value, const CalcValue& other, const SyntaxNode* node) {
    raiseIfFailed(textToInteger(value, other), value, node, "");
}

void toInteger(CalcValue& value, const SyntaxNode* node) {
    raiseIfFailed(toInteger(value), value, node, "INT");
}
