// Texts crossing COM interfaces: BSTRs converted with the thread's ANSI code page.
#ifndef COM_BSTR_TEXT_H
#define COM_BSTR_TEXT_H

#include <string>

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

private:
    BSTR text_ = nullptr;
};

#endif
