// The compiler: one pass over the bound tree, emitting the code of code.h. Statement lists and
// the left spines of operator chains (a + b + c, a AND b AND c, ELSEIF chains) are walked in
// loops; only nesting recurses, and the parser bounds nesting.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>
#include <unordered_map>

#include "base/thread_scratch.h"
#include "com/bstr_text.h"
#include "interp/code.h"
#include "interp/interpreter.h"
#include "platform/ole_auto.h"

namespace {

// Where a condition goes for each outcome; fall is the label placed right after its code, to
// which no jump is needed.
struct Exits {
    int32_t onTrue;
    int32_t onFalse;
    int32_t onUnknown;
    int32_t fall;

    int32_t of(Truth outcome) const {
        return outcome == True ? onTrue : (outcome == False ? onFalse : onUnknown);
    }
};

// Constants met so far, by value: a short list searched in turn, which a script with many
// distinct constants trades for a hash table.
template <typename Key>
class ConstantIndex {
public:
    // The slot listed under key, or null.
    CalcValue* find(const Key& key) const {
        if (listed_ > kListed) {
            const auto found = table_->find(key);
            return found != table_->end() ? found->second : nullptr;
        }
        for (size_t i = 0; i < listed_; ++i) {
            if (list_[i].key == key) return list_[i].slot;
        }
        return nullptr;
    }
    // Lists slot under key, whose text (for texts) must last as long as the index.
    void add(const Key& key, CalcValue* slot) {
        if (listed_ < kListed) {
            list_[listed_++] = {key, slot};
            return;
        }
        if (listed_ == kListed) {
            table_ = std::make_unique<std::unordered_map<Key, CalcValue*>>();
            for (size_t i = 0; i < kListed; ++i) table_->emplace(list_[i].key, list_[i].slot);
            listed_ = kListed + 1;
        }
        table_->emplace(key, slot);
    }

private:
    static constexpr size_t kListed = 16;
    // Left unset until listed: every compilation makes three of these, most of them for a
    // handful of constants.
    struct Listed {
        Key key;
        CalcValue* slot;
    };
    Listed list_[kListed];
    size_t listed_ = 0;  // kListed + 1 once the table has taken over
    std::unique_ptr<std::unordered_map<Key, CalcValue*>> table_;  // made when it takes over
};

struct CaseTableMade {
    size_t first;
    int32_t count;
    int32_t otherwise;  // a label, then an instruction index
};

// The compiler's working lists, kept by each thread from one compilation to the next.
struct CompileLists {
    // The code as it is made; a script's own copy goes into its pool at the end.
    std::vector<Instr> code;
    // Blame as it is made; a long script's is packed (into packed) a statement at a time.
    std::vector<Blame> blame;
    BlameWriter packed;
    std::vector<HookNodes> hooks;
    std::vector<Fragment> fragments;
    std::vector<int32_t> labels;  // instruction index of each label, -1 until placed
    // The case tables' ranges, each table's together, and the tables, each by the index of its
    // first range and its label for an Integer in none.
    std::vector<CaseRange> caseRanges;
    std::vector<CaseTableMade> caseTables;
    // The spines of the chains being compiled (a stack, for chains within chains) and the nodes
    // of a search.
    std::vector<const SyntaxNode*> spines;
    std::vector<const SyntaxNode*> pending;
    // The subexpressions of the hooks being compiled, a stack like the spines.
    std::vector<const SyntaxNode*> subexpressions;

