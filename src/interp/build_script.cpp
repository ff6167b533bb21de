// A long script parsed, bound and compiled a top-level statement at a time, so that the tree of
// only one statement is held at once. A first pass parses the whole text for its syntax alone,
// so that a syntax error anywhere is still reported before binding asks the host for anything;
// the second parses each statement again, binds it and compiles it, and drops its tree.
#include <cstring>

#include "binding/binder.h"
#include "frontend/parser.h"
#include "interp/code.h"
#include "interp/interpreter.h"

namespace {

// The arenas that the statements' trees are parsed into, in turn: in the context's pool fields
// while a statement is parsed, out of them while it is bound and compiled. A statement's first
// token is scanned at the end of the statement before it, into the other arena, which can go
// once the statement is done; the next one is parsed into it.
class StatementArenas {
public:
    explicit StatementArenas(ScriptContext& context) : context_(context) {}
    ~StatementArenas() {
        leave();
        freeArena(arenas_[0]);
        freeArena(arenas_[1]);
    }
    StatementArenas(const StatementArenas&) = delete;
    StatementArenas& operator=(const StatementArenas&) = delete;

    void enter() {
        if (!entered_) swapPool(context_, arenas_[current_]);
        entered_ = true;
    }
    void leave() {
        if (entered_) swapPool(context_, arenas_[current_]);
        entered_ = false;
    }
    // Between statements, out of the pool fields: the statement's trees go, or stay with the
    // pool when the code points into them.
    void next(bool keep) {
        TreeArena& other = arenas_[1 - current_];
        if (keep) {
            keepArena(context_, other);
            keepArena(context_, arenas_[current_]);
        } else {
            emptyArena(other);
        }
        current_ = 1 - current_;
        enter();
    }

private:
    ScriptContext& context_;
    TreeArena arenas_[2];
    int current_ = 0;
    bool entered_ = false;
};

class SyntaxPass final : public StatementSink {
public:
    explicit SyntaxPass(StatementArenas& arena) : arena_(arena) {}
    void take(SyntaxNode* /*list*/) override {
        arena_.leave();
        arena_.next(false);
    }

private:
    StatementArenas& arena_;
};

class BuildPass final : public StatementSink {
public:
    BuildPass(ScriptContext& context, StatementArenas& arena, StatementBinder& binder,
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
        arena_.next(keep);
    }

private:
    ScriptContext& context_;
    StatementArenas& arena_;
    StatementBinder& binder_;
    StatementCompiler& compiler_;
};

// Texts from this length on are built a statement at a time; a shorter one's tree is small.
constexpr size_t kStatementwiseFrom = 64 * 1024;

void buildStatementwise(ScriptContext& context, size_t length) {
    StatementArenas arena(context);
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
    return catchingScriptErrors(
        context,
        [](ScriptContext& built) {
            buildStatementwise(built, built.text != nullptr ? std::strlen(built.text) : 0);
        });
}
