// The kept-script store: scripts kept bound between runs. An engine runs the same calculations
// over and over: a script that parsed, bound and ran cleanly is kept in the store of the thread
// that ran it, with its tree, its parameter table (without host parameters or values) and the
// code compiled at its first run, so that the next run of the same text with the same flags takes
// its host parameters again, in the order binding took them, and runs at once.
//
// Scripts that call formulas are not kept: binding a formula call consults the host's
// libraries, which may change between runs.
//
// A thread's store is made when the thread first keeps a script and freed when the thread ends
// or the module unloads (releaseKeptScriptStore, from the module frame); the thread holds it
// through a plain pointer, because a thread-local object with a destructor is destroyed after
// its storage is freed under Windows' emulated thread-local storage.
#ifndef HOST_KEPT_SCRIPTS_H
#define HOST_KEPT_SCRIPTS_H

#include <cstdint>

struct ScriptContext;

struct ScriptKey {
    const char* text;
    int32_t keltraxMode;
    uint8_t timeShiftCalls;
};

// The kept context of the script, taken out of this thread's store; null when there is none.
ScriptContext* takeKeptScript(const ScriptKey& key);
// Keeps the context of a clean run for the next run of the same script, after dropping its
// host parameters and values; releases it when it may not be kept.
void keepScript(ScriptContext* context, const ScriptKey& key);
// Releases a context taken or made for a run.
void releaseKeptScript(ScriptContext* context);
// Frees the calling thread's store and every script in it; a later keep makes a new one.
void releaseKeptScriptStore();
// How many threads' stores exist: for the tests of their release.
int32_t liveKeptScriptStores();

#endif
