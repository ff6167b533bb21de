// The tool's host calculation: the library reports a script error to it, and simple
// calculations need nothing else from a host.
#ifndef ZENTREL_TOOL_TOOL_HOST_H
#define ZENTREL_TOOL_TOOL_HOST_H

#include <string>

#include "com/bstr_text.h"
#include "hostkit/host_base.h"

namespace zentrel_tool {

class ToolCalculation final : public hostkit::CalculationBase {
public:
    HRESULT STDMETHODCALLTYPE put_ErrorMessage(BSTR message) override {
        // No exception may cross back into the library.
        try {
            message_ = ansiFromBstr(message);
        } catch (...) {
            // Short enough not to allocate; an error must not pass for a clean script.
            message_ = "Memory Full";
            return E_OUTOFMEMORY;
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_ErrorMessage(BSTR* message) override {
        if (message == nullptr) return E_POINTER;
        *message = message_.empty() ? nullptr : bstrFromAnsi(message_.c_str(), message_.size());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_ErrorPosition(LONG position) override {
        position_ = position;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_ErrorPosition(LONG* position) override {
        if (position == nullptr) return E_POINTER;
        *position = position_;
        return S_OK;
    }

    const std::string& message() const { return message_; }
    LONG position() const { return position_; }

private:
    std::string message_;
    LONG position_ = 0;
};

}  // namespace zentrel_tool

#endif
