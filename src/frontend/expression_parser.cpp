// Expressions by precedence climbing over one table of binding powers.
#include <array>

#include "frontend/lexer.h"
#include "frontend/parser.h"

namespace {

// Turns tokens into a syntax tree by precedence climbing. parseExpression reads one operand
// through parsePrefix, then hands it to parseInfix for as long as the current token binds tighter
// than the given minimum; both call back into parseExpression for their parts, with a minimum that
// fixes how far each part reaches. The shared state is the context, whose current token is always
// the first one not yet used, so each helper must leave it just past its own construct. The table
// below gives the binding powers that drive the loop.
constexpr std::array<int8_t, kTokenKindCount> makeBindingPowers() {
    // Kinds not set below stay at 0, which is above no minimum used here, so a comma, a closing
    // bracket, THEN, ELSE or a name ends the expression and is left for the caller to judge.
    std::array<int8_t, kTokenKindCount> power{};
    // Tokens that can only begin an operand: they reach the infix step, which rejects them.
    for (TokenKind k : {Case, Char_Const, Colon, Function_Call, If, Int_Const, Named_Call, Null,
                        Real_Const}) {
        power[k] = 13;
    }
    for (TokenKind k : {Dot, Left_Bracket, Left_Square}) power[k] = 11;
    power[Negate] = 10;
    power[Power] = 9;
    power[Multiply] = power[Divide] = 8;
    power[Plus] = power[Minus] = 7;
    power[Concatenate] = 6;
    for (TokenKind k : {Equal, Not_Equal, Less, Less_Equal, Greater, Greater_Equal, Is}) {
        power[k] = 5;
    }
    power[Not] = 4;
    power[And] = 3;
    power[Or] = 2;
    power[Colon_Equal] = 1;
    return power;
}

constexpr std::array<int8_t, kTokenKindCount> kBindingPower = makeBindingPowers();
static_assert(kBindingPower.size() == static_cast<size_t>(kTokenKindCount),
              "a binding power for every token kind");

// Below the comparisons and above AND: NOT a = b is NOT (a = b), while NOT a AND b is (NOT a) AND
// b.
constexpr int32_t kNotOperandMinimum = 4;
// Above Power (9) and below Dot (11), so -2 ^ 2 is (-2) ^ 2, but -a.b negates the member a.b.
constexpr int32_t kSignOperandMinimum = 10;
// Equal to the power of the dot, call and index tokens, so a.b(c) stops the member at b and then
// calls a.b.
constexpr int32_t kMemberMinimum = 11;
// Equal to the power of the comparisons: a[i + 1] is read whole, but a[i = 1] stops at the equals
// sign and fails on the missing square bracket.
constexpr int32_t kIndexMinimum = 5;


// ( exp {, exp} ): one expression, or an Exp_List chain for a list.
SyntaxNode* parseBracketed(ScriptContext& context) {
    scanToken(context);
    SyntaxNode* first = parseExpression(context, 0);
    // A single bracketed expression is returned as it is, with no node to record the brackets.
    if (context.tokenKind == Comma) {
        SyntaxNode* list = newNode(context, Exp_List, first->position, first, nullptr, nullptr);
        SyntaxNode* tail = list;
        while (context.tokenKind == Comma) {
            scanToken(context);
            SyntaxNode* element = parseExpression(context, 0);
            tail->right = newNode(context, Exp_List, element->position, element, nullptr, nullptr);
            tail = tail->right;
        }
        first = list;
    }
    expectToken(context, Right_Bracket);
    return first;
}

// Consecutive string constants on one line are one constant.
SyntaxNode* parseStringConstant(ScriptContext& context) {
    // A doubled quote never gets here as two tokens: "a""b" is one constant holding a quote, while
    // "a" "b" with a blank between is joined here to ab.
    SyntaxNode* leaf = nodeFromToken(context);
    if (context.tokenKind != Char_Const) return leaf;
    std::string joined(leaf->value.text, static_cast<size_t>(leaf->length));
    while (context.tokenKind == Char_Const) {
        joined.append(context.tokenValue.text, static_cast<size_t>(context.tokenLength));
        scanToken(context);
    }
    const auto length = static_cast<int32_t>(joined.size());
    // The joined text is a local string, so the leaf needs a copy from the pool that outlives this
    // call.
    leaf->value.text = poolCopyText(joined.data(), length, context);
    leaf->length = length;
    return leaf;
}

// name [: name]: a parameter name or a tag reference record:field
SyntaxNode* parseNameOrTag(ScriptContext& context) {
    SyntaxNode* leaf = nodeFromToken(context);
    if (context.tokenKind != Colon) return leaf;
    // The scanner already stands behind the colon, so this is the offset just after it; it must be
    // read before scanToken moves on.
    const int32_t position = context.position;
    scanToken(context);
    if (context.tokenKind != Name) syntaxError(context, "tag name");
    return newNode(context, Colon, position, leaf, nodeFromToken(context), nullptr);
}

// IF exp THEN exp [ELSE exp]
SyntaxNode* parseIfExpression(ScriptContext& context) {
    const int32_t position = context.position;
    scanToken(context);
    SyntaxNode* condition = parseExpression(context, 0);
    expectToken(context, Then);
    SyntaxNode* yes = parseExpression(context, 0);
    SyntaxNode* no = nullptr;
    // An ELSE goes to the innermost IF still open, and its branch runs as far as it can: ELSE c +
    // 1 takes the whole sum. Without ELSE the third child is null.
    if (context.tokenKind == Else) {
        scanToken(context);
        no = parseExpression(context, 0);
    }
    return newNode(context, If_Exp, position, condition, yes, no);
}

SyntaxNode* parsePrefix(ScriptContext& context, int32_t minimum) {
    const int32_t start = context.tokenStart;
    switch (context.tokenKind) {
    case Left_Bracket: return parseBracketed(context);
    case Minus:
        scanToken(context);
        return newNode(context, Negate, start, parseExpression(context, kSignOperandMinimum),
                       nullptr, nullptr);
    // A plus sign leaves no node; its operand is returned directly.
    case Plus:
        scanToken(context);
        return parseExpression(context, kSignOperandMinimum);
    case Not:
        // NOT is refused as the operand of a tighter operator: a = NOT b arrives with minimum 5
        // and fails, a AND NOT b arrives with 3 and passes.
        if (minimum > kNotOperandMinimum) syntaxError(context, "expression");
        scanToken(context);
        return newNode(context, Not, start, parseExpression(context, kNotOperandMinimum),
                       nullptr, nullptr);
    case Int_Const: case Real_Const: case Null: case Definition: case Recid: case Usable:
    case Qstatus_Iinitial: case Qstatus_Good: case Qstatus_No_Status: case Qstatus_Suspect:
    case Qstatus_Clamped_Hi: case Qstatus_Clamped_Lo: case Qstatus_Bad: case Qstatus_No_Field:
    case Qlevel_Good: case Qlevel_Suspect: case Qlevel_Bad: case Qlevel_No_Level:
        return nodeFromToken(context);
    case Char_Const: return parseStringConstant(context);
    case Name: return parseNameOrTag(context);
    case If: return parseIfExpression(context);
    default: syntaxError(context, "expression");
    }
}

// TimeShift ( tag , offset ): offset is a real constant, optionally negated
SyntaxNode* parseTimeShift(ScriptContext& context, SyntaxNode* callee) {
    // The opening bracket is already consumed by parseCall, which also checks the closing one.
    SyntaxNode* tag = parseExpression(context, 0);
    expectToken(context, Comma);
    SyntaxNode* offset = parseExpression(context, 0);
    if (tag->kind != Name && tag->kind != Colon) {
        raiseNodeError(Expecting, tag, "tag name", describeToken(context, tag->kind, &tag->value));
    }
    // A sign makes a Negate node over the constant, so -1:30, scanned as 0.0625 days, is folded
    // here to the single constant -0.0625. Only one sign is folded; a second one leaves a Negate
    // node, which the check below rejects, as it does an integer.
    if (offset->kind == Negate && offset->left->kind == Real_Const) {
        auto* number = const_cast<double*>(offset->left->value.real);
        *number = -*number;
        offset->kind = Real_Const;
        offset->value = offset->left->value;
        offset->left = nullptr;
    }
    if (offset->kind != Real_Const) {
        raiseNodeError(Expecting, offset, "time offset",
                       describeToken(context, offset->kind, &offset->value));
    }
    return newNode(context, TimeShift, callee->position, tag, offset, nullptr);
}

// args -> [arg {, arg}], an omitted arg being null
SyntaxNode* parseArguments(ScriptContext& context) {
    SyntaxNode* first = nullptr;
    // Points at the link to fill next, so the first argument needs no special case.
    SyntaxNode** tail = &first;
    for (;;) {
        // Taken from the token, because an omitted argument has no node to take a position from.
        const int32_t position = context.tokenStart;
        SyntaxNode* element = nullptr;
        // f(a,,b) gives three links with a null in the middle, and f(a,) gives two with a null at
        // the end.
        if (context.tokenKind != Comma && context.tokenKind != Right_Bracket) {
            element = parseExpression(context, 0);
        }
        *tail = newNode(context, Exp_List, position, element, nullptr, nullptr);
        tail = &(*tail)->right;
        if (context.tokenKind != Comma) return first;
        scanToken(context);
    }
}

// An omitted argument counts as positional, so f(x := 1,) is reported as mixed.
bool isNamedArgument(const SyntaxNode* link) {
    return link->left != nullptr && link->left->kind == Colon_Equal;
}

// call -> callee ( args ): all positional or all named
SyntaxNode* parseCall(ScriptContext& context, SyntaxNode* callee) {
    scanToken(context);
    // The kind is tested before the text is read, since only these kinds are sure to hold text
    // here. A member such as a.TimeShift is a Dot node and becomes an ordinary call.
    if (context.timeShiftCalls != 0 && (callee->kind == Name || callee->kind == Char_Const) &&
        equalsIgnoringCase(callee->value.text, "TimeShift")) {
        SyntaxNode* shifted = parseTimeShift(context, callee);
        expectToken(context, Right_Bracket);
        return shifted;
    }
    SyntaxNode* arguments = nullptr;
    // f() keeps a null argument list; parseArguments would make one omitted argument of it.
    if (context.tokenKind != Right_Bracket) arguments = parseArguments(context);
    // The first argument sets the style, and each later one must match it.
    const bool named = arguments != nullptr && isNamedArgument(arguments);
    if (arguments != nullptr) {
        for (SyntaxNode* link = arguments->right; link != nullptr; link = link->right) {
            if (isNamedArgument(link) != named) raiseNodeError(MixedParameters, link, "", "");
        }
    }
    SyntaxNode* call = newNode(context, named ? Named_Call : Function_Call, callee->position,
                               callee, arguments, nullptr);
    expectToken(context, Right_Bracket);
    return call;
}

SyntaxNode* parseInfix(ScriptContext& context, SyntaxNode* operand, TokenKind kind,
                       int32_t position, int32_t power) {
    switch (kind) {
    case And: case Or: case Concatenate: case Plus: case Minus: case Multiply: case Divide:
    case Power: case Equal: case Not_Equal: case Less: case Less_Equal: case Greater:
    case Greater_Equal: case Colon_Equal: {
        scanToken(context);
        // The right operand is read with the operator's own power as minimum, so an equal operator
        // stops it and chains group to the left: a - b - c is (a - b) - c, and 2 ^ 3 ^ 2 is (2 ^
        // 3) ^ 2.
        return newNode(context, kind, position, operand, parseExpression(context, power),
                       nullptr);
    }
    case Dot:
        scanToken(context);
        return newNode(context, Dot, position, operand, parseExpression(context, kMemberMinimum),
                       nullptr);
    case Is:
        scanToken(context);
        expectToken(context, Null);
        return newNode(context, Is_Null, position, operand, nullptr, nullptr);
    case Left_Square: {
        // The offset just after the square bracket, unlike the other infix nodes built here, which
        // take the start of their operator.
        const int32_t after = context.position;
        scanToken(context);
        SyntaxNode* index = parseExpression(context, kIndexMinimum);
        expectToken(context, Right_Square);
        return newNode(context, Index, after, operand, index, nullptr);
    }
    case Left_Bracket: return parseCall(context, operand);
    // Reached by tokens that have a power but no infix meaning, such as the second constant in 2
    // 3, or NOT after an operand.
    default: syntaxError(context, "operator");
    }
}

}  // namespace

