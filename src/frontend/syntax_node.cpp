#include "frontend/syntax_node.h"

#include "frontend/lexer.h"

SyntaxNode* newNode(ScriptContext& context, TokenKind kind, int32_t position, SyntaxNode* left,
                    SyntaxNode* right, SyntaxNode* third) {
    auto* node = static_cast<SyntaxNode*>(poolAlloc(sizeof(SyntaxNode), context));
    node->kind = kind;
    node->position = position;
    node->left = left;
    node->right = right;
    node->third = third;
    node->value.none = nullptr;
    node->length = 0;
    node->parameter = nullptr;
    node->context = &context;
    return node;
}

SyntaxNode* nodeFromToken(ScriptContext& context) {
    SyntaxNode* node =
        newNode(context, context.tokenKind, context.tokenStart, nullptr, nullptr, nullptr);
    node->value = context.tokenValue;
    node->length = context.tokenLength;
    scanToken(context);
    return node;
}
