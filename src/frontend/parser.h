// The expression and statement parsers, and the parse entry that also binds.
#ifndef FRONTEND_PARSER_H
#define FRONTEND_PARSER_H

#include "frontend/syntax_node.h"

// One expression from the current token, stopping before the first token whose binding power
// is not greater than minimum.
SyntaxNode* parseExpression(ScriptContext& context, int32_t minimum);
int32_t bindingPower(TokenKind kind);

// Scans the next token if the current one has the kind, else raises "Expecting ...".
void expectToken(ScriptContext& context, TokenKind kind);
// Raises "Expecting <expected>, found <current token>".
[[noreturn]] void syntaxError(ScriptContext& context, const char* expected);

// Scans and parses the whole script into its statement list; raises on the first error.
SyntaxNode* parseStatements(ScriptContext& context);

#endif
