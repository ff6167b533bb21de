// A readable listing of compiled code, one instruction a line: for tests and for debugging.
#include <cstdio>
#include <string>

#include "interp/code.h"

namespace {

// Every instruction but the fast forms, whose names are made from their parts.
const char* const kOpNames[] = {
    "End", "Move", "Store", "Fresh", "Select", "Raise", "Add", "Sub", "Mul", "Div", "Pow",
    "Concat", "Negate", "NegateNum", "QualityRead", "ToInteger", "SetQuality", "SetTime", "Jump", "Compare",
    "CompareIntEq", "CompareIntLe", "CompareIntNe", "CompareIntGt", "CompareRealEq",
    "CompareRealLe", "CompareRealNe", "CompareRealGt", "CompareNum", "IsNull", "JumpTruth", "TruthSet", "TruthJump", "Case",
    "CaseInt", "CaseIntEq", "CaseText", "CaseSwitch", "ForPrep", "ForLoop", "ForUp", "ForDown", "Hook"};
// The fast forms and the accumulations after them.
constexpr size_t kFastForms = static_cast<size_t>(Op::FusedLast) - static_cast<size_t>(Op::FastFirst) + 1;
static_assert(sizeof kOpNames / sizeof kOpNames[0] + kFastForms == static_cast<size_t>(Op::Hook) + 1,
              "one name per instruction, in the order of Op");

// AddInt, MulIRLite, SubRRInK, ...: operator, kinds, the mode unless it is Full, K for a
// constant right operand; an accumulation is its lite form's name and the accumulator's kind,
// MulIRLiteK+AccReal.
std::string opName(Op op) {
    const auto index = static_cast<size_t>(op);
    const auto first = static_cast<size_t>(Op::FastFirst);
    if (index < first) return kOpNames[index];
    if (index >= first + kFastForms) return kOpNames[index - kFastForms];
    if (op >= Op::FusedFirst) {
        const int accumulated =
            accumulationParts(static_cast<int>(op) - static_cast<int>(Op::FusedFirst)).accumulated;
        return opName(liteFormOf(op)) + (accumulated == AccIntInt ? "+AccInt" : "+AccReal");
    }
    static const char* const operators[] = {"Add", "Sub", "Mul", "Div"};
    static const char* const kinds[] = {"Int", "RR", "IR", "RI", "Num"};
    static const char* const modes[] = {"", "Lite", "In"};
    const FastFormParts parts = fastFormParts(static_cast<int>(index - first));
    return std::string(operators[parts.operatorIndex]) + kinds[parts.kind] + modes[parts.mode] +
           (parts.constantRight ? "K" : "");
}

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

// " 0..0 -> 5, 3..4 -> 9, else -> 12"
std::string caseTableText(const CompiledScript& script, const CaseTable& table) {
    std::string text;
    for (int32_t i = 0; i < table.count; ++i) {
        const CaseRange& range = table.ranges[i];
        text += " " + std::to_string(range.low) + ".." + std::to_string(range.high) + " -> " +
                std::to_string(range.body - script.code) + ",";
    }
    return text + " else -> " + std::to_string(table.otherwise - script.code);
}

}  // namespace

std::string disassemble(const ScriptContext& context, CompiledScript& script) {
    std::string listing;
    for (size_t pc = 0; pc < script.count; ++pc) {
        const Instr& in = script.code[pc];
        char head[48];
        std::snprintf(head, sizeof head, "%3zu %-11s", pc, opName(in.op).c_str());
        listing += head;
        // A jump's, a hook's or a case table's target stands where the third slot would.
        const bool third = !jumps(in.op) && in.op != Op::Hook && in.op != Op::CaseSwitch;
        listing += " " + slotName(context, script, in.a) + " " + slotName(context, script, in.b) +
                   " " + slotName(context, script, third ? in.c : nullptr);
        if (jumps(in.op) && in.jump != nullptr) {
            listing += " -> " + std::to_string(in.jump - script.code);
        }
        if (in.op == Op::CaseSwitch) listing += caseTableText(script, script.caseTables[in.target]);
        if (in.mask != 0) {
            const bool arithmetic = in.op >= Op::Add && in.op <= Op::Concat;
            static const char* const modes[] = {"", "lite", "in place"};
            listing += arithmetic ? std::string(" ") + modes[in.mask % 3]
                                  : " mask " + std::to_string(in.mask);
        }
        listing += "\n";
    }
    return listing;
}
