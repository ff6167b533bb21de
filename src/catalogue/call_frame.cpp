// The call frame of the automation-value exports.
#include "base/errors.h"
#include "catalogue/catalogue.h"
#include "platform/afx_module.h"
#include "platform/ole_auto.h"

bool CatalogueCall::require(std::initializer_list<const std::string*> texts,
                            const char* message) {
    for (const std::string* text : texts) {
        if (!text->empty()) continue;
        if (message != nullptr) answer(message);
        settled = true;
        return false;
    }
    return true;
}

void CatalogueCall::answer(VARIANT value) {
    VariantClear(&result);
    result = value;
    settled = true;
}

bool CatalogueCall::chooseServer() { return ::chooseServer(node.c_str(), status); }

VARIANT catalogueCall(const VARIANT* node, CallBody body) noexcept {
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    CatalogueCall call;
    VariantInit(&call.result);
    try {
        call.node = textArgument(node);
        body(call);
        if (!call.settled && call.status.err != 0) {
            VariantClear(&call.result);
            BSTR message = statusText(call.status);
            if (message != nullptr) {
                call.result.vt = VT_BSTR;
                call.result.bstrVal = message;
            }
        }
    } catch (...) {
        // Out of memory (nothing else throws here): what was built goes. The empty value would
        // read as success to the administration exports' callers, so the call says why it
        // failed, if even that text can be made.
        VariantClear(&call.result);
        call.result = stringValue(errorMessageFormat(MemoryFull));
    }
    return call.result;
}
