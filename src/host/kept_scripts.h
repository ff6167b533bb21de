// The kept-script store: scripts kept bound between runs. An engine runs the same calculations
// over and over: a script that parsed, bound and ran cleanly is kept in the store of the thread
// that ran it, with its tree, its parameter table (without host parameters or values) and the
// code compiled at its first run, so that the next run of the same text with the same flags takes
// its host parameters again, in the order binding took them, and runs at once.
//
// A script that calls formulas is kept with what its binding asked the host's formulas: its
// next run asks them again, in the same order, and binds the script afresh if a formula's
// parameters changed meanwhile (binding_transcript.h).
//
// A script that misses the store is parsed into the context a script that left it released:
// the thread keeps that one context, recycled with some of its memory, so that a thread running
// more scripts than its store holds does not free and allocate that memory for each.
//
// A thread's store is made when the thread first keeps a script and freed, with the recycled
// context, when the thread ends or the module unloads (releaseKeptScriptStore, from the module
// frame); the thread holds them through plain pointers, because a thread-local object with a destructor is destroyed after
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
// A context for a script that is not kept, made as initContext makes one: the context this
// thread released last, recycled, or a new one. May throw std::bad_alloc.
ScriptContext* newScriptContext();
// Releases a context taken or made for a run; the thread keeps one such context, recycled,
// for its next script that is not kept.
void releaseKeptScript(ScriptContext* context);
// Frees the calling thread's store and every script in it, and its recycled context; a later
// keep makes a new store.
void releaseKeptScriptStore();
// How many threads' stores exist: for the tests of their release.
int32_t liveKeptScriptStores();

#endif
