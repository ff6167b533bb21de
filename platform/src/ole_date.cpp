#include <cmath>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <exception>
#include <new>

#include "platform/ole_auto.h"

// Both functions answer as OLE Automation does for an English (United States) user locale.
// The library only ever passes LOCALE_USER_DEFAULT and flags 0, so every locale and every
// flag is taken to mean exactly that: there is no other locale data on this platform to use.

namespace {

constexpr std::int64_t kSecondsPerDay = 86400;
// Day numbers of 100-01-01 and 9999-12-31, the first and last days a DATE may name.
constexpr std::int64_t kFirstDay = -657434;
constexpr std::int64_t kLastDay = 2958465;
constexpr int kFirstYear = 100;
constexpr int kLastYear = 9999;
// Days from 0000-03-01 (the epoch of the era arithmetic below) to 1899-12-30.
constexpr std::int64_t kDateEpoch = 693899;

struct CivilDate {
    int year;
    int month;
    int day;
};

bool isLeapYear(int year) noexcept {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int daysInMonth(int year, int month) noexcept {
    constexpr int kLengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : kLengths[month - 1];
}

// Proleptic Gregorian. Counting years from March puts the leap day at the end of the
// counted year, so every month's offset within it is one fixed formula; the years we take
// are all positive, so plain division is floor division.
std::int64_t dayNumberOf(CivilDate date) noexcept {
    const int year = date.month <= 2 ? date.year - 1 : date.year;
    const int era = year / 400;
    const int yearOfEra = year - era * 400;
    const int shiftedMonth = date.month > 2 ? date.month - 3 : date.month + 9;
    const int dayOfYear = (153 * shiftedMonth + 2) / 5 + date.day - 1;
    const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return static_cast<std::int64_t>(era) * 146097 + dayOfEra - kDateEpoch;
}

CivilDate civilDateOf(std::int64_t dayNumber) noexcept {
    const std::int64_t days = dayNumber + kDateEpoch;  // positive for every valid day
    const std::int64_t era = days / 146097;
    const std::int64_t dayOfEra = days - era * 146097;
    const std::int64_t yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t shiftedMonth = (5 * dayOfYear + 2) / 153;
    const auto day = static_cast<int>(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
    const auto month = static_cast<int>(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
    const auto year = static_cast<int>(era * 400 + yearOfEra + (month <= 2 ? 1 : 0));
    return {year, month, day};
}

// ---------------------------------------------------------------------------------------
// Formatting

// Room for the longest text, "12/31/9999 12:59:59 PM".
class TextBuffer {
public:
    void put(char character) noexcept {
        if (length_ < kCapacity) {
            text_[length_++] = static_cast<OLECHAR>(character);
        }
    }

    void putNumber(int value, int minimumDigits = 1) noexcept {
        char digits[12];
        int count = 0;
        do {
            digits[count++] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value > 0);
        for (; count < minimumDigits; ++count) {
            digits[count] = '0';
        }
        while (count > 0) {
            put(digits[--count]);
        }
    }

    void putText(const char* text) noexcept {
        for (; *text != '\0'; ++text) {
            put(*text);
        }
    }

    BSTR allocate() const noexcept { return SysAllocStringLen(text_, static_cast<UINT>(length_)); }

private:
    static constexpr std::size_t kCapacity = 32;
    OLECHAR text_[kCapacity] = {};
    std::size_t length_ = 0;
};

// ---------------------------------------------------------------------------------------
// Parsing

enum class TokenKind { Number, Month, DayName, Meridiem, DateSeparator, TimeSeparator };

// What a token turned out to be part of, once the time has been picked out of the text.
enum class Role { Unassigned, DateElement, TimePart, Meridiem, Ignored, DateSeparator };

struct Token {
    TokenKind kind;
    int value;   // a number's value, a month's number (1-12), 12 for PM and 0 for AM
    int digits;  // how many digits a number was written with
    Role role;
};

// Every field is at most four digits, so a number that passes this is already invalid
// wherever it stands; saturating keeps the arithmetic on long digit runs defined.
constexpr int kNumberCeiling = 1000000;

// A text that names a date and a time needs about a dozen tokens; anything longer is not
// one, and a fixed capacity keeps the parser free of allocation.
constexpr std::size_t kMaxTokens = 32;

struct Word {
    const char* name;
    TokenKind kind;
    int value;
};

// Full names and three-letter abbreviations, matched without regard to case. A day name is
// accepted and ignored, even when it does not fit the date, as the reference behaviour does.
constexpr Word kWords[] = {
    {"january", TokenKind::Month, 1},      {"jan", TokenKind::Month, 1},
    {"february", TokenKind::Month, 2},     {"feb", TokenKind::Month, 2},
    {"march", TokenKind::Month, 3},        {"mar", TokenKind::Month, 3},
    {"april", TokenKind::Month, 4},        {"apr", TokenKind::Month, 4},
    {"may", TokenKind::Month, 5},          {"june", TokenKind::Month, 6},
    {"jun", TokenKind::Month, 6},          {"july", TokenKind::Month, 7},
    {"jul", TokenKind::Month, 7},          {"august", TokenKind::Month, 8},
    {"aug", TokenKind::Month, 8},          {"september", TokenKind::Month, 9},
    {"sep", TokenKind::Month, 9},          {"october", TokenKind::Month, 10},
    {"oct", TokenKind::Month, 10},         {"november", TokenKind::Month, 11},
    {"nov", TokenKind::Month, 11},         {"december", TokenKind::Month, 12},
    {"dec", TokenKind::Month, 12},         {"sunday", TokenKind::DayName, 0},
    {"sun", TokenKind::DayName, 0},        {"monday", TokenKind::DayName, 1},
    {"mon", TokenKind::DayName, 1},        {"tuesday", TokenKind::DayName, 2},
    {"tue", TokenKind::DayName, 2},        {"wednesday", TokenKind::DayName, 3},
    {"wed", TokenKind::DayName, 3},        {"thursday", TokenKind::DayName, 4},
    {"thu", TokenKind::DayName, 4},        {"friday", TokenKind::DayName, 5},
    {"fri", TokenKind::DayName, 5},        {"saturday", TokenKind::DayName, 6},
    {"sat", TokenKind::DayName, 6},        {"am", TokenKind::Meridiem, 0},
    {"pm", TokenKind::Meridiem, 12},
};

bool isDigit(OLECHAR c) noexcept {
    return c >= u'0' && c <= u'9';
}

bool isLetter(OLECHAR c) noexcept {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

OLECHAR lowerCase(OLECHAR c) noexcept {
    return c >= u'A' && c <= u'Z' ? static_cast<OLECHAR>(c - u'A' + u'a') : c;
}

// The no-break and ideographic spaces are the only non-ASCII characters the reference
// behaviour accepts, as blanks like any other. Commas separate items in "Tuesday,
// December 22, 2026" and carry no meaning of their own.
bool isBlank(OLECHAR c) noexcept {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f' ||
           c == u',' || c == u'\u00A0' || c == u'\u3000';
}

bool matchWord(const OLECHAR* begin, const OLECHAR* end, Token& token) noexcept {
    for (const Word& word : kWords) {
        const OLECHAR* c = begin;
        const char* n = word.name;
        while (c != end && *n != '\0' && lowerCase(*c) == static_cast<OLECHAR>(*n)) {
            ++c;
            ++n;
        }
        if (c == end && *n == '\0') {
            token = {word.kind, word.value, 0, Role::Unassigned};
            return true;
        }
    }
    return false;
}

class Tokens {
public:
    bool read(const OLECHAR* text) noexcept {
        const OLECHAR* c = text;
        while (*c != 0) {
            if (isBlank(*c)) {
                ++c;
                continue;
            }
            Token token{};
            if (isDigit(*c)) {
                int value = 0;
                int digits = 0;
                for (; isDigit(*c); ++c) {
                    value = value >= kNumberCeiling ? kNumberCeiling : value * 10 + (*c - u'0');
                    digits = digits >= kNumberCeiling ? kNumberCeiling : digits + 1;
                }
                token = {TokenKind::Number, value, digits, Role::Unassigned};
            } else if (isLetter(*c)) {
                const OLECHAR* begin = c;
                while (isLetter(*c)) {
                    ++c;
                }
                if (!matchWord(begin, c, token)) {
                    return false;
                }
            } else if (*c == u'/' || *c == u'-') {
                token = {TokenKind::DateSeparator, 0, 0, Role::Unassigned};
                ++c;
            } else if (*c == u':' || *c == u'.') {
                // In the reference behaviour a full stop separates time fields ("1.5.2" is
                // 1:05:02), never a date's, and it is no decimal point.
                token = {TokenKind::TimeSeparator, 0, 0, Role::Unassigned};
                ++c;
            } else {
                return false;
            }
            if (count_ == kMaxTokens) {
                return false;
            }
            tokens_[count_++] = token;
        }
        return true;
    }

    std::size_t size() const noexcept { return count_; }
    Token& operator[](std::size_t index) noexcept { return tokens_[index]; }

    bool is(std::size_t index, TokenKind kind) const noexcept {
        return index < count_ && tokens_[index].kind == kind;
    }

private:
    Token tokens_[kMaxTokens] = {};
    std::size_t count_ = 0;
};

struct TimeOfDay {
    bool present = false;
    std::size_t last = 0;  // its last token, so that the date can be kept to one side of it
    int seconds = 0;
};

// Picks out the time: "h:m", "h:m:s" (with ':' or '.'), each optionally followed by AM or
// PM, or a bare hour followed by AM or PM. Only one time may appear, and every time
// separator and meridiem must belong to it.
bool readTime(Tokens& tokens, TimeOfDay& time) noexcept {
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        if (tokens[i].kind != TokenKind::Number) {
            continue;
        }
        const bool hasFields = tokens.is(i + 1, TokenKind::TimeSeparator);
        if (!hasFields && !tokens.is(i + 1, TokenKind::Meridiem)) {
            continue;
        }
        if (time.present) {
            return false;
        }
        int fields[3] = {tokens[i].value, 0, 0};
        std::size_t end = i + 1;
        int fieldCount = 1;
        while (tokens.is(end, TokenKind::TimeSeparator)) {
            if (fieldCount == 3 || !tokens.is(end + 1, TokenKind::Number)) {
                return false;  // fractional seconds, or a separator with nothing after it
            }
            fields[fieldCount++] = tokens[end + 1].value;
            end += 2;
        }
        int hour = fields[0];
        if (hour > 23 || fields[1] > 59 || fields[2] > 59) {
            return false;
        }
        if (tokens.is(end, TokenKind::Meridiem)) {
            // An hour past 12 is already on the 24-hour clock, so the meridiem is moot.
            if (tokens[end].value == 12 && hour < 12) {
                hour += 12;
            } else if (tokens[end].value == 0 && hour == 12) {
                hour = 0;
            }
            tokens[end].role = Role::Meridiem;
            ++end;
        }
        for (std::size_t k = i; k < end; ++k) {
            if (tokens[k].role == Role::Unassigned) {
                tokens[k].role = Role::TimePart;
            }
        }
        time.present = true;
        time.last = end - 1;
        time.seconds = (hour * 60 + fields[1]) * 60 + fields[2];
        i = end - 1;
    }
    return true;
}

struct DateElement {
    bool isMonthName;
    int value;
    int digits;
};

// Two-digit years (and shorter) fall in 1950-2049.
int fullYear(int year) noexcept {
    if (year < 50) {
        return year + 2000;
    }
    return year < 100 ? year + 1900 : year;
}

// A number that cannot be a day or a month must be the year, and so comes first in
// year-month-day order or stands in for the day when only a month and a year are given.
bool looksLikeYear(const DateElement& element) noexcept {
    return element.value > 31 || element.digits > 2;
}

bool makeDate(int year, int month, int day, CivilDate& date) noexcept {
    year = fullYear(year);
    if (year < kFirstYear || year > kLastYear || month < 1 || month > 12 || day < 1 ||
        day > daysInMonth(year, month)) {
        return false;
    }
    date = {year, month, day};
    return true;
}

// Years are read only when a text lacks one, so the clock is not consulted otherwise.
int currentYear() noexcept {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local) == nullptr) {
        return 1900;  // no usable clock: any year is as good, and this one is valid
    }
    return local.tm_year + 1900;
}

// The en-US order is month, day, year; a text that is not a valid date in that order is
// tried as day, month, year ("31/12/2026"), and one that starts with a year is read as
// year, month, day ("2026-12-22").
bool readNumericDate(const DateElement* e, std::size_t count, CivilDate& date) noexcept {
    if (count == 3) {
        if (looksLikeYear(e[0])) {
            return makeDate(e[0].value, e[1].value, e[2].value, date);
        }
        return makeDate(e[2].value, e[0].value, e[1].value, date) ||
               makeDate(e[2].value, e[1].value, e[0].value, date);
    }
    const int year = currentYear();
    return makeDate(year, e[0].value, e[1].value, date) ||
           makeDate(year, e[1].value, e[0].value, date) ||
           (looksLikeYear(e[1]) && makeDate(e[1].value, e[0].value, 1, date)) ||
           (looksLikeYear(e[0]) && makeDate(e[0].value, e[1].value, 1, date));
}

bool readNamedMonthDate(const DateElement* e, std::size_t count, CivilDate& date) noexcept {
    if (count == 2) {
        // "Dec 22" and "22 Dec" name a day of this year, "Dec 2026" the first of a month.
        const DateElement& number = e[0].isMonthName ? e[1] : e[0];
        const int month = e[0].isMonthName ? e[0].value : e[1].value;
        if (looksLikeYear(number)) {
            return makeDate(number.value, month, 1, date);
        }
        return makeDate(currentYear(), month, number.value, date);
    }
    if (e[0].isMonthName) {  // "December 22 2026"
        return makeDate(e[2].value, e[0].value, e[1].value, date);
    }
    if (e[1].isMonthName) {  // "22 Dec 2026", or "2026 Dec 22"
        if (looksLikeYear(e[0])) {
            return makeDate(e[0].value, e[1].value, e[2].value, date);
        }
        return makeDate(e[2].value, e[1].value, e[0].value, date);
    }
    return false;
}

struct DatePart {
    bool present = false;
    CivilDate date{};
};

bool readDate(Tokens& tokens, const TimeOfDay& time, DatePart& part) noexcept {
    DateElement elements[3] = {};
    std::size_t count = 0;
    std::size_t monthNames = 0;
    bool beforeTime = false;
    bool afterTime = false;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        Token& token = tokens[i];
        if (token.role != Role::Unassigned) {
            continue;
        }
        switch (token.kind) {
        case TokenKind::Number:
        case TokenKind::Month:
            if (count == 3) {
                return false;
            }
            elements[count++] = {token.kind == TokenKind::Month, token.value, token.digits};
            monthNames += token.kind == TokenKind::Month ? 1u : 0u;
            token.role = Role::DateElement;
            if (time.present && i > time.last) {
                afterTime = true;
            } else {
                beforeTime = true;
            }
            break;
        case TokenKind::DayName:
            token.role = Role::Ignored;
            break;
        case TokenKind::DateSeparator:
            token.role = Role::DateSeparator;
            break;
        case TokenKind::Meridiem:
        case TokenKind::TimeSeparator:
            return false;  // not next to a time: "AM" alone, "Dec. 22"
        }
    }
    // A separator joins two parts of the date; "-1.1" and "12//22" join nothing.
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        if (tokens[i].role == Role::DateSeparator &&
            (i == 0 || i + 1 == tokens.size() || tokens[i - 1].role != Role::DateElement ||
             tokens[i + 1].role != Role::DateElement)) {
            return false;
        }
    }
    if (count == 0) {
        return true;
    }
    // The date may come before or after the time but not around it.
    if ((beforeTime && afterTime) || count == 1 || monthNames > 1) {
        return false;
    }
    part.present = true;
    return monthNames == 1 ? readNamedMonthDate(elements, count, part.date)
                           : readNumericDate(elements, count, part.date);
}

