// The series' CSV and the documents read and print numbers with a decimal point whatever the
// process's locale: checked in-process under a locale whose decimal separator is a comma.
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "calculation_document.h"
#include "series_csv.h"
#include "series_writer.h"
#include "tool_runner.h"

namespace {

using namespace zentrel_tool;

// Switches LC_NUMERIC to German for the test's life, building that locale into a scratch
// folder first when the system has it only as a source (Debian's locales package).
class CommaLocale {
public:
    CommaLocale() {
        if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr) {
            const std::string made = (scratch_.path() / "de_DE.UTF-8").string();
            const std::string command =
                "localedef -i de_DE -f UTF-8 '" + made + "' >/dev/null 2>&1";
            if (std::system(command.c_str()) != 0) return;
            setenv("LOCPATH", scratch_.path().c_str(), 1);
            if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr) return;
        }
        active_ = true;
    }
    ~CommaLocale() {
        std::setlocale(LC_NUMERIC, "C");
        unsetenv("LOCPATH");
    }
    CommaLocale(const CommaLocale&) = delete;
    CommaLocale& operator=(const CommaLocale&) = delete;
    bool active() const { return active_; }

private:
    ScratchDirectory scratch_;
    bool active_ = false;
};

TEST(SeriesCsvLocale, NumbersReadAndPrintWithADecimalPointUnderACommaLocale) {
    const CommaLocale locale;
    if (!locale.active()) GTEST_SKIP() << "no German locale, nor localedef and its sources";
    ASSERT_EQ(std::string(std::localeconv()->decimal_point), ",");

    std::string rows = "timestamp,X,T\n45352.25,2.5,\"1,5\"\n";
    std::FILE* in = fmemopen(rows.data(), rows.size(), "r");
    const engine::Series series = readSeries(in, {});
    std::fclose(in);
    ASSERT_EQ(series.rows(), 1u);
    EXPECT_EQ(series.times[0], 45352.25);
    EXPECT_EQ(series.cell(0, 0).type, engine::ValueType::R8);
    EXPECT_EQ(series.cell(0, 0).number, 2.5);
    // A comma is no decimal separator here: "1,5" is a text.
    EXPECT_EQ(series.cell(0, 1).type, engine::ValueType::Bstr);

    const engine::CalculationDocument document = engine::parseDocument(
        R"({"script": "X = 1", "parameters": {"F": {"value": 0.25}}})", ".");
    EXPECT_EQ(document.parameters[0].value.real, 0.25);

    const ScratchDirectory scratch;
    const std::string path = scratch.write("out.csv", "");
    std::FILE* out = std::fopen(path.c_str(), "wb");
    {
        SeriesWriter writer(fileno(out), {"OUT"});
        engine::ParameterState state;
        state.value.type = engine::ValueType::R8;
        state.value.real = 0.125;
        writer.row(45352.25, {&state}, "");
    }
    std::fclose(out);
    std::FILE* back = std::fopen(path.c_str(), "rb");
    char text[256] = {};
    const size_t size = std::fread(text, 1, sizeof text - 1, back);
    std::fclose(back);
    EXPECT_EQ(std::string(text, size),
              "timestamp,OUT,OUT.status,OUT.level,error\n2024-03-01T06:00:00,0.125,-1,0,\n");
}

}  // namespace