    void clear() {
        // A thread keeps room for the code of an ordinary script, not of the largest it met.
        constexpr size_t kKeptRoom = 1 << 13;
        if (code.capacity() > kKeptRoom || labels.capacity() > kKeptRoom) {
            std::vector<Instr>().swap(code);
            std::vector<Blame>().swap(blame);
            std::vector<int32_t>().swap(labels);
        }
        code.clear();
        blame.clear();
        packed = BlameWriter();
        hooks.clear();
        fragments.clear();
        labels.clear();
        caseRanges.clear();
        caseTables.clear();
        spines.clear();
        pending.clear();
        subexpressions.clear();
    }
};

struct State {
    State(ScriptContext& forContext, CompiledScript& into, CompileLists& lists)
        : context(forContext), script(into), code(lists.code), blame(lists.blame),
          packed(lists.packed),
          hooks(lists.hooks), fragments(lists.fragments), labels(lists.labels),
          caseRanges(lists.caseRanges), caseTables(lists.caseTables), spines(lists.spines),
          pending(lists.pending), subexpressions(lists.subexpressions) {}
    ScriptContext& context;
    CompiledScript& script;
    std::vector<Instr>& code;
    std::vector<Blame>& blame;  // of the instructions not yet packed
    BlameWriter& packed;
    std::vector<HookNodes>& hooks;
    std::vector<Fragment>& fragments;  // their starts by instruction index until linked
    std::vector<int32_t>& labels;  // instruction index of each label, -1 until placed
    std::vector<CaseRange>& caseRanges;  // their clauses' labels until resolved
    std::vector<CaseTableMade>& caseTables;
    size_t tempTop = 0;           // temporaries in use, a stack
    CalcValue* nullGood = nullptr;  // IF expression without ELSE whose condition fails
    CalcValue* null = nullptr;      // the literal NULL: a new value
    // One slot per distinct constant: scripts repeat the same few numbers and texts.
    ConstantIndex<int32_t> integers;
    ConstantIndex<uint64_t> reals;
    ConstantIndex<std::string_view> texts;
    // Working lists, shared so that compiling allocates nothing per statement.
    std::vector<const SyntaxNode*>& spines;
    std::vector<const SyntaxNode*>& pending;
    std::vector<const SyntaxNode*>& subexpressions;
};

// ---- emitting ----

int32_t positionOf(const SyntaxNode* node) { return node != nullptr ? node->position : 0; }

// Where the instruction's errors are raised (code.h, Blame), from the nodes it is emitted for:
// an operator, two compared operands, a selector and its case test, or the one node to blame.
Blame blameOf(State& s, Op op, const SyntaxNode* first, const SyntaxNode* second) {
    switch (op) {
    case Op::Add: case Op::Sub: case Op::Mul: case Op::Div: case Op::Pow: case Op::Concat:
        return {first->left->position, first->right->position, 0};
    case Op::Negate: return {first->left->position, 0, 0};
    case Op::Compare: return {first->position, second->position, 0};
    case Op::Case:
        return {first->position, second->left->position, positionOf(second->right)};
    case Op::Hook:  // the hook's own errors are raised at its nodes
        s.hooks.push_back(HookNodes{first, second, 0, 0, nullptr});
        s.code.back().target = static_cast<int32_t>(s.hooks.size() - 1);
        return {positionOf(first), 0, 0};
    default: return {positionOf(first), 0, 0};
    }
}

int32_t emit(State& s, Op op, CalcValue* a, CalcValue* b, CalcValue* c,
             const SyntaxNode* first, const SyntaxNode* second = nullptr) {
    Instr instr{};
    instr.op = op;
    instr.a = a;
    instr.b = b;
    if (jumps(op)) instr.target = -1; else instr.c = c;
    s.code.push_back(instr);
    s.blame.push_back(blameOf(s, op, first, second));
    return static_cast<int32_t>(s.code.size() - 1);
}

Instr& at(State& s, int32_t index) { return s.code[static_cast<size_t>(index)]; }

int32_t newLabel(State& s) {
    s.labels.push_back(-1);
    return static_cast<int32_t>(s.labels.size() - 1);
}

void place(State& s, int32_t label) {
    s.labels[static_cast<size_t>(label)] = static_cast<int32_t>(s.code.size());
}

void emitJump(State& s, int32_t label) {
    const int32_t jump = emit(s, Op::Jump, nullptr, nullptr, nullptr, nullptr);
    at(s, jump).target = label;
}

CalcValue* newTemp(State& s) {
    if (s.tempTop == s.script.temps.size()) s.script.temps.add(s.context);
    return &s.script.temps[s.tempTop++];
}

// Two temporaries side by side: a temporary that would end a chunk of the store is skipped.
CalcValue* newTempPair(State& s) {
    for (;;) {
        CalcValue* first = newTemp(s);
        CalcValue* second = newTemp(s);
        if (second == first + 1) return first;
        --s.tempTop;  // second starts the next chunk: it is the pair's first
    }
}

CalcValue* newConstant(State& s) { return &s.script.constants.add(s.context); }

// Two constants side by side, not listed by value: one that ends a chunk is left unused.
CalcValue* newConstantPair(State& s) {
    CalcValue* first = newConstant(s);
    for (;;) {
        CalcValue* second = newConstant(s);
        if (second == first + 1) return first;
        first = second;
    }
}

// The key a constant is listed under: its number, or a view of its own text, which lasts as
// long as the code, unlike the tree's.
template <typename Key>
Key listedKey(const Key& key, const CalcValue&) {
    return key;
}
std::string_view listedKey(const std::string_view&, const CalcValue& value) {
    return value.textValue;
}

// The constant listed under key, made on first use with its kind and payload.
template <typename Key, typename Fill>
CalcValue* constantIn(State& s, ConstantIndex<Key>& index, const Key& key, ValueType type,
                      Fill fill) {
    if (CalcValue* found = index.find(key)) return found;
    CalcValue* value = newConstant(s);
    value->type = type;
    fill(*value);
    markConstant(*value);
    index.add(listedKey(key, *value), value);
    return value;
}

CalcValue* integerConstant(State& s, int32_t number) {
    return constantIn(s, s.integers, number, Integer,
                      [number](CalcValue& value) { value.intValue = number; });
}

CalcValue* realConstant(State& s, double number) {
    uint64_t bits = 0;
    std::memcpy(&bits, &number, sizeof bits);
    return constantIn(s, s.reals, bits, Real,
                      [number](CalcValue& value) { value.realValue = number; });
}

CalcValue* textConstant(State& s, const char* text, int32_t length) {
    const std::string_view key(text, static_cast<size_t>(length));
    return constantIn(s, s.texts, key, Character,
                      [key](CalcValue& value) { value.textValue.assign(key); });
}

// The token the error names is described while compiling: the code keeps no tree to read.
void emitRaise(State& s, Errors code, uint8_t texts, const SyntaxNode* node) {
    const char* described = describeToken(s.context, node->kind, &node->value);
    CalcValue* text =
        textConstant(s, described, static_cast<int32_t>(std::strlen(described)));
    const int32_t raise = emit(s, Op::Raise, nullptr, text, nullptr, node);
    at(s, raise).sub = static_cast<uint8_t>(code);
    at(s, raise).mask = texts;
}

// ---- expressions ----

bool isSpineOperator(TokenKind kind) {
    switch (kind) {
    case Plus: case Minus: case Multiply: case Divide: case Power: case Concatenate: return true;
    default: return false;
    }
}

bool isReference(const SyntaxNode* node) {
    return node->kind == Name || node->kind == Colon || node->kind == TimeShift;
}

bool qualityKeyword(TokenKind kind, int32_t& code) {
    switch (kind) {
    case Qstatus_Iinitial: code = kStatusInitial; return true;
    case Qstatus_Good: code = kStatusGood; return true;
    case Qstatus_No_Status: code = kStatusNoStatus; return true;
    case Qstatus_Suspect: code = kStatusSuspect; return true;
    case Qstatus_Clamped_Hi: code = kStatusClampedHi; return true;
    case Qstatus_Clamped_Lo: code = kStatusClampedLo; return true;
    case Qstatus_Bad: code = kStatusBad; return true;
    case Qstatus_No_Field: code = kStatusNoField; return true;
    case Qlevel_Good: code = kLevelGood; return true;
    case Qlevel_No_Level: code = kLevelNoLevel; return true;
    case Qlevel_Suspect: code = kLevelSuspect; return true;
    case Qlevel_Bad: code = kLevelBad; return true;
    default: return false;
    }
}

CalcValue* nullConstant(State& s) {
    if (s.null == nullptr) s.null = newConstant(s);  // a new value is Null already
    return s.null;
}

// The slot of a leaf's value, or null when the node is not a leaf. A sign before a number is
// folded into it: negating a constant gives the constant of the opposite number.
CalcValue* leafSlot(State& s, const SyntaxNode* node) {
    int32_t code = 0;
    switch (node->kind) {
    case Negate:
        if (node->left->kind == Int_Const) {
            const auto number = static_cast<uint32_t>(node->left->value.integer);
            return integerConstant(s, static_cast<int32_t>(0u - number));
        }
        if (node->left->kind == Real_Const) return realConstant(s, -*node->left->value.real);
        return nullptr;
    case Int_Const: return integerConstant(s, node->value.integer);
    case Real_Const: return realConstant(s, *node->value.real);
    case Char_Const: return textConstant(s, node->value.text, node->length);
    case Null: return nullConstant(s);
    case Name: case Colon: case TimeShift:
        if (node->parameter == nullptr) return nullConstant(s);
        return &node->parameter->value;
    default:
        if (qualityKeyword(node->kind, code)) return integerConstant(s, code);
        return nullptr;
    }
}

// A constant, a sign before a number, a quality keyword or NULL: a slot that no run changes.
// The leaves leafSlot makes constants of, told without looking their constants up.
bool isLiteral(const SyntaxNode* node) {
    int32_t code = 0;
    switch (node->kind) {
    case Int_Const: case Real_Const: case Char_Const: case Null: return true;
    case Negate: return node->left->kind == Int_Const || node->left->kind == Real_Const;
    default: return qualityKeyword(node->kind, code);
    }
}

// True when the subtree names the entry anywhere, calls included: an operand computed after
// the entry has been written in place must not read it.
bool mentionsEntry(State& s, const SyntaxNode* root, const ParameterEntry* entry) {
    if (isReference(root)) return root->parameter == entry;
    if (root->left == nullptr && root->right == nullptr && root->third == nullptr) return false;
    std::vector<const SyntaxNode*>& pending = s.pending;
    pending.assign(1, root);
    while (!pending.empty()) {
        const SyntaxNode* node = pending.back();
        pending.pop_back();
        if (isReference(node) && node->parameter == entry) return true;
        for (const SyntaxNode* link : {node->left, node->right, node->third}) {
            if (link != nullptr) pending.push_back(link);
        }
    }
    return false;
}

CalcValue* produce(State& s, const SyntaxNode* node, CalcValue* into, ParameterEntry* entry,
                   bool lite);
void valueInto(State& s, const SyntaxNode* node, CalcValue* into, ParameterEntry* entry);
void condition(State& s, const SyntaxNode* node, const Exits& exits);

// The slot holding the node's value: a leaf's own slot, or a new temporary.
CalcValue* operand(State& s, const SyntaxNode* node, bool lite) {
    return produce(s, node, nullptr, nullptr, lite);
}

Op arithmeticOp(TokenKind kind) {
    switch (kind) {
    case Plus: return Op::Add;
    case Minus: return Op::Sub;
    case Multiply: return Op::Mul;
    case Divide: return Op::Div;
    case Power: return Op::Pow;
    default: return Op::Concat;
    }
}

// A left-deep chain of two-operand operators, taken bottom up: the bottom operand, then for
// each operator its right operand and the operation. The result lands in into, or in a new
// temporary. Partial results go into into as well, except where into is an entry's value that
// a right operand reads: they then go into a temporary, and the last operation writes the
// entry, or, when its right operand is the entry itself, a store does.
CalcValue* chain(State& s, const SyntaxNode* top, CalcValue* into, ParameterEntry* entry,
                 bool lite) {
    // This chain's spine sits on top of the shared stack, above the chains that contain it.
    const size_t base = s.spines.size();
    const SyntaxNode* bottom = top;
    for (; isSpineOperator(bottom->kind); bottom = bottom->left) s.spines.push_back(bottom);
    const size_t count = s.spines.size() - base;
    if (into == nullptr) into = newTemp(s);
    bool inPlace = true;
    for (size_t i = 0; entry != nullptr && inPlace && i < count; ++i) {
        inPlace = !mentionsEntry(s, s.spines[base + i]->right, entry);
    }
    CalcValue* work = inPlace ? into : newTemp(s);
    const size_t mark = s.tempTop;
    CalcValue* accumulated = operand(s, bottom, lite);
    for (size_t i = count; i-- > 0;) {
        const SyntaxNode* node = s.spines[base + i];
        CalcValue* right = operand(s, node->right, true);
        CalcValue* result = i == 0 && right != into ? into : work;
        const int32_t index = emit(s, arithmeticOp(node->kind), result, accumulated, right, node);
        at(s, index).sub = static_cast<uint8_t>(node->kind);
        at(s, index).mask = result == accumulated ? ModeInPlace : (lite ? ModeLite : ModeFull);
        at(s, index).right = isLiteral(node->right)     ? RightConstant
                             : isReference(node->right) ? RightSlot
                                                        : RightTemporary;
        accumulated = result;
        s.tempTop = mark;
    }
    s.spines.resize(base);
    if (accumulated != into) {
        emit(s, entry != nullptr ? Op::Store : Op::Move, into, accumulated, nullptr, top);
    }
    return into;
}

// The node's value into the slot: moved there when it stands elsewhere, and stored when the
// slot is an entry's (a name assigned to itself included, which only marks it written).
void valueInto(State& s, const SyntaxNode* node, CalcValue* into, ParameterEntry* entry) {
    CalcValue* result = produce(s, node, into, entry, false);
    if (result == into && !(entry != nullptr && isReference(node))) return;
    emit(s, entry != nullptr ? Op::Store : Op::Move, into, result, nullptr, node);
}

CalcValue* ifExpression(State& s, const SyntaxNode* node, CalcValue* into, ParameterEntry* entry) {
    const int32_t thenLabel = newLabel(s), elseLabel = newLabel(s), end = newLabel(s);
    condition(s, node->left, Exits{thenLabel, elseLabel, elseLabel, thenLabel});
    place(s, thenLabel);
    auto branch = [&](const SyntaxNode* value) {
        const size_t mark = s.tempTop;
        valueInto(s, value, into, entry);
        s.tempTop = mark;
    };
    branch(node->right);
    emitJump(s, end);
    place(s, elseLabel);
    if (node->third != nullptr) {
        branch(node->third);
    } else {
        if (s.nullGood == nullptr) {
            s.nullGood = newConstant(s);
            s.nullGood->level = kLevelGood;
            setStatus(*s.nullGood, kStatusGood);
        }
        emit(s, entry != nullptr ? Op::Store : Op::Move, into, s.nullGood, nullptr, node);
    }
    place(s, end);
    return into;
}

// ---- hooks ----

// The arguments of a call or member that its code evaluates: a formula's only when they are
// passed in, a named one's expression being the right of its :=.
void pushArguments(std::vector<const SyntaxNode*>& out, const SyntaxNode* list, bool formula,
                   bool named) {
    for (const SyntaxNode* link = list; link != nullptr; link = link->right) {
        const SyntaxNode* argument = link->left;
        if (argument == nullptr) continue;
        if (formula) {
            if (link->kind != Input_Token && link->kind != Input_Output_Token) continue;
            if (named) argument = argument->right;
        }
        if (argument != nullptr) out.push_back(argument);
    }
}

// What a hook's code evaluates: the value a write assigns, the object or element worked on and
// the arguments passed.
void gatherSubexpressions(std::vector<const SyntaxNode*>& out, const SyntaxNode* node,
                          const SyntaxNode* value) {
    if (value != nullptr) out.push_back(value);
    switch (node->kind) {
    case Index:
        out.push_back(node->left);
        out.push_back(node->right);
        return;
    case Property_Tok:
        out.push_back(node->left);
        return pushArguments(out, node->right, false, false);
    case Function_Call: return pushArguments(out, node->right, true, false);
    case Named_Call: return pushArguments(out, node->right, true, true);
    default: return;
    }
}

// The fragments of what the hook evaluates, jumped over, then the hook. Each fragment's value
// stays in a temporary of its own until the hook's code takes it, while the others run after
// it; result, when given, is where the hook leaves a value.
void emitHook(State& s, TokenKind kind, const SyntaxNode* node, const SyntaxNode* value,
              CalcValue* result) {
    std::vector<const SyntaxNode*>& pending = s.subexpressions;
    const size_t base = pending.size();
    gatherSubexpressions(pending, node, value);
    const size_t count = pending.size() - base;
    const auto first = static_cast<uint32_t>(s.fragments.size());
    if (count > 0) {
        const int32_t over = newLabel(s);
        emitJump(s, over);
        const size_t mark = s.tempTop;
        for (size_t i = 0; i < count; ++i) {
            const SyntaxNode* expression = pending[base + i];
            CalcValue* leaf = leafSlot(s, expression);
            Fragment fragment{};
            fragment.expression = expression;
            fragment.start = -1;
            fragment.value = leaf != nullptr ? leaf : newTemp(s);
            fragment.temporary = leaf == nullptr;
            s.fragments.push_back(fragment);
        }
        // By index: the fragments of the hooks inside these grow the list.
        for (size_t i = 0; i < count; ++i) {
            if (!s.fragments[first + i].temporary) continue;
            const size_t inner = s.tempTop;
            const auto start = static_cast<int32_t>(s.code.size());
            valueInto(s, pending[base + i], s.fragments[first + i].value, nullptr);
            emit(s, Op::End, nullptr, nullptr, nullptr, nullptr);
            s.fragments[first + i].start = start;
            s.tempTop = inner;
        }
        s.tempTop = mark;
        place(s, over);
    }
    pending.resize(base);
    const int32_t hook = emit(s, Op::Hook, result, nullptr, nullptr, node, value);
    at(s, hook).sub = static_cast<uint8_t>(kind);
    s.hooks.back().firstFragment = first;
    s.hooks.back().fragmentCount = static_cast<uint32_t>(count);
}

// A value handed to objects or formulas: into a new value, never into an entry, since the
// call may read the entry.
CalcValue* hookValue(State& s, const SyntaxNode* node) {
    CalcValue* result = newTemp(s);
    emitHook(s, node->kind, node, nullptr, result);
    return result;
}

// Compiles the node's value. into, when given, is where the caller wants it; the result may be
// another slot (a leaf's own), which the caller then copies. entry is into's entry, if any:
// operands that read it keep a chain from writing into it in place, and a copy into it is a
// Store.
CalcValue* produce(State& s, const SyntaxNode* node, CalcValue* into, ParameterEntry* entry,
                   bool lite) {
    if (CalcValue* leaf = leafSlot(s, node)) return leaf;
    if (isSpineOperator(node->kind)) return chain(s, node, into, entry, lite);
    switch (node->kind) {
    case Qstatus: case Qlevel: case Timestamp: case Negate: {
        CalcValue* result = into != nullptr ? into : newTemp(s);
        const size_t mark = s.tempTop;
        CalcValue* source = operand(s, node->left, false);
        s.tempTop = mark;
        const Op op = node->kind == Negate ? Op::Negate : Op::QualityRead;
        const int32_t index = emit(s, op, result, source, nullptr, node);
        at(s, index).sub = static_cast<uint8_t>(node->kind);
        at(s, index).mask = lite ? ModeLite : ModeFull;  // for a negated number
        return result;
    }
    case If_Exp:
        if (into == nullptr) return ifExpression(s, node, newTemp(s), nullptr);
        return ifExpression(s, node, into, entry);
    case Index: case Function_Call: case Named_Call: case Property_Tok: return hookValue(s, node);
    default: {
        emitRaise(s, InvalidValueExpression, 0, node);
        return into != nullptr ? into : newTemp(s);
    }
    }
}

// The node's value into the entry, written.
void assignValue(State& s, const SyntaxNode* expression, ParameterEntry* entry) {
    const size_t mark = s.tempTop;
    valueInto(s, expression, &entry->value, entry);
    s.tempTop = mark;
}

// ---- conditions ----

// The jumps that send each possible outcome to its exit, the first group carried by the
// instruction that made the outcome (first), the others by JumpTruth, or TruthJump when the
// outcome stands in a register.
void jumpOnOutcomes(State& s, const Exits& exits, uint8_t possible, int32_t first,
                    CalcValue* reg) {
    const Truth outcomes[] = {True, False, Unknown};
    uint8_t done = 0;
    for (Truth outcome : outcomes) {
        const auto bit = static_cast<uint8_t>(1u << outcome);
        if ((possible & bit) == 0 || (done & bit) != 0) continue;
        const int32_t label = exits.of(outcome);
        uint8_t group = 0;
        for (Truth other : outcomes) {
            const auto otherBit = static_cast<uint8_t>(1u << other);
            if ((possible & otherBit) != 0 && exits.of(other) == label) group |= otherBit;
        }
        done |= group;
        if (label == exits.fall) continue;
        int32_t index = first;
        if (index < 0) {
            index = emit(s, reg != nullptr ? Op::TruthJump : Op::JumpTruth, reg, nullptr, nullptr,
                         nullptr);
        }
        first = -1;
        at(s, index).mask = group;
        at(s, index).target = label;
    }
}

void comparison(State& s, const SyntaxNode* node, const Exits& exits) {
    const bool swapped = node->kind == Greater_Equal || node->kind == Less;
    const SyntaxNode* firstNode = swapped ? node->right : node->left;
    const SyntaxNode* secondNode = swapped ? node->left : node->right;
    const size_t mark = s.tempTop;
    CalcValue* a = operand(s, firstNode, true);
    CalcValue* b = operand(s, secondNode, true);
    const int32_t index = emit(s, Op::Compare, a, b, nullptr, firstNode, secondNode);
    uint8_t test = node->kind == Equal || node->kind == Not_Equal ? TestEqual : TestLessEqual;
    if (node->kind == Not_Equal || node->kind == Less || node->kind == Greater) test |= TestNegated;
    at(s, index).sub = test;
    s.tempTop = mark;
    jumpOnOutcomes(s, exits, kOnTrue | kOnFalse | kOnUnknown, index, nullptr);
}

// A comparison or IS NULL, under any NOTs: a term whose code a chain may make twice.
bool isLeafCondition(const SyntaxNode* node) {
    while (node != nullptr && node->kind == Not) node = node->left;
    if (node == nullptr) return false;
    switch (node->kind) {
    case Equal: case Not_Equal: case Less_Equal: case Greater_Equal: case Less: case Greater:
    case Is_Null:
        return true;
    default: return false;
    }
}

// A chain of leaf terms keeps its running truth in where its code is: the terms are made once
// for while no term has been Unknown and once more for after one has, which the first Unknown
// jumps into. A term's deciding outcome leaves the chain either way; the last term's other
// outcome leaves it with the chain's outcome, or Unknown in the second making.
void leafChain(State& s, size_t base, size_t count, Truth decisive, const Exits& exits) {
    const Truth otherwise = decisive == False ? True : False;
    auto termExits = [&](int32_t onwards, int32_t unknown, int32_t fall) {
        Exits term{onwards, onwards, unknown, fall};
        if (decisive == False) term.onFalse = exits.onFalse; else term.onTrue = exits.onTrue;
        return term;
    };
    // unknownStart[k]: the second making of the k-th term in evaluation order, from 1.
    const size_t labels = s.labels.size();
    for (size_t k = 0; k < count; ++k) newLabel(s);
    auto unknownStart = [&](size_t k) { return static_cast<int32_t>(labels + k); };
    for (size_t k = 0; k < count; ++k) {  // while every term so far held
        const SyntaxNode* term = s.spines[base + count - 1 - k];
        const bool last = k + 1 == count;
        // The term's own jump takes the common outcome onwards, past the jumps of the others:
        // nothing falls through.
        const int32_t next = newLabel(s), none = newLabel(s);
        const int32_t onwards = last ? exits.of(otherwise) : next;
        const int32_t unknown = last ? exits.onUnknown : unknownStart(k + 1);
        condition(s, term, termExits(onwards, unknown, none));
        place(s, none);
        place(s, next);
    }
    for (size_t k = 1; k < count; ++k) {  // after an Unknown
        const SyntaxNode* term = s.spines[base + count - 1 - k];
        const bool last = k + 1 == count;
        place(s, unknownStart(k));
        const int32_t onwards = last ? exits.onUnknown : unknownStart(k + 1);
        condition(s, term, termExits(onwards, onwards, last ? exits.fall : unknownStart(k + 1)));
    }
}

// a AND b AND c (or OR): the terms in order; the first False (True for OR) decides, otherwise
// any Unknown makes the whole Unknown. The running truth stands in a temporary, unless every
// term is a leaf.
void logicalChain(State& s, const SyntaxNode* top, const Exits& exits) {
    const TokenKind kind = top->kind;
    // The terms sit on top of the shared stack, like a chain's spine.
    const size_t base = s.spines.size();
    const SyntaxNode* node = top;
    for (; node->kind == kind; node = node->left) s.spines.push_back(node->right);
    s.spines.push_back(node);
    const size_t count = s.spines.size() - base;
    const Truth decisive = kind == And ? False : True;
    const Truth otherwise = kind == And ? True : False;
    bool leaves = true;
    for (size_t i = 0; leaves && i < count; ++i) leaves = isLeafCondition(s.spines[base + i]);
    if (leaves) {
        leafChain(s, base, count, decisive, exits);
        s.spines.resize(base);
        return;
    }
    CalcValue* running = newTemp(s);
    const int32_t init = emit(s, Op::TruthSet, running, nullptr, nullptr, nullptr);
    at(s, init).sub = static_cast<uint8_t>(otherwise);
    for (size_t i = count; i-- > 0;) {
        const int32_t next = newLabel(s), mark = newLabel(s);
        Exits term{next, next, mark, mark};
        if (decisive == False) term.onFalse = exits.onFalse; else term.onTrue = exits.onTrue;
        condition(s, s.spines[base + i], term);
        place(s, mark);
        const int32_t unknown = emit(s, Op::TruthSet, running, nullptr, nullptr, nullptr);
        at(s, unknown).sub = static_cast<uint8_t>(Unknown);
        place(s, next);
    }
    s.spines.resize(base);
    const uint8_t possible = static_cast<uint8_t>((1u << otherwise) | kOnUnknown);
    jumpOnOutcomes(s, exits, possible, -1, running);
}

void condition(State& s, const SyntaxNode* node, const Exits& exits) {
    if (node == nullptr) return jumpOnOutcomes(s, exits, kOnTrue, -1, nullptr);
    switch (node->kind) {
    case Equal: case Not_Equal: case Less_Equal: case Greater_Equal: case Less: case Greater:
        return comparison(s, node, exits);
    case Is_Null: {
        const size_t mark = s.tempTop;
        CalcValue* value = operand(s, node->left, true);
        s.tempTop = mark;
        const int32_t index = emit(s, Op::IsNull, value, nullptr, nullptr, node);
        return jumpOnOutcomes(s, exits, kOnTrue | kOnFalse, index, nullptr);
    }
    case Not:
        return condition(s, node->left, Exits{exits.onFalse, exits.onTrue, exits.onUnknown,
                                              exits.fall});
    case And: case Or: {
        const size_t mark = s.tempTop;
        logicalChain(s, node, exits);
        s.tempTop = mark;
        return;
    }
    default: return emitRaise(s, InvalidCondition, 0, node);
    }
}

// ---- statements ----

void statements(State& s, const SyntaxNode* list);

bool isParameterTarget(const SyntaxNode* node) {
    return node->kind == Name || node->kind == Colon;
}

void emitHookStatement(State& s, TokenKind kind, const SyntaxNode* node,
                       const SyntaxNode* value) {
    emitHook(s, kind, node, value, nullptr);
}

void assignment(State& s, const SyntaxNode* node) {
    const SyntaxNode* target = node->left;
    const SyntaxNode* expression = node->right;
    if (target == nullptr) return;
    switch (target->kind) {
    case Name: case Colon: return assignValue(s, expression, target->parameter);
    case Property_Tok: case Index:
        // The write itself marks the statement: sub is Assign, the target is the node.
        return emitHookStatement(s, Assign, target, expression);
    case Qstatus: case Qlevel: case Timestamp: {
        if (!isParameterTarget(target->left)) return;
        const size_t mark = s.tempTop;
        CalcValue* value = operand(s, expression, target->kind == Timestamp ? false : true);
        const Op op = target->kind == Timestamp ? Op::SetTime : Op::SetQuality;
        const int32_t index =
            emit(s, op, &target->left->parameter->value, value, nullptr, expression);
        at(s, index).sub = static_cast<uint8_t>(target->kind);
        s.tempTop = mark;
        return;
    }
    default: return emitRaise(s, Expecting, 1, target);
    }
}

void ifStatement(State& s, const SyntaxNode* node) {
    const int32_t end = newLabel(s);
    for (;;) {
        const int32_t thenLabel = newLabel(s), elseLabel = newLabel(s);
        condition(s, node->left, Exits{thenLabel, elseLabel, elseLabel, thenLabel});
        place(s, thenLabel);
        statements(s, node->right);
        const SyntaxNode* otherwise = node->third;
        if (otherwise == nullptr) {
            place(s, elseLabel);
            break;
        }
        emitJump(s, end);
        place(s, elseLabel);
        if (otherwise->kind != If) {
            statements(s, otherwise);
            break;
        }
        node = otherwise;  // ELSEIF
    }
    place(s, end);
}

// A FOR bound: evaluated into its temporary and made an Integer there.
void forBound(State& s, const SyntaxNode* node, CalcValue* bound) {
    CalcValue* value = produce(s, node, bound, nullptr, false);
    emit(s, Op::ToInteger, bound, value, nullptr, node);
}

// The end bound and the step stand side by side, so that the loop's instructions name both
// with one slot.
void forStatement(State& s, const SyntaxNode* node) {
    const SyntaxNode* header = node->left;
    const size_t mark = s.tempTop;
    CalcValue* start = newTemp(s);
    CalcValue* bounds = newTempPair(s);
    forBound(s, header->right, start);
    forBound(s, header->third, bounds);
    if (node->right != nullptr) {
        forBound(s, node->right, bounds + 1);
    } else {
        emit(s, Op::Move, bounds + 1, integerConstant(s, 1), nullptr, node);
    }
    ParameterEntry* variable = header->left->parameter;
    if (variable != nullptr) {
        const int32_t body = newLabel(s), exit = newLabel(s);
        const int32_t prep = emit(s, Op::ForPrep, &variable->value, start, nullptr, node);
        at(s, prep).target = exit;
        place(s, body);
        statements(s, node->third);
        const int32_t loop = emit(s, Op::ForLoop, &variable->value, bounds, nullptr, node);
        at(s, loop).target = body;
        place(s, exit);
    }
    s.tempTop = mark;
}

// DO WHILE c / DO UNTIL c, tested before the body (the test is placed after it, reached by a
// jump at the start) or after it.
void doLoop(State& s, const SyntaxNode* node) {
    const bool until = node->kind == Until;
    const int32_t body = newLabel(s), test = newLabel(s), exit = newLabel(s);
    const SyntaxNode* before = node->left;
    if (before != nullptr) emitJump(s, test);
    place(s, body);
    statements(s, node->right);
    place(s, test);
    const Exits exits = until ? Exits{exit, body, body, exit} : Exits{body, exit, exit, exit};
    condition(s, before != nullptr ? before : node->third, exits);
    place(s, exit);
}

bool isCaseTest(TokenKind kind) {
    switch (kind) {
    case Equal: case Not_Equal: case Less: case Less_Equal: case Greater: case Greater_Equal:
    case To:
        return true;
    default: return false;
    }
}

// The bounds of a CASE a TO b, side by side so that the case test names them with one slot:
// two constants of their own for literals, else copies made in a pair of temporaries before
// the test (which compares copies anyway).
CalcValue* rangeBounds(State& s, const SyntaxNode* test) {
    if (isLiteral(test->left) && isLiteral(test->right)) {
        const CalcValue* low = leafSlot(s, test->left);
        const CalcValue* high = leafSlot(s, test->right);
        CalcValue* bounds = newConstantPair(s);
        copyValue(bounds[0], *low);
        copyValue(bounds[1], *high);
        return bounds;
    }
    CalcValue* bounds = newTempPair(s);
    valueInto(s, test->left, bounds, nullptr);
    valueInto(s, test->right, bounds + 1, nullptr);
    return bounds;
}

// Up to this many ranges, a SELECT of Integer literals has a case table.
constexpr size_t kCaseRanges = 32;

// The Integer literal's number; false for any other node.
bool integerLiteral(State& s, const SyntaxNode* node, int32_t& number) {
    if (!isLiteral(node)) return false;
    const CalcValue* slot = leafSlot(s, node);
    if (slot->type != Integer) return false;
    number = slot->intValue;
    return true;
}

// Adds the ranges of the Integers that a case test of Integer literals matches, as the case
// tests compare two Integers; false for any other test. A range that holds nothing (a TO whose
// low bound is above its high one) is left out: no selector is in it.
bool addCaseRanges(State& s, const SyntaxNode* test, int32_t clause) {
    int64_t x = 0, y = 0;
    int32_t number = 0;
    if (!integerLiteral(s, test->left, number)) return false;
    x = number;
    auto add = [&s, clause](int64_t low, int64_t high) {
        if (low > high) return;
        CaseRange range{static_cast<int32_t>(low), static_cast<int32_t>(high), {}};
        range.clause = clause;
        s.caseRanges.push_back(range);
    };
    switch (test->kind) {
    case Equal: add(x, x); return true;
    case To:
        if (!integerLiteral(s, test->right, number)) return false;
        y = number;
        add(x, y);
        return true;
    case Less_Equal: add(INT32_MIN, x); return true;
    case Less: add(INT32_MIN, x - 1); return true;
    case Greater_Equal: add(x, INT32_MAX); return true;
    case Greater: add(x + 1, INT32_MAX); return true;
    case Not_Equal:
        add(INT32_MIN, x - 1);
        add(x + 1, INT32_MAX);
        return true;
    default: return false;
    }
}

// A SELECT whose case values are all Integer literals starts with a CaseSwitch of the
// selector's value, which takes an Integer straight to its clause; the case tests after it
// are for any other kind. The labels of the clauses' bodies come one after another from the
// one answered; -1 when the SELECT has no table.
int32_t caseTable(State& s, const SyntaxNode* node, CalcValue* value, int32_t otherwise) {
    const size_t first = s.caseRanges.size();
    const auto firstBody = static_cast<int32_t>(s.labels.size());
    int32_t clauses = 0;
    for (const SyntaxNode* clause = node->right; clause != nullptr && clause->kind != Else;
         clause = clause->third, ++clauses) {
        for (const SyntaxNode* test = clause->left; test != nullptr; test = test->third) {
            if (addCaseRanges(s, test, firstBody + clauses) &&
                s.caseRanges.size() - first <= kCaseRanges) {
                continue;
            }
            s.caseRanges.resize(first);
            return -1;
        }
    }
    const size_t count = s.caseRanges.size() - first;
    if (clauses == 0) return -1;
    for (int32_t i = 0; i < clauses; ++i) newLabel(s);
    s.caseTables.push_back(CaseTableMade{first, static_cast<int32_t>(count), otherwise});
    const int32_t index = emit(s, Op::CaseSwitch, value, nullptr, nullptr, node->left);
    at(s, index).target = static_cast<int32_t>(s.caseTables.size() - 1);
    return firstBody;
}

// True when every case value is a text literal: no case test then converts the selector
// (a number or a date converts the text, two texts compare as they are), which the tests may
// read where it is, without a copy.
bool textCasesOnly(const SyntaxNode* node) {
    for (const SyntaxNode* clause = node->right; clause != nullptr && clause->kind != Else;
         clause = clause->third) {
        for (const SyntaxNode* test = clause->left; test != nullptr; test = test->third) {
            if (!isCaseTest(test->kind) || test->left->kind != Char_Const) return false;
            if (test->kind == To && test->right->kind != Char_Const) return false;
        }
    }
    return true;
}

void selectStatement(State& s, const SyntaxNode* node) {
    const size_t mark = s.tempTop;
    CalcValue* selector = newTemp(s);
    CalcValue* value = produce(s, node->left, selector, nullptr, false);
    const int32_t end = newLabel(s), otherwise = newLabel(s);
    const int32_t firstBody = caseTable(s, node, value, otherwise);
    if (firstBody < 0 && textCasesOnly(node)) {
        selector = value;
    } else if (value != selector) {
        emit(s, Op::Select, selector, value, nullptr, node->left);
    }
    int32_t clauseIndex = 0;
    const SyntaxNode* clause = node->right;
    for (; clause != nullptr && clause->kind != Else; clause = clause->third) {
        const int32_t body = firstBody >= 0 ? firstBody + clauseIndex++ : newLabel(s);
        const int32_t next = newLabel(s);
        for (const SyntaxNode* test = clause->left; test != nullptr; test = test->third) {
            if (!isCaseTest(test->kind)) {
                emitRaise(s, Expecting, 2, node->left);
                continue;
            }
            const size_t valueMark = s.tempTop;
            CalcValue* low = test->kind == To ? rangeBounds(s, test) : operand(s, test->left, true);
            const int32_t index = emit(s, Op::Case, selector, low, nullptr, node->left, test);
            at(s, index).sub = static_cast<uint8_t>(test->kind);
            // The clause's last value skips the body when it fails; the others enter it when
            // they match.
            const bool last = test->third == nullptr;
            at(s, index).target = last ? next : body;
            at(s, index).mask = last ? 1 : 0;
            s.tempTop = valueMark;
        }
        place(s, body);
        statements(s, clause->right);
        emitJump(s, end);
        place(s, next);
    }
    place(s, otherwise);
    if (clause != nullptr) statements(s, clause->right);  // the CASE ELSE
    place(s, end);
    s.tempTop = mark;
}

void statement(State& s, const SyntaxNode* node) {
    switch (node->kind) {
    case Assign: return assignment(s, node);
    case If: return ifStatement(s, node);
    case For: return forStatement(s, node);
    case While: case Until: return doLoop(s, node);
    case Select: return selectStatement(s, node);
    case Function_Call: case Named_Call: case Property_Tok:
        return emitHookStatement(s, node->kind, node, nullptr);
    default: return;
    }
}

void statements(State& s, const SyntaxNode* list) {
    NestingGuard depth(s.context, list != nullptr ? list->position : 0);
    for (const SyntaxNode* node = list; node != nullptr;
         node = node->kind == Comma ? node->right : nullptr) {
        statement(s, node->kind == Comma ? node->left : node);
    }
}

// Jumps to a jump go straight to where it leads (the end of a nested block to the end of the
// block around it); a chain is followed a bounded number of steps.
int32_t finalTarget(const std::vector<Instr>& code, int32_t target) {
    for (int steps = 0; steps < 8 && code[static_cast<size_t>(target)].op == Op::Jump; ++steps) {
        target = code[static_cast<size_t>(target)].target;
    }
    return target;
}

// An instruction that jumps to a label; a comparison whose every outcome falls through has
// none (-1).
bool hasLabel(const Instr& instr) { return jumps(instr.op) && instr.target >= 0; }

void resolveLabels(State& s) {
    std::vector<Instr>& code = s.code;
    auto resolve = [&s](int32_t label) {
        return finalTarget(s.code, s.labels[static_cast<size_t>(label)]);
    };
    for (Instr& instr : code) {
        if (hasLabel(instr)) instr.target = s.labels[static_cast<size_t>(instr.target)];
    }
    // ForPrep's target stays: the loop's stepping instruction is the one before it.
    for (Instr& instr : code) {
        if (hasLabel(instr) && instr.op != Op::ForPrep) {
            instr.target = finalTarget(code, instr.target);
        }
    }
    for (CaseRange& range : s.caseRanges) range.clause = resolve(range.clause);
    for (CaseTableMade& table : s.caseTables) table.otherwise = resolve(table.otherwise);
}

}  // namespace

