/*
 * Files contexts under integer handles and finds or removes them again, touching the map and the
 * counter only under mapLock. createHandleMapLock has to run before the first of these calls and
 * deleteHandleMapLock after the last.
 */
#include "host/handle_map.h"

#include <unordered_map>

#include "platform/sync.h"

namespace {

CRITICAL_SECTION mapLock;
std::unordered_map<int32_t, ScriptContext*>& contexts() {
    static auto* map = new std::unordered_map<int32_t, ScriptContext*>;  // outlives unload order
    return *map;
}
int32_t nextHandle = 1;

class MapLock {
public:
    MapLock() { EnterCriticalSection(&mapLock); }
    ~MapLock() { LeaveCriticalSection(&mapLock); }
    MapLock(const MapLock&) = delete;
    MapLock& operator=(const MapLock&) = delete;
};

}  // namespace

void createHandleMapLock() { InitializeCriticalSection(&mapLock); }

void deleteHandleMapLock() { DeleteCriticalSection(&mapLock); }

int32_t fileContext(ScriptContext* context) {
    MapLock lock;
    const int32_t handle = nextHandle;
    contexts()[handle] = context;
    // Raised only after the insert, so an insert that throws uses up no number.
    ++nextHandle;
    return handle;
}

ScriptContext* findContext(int32_t handle) {
    MapLock lock;
    const auto found = contexts().find(handle);
    return found == contexts().end() ? nullptr : found->second;
}

// Lookup and erase share one lock, so of two threads taking the same handle only one gets the
// context.
ScriptContext* takeContext(int32_t handle) {
    MapLock lock;
    const auto found = contexts().find(handle);
    if (found == contexts().end()) return nullptr;
    ScriptContext* context = found->second;
    contexts().erase(found);
    return context;
}
