// Formula calls while a script runs: the formula found again, the inputs passed in with every
// attribute, the outputs' quality preset from the worst input level, the formula executed,
// and what it wrote read back. The instance, parameters, VARIANTs and texts taken are
// released on every path.
#include "interp/formula_calls.h"

#include <new>
#include <string>
#include <vector>

#include "base/thread_scratch.h"
#include "binding/binder.h"
#include "binding/formula_binding.h"
#include "com/bstr_text.h"
#include "com/calc_interfaces.h"
#include "com/variant_holder.h"
#include "value/variant_conversion.h"

namespace {

constexpr const char* kReturnValue = "ReturnValue";

// Formulas run their scripts through the host, which runs the library again on this thread:
// a chain of formulas calling formulas deeper than this is refused, before the host's stack
// is. Each level holds a few frames of the code and of the host.
constexpr int32_t kDeepestFormulaRun = 32;

// Trivially destructible: per-thread storage needs no destructor.
thread_local int32_t formulaRunDepth = 0;

class FormulaRunDepth {
public:
    FormulaRunDepth() { ++formulaRunDepth; }
    ~FormulaRunDepth() { --formulaRunDepth; }
    FormulaRunDepth(const FormulaRunDepth&) = delete;
    FormulaRunDepth& operator=(const FormulaRunDepth&) = delete;
};

// One argument of the call and the parameter it goes to.
struct Argument {
    const char* parameterName;     // a named argument's
    int32_t listedIndex;           // a positional argument's: its name's place in the listing
    const SyntaxNode* expression;  // null when left out
    TokenKind direction;           // the link's kind, as binding set it
    int32_t position;              // where its errors are raised
};

// The call's arguments paired with their parameters: by position with the names from the
// return value's on, or by each argument's own name.
void pairArguments(const SyntaxNode* call, const ListedNames& names,
                   std::vector<Argument>& arguments) {
    arguments.clear();
    const bool named = call->kind == Named_Call;
    size_t next = 1;
    for (const SyntaxNode* link = call->right; link != nullptr; link = link->right, ++next) {
        if (named) {
            const SyntaxNode* pair = link->left;
            const SyntaxNode* value = pair->right;
            arguments.push_back({pair->left->value.text, -1, value, link->kind,
                                 value != nullptr ? value->position : pair->position});
            continue;
        }
        if (next >= names.size()) return;
        const SyntaxNode* value = link->left;
        arguments.push_back({nullptr, static_cast<int32_t>(next), value, link->kind,
                             value != nullptr ? value->position : link->position});
    }
}

bool passedIn(const Argument& argument) {
    return argument.expression != nullptr &&
           (argument.direction == Input_Token || argument.direction == Input_Output_Token);
}

bool readBack(const Argument& argument) {
    return argument.expression != nullptr &&
           (argument.direction == Output_Token || argument.direction == Input_Output_Token);
}

using TextSetter = HRESULT (STDMETHODCALLTYPE ICalcParameter::*)(BSTR);
using TextGetter = HRESULT (STDMETHODCALLTYPE ICalcParameter::*)(BSTR*);

// The lists of one call, kept by the thread from call to call; a call made while another runs
// (a formula's own script calling a formula) gets lists of its own.
struct FormulaCallLists {
    ListedNames names;
    std::vector<Argument> arguments;
    void clear() {
        names.clear();
        arguments.clear();
    }
};

class FormulaRun {
public:
    FormulaRun(const HookCall& call, ICalculation* formula, ListedNames& names)
        : call_(call), context_(call.context()), formula_(formula), names_(names),
          position_(call.node()->position) {}

    ICalcParameter* parameter(const char* name, int32_t position) {
        return requestParameter(context_, formula_, name, position);
    }
    // A positional argument's parameter is asked for in the text the host listed.
    ICalcParameter* parameter(const Argument& argument) {
        if (argument.listedIndex < 0) return parameter(argument.parameterName, argument.position);
        return requestListedParameter(context_, formula_, names_,
                                      static_cast<size_t>(argument.listedIndex), argument.position);
    }

