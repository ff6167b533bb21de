/*
 * Parses a script in the constructor of ParsedScript, so that its accessors only read a finished
 * result, and turns parameter tables and syntax trees into text that a test can compare. The
 * context works on the object's own copy of the script and, if asked to, on its recording host, so
 * both must last until the context is released.
 */
#include "support/parse_helpers.h"

#include <cstdio>

#include "interp/interpreter.h"

namespace testing_support {

ParsedScript::ParsedScript(const std::string& script, ParseOptions options)
    : script_(script), host_(new RecordingCalculation) {
    ensureFrontEndInitialised();
    initContext(context_);
    // Taken from the member and not from the argument, so that the characters live as long as the
    // context.
    context_.text = script_.c_str();
    context_.simpleCalc = options.simpleCalc ? 1 : 0;
    context_.keltraxMode = options.keltrax ? 1 : 0;
    context_.timeShiftCalls = options.timeShiftCalls ? 1 : 0;
    // The host object exists even when the context gets none, so message() and position() can
    // still be called.
    context_.host = options.withHost ? host_ : nullptr;
    // Must be in place before the parse on the next line, during which the host may be asked for
    // names.
    if (!options.refuse.empty()) host_->refusals[options.refuse] = E_FAIL;
    result_ = options.statementwise ? buildScriptStatementwise(context_) : parseScript(context_);
}

ParsedScript::~ParsedScript() {
    // The context goes first, while the host it may point to is still alive.
    releaseContext(context_);
    host_->Release();
}

const char* usageName(ParamUsage usage) {
    switch (usage) {
    case Unclassified: return "Unclassified";
    case Input: return "Input";
    case Output: return "Output";
    case InputOutput: return "InputOutput";
    case PartialOutput: return "PartialOutput";
    }
    return "?";
}

std::string ParsedScript::usages() const {
    std::string text;
    for (const ParameterEntry* entry = context_.parameters; entry != nullptr; entry = entry->next) {
        if (!text.empty()) text += ' ';
        text += entry->name;
        text += ':';
        text += usageName(entry->usage);
    }
    return text;
}

std::string ParsedScript::tree() const { return renderNode(context_.root); }

namespace {

std::string kindName(TokenKind kind) {
    // Indexed by the kind's number, so the list must follow the order of TokenKind exactly. A kind
    // inserted there needs its name at the same place here, or the later names shift.
    static const char* const names[] = {
        "And", "Assign", "Case", "Char_Const", "Colon", "Colon_Equal", "Comma", "Concatenate",
        "Definition", "Divide", "Do", "Dot", "Else", "ElseIf", "End", "Endif", "Endselect",
        "Eof", "Execute", "Exp_List", "Equal", "For", "From", "Function", "Function_Call",
        "Greater", "Greater_Equal", "Index", "Input_Token", "Input_Output_Token", "If",
        "If_Exp", "Is", "Is_Null", "Int_Const", "Left_Bracket", "Left_Square", "Less",
        "Less_Equal", "Loop", "Minus", "Multiply", "Name", "Named_Call", "Negate", "Next",
        "New_Line", "Not", "Not_Equal", "Null", "Or", "Output_Token", "Plus", "Power",
        "Property_Tok", "Qstatus", "Qstatus_Iinitial", "Qstatus_Good", "Qstatus_No_Status",
        "Qstatus_Suspect", "Qstatus_Clamped_Hi", "Qstatus_Clamped_Lo", "Qstatus_Bad",
        "Qstatus_No_Field", "Qlevel", "Qlevel_Good", "Qlevel_Suspect", "Qlevel_Bad",
        "Qlevel_No_Level", "Real_Const", "Select", "Step", "Recid", "Right_Bracket",
        "Right_Square", "Then", "TimeShift", "Timestamp", "To", "Until", "Usable", "When",
        "While", "Width", "No_Token"};
    return names[kind];
}

}  // namespace

// Leaves print their value; other nodes print (Kind left right third), omitting trailing
// null links and writing "_" for a null link before a present one.
std::string renderNode(const SyntaxNode* node) {
    if (node == nullptr) return "_";
    char number[64];
    switch (node->kind) {
    case Name: return node->value.text;
    // The quotes tell the text "x" from the name x.
    case Char_Const: return std::string("\"") + node->value.text + "\"";
    case Int_Const:
        std::snprintf(number, sizeof number, "%d", node->value.integer);
        return number;
    case Real_Const:
        // %g keeps six significant digits, so 0.1234567 prints as 0.123457, and 2.0 prints as 2,
        // just like the integer.
        std::snprintf(number, sizeof number, "%g", *node->value.real);
        return number;
    default: break;
    }
    std::string text = "(" + kindName(node->kind);
    const SyntaxNode* links[] = {node->left, node->right, node->third};
    // Finds the last link that is present. With only the right link set, last stops at 1 and the
    // output has the form (Kind _ b); with no links it reaches -1 and only (Kind) is printed.
    int last = 2;
    while (last >= 0 && links[last] == nullptr) --last;
    for (int i = 0; i <= last; ++i) text += " " + renderNode(links[i]);
    return text + ")";
}

}  // namespace testing_support
