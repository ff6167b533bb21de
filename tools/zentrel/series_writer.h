// The output rows of a series run: the row's time, then each parameter's value, status and
// level, then the run's error (empty after a clean run). The run thread only copies a row's
// values; a thread of the writer's own formats them (numbers with a decimal point whatever the
// locale, fields quoted by libcsv where a reader needs it) and writes them to the file as
// they come, at least once a second.
#ifndef ZENTREL_TOOL_SERIES_WRITER_H
#define ZENTREL_TOOL_SERIES_WRITER_H

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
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
    // Rows handed from the run thread to the writer's, their cells' storage kept for reuse.
    struct Batch {
        size_t rows = 0;
        std::vector<double> times;
        std::vector<Cell> cells;  // columns_ to a row
        std::vector<std::string> errors;
    };
    class Formatter;

    void handOver();
    void writeLoop();
    bool writeAll(const char* bytes, size_t size);

    const int fd_;
    const size_t columns_;
    std::unique_ptr<Batch> filling_;
    double handedAt_;  // when a batch last went to the writer, on the monotonic clock
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::unique_ptr<Batch>> full_, spare_;
    bool finishing_ = false;
    std::atomic<bool> failed_{false};
    int error_ = 0;  // written by the writer's thread before it ends
    std::thread thread_;
};

}  // namespace zentrel_tool

#endif