namespace {

// Code of up to this many instructions is copied into the pool; longer code keeps its arrays.
constexpr size_t kPooledCode = 1 << 12;

// The blame made since the last packing, packed: a long script holds only one statement's
// blame unpacked at a time.
void packBlame(State& s) {
    for (const Blame& blame : s.blame) s.packed.add(blame);
    s.blame.clear();
}

// Turns the jumps' indices into addresses, once the code is where it runs from.
void linkJumps(Instr* code, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        Instr& in = code[i];
        if (jumps(in.op)) in.jump = in.target >= 0 ? code + in.target : nullptr;
    }
}

// The code made, copied into the context's pool, or taken along with its arrays when large.
void keepCode(State& s) {
    const size_t count = s.code.size();
    CompiledScript& script = s.script;
    script.count = count;
    if (count > kPooledCode || s.packed.count > 0) {
        script.ownedCode.swap(s.code);
        // A kept script holds its code: one far smaller than the guess gives back the rest.
        if (script.ownedCode.capacity() > 2 * count) script.ownedCode.shrink_to_fit();
        script.code = script.ownedCode.data();
        // The packed blame keeps the room reserved for it: only what it wrote is resident,
        // and giving the rest back would copy it.
        packBlame(s);
        std::swap(script.ownedBlame, s.packed);
        script.blame = script.ownedBlame.table();
        linkJumps(script.code, count);
        return;
    }
    script.code = poolArray<Instr>(count, s.context);
    std::copy(s.code.begin(), s.code.end(), script.code);
    linkJumps(script.code, count);
    auto* blame = poolArray<Blame>(count, s.context);
    std::copy(s.blame.begin(), s.blame.end(), blame);
    script.blame = BlameTable{blame, nullptr, nullptr, count};
}

