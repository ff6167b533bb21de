#include "catalogue/connections.h"

#include <mutex>

#include "com/export_guard.h"
#include "tessora_api.h"

namespace {
// 1 once the client library has started; a failed start leaves it 0 so a later call retries.
int32_t initialised = 0;
// The flag is only ever read and written under this lock: the host may call from any thread.
std::mutex initialisedLock;
}  // namespace

ZENTREL_EXPORT void InitDataSourceConnections(void) {
    runGuarded([] {
        std::lock_guard<std::mutex> lock(initialisedLock);
        if (initialised == 0 && DaInitialize(0) != 0) initialised = 1;
    });
}

ZENTREL_EXPORT void CloseDataSourceConnections(void) {
    runGuarded([] {
        std::lock_guard<std::mutex> lock(initialisedLock);
        if (initialised != 0) {
            DaShutdown();
            initialised = 0;
        }
    });
}
