#include "series_command.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <optional>

#include "calc_check.h"
#include "diagnostic.h"
#include "ole_date.h"
#include "series.h"
#include "series_csv.h"
#include "series_writer.h"
#include "source_file.h"

namespace zentrel_tool {
namespace {

void print(const std::string& text) { std::fwrite(text.data(), 1, text.size(), stderr); }

int refuse(const std::string& message) {
    print("zentrel: " + message + "\n");
    return kExitUsage;
}

std::optional<engine::Series> loadSeries(const RunOptions& options,
                                         const engine::CalculationDocument& document) {
    const bool standardInput = options.series == "-";
    std::FILE* stream = standardInput ? stdin : std::fopen(options.series.c_str(), "rb");
    if (stream == nullptr) {
        refuse("cannot read " + options.series + ": " + std::strerror(errno));
        return std::nullopt;
    }
    std::optional<engine::Series> series;
    try {
        series = readSeries(stream, document.parameters);
    } catch (const SeriesError& error) {
        refuse(displayName(options.series) + ": " + error.what());
    }
    if (!standardInput) std::fclose(stream);
    return series;
}

// What the script's binding says a series needs: the references that read an input of the
// series at another time, and the parameters the script writes.
struct SeriesPlan {
    std::vector<engine::TimeShiftedInput> shifted;
    std::vector<std::string> outputs;
};

// A time-shifted reference's key is its tag's "{RECORD}:{FIELD}" followed by the offset.
std::optional<std::string> shiftedTag(const Parameter& parameter) {
    const std::string tag = "{" + parameter.record + "}:{" + parameter.field + "}";
    if (parameter.name.size() <= tag.size() || parameter.name.compare(0, tag.size(), tag) != 0 ||
        parameter.name[tag.size()] != ',') {
        return std::nullopt;
    }
    return tag;
}

std::optional<size_t> inputOf(const engine::Series& series, const Parameter& parameter,
                              const std::string& tag) {
    for (size_t i = 0; i < series.inputs.size(); ++i) {
        const std::string& input = series.inputs[i];
        // TimeShift(FLOW, ...) shifts the plain name FLOW.
        if (engine::sameName(input, tag) ||
            (parameter.record.empty() && engine::sameName(input, parameter.field))) {
            return i;
        }
    }
    return std::nullopt;
}

bool isOutput(int32_t usage) {
    // Output, InputOutput, PartialOutput.
    return usage >= 2 && usage <= 4;
}

SeriesPlan planSeries(const engine::CalculationDocument& document, const engine::Series& series,
                      engine::EngineCalculation& calculation, const std::string& script) {
    SeriesPlan plan;
    // Binding records each reference's offset exactly, where its key shows it to six digits.
    const CheckOutcome binding = checkScript(script, document.run.timeShiftCalls, &calculation);
    calculation.clearError();
    for (const Parameter& parameter : binding.parameters) {
        if (const auto tag = shiftedTag(parameter)) {
            if (const auto input = inputOf(series, parameter, *tag)) {
                plan.shifted.push_back({parameter.name, *input, parameter.offset});
            }
        } else if (isOutput(parameter.usage)) {
            plan.outputs.push_back(parameter.name);
        }
    }
    return plan;
}

// The parameter the library will write, made now as the engine makes it when first asked, so
// that the output's columns are known before the first run; null where a strict calculation
// refuses the name.
const engine::ParameterState* outputParameter(engine::EngineCalculation& calculation,
                                              const std::string& name) {
    BSTR key = bstrFromAnsi(name.c_str(), name.size());
    ICalcParameter* parameter = nullptr;
    const HRESULT found = calculation.GetParameterByName(key, &parameter);
    SysFreeString(key);
    if (FAILED(found) || parameter == nullptr) return nullptr;
    parameter->Release();
    return &calculation.find(name)->state();
}

volatile std::sig_atomic_t interruption = 0;

void onInterrupt(int signal) { interruption = signal; }

// SIGINT and SIGTERM end the series between two rows, cleanly, for as long as it lasts.
class InterruptGuard {
public:
    InterruptGuard() {
        interruption = 0;
        previousInt_ = std::signal(SIGINT, onInterrupt);
        previousTerm_ = std::signal(SIGTERM, onInterrupt);
    }
    ~InterruptGuard() {
        std::signal(SIGINT, previousInt_);
        std::signal(SIGTERM, previousTerm_);
    }
    InterruptGuard(const InterruptGuard&) = delete;
    InterruptGuard& operator=(const InterruptGuard&) = delete;

private:
    void (*previousInt_)(int);
    void (*previousTerm_)(int);
};

double steadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A bar on standard error when a person watches it and the series lasts long enough to
// wonder.
class ProgressBar {
public:
    // started: when the series began, its rows' reading included.
    ProgressBar(size_t total, double started)
        : total_(total), terminal_(isatty(STDERR_FILENO) == 1), started_(started) {}

