/*
 * Turns rows into CSV text on a second thread, so that formatting and file writes seldom hold up
 * the caller of row(). row() copies values into the next ring slot and advances head_; writeLoop()
 * takes the rows from tail_ up to head_, has writeRows() format them into one buffer and
 * writeAll() send it, then advances tail_ to free the slots. The mutex and condition variable
 * serve to wait and wake, and guard finishing_. Once a write fails, failed_ stays set and later
 * rows are dropped. finish() has to come after the last row().
 */
#include "series_writer.h"

#include <pthread.h>
#include <unistd.h>

#include <csignal>

#include <csv.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <string_view>

#include "ole_date.h"

namespace zentrel_tool {
namespace {

using engine::ValueType;

// Rows the ring holds; the writer is woken each time a batch of them has filled.
constexpr size_t kRingRows = 16384;
// An eighth of the ring, so the run thread still has room for new rows while a batch is being
// written.
constexpr size_t kBatchRows = 2048;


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
        // At worst every character is a quote and gets doubled, plus the two enclosing quotes.
        // csv_write returns the length it needed, and the second resize trims to that: a"b gets
        // room for 8 and ends as "a""b", 6 long.
        quoted_.resize(text.size() * 2 + 2);
        quoted_.resize(csv_write(quoted_.data(), quoted_.size(), text.data(), text.size()));
        put(quoted_);
    }

    template <class Number>
    void number(Number value) {
        separate();
        // The shortest text of a double takes at most 24 characters, so 32 is enough and the error
        // code is not looked at.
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
        // Narrowed to float first, so that the shortest text is the float's own: 0.1 rather than
        // 0.10000000149011612.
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
            // Value, status and level stay empty but keep their commas, so the columns after them
            // still line up with the header.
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
    // Ensures size bytes past used_ without counting them; the caller moves used_ on. Growing can
    // move the buffer, so a pointer from an earlier call must not be kept.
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
    : fd_(fd),
      columns_(parameters.size()),
      times_(kRingRows),
      cells_(kRingRows * parameters.size()),
      errors_(kRingRows) {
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
    // Started last, when the header is already out, so no row can get ahead of it.
    thread_ = std::thread([this] { writeLoop(); });
}

SeriesWriter::~SeriesWriter() { finish(); }

void SeriesWriter::row(double time, const std::vector<const engine::ParameterState*>& parameters,
                       const std::string& error) {
    const size_t head = head_.load(std::memory_order_relaxed);
    // The ring is full when the counts differ by its size: with head 16384 and tail 0 the next
    // slot is 0 again, which still holds an unwritten row. The acquire pairs with the writer's
    // release of tail_, so a freed slot is no longer being read.
    if (head - tail_.load(std::memory_order_acquire) == kRingRows) {
        std::unique_lock lock(mutex_);
        changed_.notify_all();
        changed_.wait(lock, [&] {
            return head - tail_.load(std::memory_order_acquire) < kRingRows || failed();
        });
    }
    const size_t slot = head % kRingRows;
    times_[slot] = time;
    Cell* cells = cells_.data() + slot * columns_;
    for (size_t i = 0; i < columns_; ++i) {
        const engine::ParameterState* state = parameters[i];
        cells[i].present = state != nullptr;
        if (state == nullptr) continue;
        cells[i].value = state->value;  // a text reuses the cell's room
        cells[i].status = state->status;
        cells[i].level = state->level;
    }
    errors_[slot] = error;
    // Published only after the slot is filled; the release makes its contents visible to the
    // writer that acquires head_.
    head_.store(head + 1, std::memory_order_release);
    if ((head + 1) % kBatchRows == 0) {
        // Notifying under the mutex keeps the wake-up from falling between the writer's check of
        // its condition and its sleep.
        const std::lock_guard lock(mutex_);
        changed_.notify_all();
    }
}

void SeriesWriter::writeRows(Formatter& text, size_t from, size_t to) {
    text.clear();
    for (size_t row = from; row < to; ++row) {
        const size_t slot = row % kRingRows;
        text.date(times_[slot]);
        for (size_t i = 0; i < columns_; ++i) text.cell(cells_[slot * columns_ + i]);
        text.field(errors_[slot]);
        text.endRow();
    }
    if (!failed() && !writeAll(text.data(), text.size())) failed_ = true;
}

void SeriesWriter::writeLoop() {
    // An interrupt is the run thread's to take, between two rows.
    sigset_t interrupts;
    sigemptyset(&interrupts);
    sigaddset(&interrupts, SIGINT);
    sigaddset(&interrupts, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &interrupts, nullptr);
    Formatter text;
    std::unique_lock lock(mutex_);
    for (;;) {
        // A batch, or whatever rows a second has brought.
        changed_.wait_for(lock, std::chrono::seconds(1), [this] {
            return finishing_ || head_.load(std::memory_order_acquire) -
                                         tail_.load(std::memory_order_relaxed) >=
                                     kBatchRows;
        });
        const size_t head = head_.load(std::memory_order_acquire);
        const size_t tail = tail_.load(std::memory_order_relaxed);
        if (head == tail) {
            // Checked only once the ring is empty, so rows still waiting when finish() is called
            // get written first.
            if (finishing_) return;
            continue;
        }
        lock.unlock();
        writeRows(text, tail, head);
        // Advances after a failed write too, which discards those rows and lets the loop reach its
        // end.
        tail_.store(head, std::memory_order_release);
        lock.lock();
        changed_.notify_all();
    }
}

bool SeriesWriter::writeAll(const char* bytes, size_t size) {
    size_t done = 0;
    while (done < size) {
        const ssize_t written = ::write(fd_, bytes + done, size - done);
        // A signal that interrupts the write before any byte is taken is no failure. A partial
        // write goes on from done, and a write of zero bytes counts as EIO, since errno says
        // nothing then.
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
    // A second call, such as the destructor's, finds the thread already joined and only reports
    // the result. The join also makes error_ readable from this thread.
    if (thread_.joinable()) {
        {
            const std::lock_guard lock(mutex_);
            finishing_ = true;
            changed_.notify_all();
        }
        thread_.join();
    }
    return !failed();
}

}  // namespace zentrel_tool
