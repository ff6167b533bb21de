/*
 * Rewrites a number's text with the user's own decimal separator, looked up once per call.
 */
#include "catalogue/user_locale.h"

#include "platform/locale_info.h"

namespace {

// Windows gives a separator of up to three characters.
constexpr int kLongestSeparator = 3;

}  // namespace

std::string userDecimalSeparator() {
    char text[kLongestSeparator + 1] = {};
    // The returned count includes the NUL: 2 means a one-character separator, while 1 (empty) and
    // 0 (failure) fall back to the full stop.
    if (GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, text, static_cast<int>(sizeof text)) > 1) return text;
    return ".";
}

std::string withUserDecimalSeparator(const std::string& number) {
    const std::string separator = userDecimalSeparator();
    std::string text;
    text.reserve(number.size());
    for (const char c : number) {
        if (c == '.') {
            text += separator;
        } else {
            text += c;
        }
    }
    return text;
}
