// Formula calls while a script is bound, and what their runs share with binding: finding the
// formula in the host's libraries, holding its instance while a call uses it, listing its
// parameters, and matching the call's arguments against them.
#ifndef BINDING_FORMULA_BINDING_H
#define BINDING_FORMULA_BINDING_H

#include <cstdint>
#include <string>
#include <vector>

#include "frontend/syntax_node.h"

#include "binding/binder.h"

struct ICalculation;

// The formula instance one call uses, dropped on every path: end of use, then release.
class FormulaInUse {
public:
    FormulaInUse() = default;
    ~FormulaInUse() { drop(); }
    FormulaInUse(const FormulaInUse&) = delete;
    FormulaInUse& operator=(const FormulaInUse&) = delete;

    ICalculation* get() const { return instance_; }
    void take(ICalculation* instance);
    void drop();
    // Hands the instance, still in use, to the caller, who drops it.
    ICalculation* release() {
        ICalculation* instance = instance_;
        instance_ = nullptr;
        return instance;
    }

private:
    ICalculation* instance_ = nullptr;
};

// Finds the formula of that name through the context's host and takes an instance of it into
// use: error 30 (in no library), 31 (in several) or 32 (already running) at position. With no
// host, formula stays empty.
// text, when given, is the name as a BSTR, made once for the call.
void findFormula(ScriptContext& context, const char* name, int32_t position,
                 FormulaInUse& formula, BSTR text = nullptr);

// The names of a formula's parameters as the host listed them: its texts, kept to ask for the
// parameters in as they came, and their narrow forms, made when first asked for.
class ListedNames {
public:
    ListedNames() = default;
    ~ListedNames() { clear(); }
    ListedNames(const ListedNames&) = delete;
    ListedNames& operator=(const ListedNames&) = delete;

    void clear();
    // Takes the text (null for an absent item: an empty name).
    void add(BSTR text);
    size_t size() const { return texts_.size(); }
    BSTR text(size_t index) const { return texts_[index]; }
    const std::string& name(size_t index);
    // Whether the name is that narrow text, compared without converting where both are ASCII.
    bool is(size_t index, const std::string& narrow) const;

private:
    std::vector<BSTR> texts_;
    std::vector<std::string> names_;  // for those asked for
    std::vector<uint8_t> converted_;  // a byte each: no bit insertion per name listed
};

// The names of the formula's parameters in the host's order, the return value's first.
void listParameterNames(ScriptContext& context, ICalculation* formula, int32_t position,
                        ListedNames& names);

// The formula's parameter of a listed name, asked for in the host's own text; error 16 when
// refused, as requestParameter.
ICalcParameter* requestListedParameter(ScriptContext& context, ICalculation* formula,
                                       ListedNames& names, size_t index, int32_t position);

// Binds a Function_Call (callee not a member) or Named_Call node.
void bindFormulaCall(ScriptContext& context, SyntaxNode* call);

#endif
