#include "series_csv.h"

#include <unistd.h>

#include <csv.h>

#include <cerrno>
#include <csignal>
#include <charconv>
#include <chrono>
#include <cmath>
#include <limits>
#include <optional>
#include <string_view>

#include "engine_calculation.h"
#include "ole_date.h"
#include "run_report.h"

namespace zentrel_tool {
namespace {

using engine::SeriesCell;
using engine::ValueType;

std::optional<int64_t> integerOf(std::string_view text, int64_t low, int64_t high) {
    int64_t number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || number < low ||
        number > high) {
        return std::nullopt;
    }
    return number;
}

// from_chars reads the C locale's numbers whatever the process's locale is.
std::optional<double> realOf(std::string_view text) {
    double number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
        !std::isfinite(number)) {
        return std::nullopt;
    }
    return number;
}

std::optional<double> timeOf(std::string_view text) {
    if (const auto date = engine::oleDateFromIso(text)) return date;
    return realOf(text);
}

bool asciiEqual(std::string_view left, std::string_view right) {
    return engine::sameName(std::string(left), std::string(right));
}

// What a column holds: the time, or one input's value, status or level.
struct Column {
    enum Kind { Time, Value, Status, Level } kind = Value;
    size_t input = 0;
    std::optional<ValueType> type;  // of a value column, when the document gives one
};

constexpr int64_t kShortLow = -32768, kShortHigh = 32767;

class Reader {
public:
    explicit Reader(const std::vector<engine::ParameterState>& declared) : declared_(declared) {}

    static void onField(void* data, size_t size, void* self) {
        auto& reader = *static_cast<Reader*>(self);
        if (reader.fields_.size() <= reader.count_) reader.fields_.emplace_back();
        reader.fields_[reader.count_++].assign(static_cast<const char*>(data), size);
    }
    static void onRecord(int, void* self) {
        auto& reader = *static_cast<Reader*>(self);
        // No exception may cross libcsv's C frames: the first error is kept, the rest ignored.
        if (reader.error_.empty()) {
            try {
                reader.record();
            } catch (const SeriesError& error) {
                reader.error_ = error.what();
            }
        }
        reader.count_ = 0;
    }

    void check() const {
        if (!error_.empty()) throw SeriesError(error_);
    }
    size_t records() const { return records_; }
    engine::Series take() {
        if (records_ == 0) throw SeriesError("row 1: expected a header row");
        return std::move(series_);
    }

private:
    [[noreturn]] void fail(const std::string& what) const {
        throw SeriesError("row " + std::to_string(records_) + ": " + what);
    }
    [[noreturn]] void failCell(size_t column, const std::string& what) const {
        throw SeriesError("row " + std::to_string(records_) + ", column " + header_[column] +
                          ": " + what + ", found \"" + fields_[column] + "\"");
    }

    void record() {
        ++records_;
        if (records_ == 1) {
            readHeader();
        } else {
            readRow();
        }
    }

    std::optional<ValueType> declaredType(const std::string& name) const {
        for (const engine::ParameterState& state : declared_) {
            if (state.typed && engine::sameName(state.name, name)) return state.value.type;
        }
        return std::nullopt;
    }

    std::optional<size_t> inputNamed(std::string_view name) const {
        for (size_t i = 0; i < series_.inputs.size(); ++i) {
            if (asciiEqual(series_.inputs[i], name)) return i;
        }
        return std::nullopt;
    }

