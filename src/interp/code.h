// The compiled form of a bound script: one array of instructions, run by one loop (vm.cpp).
//
// Operands are slots, each a CalcValue: a parameter entry's value, a constant of the code or a
// temporary of the code. An instruction names its slots by address, so reading an operand is
// one load. Temporaries belong to the code, which belongs to one context, which one thread
// runs at a time.
//
// Arithmetic, comparison and case instructions start generic and watch the kinds of value they
// meet: the first time both operands are integers (or numbers) the instruction rewrites itself
// into the form for that kind, whose guard sends any other kind back to the generic form, which
// may rewrite it again. The generic forms call the one set of type rules (operators.cpp).
//
// Conditions compile to jumps. A comparison has three outcomes (True, False, Unknown); it jumps
// when its outcome is in the instruction's mask and leaves the outcome for a JumpTruth that
// sends another outcome elsewhere.
#ifndef INTERP_CODE_H
#define INTERP_CODE_H

#include <array>
#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include "binding/parameter_table.h"
#include "frontend/syntax_node.h"
#include "platform/win_types.h"

// ORDER OP: the handlers in vm.cpp follow.
enum class Op : uint8_t {
    End,          // the end of the code
    Move,         // a := b, every field (copyValue)
    Store,        // a := b, every field, a an entry's value; a written
    Fresh,        // a := a new value (Null, quality 0, no attributes)
    Select,       // a := b as a SELECT's selector: kind, payload and record reference
    Raise,        // raise error sub (as Errors) at blame.first, with b's text: its token
    Add, Sub, Mul, Div,          // a := b op c, watching the kinds (sub: the operator's TokenKind)
    // The fast forms of + - * /, from FastFirst: with a right operand of any slot and then of a
    // constant (whose kind needs no guard), for each way of taking the result's attributes
    // (ResultMode), for each kind of operands (FastKind), the four operators; fastForm() names
    // one. Each guards its kinds (and a divisor not 0) and otherwise runs the generic form.
    FastFirst,
    FastLast = FastFirst + 2 * 3 * 5 * 4 - 1,
    // The accumulations, from FusedFirst: a lite fast form of two Integers, two Reals, an
    // Integer and a Real or a Real and an Integer whose next instruction adds its result to its
    // own left operand, or subtracts it, in place, as in S = S + I * 2; both in one dispatch,
    // the result left unwritten, as nothing else reads it. One form for each kind of the
    // accumulator (AccumulatedKind), right operand of a slot or a constant, and operator
    // (accumulatedForm() names one); each guards the fast form's kinds and the accumulator's.
    FusedFirst,
    FusedLast = FusedFirst + 5 * 2 * 4 - 1,  // 5 AccumulatedKinds
    Pow,          // a := b ^ c
    Concat,       // a := text of b followed by text of c
    Negate,       // a := -b
    NegateNum,    // Negate of a number, else generic
    QualityRead,  // a := b.STATUS, b.LEVEL or b.TIMESTAMP (sub: the node kind)
    ToInteger,    // a := b converted to Integer for a FOR bound
    SetQuality,   // a's status or level := b (sub: Qstatus or Qlevel); a written
    SetTime,      // a's timestamp := b read as a date; a written
    Jump,         // to target
    Compare,      // outcome of a against b (sub: CompareTest); jump to target if in mask
    CompareInt,   // Compare of two Integers, else generic: four forms, one per test (sub)
    CompareIntLast = CompareInt + 3,
    CompareReal,  // Compare of two Reals, else generic: four forms, one per test (sub)
    CompareRealLast = CompareReal + 3,
    CompareNum,   // Compare of two numbers, else generic
    IsNull,       // outcome of a IS NULL; jump to target if in mask
    JumpTruth,    // jump to target if the last outcome is in mask
    TruthSet,     // a's intValue := outcome sub (the running truth of an AND or OR chain)
    TruthJump,    // jump to target if a's intValue is in mask
    Case,         // jump to target when case value b (b and the slot after it for TO, sub To)
                  // matches selector a (mask 1: when it does not)
    CaseInt,      // Case with Integer selector and values, else generic
    CaseIntEq,    // CaseInt of CASE x, the common case value
    CaseText,     // Case with text selector and values, else generic
    CaseSwitch,   // of a SELECT whose case values are all Integer literals: an Integer a jumps
                  // to the clause of the first range it is in (target: the code's case table);
                  // any other kind goes on to the case tests
    ForPrep,      // start FOR over a from b to the ForLoop's bounds; jump to target if no pass
    ForLoop,      // step FOR of a by the slot after b up to b; jump to target while passes
                  // remain
    ForUp,        // ForLoop with a step above 0, as ForPrep found it
    ForDown,      // ForLoop with a step below 0
    Hook,         // a statement or value handed to objects or formulas (sub: node kind; target:
                  // its entry in the code's hook nodes)
};

