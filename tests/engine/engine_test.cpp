// The reference engine: what a run through the library reads from and leaves in its
// parameters, its documents' timestamps, and its parameter collection as formulas see it.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine_calculation.h"
#include "ole_date.h"
#include "run_calculation.h"

namespace {

using namespace engine;

// Makes a real-valued parameter that counts as defined beforehand, unlike one that a run creates.
ParameterState input(const std::string& name, double value, SHORT status, SHORT level,
                     DATE timestamp) {
    ParameterState state;
    state.name = name;
    state.value.type = ValueType::R8;
    state.value.real = value;
    state.status = status;
    state.level = level;
    state.timestamp = timestamp;
    state.defined = true;
    return state;
}

// Owns the calculation's initial reference and gives it back on every way out of a test, a failed
// ASSERT included. Copying is deleted because two owners would release that one reference twice.
struct Calculation {
    explicit Calculation(bool strict) : host(new EngineCalculation(strict)) {}
    ~Calculation() { host->Release(); }
    Calculation(const Calculation&) = delete;
    Calculation& operator=(const Calculation&) = delete;
    EngineCalculation* host;
};

TEST(EngineRun, StoresTheOutputWithTheQualityItCarriesAndMarksOnlyWrittenParameters) {
    Calculation calc(false);
    calc.host->add(input("FLOW", 2.5, 7, 3, 45'000.25));
    // OUT was not added, so the non-strict calculation creates it during the run, which is why its
    // defined flag is false below. Its value is 2.5 * 2 = 5, and its timestamp is the one FLOW
    // carried.
    const RunOutcome outcome = runCalculation(*calc.host, "OUT = FLOW * 2\n", {});
    ASSERT_FALSE(outcome.failed()) << outcome.message;
    const ParameterState& out = calc.host->find("OUT")->state();
    EXPECT_EQ(out.value.type, ValueType::R8);
    EXPECT_DOUBLE_EQ(out.value.real, 5.0);
    EXPECT_EQ(out.timestamp, 45'000.25);
    EXPECT_EQ(out.stores, 1);
    EXPECT_FALSE(out.defined);
    // FLOW was read but not assigned, so its count of stores stays 0 while OUT's is 1.
    EXPECT_EQ(calc.host->find("FLOW")->state().stores, 0);
}

TEST(EngineRun, NamesAreFoundWhateverTheirCase) {
    Calculation calc(true);
    calc.host->add(input("Flow", 1, 0, 0, 0));
    // A strict calculation refuses names it does not know, so OUT has to be added first; the
    // script then reaches it as "out" and Flow as "FLOW".
    calc.host->add(input("OUT", 0, 0, 0, 0));
    const RunOutcome outcome = runCalculation(*calc.host, "out = FLOW + 1\n", {});
    ASSERT_FALSE(outcome.failed()) << outcome.message;
    EXPECT_DOUBLE_EQ(calc.host->find("OUT")->state().value.real, 2.0);
}

TEST(EngineRun, StrictCalculationRefusesAnUndefinedNameAndWritesNothing) {
    Calculation calc(true);
    calc.host->add(input("FLOW", 1, 0, 0, 0));
    const RunOutcome outcome = runCalculation(*calc.host, "OUT = FLOW\n", {});
    EXPECT_NE(outcome.message.find("Error getting parameter \"OUT\""), std::string::npos)
        << outcome.message;
    // The refused name must not have been created as a side effect of the lookup.
    EXPECT_EQ(calc.host->find("OUT"), nullptr);
}

TEST(EngineRun, AFailedRunWritesNoOutputAndAFreshRunClearsTheOldError) {
    Calculation calc(false);
    // The first line is valid by itself, but the second breaks off after the plus. The error must
    // keep OUT from being written at all.
    const RunOutcome failed = runCalculation(*calc.host, "OUT = 1\nX = 1 +\n", {});
    EXPECT_TRUE(failed.failed());
    EXPECT_EQ(calc.host->find("OUT"), nullptr);
    // Uses the same host again, so a message or position left over from the failed run would show
    // here.
    const RunOutcome clean = runCalculation(*calc.host, "OUT = 1\n", {});
    EXPECT_FALSE(clean.failed()) << clean.message;
    EXPECT_EQ(clean.position, 0);
}

TEST(EngineCollection, HoldsTheReturnValueFirstThenTheParametersInOrder) {
    Calculation calc(false);
    calc.host->add(input("B", 0, 0, 0, 0));
    calc.host->add(input("A", 0, 0, 0, 0));
    IParameterCollection* collection = nullptr;
    ASSERT_EQ(calc.host->get_Parameters(&collection), S_OK);
    LONG count = 0;
    collection->get_Count(&count);
    std::vector<std::string> names;
    // Items are numbered from 1 and the count includes the return value, so two added parameters
    // give the indexes 1 to 3.
    for (LONG index = 1; index <= count; ++index) {
        IUnknown* item = nullptr;
        ASSERT_EQ(collection->Item(index, &item), S_OK);
        ICalcParameter* parameter = nullptr;
        // QueryInterface adds a reference of its own, so the parameter and the item are both
        // released below.
        ASSERT_EQ(item->QueryInterface(IID_ICalcParameter, reinterpret_cast<void**>(&parameter)),
                  S_OK);
        BSTR name = nullptr;
        parameter->get_Name(&name);
        names.push_back(ansiFromBstr(name));
        // The name belongs to the caller, and it is freed once its text has been copied into the
        // vector.
        SysFreeString(name);
        parameter->Release();
        item->Release();
    }
    IUnknown* past = nullptr;
    EXPECT_NE(collection->Item(count + 1, &past), S_OK);
    collection->Release();
    // B before A shows the order in which they were added, not an alphabetical one.
    EXPECT_EQ(names, (std::vector<std::string>{"ReturnValue", "B", "A"}));
}

TEST(OleDate, IsoTextAndOleDatesConvertBothWays) {
    struct Case {
        const char* text;
        double date;
        const char* printed;  // the text printed back
    };
    // The fraction is the part of the day: 06:30 is 6.5 / 24 = 0.2708333. For the last row, day -1
    // at a quarter past midnight's start is written -1.25, where plain addition would give -0.75.
    // Seconds left out are printed as zeros, and a trailing Z is accepted but not printed.
    const std::vector<Case> cases = {
        {"1899-12-30", 0, "1899-12-30T00:00:00"},
        {"2024-03-01T06:30:00", 45'352.270833333333, "2024-03-01T06:30:00"},
        {"2024-02-29T12:00", 45'351.5, "2024-02-29T12:00:00"},
        {"2000-01-01T00:00:00.250Z", 36'526.0 + 0.25 / 86'400, "2000-01-01T00:00:00.250"},
        // Before the epoch the day counts backwards and the time of day forwards.
        {"1899-12-29T06:00:00", -1.25, "1899-12-29T06:00:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto date = oleDateFromIso(c.text);
        ASSERT_TRUE(date.has_value());
        // The tolerance of 1e-9 days is about 0.09 milliseconds, finer than the milliseconds of
        // the text.
        EXPECT_NEAR(*date, c.date, 1e-9);
        // Prints the table's date and not the parsed one, so an error in one direction cannot
        // cancel an error in the other.
        EXPECT_EQ(isoFromOleDate(c.date), c.printed);
    }
}

TEST(OleDate, RefusesTextThatIsNoDate) {
    // These fail on the month, on 29 February in a common year, on hour 24, on missing leading
    // zeros, on an offset other than Z and on plain words.
    for (const char* text : {"", "2024-13-01", "2023-02-29", "2024-03-01T24:00", "2024-3-1",
                             "2024-03-01T06:30:00+01:00", "yesterday"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(oleDateFromIso(text).has_value());
    }
}

}  // namespace
