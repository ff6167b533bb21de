#include "base/c_numbers.h"

#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <locale.h>

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Plain decimals ([sign] digits [. digits], no exponent) whose digits make an integer below
// 2^53 with at most 22 of them after the point: that integer and the power of ten are exact
// doubles, so their quotient is the correctly rounded value strtod gives. False for anything
// else, which strtod reads.
bool readPlainDecimal(const char* text, double& value, char** end) {
    const char* p = text;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    uint64_t mantissa = 0;
    int digits = 0, decimals = 0;
    for (; isDigit(*p); ++p, ++digits) mantissa = mantissa * 10 + static_cast<uint64_t>(*p - '0');
    if (*p == '.') {
        for (++p; isDigit(*p); ++p, ++digits, ++decimals) {
            mantissa = mantissa * 10 + static_cast<uint64_t>(*p - '0');
        }
    }
    // No digit, an exponent or a hexadecimal mark, or too many digits for the exact path.
    const char next = *p;
    if (digits == 0 || digits > 15 || decimals > 22 || next == 'e' || next == 'E' ||
        next == 'x' || next == 'X') {
        return false;
    }
    constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                  1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                  1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const double magnitude = static_cast<double>(mantissa) / kPowers[decimals];
    value = negative ? -magnitude : magnitude;
    if (end != nullptr) *end = const_cast<char*>(p);
    return true;
}

}  // namespace

double strtodC(const char* text, char** end) {
    double value = 0;
    if (readPlainDecimal(text, value, end)) return value;
#ifdef _WIN32
    static const _locale_t c = _create_locale(LC_ALL, "C");
    return _strtod_l(text, end, c);
#else
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return strtod_l(text, end, c);
#endif
}
