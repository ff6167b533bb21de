/*
 * Turns conditions and SELECT CASE statements into small records that are compiled once and then
 * run on each pass. Compiling resolves both sides of a test into number sources and picks a
 * comparison routine by operand kind; running reads the operands afresh, since a parameter's type
 * may differ from one pass to the next. Int operands take a direct path, and other numbers go
 * through compareNumeric. A failed read is passed up as false or -1 before any body has run, so
 * the caller can still execute the statement from its tree.
 */
#include "interp/branch_code.h"

#include "interp/numeric_code.h"

struct ComparisonCode;
using CompareFn = bool (*)(const ComparisonCode&, Truth&);

// The routine in compare is picked from test and the operand kinds when the record is made, so
// these fields must stay consistent. The general routine still reads test, also when an Int
// routine falls back to it.
struct ComparisonCode {
    NumberSource left;
    NumberSource right;
    TokenKind test;
    CompareFn compare;
};

namespace {

Truth isTrue(bool holds) { return holds ? True : False; }

// Numbers always compare True or False: the negated forms need no Unknown.
bool compareAnyNumbers(const ComparisonCode& code, Truth& truth) {
    NumericOperand x{}, y{};
    // Both reads come before truth is written: on false the caller's truth is untouched and it
    // evaluates the condition from the tree.
    if (!readNumber(code.left, x) || !readNumber(code.right, y)) return false;
    switch (code.test) {
    case Equal: truth = compareNumeric(false, x, y); break;
    // compareNumeric offers equal (false) and less-or-equal (true); the other tests come from
    // swapping operands or negating. For 3 < 5 the Less case asks whether 5 <= 3, gets no True,
    // and so yields True.
    case Not_Equal: truth = isTrue(compareNumeric(false, x, y) != True); break;
    case Less_Equal: truth = compareNumeric(true, x, y); break;
    case Greater_Equal: truth = compareNumeric(true, y, x); break;
    case Less: truth = isTrue(compareNumeric(true, y, x) != True); break;
    default: truth = isTrue(compareNumeric(true, x, y) != True); break;
    }
    return true;
}

using Kind = NumberSource::Kind;

// The Int of a constant or parameter operand of a kind known in advance, when it holds one.
template <Kind K>
bool integerOf(const NumberSource& source, int32_t& out) {
    if constexpr (K == Kind::Constant) {
        // The output is written whatever the type is, so it means something only when the result
        // is true.
        out = source.constant.integer;
        return source.constant.type == Integer;
    } else {
        out = source.parameter->intValue;
        return source.parameter->type == Integer;
    }
}

// The same, of either kind.
bool integerOf(const NumberSource& source, int32_t& out) {
    switch (source.kind) {
    case Kind::Constant: return integerOf<Kind::Constant>(source, out);
    case Kind::Parameter: return integerOf<Kind::Parameter>(source, out);
    // A code operand has no stored Int to look at; false sends the caller to readNumber, which
    // works for it too.
    default: return false;
    }
}

// Int with Int, the common case of counters and flags, compared at once.
template <TokenKind Test, Kind L, Kind R>
bool compareIntegers(const ComparisonCode& code, Truth& truth) {
    int32_t x = 0, y = 0;
    if (!integerOf<L>(code.left, x) || !integerOf<R>(code.right, y)) {
        // A parameter may hold another type at this moment, so the check is made on each call and
        // the general comparison takes over for this call alone.
        return compareAnyNumbers(code, truth);
    }
    if constexpr (Test == Equal) {
        truth = isTrue(x == y);
    } else if constexpr (Test == Not_Equal) {
        truth = isTrue(x != y);
    } else if constexpr (Test == Less_Equal) {
        truth = isTrue(x <= y);
    } else if constexpr (Test == Greater_Equal) {
        truth = isTrue(x >= y);
    } else if constexpr (Test == Less) {
        truth = isTrue(x < y);
    } else {
        truth = isTrue(x > y);
    }
    return true;
}

// Moves the choice of test from run time to compile time: each case names its own instance of the
// comparison. The default stands for Greater, which holds because compileComparison lets just the
// six comparison kinds through.
template <Kind L, Kind R>
CompareFn compareIntegersFor(TokenKind test) {
    switch (test) {
    case Equal: return compareIntegers<Equal, L, R>;
    case Not_Equal: return compareIntegers<Not_Equal, L, R>;
    case Less_Equal: return compareIntegers<Less_Equal, L, R>;
    case Greater_Equal: return compareIntegers<Greater_Equal, L, R>;
    case Less: return compareIntegers<Less, L, R>;
    default: return compareIntegers<Greater, L, R>;
    }
}

CompareFn compareFor(TokenKind test, const NumberSource& left, const NumberSource& right) {
    const bool leftConstant = left.kind == Kind::Constant;
    const bool rightConstant = right.kind == Kind::Constant;
    // This check must come first: the lines below take whatever is not a constant to be a
    // parameter and would read through its parameter pointer.
    if (left.kind == Kind::Code || right.kind == Kind::Code) return compareAnyNumbers;
    if (leftConstant && rightConstant) return compareIntegersFor<Kind::Constant, Kind::Constant>(test);
    if (leftConstant) return compareIntegersFor<Kind::Constant, Kind::Parameter>(test);
    if (rightConstant) return compareIntegersFor<Kind::Parameter, Kind::Constant>(test);
    return compareIntegersFor<Kind::Parameter, Kind::Parameter>(test);
}

}  // namespace

