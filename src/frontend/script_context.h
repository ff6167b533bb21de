// The per-script record: scanner state, node pool, syntax-tree root, parameter table, host
// calculation and mode flags. Every phase reaches it, through the nodes if need be.
#ifndef FRONTEND_SCRIPT_CONTEXT_H
#define FRONTEND_SCRIPT_CONTEXT_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/errors.h"
#include "frontend/tokens.h"

struct ICalculation;
struct SyntaxNode;
struct ParameterEntry;
struct ParameterIndex;
struct HeldReport;
struct BinderState;
struct CompiledScript;
struct BindingTranscript;

// The value of a token or leaf: which member holds it follows from the kind.
union TokenValue {
    const char* text;         // Name, Char_Const: pool text
    int32_t integer;          // Int_Const
    const double* real;       // Real_Const: pool number
    const void* none;         // every other kind
};

struct ScriptContext {
    int32_t lookahead;           // next character, not yet consumed; bytes taken as signed
    int32_t position;            // index of lookahead in text
    TokenKind tokenKind;         // current token
    TokenValue tokenValue;       // current token's value (Name, Char_Const, Int_Const, Real_Const)
    int32_t tokenLength;         // byte length of a Name or Char_Const
    int32_t tokenStart;          // position of the current token's first character
    const char* text;            // the script, zero-terminated; not owned; may be null
    void* poolBlocks;            // newest pool block; each links to the one before
    char* poolCursor;            // next free byte of the current block
    int32_t poolRemaining;       // free bytes left in the current block
    int32_t poolTotal;           // usable bytes of all blocks
    SyntaxNode* root;            // statement list after a successful parse
    ParameterEntry* parameters;  // parameter table, in order of creation
    ParameterEntry* parameterCursor;  // enumeration cursor of simple calculations
    ParameterEntry* lastParameter;    // newest entry; null while the table is empty
    ICalculation* host;          // receives error texts, supplies parameters; may be null
    int32_t keltraxMode;         // dots belong to names; parameter names get underscores
    int32_t simpleCalc;          // parsed for inspection only: no host parameters, names kept
    uint8_t timeShiftCalls;      // TimeShift(tag, offset) is a time-shifted reference
    int32_t suppressTagSetValue; // positional TagSetValue calls do nothing
    // Bookkeeping of our own, beyond the record above.
    int32_t nestingDepth;        // recursion depth of the parser and binder, bounded
    ParameterIndex* index;       // name index of the parameter table, owned
    BinderState* binder;         // the binding pass's working state while bindTree runs
    uint8_t callsFormulas;       // binding met a formula call, which consults the host
    BindingTranscript* transcript;  // what binding asked the host's formulas, owned
    uint8_t ownNames;            // binding copies entries' names: the tree's texts do not last
    // While set, binding asks the host for nothing and an error's report is held here instead
    // of reaching the host.
    HeldReport* heldReport;
    CompiledScript* compiled;    // the interpreter's code, made at the first run, in the pool
    void (*releaseCompiled)(CompiledScript*);  // ends it before the pool goes; set with it
    const char* keptText;        // the text the kept-script store keeps it under; pool text
    // Memory a recycled context keeps for its next script (recycleContext): pool blocks of the
    // least size, linked like the pool's, and entries, linked by next.
    void* poolSpare;
    ParameterEntry* spareEntries;
};

// Deepest nesting of brackets, operators and blocks the parser and binder accept; deeper
// input raises MemoryFull instead of running out of stack.
inline constexpr int32_t kMaxNestingDepth = 4000;

// The process-wide default of keltraxMode for new contexts; set by SetModeKeltrax.
void setDefaultKeltraxMode();
int32_t defaultKeltraxMode();

void initContext(ScriptContext& context);

