// A readable listing of compiled code, one instruction a line: for tests and for debugging.
#include <cstdio>
#include <string>

#include "interp/code.h"

namespace {

const char* const kOpNames[] = {
    "End", "Move", "Store", "Fresh", "Select", "Raise", "Add", "Sub", "Mul", "Div", "AddInt",
    "SubInt", "MulInt", "DivInt", "AddRR", "SubRR", "MulRR", "DivRR", "AddIR", "SubIR", "MulIR",
    "DivIR", "AddRI", "SubRI", "MulRI", "DivRI", "AddNum", "SubNum", "MulNum", "DivNum", "Pow",
    "Concat", "Negate", "QualityRead", "ToInteger", "SetQuality", "SetTime", "Jump", "Compare",
    "CompareInt", "CompareNum", "IsNull", "JumpTruth", "TruthSet", "TruthJump", "Case",
    "CaseInt", "ForPrep", "ForLoop", "ForUp", "ForDown", "Hook"};
static_assert(sizeof kOpNames / sizeof kOpNames[0] == static_cast<size_t>(Op::Hook) + 1,
              "one name per instruction, in the order of Op");

std::string constantText(const CalcValue& value) {
    char text[64];
    switch (value.type) {
    case Integer: std::snprintf(text, sizeof text, "%d", value.intValue); return text;
    case Real: std::snprintf(text, sizeof text, "%g", value.realValue); return text;
    case Character: return "\"" + value.textValue + "\"";
    case NullValue: return "NULL";
    default: return "?";
    }
}

// An entry by its name, a constant by its value, a temporary by its number.
std::string slotName(const ScriptContext& context, CompiledScript& script, const CalcValue* slot) {
    if (slot == nullptr) return "-";
    for (const ParameterEntry* entry = context.parameters; entry != nullptr; entry = entry->next) {
        if (&entry->value == slot) return entry->name;
    }
    for (size_t i = 0; i < script.temps.size(); ++i) {
        if (&script.temps[i] == slot) return "t" + std::to_string(i);
    }
    for (size_t i = 0; i < script.constants.size(); ++i) {
        if (&script.constants[i] == slot) return constantText(*slot);
    }
    return "?";
}

}  // namespace

std::string disassemble(const ScriptContext& context, CompiledScript& script) {
    std::string listing;
    for (size_t pc = 0; pc < script.code.size(); ++pc) {
        const Instr& in = script.code[pc];
        char head[48];
        std::snprintf(head, sizeof head, "%3zu %-11s", pc, kOpNames[static_cast<size_t>(in.op)]);
        listing += head;
        listing += " " + slotName(context, script, in.a) + " " + slotName(context, script, in.b) +
                   " " + slotName(context, script, in.c);
        if (in.entry != nullptr && in.entry != &script.sink) {
            listing += std::string(" [") + in.entry->name + "]";
        }
        if (in.target >= 0) listing += " -> " + std::to_string(in.target);
        if (in.mask != 0) listing += " mask " + std::to_string(in.mask);
        listing += "\n";
    }
    return listing;
}
