/*
 * Copies the context's current token into a childless node before scanToken replaces that token
 * with the next.
 */
#include "frontend/syntax_node.h"

#include "frontend/lexer.h"

SyntaxNode* nodeFromToken(ScriptContext& context) {
    SyntaxNode* node =
        newNode(context, context.tokenKind, context.tokenStart, nullptr, nullptr, nullptr);
    node->value = context.tokenValue;
    node->length = context.tokenLength;
    scanToken(context);
    return node;
}
