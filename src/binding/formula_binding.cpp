/*
 * Binds a script's formula calls to the formulas of the host. bindFormulaCall finds the formula,
 * holds its instance while the arguments are bound, and hands each argument link to bindArgument,
 * which gives the link its kind. Along the way it appends steps to the context's transcript, and
 * replayBinding later asks the same questions through findFormula, listParameterNames and
 * requestListedParameter. A call's finding step must come before the steps of its arguments and
 * its Dropped step after them, since the replay pushes and pops instances by that order.
 */
#include "binding/formula_binding.h"

#include <new>
#include <optional>

#include "binding/binder.h"
#include "binding/binding_transcript.h"
#include "com/bstr_text.h"
#include "com/calc_interfaces.h"
#include "com/variant_holder.h"

namespace {

constexpr int32_t kFormulaCallWeight = 6;

// The step of finding the call's formula, with the names binding listed.
void recordFound(ScriptContext& context, const SyntaxNode* call, ListedNames* names) {
    BindingTranscript& transcript = transcriptOf(context);
    FormulaStep step{};
    step.kind = names != nullptr ? FormulaStep::Listed : FormulaStep::Found;
    step.entriesBefore = entriesMade(context);
    step.position = call->position;
    step.formula = call->left->value.text;
    // The transcript's destructor frees this text once the step is stored. Until push_back
    // succeeds nobody else owns it, so the catch below frees it.
    step.text = bstrFromAnsi(step.formula);
    step.firstName = static_cast<uint32_t>(transcript.names.size());
    try {
        if (names != nullptr) {
            step.nameCount = static_cast<uint32_t>(names->size());
            for (size_t i = 0; i < names->size(); ++i) transcript.names.push_back(names->name(i));
        }
        transcript.steps.push_back(step);
    } catch (...) {
        SysFreeString(step.text);
        throw;
    }
}

void recordDropped(ScriptContext& context, const SyntaxNode* call) {
    FormulaStep step{};
    step.kind = FormulaStep::Dropped;
    step.entriesBefore = entriesMade(context);
    step.position = call->position;
    transcriptOf(context).steps.push_back(step);
}

// The listing must be recorded before the arguments are bound, because a formula call inside an
// argument appends its own steps, which the replay expects nested within this one.
void bindPositional(ScriptContext& context, SyntaxNode* call, ICalculation* formula) {
    const char* name = call->left->value.text;
    ListedNames names;
    listParameterNames(context, formula, call->position, names);
    recordFound(context, call, &names);
    // Index 0 of the listing takes no argument, though the replay still compares it. With three
    // listed names, exactly two links fit: a third finds next at 3 and is too many, while a single
    // one leaves next at 2 and is too few.
    size_t next = 1;
    SyntaxNode* link = call->right;
    for (; link != nullptr && next < names.size(); link = link->right, ++next) {
        // A left-out argument still uses up its name; having no node of its own, it reports errors
        // at the link's position.
        link->kind = bindArgument(context, names.name(next).c_str(), link->left, formula,
                                  link->left != nullptr ? link->left->position : link->position,
                                  static_cast<int32_t>(next));
    }
    if (link != nullptr) raiseScriptError(TooManyParameters, context, call->position, name, "");
    if (next < names.size()) raiseScriptError(TooFewParameters, context, call->position, name, "");
}

// No listing is made here, so the order and number of arguments are not checked; each name goes to
// the formula through bindArgument, with -1 for no place in a listing.
void bindNamed(ScriptContext& context, SyntaxNode* call, ICalculation* formula) {
    recordFound(context, call, nullptr);
    for (SyntaxNode* link = call->right; link != nullptr; link = link->right) {
        SyntaxNode* named = link->left;
        SyntaxNode* parameter = named->left;
        if (parameter == nullptr || parameter->kind != Name) {
            raiseNodeError(ParameterNameExpected, parameter != nullptr ? parameter : named, "", "");
        }
        link->kind = bindArgument(context, parameter->value.text, named->right, formula,
                                  named->right != nullptr ? named->right->position
                                                          : parameter->position,
                                  -1);
    }
}

}  // namespace

void FormulaInUse::take(ICalculation* instance) {
    drop();
    instance_ = instance;
}

// The member is cleared first, so a repeated drop does nothing. EndUse comes before the release,
// and an exception out of it is swallowed so that the reference is still given back.
void FormulaInUse::drop() {
    ICalculation* instance = instance_;
    instance_ = nullptr;
    if (instance == nullptr) return;
    try {
        instance->EndUse();
    } catch (...) {
    }
    ReleaseOnExit<ICalculation> released(instance);
}

// Without a host the holder is left empty and no error is raised. A null text is converted from
// name, and that conversion lives until the function returns; a replay passes the text it
// recorded.
void findFormula(ScriptContext& context, const char* name, int32_t position,
                 FormulaInUse& formula, BSTR text) {
    formula.drop();
    if (context.host == nullptr) return;
    std::optional<NameForCall> made;
    if (text == nullptr) text = made.emplace(name).get();
    ReleaseOnExit<IFormulaDefinition> definition;
    LONG several = 0;
    const HRESULT found = guardedCall(context, position, [&] {
        return context.host->FindFormula(text, definition.out(), &several);
    });
    if (FAILED(found) || definition.get() == nullptr) {
        raiseScriptError(several != 0 ? FormulaInSeveralLibraries : FormulaNotFound, context,
                         position, name, "");
    }
    // Success is judged by the pointer alone: when it stays null, the call is reported as
    // recursive.
    ICalculation* instance = nullptr;
    guardedCall(context, position, [&] { return definition.get()->GetInstance(&instance, 0); });
    formula.take(instance);
    if (instance == nullptr) raiseScriptError(RecursiveFormulaCall, context, position, name, "");
}

