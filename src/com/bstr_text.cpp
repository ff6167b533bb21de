#include "com/bstr_text.h"

#include <climits>
#include <cstring>
#include <new>

#include "platform/code_page.h"
#include "platform/ole_auto.h"

BSTR bstrFromAnsi(const char* text) {
    return bstrFromAnsi(text, text == nullptr ? 0 : std::strlen(text));
}

namespace {

// Every ANSI code page keeps the ASCII range as it is: such texts need no conversion call.
bool isAscii(const char* text, size_t length) {
    for (size_t i = 0; i < length; ++i) {
        if (static_cast<unsigned char>(text[i]) >= 0x80) return false;
    }
    return true;
}

void ansiThroughCodePage(BSTR text, UINT length, std::string& out) {
    const int sourceLength = static_cast<int>(length);
    const int needed =
        WideCharToMultiByte(CP_ACP, 0, text, sourceLength, nullptr, 0, nullptr, nullptr);
    if (needed <= 0) return out.clear();
    out.resize(static_cast<size_t>(needed));
    WideCharToMultiByte(CP_ACP, 0, text, sourceLength, out.data(), needed, nullptr, nullptr);
}

}  // namespace

BSTR bstrFromAnsi(const char* text, size_t length) {
    if (length == 0) return SysAllocStringLen(nullptr, 0);
    if (length > INT_MAX / 2) return nullptr;
    if (isAscii(text, length)) {
        BSTR result = SysAllocStringLen(nullptr, static_cast<UINT>(length));
        if (result == nullptr) return nullptr;
        for (size_t i = 0; i < length; ++i) result[i] = static_cast<OLECHAR>(text[i]);
        return result;
    }
    const int sourceLength = static_cast<int>(length);
    const int needed = MultiByteToWideChar(CP_ACP, 0, text, sourceLength, nullptr, 0);
    if (needed <= 0) return SysAllocStringLen(nullptr, 0);
    BSTR result = SysAllocStringLen(nullptr, static_cast<UINT>(needed));
    if (result == nullptr) return nullptr;
    MultiByteToWideChar(CP_ACP, 0, text, sourceLength, result, needed);
    return result;
}

void ansiFromNonNullBstr(BSTR text, std::string& out) {
    const UINT length = SysStringLen(text);
    if (length == 0 || length > INT_MAX / 4) return out.clear();
    // Narrowed unit by unit into the text's own buffer, without a branch per unit; a unit past
    // ASCII then sends the whole text through the code page.
    out.resize(length);
    char* narrow = out.data();
    unsigned units = 0;
    for (size_t i = 0; i < length; ++i) {
        units |= text[i];
        narrow[i] = static_cast<char>(text[i]);
    }
    if (units >= 0x80) ansiThroughCodePage(text, length, out);
}

std::string ansiFromBstr(BSTR text) {
    std::string result;
    ansiFromBstr(text, result);
    return result;
}

// Null most of the time (a get_ call that failed or had nothing to give): no call for those.
BstrHolder::~BstrHolder() {
    if (text_ != nullptr) SysFreeString(text_);
}

BSTR* BstrHolder::out() {
    if (text_ != nullptr) SysFreeString(text_);
    text_ = nullptr;
    return &text_;
}

NameRequests::~NameRequests() {
    for (BSTR request : byLength) SysFreeString(request);
}

BSTR requestedName(NameRequests& names, const char* name) {
    const size_t length = std::strlen(name);
    if (length > NameRequests::kLongest) return nullptr;
    BSTR& request = names.byLength[length];
    if (request == nullptr) request = SysAllocStringLen(nullptr, static_cast<UINT>(length));
    if (request == nullptr) return nullptr;
    // Filled unit by unit without a branch per unit; a name past ASCII is refused after, and
    // its BSTR is refilled by the next request of its length.
    unsigned units = 0;
    for (size_t i = 0; i < length; ++i) {
        const auto unit = static_cast<unsigned char>(name[i]);
        units |= unit;
        request[i] = static_cast<OLECHAR>(unit);
    }
    return units < 0x80 ? request : nullptr;
}

BSTR emptyText() {
    static const BSTR empty = SysAllocStringLen(nullptr, 0);
    return empty;
}

NameForCall::NameForCall(const char* name) {
    if (*name == '\0' && (text_ = emptyText()) != nullptr) return;
    requests_.emplace();
    text_ = requestedName(requests_->get(), name);
    if (text_ != nullptr) return;
    text_ = bstrFromAnsi(name);
    owned_ = true;
    if (text_ == nullptr) throw std::bad_alloc();
}

NameForCall::~NameForCall() {
    if (owned_) SysFreeString(text_);
}

void releaseNameRequests() { releaseThreadScratch<NameRequests>(); }