int32_t bindingPower(TokenKind kind) { return kBindingPower[static_cast<size_t>(kind)]; }

// For a + b * c with minimum 0, Plus (7) enters the loop and reads its right side with minimum 7;
// Multiply (8) exceeds that, so b * c becomes the right child.
SyntaxNode* parseExpression(ScriptContext& context, int32_t minimum) {
    // Nested constructs all recurse through this function, so one guard here covers them; a chain
    // such as a + b + c runs in the loop and adds no depth.
    NestingGuard guard(context, context.tokenStart);
    SyntaxNode* operand = parsePrefix(context, minimum);
    for (int32_t power = bindingPower(context.tokenKind); power > minimum;
         power = bindingPower(context.tokenKind)) {
        operand = parseInfix(context, operand, context.tokenKind, context.tokenStart, power);
    }
    return operand;
}

// A match also scans the following token, so a scanner error there can surface from this call.
void expectToken(ScriptContext& context, TokenKind kind) {
    if (context.tokenKind == kind) {
        scanToken(context);
        return;
    }
    syntaxError(context, describeToken(context, kind, nullptr));
}

// Must not return: parsePrefix and parseInfix end on this call without a value to give back.
void syntaxError(ScriptContext& context, const char* expected) {
    raiseSyntaxError(context, expected);
}
