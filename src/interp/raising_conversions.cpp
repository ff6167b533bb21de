// The value conversions as the operators use them: a failure is raised at the site to blame,
// with the value's text or type in the message.
#include "interp/code.h"
#include "interp/interpreter.h"

namespace {

// Turns the error codes of the value conversions into raised script errors: each overload with a
// Site runs its namesake without one and passes the code to raiseIfFailed, which returns only on
// Success. raiseAt then finds the script position for the message.
void raiseIfFailed(Errors code, const CalcValue& value, Site site, const char* expected) {
    if (code == Success) return;
    if (code == ExpectingTypeExpression) raiseTypeMismatch(expected, value, site);
    raiseAt(code, site, value.textValue.c_str(), "");
}

}  // namespace

void raiseAt(Errors code, Site site, const char* argument1, const char* argument2) {
    int32_t position = site.position;
    // With blamed set, position is not a place in the script but a choice among the three
    // positions recorded for that instruction: 0 takes first, 1 second, anything else third. With
    // blamed negative, position is used directly.
    if (site.blamed >= 0) {
        const Blame blame = site.context->compiled->blame.at(static_cast<size_t>(site.blamed));
        position = site.position == 0 ? blame.first : site.position == 1 ? blame.second : blame.third;
    }
    raiseScriptError(code, *site.context, position, argument1, argument2);
}

void raiseTypeMismatch(const char* expected, const CalcValue& value, Site site) {
    raiseAt(ExpectingTypeExpression, site, expected, typeName(value.type));
}

void textToReal(CalcValue& value, Site site) {
    raiseIfFailed(textToReal(value), value, site, "");
}

void textToTimestamp(CalcValue& value, Site site) {
    raiseIfFailed(textToTimestamp(value), value, site, "");
}

void textToInteger(CalcValue& value, const CalcValue& other, Site site) {
    raiseIfFailed(textToInteger(value, other), value, site, "");
}

void toInteger(CalcValue& value, Site site) {
    raiseIfFailed(toInteger(value), value, site, "INT");
}
