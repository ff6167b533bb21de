#include "series_csv.h"

#include <sys/stat.h>

#include <csv.h>

#include <algorithm>
#include <charconv>
#include <iterator>
#include <thread>
#include <cmath>
#include <limits>
#include <optional>
#include <string_view>

#include "engine_calculation.h"
#include "ole_date.h"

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

    // Header fields are kept; a row's fields are read as they come, without a copy.
    static void onField(void* data, size_t size, void* self) {
        auto& reader = *static_cast<Reader*>(self);
        if (reader.failed()) return;
        const std::string_view text(static_cast<const char*>(data), size);
        try {
            if (reader.records_ == 0) {
                // A spreadsheet's export may open with a UTF-8 byte order mark.
                constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
                const bool marked = reader.header_.empty() && text.starts_with(kByteOrderMark);
                reader.header_.emplace_back(marked ? text.substr(kByteOrderMark.size()) : text);
            } else {
                reader.rowField(text);
            }
        } catch (const SeriesError& error) {
            reader.failAt(reader.row(), error.what());
        }
        ++reader.count_;
    }
    static void onRecord(int, void* self) {
        auto& reader = *static_cast<Reader*>(self);
        // No exception may cross libcsv's C frames: the first error is kept, the rest ignored.
        if (!reader.failed()) {
            try {
                reader.endRecord();
            } catch (const SeriesError& error) {
                reader.failAt(reader.row(), error.what());
            }
        }
        ++reader.records_;
        reader.count_ = 0;
    }

    bool failed() const { return errorRow_ != 0; }
    // The first error: its row, and what follows the row's number in the message.
    void failAt(size_t row, std::string what) {
        if (failed()) return;
        errorRow_ = row;
        error_ = std::move(what);
    }
    // Throws the first error, its row counted after `rowsBefore` rows of other parts.
    void check(size_t rowsBefore = 0) const {
        if (failed()) {
            throw SeriesError("row " + std::to_string(errorRow_ + rowsBefore) + error_);
        }
    }
    size_t records() const { return records_; }
    // The rows after the header.
    size_t rows() const { return records_ == 0 ? 0 : records_ - 1; }
    engine::Series take() {
        if (records_ == 0) throw SeriesError("row 1: expected a header row");
        return std::move(series_);
    }
    engine::Series& series() { return series_; }
    void reserve(size_t rows) {
        series_.times.reserve(rows);
        series_.cells.reserve(rows * series_.inputs.size());
    }
    // A reader of rows only, for a part of the text after the header this one has read.
    Reader forRows() const {
        Reader rows(*this);
        rows.series_.times.clear();
        rows.series_.cells.clear();
        rows.series_.texts.clear();
        return rows;
    }

