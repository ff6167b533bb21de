// The host of the run target: a calculation whose parameters take their values from the input
// as the library asks for them and note every store, formula libraries, and a step budget.
//
// The library has no bound on a script's work, so the harness adds one: the script it runs
// calls the formula ZZSTEPBUDGET before every LOOP and NEXT and after every line that can make
// a text longer (& or +), and the formula fails once the run has used its steps or its
// memory. An endless loop, or a text doubled on every line, then ends in a formula error.
#ifndef FUZZ_RUN_HOST_H
#define FUZZ_RUN_HOST_H

#include <map>
#include <string>
#include <vector>

#include "hostkit/formula_host.h"
#include "value_source.h"

namespace fuzzing {

inline constexpr const char* kBudgetFormula = "ZZSTEPBUDGET";

// The script with the budget's calls put in; `dotted` is the naming mode in which a name may
// hold dots.
std::string withStepBudget(const std::string& script, bool dotted);

// What one run may use: calls of the budget formula, and memory held beyond what was held when
// the run began.
struct StepBudget {
    int steps = 0;
    size_t heldAtStart = 0;
    int liveInstances = 0;
    void start(int steps);
    bool spend();  // false once spent
};

class RunHost : public hostkit::WithFormulas<hostkit::ReportingCalculation> {
public:
    RunHost(Bytes& values, MadeObjects& objects, StepBudget& budget);
    ~RunHost() override;

    // The parameter the library asked for by that name, or null.
    hostkit::Parameter* find(const std::string& name) const;
    const std::map<std::string, hostkit::Parameter*>& parameters() const { return parameters_; }
    // "NAME set" for every store with a value, in order.
    std::vector<std::string> calls;

    HRESULT STDMETHODCALLTYPE GetParameterByName(BSTR name, ICalcParameter** result) override;
    HRESULT STDMETHODCALLTYPE FindFormula(BSTR name, IFormulaDefinition** definition,
                                          LONG* several) override;

private:
    Bytes& values_;
    MadeObjects& objects_;
    StepBudget& budget_;
    std::map<std::string, hostkit::Parameter*> parameters_;
};

// The formulas the run's scripts may call: none of them makes a text longer than what it was
// given, so the budget's bound on texts holds through them.
hostkit::FormulaLibraries& runFormulas();

}  // namespace fuzzing

#endif
