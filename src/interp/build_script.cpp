// A long script parsed, bound and compiled a top-level statement at a time, so that the tree of
// only one statement is held at once: the host is held back until the whole text has parsed,
// so that what it is asked and told is what it is when the whole tree is parsed first.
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

// One statement after the other: bound and compiled. With the host held back, an error of
// binding, or what must ask the host, stops binding and the rest of the text is only parsed,
// for its syntax; else an error ends the build.
class BuildPass final : public StatementSink {
public:
    BuildPass(ScriptContext& context, StatementArenas& arena, StatementBinder& binder,
              StatementCompiler& compiler)
        : context_(context), arena_(arena), binder_(binder), compiler_(compiler) {}
    void take(SyntaxNode* list) override {
        arena_.leave();
        bool keep = false;
        if (!stopped()) {
            // As deep as binding and compiling the whole list would start each statement.
            const int32_t depth = context_.nestingDepth;
            context_.nestingDepth = 0;
            try {
                binder_.bind(list);
                keep = compiler_.compile(list);
            } catch (const ScriptError& error) {
                if (context_.heldReport == nullptr) throw;  // reported: the run ends here
                bindError_ = error.code;
                bindReport_ = *context_.heldReport;
            } catch (const HostNeeded&) {
                hostNeeded_ = true;
            }
            context_.nestingDepth = depth;
        }
        arena_.next(keep);
    }
    bool stopped() const { return bindError_ != Success || hostNeeded_; }
    bool hostNeeded() const { return hostNeeded_; }
    Errors bindError() const { return bindError_; }
    const HeldReport& bindReport() const { return bindReport_; }

private:
    ScriptContext& context_;
    StatementArenas& arena_;
    StatementBinder& binder_;
    StatementCompiler& compiler_;
    Errors bindError_ = Success;
    HeldReport bindReport_;
    bool hostNeeded_ = false;
};

// Holds the host back while it is set: binding asks it nothing and errors are not reported.
class HostHeldBack {
public:
    HostHeldBack(ScriptContext& context, HeldReport& report) : context_(context) {
        context_.heldReport = &report;
    }
    ~HostHeldBack() { context_.heldReport = nullptr; }
    HostHeldBack(const HostHeldBack&) = delete;
    HostHeldBack& operator=(const HostHeldBack&) = delete;

private:
    ScriptContext& context_;
};

// Texts from this length on are built a statement at a time; a shorter one's tree is small.
constexpr size_t kStatementwiseFrom = 64 * 1024;

// Generous: only the room the code takes is ever touched.
size_t expectedInstructions(size_t length) { return length / 4 + 8; }

// One pass that parses, binds and compiles each statement with the host held back, so that a
// syntax error anywhere is reported before the host is asked for anything, as when the whole
// tree is parsed first. The host's parameters are then taken in the order of the table, as
// binding takes them, and an error binding met is reported after them. The code, once it
// reached the end, is the script's; returns false, with the table left as it is, when binding
// met what must ask the host.
bool buildHoldingHostBack(ScriptContext& context, size_t length, StatementArenas& arena) {
    StatementBinder binder(context);
    StatementCompiler compiler(context, expectedInstructions(length));
    BuildPass build(context, arena, binder, compiler);
    HeldReport report;
    {
        HostHeldBack held(context, report);
        try {
            arena.enter();
            parseStatementsEach(context, build);
            arena.leave();
        } catch (const ScriptError&) {
            // A syntax error: the host has been asked nothing, and no table is left, as when
            // the whole tree is parsed before it is bound.
            context.heldReport = nullptr;
            reportHeld(context, report);
            clearParameters(context);
            throw;
        }
    }
    if (build.hostNeeded()) return false;
    attachHostParameters(context);
    if (build.bindError() != Success) {
        reportHeld(context, build.bindReport());
        throw ScriptError{build.bindError()};
    }
    context.compiled = compiler.finish();
    context.releaseCompiled = releaseCompiledScript;
    return true;
}

// The same with the host asked as binding goes, for a script whose syntax is known good.
void buildAskingHost(ScriptContext& context, size_t length, StatementArenas& arena) {
    StatementBinder binder(context);
    StatementCompiler compiler(context, expectedInstructions(length));
    BuildPass build(context, arena, binder, compiler);
    arena.enter();
    parseStatementsEach(context, build);
    arena.leave();
    context.compiled = compiler.finish();
    context.releaseCompiled = releaseCompiledScript;
}

void buildStatementwise(ScriptContext& context, size_t length) {
    StatementArenas arena(context);
    if (buildHoldingHostBack(context, length, arena)) return;
    // The table of the pass that stopped goes; the text is read again from its start.
    clearParameters(context);
    context.callsFormulas = 0;
    rewindScanner(context);
    buildAskingHost(context, length, arena);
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
