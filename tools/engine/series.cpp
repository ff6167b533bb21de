/*
 * Feeds a calculation one row of a series at a time and runs it. The constructor ties each input
 * column and time-shifted reference to a parameter once; runRow then writes the row's values into
 * those parameters and calls runCalculation. Parameters that no column or reference sets keep what
 * the last run left.
 */
#include "series.h"

namespace engine {
namespace {

EngineParameter& parameterNamed(EngineCalculation& calculation, const std::string& name) {
    if (EngineParameter* found = calculation.find(name)) return *found;
    ParameterState state;
    state.name = name;
    state.defined = true;
    return calculation.add(std::move(state));
}

}  // namespace

// The scheduler keeps references to the calculation and the series and takes no reference on the
// parameters, so both must outlive it.
SeriesScheduler::SeriesScheduler(EngineCalculation& calculation, const Series& series,
                                 std::vector<TimeShiftedInput> shifted)
    : calculation_(calculation), series_(series) {
    for (const std::string& name : series.inputs) {
        // The position in inputs_ is the column number runRow uses. Names that differ only in case
        // find the same parameter, and the later column then wins.
        inputs_.push_back(&parameterNamed(calculation, name));
    }
    for (TimeShiftedInput& source : shifted) {
        EngineParameter& parameter = parameterNamed(calculation, source.key);
        references_.push_back({std::move(source), &parameter});
    }
}

void SeriesScheduler::load(ParameterState& state, const SeriesCell& cell, double time) const {
    HostValue& value = state.value;
    value.type = cell.type;
    switch (cell.type) {
    case ValueType::I2:
    case ValueType::I4:
    case ValueType::UI1: value.integer = static_cast<int64_t>(cell.number); break;
    case ValueType::R4:
    case ValueType::R8:
    case ValueType::Date: value.real = cell.number; break;
    case ValueType::Bstr: value.text = series_.texts[cell.text]; break;
    case ValueType::Bool: value.boolean = cell.boolean; break;
    case ValueType::Empty:
    case ValueType::Null:
    case ValueType::Object: break;
    }
    state.status = cell.status;
    state.level = cell.level;
    state.timestamp = time;
}

// The last row at or before the wanted time; before the first row there is no value, only bad
// quality at the time asked for.
void SeriesScheduler::loadReference(Reference& reference, double time) {
    // With times 1.0, 1.5 and 2.0 and an offset of -0.5, the row at 2.0 wants 1.5: next stops at 2
    // and row 1 is used. The row at 1.0 wants 0.5, so next stays 0. Among equal times the last row
    // is taken.
    const double wanted = time + reference.source.offset;
    while (reference.next < series_.rows() && series_.times[reference.next] <= wanted) {
        ++reference.next;
    }
    ParameterState& state = reference.parameter->state();
    if (reference.next == 0) {
        state.value = HostValue{};
        state.status = kStatusBad;
        state.level = kLevelBad;
        state.timestamp = wanted;
        return;
    }
    const size_t found = reference.next - 1;
    // The parameter gets the found row's own time, not the wanted one.
    load(state, series_.cell(found, reference.source.input), series_.times[found]);
}

RunOutcome SeriesScheduler::runRow(size_t row, const std::string& script,
                                   const RunOptions& options) {
    const double time = series_.times[row];
    for (size_t input = 0; input < inputs_.size(); ++input) {
        load(inputs_[input]->state(), series_.cell(row, input), time);
    }
    // References load after the inputs, so one that shares a parameter with an input overrides it.
    for (Reference& reference : references_) loadReference(reference, time);
    return runCalculation(calculation_, script, options);
}

}  // namespace engine