// The hooks and their fragments, into the pool, the fragments' code by address: after
// keepCode.
void keepHooks(State& s) {
    if (s.hooks.empty()) return;
    s.script.hooks = poolArray<HookNodes>(s.hooks.size(), s.context);
    std::copy(s.hooks.begin(), s.hooks.end(), s.script.hooks);
    s.script.hookCount = s.hooks.size();
    // A formula call asks for its formula by name at every run: in one BSTR, made here (a
    // call whose BSTR could not be made makes one each time).
    for (size_t i = 0; i < s.script.hookCount; ++i) {
        HookNodes& hook = s.script.hooks[i];
        const SyntaxNode* callee = hook.node->left;
        const bool call = hook.node->kind == Function_Call || hook.node->kind == Named_Call;
        if (call && (callee->kind == Name || callee->kind == Char_Const)) {
            hook.formula = bstrFromAnsi(callee->value.text);
        }
    }
    if (s.fragments.empty()) return;
    s.script.fragments = poolArray<Fragment>(s.fragments.size(), s.context);
    for (size_t i = 0; i < s.fragments.size(); ++i) {
        Fragment fragment = s.fragments[i];
        const int32_t start = fragment.start;
        fragment.code = start >= 0 ? s.script.code + start : nullptr;
        s.script.fragments[i] = fragment;
    }
}