    // Every parameter at its default, with no quality: a named call leaves some out.
    void resetToDefaults() {
        for (size_t i = 0; i < names_.size(); ++i) {
            ReleaseOnExit<ICalcParameter> held(
                requestListedParameter(context_, formula_, names_, i, position_));
            if (held.get() == nullptr) continue;
            VariantHolder value;
            SHORT level = kLevelNoLevel;
            SHORT status = kStatusNoStatus;
            guardedCall(context_, position_, [&] {
                held.get()->get_DefaultValue(&value.get());
                return held.get()->SetValue(&value.get(), &level, &status, nullptr);
            });
        }
    }

    void passIn(const Argument& argument) {
        ReleaseOnExit<ICalcParameter> held(parameter(argument));
        CalcValue value;
        call_.evaluate(argument.expression, value);
        if (value.level > worstLevel_) worstLevel_ = value.level;
        if (held.get() == nullptr) return;
        VariantHolder converted;
        valueToVariantOrThrow(value, converted.get());
        ICalcParameter* target = held.get();
        guardedCall(context_, argument.position, [&] {
            SHORT level = value.level;
            SHORT status = statusOf(value);
            DATE timestamp = value.timestamp;
            target->SetValue(&converted.get(), &level, &status, &timestamp);
            LONG recordId = value.recordId, fieldTag = value.fieldTag, aux = value.recordAux;
            target->PutRecordRef(&recordId, &fieldTag, &aux);
            target->put_HostIntegerB(value.attrLong2);
            putText(target, &ICalcParameter::put_HostText1, value.attrText1);
            putText(target, &ICalcParameter::put_HostText2, value.attrText2);
            putText(target, &ICalcParameter::put_HostText3, value.attrText3);
            putText(target, &ICalcParameter::put_HostText4, value.attrText4);
            return target->put_HostIntegerA(value.attrLong1);
        });
    }

    // No value, the worst input level and its status: what the formula does not set keeps
    // the quality of what went in.
    void presetQuality(ICalcParameter* given, int32_t position) {
        ReleaseOnExit<ICalcParameter> held(given);
        if (held.get() == nullptr) return;
        SHORT level = worstLevel_;
        SHORT status = statusFromLevel(worstLevel_);
        guardedCall(context_, position,
                    [&] { return held.get()->SetValue(nullptr, &level, &status, nullptr); });
    }

    void execute(const char* name) {
        const HRESULT outcome =
            guardedCall(context_, position_, [&] { return formula_->Execute(); });
        if (outcome == S_OK) return;
        BstrHolder message;
        guardedCall(context_, position_, [&] { return formula_->get_ErrorMessage(message.out()); });
        const std::string text = ansiFromBstr(message.get());
        raiseScriptError(ErrorInFormula, context_, position_, text.c_str(), name);
    }

    // What the formula wrote, into the parameter or tag the argument names; anything else
    // the formula gives back is dropped.
    void readOutput(const Argument& argument) {
        ReleaseOnExit<ICalcParameter> held(parameter(argument));
        if (held.get() == nullptr) return;
        ICalcParameter* source = held.get();
        VariantHolder value;
        SHORT level = kLevelNoLevel;
        SHORT status = kStatusNoStatus;
        DATE timestamp = 0;
        LONG recordId = 0, fieldTag = 0, aux = 0;
        LONG written = 0;
        guardedCall(context_, argument.position, [&] {
            source->GetValue(&value.get(), &level, &status, &timestamp);
            source->GetRecordRef(&recordId, &fieldTag, &aux);
            return source->get_WrittenByFormula(&written);
        });
        const SyntaxNode* target = argument.expression;
        const bool named = target->kind == Colon || target->kind == Name;
        if (!named || written == 0 || target->parameter == nullptr) return;
        CalcValue& into = target->parameter->value;
        variantToValue(value.get(), into);
        setStatus(into, status);
        into.level = level;
        into.recordId = recordId;
        into.fieldTag = fieldTag;
        into.recordAux = aux;
        into.timestamp = timestamp;
        guardedCall(context_, argument.position, [&] {
            LONG integer = 0;
            source->get_HostIntegerB(&integer);
            into.attrLong2 = integer;
            getText(source, &ICalcParameter::get_HostText1, into.attrText1);
            getText(source, &ICalcParameter::get_HostText2, into.attrText2);
            getText(source, &ICalcParameter::get_HostText3, into.attrText3);
            getText(source, &ICalcParameter::get_HostText4, into.attrText4);
            integer = 0;
            const HRESULT last = source->get_HostIntegerA(&integer);
            into.attrLong1 = integer;
            return last;
        });
        noteHostTexts(into);
        into.written = 1;
    }

