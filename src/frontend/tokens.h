// Token kinds: the names of scanner tokens and syntax-tree nodes alike, with the display text
// each shows in messages.
#ifndef FRONTEND_TOKENS_H
#define FRONTEND_TOKENS_H

#include <cstdint>

// ORDER TOKENS: the values are fixed; kTokenDisplayText in tokens.cpp must stay in step.
enum TokenKind : int32_t {
    And, Assign, Case, Char_Const, Colon, Colon_Equal, Comma, Concatenate, Definition, Divide,
    Do, Dot, Else, ElseIf, End, Endif, Endselect, Eof, Execute, Exp_List,
    Equal, For, From, Function, Function_Call, Greater, Greater_Equal, Index, Input_Token,
    Input_Output_Token,
    If, If_Exp, Is, Is_Null, Int_Const, Left_Bracket, Left_Square, Less, Less_Equal, Loop,
    Minus, Multiply, Name, Named_Call, Negate, Next, New_Line, Not, Not_Equal, Null,
    Or, Output_Token, Plus, Power, Property_Tok, Qstatus, Qstatus_Iinitial, Qstatus_Good,
    Qstatus_No_Status, Qstatus_Suspect,
    Qstatus_Clamped_Hi, Qstatus_Clamped_Lo, Qstatus_Bad, Qstatus_No_Field, Qlevel, Qlevel_Good,
    Qlevel_Suspect, Qlevel_Bad, Qlevel_No_Level, Real_Const,
    Select, Step, Recid, Right_Bracket, Right_Square, Then, TimeShift, Timestamp, To, Until,
    Usable, When, While, Width, No_Token,
};

inline constexpr int32_t kTokenKindCount = 85;
static_assert(No_Token == kTokenKindCount - 1, "85 token kinds, 0 to 84");

// The text messages show for a kind; those that start with an upper-case letter are the
// reserved words of the language.
const char* tokenDisplayText(TokenKind kind);
bool isReservedWordKind(TokenKind kind);

#endif
