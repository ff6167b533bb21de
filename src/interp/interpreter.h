// The interpreter: the type rules of the operators, and the run of a bound script through its
// compiled code (code.h).
#ifndef INTERP_INTERPRETER_H
#define INTERP_INTERPRETER_H

#include "frontend/syntax_node.h"
#include "value/calc_value.h"

inline bool isNumber(ValueType type) { return type == Integer || type == Real || type == Real4; }
// A number's payload as a double: Integer widened, Real, Real4 (held widened) as they are.
inline double numberOf(const CalcValue& value) {
    return value.type == Integer ? static_cast<double>(value.intValue) : value.realValue;
}

// Where an error is raised: the script, and the position in its text of the expression to
// blame. The code keeps positions, not the syntax tree, to raise its errors at; a site of the
// code names the instruction (blamed) and which of its blame's positions (position: 0, 1 or
// 2), looked up in the context's compiled code only when the error is raised.
struct Site {
    ScriptContext* context;
    int32_t position;
    int32_t blamed = -1;  // the instruction, or -1 when position is the position itself
};
[[noreturn]] void raiseAt(Errors code, Site site, const char* argument1, const char* argument2);

// The value conversions that can fail, raising at the site to blame.
void textToReal(CalcValue& value, Site site);
void textToTimestamp(CalcValue& value, Site site);
void textToInteger(CalcValue& value, const CalcValue& other, Site site);
void toInteger(CalcValue& value, Site site);
[[noreturn]] void raiseTypeMismatch(const char* expected, const CalcValue& value, Site site);

// The general operations, with the type tables: result holds the left operand (the operand of
// a negation) and receives the result; a text right operand is converted in place. They raise
// at the operands' sites.
void applyOperator(TokenKind op, CalcValue& result, CalcValue& right, Site left, Site rightSite);
void negateValue(CalcValue& value, Site operand);
// The comparison primitives; they may convert a Character operand in place.
Truth compareEqual(CalcValue& left, CalcValue& right, Site leftSite, Site rightSite);
Truth compareLessEqual(CalcValue& left, CalcValue& right, Site leftSite, Site rightSite);
// NOT of a Truth: Unknown stays Unknown.
Truth negation(Truth truth);

// Parses and binds the script as parseScript does, with the same errors and host calls; a long
// one is compiled too, a statement at a time, and keeps no tree (root stays null).
Errors buildScript(ScriptContext& context);
// The same a statement at a time whatever the script's length.
Errors buildScriptStatementwise(ScriptContext& context);

// Runs the context's statement list, compiling it on its first run: Success, or the code of
// the first error raised.
Errors executeScript(ScriptContext& context);
// The bytes of text the values of a run hold (its ScriptContext): its parameters' and those of
// its code's temporaries and constants.
size_t textsHeldByRun(const void* context);
// For tests, which compare what the specialised forms give with the type rules: while off, no
// instruction takes a form for the kinds it meets, and every one applies the rules. On by
// default; code compiled meanwhile keeps the forms it took before.
void setSpecialisedForms(bool on);

#endif