// The case tables, into the pool, their clauses by address: after keepCode.
void keepCaseTables(State& s) {
    if (s.caseTables.empty()) return;
    Instr* const code = s.script.code;
    auto* ranges = poolArray<CaseRange>(s.caseRanges.size(), s.context);
    for (size_t i = 0; i < s.caseRanges.size(); ++i) {
        ranges[i] = s.caseRanges[i];
        ranges[i].body = code + s.caseRanges[i].clause;
    }
    auto* tables = poolArray<CaseTable>(s.caseTables.size(), s.context);
    for (size_t i = 0; i < s.caseTables.size(); ++i) {
        const CaseTableMade& made = s.caseTables[i];
        tables[i] = CaseTable{ranges + made.first, made.count, code + made.otherwise};
    }
    s.script.caseTables = tables;
}

CompiledScript* newScript(ScriptContext& context) {
    auto* script = new (poolArray<CompiledScript>(1, context)) CompiledScript;
    script->context = &context;
    return script;
}

void startCode(State& s, size_t expectedInstructions) {
    s.code.reserve(expectedInstructions);
    s.blame.reserve(std::min<size_t>(expectedInstructions, kPooledCode));
    s.labels.reserve(expectedInstructions);
}

void endCode(State& s) {
    emit(s, Op::End, nullptr, nullptr, nullptr, nullptr);
    resolveLabels(s);
    keepCode(s);
    keepHooks(s);
    keepCaseTables(s);
}

}  // namespace

