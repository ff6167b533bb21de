// Texts crossing COM interfaces: BSTRs converted with the thread's ANSI code page.
#ifndef COM_BSTR_TEXT_H
#define COM_BSTR_TEXT_H

#include <optional>
#include <string>

#include "base/thread_scratch.h"
#include "platform/win_types.h"

// A new BSTR of the narrow text (null text gives an empty BSTR); null when allocation fails.
BSTR bstrFromAnsi(const char* text);
BSTR bstrFromAnsi(const char* text, size_t length);
// The narrow text of a BSTR; a null BSTR is the empty text.
std::string ansiFromBstr(BSTR text);
// The same in out, reusing its buffer: for texts read again and again. Inline for the null
// BSTR, which hosts give for most of the texts a run reads.
void ansiFromNonNullBstr(BSTR text, std::string& out);
inline void ansiFromBstr(BSTR text, std::string& out) {
    if (text == nullptr) return out.clear();
    ansiFromNonNullBstr(text, out);
}

// Owns one BSTR and frees it on every path.
class BstrHolder {
public:
    BstrHolder() = default;
    explicit BstrHolder(BSTR text) : text_(text) {}
    ~BstrHolder();
    BstrHolder(const BstrHolder&) = delete;
    BstrHolder& operator=(const BstrHolder&) = delete;

    BSTR get() const { return text_; }
    BSTR* out();  // frees what it held; for get_ calls that fill a BSTR
    // Hands the BSTR to the caller, who frees it.
    BSTR release() {
        BSTR text = text_;
        text_ = nullptr;
        return text;
    }

private:
    BSTR text_ = nullptr;
};

// The empty text as a BSTR, made once for every thread: a BSTR passed in is only read. Null if
// it could not be made.
BSTR emptyText();

// BSTRs to pass names in, one of each length, refilled for each request: a name passed to a
// host or an object for one call needs no BSTR of its own.
struct NameRequests {
    static constexpr size_t kLongest = 31;
    BSTR byLength[kLongest + 1] = {};

    NameRequests() = default;
    ~NameRequests();
    NameRequests(const NameRequests&) = delete;
    NameRequests& operator=(const NameRequests&) = delete;
    void clear() {}  // what it holds is refilled for each request
};

// The BSTR of the name's length, filled with the name; null for a name too long, or not
// ASCII, which the code page may convert to another length.
BSTR requestedName(NameRequests& names, const char* name);

// The name as a BSTR for one call: the thread's of its length, refilled, or a new one where
// none serves. Raises std::bad_alloc when it cannot be made.
class NameForCall {
public:
    explicit NameForCall(const char* name);
    ~NameForCall();
    NameForCall(const NameForCall&) = delete;
    NameForCall& operator=(const NameForCall&) = delete;
    BSTR get() const { return text_; }

private:
    std::optional<ScratchInUse<NameRequests>> requests_;  // taken only for a name not empty
    BSTR text_ = nullptr;
    bool owned_ = false;
};
// Frees the calling thread's BSTRs of NameForCall, at the thread's or the module's end.
void releaseNameRequests();

#endif