// How a Compare tests: the primitive, whether its result is negated, in one byte.
enum CompareTest : uint8_t {
    TestEqual = 0,      // compareEqual(b, c)
    TestLessEqual = 1,  // compareLessEqual(b, c)
    TestNegated = 2,    // NOT of the primitive
};

// Outcome masks of jumps.
inline constexpr uint8_t kOnTrue = 1u << True;
inline constexpr uint8_t kOnFalse = 1u << False;
inline constexpr uint8_t kOnUnknown = 1u << Unknown;

// 28 bytes where pointers are 8, 16 where they are 4: packed to 4, as a jump's target takes
// the place of the third slot, which no instruction that jumps names.
//
// A jump names its target by index while the code is made, in arrays that grow, and by address
// once the code is in its place (compiler.cpp's linkJumps): taking a jump is then one load,
// which the next instruction's operands wait for.
#pragma pack(push, 4)
struct Instr {
    Op op;
    uint8_t sub;       // operator, test, case kind or quality kind
    uint8_t mask;      // outcomes that jump; for arithmetic: its ResultMode
    uint8_t right;     // arithmetic: what the right operand is (RightOperand)
    CalcValue* a;      // the result, marked written unless the result is lite; the first
                       // operand of a comparison, IS NULL or case test; a FOR's variable
    CalcValue* b;      // the first operand of an operator; the second of a comparison
    union {
        CalcValue* c;    // the second operand of an operator
        int32_t target;  // of an instruction that jumps (jumps()), while the code is made: its
                         // instruction index, -1 for none; of a Hook, its entry in the hook
                         // nodes
        Instr* jump;     // of an instruction that jumps, once linked: its target, null for none
    };
};
#pragma pack(pop)
static_assert(sizeof(Instr) == 4 + 3 * sizeof(void*), "an instruction is a word and three slots");

// The instructions whose target is a place in the code, by Op: compiling asks for each
// instruction it makes, and again as it resolves and links them.
inline constexpr auto kJumps = [] {
    std::array<bool, 256> jumping{};
    for (int op = static_cast<int>(Op::Compare); op <= static_cast<int>(Op::ForDown); ++op) {
        jumping[static_cast<size_t>(op)] =
            op != static_cast<int>(Op::TruthSet) && op != static_cast<int>(Op::CaseSwitch);
    }
    jumping[static_cast<size_t>(Op::Jump)] = true;
    return jumping;
}();
constexpr bool jumps(Op op) { return kJumps[static_cast<uint8_t>(op)]; }

// What an arithmetic instruction's right operand is, in its right: a constant, whose kind never
// changes, or a temporary made for it alone, which it may convert in place.
enum RightOperand : uint8_t { RightSlot = 0, RightConstant = 1, RightTemporary = 2 };

// How an arithmetic instruction's result takes the left operand's attributes, in its mask:
// every one (Full), only the record reference when the result is nothing but the right operand
// of another operator (Lite: it needs its kind, payload, level and record reference, and marks
// nothing written), or none at all when the result is the left operand itself (InPlace).
enum ResultMode : uint8_t { ModeFull = 0, ModeLite = 1, ModeInPlace = 2 };
// The operands a fast form takes: two Integers, two Reals, an Integer and a Real, a Real and an
// Integer, any other pair of numbers.
enum FastKind : uint8_t { KindInt = 0, KindRR, KindIR, KindRI, KindNum };
inline constexpr int kFastKinds = 5;

// The fast form of operator index (0 +, 1 -, 2 *, 3 /) for the kind and the mode, with a
// constant right operand or not.
constexpr Op fastForm(int mode, int kind, int operatorIndex, bool constantRight) {
    const int table = constantRight ? 3 : 0;
    return static_cast<Op>(static_cast<int>(Op::FastFirst) +
                           ((table + mode) * kFastKinds + kind) * 4 + operatorIndex);
}

// A fast form's parts, from its number after Op::FastFirst, as fastForm() puts them together.
struct FastFormParts {
    int operatorIndex;
    int kind;  // FastKind
    int mode;  // ResultMode
    bool constantRight;
};
constexpr FastFormParts fastFormParts(int index) {
    const int table = index / 4 / kFastKinds;
    return {index % 4, index / 4 % kFastKinds, table % 3, table >= 3};
}