    void readHeader() {
        header_.assign(fields_.begin(), fields_.begin() + static_cast<std::ptrdiff_t>(count_));
        columns_.resize(count_);
        bool timed = false;
        for (size_t i = 0; i < count_; ++i) {
            const std::string& name = header_[i];
            if (name.empty()) fail("column " + std::to_string(i + 1) + " has no name");
            for (size_t j = 0; j < i; ++j) {
                if (asciiEqual(header_[j], name)) fail("column " + name + " appears twice");
            }
            if (asciiEqual(name, kTimestampColumn)) {
                columns_[i].kind = Column::Time;
                timed = true;
            } else if (!isQuality(name)) {
                columns_[i] = {Column::Value, series_.inputs.size(), declaredType(name)};
                series_.inputs.push_back(name);
            }
        }
        if (!timed) fail(std::string("expected a column named ") + kTimestampColumn);
        // Quality columns name their input, which may stand anywhere in the header.
        for (size_t i = 0; i < count_; ++i) {
            if (columns_[i].kind != Column::Value || !isQuality(header_[i])) continue;
            const size_t dot = header_[i].rfind('.');
            const auto input = inputNamed(std::string_view(header_[i]).substr(0, dot));
            if (!input) {
                fail("column " + header_[i] + " has no column " + header_[i].substr(0, dot));
            }
            const bool status = asciiEqual(std::string_view(header_[i]).substr(dot + 1), "status");
            columns_[i] = {status ? Column::Status : Column::Level, *input, std::nullopt};
        }
        quality_.resize(series_.inputs.size());
    }

    static bool isQuality(std::string_view name) {
        const size_t dot = name.rfind('.');
        if (dot == std::string_view::npos || dot == 0) return false;
        const std::string_view suffix = name.substr(dot + 1);
        return asciiEqual(suffix, "status") || asciiEqual(suffix, "level");
    }

    // The cell of a value column, read as the document's type or as its own.
    SeriesCell valueCell(size_t column, const std::string& text) {
        SeriesCell cell;
        const std::optional<ValueType> type = columns_[column].type;
        if (text.empty() && type != ValueType::Bstr) {
            if (type) cell.type = *type == ValueType::Null ? ValueType::Null : ValueType::Empty;
            return cell;
        }
        if (!type) {
            if (const auto integer = integerOf(text, std::numeric_limits<int32_t>::min(),
                                               std::numeric_limits<int32_t>::max())) {
                cell.type = ValueType::I4;
                cell.number = static_cast<double>(*integer);
            } else if (const auto real = realOf(text)) {
                cell.type = ValueType::R8;
                cell.number = *real;
            } else {
                cell.type = ValueType::Bstr;
            }
        } else {
            cell.type = *type;
            typedCell(column, text, cell);
        }
        if (cell.type == ValueType::Bstr) {
            cell.text = static_cast<uint32_t>(series_.texts.size());
            series_.texts.push_back(text);
        }
        return cell;
    }

