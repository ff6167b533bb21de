#include "series_writer.h"

#include <unistd.h>

#include <csv.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <ctime>
#include <string_view>

#include "ole_date.h"

namespace zentrel_tool {
namespace {

using engine::ValueType;

// Rows a batch holds: enough that handing one over costs nothing per row, few enough that
// the writer starts early.
constexpr size_t kBatchRows = 4096;
// Batches waiting for the writer before the run thread waits for it.
constexpr size_t kMostWaiting = 8;

// The coarse clock costs next to nothing and is fine enough for a write a second.
double coarseSeconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// A separator, a quote or a line break in the field, or a blank at either end (which a reader
// would trim).
bool needsQuotes(std::string_view text) {
    for (const char c : text) {
        if (c == ',' || c == '"' || c == '\r' || c == '\n') return true;
    }
    return !text.empty() && (text.front() == ' ' || text.front() == '\t' || text.back() == ' ' ||
                             text.back() == '\t');
}

}  // namespace

// Rows as CSV text, into a buffer of its own.
class SeriesWriter::Formatter {
public:
    void field(std::string_view text) {
        separate();
        if (!needsQuotes(text)) {
            put(text);
            return;
        }
        quoted_.resize(text.size() * 2 + 2);
        quoted_.resize(csv_write(quoted_.data(), quoted_.size(), text.data(), text.size()));
        put(quoted_);
    }

    template <class Number>
    void number(Number value) {
        separate();
        char* at = room(32);
        used_ = static_cast<size_t>(std::to_chars(at, at + 32, value).ptr - bytes_.data());
    }

    void date(double value) {
        separate();
        used_ = static_cast<size_t>(engine::putIsoFromOleDate(room(engine::kIsoDateSize), value) -
                                    bytes_.data());
    }

    // Numbers as their shortest text (never in need of quotes), dates in ISO 8601, no value
    // as an empty cell.
    void value(const engine::HostValue& value) {
        switch (value.type) {
        case ValueType::I2:
        case ValueType::I4:
        case ValueType::UI1: number(value.integer); return;
        case ValueType::R4: number(static_cast<float>(value.real)); return;
        case ValueType::R8: number(value.real); return;
        case ValueType::Date: date(value.real); return;
        case ValueType::Bstr: field(value.text); return;
        case ValueType::Bool: field(value.boolean ? "True" : "False"); return;
        case ValueType::Empty:
        case ValueType::Null:
        case ValueType::Object: separate(); return;
        }
    }

    void cell(const Cell& cell) {
        if (!cell.present) {
            for (int i = 0; i < 3; ++i) separate();
            return;
        }
        value(cell.value);
        number(cell.status);
        number(cell.level);
    }

    void endRow() {
        put("\n");
        fields_ = 0;
    }

    const char* data() const { return bytes_.data(); }
    size_t size() const { return used_; }
    void clear() { used_ = 0; }

private:
    char* room(size_t size) {
        if (used_ + size > bytes_.size()) bytes_.resize(std::max(bytes_.size() * 2, used_ + size));
        return bytes_.data() + used_;
    }
    void put(std::string_view text) {
        std::memcpy(room(text.size()), text.data(), text.size());
        used_ += text.size();
    }
    void separate() {
        if (fields_++ > 0) *room(1) = ',', ++used_;
    }

    std::vector<char> bytes_;
    size_t used_ = 0;
    std::string quoted_;
    size_t fields_ = 0;  // in the row being written
};

SeriesWriter::SeriesWriter(int fd, const std::vector<std::string>& parameters)
    : fd_(fd), columns_(parameters.size()), handedAt_(coarseSeconds()) {
    Formatter header;
    header.field("timestamp");
    for (const std::string& name : parameters) {
        header.field(name);
        header.field(name + ".status");
        header.field(name + ".level");
    }
    header.field("error");
    header.endRow();
    if (!writeAll(header.data(), header.size())) failed_ = true;
    filling_ = std::make_unique<Batch>();
    thread_ = std::thread([this] { writeLoop(); });
}

SeriesWriter::~SeriesWriter() { finish(); }

void SeriesWriter::row(double time, const std::vector<const engine::ParameterState*>& parameters,
                       const std::string& error) {
    std::unique_lock lock(mutex_);
    Batch& batch = *filling_;
    if (batch.times.size() <= batch.rows) {
        batch.times.resize(kBatchRows);
        batch.cells.resize(kBatchRows * columns_);
        batch.errors.resize(kBatchRows);
    }
    batch.times[batch.rows] = time;
    Cell* cells = batch.cells.data() + batch.rows * columns_;
    for (size_t i = 0; i < columns_; ++i) {
        const engine::ParameterState* state = parameters[i];
        cells[i].present = state != nullptr;
        if (state == nullptr) continue;
        cells[i].value = state->value;  // a text reuses the cell's room
        cells[i].status = state->status;
        cells[i].level = state->level;
    }
    batch.errors[batch.rows] = error;
    ++batch.rows;
    if (batch.rows == kBatchRows) {
        changed_.wait(lock, [this] { return full_.size() < kMostWaiting; });
        handOver();
    }
}

// With the lock held.
void SeriesWriter::handOver() {
    full_.push_back(std::move(filling_));
    if (spare_.empty()) {
        filling_ = std::make_unique<Batch>();
    } else {
        filling_ = std::move(spare_.front());
        spare_.pop_front();
    }
    changed_.notify_all();
}

void SeriesWriter::writeLoop() {
    Formatter text;
    std::unique_lock lock(mutex_);
    for (;;) {
        // Rows still filling a batch go out after a second at most.
        changed_.wait_for(lock, std::chrono::seconds(1),
                          [this] { return !full_.empty() || finishing_; });
        if (full_.empty() && filling_->rows > 0 && coarseSeconds() - handedAt_ >= 0.9) {
            handOver();
        }
        if (full_.empty()) {
            if (finishing_) return;
            continue;
        }
        std::unique_ptr<Batch> batch = std::move(full_.front());
        full_.pop_front();
        handedAt_ = coarseSeconds();
        changed_.notify_all();
        lock.unlock();
        text.clear();
        for (size_t row = 0; row < batch->rows; ++row) {
            text.date(batch->times[row]);
            for (size_t i = 0; i < columns_; ++i) text.cell(batch->cells[row * columns_ + i]);
            text.field(batch->errors[row]);
            text.endRow();
        }
        if (!failed() && !writeAll(text.data(), text.size())) failed_ = true;
        batch->rows = 0;
        lock.lock();
        spare_.push_back(std::move(batch));
    }
}

bool SeriesWriter::writeAll(const char* bytes, size_t size) {
    size_t done = 0;
    while (done < size) {
        const ssize_t written = ::write(fd_, bytes + done, size - done);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            error_ = written < 0 ? errno : EIO;
            return false;
        }
        done += static_cast<size_t>(written);
    }
    return true;
}

bool SeriesWriter::finish() {
    if (thread_.joinable()) {
        {
            const std::lock_guard lock(mutex_);
            if (filling_->rows > 0) handOver();
            finishing_ = true;
            changed_.notify_all();
        }
        thread_.join();
    }
    return !failed();
}

}  // namespace zentrel_tool
