// The syntax tree: one fixed record per node, carved from the context's pool.
#ifndef FRONTEND_SYNTAX_NODE_H
#define FRONTEND_SYNTAX_NODE_H

#include <cstdint>

#include "frontend/script_context.h"

struct SyntaxNode {
    TokenKind kind;              // binding changes it in place for some nodes
    int32_t position;            // character index used for the line of errors
    SyntaxNode* left;            // first child
    SyntaxNode* right;           // second child; in lists, the next link
    SyntaxNode* third;           // third child; in CASE clauses and case values, the next one
    TokenValue value;            // leaves: the token's value; null for nodes made from parts
    int32_t length;              // text length of Name and Char_Const leaves
    ParameterEntry* parameter;   // entry a Name, Colon or TimeShift stands for, once bound
    ScriptContext* context;      // the context whose pool holds the node
};

inline SyntaxNode* newNode(ScriptContext& context, TokenKind kind, int32_t position,
                           SyntaxNode* left, SyntaxNode* right, SyntaxNode* third) {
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
// A leaf from the current token; then scans the next token.
SyntaxNode* nodeFromToken(ScriptContext& context);

#endif