    void typedCell(size_t column, const std::string& text, SeriesCell& cell) const {
        const auto integer = [&](int64_t low, int64_t high) {
            const auto number = integerOf(text, low, high);
            if (!number) {
                failCell(column, "expected an integer from " + std::to_string(low) + " to " +
                                     std::to_string(high));
            }
            cell.number = static_cast<double>(*number);
        };
        switch (cell.type) {
        case ValueType::I2: integer(kShortLow, kShortHigh); break;
        case ValueType::I4:
            integer(std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
            break;
        case ValueType::UI1: integer(0, 255); break;
        case ValueType::R4:
        case ValueType::R8: {
            const auto real = realOf(text);
            if (!real) failCell(column, "expected a number");
            cell.number = *real;
            break;
        }
        case ValueType::Date: {
            const auto date = timeOf(text);
            if (!date) failCell(column, "expected an ISO 8601 time or an OLE date number");
            cell.number = *date;
            break;
        }
        case ValueType::Bool:
            if (asciiEqual(text, "true") || asciiEqual(text, "false")) {
                cell.boolean = asciiEqual(text, "true");
            } else {
                failCell(column, "expected true or false");
            }
            break;
        case ValueType::Empty:
        case ValueType::Null:
        case ValueType::Object: failCell(column, "expected an empty cell");
        case ValueType::Bstr: break;
        }
    }

    // The status and level a row gives an input, each perhaps left out.
    struct Quality {
        std::optional<SHORT> status, level;
    };

    SHORT shortCell(size_t column, const std::string& text) const {
        const auto number = integerOf(text, kShortLow, kShortHigh);
        if (!number) failCell(column, "expected an integer from -32768 to 32767");
        return static_cast<SHORT>(*number);
    }

    void readRow() {
        if (count_ != columns_.size()) {
            fail(std::to_string(count_) + " fields, but the header has " +
                 std::to_string(columns_.size()));
        }
        const size_t first = series_.cells.size();
        series_.cells.resize(first + series_.inputs.size());
        std::fill(quality_.begin(), quality_.end(), Quality{});
        for (size_t i = 0; i < count_; ++i) {
            const std::string& text = fields_[i];
            const Column& column = columns_[i];
            switch (column.kind) {
            case Column::Time: readTime(i, text); break;
            case Column::Value: series_.cells[first + column.input] = valueCell(i, text); break;
            case Column::Status:
                if (!text.empty()) quality_[column.input].status = shortCell(i, text);
                break;
            case Column::Level:
                if (!text.empty()) quality_[column.input].level = shortCell(i, text);
                break;
            }
        }
        for (size_t input = 0; input < quality_.size(); ++input) {
            applyQuality(quality_[input], series_.cells[first + input]);
        }
    }

    void readTime(size_t column, const std::string& text) {
        const auto time = timeOf(text);
        if (!time) {
            failCell(column, "expected an ISO 8601 time (2024-03-01T06:30:00) or an OLE date "
                             "number");
        }
        if (!series_.times.empty() && *time < series_.times.back()) {
            failCell(column, "expected a time no earlier than row " +
                                 std::to_string(records_ - 1) + "'s");
        }
        series_.times.push_back(*time);
    }

    // Either half of the quality implies the other; a row that gives neither is good, unless
    // it gives no value either: a gap.
    static void applyQuality(const Quality& quality, SeriesCell& cell) {
        const bool gap = cell.type == ValueType::Empty;
        if (quality.status) {
            cell.status = *quality.status;
        } else if (quality.level) {
            cell.status = engine::statusOfLevel(*quality.level);
        } else {
            cell.status = gap ? engine::kStatusBad : engine::kStatusGood;
        }
        cell.level = quality.level ? *quality.level : engine::levelOfStatus(cell.status);
    }

    const std::vector<engine::ParameterState>& declared_;
    std::vector<std::string> fields_;  // the record being read; its strings are reused
    size_t count_ = 0;
    size_t records_ = 0;
    std::vector<std::string> header_;
    std::vector<Column> columns_;
    std::vector<Quality> quality_;
    engine::Series series_;
    std::string error_;
};

struct Parser {
    Parser() {
        // Strict: a stray quote is an error rather than text; a quoted field must be closed.
        if (csv_init(&parser, CSV_STRICT | CSV_STRICT_FINI) != 0) {
            throw SeriesError("cannot start the CSV reader");
        }
    }
    ~Parser() { csv_free(&parser); }
    Parser(const Parser&) = delete;
    Parser& operator=(const Parser&) = delete;
    csv_parser parser;
};

// libcsv's own text for a quoting error speaks of its options, not of the file.
std::string parseError(const csv_parser& parser, size_t records) {
    const int code = csv_error(const_cast<csv_parser*>(&parser));
    const std::string what = code == CSV_EPARSE
                                 ? "a quote inside an unquoted field, text after a closing "
                                   "quote, or a quoted field left open"
                                 : csv_strerror(code);
    return "row " + std::to_string(records + 1) + ": " + what;
}

double steadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A value as its cell shows it: numbers as their shortest text, dates in ISO 8601, no value
// as an empty cell.
void appendValue(std::string& out, const engine::HostValue& value) {
    switch (value.type) {
    case ValueType::Empty:
    case ValueType::Null:
    case ValueType::Object: return;
    case ValueType::Bstr: out += value.text; return;
    case ValueType::Date: out += engine::isoFromOleDate(value.real); return;
    default: out += displayValue(value); return;
    }
}

void appendShort(std::string& out, SHORT number) {
    char text[8];
    const auto written = std::to_chars(text, text + sizeof text, number);
    out.append(text, written.ptr);
}

}  // namespace

