// A whole series run against the bare runs it is made of. It writes 1,000,000 rows of three
// inputs to a temporary CSV file, runs `zentrel run DOC.json --series IN.csv --output OUT.csv`
// in-process (reading, checking and holding the rows, one run per row through the reference
// engine, the output rows written), and times the same number of bare execute_zentrel_exx
// runs of the same ten-line calculation on the same engine calculation, its inputs left as
// they are. It prints rows per second and the ratio of the two times, the best of the rounds
// (the machine is shared: only the ratio of figures taken together means much).
//
//   zentrel_bench_series [ROWS] [ROUNDS]
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "calculation_document.h"
#include "command_line.h"
#include "engine_calculation.h"
#include "run_command.h"
#include "zentrel/zentrel.h"

namespace {

namespace fs = std::filesystem;

// Ten lines, three inputs, six outputs: the shape of a plant calculation that a scheduler
// runs on every new reading.
constexpr const char* kScript =
    "X = A * 2 + B\n"
    "Y = X - C / 4\n"
    "IF Y > 10 THEN\n"
    "    Z = Y - 10\n"
    "ELSE\n"
    "    Z = 10 - Y\n"
    "ENDIF\n"
    "TOTAL = TOTAL + Z * 0.001\n"
    "COUNT = COUNT + 1\n"
    "MEAN = TOTAL / COUNT\n";

std::string documentText() {
    return std::string(R"({"script": )") + nlohmann::json(kScript).dump() +
           R"(, "parameters": {"TOTAL": {"value": 0.0}, "COUNT": {"value": 0},
              "A": {"value": 1.5}, "B": {"value": 2}, "C": {"value": 40.25}}})";
}

// One row a second from 2024-03-01, A real, B integer, C real with a status column.
void writeRows(const fs::path& path, size_t rows) {
    std::ofstream out(path, std::ios::binary);
    out << "timestamp,A,B,C,C.status\n";
    char line[128];
    for (size_t i = 0; i < rows; ++i) {
        const double time = 45352.0 + static_cast<double>(i) / 86400.0;
        std::snprintf(line, sizeof line, "%.10f,%.3f,%zu,%.2f,%d\n", time,
                      static_cast<double>(i % 1000) * 0.125, i % 17,
                      static_cast<double>(i % 613) * 0.5, i % 100 == 0 ? -3 : -1);
        out << line;
    }
}

double seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

double timeSeries(const fs::path& document, const fs::path& rows, const fs::path& output) {
    zentrel_tool::RunOptions options;
    options.file = document.string();
    options.series = rows.string();
    options.output = output.string();
    const double start = seconds();
    const int code = zentrel_tool::runRun(options);
    const double elapsed = seconds() - start;
    if (code != 0) {
        std::fprintf(stderr, "series run failed: exit %d\n", code);
        std::exit(1);
    }
    return elapsed;
}

struct Releaser {
    void operator()(engine::EngineCalculation* calculation) const { calculation->Release(); }
};

double timeBareRuns(const fs::path& document, size_t runs) {
    const engine::CalculationDocument loaded = engine::loadDocument(document);
    const std::unique_ptr<engine::EngineCalculation, Releaser> calculation(
        new engine::EngineCalculation(false));
    engine::installDocument(loaded, *calculation);
    // The first run parses, binds and compiles; the timed ones reuse the kept script.
    execute_zentrel_exx(calculation.get(), 0, kScript, 0, 0);
    const double start = seconds();
    for (size_t i = 0; i < runs; ++i) execute_zentrel_exx(calculation.get(), 0, kScript, 0, 0);
    const double elapsed = seconds() - start;
    if (!calculation->errorMessage().empty()) {
        std::fprintf(stderr, "bare run failed: %s\n", calculation->errorMessage().c_str());
        std::exit(1);
    }
    return elapsed;
}

}  // namespace

int main(int argc, char** argv) {
    const size_t rows = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1'000'000;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
    const fs::path folder =
        fs::temp_directory_path() / ("zentrel_bench_series_" + std::to_string(getpid()));
    fs::create_directories(folder);
    const fs::path document = folder / "calc.json";
    const fs::path input = folder / "rows.csv";
    const fs::path output = folder / "out.csv";
    std::ofstream(document) << documentText();
    writeRows(input, rows);
    std::printf("rows %zu, input %.1f MB\n", rows,
                static_cast<double>(fs::file_size(input)) / 1e6);

    std::vector<double> series, bare;
    for (int round = 0; round < rounds; ++round) {
        series.push_back(timeSeries(document, input, output));
        bare.push_back(timeBareRuns(document, rows));
        std::printf("round %d: series %.3f s, bare runs %.3f s, ratio %.2f\n", round + 1,
                    series.back(), bare.back(), series.back() / bare.back());
    }
    const double bestSeries = *std::min_element(series.begin(), series.end());
    const double bestBare = *std::min_element(bare.begin(), bare.end());
    std::printf("output %.1f MB\n", static_cast<double>(fs::file_size(output)) / 1e6);
    std::printf("series: %.0f rows/s (best %.3f s); bare runs: %.0f runs/s (best %.3f s)\n",
                static_cast<double>(rows) / bestSeries, bestSeries,
                static_cast<double>(rows) / bestBare, bestBare);
    std::printf("ratio series / bare runs: %.2f (target: at most 2)\n", bestSeries / bestBare);
    fs::remove_all(folder);
    return 0;
}
