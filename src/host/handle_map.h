// The simple-calculation handle map: handle to owned context, under one lock held only
// while the map or the counter is read or changed.
#ifndef HOST_HANDLE_MAP_H
#define HOST_HANDLE_MAP_H

#include <cstdint>

struct ScriptContext;

void createHandleMapLock();
void deleteHandleMapLock();

// Files the context under the next handle and returns it; handles start at 1.
int32_t fileContext(ScriptContext* context);
ScriptContext* findContext(int32_t handle);
// Removes the handle and returns its context, or null.
ScriptContext* takeContext(int32_t handle);

#endif