// names_ keeps its strings for reuse, so it can be longer than texts_; the flags in converted_
// tell which of them are current.
void ListedNames::clear() {
    for (BSTR text : texts_) SysFreeString(text);
    texts_.clear();
    converted_.clear();
}

// Takes ownership of text even when it fails. Whatever can throw runs first, so the final
// push_back has its room reserved and texts_ and converted_ stay the same length.
void ListedNames::add(BSTR text) {
    try {
        if (names_.size() <= texts_.size()) names_.resize(texts_.size() + 1);
        texts_.reserve(texts_.size() + 1);
        converted_.push_back(0);
    } catch (...) {
        SysFreeString(text);
        throw;
    }
    texts_.push_back(text);
}

const std::string& ListedNames::name(size_t index) {
    if (!converted_[index]) {
        ansiFromBstr(texts_[index], names_[index]);
        converted_[index] = 1;
    }
    return names_[index];
}

// Avoids a conversion where it can: "Rate" against "Rats" differs at index 3 in two ASCII units,
// so the answer is false at once. A null text counts as empty.
bool ListedNames::is(size_t index, const std::string& narrow) const {
    const BSTR text = texts_[index];
    const size_t length = text != nullptr ? SysStringLen(text) : 0;
    if (length == narrow.size()) {
        // ASCII converts unit for unit: up to the first unit past it, the texts compare as
        // they stand, and two ASCII units that differ there tell them apart.
        size_t i = 0;
        for (; i < length; ++i) {
            const auto unit = static_cast<unsigned char>(narrow[i]);
            if (unit >= 0x80 || text[i] != unit) break;
        }
        if (i == length) return true;
        if (text[i] < 0x80 && static_cast<unsigned char>(narrow[i]) < 0x80) return false;
    } else {
        // Different lengths settle the matter only for pure ASCII, since in a multibyte code page
        // one wide unit may become two bytes.
        bool ascii = true;
        for (const char c : narrow) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
        for (size_t i = 0; ascii && i < length; ++i) ascii = text[i] < 0x80;
        if (ascii) return false;
    }
    // Other texts go through the code page, as a conversion would take them.
    return ansiFromBstr(text) == narrow;
}

void listParameterNames(ScriptContext& context, ICalculation* formula, int32_t position,
                        ListedNames& names) {
    ReleaseOnExit<IParameterCollection> collection;
    names.clear();
    guardedCall(context, position, [&] { return formula->get_Parameters(collection.out()); });
    if (collection.get() == nullptr) return;
    LONG count = 0;
    guardedCall(context, position, [&] { return collection.get()->get_Count(&count); });
    // The collection counts from 1, so item 1 lands at index 0 of the listing.
    for (LONG index = 1; index <= count; ++index) {
        ReleaseOnExit<ICalcParameter> parameter;
        {
            ReleaseOnExit<IUnknown> item;
            guardedCall(context, position,
                        [&] { return collection.get()->Item(index, item.out()); });
            if (item.get() != nullptr) {
                guardedCall(context, position, [&] {
                    return item.get()->QueryInterface(IID_ICalcParameter,
                                                      reinterpret_cast<void**>(parameter.out()));
                });
            }
        }
        // An item that gives no parameter still adds an entry, which keeps later names at their
        // places.
        BstrHolder name;
        if (parameter.get() != nullptr) {
            guardedCall(context, position, [&] { return parameter.get()->get_Name(name.out()); });
        }
        names.add(name.release());
    }
}

// Asks with the host's own text, sparing a round trip through the code page. Any result but S_OK,
// even another success code, is a refusal; otherwise the caller owns the reference returned.
ICalcParameter* requestListedParameter(ScriptContext& context, ICalculation* formula,
                                       ListedNames& names, size_t index, int32_t position) {
    ICalcParameter* parameter = nullptr;
    const HRESULT given = guardedCall(context, position, [&] {
        return formula->GetParameterByName(names.text(index), &parameter);
    });
    if (given != S_OK) refuseParameter(context, parameter, names.name(index).c_str(), position);
    return parameter;
}

void bindFormulaCall(ScriptContext& context, SyntaxNode* call) {
    // Finding a formula asks the host's libraries.
    if (context.heldReport != nullptr) throw HostNeeded{};
    context.callsFormulas = 1;
    // Without a host the call stays unresolved and its arguments are not bound.
    if (context.host == nullptr) return;
    const SyntaxNode* callee = call->left;
    // A formula is named by a name or a text; (A)(1) or 1(2) names none.
    if (callee->kind != Name && callee->kind != Char_Const) {
        raiseNodeError(Expecting, callee, "formula name",
                       describeToken(context, callee->kind, &callee->value));
    }
    // A call nested in an argument is bound, and later run, while the calls around it hold
    // their formulas: its frames, and the host's, weigh more than an operator's.
    NestingGuard nested(context, call->position, kFormulaCallWeight);
    // Declared before the arguments are bound, so an error in any of them also drops the instance,
    // after those of the calls nested inside.
    FormulaInUse formula;
    findFormula(context, callee->value.text, call->position, formula);
    if (formula.get() == nullptr) return;
    if (call->kind == Named_Call) {
        bindNamed(context, call, formula.get());
    } else {
        bindPositional(context, call, formula.get());
    }
    recordDropped(context, call);
}
