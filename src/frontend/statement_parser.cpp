// Statements and blocks, and the parse entry. Lists are built iteratively: a script of any
// length binds and parses in constant stack; only nesting recurses, and it is bounded.
#include <new>

#include "frontend/lexer.h"
#include "frontend/parser.h"

namespace {

SyntaxNode* parseStatementList(ScriptContext& context, StatementSink* sink = nullptr);

// These tokens are left current: the list's caller decides whether the one it finds closes its own
// block. NEXT inside an IF thus ends the list, and parseIf then raises because it wants ENDIF.
bool endsStatementList(TokenKind kind) {
    switch (kind) {
    case Case: case Else: case ElseIf: case End: case Endif: case Endselect: case Eof:
    case Loop: case Next:
        return true;
    default:
        return false;
    }
}

bool isComparison(TokenKind kind) {
    switch (kind) {
    case Equal: case Not_Equal: case Less: case Less_Equal: case Greater: case Greater_Equal:
        return true;
    default:
        return false;
    }
}

void skipNewLines(ScriptContext& context) {
    while (context.tokenKind == New_Line) scanToken(context);
}

// A line break, unless the text ends here.
void expectEndOfLine(ScriptContext& context) {
    if (context.tokenKind != Eof) expectToken(context, New_Line);
}

// simple -> exp, an assignment (target = value) or a call
SyntaxNode* parseSimpleStatement(ScriptContext& context) {
    SyntaxNode* statement = parseExpression(context, 0);
    // The line break is left for parseStatementList. In IF x THEN a = 1 ENDIF on one line, ENDIF
    // is found here and raises.
    if (context.tokenKind != New_Line && context.tokenKind != Eof) {
        syntaxError(context, "end of statement");
    }
    // An assignment is parsed as a comparison and only its topmost Equal is turned into Assign; an
    // equals sign deeper in the tree stays a comparison.
    if (statement->kind == Equal) {
        statement->kind = Assign;
    } else if (statement->kind != Function_Call && statement->kind != Named_Call) {
        raiseNodeError(Expecting, statement, "statement", "expression");
    }
    return statement;
}

// if -> (IF | ELSEIF) exp THEN list {ELSEIF ...} [ELSE list] (ENDIF | END IF)
SyntaxNode* parseIf(ScriptContext& context) {
    NestingGuard guard(context, context.tokenStart);  // ELSEIF chains recurse here
    SyntaxNode* node = nodeFromToken(context);
    // The token may have been ELSEIF; both become If nodes, so a chain is an IF nested in the else
    // branch.
    node->kind = If;
    node->left = parseExpression(context, 1);
    expectToken(context, Then);
    node->right = parseStatementList(context);
    if (context.tokenKind == ElseIf) {
        node->third = parseIf(context);
        // The innermost call consumes the closing ENDIF or END IF, so one of them closes the whole
        // chain.
        return node;
    }
    if (context.tokenKind == Else) {
        scanToken(context);
        node->third = parseStatementList(context);
    }
    if (context.tokenKind == End) {
        expectToken(context, End);
        expectToken(context, If);
    } else {
        expectToken(context, Endif);
    }
    return node;
}

// for -> FOR name = exp TO exp [STEP exp] newline list NEXT [name]
SyntaxNode* parseFor(ScriptContext& context) {
    SyntaxNode* node = nodeFromToken(context);
    SyntaxNode* header = parseExpression(context, 0);
    expectToken(context, To);
    if (header->kind != Equal) syntaxError(context, "\"=\"");
    if (header->left->kind != Name) raiseNodeError(LoopVariableExpected, header->left, "", "");
    // FOR i = 1 TO 10 STEP 2 becomes an Assign node of i with 10 in its third, held as the loop's
    // left; 2 goes to the loop's right and the body to its third.
    header->kind = Assign;
    header->third = parseExpression(context, 5);
    node->left = header;
    if (context.tokenKind == Step) {
        scanToken(context);
        node->right = parseExpression(context, 5);
    }
    expectToken(context, New_Line);
    node->third = parseStatementList(context);
    expectToken(context, Next);
    if (context.tokenKind == Name) scanToken(context);
    expectEndOfLine(context);
    return node;
}

// do -> DO (WHILE | UNTIL) exp newline list LOOP | DO newline list LOOP (WHILE | UNTIL) exp
SyntaxNode* parseDo(ScriptContext& context) {
    SyntaxNode* node = nodeFromToken(context);
    if (context.tokenKind == While || context.tokenKind == Until) {
        // The slot of the condition records where it is tested: left for a test before the body,
        // third for one after it.
        node->kind = context.tokenKind;
        scanToken(context);
        node->left = parseExpression(context, 1);
        expectToken(context, New_Line);
        node->right = parseStatementList(context);
        expectToken(context, Loop);
    } else {
        expectToken(context, New_Line);
        node->right = parseStatementList(context);
        expectToken(context, Loop);
        if (context.tokenKind != While && context.tokenKind != Until) {
            syntaxError(context, "WHILE or UNTIL after LOOP");
        }
        node->kind = context.tokenKind;
        scanToken(context);
        node->third = parseExpression(context, 1);
    }
    expectEndOfLine(context);
    return node;
}

// value -> IS op exp | op exp | exp [TO exp]
SyntaxNode* parseCaseValue(ScriptContext& context) {
    bool comparison = isComparison(context.tokenKind);
    if (context.tokenKind == Is) {
        scanToken(context);
        if (!isComparison(context.tokenKind)) syntaxError(context, "=, <>, <, >, <= or >=");
        comparison = true;
    }
    if (comparison) {
        // CASE IS >= 5 and CASE >= 5 give the same node: Greater_Equal with 5 as left.
        SyntaxNode* node = nodeFromToken(context);
        node->left = parseExpression(context, 5);
        return node;
    }
    SyntaxNode* value = parseExpression(context, 5);
    if (context.tokenKind == To) {
        const int32_t position = context.tokenStart;
        scanToken(context);
        return newNode(context, To, position, value, parseExpression(context, 5), nullptr);
    }
    // A bare value is wrapped so that parseCaseValues chains through the wrapper's third, not the
    // expression's own. CASE 3, 5 TO 7, IS > 9 yields Equal(3), To(5, 7) and Greater(9).
    return newNode(context, Equal, value->position, value, nullptr, nullptr);
}

// values -> value {, value}, chained through third
SyntaxNode* parseCaseValues(ScriptContext& context) {
    SyntaxNode* first = parseCaseValue(context);
    SyntaxNode* tail = first;
    while (context.tokenKind == Comma) {
        scanToken(context);
        tail->third = parseCaseValue(context);
        tail = tail->third;
    }
    return first;
}

// clauses -> {CASE values newline list} [CASE ELSE list], chained through third
SyntaxNode* parseCaseClauses(ScriptContext& context) {
    SyntaxNode* first = nullptr;
    // Points at the slot the next clause goes into, so the first one needs no special case.
    SyntaxNode** tail = &first;
    for (;;) {
        const int32_t position = context.tokenStart;
        skipNewLines(context);
        if (context.tokenKind == End || context.tokenKind == Endselect) return first;
        expectToken(context, Case);
        if (context.tokenKind == Else) {
            scanToken(context);
            *tail = newNode(context, Else, position, nullptr, parseStatementList(context), nullptr);
            // CASE ELSE has to come last: parseSelect wants a closing token next and raises on a
            // further CASE.
            return first;
        }
        SyntaxNode* values = parseCaseValues(context);
        expectToken(context, New_Line);
        SyntaxNode* body = parseStatementList(context);
        *tail = newNode(context, Case, position, values, body, nullptr);
        tail = &(*tail)->third;
    }
}

// select -> SELECT CASE exp newline clauses (ENDSELECT | END SELECT)
SyntaxNode* parseSelect(ScriptContext& context) {
    SyntaxNode* node = nodeFromToken(context);
    expectToken(context, Case);
    node->left = parseExpression(context, 5);
    expectToken(context, New_Line);
    node->right = parseCaseClauses(context);
    if (context.tokenKind == End) {
        expectToken(context, End);
        expectToken(context, Select);
    } else {
        expectToken(context, Endselect);
    }
    return node;
}

SyntaxNode* parseStatement(ScriptContext& context) {
    skipNewLines(context);
    switch (context.tokenKind) {
    case Do: return parseDo(context);
    case For: return parseFor(context);
    case If: return parseIf(context);
    case Select: return parseSelect(context);
    // Null stands for the end of the text alone; parseStatementList raises on it, so a script of
    // nothing but blank lines is an error.
    case Eof: return nullptr;
    default: return parseSimpleStatement(context);
    }
}

// list -> statement {newline statement}, as a chain of Comma links; with a sink, each link is
// handed to it instead, and the list returned is empty.
SyntaxNode* parseStatementList(ScriptContext& context, StatementSink* sink) {
    // FOR, DO and SELECT have no guard of their own: their nesting is bounded by this one, as each
    // body comes through here. An IF adds two levels, one in parseIf and one for its branch.
    NestingGuard guard(context, context.tokenStart);
    SyntaxNode* first = nullptr;
    SyntaxNode** tail = &first;
    for (;;) {
        const int32_t position = context.tokenStart;
        SyntaxNode* statement = parseStatement(context);
        if (statement == nullptr) syntaxError(context, "statement");
        // Brings up the next statement's first token before the link is handed over, as
        // StatementSink promises. That token's text may thus lie in the same pool as the statement
        // just parsed.
        skipNewLines(context);
        // Three statements give three links, each with its statement as left and the next link as
        // right; the last right stays null.
        SyntaxNode* link = newNode(context, Comma, position, statement, nullptr, nullptr);
        if (sink != nullptr) {
            sink->take(link);
        } else {
            *tail = link;
            tail = &link->right;
        }
        if (endsStatementList(context.tokenKind)) return first;
    }
}

}  // namespace

SyntaxNode* parseStatements(ScriptContext& context) {
    // The rules below expect a current token, so the first one is scanned here; the context must
    // be fresh or rewound.
    scanToken(context);
    return parseStatementList(context);
}

void parseStatementsEach(ScriptContext& context, StatementSink& sink) {
    scanToken(context);
    // Statements already handed over stay so when a later one raises.
    parseStatementList(context, &sink);
}

void rewindScanner(ScriptContext& context) {
    // The same scanner state as initContext sets, but pool, parameters and modes are left as they
    // are.
    context.lookahead = ' ';
    context.position = -1;
    context.tokenKind = No_Token;
    context.tokenValue.none = nullptr;
    context.tokenLength = 0;
    context.tokenStart = 0;
}