// The kinds of an accumulation: the lite form's operands and the accumulator's. An Integer
// accumulator takes only an Integer result; a Real one any.
enum AccumulatedKind : uint8_t { AccIntInt = 0, AccIntReal, AccRR, AccIR, AccRI };

constexpr int fastKindOf(int accumulated) {
    return accumulated <= AccIntReal ? KindInt : accumulated - AccRR + KindRR;
}

// The accumulation of the lite fast form's operator index, with a constant right operand or
// not, for the kinds.
constexpr Op accumulatedForm(int accumulated, int operatorIndex, bool constantRight) {
    return static_cast<Op>(static_cast<int>(Op::FusedFirst) +
                           (accumulated * 2 + (constantRight ? 1 : 0)) * 4 + operatorIndex);
}

// An accumulation's parts, from its number after Op::FusedFirst, as accumulatedForm() puts
// them together.
struct AccumulationParts {
    int operatorIndex;
    bool constantRight;
    int accumulated;  // AccumulatedKind
};
constexpr AccumulationParts accumulationParts(int index) {
    return {index % 4, index / 4 % 2 != 0, index / 8};
}

// The lite fast form an accumulation does first, and runs by itself when a guard fails.
constexpr Op liteFormOf(Op accumulation) {
    const AccumulationParts parts = accumulationParts(static_cast<int>(accumulation) -
                                                      static_cast<int>(Op::FusedFirst));
    return fastForm(ModeLite, fastKindOf(parts.accumulated), parts.operatorIndex,
                    parts.constantRight);
}

// Where an instruction's errors are raised, as positions in the script's text: an operator's
// two operands (a negation's one), a comparison's two operands, a CASE test's selector, case
// value and TO bound, the expression of a conversion or of a quality write, the token of a
// Raise; 0 where there is none.
struct Blame {
    int32_t first;
    int32_t second;
    int32_t third;
};

// The blame of every instruction of a long script, packed, as it is read only when an error is
// raised: about two bytes an instruction instead of twelve. The instructions come in groups of
// kBlameGroup, each group starting at a byte offset of its own (groups); an instruction's
// first position is written as its difference from the one before in its group (the group's
// first whole), with a bit that says whether a third follows, then its second and third as
// their differences from its first (0 standing for none), each a variable-length number
// (blame_table.cpp).
inline constexpr size_t kBlameGroup = 16;
// A short script's blame is not packed (plain): it is small, and packing would cost its
// every first run.
struct BlameTable {
    const Blame* plain = nullptr;
    const uint8_t* bytes = nullptr;
    const uint32_t* groups = nullptr;
    size_t count = 0;
    Blame at(size_t index) const;
};

// Packs blame as the compiler emits it.
struct BlameWriter {
    std::vector<uint8_t> bytes;
    std::vector<uint32_t> groups;
    size_t count = 0;
    int32_t previous = 0;  // the first position of the instruction before, in its group
    void add(const Blame& blame);
    BlameTable table() const { return {nullptr, bytes.data(), groups.data(), count}; }
};

// A subexpression that the formula and object code evaluates when it comes to it, between its
// calls to the host: compiled out of line, just before its hook, which jumps over it. Its code
// leaves the value in its slot and ends at an End; a leaf has no code, its slot holds its value.
struct Fragment {
    const SyntaxNode* expression;
    union {
        int32_t start;  // while the code is made: the index of its first instruction, -1 for none
        Instr* code;    // once linked: its first instruction, null for none
    };
    CalcValue* value;
    bool temporary;  // the slot is the fragment's own temporary: its value may be taken
};

// What a hook hands to the formula and object code: the call, property or element, the value
// a write assigns, and the fragments of the subexpressions it evaluates (count of them from
// the code's first).
struct HookNodes {
    const SyntaxNode* node;
    const SyntaxNode* value;
    uint32_t firstFragment;
    uint32_t fragmentCount;
    BSTR formula;  // a formula call's formula name, made once for its every run; owned
};

// The Integers from low to high, and the clause of a SELECT they go to. Its instruction index
// while the code is made; its address once the code is in its place.
struct CaseRange {
    int32_t low;
    int32_t high;
    union {
        int32_t clause;
        Instr* body;
    };
};

// A CaseSwitch's ranges, in the order of the case tests, and where an Integer in none goes
// (the CASE ELSE, or the end).
struct CaseTable {
    const CaseRange* ranges;
    int32_t count;
    Instr* otherwise;
};

