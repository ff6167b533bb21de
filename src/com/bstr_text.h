// Texts crossing COM interfaces: BSTRs converted with the thread's ANSI code page.
#ifndef COM_BSTR_TEXT_H
#define COM_BSTR_TEXT_H

#include <string>

#include "platform/win_types.h"

// A new BSTR of the narrow text (null text gives an empty BSTR); null when allocation fails.
BSTR bstrFromAnsi(const char* text);
BSTR bstrFromAnsi(const char* text, size_t length);
// The narrow text of a BSTR; a null BSTR is the empty text.
// The text in out, reusing its buffer: for texts read again and again.
void ansiFromBstr(BSTR text, std::string& out);
std::string ansiFromBstr(BSTR text);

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
