// The CSV files of a series run: the input rows it reads, and the output rows it writes as the
// runs finish. Read and written with libcsv; numbers with a decimal point whatever the locale.
#ifndef ZENTREL_TOOL_SERIES_CSV_H
#define ZENTREL_TOOL_SERIES_CSV_H

#include <cstdio>
#include <stdexcept>
#include <string>
#include <string_view>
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
// before its first run. A column's cells take the type the document gives its parameter with
// "type"; otherwise each cell's own (an integer I4, another number R8, anything else BSTR).
// Throws SeriesError.
engine::Series readSeries(std::FILE* stream, const std::vector<engine::ParameterState>& declared);

// The output rows: the row's time, then each parameter's value, status and level, then the
// run's error (empty after a clean run). Written through a buffer of its own that goes to the
// file descriptor at least once a second, and when a fatal signal ends the process.
class SeriesWriter {
public:
    // fd stays the caller's to close.
    SeriesWriter(int fd, const std::vector<std::string>& parameters);
    ~SeriesWriter();
    SeriesWriter(const SeriesWriter&) = delete;
    SeriesWriter& operator=(const SeriesWriter&) = delete;

    // One entry per parameter, in the header's order; null leaves its cells empty.
    void row(double time, const std::vector<const engine::ParameterState*>& parameters,
             const std::string& error);
    // False when the descriptor refused the bytes.
    bool flush();
    bool failed() const { return failed_; }

private:
    static constexpr size_t kFlushSize = 1 << 20;

    // Where `size` more bytes go: called for every field, so kept inline.
    char* room(size_t size) {
        if (used_ + size > buffer_.size()) grow(size);
        return buffer_.data() + used_;
    }
    void grow(size_t size);
    void put(std::string_view text);
    void separate() {
        if (fields_++ > 0) *room(1) = ',', ++used_;
    }
    void field(std::string_view text);
    template <class Number>
    void number(Number value);
    void date(double value);
    void value(const engine::HostValue& value);
    void endRow();
    static void onFatalSignal(int signal);

    int fd_;
    std::vector<char> buffer_;  // its first used_ bytes are whole rows, between rows
    size_t used_ = 0;
    std::string quoted_;
    size_t fields_ = 0;  // in the row being written
    double lastFlush_;   // seconds on the monotonic clock
    bool failed_ = false;
};

}  // namespace zentrel_tool

#endif