engine::Series readSeries(std::FILE* stream, const std::vector<engine::ParameterState>& declared) {
    Reader reader(declared);
    Parser parser;
    std::vector<char> chunk(1 << 20);
    for (;;) {
        const size_t count = std::fread(chunk.data(), 1, chunk.size(), stream);
        if (csv_parse(&parser.parser, chunk.data(), count, Reader::onField, Reader::onRecord,
                      &reader) != count) {
            throw SeriesError(parseError(parser.parser, reader.records()));
        }
        reader.check();
        if (count < chunk.size()) break;
    }
    if (std::ferror(stream) != 0) throw SeriesError("cannot read the rows");
    if (csv_fini(&parser.parser, Reader::onField, Reader::onRecord, &reader) != 0) {
        throw SeriesError(parseError(parser.parser, reader.records()));
    }
    reader.check();
    return reader.take();
}

namespace {

// The writer whose rows a fatal signal is to save, and the handler that saves them: the library
// or a script's object may crash the process in the middle of a run, when the buffer holds
// whole rows only.
SeriesWriter* fatalWriter = nullptr;
constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

}  // namespace

void SeriesWriter::onFatalSignal(int signal) {
    if (fatalWriter != nullptr) {
        const std::string& pending = fatalWriter->buffer_;
        size_t done = 0;
        while (done < pending.size()) {
            const ssize_t written = ::write(fatalWriter->fd_, pending.data() + done,
                                            pending.size() - done);
            if (written <= 0) break;
            done += static_cast<size_t>(written);
        }
    }
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

SeriesWriter::SeriesWriter(int fd, const std::vector<std::string>& parameters)
    : fd_(fd), lastFlush_(steadySeconds()) {
    field(kTimestampColumn);
    for (const std::string& name : parameters) {
        field(name);
        field(name + ".status");
        field(name + ".level");
    }
    field("error");
    endRow();
    fatalWriter = this;
    for (const int signal : kFatalSignals) std::signal(signal, onFatalSignal);
}

SeriesWriter::~SeriesWriter() {
    flush();
    for (const int signal : kFatalSignals) std::signal(signal, SIG_DFL);
    fatalWriter = nullptr;
}

void SeriesWriter::field(std::string_view text) {
    if (fields_++ > 0) buffer_ += ',';
    const bool plain = text.find_first_of(",\"\r\n") == std::string_view::npos &&
                       (text.empty() || (text.front() != ' ' && text.front() != '\t' &&
                                         text.back() != ' ' && text.back() != '\t'));
    if (plain) {
        buffer_ += text;
        return;
    }
    // Quoted, its quotes doubled, only where a reader needs it.
    quoted_.resize(text.size() * 2 + 2);
    quoted_.resize(csv_write(quoted_.data(), quoted_.size(), text.data(), text.size()));
    buffer_ += quoted_;
}

void SeriesWriter::endRow() {
    buffer_ += '\n';
    fields_ = 0;
}

void SeriesWriter::row(double time, const std::vector<const engine::ParameterState*>& parameters,
                       const std::string& error) {
    field(engine::isoFromOleDate(time));
    for (const engine::ParameterState* state : parameters) {
        if (state == nullptr) {
            for (int i = 0; i < 3; ++i) field("");
            continue;
        }
        cell_.clear();
        appendValue(cell_, state->value);
        field(cell_);
        cell_.clear();
        appendShort(cell_, state->status);
        field(cell_);
        cell_.clear();
        appendShort(cell_, state->level);
        field(cell_);
    }
    field(error);
    endRow();
    if (buffer_.size() >= kFlushSize || steadySeconds() - lastFlush_ >= 1.0) flush();
}

bool SeriesWriter::flush() {
    lastFlush_ = steadySeconds();
    size_t done = 0;
    while (done < buffer_.size()) {
        const ssize_t written = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            failed_ = true;
            break;
        }
        done += static_cast<size_t>(written);
    }
    buffer_.clear();
    return !failed_;
}

}  // namespace zentrel_tool
