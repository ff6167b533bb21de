// The client library's messages and the exports' texts and results as automation values.
#include <cstring>
#include <new>

#include "catalogue/catalogue.h"
#include "com/bstr_text.h"
#include "platform/ole_auto.h"

namespace {

constexpr int16_t kMessageBuffer = 78;

// The text up to `width` bytes or a NUL, without trailing blanks.
std::string trimmedText(const char* slot, size_t width, bool anySpace) {
    size_t length = 0;
    while (length < width && slot[length] != '\0') ++length;
    while (length > 0) {
        const char last = slot[length - 1];
        const bool blank = last == ' ' || (anySpace && (last == '\t' || last == '\r' ||
                                                        last == '\n' || last == '\v' ||
                                                        last == '\f'));
        if (!blank) break;
        --length;
    }
    return std::string(slot, length);
}

}  // namespace

BSTR statusText(const ERRSTAT& status) {
    char text[kMessageBuffer] = {};
    int16_t length = 0;
    ERRMESS(&status, text, &length);
    // The buffer holds 78 bytes: a longer length than it can hold with its NUL is cut there.
    if (length < 0) length = 0;
    if (length > kMessageBuffer - 1) length = kMessageBuffer - 1;
    text[length] = '\0';
    return bstrFromAnsi(text, static_cast<size_t>(length));
}

std::string textArgument(const VARIANT* value) {
    if (value == nullptr || value->vt != VT_BSTR || value->bstrVal == nullptr) return {};
    return ansiFromBstr(value->bstrVal);
}

VARIANT stringValue(const char* text) {
    VARIANT value;
    VariantInit(&value);
    BSTR made = bstrFromAnsi(text);
    if (made == nullptr) return value;
    value.vt = VT_BSTR;
    value.bstrVal = made;
    return value;
}

VARIANT booleanValue(int16_t flag) {
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_BOOL;
    value.boolVal = flag;
    return value;
}

void stringsToVariant(const std::vector<std::string>& texts, VARIANT* out) {
    if (out == nullptr) return;
    SAFEARRAY* array = SafeArrayCreateVector(VT_VARIANT, 0, static_cast<ULONG>(texts.size()));
    if (array == nullptr) throw std::bad_alloc();
    VARIANT* elements = nullptr;
    SafeArrayAccessData(array, reinterpret_cast<void**>(&elements));
    bool made = true;
    for (size_t i = 0; i < texts.size() && made; ++i) {
        BSTR text = bstrFromAnsi(texts[i].c_str(), texts[i].size());
        made = text != nullptr;
        elements[i].vt = made ? VT_BSTR : VT_EMPTY;
        elements[i].bstrVal = text;
    }
    SafeArrayUnaccessData(array);
    // An array missing some of its texts would say the server has fewer: the call ends with
    // Memory Full instead.
    if (!made) {
        SafeArrayDestroy(array);
        throw std::bad_alloc();
    }
    VariantInit(out);
    out->vt = VT_ARRAY | VT_VARIANT;
    out->parray = array;
}

std::string nameFromSlot(const char* slot, bool anyWhiteSpace) {
    return trimmedText(slot, 24, anyWhiteSpace);
}

std::string textFromSlot(const char* slot, size_t width) {
    return trimmedText(slot, width, false);
}
