// The call frame of the automation-value exports as the administration exports enter it.
#ifndef CATALOGUE_ADMIN_FRAME_H
#define CATALOGUE_ADMIN_FRAME_H

#include "catalogue/catalogue.h"
#include "com/export_guard.h"

// catalogueCall guards the body, but the body's std::function is made before it is entered,
// and may fail to allocate: that failure too ends the call with the empty value.
template <class Body>
VARIANT guardedCatalogueCall(const VARIANT* node, const Body& body) noexcept {
    VARIANT result{};
    runGuarded([&] { result = catalogueCall(node, body); });
    return result;
}

// The node's server chosen. The empty value means the work was done: without a handle and
// without a code to say why, the answer is that no server could be reached.
bool chooseAdminServer(CatalogueCall& call);

constexpr const char* kNoServer = "Failed connect to server.";

#endif