// 8-byte aligned pool memory, valid until poolRelease; raises MemoryFull when exhausted.
void* poolAllocBlock(int32_t size, ScriptContext& context);
inline void* poolAlloc(int32_t size, ScriptContext& context) {
    // Every node and text of a parse comes through here: the common case stays inline.
    if (size >= 0 && size <= context.poolRemaining && context.poolBlocks != nullptr) {
        size = (size + 7) & ~7;
        if (size <= context.poolRemaining) {
            char* result = context.poolCursor;
            context.poolCursor += size;
            context.poolRemaining -= size;
            return result;
        }
    }
    return poolAllocBlock(size, context);
}
// Room for count records of T in the pool, uninitialised; raises MemoryFull past its bound.
template <typename T>
T* poolArray(size_t count, ScriptContext& context) {
    const size_t bytes = count * sizeof(T);
    const bool fits = count <= static_cast<size_t>(INT32_MAX) / sizeof(T);
    return static_cast<T*>(poolAlloc(fits ? static_cast<int32_t>(bytes) : -1, context));
}
inline char* poolCopyText(const char* text, int32_t length, ScriptContext& context) {
    auto* copy = static_cast<char*>(poolAlloc(length + 1, context));
    // Names are short: a plain loop beats a call for them.
    for (int32_t i = 0; i < length; ++i) copy[i] = text[i];
    copy[length] = '\0';
    return copy;
}
// Frees the pool, spare blocks included.
void poolRelease(ScriptContext& context);
// Empties the pool for the context's next script. A few blocks of the least size are kept as
// spares, which the pool takes before it allocates; the rest are freed.
void poolRewind(ScriptContext& context);

// A pool of its own for the syntax tree of one statement at a time, which a long script parses
// into so that its whole tree is never held at once. It takes the context's pool fields while a
// statement is parsed (swapPool, before and after), so that nodes and token texts land in it.
struct TreeArena {
    void* blocks = nullptr;
    char* cursor = nullptr;
    int32_t remaining = 0;
    int32_t total = 0;
};
void swapPool(ScriptContext& context, TreeArena& arena);
// Drops what the arena holds but keeps its newest block's room for the next statement.
void emptyArena(TreeArena& arena);
// Hands the arena's blocks to the context's pool, to live as long as it: what the code keeps
// pointers to. The arena is then empty.
void keepArena(ScriptContext& context, TreeArena& arena);
void freeArena(TreeArena& arena);

// An error's report kept from the host, to hand it over later or drop it.
struct HeldReport {
    std::string message;
    int32_t position = 0;
};
void reportHeld(ScriptContext& context, const HeldReport& report);

// Formats the message, reports it to the host (message, then position) and throws.
[[noreturn]] void raiseScriptError(Errors code, ScriptContext& context, int32_t position,
                                   const char* argument1, const char* argument2);
[[noreturn]] void raiseScannerError(Errors code, ScriptContext& context, const char* text);
[[noreturn]] void raiseNodeError(Errors code, const SyntaxNode* node, const char* argument1,
                                 const char* argument2);
[[noreturn]] void raiseSyntaxError(ScriptContext& context, const char* expected);
// The heap ran out outside the pool: reports it to the host like an exhausted pool (code 44
// at position 0) without throwing, and returns the code.
Errors reportMemoryFull(ScriptContext& context) noexcept;
// The same for a run that has no context yet (or no more): the message of code 44 at
// position 0, of line 1 when there is a script.
void reportMemoryFullToHost(ICalculation* host, const char* script) noexcept;
// Makes the message that Memory Full falls back on when the heap has no room for its own:
// called by the entries before anything else, so that it is there when the heap runs out.
void prepareMemoryFullReport() noexcept;

// The formatted message of an error, " at line %d" included, as reported to the host.
// Exposed for callers that show errors themselves.
std::string formatScriptError(Errors code, const ScriptContext& context, int32_t position,
                              const char* argument1, const char* argument2);

int32_t lineOfPosition(int32_t position, const char* text);

// Pool text describing a token or node kind for messages; value may be null.
const char* describeToken(ScriptContext& context, TokenKind kind, const TokenValue* value);

// 0 when two names denote the same thing: ASCII letters compare without case, blanks are
// skipped except that trailing blanks on one side only make the texts differ.
int compareNames(const char* a, const char* b);
// True when the texts are the same but for the case of ASCII letters, blanks included.
bool equalsIgnoringCase(const char* text, const char* word);

// RAII bracket for recursive rules: raises MemoryFull at the position when too deep.
[[noreturn]] void raiseNestingTooDeep(ScriptContext& context, int32_t position);

// A level of a rule whose frames are larger than most weighs more than one.
class NestingGuard {
public:
    NestingGuard(ScriptContext& context, int32_t position, int32_t weight = 1)
        : context_(context), weight_(weight) {
        context_.nestingDepth += weight;
        if (context_.nestingDepth > kMaxNestingDepth) raiseNestingTooDeep(context_, position);
    }
    ~NestingGuard() { context_.nestingDepth -= weight_; }
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;

private:
    ScriptContext& context_;
    int32_t weight_;
};

#endif
