// Name comparison: the one notion of "the same name" for parameters and suffixes.
#include "frontend/script_context.h"

namespace {
int upperAscii(int c) { return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c; }
}  // namespace

int compareNames(const char* a, const char* b) {
    for (;;) {
        if (*a == '\0') return *b == '\0' ? 0 : -1;
        if (*b == '\0') return 1;
        while (*a == ' ') ++a;
        while (*b == ' ') ++b;
        const int ca = upperAscii(static_cast<signed char>(*a));
        const int cb = upperAscii(static_cast<signed char>(*b));
        if (ca != cb) return ca < cb ? -1 : 1;
        if (ca == 0) return 0;  // both ended in blanks
        ++a;
        ++b;
    }
}

bool equalsIgnoringCase(const char* text, const char* word) {
    for (; *word != '\0'; ++text, ++word) {
        if (upperAscii(static_cast<signed char>(*text)) !=
            upperAscii(static_cast<signed char>(*word))) {
            return false;
        }
    }
    return *text == '\0';
}
