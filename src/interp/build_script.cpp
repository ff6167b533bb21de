// A long script parsed, bound and compiled a top-level statement at a time, so that the tree of
// only one statement is held at once. A first pass parses the whole text for its syntax alone,
// so that a syntax error anywhere is still reported before binding asks the host for anything;
// the second parses each statement again, binds it and compiles it, and drops its tree.
#include <cstring>
#include <new>

#include "binding/binder.h"
#include "frontend/parser.h"
#include "interp/code.h"
#include "interp/interpreter.h"

namespace {

// The arena that the statements' trees are parsed into, in the context's pool fields while a
// statement is parsed and out of them while it is bound and compiled.
class StatementArena {
public:
    explicit StatementArena(ScriptContext& context) : context_(context) {}
    ~StatementArena() {
        leave();
        freeArena(held_);
    }
    StatementArena(const StatementArena&) = delete;
    StatementArena& operator=(const StatementArena&) = delete;

    void enter() {
        if (!entered_) swapPool(context_, held_);
        entered_ = true;
    }
    void leave() {
        if (entered_) swapPool(context_, held_);
        entered_ = false;
    }
    // Between statements, out of the pool fields: the tree goes, or is kept with the pool when
    // the code points into it; the current token, the next statement's first, stays.
    void dropTree(bool keep) {
        if (keep) {
            keepArena(context_, held_);
        } else {
            token_.save(context_);
            emptyArena(held_);
        }
        enter();
        if (!keep) token_.restore(context_);
    }

private:
    ScriptContext& context_;
    TreeArena held_;
    bool entered_ = false;
    TokenCopy token_;
};

class SyntaxPass final : public StatementSink {
public:
    explicit SyntaxPass(StatementArena& arena) : arena_(arena) {}
    void take(SyntaxNode* /*list*/) override {
        arena_.leave();
        arena_.dropTree(false);
    }

private:
    StatementArena& arena_;
};

class BuildPass final : public StatementSink {
public:
    BuildPass(ScriptContext& context, StatementArena& arena, StatementBinder& binder,
              StatementCompiler& compiler)
        : context_(context), arena_(arena), binder_(binder), compiler_(compiler) {}
    void take(SyntaxNode* list) override {
        arena_.leave();
        // As deep as binding and compiling the whole list would start each statement.
        const int32_t depth = context_.nestingDepth;
        context_.nestingDepth = 0;
        binder_.bind(list);
        const bool keep = compiler_.compile(list);
        context_.nestingDepth = depth;
        arena_.dropTree(keep);
    }

private:
    ScriptContext& context_;
    StatementArena& arena_;
    StatementBinder& binder_;
    StatementCompiler& compiler_;
};

// Texts from this length on are built a statement at a time; a shorter one's tree is small.
constexpr size_t kStatementwiseFrom = 64 * 1024;

void buildStatementwise(ScriptContext& context, size_t length) {
    StatementArena arena(context);
    arena.enter();
    SyntaxPass syntax(arena);
    parseStatementsEach(context, syntax);
    arena.leave();
    rewindScanner(context);
    StatementBinder binder(context);
    // Generous: only the room the code takes is ever touched.
    StatementCompiler compiler(context, length / 4 + 8);
    BuildPass build(context, arena, binder, compiler);
    arena.enter();
    parseStatementsEach(context, build);
    arena.leave();
    context.compiled = compiler.finish();
    context.releaseCompiled = releaseCompiledScript;
}

}  // namespace

Errors buildScript(ScriptContext& context) {
    const size_t length = context.text != nullptr ? std::strlen(context.text) : 0;
    if (length < kStatementwiseFrom) return parseScript(context);
    return buildScriptStatementwise(context);
}

Errors buildScriptStatementwise(ScriptContext& context) {
    const size_t length = context.text != nullptr ? std::strlen(context.text) : 0;
    Errors result = Success;
    try {
        buildStatementwise(context, length);
    } catch (const ScriptError& error) {
        result = error.code;
    } catch (const std::bad_alloc&) {
        result = reportMemoryFull(context);
    }
    context.nestingDepth = 0;
    context.parameterCursor = context.parameters;
    return result;
}
