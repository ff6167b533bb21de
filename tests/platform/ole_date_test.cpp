/*
 * Checks the conversions between a DATE and its text, VarBstrFromDate and VarDateFromStr, in two
 * ways. Each row of a tab-separated reference table becomes a parameterised test that compares the
 * result code and then the text or the exact double; off Windows a listed deviation can replace
 * the expected code. The other tests take their expectations from std::chrono or from small case
 * tables and cover calendar days, times of day, rounding, missing years and oversized input.
 * Shared helpers convert between UTF-8, UTF-16 and BSTR and turn results into strings that read
 * well in a failure.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "support/on_windows.h"
#include "platform/code_page.h"
#include "platform/ole_auto.h"

namespace {

using OleString = std::basic_string<OLECHAR>;

// Codes are compared as this text so that a failure shows E_INVALIDARG as 0x80070057 and not as a
// negative decimal number.
std::string hex(HRESULT result) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(result));
    return text;
}

// Seventeen significant digits tell any two different finite doubles apart, so equal texts mean
// equal values. Unlike ==, the text also separates 0 from -0.
std::string exactText(double value) {
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

// The table holds UTF-8; the functions take UTF-16.
OleString widen(const std::string& bytes) {
    // MultiByteToWideChar treats a length of zero as an error, so empty text is answered here.
    if (bytes.empty()) {
        return {};
    }
    const int length = static_cast<int>(bytes.size());
    // Without a buffer the call only returns the number of UTF-16 units needed. The length is
    // passed explicitly, so no terminating null is counted and the string gets its exact size.
    const int needed = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), length, nullptr, 0);
    OleString text(static_cast<std::size_t>(needed), OLESTR('\0'));
    MultiByteToWideChar(CP_UTF8, 0, bytes.data(), length, text.data(), needed);
    return text;
}

// Every text the formatter writes is ASCII; anything else shows up as '?' in a failure.
std::string narrow(BSTR text) {
    std::string bytes;
    for (UINT i = 0; i < SysStringLen(text); ++i) {
        bytes += text[i] < 0x80 ? static_cast<char>(text[i]) : '?';
    }
    return bytes;
}

// Returns an empty string when the call fails; result holds the code either way. The BSTR is the
// caller's to free, and text starts as null so that SysFreeString has nothing to do after a
// failure that left it alone.
std::string formatted(double value, HRESULT& result) {
    BSTR text = nullptr;
    result = VarBstrFromDate(value, LOCALE_USER_DEFAULT, 0, &text);
    std::string bytes = SUCCEEDED(result) ? narrow(text) : std::string();
    SysFreeString(text);
    return bytes;
}

HRESULT parse(const OleString& text, DATE& value) {
    // mingw-w64 declares the text not const; it is only read.
    return VarDateFromStr(const_cast<OLECHAR*>(text.c_str()), LOCALE_USER_DEFAULT, 0, &value);
}

// Day numbers from an independent calendar: days since 1899-12-30.
constexpr int kDaysFrom1899To1970 = 25569;

// sys_days counts from 1970-01-01, so adding the offset gives the DATE day number: 2000-01-01 is
// day 10957 there, and 10957 + 25569 = 36526. Dates before 1899-12-30 come out negative.
int dayNumberOf(const std::chrono::year_month_day& date) {
    return static_cast<int>(std::chrono::sys_days(date).time_since_epoch().count()) +
           kDaysFrom1899To1970;
}

std::string dateText(const std::chrono::year_month_day& date) {
    return std::to_string(static_cast<unsigned>(date.month())) + "/" +
           std::to_string(static_cast<unsigned>(date.day())) + "/" +
           std::to_string(static_cast<int>(date.year()));
}

// ---------------------------------------------------------------------------------------
// The reference table: every row is one case.

struct ReferenceRow {
    int line = 0;
    std::string function;
    std::string input;
    // Tells a null text pointer from an empty text, since input is empty for both.
    bool nullInput = false;
    HRESULT result = S_OK;
    // The expected text of a formatting row. For a failed parse it may start with "-(wrote "
    // instead, followed by the number the call left in the result.
    std::string output;
    std::string exact;
    std::string problem;  // why the row (or the whole table) could not be read
};

void PrintTo(const ReferenceRow& row, std::ostream* out) {
    *out << "line " << row.line << ": " << row.function << "(\"" << row.input << "\")";
}

struct Deviation {
    const char* function;
    const char* input;
    HRESULT result;
    const char* reason;
};

// Rows of the table that we answer differently on purpose.
const Deviation kDeviations[] = {
    {"VarBstrFromDate", "nan", E_INVALIDARG,
     "a NaN names no day; formatting it as 12/30/1899 12:00:00 AM would pass garbage on as a "
     "real date, so it fails like any other date outside the range"},
};

// Returns null when the row has no deviation. Function and input must both match exactly, so a NaN
// spelt otherwise than "nan" would not be covered.
const Deviation* deviationFor(const ReferenceRow& row) {
    for (const Deviation& deviation : kDeviations) {
        if (row.function == deviation.function && row.input == deviation.input) {
            return &deviation;
        }
    }
    return nullptr;
}

// Empty fields are kept, which the count of six relies on: two adjacent tabs give an empty string
// between them, and a tab at the end gives an empty last field.
std::vector<std::string> splitTabs(const std::string& line) {
    std::vector<std::string> fields(1);
    for (char c : line) {
        if (c == '\t') {
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

// Puts back the tabs and line breaks that cannot stand inside a field of the table. Any other
// backslash stays as it is, including one at the end of the field.
std::string unescape(const std::string& field) {
    std::string text;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 1 < field.size() && (field[i + 1] == 't' || field[i + 1] == 'n')) {
            text += field[++i] == 't' ? '\t' : '\n';
        } else {
            text += field[i];
        }
    }
    return text;
}

// Also runs while the parameterised tests are being registered, when no test is there to fail. An
// unreadable file or line therefore becomes a row with its problem text, which fails later, so a
// missing table cannot pass as an empty one.
std::vector<ReferenceRow> loadReferenceTable() {
    std::ifstream file(OLEDATE_REFERENCE_TABLE);
    if (!file) {
        ReferenceRow missing;
        missing.problem = std::string("cannot open ") + OLEDATE_REFERENCE_TABLE;
        return {missing};
    }
    std::vector<ReferenceRow> rows;
    std::string line;
    for (int number = 1; std::getline(file, line); ++number) {
        if (number == 1 || line.empty()) {
            continue;  // the header
        }
        const std::vector<std::string> fields = splitTabs(line);
        ReferenceRow row;
        row.line = number;
        if (fields.size() != 6) {
            row.problem = "expected 6 fields, found " + std::to_string(fields.size());
        } else {
            row.function = fields[0];
            row.nullInput = fields[1] == "<NULL>";
            row.input = row.nullInput ? std::string() : unescape(fields[1]);
            // Failure codes have the top bit set, so 0x80070057 would not fit the signed 32-bit
            // long that strtol returns on Windows. The cast then makes it the negative HRESULT.
            row.result = static_cast<HRESULT>(std::strtoul(fields[2].c_str(), nullptr, 16));
            row.output = fields[3];
            row.exact = fields[4];
        }
        rows.push_back(row);
    }
    return rows;
}

class OleDateReference : public testing::TestWithParam<ReferenceRow> {};

// The pointer goes in holding a known BSTR, so comparing it afterwards tells whether the call
// stored a result. A new text is freed on its own; the known one is freed at the end, as the call
// is expected to overwrite the pointer without freeing what it held.
void checkFormatRow(const ReferenceRow& row, HRESULT expected) {
    const double input = std::strtod(row.input.c_str(), nullptr);
    BSTR untouched = SysAllocString(OLESTR("untouched"));
    BSTR text = untouched;
    const HRESULT result = VarBstrFromDate(input, LOCALE_USER_DEFAULT, 0, &text);
    EXPECT_EQ(hex(result), hex(expected));
    if (SUCCEEDED(expected) && SUCCEEDED(result)) {
        ASSERT_NE(text, untouched);
        EXPECT_EQ(narrow(text), row.output);
        SysFreeString(text);
    } else {
        EXPECT_EQ(text, untouched) << "a failed call leaves the result alone";
    }
    SysFreeString(untouched);
}

// The value starts as 12345.678 to show whether the call wrote to it. A failed call must leave
// that number in place, unless the table records that the call wrote another one.
void checkParseRow(const ReferenceRow& row, HRESULT expected) {
    constexpr DATE kUntouched = 12345.678;
    const OleString text = widen(row.input);
    DATE value = kUntouched;
    const HRESULT result =
        VarDateFromStr(row.nullInput ? nullptr : const_cast<OLECHAR*>(text.c_str()),
                       LOCALE_USER_DEFAULT, 0, &value);
    EXPECT_EQ(hex(result), hex(expected));
    if (SUCCEEDED(expected)) {
        EXPECT_EQ(exactText(value), row.exact) << "every bit of the date counts";
        return;
    }
    const std::string wrote = "-(wrote ";
    if (row.output.compare(0, wrote.size(), wrote) == 0) {
        // For "-(wrote 0)" strtod starts behind the prefix, reads 0 and stops at the bracket.
        const double cleared = std::strtod(row.output.c_str() + wrote.size(), nullptr);
        EXPECT_EQ(exactText(value), exactText(cleared));
    } else {
        EXPECT_EQ(exactText(value), exactText(kUntouched)) << "a failed call leaves the result alone";
    }
}

// A row that could not be read stops at its problem text, before its empty fields are used. An
// unknown function name fails too, so that no row passes unchecked.
TEST_P(OleDateReference, AnswersAsTheTableSays) {
    const ReferenceRow& row = GetParam();
    ASSERT_TRUE(row.problem.empty()) << row.problem;
    const Deviation* deviation = deviationFor(row);
#ifdef _WIN32
    // The deviations are our layer's mends: the system answers as the table says.
    const HRESULT expected = row.result;
    if (deviation != nullptr) {
        SCOPED_TRACE(std::string("our layer deviates here: ") + deviation->reason);
    }
#else
    const HRESULT expected = deviation != nullptr ? deviation->result : row.result;
    if (deviation != nullptr) {
        SCOPED_TRACE(std::string("expected deviation: ") + deviation->reason);
    }
#endif
    if (row.function == "VarBstrFromDate") {
        checkFormatRow(row, expected);
    } else if (row.function == "VarDateFromStr") {
        checkParseRow(row, expected);
    } else {
        FAIL() << "unknown function " << row.function;
    }
}

std::string rowName(const testing::TestParamInfo<ReferenceRow>& info) {
    const ReferenceRow& row = info.param;
    std::string name = "L" + std::to_string(row.line) + "_";
    name += row.function == "VarBstrFromDate" ? "Bstr_" : "Date_";
    const std::string input = row.nullInput ? "NULL" : row.input;
    for (std::size_t i = 0; i < input.size() && i < 32; ++i) {
        const char c = input[i];
        const bool plain = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        name += plain ? c : '_';
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(OleDate, OleDateReference, testing::ValuesIn(loadReferenceTable()),
                         rowName);

// A misspelt or outdated deviation would otherwise match no row and go unnoticed.
TEST(OleDate, EveryListedDeviationNamesARowOfTheTable) {
    const std::vector<ReferenceRow> rows = loadReferenceTable();
    for (const Deviation& deviation : kDeviations) {
        bool found = false;
        for (const ReferenceRow& row : rows) {
            found = found || (row.function == deviation.function && row.input == deviation.input);
        }
        EXPECT_TRUE(found) << deviation.function << "(\"" << deviation.input << "\")";
    }
}

// ---------------------------------------------------------------------------------------
// What the table does not show.

TEST(OleDate, NullResultPointersAreRejected) {
    SKIP_ON_WINDOWS("our layer's mend: Wine's VarDateFromStr writes through a null result "
                    "pointer; Windows documents no check");
    EXPECT_EQ(hex(VarBstrFromDate(1.0, LOCALE_USER_DEFAULT, 0, nullptr)), hex(E_INVALIDARG));
    EXPECT_EQ(hex(VarDateFromStr(OLESTR("1/1/2000"), LOCALE_USER_DEFAULT, 0, nullptr)), hex(E_INVALIDARG));
    EXPECT_EQ(hex(VarDateFromStr(nullptr, LOCALE_USER_DEFAULT, 0, nullptr)), hex(E_INVALIDARG));
}

// Each direction against an independent calendar.
void expectCalendarDay(const std::chrono::year_month_day& date) {
    // The text is compared with the calendar before it is parsed back. A round trip alone would
    // miss an error that both directions share.
    const int number = dayNumberOf(date);
    HRESULT result = S_OK;
    const std::string text = formatted(number, result);
    ASSERT_EQ(hex(result), hex(S_OK)) << number;
    ASSERT_EQ(text, dateText(date)) << number;
    DATE parsed = 0.0;
    ASSERT_EQ(hex(parse(widen(text), parsed)), hex(S_OK)) << text;
    ASSERT_EQ(parsed, number) << text;
}

// The calendar repeats every 400 years, so one whole cycle (with three century years that
// are not leap years and one that is) covers every kind of day; across the rest of the
// range the days around the end of February are the ones a leap-year rule can get wrong.
TEST(OleDate, DaysFormatAndParseAsTheGregorianCalendar) {
    using namespace std::chrono;
    for (sys_days day = sys_days(year{1800} / January / 1);
         day <= sys_days(year{2199} / December / 31); day += days{1}) {
        if (dayNumberOf(year_month_day(day)) != 0) {  // day 0 shows as a time
            expectCalendarDay(year_month_day(day));
        }
        // An ASSERT inside expectCalendarDay leaves only that function, so the loop has to stop
        // itself or it would repeat the failure for the following days.
        if (testing::Test::HasFatalFailure()) {
            return;
        }
    }
    // February's last day is the 28th in 1900 and the 29th in 2000. With March 1 beside it, a leap
    // day too many or too few shows up at once.
    for (int y = 100; y <= 9999; ++y) {
        expectCalendarDay(year{y} / February / last);
        expectCalendarDay(year{y} / March / 1);
        if (testing::Test::HasFatalFailure()) {
            return;
        }
    }
    expectCalendarDay(year{100} / January / 1);
    expectCalendarDay(year{9999} / December / 31);
}

// Every second of a day both before and after 1899-12-30, where the time counts the same
// way although the day number runs the other way.
TEST(OleDate, EverySecondRoundTrips) {
    for (const double day : {36526.0, -5.0}) {
        for (int second = 0; second < 86400; ++second) {
            const double fraction = second / 86400.0;
            // The fraction counts away from zero on negative days: noon on day -5 is -5.5, while
            // -4.5 would be noon on the day after.
            const double value = day < 0 ? day - fraction : day + fraction;
            HRESULT result = S_OK;
            const std::string text = formatted(value, result);
            ASSERT_EQ(hex(result), hex(S_OK)) << exactText(value);
            DATE parsed = 0.0;
            ASSERT_EQ(hex(parse(widen(text), parsed)), hex(S_OK)) << text;
#ifdef _WIN32
            // Wine reads the time of day by another sum than this test's, one unit in the last
            // place away for some dates before 1899-12-30: the text must come back.
            HRESULT again = S_OK;
            ASSERT_EQ(formatted(parsed, again), text) << exactText(value);
#else
            ASSERT_EQ(exactText(parsed), exactText(value)) << text;
#endif
        }
    }
}

struct FormatCase {
    const char* name;
    double value;
    HRESULT result;
    const char* text;
};

void PrintTo(const FormatCase& entry, std::ostream* out) {
    *out << entry.name;
}

class OleDateRounding : public testing::TestWithParam<FormatCase> {};

TEST_P(OleDateRounding, CarriesForwardAndStaysInRange) {
    const std::string name = GetParam().name;
    if (name == "RoundsIntoYear10000" || name == "NegativeNaN") {
        SKIP_ON_WINDOWS("our layer's mend: Wine formats this value as a date (a NaN as "
                        "12/30/1899, the last instant of 9999 rounded up as 1/1/10000)");
    }
    HRESULT result = S_OK;
    const std::string text = formatted(GetParam().value, result);
    EXPECT_EQ(hex(result), hex(GetParam().result));
    EXPECT_EQ(text, GetParam().text);
}

// Times round to the nearest second. The fraction of 2958465.999994 is 86399.48 seconds, which
// gives 11:59:59 PM; .99999999 is 86399.999 seconds, which rounds to 86400 and so to the next day.
// For -1.99999999 that carry leads from December 29 to midnight on December 30.
INSTANTIATE_TEST_SUITE_P(
    OleDate, OleDateRounding,
    testing::Values(
        // Before 1899-12-30 the carry still goes to the later day.
        FormatCase{"NegativeDayCarriesForwards", -1.99999999, S_OK, "12/30/1899 12:00:00 AM"},
        FormatCase{"FirstDayCarriesIntoSecond", -657434.99999999, S_OK, "1/2/100 12:00:00 AM"},
        // Below -657434.0 but still on the first day.
        FormatCase{"FirstDayAfternoon", -657434.5, S_OK, "1/1/100 12:00:00 PM"},
        FormatCase{"LastSecondRoundsDown", 2958465.999994, S_OK, "12/31/9999 11:59:59 PM"},
        // No DATE may name the year 10000, even by rounding.
        FormatCase{"RoundsIntoYear10000", 2958465.99999999, E_INVALIDARG, ""},
        FormatCase{"NegativeNaN", -std::numeric_limits<double>::quiet_NaN(), E_INVALIDARG, ""}),
    [](const testing::TestParamInfo<FormatCase>& entry) { return entry.param.name; });

int currentYear() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &now);
#else
    localtime_r(&now, &local);
#endif
    return local.tm_year + 1900;
}

TEST(OleDate, TextsWithoutAYearTakeTheCurrentYear) {
    using namespace std::chrono;
    const int expected = dayNumberOf(year{currentYear()} / December / 22);
    // No month has the number 22, so 22/12 has to be read day first and names the same day as
    // 12/22.
    for (const OLECHAR* text : {OLESTR("12/22"), OLESTR("22/12"), OLESTR("Dec 22"), OLESTR("22 December")}) {
        DATE value = 0.0;
        EXPECT_EQ(hex(parse(text, value)), hex(S_OK));
        EXPECT_EQ(value, expected);
    }
}

struct ParseCase {
    const char* name;
    OleString text;
    HRESULT result;
    double value;
};

void PrintTo(const ParseCase& entry, std::ostream* out) {
    *out << entry.name;
}

class OleDateLimits : public testing::TestWithParam<ParseCase> {};

TEST_P(OleDateLimits, ParsesWithoutOverflowOrOverrun) {
    // No case expects -1, so a call that left the value alone would fail here, even where the
    // parse itself is meant to fail.
    DATE value = -1.0;
    EXPECT_EQ(hex(parse(GetParam().text, value)), hex(GetParam().result));
    EXPECT_EQ(exactText(value), exactText(GetParam().value));
}

// Twenty nines exceed a 64-bit integer, so adding up the digits without a limit would overflow.
// The 200 leading characters test long input both ways: dashes are a type mismatch, while blanks
// are skipped and the date still gives 36526.
INSTANTIATE_TEST_SUITE_P(
    OleDate, OleDateLimits,
    testing::Values(
        ParseCase{"HugeMonth", OLESTR("99999999999999999999/1/2000"), DISP_E_TYPEMISMATCH, 0.0},
        ParseCase{"HugeYear", OLESTR("1/1/99999999999999999999"), DISP_E_TYPEMISMATCH, 0.0},
        ParseCase{"HugeHour", OLESTR("99999999999999999999:00"), DISP_E_TYPEMISMATCH, 0.0},
        ParseCase{"ManyTokens", OleString(200, OLESTR('-')) + OLESTR("1/1/2000"), DISP_E_TYPEMISMATCH, 0.0},
        ParseCase{"ManyBlanks", OleString(200, OLESTR(' ')) + OLESTR("1/1/2000"), S_OK, 36526.0},
        ParseCase{"LoneSurrogate", OLESTR("1/1/2000 \xD800"), DISP_E_TYPEMISMATCH, 0.0},
        ParseCase{"Empty", OLESTR(""), DISP_E_TYPEMISMATCH, 0.0}),
    [](const testing::TestParamInfo<ParseCase>& entry) { return entry.param.name; });

}  // namespace
