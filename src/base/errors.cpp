/*
 * Keeps the printf formats of the script errors in a table whose position is the error code, and
 * looks them up by that code. Code 23, FieldNotFound, gives the entry at index 23, "Field \"%s\"
 * not found". An entry's %s marks are part of its contract, since the arguments passed with a code
 * must match them in number and order.
 */
#include "base/errors.h"

namespace {

// ORDER ERRORS
constexpr const char* kErrorMessages[] = {
    "Invalid character: %s",
    "Closing double quote missing for: %s",
    "Closing \"}\" missing for: %s",
    "Name too long: %s",
    "Closing quote missing for: %s",
    "Character constant too long: %s",
    "Number too long: %s",
    "Invalid real number: \"%s\"",
    "Invalid integer: \"%s\"",
    "Number of minutes out of range: %s",
    "Number of seconds out of range: %s",
    "Expecting %s, found %s",
    "Invalid value expression: %s",
    "Expecting \"%s\" expression, found \"%s\"",
    "Invalid condition: %s",
    "Invalid function: %s (%s)",
    "Invalid parameter: %s (%s)",
    "Invalid RECORD value: \"%s\"",
    "Invalid FIELD value: \"%s\"",
    "Invalid TIMESTAMP value: \"%s\"",
    "Invalid REAL value: \"%s\"",
    "Invalid INTEGER value: \"%s\"",
    "Invalid indirect column",
    "Field \"%s\" not found",
    "A formula call cannot mix positional and named parameters",
    "Parameter name expected as left hand side of \":=\"",
    "Parameter name expected as for loop variable",
    "Too many parameters passed to function \"%s\"",
    "Too few parameters passed to function \"%s\"",
    "%s, in formula \"%s\"",
    "Formula \"%s\" not found in any library",
    "Formula \"%s\" found in multiple libraries",
    "Recursive call to formula \"%s\"",
    "Error getting array value: %s",
    "Error getting array property \"%s\": %s",
    "Error setting array property \"%s\": %s",
    "Trapped exception while executing %s",
    "Array Expected",
    "Object expected when %s property \"%s\"",
    "Property or method \"%s\" not found",
    "Error reading property \"%s\": %s",
    "Error writing property \"%s\": %s",
    "Error converting property \"%s\" value",
    "Name expected for object property",
    "Memory Full",
};
// The array takes its length from its entries, so a forgotten or extra message stops the build.
// Two swapped messages would still pass, as just the count is compared.
static_assert(sizeof(kErrorMessages) / sizeof(kErrorMessages[0]) == kErrorCount,
              "a message for every error code");

}  // namespace

// Success equals kErrorCount, 45, one past the last entry, so the upper check catches it too. The
// text returned is static and is not freed by the caller.
const char* errorMessageFormat(Errors code) {
    if (code < 0 || code >= kErrorCount) return "";
    return kErrorMessages[code];
}
