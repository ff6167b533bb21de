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

// Holds the host back while it lives, when given a report to hold: binding asks it nothing and
// an error's report is held there.
class HostHeldBack {
public:
    HostHeldBack(ScriptContext& context, HeldReport* report) : context_(context) {
        context_.heldReport = report;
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

// One pass that parses, binds and compiles each statement. Held back, the host is asked for
// nothing until the whole text has parsed, so that a syntax error anywhere reaches it before
// anything else, as when the whole tree is parsed first; its parameters are then taken in the
// order of the table, as binding takes them, and an error binding met is reported after them.
// Returns false, with the table left as it is, when binding met what must ask the host.
bool buildPass(ScriptContext& context, size_t length, StatementArenas& arena, bool holdHostBack) {
    StatementBinder binder(context);
    StatementCompiler compiler(context, expectedInstructions(length));
    BuildPass build(context, arena, binder, compiler);
    HeldReport report;
    {
        HostHeldBack held(context, holdHostBack ? &report : nullptr);
        try {
            arena.enter();
            parseStatementsEach(context, build);
            arena.leave();
        } catch (const ScriptError&) {
            if (holdHostBack) {
                // A syntax error: the host has been asked nothing, and no table is left.
                reportHeld(context, report);
                clearParameters(context);
            }
            throw;
        }
    }
    if (build.hostNeeded()) return false;
    if (holdHostBack) {
        attachHostParameters(context);
        if (build.bindError() != Success) {
            reportHeld(context, build.bindReport());
            throw ScriptError{build.bindError()};
        }
    }
    context.compiled = compiler.finish();
    context.releaseCompiled = releaseCompiledScript;
    return true;
}

void buildStatementwise(ScriptContext& context, size_t length) {
    StatementArenas arena(context);
    if (buildPass(context, length, arena, true)) return;
    // The table of the pass that stopped goes; the text, known good, is read again, the host
    // asked as binding goes.
    clearParameters(context);
    context.callsFormulas = 0;
    rewindScanner(context);
    buildPass(context, length, arena, false);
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
