// The input rows of a series run, read with libcsv; numbers with a decimal point whatever the
// locale.
#ifndef ZENTREL_TOOL_SERIES_CSV_H
#define ZENTREL_TOOL_SERIES_CSV_H

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine_parameter.h"
#include "series.h"

namespace zentrel_tool {

// The header name of the column that holds each row's time.
inline constexpr const char* kTimestampColumn = "timestamp";

// What is wrong with the input: "row 3, column FLOW.status: expected an integer ...". Rows are
// counted as a spreadsheet counts them, the header being row 1.
class SeriesError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads every row of the stream before anything runs, so that a broken cell stops the series
// before its first run; a large text without quotes is read in parts at once. Cells are
// checked first, then the order of the rows' times. A column's cells take the type the document gives its parameter with
// "type"; otherwise each cell's own (an integer I4, another number R8, anything else BSTR).
// Throws SeriesError.
engine::Series readSeries(std::FILE* stream, const std::vector<engine::ParameterState>& declared);

}  // namespace zentrel_tool

#endif