    void update(size_t done) {
        if (!terminal_) return;
        const double now = steadySeconds();
        if (now - started_ < 1.0 || now - drawn_ < 0.1) return;
        drawn_ = now;
        constexpr size_t kWidth = 40;
        const size_t filled = total_ == 0 ? kWidth : done * kWidth / total_;
        const std::string bar = std::string(filled, '#') + std::string(kWidth - filled, '.');
        std::fprintf(stderr, "\r[%s] %3zu%% %zu/%zu rows", bar.c_str(),
                     total_ == 0 ? size_t{100} : done * 100 / total_, done, total_);
        shown_ = true;
    }
    // Before any other line goes to standard error.
    void clear() {
        if (!shown_) return;
        std::fputs("\r\033[K", stderr);
        shown_ = false;
        drawn_ = 0;
    }

private:
    size_t total_;
    bool terminal_;
    double started_;
    double drawn_ = 0;
    bool shown_ = false;
};

int openOutput(const RunOptions& options) {
    if (options.output.empty() || options.output == "-") return STDOUT_FILENO;
    return ::open(options.output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
}

struct Tally {
    size_t ran = 0, failed = 0;
    bool stoppedOnError = false;
    int writeError = 0;  // errno of a write that failed
};

// The diagnostic's first line only: the source line and caret would repeat for every row.
void reportFailedRow(size_t row, double time, const engine::RunOutcome& outcome,
                     const std::string& scriptName, const std::string& script) {
    const std::string diagnostic =
        formatDiagnostic(scriptName, script, outcome.message, outcome.position);
    // Rows are named as the input's rows: the header is row 1.
    print("zentrel: row " + std::to_string(row + 2) + " (" + engine::isoFromOleDate(time) +
          "): " + diagnostic.substr(0, diagnostic.find('\n') + 1));
}

// The plan's output parameters, made before the first run, and the names of their columns.
struct Outputs {
    std::vector<const engine::ParameterState*> parameters;
    std::vector<std::string> names;
};

Outputs outputsOf(const SeriesPlan& plan, engine::EngineCalculation& calculation) {
    Outputs outputs;
    for (const std::string& name : plan.outputs) {
        const engine::ParameterState* parameter = outputParameter(calculation, name);
        outputs.parameters.push_back(parameter);
        outputs.names.push_back(parameter != nullptr ? parameter->name : name);
    }
    return outputs;
}

// What the row loop works with.
struct SeriesJob {
    const RunOptions& options;
    const engine::CalculationDocument& document;
    const engine::Series& series;
    const std::string& script;
    const std::string& scriptName;
    double started;  // when the series began, its rows' reading included
};

// Every row in order, until the last, an interrupt, a write that fails, or with
// --stop-on-error a failed row.
Tally runRows(const SeriesJob& job, engine::SeriesScheduler& scheduler, const Outputs& outputs,
              int fd) {
    Tally tally;
    const InterruptGuard guard;
    SeriesWriter writer(fd, outputs.names);
    const engine::Series& series = job.series;
    ProgressBar progress(series.rows(), job.started);
    for (size_t row = 0; row < series.rows() && interruption == 0 && !writer.failed(); ++row) {
        const engine::RunOutcome outcome = scheduler.runRow(row, job.script, job.document.run);
        ++tally.ran;
        if (outcome.failed()) {
            ++tally.failed;
            progress.clear();
            reportFailedRow(row, series.times[row], outcome, job.scriptName, job.script);
        }
        writer.row(series.times[row], outputs.parameters, outcome.message);
        if (outcome.failed() && job.options.stopOnError) {
            tally.stoppedOnError = true;
            break;
        }
        progress.update(tally.ran);
    }
    if (!writer.finish()) tally.writeError = writer.error();
    progress.clear();
    return tally;
}

std::string summary(const Tally& tally, size_t rows, double seconds, int signal) {
    char time[32];
    std::snprintf(time, sizeof time, "%.3f s", seconds);
    std::string head = "series done";
    if (signal != 0) {
        head = "series interrupted after row " + std::to_string(tally.ran + 1);
    } else if (tally.stoppedOnError) {
        head = "series stopped at row " + std::to_string(tally.ran + 1) + " (--stop-on-error)";
    }
    return "zentrel: " + head + ": " + std::to_string(tally.ran) + " of " + std::to_string(rows) +
           " rows ran, " + std::to_string(tally.failed) + " failed, " + time + "\n";
}

}  // namespace

int runSeries(const RunOptions& options, const engine::CalculationDocument& document,
              engine::EngineCalculation& calculation, const std::string& script,
              const std::string& scriptName) {
    const double started = steadySeconds();
    const std::optional<engine::Series> series = loadSeries(options, document);
    if (!series) return kExitUsage;
    SeriesPlan plan = planSeries(document, *series, calculation, script);
    engine::SeriesScheduler scheduler(calculation, *series, std::move(plan.shifted));
    const Outputs outputs = outputsOf(plan, calculation);

    const std::string outputName = options.output.empty() ? "-" : options.output;
    const int fd = openOutput(options);
    if (fd < 0) return refuse("cannot write " + outputName + ": " + std::strerror(errno));
    const Tally tally =
        runRows({options, document, *series, script, scriptName, started}, scheduler, outputs, fd);
    const bool closed = fd == STDOUT_FILENO || ::close(fd) == 0;
    if (tally.writeError != 0 || !closed) {
        const int error = tally.writeError != 0 ? tally.writeError : errno;
        return refuse("cannot write " + displayName(outputName) + ": " + std::strerror(error));
    }
    // A signal during the last row stopped nothing.
    const int signal = tally.ran < series->rows() && !tally.stoppedOnError ? interruption : 0;
    print(summary(tally, series->rows(), steadySeconds() - started, signal));
    if (signal != 0) return 128 + signal;
    return tally.failed == 0 ? kExitClean : kExitScriptError;
}

}  // namespace zentrel_tool
