// Automation objects in scripts: element reads and writes through an object's default
// member, property reads and writes, and method calls. The interpreter hands these node kinds
// here; until objects are supported they leave the result as it was given (a new value: Null)
// and change nothing.
#ifndef INTERP_AUTOMATION_H
#define INTERP_AUTOMATION_H

#include "frontend/syntax_node.h"
#include "value/calc_value.h"

void readElement(const SyntaxNode* index, CalcValue& result);
void writeElement(const SyntaxNode* index, const SyntaxNode* value);
void readProperty(const SyntaxNode* property, CalcValue& result);
void writeProperty(const SyntaxNode* property, const SyntaxNode* value);
void callMethod(const SyntaxNode* property);

#endif
