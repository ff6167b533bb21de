/*
 * Uses a token kind as the index into a table of display texts and answers the reserved-word
 * question from the same text, so rewording an entry can change both.
 */
#include "frontend/tokens.h"

namespace {

// ORDER TOKENS
constexpr const char* kTokenDisplayText[] = {
    "AND", "=", "CASE", "character constant", ":", ":=", ",", "&", "DEFINITION", "/",
    "DO", ".", "ELSE", "ELSEIF", "END", "ENDIF", "ENDSELECT", "end of file", "EXECUTE",
    "expression list",
    "=", "FOR", "FROM", "FUNCTION", "function call", ">", ">=", "index", "input token",
    "input output token",
    "IF", "if expression", "IS", "is null", "integer constant", "(", "[", "<", "<=", "LOOP",
    "-", "*", "name", "function call", "-", "NEXT", "new line", "NOT", "<>", "NULL",
    "OR", "output token", "+", "^", "property", "qstatus", "QSTATUS_INITIAL", "QSTATUS_GOOD",
    "QSTATUS_NO_STATUS", "QSTATUS_SUSPECT",
    "QSTATUS_CLAMPED_HI", "QSTATUS_CLAMPED_LO", "QSTATUS_BAD", "QSTATUS_NO_FIELD", "qlevel",
    "QLEVEL_GOOD", "QLEVEL_SUSPECT", "QLEVEL_BAD", "QLEVEL_NO_LEVEL", "real constant",
    "SELECT", "STEP", "RECID", ")", "]", "THEN", "timeshift", "timestamp", "TO", "UNTIL",
    "USABLE", "WHEN", "WHILE", "WIDTH", "",
};
// Catches a missing or extra entry but not two swapped ones, so the order has to be checked by
// eye.
static_assert(sizeof(kTokenDisplayText) / sizeof(kTokenDisplayText[0]) == kTokenKindCount,
              "a display text for every token kind");

}  // namespace

const char* tokenDisplayText(TokenKind kind) {
    if (kind < 0 || kind >= kTokenKindCount) return "";
    return kTokenDisplayText[kind];
}

// Looks only at the first character: "CASE" gives true, "name" false, and the empty text of
// No_Token or an out-of-range kind yields its terminator, so false.
bool isReservedWordKind(TokenKind kind) {
    const char first = tokenDisplayText(kind)[0];
    return first >= 'A' && first <= 'Z';
}
