#include "interp/automation.h"

void readElement(const SyntaxNode* /*index*/, CalcValue& /*result*/) {}
void writeElement(const SyntaxNode* /*index*/, const SyntaxNode* /*value*/) {}
void readProperty(const SyntaxNode* /*property*/, CalcValue& /*result*/) {}
void writeProperty(const SyntaxNode* /*property*/, const SyntaxNode* /*value*/) {}
void callMethod(const SyntaxNode* /*property*/) {}
