// The user's locale settings: the decimal separator, set by tests, "." otherwise.
#include <cstring>
#include <mutex>
#include <string>

#include "platform/locale_info.h"
#include "platform/stand_in_settings.h"

namespace {

// Windows gives separators of up to three characters.
constexpr size_t kLongestSeparator = 3;

std::mutex settingsLock;
std::string decimalSeparator = ".";  // under settingsLock

}  // namespace

int GetLocaleInfoA(LCID locale, LCTYPE type, LPSTR data, int size) {
    if (locale != LOCALE_USER_DEFAULT || type != LOCALE_SDECIMAL || size < 0) return 0;
    std::string value;
    {
        // Copied under the lock, so that the size and the bytes used below come from one value
        // even if the setter runs meanwhile.
        std::lock_guard<std::mutex> lock(settingsLock);
        value = decimalSeparator;
    }
    // Includes the terminating zero: "." needs 2, so a size of 1 returns 0 and leaves the buffer
    // untouched.
    const int needed = static_cast<int>(value.size()) + 1;
    if (size == 0) return needed;
    if (data == nullptr || size < needed) return 0;
    std::memcpy(data, value.c_str(), static_cast<size_t>(needed));
    return needed;
}

void StandInSetUserDecimalSeparator(const char* separator) {
    size_t length = 0;
    // Reads at most three characters, so "abcd" is kept as "abc"; null or empty text leaves the
    // length at 0, which restores "." below.
    while (separator != nullptr && length < kLongestSeparator && separator[length] != '\0') {
        ++length;
    }
    std::lock_guard<std::mutex> lock(settingsLock);
    decimalSeparator = length == 0 ? std::string(".") : std::string(separator, length);
}
