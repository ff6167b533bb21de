#include "interp/branch_code.h"

#include "interp/numeric_code.h"

struct ComparisonCode {
    NumberSource left;
    NumberSource right;
    TokenKind test;
};

ComparisonCode* compileComparison(const SyntaxNode* node) {
    switch (node->kind) {
    case Equal: case Not_Equal: case Less: case Less_Equal: case Greater: case Greater_Equal:
        break;
    default: return nullptr;
    }
    NumberSource left{}, right{};
    if (!makeNumberSource(node->left, left) || !makeNumberSource(node->right, right)) {
        return nullptr;
    }
    auto* code = static_cast<ComparisonCode*>(poolAlloc(sizeof(ComparisonCode), *node->context));
    *code = ComparisonCode{left, right, node->kind};
    return code;
}

namespace {

Truth isTrue(bool holds) { return holds ? True : False; }

}  // namespace

// Numbers always compare True or False: the negated forms need no Unknown.
bool compareWithCode(const ComparisonCode& code, Truth& truth) {
    NumericOperand x{}, y{};
    if (!readNumber(code.left, x) || !readNumber(code.right, y)) return false;
    switch (code.test) {
    case Equal: truth = compareNumeric(false, x, y); break;
    case Not_Equal: truth = isTrue(compareNumeric(false, x, y) != True); break;
    case Less_Equal: truth = compareNumeric(true, x, y); break;
    case Greater_Equal: truth = compareNumeric(true, y, x); break;
    case Less: truth = isTrue(compareNumeric(true, y, x) != True); break;
    default: truth = isTrue(compareNumeric(true, x, y) != True); break;
    }
    return true;
}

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
};

namespace {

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
    auto* entries = static_cast<CaseEntry*>(
        poolAlloc(static_cast<int32_t>(static_cast<size_t>(count) * sizeof(CaseEntry)), context));
    CaseEntry* entry = entries;
    for (const SyntaxNode* clause = node->right; clause != nullptr; clause = clause->third) {
        if (clause->kind == Else) {
            *entry++ = CaseEntry{Else, {}, {}, clause->right};
            continue;
        }
        for (const SyntaxNode* value = clause->left; value != nullptr; value = value->third) {
            if (!makeEntry(value, clause->right, *entry++)) return nullptr;
        }
    }
    auto* code = static_cast<SelectCode*>(poolAlloc(sizeof(SelectCode), context));
    *code = SelectCode{selector, count, entries};
    return code;
}

int32_t entryCount(const SelectCode& code) { return code.count; }

const SyntaxNode* entryBody(const SelectCode& code, int32_t entry) {
    return code.entries[entry].body;
}

int32_t selectEntry(const SelectCode& code) {
    NumericOperand v{};
    if (!readNumber(code.selector, v)) return -1;
    for (int32_t i = 0; i < code.count; ++i) {
        const CaseEntry& entry = code.entries[i];
        if (entry.test == Else) return i;
        NumericOperand x{}, y{};
        if (!readNumber(entry.x, x) || (entry.test == To && !readNumber(entry.y, y))) return -1;
        if (numbersMatch(entry.test, v, x, y)) return i;
    }
    return code.count;
}
