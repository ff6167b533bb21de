/*
 * Turns OLE dates into ISO 8601 text and back. Formatting splits the double into a day and a time
 * of day, moves the day to a 1970 base and finds its calendar date with civilFromDays. Parsing
 * reads the text from the front, checks the ranges and goes back through daysFromCivil. The small
 * readers advance the caller's string_view, so the order of their calls is the accepted format.
 */
#include "ole_date.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>

namespace engine {
namespace {

constexpr int64_t kMillisecondsPerDay = 86'400'000;
// 1899-12-30 counted from 1970-01-01.
constexpr int64_t kOleEpochDays = -25'569;

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
int64_t daysFromCivil(int64_t year, int64_t month, int64_t day) {
    // The year is counted from March, so January and February belong to the year before and a leap
    // day falls at its end.
    year -= month <= 2 ? 1 : 0;
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int64_t yearOfEra = year - era * 400;
    // The division gives the days from March 1 to the start of the month. For 1899-12-30 the month
    // index is 9, (153 * 9 + 2) / 5 is 275 and dayOfYear is 304; the function then returns -25569,
    // the value of kOleEpochDays.
    const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146'097 + dayOfEra - 719'468;
}

struct Civil {
    int64_t year, month, day;
};

Civil civilFromDays(int64_t days) {
    days += 719'468;
    const int64_t era = (days >= 0 ? days : days - 146'096) / 146'097;
    const int64_t dayOfEra = days - era * 146'097;
    // The corrections take out the leap days so that dividing by 365 gives the year. On 2000-02-29
    // dayOfEra is 146096 and (146096 - 100 + 4 - 1) / 365 is 399; without the last term it would
    // be 400, one past the era.
    const int64_t yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36'524 - dayOfEra / 146'096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int64_t shifted = (5 * dayOfYear + 2) / 153;
    const int64_t day = dayOfYear - (153 * shifted + 2) / 5 + 1;
    const int64_t month = shifted < 10 ? shifted + 3 : shifted - 9;
    return {yearOfEra + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

bool isLeap(int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int64_t daysInMonth(int64_t year, int64_t month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeap(year) ? 29 : kDays[month - 1];
}

// Reads exactly `width` digits at the cursor.
bool readDigits(std::string_view& text, size_t width, int64_t& out) {
    if (text.size() < width) return false;
    for (size_t i = 0; i < width; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
    }
    std::from_chars(text.data(), text.data() + width, out);
    text.remove_prefix(width);
    return true;
}

bool take(std::string_view& text, char expected) {
    if (text.empty() || text.front() != expected) return false;
    text.remove_prefix(1);
    return true;
}

// The milliseconds of ".fraction", rounded; 0 when there is none.
bool readFraction(std::string_view& text, int64_t& milliseconds) {
    milliseconds = 0;
    if (!take(text, '.')) return true;
    // Each digit weighs a tenth of the one before, so ".25" is 200 + 50 = 250. Digits past the
    // third still count in the rounding: ".9996" sums to 999.6 and gives 1000, so the result is
    // not limited to 999.
    double scale = 100, sum = 0;
    size_t digits = 0;
    while (!text.empty() && text.front() >= '0' && text.front() <= '9') {
        sum += (text.front() - '0') * scale;
        scale /= 10;
        text.remove_prefix(1);
        ++digits;
    }
    milliseconds = std::llround(sum);
    return digits > 0;
}

// Digits written by hand: series runs print a timestamp on every row.
char* putDigits(char* out, int64_t number, int width) {
    // Fills exactly width characters from the right, padding with zeros and dropping higher
    // digits, so the width must fit the number. No terminator is written.
    char* end = out + width;
    for (char* at = end; at > out;) {
        *--at = static_cast<char>('0' + number % 10);
        number /= 10;
    }
    return end;
}

int digitsOf(int64_t number) {
    int count = 1;
    while (number >= 10) {
        number /= 10;
        ++count;
    }
    return count;
}

}  // namespace

char* putIsoFromOleDate(char* text, double date) {
    // An OLE date before the epoch counts its day backwards but its time of day forwards.
    const double day = std::trunc(date);
    // Truncation, not rounding down, fits this format: -1.25 splits into day -1 and a quarter of a
    // day, which is 1899-12-29 at 06:00.
    const int64_t timeOfDay = std::llround(std::fabs(date - day) * kMillisecondsPerDay);
    int64_t days = static_cast<int64_t>(day) + kOleEpochDays;
    int64_t milliseconds = timeOfDay;
    if (milliseconds >= kMillisecondsPerDay) {
        milliseconds -= kMillisecondsPerDay;
        days += date < 0 ? -1 : 1;
    }
    const Civil civil = civilFromDays(days);
    const int64_t seconds = milliseconds / 1000;
    char* at = text;
    if (civil.year < 0) *at++ = '-';
    const int64_t year = civil.year < 0 ? -civil.year : civil.year;
    at = putDigits(at, year, std::max(4, digitsOf(year)));
    *at++ = '-';
    at = putDigits(at, civil.month, 2);
    *at++ = '-';
    at = putDigits(at, civil.day, 2);
    *at++ = 'T';
    at = putDigits(at, seconds / 3600, 2);
    *at++ = ':';
    at = putDigits(at, seconds / 60 % 60, 2);
    *at++ = ':';
    at = putDigits(at, seconds % 60, 2);
    if (milliseconds % 1000 != 0) {
        *at++ = '.';
        at = putDigits(at, milliseconds % 1000, 3);
    }
    return at;
}

std::string isoFromOleDate(double date) {
    char text[kIsoDateSize];
    return std::string(text, putIsoFromOleDate(text, date));
}

std::optional<double> oleDateFromIso(std::string_view text) {
    int64_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, milliseconds = 0;
    if (!readDigits(text, 4, year) || !take(text, '-') || !readDigits(text, 2, month) ||
        !take(text, '-') || !readDigits(text, 2, day)) {
        return std::nullopt;
    }
    if (take(text, 'T') || take(text, ' ')) {
        if (!readDigits(text, 2, hour) || !take(text, ':') || !readDigits(text, 2, minute)) {
            return std::nullopt;
        }
        if (take(text, ':') && (!readDigits(text, 2, second) || !readFraction(text, milliseconds))) {
            return std::nullopt;
        }
    }
    take(text, 'Z');
    // The month test must come before daysInMonth, which indexes its table with month - 1.
    // Leftover text is refused here, and so is 2023-02-29, as that month has 28 days.
    if (!text.empty() || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month) ||
        hour > 23 || minute > 59 || second > 59) {
        return std::nullopt;
    }
    // 1899-12-29T06:00 has days -1 and fraction 0.25, which gives -1.25; 1970-01-01T06:00 gives
    // 25569.25.
    const int64_t days = daysFromCivil(year, month, day) - kOleEpochDays;
    const double fraction =
        static_cast<double>(((hour * 60 + minute) * 60 + second) * 1000 + milliseconds) /
        kMillisecondsPerDay;
    // Before the epoch the time of day still counts forwards: it is subtracted from the day.
    return days < 0 ? static_cast<double>(days) - fraction : static_cast<double>(days) + fraction;
}

}  // namespace engine
