// String values as the catalogue exports take and give them, for their tests: texts converted
// with the thread's ANSI code page.
#ifndef TESTS_CATALOGUE_STRING_VALUES_H
#define TESTS_CATALOGUE_STRING_VALUES_H

#include <string>

#include "platform/code_page.h"
#include "platform/ole_auto.h"

namespace catalogue_testing {

// A string value that owns its BSTR.
class Text {
public:
    explicit Text(const std::string& text) {
        VariantInit(&value_);
        value_.vt = VT_BSTR;
        const int size = static_cast<int>(text.size());
        std::basic_string<OLECHAR> wide(text.size(), OLESTR('\0'));
        const int length = size == 0 ? 0
                                     : MultiByteToWideChar(CP_THREAD_ACP, 0, text.data(), size,
                                                           wide.data(), size);
        value_.bstrVal = SysAllocStringLen(wide.data(), static_cast<UINT>(length));
    }
    ~Text() { VariantClear(&value_); }
    Text(const Text&) = delete;
    Text& operator=(const Text&) = delete;
    VARIANT* get() { return &value_; }

private:
    VARIANT value_;
};

// The text of a string value; empty for any other value.
inline std::string textOf(const VARIANT& value) {
    if (value.vt != VT_BSTR || value.bstrVal == nullptr) return "";
    const int length = static_cast<int>(SysStringLen(value.bstrVal));
    if (length == 0) return "";
    const int size = WideCharToMultiByte(CP_THREAD_ACP, 0, value.bstrVal, length, nullptr, 0,
                                         nullptr, nullptr);
    std::string text(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_THREAD_ACP, 0, value.bstrVal, length, text.data(), size, nullptr,
                        nullptr);
    return text;
}

}  // namespace catalogue_testing

#endif
