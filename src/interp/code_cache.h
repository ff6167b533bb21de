// The compiled forms of nodes are cached on the node itself, in its value (operator,
// comparison and statement nodes have no value of their own). A form is made on the node's
// second run, since code pays off only for what runs again, and kept for the rest of the run.
#ifndef INTERP_CODE_CACHE_H
#define INTERP_CODE_CACHE_H

#include "frontend/syntax_node.h"

namespace code_cache {

// The two states besides a form: run once, and no form can be made.
inline char firstRunMark;
inline char noCodeMark;

// The node's form, made by compile (which may return null) on the second run; null while
// there is none.
template <typename Code>
Code* cached(const SyntaxNode* node, Code* (*compile)(const SyntaxNode*)) {
    // The tree is read-only while it runs except for this cache.
    void*& slot = const_cast<SyntaxNode*>(node)->value.compiled;
    if (slot == nullptr) {
        slot = &firstRunMark;
        return nullptr;
    }
    if (slot == &noCodeMark) return nullptr;
    if (slot == &firstRunMark) {
        Code* code = compile(node);
        slot = code != nullptr ? static_cast<void*>(code) : &noCodeMark;
        return code;
    }
    return static_cast<Code*>(slot);
}

}  // namespace code_cache

#endif
