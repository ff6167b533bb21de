#include "catalogue/user_locale.h"

#include <mutex>

#include "com/export_guard.h"
#include "zentrel/zentrel_testing.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace {

// Windows gives a separator of up to three characters.
constexpr size_t kLongestSeparator = 3;

std::mutex separatorLock;
std::string separatorSet;  // under separatorLock; empty: the platform's own

// The platform's answer for the user's locale: on Windows the user's setting; the stand-in
// platform answers as an English (United States) user, as its date texts do.
std::string platformSeparator() {
#if defined(_WIN32)
    char text[kLongestSeparator + 1] = {};
    if (GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, text, sizeof text) > 1) return text;
#endif
    return ".";
}

}  // namespace

std::string userDecimalSeparator() {
    {
        std::lock_guard<std::mutex> lock(separatorLock);
        if (!separatorSet.empty()) return separatorSet;
    }
    return platformSeparator();
}

std::string withUserDecimalSeparator(const std::string& number) {
    const std::string separator = userDecimalSeparator();
    std::string text;
    text.reserve(number.size());
    for (const char c : number) {
        if (c == '.')
            text += separator;
        else
            text += c;
    }
    return text;
}

ZENTREL_EXPORT void ZentrelStandInSetDecimalSeparator(const char* separator) {
    runGuarded([separator] {
        std::lock_guard<std::mutex> lock(separatorLock);
        size_t length = 0;
        while (separator != nullptr && length < kLongestSeparator && separator[length] != '\0')
            ++length;
        separatorSet.assign(separator != nullptr ? separator : "", length);
    });
}