private:
    // The record being read, counted from 1.
    size_t row() const { return records_ + 1; }

    [[noreturn]] void fail(const std::string& what) const { throw SeriesError(": " + what); }
    [[noreturn]] void failCell(size_t column, std::string_view text,
                               const std::string& what) const {
        throw SeriesError(", column " + header_[column] + ": " + what + ", found \"" +
                          std::string(text) + "\"");
    }

    void endRecord() {
        if (records_ == 0) {
            readHeader();
        } else {
            endRow();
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
            if (engine::sameName(series_.inputs[i], name)) return i;
        }
        return std::nullopt;
    }

    void readHeader() {
        count_ = header_.size();
        columns_.resize(count_);
        bool timed = false;
        for (size_t i = 0; i < count_; ++i) {
            const std::string& name = header_[i];
            if (name.empty()) fail("column " + std::to_string(i + 1) + " has no name");
            for (size_t j = 0; j < i; ++j) {
                if (engine::sameName(header_[j], name)) fail("column " + name + " appears twice");
            }
            if (engine::sameName(name, kTimestampColumn)) {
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
            const bool status = engine::sameName(std::string_view(header_[i]).substr(dot + 1), "status");
            columns_[i] = {status ? Column::Status : Column::Level, *input, std::nullopt};
        }
        quality_.resize(series_.inputs.size());
    }

    static bool isQuality(std::string_view name) {
        const size_t dot = name.rfind('.');
        if (dot == std::string_view::npos || dot == 0) return false;
        const std::string_view suffix = name.substr(dot + 1);
        return engine::sameName(suffix, "status") || engine::sameName(suffix, "level");
    }

    // The cell of a value column, read as the document's type or as its own.
    SeriesCell valueCell(size_t column, std::string_view text) {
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
            series_.texts.emplace_back(text);
        }
        return cell;
    }

    void typedCell(size_t column, std::string_view text, SeriesCell& cell) const {
        const auto integer = [&](int64_t low, int64_t high) {
            const auto number = integerOf(text, low, high);
            if (!number) {
                failCell(column, text, "expected an integer from " + std::to_string(low) + " to " +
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
            if (!real) failCell(column, text, "expected a number");
            cell.number = *real;
            break;
        }
        case ValueType::Date: {
            const auto date = timeOf(text);
            if (!date) failCell(column, text, "expected an ISO 8601 time or an OLE date number");
            cell.number = *date;
            break;
        }
        case ValueType::Bool:
            if (engine::sameName(text, "true") || engine::sameName(text, "false")) {
                cell.boolean = engine::sameName(text, "true");
            } else {
                failCell(column, text, "expected true or false");
            }
            break;
        case ValueType::Empty:
        case ValueType::Null:
        case ValueType::Object: failCell(column, text, "expected an empty cell");
        case ValueType::Bstr: break;
        }
    }

    // The status and level a row gives an input, each perhaps left out.
    struct Quality {
        std::optional<SHORT> status, level;
    };

    SHORT shortCell(size_t column, std::string_view text) const {
        const auto number = integerOf(text, kShortLow, kShortHigh);
        if (!number) failCell(column, text, "expected an integer from -32768 to 32767");
        return static_cast<SHORT>(*number);
    }

    void rowField(std::string_view text) {
        if (count_ == 0) {
            series_.cells.resize(series_.cells.size() + series_.inputs.size());
            std::fill(quality_.begin(), quality_.end(), Quality{});
        }
        if (count_ >= columns_.size()) return;  // endRow() refuses the row
        const Column& column = columns_[count_];
        const size_t first = series_.cells.size() - series_.inputs.size();
        switch (column.kind) {
        case Column::Time: readTime(count_, text); break;
        case Column::Value: series_.cells[first + column.input] = valueCell(count_, text); break;
        case Column::Status:
            if (!text.empty()) quality_[column.input].status = shortCell(count_, text);
            break;
        case Column::Level:
            if (!text.empty()) quality_[column.input].level = shortCell(count_, text);
            break;
        }
    }

    void endRow() {
        if (count_ != columns_.size()) {
            fail(std::to_string(count_) + " fields, but the header has " +
                 std::to_string(columns_.size()));
        }
        const size_t first = series_.cells.size() - series_.inputs.size();
        for (size_t input = 0; input < quality_.size(); ++input) {
            applyQuality(quality_[input], series_.cells[first + input]);
        }
    }

    void readTime(size_t column, std::string_view text) {
        const auto time = timeOf(text);
        if (!time) {
            failCell(column, text, "expected an ISO 8601 time (2024-03-01T06:30:00) or an OLE date "
                             "number");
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
    size_t count_ = 0;  // fields of the record being read, so far
    size_t records_ = 0;
    std::vector<std::string> header_;
    std::vector<Column> columns_;
    std::vector<Quality> quality_;
    engine::Series series_;
    size_t errorRow_ = 0;  // 0: no error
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
std::string parseError(const csv_parser& parser) {
    const int code = csv_error(const_cast<csv_parser*>(&parser));
    return code == CSV_EPARSE ? ": a quote inside an unquoted field, text after a closing "
                                "quote, or a quoted field left open"
                              : std::string(": ") + csv_strerror(code);
}

// Feeds the text to the reader, the end of the text ending its last record.
void parseText(Reader& reader, std::string_view text) {
    Parser parser;
    if (csv_parse(&parser.parser, text.data(), text.size(), Reader::onField, Reader::onRecord,
                  &reader) != text.size() ||
        csv_fini(&parser.parser, Reader::onField, Reader::onRecord, &reader) != 0) {
        reader.failAt(reader.records() + 1, parseError(parser.parser));
    }
}

std::string readAll(std::FILE* stream) {
    std::string bytes;
    // A file's size is known: its bytes are read in place, without a copy as they grow.
    struct stat info {};
    if (fstat(fileno(stream), &info) == 0 && S_ISREG(info.st_mode)) {
        bytes.reserve(static_cast<size_t>(info.st_size) + 1);
    }
    constexpr size_t kChunk = 1 << 20;
    for (;;) {
        const size_t before = bytes.size();
        bytes.resize(before + kChunk);
        const size_t count = std::fread(bytes.data() + before, 1, kChunk, stream);
        bytes.resize(before + count);
        if (count < kChunk) break;
    }
    if (std::ferror(stream) != 0) throw SeriesError("cannot read the rows");
    return bytes;
}

// Splits the rows after the header into parts that end where lines end.
std::vector<std::string_view> partsOf(std::string_view rows, size_t count) {
    std::vector<std::string_view> parts;
    size_t begin = 0;
    for (size_t i = 1; i <= count && begin < rows.size(); ++i) {
        size_t end = i == count ? rows.size() : std::max(begin, rows.size() * i / count);
        if (end < rows.size()) {
            const size_t line = rows.find('\n', end);
            end = line == std::string_view::npos ? rows.size() : line + 1;
        }
        parts.push_back(rows.substr(begin, end - begin));
        begin = end;
    }
    return parts;
}

// The parts' rows in order. Throws the first error of all.
engine::Series joinParts(std::vector<Reader>& readers, engine::Series joined) {
    size_t rowsBefore = 0, rows = 0, cells = 0;
    for (Reader& reader : readers) {
        rows += reader.series().rows();
        cells += reader.series().cells.size();
    }
    joined.times.reserve(rows);
    joined.cells.reserve(cells);
    for (Reader& reader : readers) {
        reader.check(rowsBefore);
        engine::Series& part = reader.series();
        const auto textBase = static_cast<uint32_t>(joined.texts.size());
        joined.times.insert(joined.times.end(), part.times.begin(), part.times.end());
        for (engine::SeriesCell cell : part.cells) {
            if (cell.type == ValueType::Bstr) cell.text += textBase;
            joined.cells.push_back(cell);
        }
        std::move(part.texts.begin(), part.texts.end(), std::back_inserter(joined.texts));
        rowsBefore += reader.rows();
    }
    return joined;
}

// Without a quote in the text every line end outside the header ends a row, so that parts
// of the rows can be read at once, each by a reader of its own.
std::optional<engine::Series> readInParts(std::string_view text,
                                          const std::vector<engine::ParameterState>& declared) {
    constexpr size_t kLeastForParts = 1 << 20;
    const size_t threads = std::min<size_t>(std::thread::hardware_concurrency(), 8);
    const size_t headerEnd = text.find('\n');
    if (text.size() < kLeastForParts || threads < 2 || headerEnd == std::string_view::npos ||
        text.find('"') != std::string_view::npos) {
        return std::nullopt;
    }
    Reader header(declared);
    parseText(header, text.substr(0, headerEnd + 1));
    // A blank line before the header: read as a whole.
    if (header.records() != 1) return std::nullopt;
    header.check();
    const std::vector<std::string_view> parts = partsOf(text.substr(headerEnd + 1), threads);
    std::vector<Reader> readers(parts.size(), header.forRows());
    std::vector<std::thread> workers;
    for (size_t i = 0; i < parts.size(); ++i) {
        workers.emplace_back([&reader = readers[i], part = parts[i]] {
            reader.reserve(static_cast<size_t>(std::count(part.begin(), part.end(), '\n')) + 1);
            parseText(reader, part);
        });
    }
    for (std::thread& worker : workers) worker.join();
    return joinParts(readers, header.take());
}

// Once every cell has been read: the rows run in the order of their times.
void checkTimeOrder(const engine::Series& series) {
    for (size_t row = 1; row < series.rows(); ++row) {
        if (series.times[row] < series.times[row - 1]) {
            throw SeriesError("row " + std::to_string(row + 2) + ", column " + kTimestampColumn +
                              ": expected a time no earlier than the row before's (" +
                              engine::isoFromOleDate(series.times[row - 1]) + "), found " +
                              engine::isoFromOleDate(series.times[row]));
        }
    }
}

engine::Series readText(const std::string& text,
                        const std::vector<engine::ParameterState>& declared) {
    if (std::optional<engine::Series> series = readInParts(text, declared)) {
        return std::move(*series);
    }
    Reader reader(declared);
    // Room for every row at once, rather than by growing and copying.
    reader.reserve(static_cast<size_t>(std::count(text.begin(), text.end(), '\n')));
    parseText(reader, text);
    reader.check();
    return reader.take();
}

}  // namespace

engine::Series readSeries(std::FILE* stream, const std::vector<engine::ParameterState>& declared) {
    engine::Series series = readText(readAll(stream), declared);
    checkTimeOrder(series);
    return series;
}

}  // namespace zentrel_tool
