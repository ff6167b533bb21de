// On Windows the user's decimal separator is the user's own setting: the tests set it there,
// in the Wine prefix of their run.
#include <cstring>

#include "platform/stand_in_settings.h"

void StandInSetUserDecimalSeparator(const char* separator) {
    char value[4] = ".";
    if (separator != nullptr && separator[0] != '\0') {
        std::strncpy(value, separator, 3);
        value[3] = '\0';
    }
    SetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, value);
}