    // The return value, always asked for by this name: in one BSTR made once for every thread,
    // as a BSTR passed in is only read.
    ICalcParameter* returnValue() {
        static const BSTR text = bstrFromAnsi(kReturnValue);
        if (text == nullptr) return parameter(kReturnValue, position_);
        return requestParameterIn(context_, formula_, text, kReturnValue, position_);
    }

    void readReturnValue(CalcValue& result) {
        ReleaseOnExit<ICalcParameter> held(returnValue());
        if (held.get() == nullptr) return;
        VariantHolder value;
        SHORT level = kLevelNoLevel;
        SHORT status = kStatusNoStatus;
        DATE timestamp = 0;
        guardedCall(context_, position_, [&] {
            return held.get()->GetValue(&value.get(), &level, &status, &timestamp);
        });
        variantToValue(value.get(), result);
        setStatus(result, status);
        result.level = level;
        result.timestamp = timestamp;
    }

private:
    static void putText(ICalcParameter* target, TextSetter setter, const std::string& text) {
        if (BSTR empty = text.empty() ? emptyText() : nullptr) {
            (target->*setter)(empty);
            return;
        }
        const NameForCall given(text.c_str());
        (target->*setter)(given.get());
    }
    static void getText(ICalcParameter* source, TextGetter getter, std::string& text) {
        BstrHolder taken;
        (source->*getter)(taken.out());
        ansiFromBstr(taken.get(), text);
    }

    const HookCall& call_;
    ScriptContext& context_;
    ICalculation* formula_;
    ListedNames& names_;
    int32_t position_;
    int16_t worstLevel_ = kLevelNoLevel;
};

// The formula's name; binding refused a call that names none, or left it unbound without a
// host.
const char* formulaName(const SyntaxNode* call) {
    const SyntaxNode* callee = call->left;
    return callee->kind == Name || callee->kind == Char_Const ? callee->value.text : nullptr;
}

}  // namespace

void runFormulaCall(const HookCall& call, CalcValue* result) {
    const SyntaxNode* node = call.node();
    ScriptContext& context = call.context();
    const char* name = formulaName(node);
    if (name == nullptr || context.host == nullptr) return;
    const bool named = node->kind == Named_Call;
    if (!named && context.suppressTagSetValue != 0 && equalsIgnoringCase(name, "TagSetValue")) {
        return;
    }
    if (formulaRunDepth >= kDeepestFormulaRun) {
        raiseScriptError(RecursiveFormulaCall, context, node->position, name, "");
    }
    FormulaInUse formula;
    findFormula(context, name, node->position, formula, call.formulaText());
    if (formula.get() == nullptr) return;
    ScratchInUse<FormulaCallLists> lists;
    ListedNames& names = lists.get().names;
    listParameterNames(context, formula.get(), node->position, names);
    std::vector<Argument>& arguments = lists.get().arguments;
    pairArguments(node, names, arguments);
    FormulaRun run(call, formula.get(), names);
    if (named) run.resetToDefaults();
    for (const Argument& argument : arguments) {
        if (passedIn(argument)) run.passIn(argument);
    }
    run.presetQuality(run.returnValue(), node->position);
    for (const Argument& argument : arguments) {
        if (argument.direction == Output_Token) {
            run.presetQuality(run.parameter(argument), argument.position);
        }
    }
    {
        FormulaRunDepth depth;
        run.execute(name);
    }
    for (const Argument& argument : arguments) {
        if (readBack(argument)) run.readOutput(argument);
    }
    if (result != nullptr) run.readReturnValue(*result);
}

void releaseFormulaCallLists() { releaseThreadScratch<FormulaCallLists>(); }