struct StatementCompiler::Session {
    Session(ScriptContext& context, CompiledScript& script) : state(context, script, lists.get()) {}
    ScratchInUse<CompileLists> lists;
    State state;
};

StatementCompiler::StatementCompiler(ScriptContext& context, size_t expectedInstructions)
    : session_(nullptr) {
    CompiledScript* script = newScript(context);
    try {
        session_ = new Session(context, *script);
        startCode(session_->state, expectedInstructions);
        // Room for the packed blame from the start: growing it would copy it.
        session_->state.packed.bytes.reserve(expectedInstructions * 3);
        session_->state.packed.groups.reserve(expectedInstructions / kBlameGroup + 1);
    } catch (...) {
        releaseCompiledScript(script);
        delete session_;
        throw;
    }
}

StatementCompiler::~StatementCompiler() {
    if (session_ == nullptr) return;
    releaseCompiledScript(&session_->state.script);
    session_->state.context.nestingDepth = 0;
    delete session_;
}

bool StatementCompiler::compile(const SyntaxNode* list) {
    State& s = session_->state;
    const size_t hooks = s.hooks.size();
    statements(s, list);
    packBlame(s);
    return s.hooks.size() != hooks;
}

CompiledScript* StatementCompiler::finish() {
    State& s = session_->state;
    endCode(s);
    CompiledScript* script = &s.script;
    s.context.nestingDepth = 0;
    delete session_;
    session_ = nullptr;
    return script;
}

CompiledScript* compileScript(ScriptContext& context) {
    CompiledScript* script = newScript(context);
    try {
        ScratchInUse<CompileLists> lists;
        State s(context, *script, lists.get());
        // A first guess from the size of the tree: statements take fewer instructions than
        // nodes, so that the code rarely grows while it is made.
        const size_t nodes = static_cast<size_t>(context.poolTotal) / sizeof(SyntaxNode);
        startCode(s, nodes / 2 + 8);
        statements(s, context.root);
        endCode(s);
    } catch (...) {
        releaseCompiledScript(script);
        context.nestingDepth = 0;
        throw;
    }
    context.nestingDepth = 0;
    return script;
}

// The pool frees the memory; the values' texts and objects go here.
void releaseCompiledScript(CompiledScript* script) {
    for (size_t i = 0; i < script->hookCount; ++i) SysFreeString(script->hooks[i].formula);
    script->constants.destroy();
    script->temps.destroy();
    script->~CompiledScript();
}

void releaseCompileLists() { releaseThreadScratch<CompileLists>(); }