bool parseDate(const OLECHAR* text, DATE& result) noexcept {
    Tokens tokens;
    if (!tokens.read(text)) {
        return false;
    }
    TimeOfDay time;
    DatePart date;
    if (!readTime(tokens, time) || !readDate(tokens, time, date)) {
        return false;
    }
    if (!time.present && !date.present) {
        return false;
    }
    const auto day = date.present ? static_cast<double>(dayNumberOf(date.date)) : 0.0;
    const double fraction = static_cast<double>(time.seconds) / static_cast<double>(kSecondsPerDay);
    // Before 1899-12-30 the day counts backwards but the time still counts forwards.
    result = day < 0 ? day - fraction : day + fraction;
    return true;
}

HRESULT formatDate(DATE value, BSTR* textOut) noexcept {
    // The comparisons are written so that NaN fails them: a NaN names no date.
    if (!(value > static_cast<double>(kFirstDay - 1) && value < static_cast<double>(kLastDay + 1))) {
        return E_INVALIDARG;
    }
    const double wholeDays = std::trunc(value);
    const double fraction = std::fabs(value - wholeDays);
    // Which parts are shown depends on the value as given, before the time is rounded to
    // the second: 36526.99999999 shows as "1/2/2000 12:00:00 AM", not as "1/2/2000".
    const bool showDate = wholeDays != 0.0;
    const bool showTime = fraction != 0.0 || !showDate;

    auto dayNumber = static_cast<std::int64_t>(wholeDays);
    auto seconds = static_cast<std::int64_t>(std::floor(fraction * kSecondsPerDay + 0.5));
    if (seconds == kSecondsPerDay) {
        ++dayNumber;  // forwards, as the time counts, even before 1899-12-30
        seconds = 0;
    }
    if (dayNumber > kLastDay) {
        return E_INVALIDARG;  // rounds into the year 10000, which no DATE may name
    }

    TextBuffer text;
    if (showDate) {
        const CivilDate date = civilDateOf(dayNumber);
        text.putNumber(date.month);
        text.put('/');
        text.putNumber(date.day);
        text.put('/');
        text.putNumber(date.year);
    }
    if (showTime) {
        if (showDate) {
            text.put(' ');
        }
        const auto secondOfDay = static_cast<int>(seconds);
        const int hour = secondOfDay / 3600;
        text.putNumber(hour % 12 == 0 ? 12 : hour % 12);
        text.put(':');
        text.putNumber(secondOfDay / 60 % 60, 2);
        text.put(':');
        text.putNumber(secondOfDay % 60, 2);
        text.putText(hour < 12 ? " AM" : " PM");
    }
    BSTR result = text.allocate();
    if (result == nullptr) {
        return E_OUTOFMEMORY;
    }
    *textOut = result;
    return S_OK;
}

}  // namespace

// Callers are C code and COM clients: an exception must never unwind into them, even one
// from code added here later.
HRESULT VarBstrFromDate(DATE dateIn, LCID /*locale*/, ULONG /*flags*/, BSTR* textOut) {
    if (textOut == nullptr) {
        return E_INVALIDARG;
    }
    try {
        return formatDate(dateIn, textOut);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_UNEXPECTED;
    }
}

HRESULT VarDateFromStr(LPCOLESTR textIn, LCID /*locale*/, ULONG /*flags*/, DATE* dateOut) {
    if (dateOut == nullptr) {
        return E_INVALIDARG;
    }
    if (textIn == nullptr) {
        return DISP_E_TYPEMISMATCH;  // and, as on Windows, leaves the result alone
    }
    try {
        DATE result = 0.0;
        if (!parseDate(textIn, result)) {
            // Windows clears the result of a text it cannot read.
            *dateOut = 0.0;
            return DISP_E_TYPEMISMATCH;
        }
        *dateOut = result;
        return S_OK;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_UNEXPECTED;
    }
}