// Values that never move once made, in chunks carved from the context's pool that double in
// size: instructions hold their addresses, and a small script's few values take one small
// chunk. The pool owns the memory; destroy() runs the values' destructors before it goes.
class SlotStore {
public:
    size_t size() const { return count_; }
    CalcValue& operator[](size_t index) {
        for (Chunk* chunk = first_; chunk != nullptr; chunk = chunk->next) {
            if (index < chunk->size) return chunk->values[index];
            index -= chunk->size;
        }
        return last_->values[index];  // not reached: index < size()
    }
    // Raises MemoryFull when the pool is exhausted.
    CalcValue& add(ScriptContext& context) {
        if (count_ == capacity_) grow(context);
        return last_->values[last_->size - (capacity_ - count_++)];
    }
    void destroy() {
        for (Chunk* chunk = first_; chunk != nullptr; chunk = chunk->next) {
            for (size_t i = 0; i < chunk->size; ++i) chunk->values[i].~CalcValue();
        }
        first_ = last_ = nullptr;
        count_ = capacity_ = 0;
    }
    // Every value of the store, in use or not.
    template <typename Visit>
    void forEach(Visit visit) const {
        for (const Chunk* chunk = first_; chunk != nullptr; chunk = chunk->next) {
            for (size_t i = 0; i < chunk->size; ++i) visit(chunk->values[i]);
        }
    }

private:
    struct Chunk {
        Chunk* next;
        size_t size;
        CalcValue* values;
    };
    void grow(ScriptContext& context) {
        const size_t size = last_ == nullptr ? 4 : (last_->size < 1024 ? last_->size * 2 : 1024);
        auto* chunk = poolArray<Chunk>(1, context);
        CalcValue* values = poolArray<CalcValue>(size, context);
        for (size_t i = 0; i < size; ++i) new (&values[i]) CalcValue;
        *chunk = Chunk{nullptr, size, values};
        (last_ == nullptr ? first_ : last_->next) = chunk;
        last_ = chunk;
        capacity_ += size;
    }
    Chunk* first_ = nullptr;
    Chunk* last_ = nullptr;
    size_t count_ = 0;
    size_t capacity_ = 0;
};

// The code of a script, in its context's pool; a large script's instructions stay in the
// arrays they were made in, which it then owns.
struct CompiledScript {
    ScriptContext* context = nullptr;  // whose text the blame's positions are in
    Instr* code = nullptr;
    BlameTable blame;         // one per instruction
    size_t count = 0;         // instructions, End included
    HookNodes* hooks = nullptr;  // a Hook's target is its entry
    size_t hookCount = 0;
    Fragment* fragments = nullptr;  // the hooks', each hook's together
    CaseTable* caseTables = nullptr;  // a CaseSwitch's target is its entry
    std::vector<Instr> ownedCode;
    BlameWriter ownedBlame;
    SlotStore constants;
    SlotStore temps;
};

// Compiles the context's bound statement list; the code keeps pointers into the parameter
// table, which must outlive it.
CompiledScript* compileScript(ScriptContext& context);

// Compiles a script's top-level statements one at a time, as a long script is bound, into one
// code; a statement's tree may go once it is compiled, unless compile says the code points
// into it (its hooks). Raises as compileScript does; an unfinished script goes with the
// compiler.
class StatementCompiler {
public:
    StatementCompiler(ScriptContext& context, size_t expectedInstructions);
    ~StatementCompiler();
    StatementCompiler(const StatementCompiler&) = delete;
    StatementCompiler& operator=(const StatementCompiler&) = delete;
    // True when the code keeps pointers into the list's tree.
    bool compile(const SyntaxNode* list);
    CompiledScript* finish();

private:
    struct Session;
    Session* session_;
};
void releaseCompiledScript(CompiledScript* script);
// Frees the calling thread's working lists of the compiler, at the thread's or the module's end.
void releaseCompileLists();
// Runs the code once; raises on the first error.
void runCompiledScript(CompiledScript& script);
// Runs a hook's fragment, up to its End; raises on the first error.
void runFragment(CompiledScript& script, const Fragment& fragment);
// Drops the object references temporaries hold, after a run.
void clearTemporaries(CompiledScript& script);
// One line per instruction: index, instruction, its slots (entries by name, constants by value,
// temporaries as t0, t1, ...), its jump target and mask.
std::string disassemble(const ScriptContext& context, CompiledScript& script);

#endif