ComparisonCode* compileComparison(const SyntaxNode* node) {
    switch (node->kind) {
    case Equal: case Not_Equal: case Less: case Less_Equal: case Greater: case Greater_Equal:
        break;
    default: return nullptr;
    }
    NumberSource left{}, right{};
    // One operand that cannot be a number source leaves the whole comparison without code, and the
    // IF then evaluates its condition from the tree.
    if (!makeNumberSource(node->left, left) || !makeNumberSource(node->right, right)) {
        return nullptr;
    }
    auto* code = poolArray<ComparisonCode>(1, *node->context);
    *code = ComparisonCode{left, right, node->kind, compareFor(node->kind, left, right)};
    return code;
}

bool compareWithCode(const ComparisonCode& code, Truth& truth) { return code.compare(code, truth); }

// ---- SELECT CASE -------------------------------------------------------------------------

bool numbersMatch(TokenKind test, const NumericOperand& v, const NumericOperand& x,
                  const NumericOperand& y) {
    switch (test) {
    case Equal: return compareNumeric(false, v, x) == True;
    case Not_Equal: return compareNumeric(false, v, x) != True;
    case Less_Equal: return compareNumeric(true, v, x) == True;
    case Less: return compareNumeric(true, x, v) != True;
    case Greater_Equal: return compareNumeric(true, x, v) == True;
    case Greater: return compareNumeric(true, v, x) != True;
    // The range test, To, with both bounds included.
    default: return compareNumeric(true, x, v) == True && compareNumeric(true, v, y) == True;
    }
}

bool isCaseTest(TokenKind kind) {
    switch (kind) {
    case Equal: case Not_Equal: case Less_Equal: case Less: case Greater_Equal: case Greater:
    case To: return true;
    default: return false;
    }
}


// A clause with several values gives one entry for each, all pointing to the same body.
struct CaseEntry {
    TokenKind test;  // Else for CASE ELSE
    NumberSource x;
    NumberSource y;  // the upper bound of a range
    const SyntaxNode* body;
};

struct SelectCode {
    NumberSource selector;
    int32_t count;
    CaseEntry* entries;
    bool integerCases;  // every case value an Int constant: an Int selector needs no reads
};

namespace {

// Must count just as compileSelect fills, because the array is sized by this number and filled
// without a bounds check. CASE 1, 5 To 9 followed by CASE ELSE gives 2 + 1 = 3.
int32_t countEntries(const SyntaxNode* node) {
    int32_t count = 0;
    for (const SyntaxNode* clause = node->right; clause != nullptr; clause = clause->third) {
        if (clause->kind == Else) {
            ++count;
            continue;
        }
        for (const SyntaxNode* value = clause->left; value != nullptr; value = value->third) ++count;
    }
    return count;
}

bool isIntegerConstant(const NumberSource& source) {
    return source.kind == NumberSource::Kind::Constant && source.constant.type == Integer;
}

// The upper bound is made for To alone; for other tests y stays empty and must not be read as an
// operand.
bool makeEntry(const SyntaxNode* value, const SyntaxNode* body, CaseEntry& entry) {
    entry = CaseEntry{value->kind, {}, {}, body};
    return isCaseTest(value->kind) && makeNumberSource(value->left, entry.x) &&
           (value->kind != To || makeNumberSource(value->right, entry.y));
}

}  // namespace

