#include "binding/binding_transcript.h"

#include <vector>

#include "platform/ole_auto.h"

#include "binding/binder.h"
#include "binding/formula_binding.h"
#include "binding/parameter_index.h"

BindingTranscript::~BindingTranscript() {
    for (const FormulaStep& step : steps) SysFreeString(step.text);
}

BindingTranscript& transcriptOf(ScriptContext& context) {
    if (context.transcript == nullptr) context.transcript = new BindingTranscript;
    return *context.transcript;
}

void releaseTranscript(ScriptContext& context) {
    delete context.transcript;
    context.transcript = nullptr;
}

int32_t entriesMade(const ScriptContext& context) {
    return context.index != nullptr ? static_cast<int32_t>(context.index->used) : 0;
}

namespace {

// The formula instances of the calls being replayed, the innermost last, dropped on every path
// innermost first, as binding's own holders drop them.
class InstancesInUse {
public:
    // Its list is the transcript's, kept from one replay to the next.
    explicit InstancesInUse(std::vector<ICalculation*>& held) : held_(held) { held_.clear(); }
    ~InstancesInUse() {
        while (!held_.empty()) pop();
    }
    InstancesInUse(const InstancesInUse&) = delete;
    InstancesInUse& operator=(const InstancesInUse&) = delete;

    void push(FormulaInUse& found) {
        held_.reserve(held_.size() + 1);  // before the instance leaves its holder
        held_.push_back(found.release());
    }
    ICalculation* top() const { return held_.empty() ? nullptr : held_.back(); }
    size_t depth() const { return held_.size(); }
    void pop() {
        FormulaInUse dropping;
        dropping.take(held_.back());
        held_.pop_back();
    }

private:
    std::vector<ICalculation*>& held_;
};

bool sameNames(const ListedNames& listed, const BindingTranscript& transcript,
               const FormulaStep& step) {
    if (listed.size() != step.nameCount) return false;
    for (size_t i = 0; i < listed.size(); ++i) {
        if (!listed.is(i, transcript.names[step.firstName + i])) return false;
    }
    return true;
}

// The listing of the calls replayed at that depth, made the first time one is that deep.
ListedNames& listingAt(BindingTranscript& transcript, size_t depth) {
    while (transcript.listings.size() <= depth) {
        transcript.listings.push_back(std::make_unique<ListedNames>());
    }
    return *transcript.listings[depth];
}

// Takes the host parameters of the entries binding made before the step, in the table's order.
class EntryCursor {
public:
    explicit EntryCursor(ScriptContext& context) : context_(context), next_(context.parameters) {}
    void attachUpTo(int32_t count) {
        for (; made_ < count && next_ != nullptr; ++made_, next_ = next_->next) {
            attachHostParameter(context_, *next_);
        }
    }
    void attachRest() { attachUpTo(INT32_MAX); }

private:
    ScriptContext& context_;
    ParameterEntry* next_;
    int32_t made_ = 0;
};

}  // namespace

void replayBinding(ScriptContext& context) {
    BindingTranscript& transcript = *context.transcript;
    // Bound with a host, the script asks one for its formulas; without one, binding would
    // leave the calls unresolved.
    if (context.host == nullptr) throw BindingChanged{};
    EntryCursor entries(context);
    InstancesInUse instances(transcript.instances);
    for (const FormulaStep& step : transcript.steps) {
        entries.attachUpTo(step.entriesBefore);
        switch (step.kind) {
        case FormulaStep::Found:
        case FormulaStep::Listed: {
            FormulaInUse found;
            findFormula(context, step.formula, step.position, found, step.text);
            instances.push(found);
            if (step.kind == FormulaStep::Found) break;
            ListedNames& listed = listingAt(transcript, instances.depth());
            listParameterNames(context, instances.top(), step.position, listed);
            if (!sameNames(listed, transcript, step)) throw BindingChanged{};
            break;
        }
        case FormulaStep::Argument: {
            // A positional argument's parameter is asked for in the text the host listed.
            ICalcParameter* parameter =
                step.listedIndex >= 0
                    ? requestListedParameter(context, instances.top(),
                                             listingAt(transcript, instances.depth()),
                                             static_cast<size_t>(step.listedIndex), step.position)
                    : requestParameter(context, instances.top(),
                                       transcript.names[step.firstName].c_str(), step.position);
            if (directionOf(context, parameter, step.position) != step.direction) {
                throw BindingChanged{};
            }
            break;
        }
        case FormulaStep::Dropped: instances.pop(); break;
        }
    }
    entries.attachRest();
}
