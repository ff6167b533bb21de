// The scanner: turns the script text into tokens on demand of the parser.
#ifndef FRONTEND_LEXER_H
#define FRONTEND_LEXER_H

#include "frontend/script_context.h"

// Longest name token, string constant or braced name, in characters.
inline constexpr int32_t kMaxNameLength = 600;
// Longest number text, as tested after each digit.
inline constexpr int32_t kMaxNumberLength = 30;

// Consumes the lookahead character; the end of the text is sticky.
inline void advanceChar(ScriptContext& context) {
    if (context.text == nullptr) {
        context.lookahead = 0;
        return;
    }
    if (context.lookahead == 0 && context.position >= 0) return;
    ++context.position;
    context.lookahead = static_cast<signed char>(context.text[context.position]);
}

void scanToken(ScriptContext& context);

// Builds the reserved-word table and starts the historian client's conversions.
void initFrontEnd();
// Set at library start: the first parse must run the one-time initialisation.
void markFrontEndInitPending();
// Runs initFrontEnd exactly once, however many threads arrive together.
void ensureFrontEndInitialised();
bool frontEndInitPending();

// The reserved word's kind, or Name; for tests and the scanner.
TokenKind lookupReservedWord(const char* name, int32_t length);

#endif
