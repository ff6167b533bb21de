// A series of input rows and the scheduler that runs a calculation once per row, as an engine
// runs a calculation on each new set of input values: every row gives its inputs their values,
// quality and time, and every parameter keeps what it holds from one row to the next.
#ifndef ZENTREL_ENGINE_SERIES_H
#define ZENTREL_ENGINE_SERIES_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine_calculation.h"
#include "run_calculation.h"

namespace engine {

// One input's value in one row, kept small: a series may hold millions of rows.
struct SeriesCell {
    double number = 0;   // I2, I4, UI1, R4, R8, DATE
    uint32_t text = 0;   // BSTR: an index into Series::texts
    ValueType type = ValueType::Empty;
    bool boolean = false;
    SHORT status = kStatusGood;
    SHORT level = kLevelGood;
};

struct Series {
    std::vector<std::string> inputs;  // the parameter each column of cells sets
    std::vector<double> times;        // one per row, never decreasing
    std::vector<SeriesCell> cells;    // row by row, inputs.size() to a row
    std::vector<std::string> texts;

    size_t rows() const { return times.size(); }
    const SeriesCell& cell(size_t row, size_t input) const {
        return cells[row * inputs.size() + input];
    }
};

// A reference the script's binding made with a time offset (TimeShift(FLOW, -1:00)): the
// parameter the library asks for by `key`, read from input `input` of the series at the row's
// time plus `offset` days.
struct TimeShiftedInput {
    std::string key;
    size_t input = 0;
    double offset = 0;
};

class SeriesScheduler {
public:
    // The calculation gets a parameter for every input and reference it lacks.
    SeriesScheduler(EngineCalculation& calculation, const Series& series,
                    std::vector<TimeShiftedInput> shifted);

    // Loads the row's inputs and time-shifted references, then runs the calculation. Rows are
    // to be run in order: the references' lookups only move forwards.
    RunOutcome runRow(size_t row, const std::string& script, const RunOptions& options);

private:
    struct Reference {
        TimeShiftedInput source;
        EngineParameter* parameter;
        size_t next = 0;  // the first row after the last one found
    };

    void load(ParameterState& state, const SeriesCell& cell, double time) const;
    void loadReference(Reference& reference, double time);

    EngineCalculation& calculation_;
    const Series& series_;
    std::vector<EngineParameter*> inputs_;
    std::vector<Reference> references_;
};

}  // namespace engine

#endif
