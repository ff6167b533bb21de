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

// Takes the script's top-level statements one at a time, each as a one-element statement list,
// as parseStatementsEach parses them: it may use each, then drop it, before the next is parsed.
// The current token is then the first of the next statement.
class StatementSink {
public:
    virtual void take(SyntaxNode* list) = 0;

protected:
    ~StatementSink() = default;
};
void parseStatementsEach(ScriptContext& context, StatementSink& sink);
// Back to the start of the text, to scan it again.
void rewindScanner(ScriptContext& context);

#endif
