/*
 * Puts a context into its state before the first token and keeps the process-wide default mode,
 * which a context copies when initialised, so a later change leaves existing ones as they are.
 */
#include "frontend/script_context.h"

#include <atomic>

namespace {
// Written by SetModeKeltrax, read when contexts are made, possibly on other threads.
alignas(64) std::atomic<int32_t> processKeltraxMode{0};
}  // namespace

void setDefaultKeltraxMode() { processKeltraxMode.store(1, std::memory_order_relaxed); }

int32_t defaultKeltraxMode() { return processKeltraxMode.load(std::memory_order_relaxed); }

void initContext(ScriptContext& context) {
    context = ScriptContext{};
    context.lookahead = ' ';
    // The first advanceChar then moves to index 0.
    context.position = -1;
    context.tokenKind = No_Token;
    context.tokenValue.none = nullptr;
    context.keltraxMode = defaultKeltraxMode();
}

void raiseNestingTooDeep(ScriptContext& context, int32_t position) {
    --context.nestingDepth;
    raiseScriptError(MemoryFull, context, position, "", "");
}
