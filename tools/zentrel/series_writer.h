// The output rows of a series run: the row's time, then each parameter's value, status and
// level, then the run's error (empty after a clean run). The run thread only copies a row's
// values; a thread of the writer's own formats them (numbers with a decimal point whatever the
// locale, fields quoted by libcsv where a reader needs it) and writes them to the file as
// they come, at least once a second.
#ifndef ZENTREL_TOOL_SERIES_WRITER_H
#define ZENTREL_TOOL_SERIES_WRITER_H

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine_parameter.h"

namespace zentrel_tool {

class SeriesWriter {
public:
    // Writes the header. fd stays the caller's to close.
    SeriesWriter(int fd, const std::vector<std::string>& parameters);
    // finish() if not done.
    ~SeriesWriter();
    SeriesWriter(const SeriesWriter&) = delete;
    SeriesWriter& operator=(const SeriesWriter&) = delete;

    // One entry per parameter, in the header's order; null leaves its cells empty.
    void row(double time, const std::vector<const engine::ParameterState*>& parameters,
             const std::string& error);
    // Writes what is left and ends the writer's thread; false when a write failed.
    bool finish();
    // A write failed: the rows that follow go nowhere.
    bool failed() const { return failed_.load(std::memory_order_relaxed); }
    // The errno of the write that failed; read after finish().
    int error() const { return error_; }

private:
    struct Cell {
        engine::HostValue value;
        SHORT status = 0, level = 0;
        bool present = false;
    };
    class Formatter;

    void writeLoop();
    void writeRows(Formatter& text, size_t from, size_t to);
    bool writeAll(const char* bytes, size_t size);

    const int fd_;
    const size_t columns_;
    // A ring of rows between the run thread, which fills them, and the writer's, which
    // formats them: rows [tail_, head_) are filled and not yet written, counted from the
    // first row ever; a row's slot is its count modulo the ring's size. Each side moves only
    // its own end, so a row costs the run thread no lock.
    std::vector<double> times_;
    std::vector<Cell> cells_;  // columns_ to a row
    std::vector<std::string> errors_;
    std::atomic<size_t> head_{0}, tail_{0};
    std::mutex mutex_;  // for the waits below only
    std::condition_variable changed_;
    bool finishing_ = false;
    std::atomic<bool> failed_{false};
    int error_ = 0;  // written by the writer's thread before it ends
    std::thread thread_;
};

}  // namespace zentrel_tool

#endif