SelectCode* compileSelect(const SyntaxNode* node) {
    NumberSource selector{};
    if (!makeNumberSource(node->left, selector)) return nullptr;
    ScriptContext& context = *node->context;
    const int32_t count = countEntries(node);
    auto* entries = poolArray<CaseEntry>(static_cast<size_t>(count), context);
    CaseEntry* entry = entries;
    for (const SyntaxNode* clause = node->right; clause != nullptr; clause = clause->third) {
        if (clause->kind == Else) {
            *entry++ = CaseEntry{Else, {}, {}, clause->right};
            continue;
        }
        for (const SyntaxNode* value = clause->left; value != nullptr; value = value->third) {
            // One unusable value gives up the whole SELECT, as skipping it could let a later entry
            // win wrongly.
            if (!makeEntry(value, clause->right, *entry++)) return nullptr;
        }
    }
    bool integerCases = true;
    for (int32_t i = 0; i < count; ++i) {
        const CaseEntry& e = entries[i];
        // CASE ELSE has no values, so it must not spoil the all-Int flag with its empty sources.
        if (e.test == Else) continue;
        integerCases = integerCases && isIntegerConstant(e.x) && (e.test != To || isIntegerConstant(e.y));
    }
    auto* code = poolArray<SelectCode>(1, context);
    *code = SelectCode{selector, count, entries, integerCases};
    return code;
}

int32_t entryCount(const SelectCode& code) { return code.count; }

const SyntaxNode* entryBody(const SelectCode& code, int32_t entry) {
    return code.entries[entry].body;
}

namespace {

bool integersMatch(TokenKind test, int32_t v, int32_t x, int32_t y) {
    switch (test) {
    case Equal: return v == x;
    case Not_Equal: return v != x;
    case Less_Equal: return v <= x;
    case Less: return v < x;
    case Greater_Equal: return v >= x;
    case Greater: return v > x;
    // With bounds 5 To 9, 5 and 9 both match; with 9 To 5 no value does.
    default: return x <= v && v <= y;
    }
}

// An Int selector against Int case values, the common case, compared at once; false when a
// case value holds no Int.
bool integersMatch(const CaseEntry& entry, int32_t v, bool& matches) {
    // For tests other than To, y stays 0 and the comparison ignores it.
    int32_t x = 0, y = 0;
    if (!integerOf(entry.x, x) || (entry.test == To && !integerOf(entry.y, y))) return false;
    matches = integersMatch(entry.test, v, x, y);
    return true;
}

// Every case value an Int constant and the selector an Int.
int32_t selectInteger(const SelectCode& code, int32_t v) {
    for (int32_t i = 0; i < code.count; ++i) {
        const CaseEntry& entry = code.entries[i];
        // Else is checked first because its constants are empty. Reading y here is harmless for
        // single-value tests, which ignore it.
        if (entry.test == Else ||
            integersMatch(entry.test, v, entry.x.constant.integer, entry.y.constant.integer)) {
            return i;
        }
    }
    return code.count;
}

}  // namespace

// Takes the first matching entry. With CASE 1, 5 To 9 and CASE ELSE as entries 0, 1 and 2, a
// selector of 7 gives 1 and 12 gives 2; without the ELSE, 12 gives the count, 2, and no body runs.
int32_t selectEntry(const SelectCode& code) {
    NumericOperand v{};
    // The selector is read once, and every entry is tested against that same value.
    if (!readNumber(code.selector, v)) return -1;
    if (code.integerCases && v.type == Integer) return selectInteger(code, v.integer);
    for (int32_t i = 0; i < code.count; ++i) {
        const CaseEntry& entry = code.entries[i];
        if (entry.test == Else) return i;
        bool matches = false;
        // False from integersMatch means it could not decide, not that the case failed; the entry
        // is then compared through the general reads.
        if (v.type != Integer || !integersMatch(entry, v.integer, matches)) {
            NumericOperand x{}, y{};
            // Values are read as entries are tried, so one that holds no number matters only if no
            // earlier entry matched.
            if (!readNumber(entry.x, x) || (entry.test == To && !readNumber(entry.y, y))) return -1;
            matches = numbersMatch(entry.test, v, x, y);
        }
        if (matches) return i;
    }
    return code.count;
}
