/*
 * Passes the server choice's result through, adding a message only when failure left status.err
 * zero.
 */
#include "catalogue/admin_frame.h"

bool chooseAdminServer(CatalogueCall& call) {
    if (call.chooseServer()) return true;
    if (call.status.err == 0) call.answer(kNoServer);
    return false;
}
