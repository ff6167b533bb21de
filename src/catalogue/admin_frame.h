// The call frame of the automation-value exports as the administration exports enter it.
#ifndef CATALOGUE_ADMIN_FRAME_H
#define CATALOGUE_ADMIN_FRAME_H

#include "catalogue/catalogue.h"
#include "com/export_guard.h"

// Chooses the node's server. Without a handle and without a code to say why, the call is
// answered kNoServer: the empty value would tell the caller the work was done.
bool chooseAdminServer(CatalogueCall& call);

constexpr const char* kNoServer = "Failed connect to server.";

#endif
